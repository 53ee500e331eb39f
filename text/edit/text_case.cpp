/*
 * Maps the case of a text with ICU in two passes, one that measures the result and one that writes
 * it. The exported functions differ only in the mapping they hand to MapInto, which runs Map,
 * drops the locale reference and stores the result. The small wrappers give the ICU functions one
 * common signature, since the title-case function takes an extra break iterator.
 */
#include "text/edit/text_case.h"

#include <unicode/ustring.h>

#include "text/compare/text_compare.h"
#include "core/base/memory.h"

namespace {

using CaseMapping = int32_t (*)(UChar* destination, int32_t capacity, const UChar* source,
                                int32_t length, const char* locale, UErrorCode* status);

int32_t ToUpper(UChar* d, int32_t c, const UChar* s, int32_t n, const char* l, UErrorCode* e) {
  return u_strToUpper(d, c, s, n, l, e);
}
int32_t ToLower(UChar* d, int32_t c, const UChar* s, int32_t n, const char* l, UErrorCode* e) {
  return u_strToLower(d, c, s, n, l, e);
}
// No break iterator: ICU takes the locale's word breaks.
int32_t ToTitle(UChar* d, int32_t c, const UChar* s, int32_t n, const char* l, UErrorCode* e) {
  return u_strToTitle(d, c, s, n, nullptr, l, e);
}

TextRecord* Map(CaseMapping mapping, RuntimeObject* locale, TextRecord* text) {
  if (!text || !text->units || text->length < 1) return nullptr;
  const char* identifier = LocaleIdentifier(&locale);
  UErrorCode status = U_ZERO_ERROR;
  // With no destination, ICU only reports the length it needs, and the overflow error is the
  // expected outcome. Upper-casing "ß" reports 2 units for 1, so the source length cannot size the
  // buffer.
  const int32_t length = mapping(nullptr, 0, text->units, text->length, identifier, &status);
  if (length <= 0 || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)) return nullptr;
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return nullptr;
  // The preflight left U_BUFFER_OVERFLOW_ERROR behind; a failed status
  // makes ICU do nothing.
  status = U_ZERO_ERROR;
  const int32_t written = mapping(buffer, length + 1, text->units, text->length, identifier,
                                  &status);
  if (U_FAILURE(status) || written <= 0 || written > length) {
    RtFree(buffer);
    return nullptr;
  }
  return TextRecordNew(buffer, written, 0);
}

TextRecord** MapInto(CaseMapping mapping, RuntimeObject* locale, TextRecord** out,
                     TextRecord** text) {
  TextRecord* result = Map(mapping, locale, text ? *text : nullptr);
  // Released only after Map, because both ICU passes use the identifier obtained from this locale.
  ObjectRelease(locale);
  *out = result;
  return out;
}

}  // namespace

RT_ENTRY TextRecord** TextCaseMapA(RuntimeObject* locale, TextRecord** out,
                                   TextRecord** text) noexcept {
  return MapInto(ToUpper, locale, out, text);
}

RT_ENTRY TextRecord** TextCaseMapB(RuntimeObject* locale, TextRecord** out,
                                   TextRecord** text) noexcept {
  return MapInto(ToLower, locale, out, text);
}

RT_ENTRY TextRecord** TextTitleCase(RuntimeObject* locale, TextRecord** out,
                                    TextRecord** text) noexcept {
  return MapInto(ToTitle, locale, out, text);
}
