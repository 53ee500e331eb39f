/*
 * Turns a single search into one cluster index, using a TextSearcher that lives only for the call.
 */
#include "text/compare/text_search.h"

#include "text/compare/text_searcher.h"

RT_ENTRY int32_t TextIndexOf(TextRecord** text, TextRecord** pattern, int32_t start,
                             const TextCompareOptions* options) noexcept {
  TextRecord* haystack = text ? *text : nullptr;
  TextRecord* needle = pattern ? *pattern : nullptr;
  // Tested before the text: an empty pattern with start 3 gives 3 even in an empty text.
  if (!needle || !needle->units || needle->length < 1) return start;
  if (!haystack || !haystack->units || haystack->length < 1) return -1;
  TextSearcher searcher(haystack, needle, options);
  TextMatch match;
  return searcher.Find(start, &match) ? match.index : -1;
}
