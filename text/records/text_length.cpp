/*
 * Counts grapheme clusters with an ICU break iterator. TextLength keeps the count in the record
 * for later calls, and TextIsEmpty asks for it only after its cheaper tests.
 */
#include "text/records/text_length.h"

#include <unicode/ubrk.h>

#include "core/base/check.h"
#include "text/clusters/cluster_cursor.h"

RT_ENTRY int32_t TextCharacterCount(const char16_t* units, int32_t length) noexcept {
  if (!units || length <= 0) return 0;
  UErrorCode status = U_ZERO_ERROR;
  BreakIteratorLease iterator("", units, length, &status);
  if (!iterator.get()) {
    RT_CHECK_FAILED("character break iterator did not open");
    // Every unit as one cluster: a usable upper bound that keeps indexes
    // inside the text.
    return length;
  }
  // The start boundary set by ubrk_first is not counted; each later one ends a cluster. The units
  // e, U+0301 have only boundary 2 after the start, giving 1.
  int32_t count = 0;
  ubrk_first(iterator.get());
  while (ubrk_next(iterator.get()) != UBRK_DONE) ++count;
  return count;
}

RT_ENTRY int32_t TextLength(TextRecord* text) noexcept {
  if (!text) return 0;
  TextRetain(text);
  if (text->graphemes < 1) text->graphemes = TextCharacterCount(text->units, text->length);
  int32_t result = text->graphemes;
  TextRelease(text);
  return result;
}

RT_ENTRY RtBool TextIsEmpty(TextRecord* text) noexcept {
  if (!text || !text->units || text->length == 0) return 1;
  return RtBoolOf(TextLength(text) == 0);
}
