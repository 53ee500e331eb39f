#include "text/clusters/cluster_cursor.h"

#include <unicode/uloc.h>

#include <cstring>

namespace {

// Opening a break iterator loads and compiles its rules: far dearer than
// setting new text on one. Cooperative threads run one at a time, so a
// lent iterator is never touched by two walks at once; a walk that starts
// while another holds the iterator of its locale gets one of its own.
struct CachedIterator {
  char locale[64];
  UBreakIterator* iterator;
  bool lent;
};

struct IteratorCache {
  static constexpr int kSlots = 4;
  CachedIterator slots[kSlots] = {};
  int nextVictim = 0;
  ~IteratorCache() {
    for (CachedIterator& slot : slots)
      if (slot.iterator) ubrk_close(slot.iterator);
  }
};

IteratorCache& Cache() {
  static IteratorCache cache;
  return cache;
}

// The cache key of a locale identifier: null is ICU's current default, so it
// is keyed by what the default is now.
const char* KeyOf(const char* locale) { return locale ? locale : uloc_getDefault(); }

}  // namespace

BreakIteratorLease::BreakIteratorLease(const char* locale, const char16_t* units, int32_t length,
                                       UErrorCode* status) noexcept {
  if (U_FAILURE(*status)) return;
  IteratorCache& cache = Cache();
  const char* key = KeyOf(locale);
  const size_t keyLength = std::strlen(key);
  const bool cacheable = keyLength < sizeof(CachedIterator::locale);
  if (cacheable) {
    for (int i = 0; i < IteratorCache::kSlots; ++i) {
      CachedIterator& slot = cache.slots[i];
      if (slot.iterator && !slot.lent && std::strcmp(slot.locale, key) == 0) {
        ubrk_setText(slot.iterator, units, length, status);
        if (U_FAILURE(*status)) return;
        slot.lent = true;
        slot_ = i;
        iterator_ = slot.iterator;
        return;
      }
    }
  }
  UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, locale, units, length, status);
  if (U_FAILURE(*status)) {
    if (opened) ubrk_close(opened);
    return;
  }
  iterator_ = opened;
  if (!cacheable) return;
  // Keep it for later walks of this locale: a free slot, else one whose
  // iterator is not lent (round robin).
  for (int tries = 0; tries < IteratorCache::kSlots; ++tries) {
    const int i = (cache.nextVictim + tries) % IteratorCache::kSlots;
    CachedIterator& slot = cache.slots[i];
    if (slot.lent) continue;
    if (slot.iterator) ubrk_close(slot.iterator);
    std::memcpy(slot.locale, key, keyLength + 1);
    slot.iterator = opened;
    slot.lent = true;
    slot_ = i;
    cache.nextVictim = (i + 1) % IteratorCache::kSlots;
    return;
  }
}

BreakIteratorLease::~BreakIteratorLease() {
  if (slot_ >= 0)
    Cache().slots[slot_].lent = false;
  else if (iterator_)
    ubrk_close(iterator_);
}

ClusterCursor::ClusterCursor(const char16_t* units, int32_t length, const char* locale) noexcept
    : lease_(locale, units, length, &status_), length_(length < 0 ? 0 : length) {
  if (ok()) ubrk_first(lease_.get());
}

bool ClusterCursor::Next() noexcept {
  if (!ok() || atEnd()) return false;
  const int32_t boundary = ubrk_next(lease_.get());
  if (boundary == UBRK_DONE) {
    offset_ = length_;
    return false;
  }
  offset_ = boundary;
  ++index_;
  return true;
}

void ClusterCursor::Rewind() noexcept {
  if (ok()) ubrk_first(lease_.get());
  index_ = 0;
  offset_ = 0;
}

bool ClusterCursor::SeekCluster(int32_t k) noexcept {
  if (k < index_) Rewind();
  while (index_ < k)
    if (!Next()) return false;
  return true;
}

void ClusterCursor::AdvanceTo(int32_t unitOffset) noexcept {
  while (offset_ < unitOffset)
    if (!Next()) return;
}

int32_t ClusterOffsetFromEnd(const char16_t* units, int32_t length, const char* locale,
                             int32_t count, int32_t* taken) noexcept {
  *taken = 0;
  UErrorCode status = U_ZERO_ERROR;
  BreakIteratorLease lease(locale, units, length, &status);
  if (!lease.get()) return -1;
  int32_t offset = ubrk_last(lease.get());
  while (*taken < count && offset > 0) {
    const int32_t boundary = ubrk_previous(lease.get());
    if (boundary == UBRK_DONE) break;
    offset = boundary;
    ++*taken;
  }
  return offset;
}
