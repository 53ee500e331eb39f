// Comparing texts by code units or by a locale's collation, and locale
// identifiers.
#pragma once

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// {LocaleObject or null (borrowed for the call), case-sensitive byte}.
struct TextCompareOptions {
  RuntimeObject* locale;
  uint8_t caseSensitive;
};
static_assert(sizeof(TextCompareOptions) == 8);
static_assert(offsetof(TextCompareOptions, caseSensitive) == 4);

// The ICU identifier of the locale in *locale: "" (root) for a null holder,
// a null object or the built-in default; null (ICU's default locale) for an
// implementation with an empty identifier; otherwise the implementation's
// identifier (valid while the implementation lives, i.e. for the process).
RT_ENTRY const char* LocaleIdentifier(RuntimeObject** locale) noexcept;

// Three-way comparison of *a and *b (borrowed; null = empty). With a locale:
// its collator, primary strength unless case-sensitive, giving -1, 0 or 1.
// Without one (or when the collator cannot be opened): code-unit order,
// case-folded unless case-sensitive, over the full stored lengths (so units
// after an embedded U+0000 count), any sign-carrying value. Null options
// mean {no locale, not case-sensitive}.
RT_ENTRY int32_t TextCompareWithOptions(TextRecord** a, TextRecord** b,
                                        const TextCompareOptions* options) noexcept;
// The comparison with {no locale, not case-sensitive}; records borrowed.
RT_ENTRY int32_t TextCompare(TextRecord* a, TextRecord* b) noexcept;
RT_ENTRY RtBool TextEquals(TextRecord* a, TextRecord* b) noexcept;
