/*
 * Orders two texts by a locale's collator when the options name a locale and its collator opens,
 * otherwise by UTF-16 code units with optional case folding. The calls without options go through
 * the same comparison with no locale and case ignored, so TextEquals is true exactly when
 * TextCompare gives 0.
 */
#include "text/compare/text_compare.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include "text/locales/icu_handles.h"
#include "text/locales/locale.h"

RT_ENTRY const char* LocaleIdentifier(RuntimeObject** locale) noexcept {
  if (!locale || !*locale) return "";
  LocaleImplementation* implementation = LocaleObjectImplementation(*locale);
  if (!implementation || implementation->IsBuiltInDefault()) return "";
  const char* identifier = implementation->Identifier();
  return identifier && *identifier ? identifier : nullptr;
}

namespace {
const char16_t* UnitsOf(const TextRecord* text) { return text ? text->units : nullptr; }
int32_t LengthOf(const TextRecord* text) { return text && text->units ? text->length : 0; }
bool IsEmpty(const TextRecord* text) { return LengthOf(text) == 0; }

// Step 1 of the comparison: a locale's collation. False when the collator
// could not be opened (the caller then falls back to code-unit order).
bool CollationCompare(TextRecord* a, TextRecord* b, const TextCompareOptions& options,
                      int32_t* result) {
  // LocaleIdentifier needs the address of a holder, and the options are const, hence the local
  // copy. The reference is held until the collator is open because the identifier belongs to the
  // locale's implementation.
  RuntimeObject* locale = options.locale;
  ObjectRetain(locale);
  UErrorCode status = U_ZERO_ERROR;
  CollatorHolder collator;
  CollatorOpen(collator.slot(), LocaleIdentifier(&locale), &status);
  ObjectRelease(locale);
  if (U_FAILURE(status) || !collator) return false;
  // Primary strength ignores accents as well as case: "resume" equals "résumé" here, while the
  // case-folded order used without a locale tells them apart.
  if (!options.caseSensitive) ucol_setStrength(collator.get(), UCOL_PRIMARY);
  // Gives the collator a real pointer with length 0 when a text is empty, since its units may be
  // null.
  static const UChar kNone[1] = {0};
  const UChar* au = IsEmpty(a) ? kNone : UnitsOf(a);
  const UChar* bu = IsEmpty(b) ? kNone : UnitsOf(b);
  switch (ucol_strcoll(collator.get(), au, LengthOf(a), bu, LengthOf(b))) {
    case UCOL_LESS: *result = -1; break;
    case UCOL_EQUAL: *result = 0; break;
    default: *result = 1; break;
  }
  return true;
}
}  // namespace

RT_ENTRY int32_t TextCompareWithOptions(TextRecord** a, TextRecord** b,
                                        const TextCompareOptions* options) noexcept {
  TextRecord* left = a ? *a : nullptr;
  TextRecord* right = b ? *b : nullptr;
  const TextCompareOptions none{nullptr, 0};
  const TextCompareOptions& chosen = options ? *options : none;
  // A record equals itself under every order: no collator needed.
  if (left == right) return 0;
  int32_t result = 0;
  if (chosen.locale && CollationCompare(left, right, chosen, &result)) return result;
  // An empty text sorts before any other. Settling that here also keeps null records and null
  // units away from the ICU calls below, which read both records directly.
  if (IsEmpty(left)) return IsEmpty(right) ? 0 : -1;
  if (IsEmpty(right)) return 1;
  // Explicit lengths: units after an embedded U+0000 take part.
  if (chosen.caseSensitive)
    return u_strCompare(left->units, left->length, right->units, right->length, false);
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(left->units, left->length, right->units, right->length,
                          U_FOLD_CASE_DEFAULT, &status);
}

RT_ENTRY int32_t TextCompare(TextRecord* a, TextRecord* b) noexcept {
  return TextCompareWithOptions(&a, &b, nullptr);
}

RT_ENTRY RtBool TextEquals(TextRecord* a, TextRecord* b) noexcept {
  return RtBoolOf(TextCompare(a, b) == 0);
}
