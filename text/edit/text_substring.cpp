/*
 * Cuts texts by user-visible characters (clusters) rather than by units, so a cut never falls
 * inside one. TextLeft and TextMid are both TextSubstring calls that end in Cut, which walks
 * forward from the start; TextRight walks backward from the end instead. The prefix and suffix
 * tests cut a piece of matching cluster length and compare it under the caller's options.
 */
#include "text/edit/text_substring.h"

#include "core/base/check.h"
#include "text/clusters/cluster_cursor.h"
#include "text/edit/text_segments.h"
#include "text/records/text_holder.h"
#include "text/records/text_length.h"

namespace {

TextRecord* Cut(TextRecord* text, int32_t start, int32_t count, const char* locale) {
  if (!TextHasUnits(text)) return nullptr;
  const int32_t length = TextLength(text);
  // Read as unsigned, a negative start is above every length.
  if (uint32_t(start) >= uint32_t(length) || count == 0) return nullptr;
  ClusterCursor cursor(text->units, text->length, locale);
  if (!cursor.ok()) {
    RT_CHECK_FAILED("character break iterator did not open");
    return nullptr;
  }
  if (!cursor.SeekCluster(start) || cursor.atEnd()) return nullptr;
  const int32_t from = cursor.offset();
  // A negative count means everything up to the end. No clusters are counted on this path, so the
  // piece gets 0 as its cached count.
  if (count < 0) return TextPieceNew(text->units + from, text->length - from, 0);
  // Next fails at the end of the text, so a count that is too large is clipped. In "abcde", start
  // 3 and count 5 stop at index 5, and the piece caches 2 clusters.
  while (cursor.index() - start < count && cursor.Next()) {
  }
  return TextPieceNew(text->units + from, cursor.offset() - from, cursor.index() - start);
}

TextRecord* At(TextRecord** holder) { return holder ? *holder : nullptr; }

}  // namespace

RT_ENTRY TextRecord** TextSubstring(TextRecord** out, TextRecord** text, int32_t start,
                                    int32_t count, const TextCompareOptions* options) noexcept {
  OptionsLocaleScope locale(options);
  *out = Cut(At(text), start, count, locale.identifier());
  return out;
}

RT_ENTRY TextRecord** TextLeft(TextRecord** out, TextRecord** text, int32_t n) noexcept {
  // A negative n arrives in Cut as a negative count and so takes the whole text.
  return TextSubstring(out, text, 0, n, nullptr);
}

RT_ENTRY TextRecord** TextMid(TextRecord** out, TextRecord** text, int32_t start,
                              int32_t n) noexcept {
  return TextSubstring(out, text, start, n, nullptr);
}

RT_ENTRY TextRecord** TextRight(TextRecord** out, TextRecord** text, int32_t n) noexcept {
  TextRecord* source = At(text);
  if (!TextHasUnits(source) || n <= 0) {
    *out = nullptr;
    return out;
  }
  if (source->graphemes > 0 && n >= source->graphemes) {
    *out = TextRetain(source);
    return out;
  }
  int32_t taken = 0;
  // Receives how many clusters were really passed, which may be fewer than n. For "abcde" and n =
  // 2 the offset is 3 and taken is 2.
  const int32_t from = ClusterOffsetFromEnd(source->units, source->length, "", n, &taken);
  if (from < 0) {
    RT_CHECK_FAILED("character break iterator did not open");
    *out = nullptr;
  } else if (from == 0) {
    // The walk reached the start: the whole text, and now its count is known.
    if (source->graphemes < 1) source->graphemes = taken;
    *out = TextRetain(source);
  } else {
    *out = TextPieceNew(source->units + from, source->length - from, taken);
  }
  return out;
}

RT_ENTRY RtBool TextBeginsWith(TextRecord** text, TextRecord** prefix,
                               const TextCompareOptions* options) noexcept {
  TextHolder piece;
  // The prefix's cluster count decides how much is cut: three clusters for "abc". A shorter text
  // is taken whole, and the comparison then decides. The options apply to the comparison only, not
  // to the cut.
  TextLeft(piece.out(), text, TextLength(At(prefix)));
  TextRecord* head = piece.get();
  return RtBoolOf(TextCompareWithOptions(&head, prefix, options) == 0);
}

RT_ENTRY RtBool TextEndsWith(TextRecord** text, TextRecord** suffix,
                             const TextCompareOptions* options) noexcept {
  TextHolder piece;
  TextRight(piece.out(), text, TextLength(At(suffix)));
  TextRecord* tail = piece.get();
  return RtBoolOf(TextCompareWithOptions(&tail, suffix, options) == 0);
}
