/*
 * Converts between numbers and strings for compiled code, on top of the double, currency and
 * locale helpers. Number to string makes the digits first and, for the user's form, then swaps in
 * the decimal separator. String to number exports UTF-8, skips leading blanks, branches on an '&'
 * prefix and otherwise reads a C-locale double, while NumberTextHasNumberForm decides the error
 * flag apart from the value. The locale reader rewrites the separators and then takes the same
 * path.
 */
#include "text/numbers/string_number_entries.h"

#include <string>

#include "core/strings/number_text.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "core/strings/string_factory.h"
#include "text/numbers/currency_text.h"
#include "text/numbers/double_text.h"
#include "text/numbers/locale_separators.h"
#include "text/numbers/number_format.h"

namespace {

constexpr int kEntryPrecision = 7;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

StringRecord* Ascii(const char* text) {
  return StringMake(text, uint32_t(std::char_traits<char>::length(text)), Encoding::ASCII);
}
StringRecord* Utf8(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
}

// The whole UTF-8 text of a string: sized from the export's own measure, so
// a long text is never cut (a cut text would pass the check as a number).
std::string ExportUTF8(StringRecord* s) {
  StringFactory* factory = StringFactoryGet();
  const int32_t needed = factory->Export(s, nullptr, 0, Encoding::UTF8);
  std::string text(size_t(needed > 0 ? needed : 1), '\0');
  const int32_t written = factory->Export(s, text.data(), int32_t(text.size()), Encoding::UTF8);
  text.resize(size_t(written > 0 ? written : 0));
  return text;
}

}  // namespace

// One pass over sign, mantissa and exponent, with `digit` and `fraction` as its memory.
// "-1,234.5e3" and "1e+" pass; ".", "e5", "1e" and "1.2.3" fail. Blanks are accepted behind an
// exponent letter but not in the mantissa, so "12e3 " passes and "12 " fails.
bool NumberTextHasNumberForm(const char* p) noexcept {
  if (!p) return false;
  if (*p == '+' || *p == '-') {
    ++p;
    if (!*p) return false;
  }
  bool digit = false;
  bool fraction = false;
  if (*p == '.') {
    ++p;
    if (!*p) return false;
    fraction = true;
  }
  for (;; ++p) {
    const char c = *p;
    if (!c) return digit;  // a text without a digit is no number
    if (IsDigit(c)) {
      digit = true;
    } else if (c == ',' && !fraction) {
      // Group separators pass; the reading stops at the first of them.
    } else if (c == '.' && !fraction) {
      fraction = true;
    } else if (IsExponentLetter(c)) {
      if (!digit) return false;
      ++p;
      break;
    } else {
      return false;
    }
  }
  // The exponent: a letter alone is not enough; a sign alone is.
  if (!*p) return false;
  if (*p == '+' || *p == '-') ++p;
  for (; *p; ++p) {
    if (!IsDigit(*p) && !IsBlank(*p)) return false;
  }
  return true;
}

RT_ENTRY StringRecord* DoubleToStringEntry(double value) noexcept {
  return Utf8(DoubleTextWithPrecision(-1, kEntryPrecision, value));
}

// 0.1f widens to about 0.1000000015, and the 7 digits of the Double form bring it back to "0.1".
RT_ENTRY StringRecord* SingleToStringEntry(float value) noexcept {
  return DoubleToStringEntry(double(value));
}

RT_ENTRY StringRecord* CurrencyToString(int64_t value) noexcept {
  char text[32];
  const int n = CurrencyTextCLocale(text, value);
  return StringMake(text, uint32_t(n), Encoding::ASCII);
}

RT_ENTRY StringRecord* DoubleToLocaleString(double value) noexcept {
  StringRecord* out = nullptr;
  StringReplaceFirst(&out, Utf8(DoubleTextWithPrecision(-1, kEntryPrecision, value)), Ascii("."),
                     Utf8(LocaleSeparatorText(kLocaleDecimalSeparator)));
  return out;
}

RT_ENTRY StringRecord* DoubleToStringFormatted(double value, StringRecord** pattern,
                                               uint32_t useLocale) noexcept {
  StringRecord* out = nullptr;
  // NumberFormatWithPattern releases its pattern, so a reference is added first to keep the
  // caller's intact. Just the low byte of `useLocale` counts: 0x100 means no locale.
  NumberFormatWithPattern(&out, (useLocale & 0xFF) != 0,
                          StringFactoryGet()->Retain(pattern ? *pattern : nullptr), value);
  return out;
}

RT_ENTRY double StringToDouble(StringRecord** holder, uint8_t* error) noexcept {
  StringRecord* s = holder ? *holder : nullptr;
  if (!s) {
    if (error) *error = 1;
    return 0;
  }
  std::string text;
  try {
    text = ExportUTF8(s);
  } catch (...) {
    if (error) *error = 1;
    return 0;
  }
  const char* p = text.c_str();
  while (IsBlank(*p)) ++p;
  const size_t remaining = text.size() - size_t(p - text.c_str());
  if (remaining >= 2 && p[0] == '&') {
    // Setting bit 0x20 folds 'H' (0x48) to 'h' (0x68), so one test serves both cases. The digit
    // readers are handed `error`, since it is not set here on their paths.
    const char letter = char(p[1] | 0x20);
    const int32_t count = int32_t(remaining - 2);
    if (letter == 'h') return HexTextToInt32(p + 2, count, error);
    if (letter == 'o') return OctalTextToInt32(p + 2, count, error);
    if (letter == 'b') return BinaryTextToInt32(p + 2, count, error);
    if (error) *error = 1;
    return 0;
  }
  // The flag and the value are independent: "1,234" has number form and clears the flag, yet the
  // reading stops at the comma and gives 1.
  if (error) *error = NumberTextHasNumberForm(p) ? 0 : 1;
  return CLocaleParseDouble(p);
}

RT_ENTRY double StringToDoubleEntry(StringRecord** s) noexcept { return StringToDouble(s, nullptr); }

RT_ENTRY double StringToDoubleLocale(StringRecord** holder) noexcept {
  StringRecord* s = holder ? *holder : nullptr;
  if (!s) return 0;
  StringFactory* factory = StringFactoryGet();
  StringRecord* text = factory->Retain(s);
  StringRecord* step = nullptr;
  // Thousands separators must go first. With '.' for thousands and ',' for decimals, "1.234,5"
  // becomes "1234,5" and then "1234.5"; the other way round both marks would be points and the
  // removal would leave "12345".
  StringReplaceAll(&step, text, Utf8(LocaleSeparatorText(kLocaleThousandsSeparator)),
                   StringMakeEmpty());
  StringRecord* plain = nullptr;
  StringReplaceAll(&plain, step, Utf8(LocaleSeparatorText(kLocaleDecimalSeparator)), Ascii("."));
  const double value = StringToDouble(&plain, nullptr);
  StringRelease(plain);
  return value;
}
