/*
 * Picks a route by type code so that Currency and floating-point text carries the user's decimal
 * separator, while other kinds take the plain conversion; nil leaves both entries early as null.
 */
#include "values/variants/variant_text_entries.h"

#include <string>

#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "text/numbers/locale_separators.h"
#include "text/numbers/string_number_entries.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

RT_ENTRY StringRecord* VariantToStringEntry(VariantValue value) noexcept {
  if (!value) return nullptr;
  const int32_t type = VariantTypeCode(value, 0);
  if (type == kTypeCurrency) {
    // Through a double the cents of large amounts would be lost to the
    // seven significant digits.
    const std::string separator = LocaleSeparatorText(kLocaleDecimalSeparator);
    StringRecord* out = nullptr;
    // Only the first point needs replacing, since an amount has one at most: 125000 units read
    // 12.5, then 12,5 under a comma separator.
    StringReplaceFirst(&out, CurrencyToString(VariantCurrencyPayload(value)),
                       StringMake(".", 1, Encoding::ASCII),
                       StringMake(separator.data(), uint32_t(separator.size()), Encoding::UTF8));
    return out;
  }
  if (type == kTypeSingle || type == kTypeDouble) {
    double number = 0;
    VariantToDoubleTry(value, &number);
    return DoubleToLocaleString(number);
  }
  return VariantToString(value);
}

RT_ENTRY RuntimeObject* VariantToObjectEntry(VariantValue value) noexcept {
  if (!value) return nullptr;
  RuntimeObject* object = nullptr;
  // The reference obtained by the Try form passes straight to the caller, so nothing is released
  // here.
  if (VariantToObjectTry(value, &object)) return object;
  RaiseTypeMismatch();
  return nullptr;
}
