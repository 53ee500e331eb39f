/*
 * Copies a run of units into its own buffer, so the new record does not depend on the source's
 * storage.
 */
#include "text/edit/text_segments.h"

TextRecord* TextPieceNew(const char16_t* units, int32_t length, int32_t graphemes) noexcept {
  if (!units || length <= 0) return nullptr;
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return nullptr;
  std::memcpy(buffer, units, size_t(length) * sizeof(char16_t));
  return TextRecordNew(buffer, length, graphemes);
}
