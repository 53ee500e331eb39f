/*
 * Joins two UTF-16 texts into a new buffer, or shares one operand when the other is empty.
 */
#include "text/records/text_concat.h"

#include <cstring>

RT_ENTRY TextRecord** TextConcat(TextRecord** out, TextRecord* a, TextRecord* b) noexcept {
  const bool aEmpty = !a || !a->units || a->length < 1;
  const bool bEmpty = !b || !b->units || b->length < 1;
  if (aEmpty) {
    *out = bEmpty ? nullptr : TextRetain(b);
    return out;
  }
  if (bEmpty) {
    *out = TextRetain(a);
    return out;
  }
  *out = nullptr;
  const int64_t total = int64_t(a->length) + b->length;
  // The sum is taken in 64 bits, and INT32_MAX itself is refused because the terminator makes the
  // buffer total + 1 units, which must still fit an int32_t.
  if (total >= INT32_MAX) return out;
  char16_t* buffer = TextBufferAlloc(int32_t(total) + 1);
  if (!buffer) return out;
  std::memcpy(buffer, a->units, size_t(a->length) * sizeof(char16_t));
  // The buffer came zero-filled: its last unit is the terminator.
  std::memcpy(buffer + a->length, b->units, size_t(b->length) * sizeof(char16_t));
  return TextWrapBuffer(out, buffer, int32_t(total), 0);
}

RT_ENTRY TextRecord** TextConcatMethod(TextRecord* a, TextRecord** out, TextRecord* b) noexcept {
  return TextConcat(out, a, b);
}
