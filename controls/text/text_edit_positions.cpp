/*
 * Converts positions and line ends between text where a line end is CR LF and text where it is a
 * single CR, and works out the result or the cut of an edit. Nothing is kept between calls: the
 * functions work on the caller's buffers alone. Both position conversions and TextChangeApply go
 * through TextPositionSnap, which clamps first and then keeps surrogate pairs whole.
 */
#include "controls/text/text_edit_positions.h"

namespace {
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

int32_t TextPositionSnap(const char16_t* units, int32_t count, int32_t position) noexcept {
  position = Clamp(position, 0, count < 0 ? 0 : count);
  // Only a position strictly inside the text can split a pair, and the bounds tests keep both
  // reads within the buffer. Null units are clamped only.
  if (units && position > 0 && position < count && IsHigh(units[position - 1]) &&
      IsLow(units[position]))
    --position;
  return position;
}

int32_t TextPositionFromNative(const char16_t* native, int32_t count,
                               int32_t nativePosition) noexcept {
  // The snap also clamps, which bounds the loop. In a, CR, LF, b, native positions 2 and 3 both
  // give position 2.
  nativePosition = TextPositionSnap(native, count, nativePosition);
  int32_t position = 0;
  for (int32_t i = 0; i < nativePosition; ++i) {
    // The LF of a CR LF adds nothing: the pair is one line end.
    if (native[i] == u'\n' && i > 0 && native[i - 1] == u'\r') continue;
    ++position;
  }
  return position;
}

int32_t TextPositionToNative(const char16_t* native, int32_t count, int32_t position) noexcept {
  if (!native || count <= 0 || position <= 0) return 0;
  int32_t i = 0, seen = 0;
  while (i < count && seen < position) {
    // A CR LF moves i by two and seen by one: in a, CR, LF, b, position 2 gives native 3, past the
    // LF.
    if (native[i] == u'\r' && i + 1 < count && native[i + 1] == u'\n') ++i;
    ++i;
    ++seen;
  }
  return TextPositionSnap(native, count, i);
}

int32_t TextLineEndsToCR(const char16_t* units, int32_t count, char16_t* out) noexcept {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t u = units[i];
    if (u == u'\n') {
      if (i > 0 && units[i - 1] == u'\r') continue;
      out[n++] = u'\r';
    } else {
      out[n++] = u;
    }
  }
  return n;
}

int32_t TextLineEndsCRLFCount(const char16_t* units, int32_t count) noexcept {
  int32_t n = count;
  for (int32_t i = 0; i < count; ++i)
    if (units[i] == u'\r') ++n;
  return n;
}

// The input must hold CR line ends already, since a CR LF would come out as CR LF LF.
int32_t TextLineEndsToCRLF(const char16_t* units, int32_t count, char16_t* out) noexcept {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    out[n++] = units[i];
    if (units[i] == u'\r') out[n++] = u'\n';
  }
  return n;
}

int32_t TextChangeApply(const char16_t* text, int32_t textCount, int32_t start, int32_t deleted,
                        int32_t at, const char16_t* insertion, int32_t insertionCount,
                        char16_t* out) noexcept {
  if (textCount < 0) textCount = 0;
  if (insertionCount < 0 || !insertion) insertionCount = 0;
  start = TextPositionSnap(text, textCount, start);
  int32_t end = start + (deleted < 0 ? 0 : deleted);
  if (end > textCount) end = textCount;
  // An end inside a pair takes the whole pair with it.
  if (end > start && end < textCount && IsLow(text[end]) && IsHigh(text[end - 1])) ++end;
  int32_t n = 0;
  for (int32_t i = 0; i < start; ++i) out[n++] = text[i];
  for (int32_t i = end; i < textCount; ++i) out[n++] = text[i];
  // The position is snapped against the shortened text, because the removal can bring new
  // neighbours together. Removing 2 units at 1 from abcdef leaves adef, and XY at 2 then gives
  // adXYef. The tail moves last unit first, since its old and new places can overlap.
  at = TextPositionSnap(out, n, at);
  // Move the tail up to make room for the insertion.
  for (int32_t i = n - 1; i >= at; --i) out[i + insertionCount] = out[i];
  for (int32_t i = 0; i < insertionCount; ++i) out[at + i] = insertion[i];
  return n + insertionCount;
}

AppendTrim TextAppendTrim(const char16_t* present, int32_t presentCount, const char16_t* appended,
                          int32_t appendedCount, int32_t maximum) noexcept {
  AppendTrim trim{0, 0};
  if (maximum <= 0) return trim;
  int32_t excess = presentCount + appendedCount - maximum;
  if (excess < 1) return trim;
  // With 4 units present, 12 appended and a maximum of 10, excess is 6: all 4 go, and 2 of the new
  // ones are skipped.
  if (excess >= presentCount) {
    // The new text alone reaches the limit: only its last units stay.
    trim.fromPresent = presentCount;
    int32_t skip = excess - presentCount;
    if (skip > 0 && skip < appendedCount && IsLow(appended[skip]) && IsHigh(appended[skip - 1]))
      ++skip;
    trim.fromAppended = skip > appendedCount ? appendedCount : skip;
    return trim;
  }
  // Here excess lies between 1 and presentCount - 1, so both reads are in range. With 8 present, 5
  // appended and a maximum of 10, the first 3 go, or 4 if the cut would split a pair.
  if (IsLow(present[excess]) && IsHigh(present[excess - 1])) ++excess;
  trim.fromPresent = excess;
  return trim;
}
