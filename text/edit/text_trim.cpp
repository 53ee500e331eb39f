#include "text/edit/text_trim.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "text/edit/text_segments.h"

namespace {

// The unit offsets [from, to) of the text without its leading (left) and
// trailing (right) white space; a lone surrogate is a code point of its own
// and never white space.
int32_t SkipLeading(const char16_t* units, int32_t length) {
  int32_t offset = 0;
  while (offset < length) {
    int32_t next = offset;
    UChar32 code;
    U16_NEXT(units, next, length, code);
    if (!u_isUWhiteSpace(code)) break;
    offset = next;
  }
  return offset;
}

int32_t SkipTrailing(const char16_t* units, int32_t from, int32_t length) {
  int32_t end = length;
  while (end > from) {
    int32_t previous = end;
    UChar32 code;
    U16_PREV(units, from, previous, code);
    if (!u_isUWhiteSpace(code)) break;
    end = previous;
  }
  return end;
}

TextRecord** Trim(TextRecord** out, TextRecord** text, bool left, bool right) {
  TextRecord* source = text ? *text : nullptr;
  if (!TextHasUnits(source)) {
    *out = nullptr;
    return out;
  }
  const int32_t from = left ? SkipLeading(source->units, source->length) : 0;
  const int32_t to = right ? SkipTrailing(source->units, from, source->length) : source->length;
  *out = TextPieceNew(source->units + from, to - from, 0);
  return out;
}

}  // namespace

RT_ENTRY TextRecord** TextTrimLeft(TextRecord** out, TextRecord** text) noexcept {
  return Trim(out, text, true, false);
}

RT_ENTRY TextRecord** TextTrimRight(TextRecord** out, TextRecord** text) noexcept {
  return Trim(out, text, false, true);
}

RT_ENTRY TextRecord** TextTrim(TextRecord** out, TextRecord** text) noexcept {
  return Trim(out, text, true, true);
}
