#include "text/compare/text_searcher.h"

#include <unicode/uloc.h>

#include <cstring>

#include "text/records/text_length.h"

namespace {

// usearch_open opens a collator for the locale: the dear part of a search.
// A cached search gets new text and pattern instead. One cooperative thread
// runs at a time; a search that starts while the cached one of its locale
// is lent opens its own.
struct CachedSearch {
  char locale[64];
  UStringSearch* search;
  UCollationStrength openedStrength;  // the locale's own strength
  bool lent;
};

struct SearchCache {
  static constexpr int kSlots = 4;
  CachedSearch slots[kSlots] = {};
  int nextVictim = 0;
  ~SearchCache() {
    for (CachedSearch& slot : slots)
      if (slot.search) usearch_close(slot.search);
  }
};

SearchCache& Cache() {
  static SearchCache cache;
  return cache;
}

const char* KeyOf(const char* locale) { return locale ? locale : uloc_getDefault(); }

const char16_t* UnitsOf(const TextRecord* text) { return text ? text->units : nullptr; }
int32_t LengthOf(const TextRecord* text) {
  return text && text->units && text->length > 0 ? text->length : 0;
}

// Retains the locale in *holder for the searcher's life and gives its
// identifier, which stays valid as long as the locale does.
const char* RetainedLocaleIdentifier(RuntimeObject** holder) {
  ObjectRetain(*holder);
  return LocaleIdentifier(holder);
}

// Strength changes need a reset, which recomputes the pattern's collation
// elements.
void SetStrength(UStringSearch* search, UCollationStrength strength) {
  UCollator* collator = usearch_getCollator(search);
  if (ucol_getStrength(collator) == strength) return;
  ucol_setStrength(collator, strength);
  usearch_reset(search);
}

}  // namespace

TextSearcher::TextSearcher(TextRecord* text, TextRecord* pattern,
                           const TextCompareOptions* options) noexcept
    : locale_(options ? options->locale : nullptr),
      identifier_(RetainedLocaleIdentifier(&locale_)),
      text_(text),
      pattern_(pattern),
      primary_(!(options && options->caseSensitive)),
      cursor_(UnitsOf(text), LengthOf(text), identifier_) {}

TextSearcher::~TextSearcher() {
  if (slot_ >= 0)
    Cache().slots[slot_].lent = false;
  else if (search_)
    usearch_close(search_);
  ObjectRelease(locale_);
}

bool TextSearcher::PrepareSearch(int32_t offset) noexcept {
  const UChar* units = text_->units + offset;
  const int32_t length = text_->length - offset;
  UErrorCode status = U_ZERO_ERROR;
  if (search_) {
    usearch_setText(search_, units, length, &status);
    return U_SUCCESS(status);
  }
  SearchCache& cache = Cache();
  const char* key = KeyOf(identifier_);
  const size_t keyLength = std::strlen(key);
  const bool cacheable = keyLength < sizeof(CachedSearch::locale);
  if (cacheable) {
    for (int i = 0; i < SearchCache::kSlots; ++i) {
      CachedSearch& slot = cache.slots[i];
      if (!slot.search || slot.lent || std::strcmp(slot.locale, key) != 0) continue;
      usearch_setText(slot.search, units, length, &status);
      usearch_setPattern(slot.search, pattern_->units, pattern_->length, &status);
      if (U_FAILURE(status)) return false;
      SetStrength(slot.search, primary_ ? UCOL_PRIMARY : slot.openedStrength);
      slot.lent = true;
      slot_ = i;
      search_ = slot.search;
      return true;
    }
  }
  UStringSearch* opened = usearch_open(pattern_->units, pattern_->length, units, length,
                                       identifier_, nullptr, &status);
  if (U_FAILURE(status) || !opened) {
    if (opened) usearch_close(opened);
    return false;
  }
  const UCollationStrength openedStrength = ucol_getStrength(usearch_getCollator(opened));
  if (primary_) SetStrength(opened, UCOL_PRIMARY);
  search_ = opened;
  if (!cacheable) return true;
  for (int tries = 0; tries < SearchCache::kSlots; ++tries) {
    const int i = (cache.nextVictim + tries) % SearchCache::kSlots;
    CachedSearch& slot = cache.slots[i];
    if (slot.lent) continue;
    if (slot.search) usearch_close(slot.search);
    std::memcpy(slot.locale, key, keyLength + 1);
    slot.search = opened;
    slot.openedStrength = openedStrength;
    slot.lent = true;
    slot_ = i;
    cache.nextVictim = (i + 1) % SearchCache::kSlots;
    return true;
  }
  return true;
}

bool TextSearcher::Find(int32_t start, TextMatch* match) noexcept {
  if (failed_ || LengthOf(text_) == 0 || LengthOf(pattern_) == 0 || !cursor_.ok()) return false;
  if (start < 0) start = 0;
  // No cluster starts at the end of the text.
  if (!cursor_.SeekCluster(start) || cursor_.atEnd()) return false;
  const int32_t from = cursor_.offset();
  UErrorCode status = U_ZERO_ERROR;
  int32_t found;
  if (search_ && from == resumeOffset_) {
    // Right after the previous match: go on in the text the search already
    // has. Setting text copies all of it, so a fresh text per match would
    // make a split quadratic. A match ends on a boundary of collation
    // elements, so what follows it is searched as a fresh search from here
    // would search it.
    found = usearch_following(search_, from - base_, &status);
  } else {
    if (!PrepareSearch(from)) {
      failed_ = true;
      return false;
    }
    base_ = from;
    found = usearch_first(search_, &status);
  }
  resumeOffset_ = -1;
  if (U_FAILURE(status) || found == USEARCH_DONE) return false;
  const int32_t matchStart = base_ + found;
  const int32_t matchEnd = matchStart + usearch_getMatchedLength(search_);
  cursor_.AdvanceTo(matchStart);
  match->index = cursor_.index();
  match->offset = cursor_.offset();
  cursor_.AdvanceTo(matchEnd);
  if (cursor_.index() <= match->index) {
    const int32_t patternClusters = TextLength(pattern_);
    cursor_.SeekCluster(match->index + (patternClusters > 0 ? patternClusters : 1));
  }
  match->endIndex = cursor_.index();
  match->endOffset = cursor_.offset();
  // Only a match that ends where its matched units end leaves no context
  // behind it.
  if (match->endOffset == matchEnd) resumeOffset_ = match->endOffset;
  return true;
}
