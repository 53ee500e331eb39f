/*
 * Cuts, joins and replaces texts by first locating or measuring everything and then copying units
 * into a buffer of the exact size. TextSearcher reports each match both as cluster indexes, which
 * tell where to search next, and as unit offsets, which tell what to copy. TextReplace and
 * TextReplaceAll collect their matches in a list and share Rebuild, while TextSplit cuts its
 * pieces during the walk. An empty result is represented by a null record throughout.
 */
#include "text/edit/text_split.h"

#include "text/compare/text_searcher.h"
#include "text/edit/text_segments.h"
#include "core/base/memory.h"

// ---- TextSubstringVector ---------------------------------------------------------

bool TextSubstringVector::Append(TextRecord* text) noexcept {
  // The added reference is handed over, so if the vector cannot grow, AppendAdopted drops it again
  // and the text's count ends up unchanged.
  return AppendAdopted(TextRetain(text));
}

bool TextSubstringVector::AppendAdopted(TextRecord* text) noexcept {
  if (size_ == capacity_) {
    const int32_t capacity = capacity_ ? capacity_ * 2 : 8;
    void* grown = RtRealloc(items_, size_t(capacity) * sizeof(TextRecord*));
    // items_ and capacity_ change only after the storage has grown, so a failure leaves the
    // earlier entries in place.
    if (!grown) {
      TextRelease(text);
      return false;
    }
    items_ = static_cast<TextRecord**>(grown);
    capacity_ = capacity;
  }
  items_[size_++] = text;
  return true;
}

void TextSubstringVector::Clear() noexcept {
  // The storage goes first: a record freed below can never be seen through
  // the vector again.
  TextRecord** items = items_;
  const int32_t size = size_;
  items_ = nullptr;
  size_ = capacity_ = 0;
  for (int32_t i = 0; i < size; ++i) TextRelease(items[i]);
  RtFree(items);
}

// ---- Split and join --------------------------------------------------------------

namespace {
TextRecord* At(TextRecord** holder) { return holder ? *holder : nullptr; }
int32_t UnitsIn(const TextRecord* text) { return TextHasUnits(text) ? text->length : 0; }
}  // namespace

RT_ENTRY void TextSplit(TextSubstringVector* pieces, TextRecord** text, TextRecord** separator,
                        const TextCompareOptions* options) noexcept {
  if (!pieces) return;
  pieces->Clear();
  TextRecord* source = At(text);
  if (!TextHasUnits(source)) return;
  TextRecord* pattern = At(separator);
  if (!TextHasUnits(pattern)) {
    pieces->Append(source);
    return;
  }
  TextSearcher searcher(source, pattern, options);
  // start counts clusters and from counts units; they advance together but differ once a cluster
  // has several units. For "a,b" split at ",", the match covers units 1 to 2, the first piece is
  // "a", and both move to 2.
  int32_t start = 0, from = 0;
  TextMatch match;
  while (searcher.Find(start, &match)) {
    // A piece of no units is a null record and is still appended, so "a,,b" gives three entries.
    if (!pieces->AppendAdopted(
            TextPieceNew(source->units + from, match.offset - from, match.index - start)))
      return;
    start = match.endIndex;
    from = match.endOffset;
  }
  // The walk has not counted the clusters after the last match, so the tail goes in with 0,
  // meaning not known.
  pieces->AppendAdopted(TextPieceNew(source->units + from, source->length - from, 0));
}

RT_ENTRY TextRecord** TextJoin(TextRecord** out, const TextSubstringVector* elements,
                               TextRecord** separator) noexcept {
  const int32_t n = elements ? elements->size() : 0;
  TextRecord* between = At(separator);
  const int64_t separatorUnits = UnitsIn(between);
  // The sum is 64-bit so that many long elements cannot overflow it before the range check.
  // Joining "a", an empty text and "b" with "," takes 2 separators and 2 units, 4 in all: "a,,b".
  int64_t total = n > 1 ? separatorUnits * (n - 1) : 0;
  for (int32_t i = 0; i < n; ++i) total += UnitsIn((*elements)[i]);
  // A record's length is a signed 32-bit count, with room for the last unit.
  if (total <= 0 || total >= INT32_MAX) {
    *out = nullptr;
    return out;
  }
  char16_t* buffer = TextBufferAlloc(int32_t(total) + 1);
  if (!buffer) {
    *out = nullptr;
    return out;
  }
  char16_t* write = buffer;
  for (int32_t i = 0; i < n; ++i) {
    // The separator may be null when it has no units, so its record is read only after this test.
    if (i > 0 && separatorUnits > 0) {
      std::memcpy(write, between->units, size_t(separatorUnits) * sizeof(char16_t));
      write += separatorUnits;
    }
    const TextRecord* element = (*elements)[i];
    const int32_t units = UnitsIn(element);
    if (units > 0) {
      std::memcpy(write, element->units, size_t(units) * sizeof(char16_t));
      write += units;
    }
  }
  *out = TextRecordNew(buffer, int32_t(total), 0);
  return out;
}

// ---- Replace ---------------------------------------------------------------------

namespace {

// The text with the unit ranges [offset, endOffset) of the matches replaced;
// null when the result would be empty, too long or memory runs out.
TextRecord* Rebuild(const TextRecord* source, const PodBuffer<TextMatch>& matches,
                    const TextRecord* replacement) {
  const int64_t replacementUnits = UnitsIn(replacement);
  // Each match adds the replacement's units and takes away its own. Replacing both "-" in "a-b-c"
  // with "::" gives 5 + 2 * (2 - 1) = 7 units, "a::b::c".
  int64_t total = source->length;
  for (int32_t i = 0; i < matches.size(); ++i)
    total += replacementUnits - (matches[i].endOffset - matches[i].offset);
  if (total <= 0 || total >= INT32_MAX) return nullptr;
  char16_t* buffer = TextBufferAlloc(int32_t(total) + 1);
  if (!buffer) return nullptr;
  char16_t* write = buffer;
  int32_t from = 0;
  // The matches must be in ascending order and must not overlap; otherwise the kept stretch
  // between two of them would have a negative length.
  for (int32_t i = 0; i < matches.size(); ++i) {
    const int32_t kept = matches[i].offset - from;
    std::memcpy(write, source->units + from, size_t(kept) * sizeof(char16_t));
    write += kept;
    if (replacementUnits > 0) {
      std::memcpy(write, replacement->units, size_t(replacementUnits) * sizeof(char16_t));
      write += replacementUnits;
    }
    from = matches[i].endOffset;
  }
  std::memcpy(write, source->units + from, size_t(source->length - from) * sizeof(char16_t));
  return TextRecordNew(buffer, int32_t(total), 0);
}

}  // namespace

RT_ENTRY TextRecord** TextReplace(TextRecord** out, TextRecord** text, TextRecord** find,
                                  TextRecord** replacement,
                                  const TextCompareOptions* options) noexcept {
  TextRecord* source = At(text);
  TextRecord* pattern = At(find);
  TextRecord* result = nullptr;
  if (TextHasUnits(source)) {
    TextSearcher searcher(source, pattern, options);
    TextMatch match;
    PodBuffer<TextMatch> matches;
    // The pattern is tested first, so no search is run for an empty one.
    if (!TextHasUnits(pattern) || !searcher.Find(0, &match)) {
      result = TextRetain(source);
    } else if (match.offset == 0 && match.endOffset == source->length) {
      // Nothing of the text is left: the replacement itself, shared.
      result = TextRetain(At(replacement));
    } else if (matches.Append(match)) {
      // A single match goes through the same path as many, as a list of one. If the list cannot
      // grow, the result stays null.
      result = Rebuild(source, matches, At(replacement));
    }
  }
  *out = result;
  return out;
}

RT_ENTRY TextRecord** TextReplaceAll(TextRecord** out, TextRecord** text, TextRecord** find,
                                     TextRecord** replacement,
                                     const TextCompareOptions* options) noexcept {
  TextRecord* source = At(text);
  TextRecord* pattern = At(find);
  if (!TextHasUnits(source) || !TextHasUnits(pattern)) {
    *out = TextRetain(source);
    return out;
  }
  TextSearcher searcher(source, pattern, options);
  PodBuffer<TextMatch> matches;
  TextMatch match;
  // Every match is recorded before anything is copied, because the size of the result depends on
  // all of them.
  for (int32_t start = 0; searcher.Find(start, &match); start = match.endIndex) {
    if (!matches.Append(match)) {
      *out = nullptr;
      return out;
    }
  }
  // The units are unchanged, so the copy can take over the cached cluster count as well.
  if (matches.size() == 0) {
    *out = TextPieceNew(source->units, source->length, source->graphemes);
    return out;
  }
  *out = Rebuild(source, matches, At(replacement));
  return out;
}
