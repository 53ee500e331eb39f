#include "text/compare/text_search.h"

#include <unicode/ubrk.h>
#include <unicode/usearch.h>

#include "text/locales/icu_handles.h"

RT_ENTRY int32_t TextIndexOf(TextRecord** text, TextRecord** pattern, int32_t start,
                             const TextCompareOptions* options) noexcept {
  TextRecord* haystack = text ? *text : nullptr;
  TextRecord* needle = pattern ? *pattern : nullptr;
  if (!needle || !needle->units || needle->length < 1) return start;
  if (!haystack || !haystack->units || haystack->length < 1) return -1;
  if (start < 0) start = 0;

  const TextCompareOptions none{nullptr, 0};
  const TextCompareOptions& chosen = options ? *options : none;
  RuntimeObject* locale = chosen.locale;
  ObjectRetain(locale);
  const char* identifier = LocaleIdentifier(&locale);

  int32_t result = -1;
  UErrorCode status = U_ZERO_ERROR;
  BreakIteratorHolder breaks;
  BreakIteratorOpen(breaks.slot(), identifier, haystack->units, haystack->length, &status);
  if (U_SUCCESS(status) && breaks) {
    int32_t offset = ubrk_first(breaks.get());
    for (int32_t i = 0; i < start && offset != UBRK_DONE; ++i) offset = ubrk_next(breaks.get());
    // The last boundary is the end of the text: no cluster starts there.
    if (offset != UBRK_DONE && offset < haystack->length) {
      StringSearchHolder search(usearch_open(needle->units, needle->length,
                                             haystack->units + offset, haystack->length - offset,
                                             identifier, nullptr, &status));
      if (U_SUCCESS(status) && search) {
        if (!chosen.caseSensitive) {
          UCollator* collator = usearch_getCollator(search.get());
          ucol_setStrength(collator, UCOL_PRIMARY);
          usearch_reset(search.get());
        }
        int32_t match = usearch_first(search.get(), &status);
        if (U_SUCCESS(status) && match != USEARCH_DONE) {
          match += offset;
          // Clusters from the start boundary that begin before the match; a
          // match inside a cluster counts that cluster too.
          int32_t index = start;
          int32_t boundary = offset;
          while (boundary != UBRK_DONE && boundary < match) {
            boundary = ubrk_next(breaks.get());
            ++index;
          }
          result = index;
        }
      }
    }
  }
  ObjectRelease(locale);
  return result;
}
