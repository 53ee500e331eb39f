/*
 * Turns doubles into text, either to a count of significant digits or by a pattern of
 * placeholders. A pattern is decoded to code points and one section is chosen by the sign of the
 * value. That section is walked twice: the first walk counts placeholders to learn how many digits
 * to print, the second puts the printed digits in place. The entry points wrap these pure steps,
 * store UTF-8 in *out and release a pattern passed by value.
 */
#include "text/numbers/number_format.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"
#include "text/numbers/double_text.h"
#include "text/numbers/locale_separators.h"

namespace {

const std::u32string kNamedPattern = U"Standard";
const std::u32string kNamedPatternLayout = U"#,##0.00###";
// The same layout as kNamedPatternLayout in bytes, which FormatSectionSelect hands out without
// converting. Both must change together, or a selected section would format differently from the
// name itself.
constexpr char kNamedPatternLayoutText[] = "#,##0.00###";

void AppendCodePoint(std::string& out, char32_t code) {
  uint8_t bytes[8];
  const int32_t n = CodePointToUTF8(uint32_t(code), bytes);
  out.append(reinterpret_cast<const char*>(bytes), size_t(n));
}

// The pattern's code points through the factory's scanner (any encoding).
std::u32string CodePointsOf(StringRecord* pattern) {
  std::u32string points;
  if (!pattern) return points;
  std::unique_ptr<CodePointScanner> scanner(
      StringFactoryGet()->CodePointScannerNew(pattern, 1, -1));
  if (!scanner) return points;
  while (!scanner->AtEnd()) points.push_back(char32_t(scanner->Next()));
  return points;
}

StringRecord** StoreUTF8(StringRecord** out, const std::string& text) {
  *out = StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
  return out;
}

bool IsPlaceholder(char32_t c) { return c == '#' || c == '0'; }

}  // namespace

std::string DoubleTextWithPrecision(int mode, int precision, double value) {
  if (mode == -1) return DoubleToTextWithPrecision(value, precision);
  // The test is true for -0 as well, so the assignment replaces -0 with +0 and no minus sign
  // reaches the text.
  if (value == 0.0) value = 0.0;
  if (mode != 1) return DoubleToFixedOrExponentText(value, false, precision < 1 ? 1 : precision);
  const double magnitude = std::fabs(value);
  int fraction = precision < 0 ? 0 : precision;
  // The fixed form takes fraction digits, so the integer digits are subtracted from the
  // significant ones: 123.456 with precision 7 has 3 integer digits, prints 4 fraction digits as
  // "123.4560" and is trimmed to "123.456". Infinity is kept out because dividing it by 10 would
  // not bring it below 1 and the loop would not end.
  if (std::isfinite(magnitude) && magnitude >= 1.0) {
    int integerDigits = 0;
    for (double a = magnitude; a >= 1.0; a /= 10.0) ++integerDigits;
    // Integer digits are not cut when they exceed the precision: 12345.6 with precision 3 prints
    // no fraction and gives "12346".
    fraction = integerDigits > fraction ? 0 : fraction - integerDigits;
  }
  std::string text = DoubleToFixedOrExponentText(value, true, fraction);
  if (fraction != 0 && text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// Finds at most two separators, stepping over escaped characters. For "0.0;(0.0)" the separator is
// at 3, so a negative value gets [4, 9) and zero shares [0, 3) with the positive values. The
// search stops at the second one, so a later ';' stays inside the third section.
void NumberPatternSection(const std::u32string& pattern, int sign, size_t* begin, size_t* end) {
  size_t separators[2];
  int found = 0;
  for (size_t i = 0; i < pattern.size() && found < 2; ++i) {
    if (pattern[i] == '\\')
      ++i;
    else if (pattern[i] == ';')
      separators[found++] = i;
  }
  *begin = 0;
  *end = pattern.size();
  if (found == 0) return;
  if (sign > 0 || (sign == 0 && found == 1)) {
    *end = separators[0];
  } else if (sign < 0) {
    *begin = separators[0] + 1;
    if (found == 2) *end = separators[1];
  } else {
    *begin = separators[1] + 1;
  }
}

std::string NumberPatternFormat(const std::u32string& whole, double value,
                                const std::string& thousands, const std::string& decimal) {
  const std::u32string& pattern = whole == kNamedPattern ? kNamedPatternLayout : whole;
  // NaN fails both comparisons and so takes the zero section.
  const int sign = value > 0 ? 1 : value < 0 ? -1 : 0;
  size_t begin, end;
  NumberPatternSection(pattern, sign, &begin, &end);
  const std::u32string section = pattern.substr(begin, end - begin);
  const bool negative = sign < 0;
  // From here on the digits are those of the magnitude. The sign shows just where the section has
  // '+' or '-', so "0" lays out -5 as "5".
  if (negative) value = -value;

  // What the section asks for: placeholders on each side of the point
  // (those behind an exponent letter lay out nothing), percent, grouping.
  int integerPlaces = 0, fractionPlaces = 0;
  bool percent = false, grouping = false, exponent = false, point = false;
  for (size_t i = 0; i < section.size(); ++i) {
    const char32_t c = section[i];
    if (c == '\\') {
      ++i;
    } else if (IsPlaceholder(c)) {
      if (exponent) continue;
      ++(point ? fractionPlaces : integerPlaces);
    } else if (c == '.') {
      point = true;
    } else if (c == '%') {
      percent = true;
    } else if (c == ',') {
      grouping = true;
    } else if (c == 'e' || c == 'E') {
      exponent = true;
    }
  }
  if (percent) value *= 100;

  // The exponent form counts significant digits, hence one more than the fraction places for the
  // digit before the point: "0.00e+0" asks for 3, and 1234.5 prints as "1.23e+3".
  std::string digits =
      DoubleToFixedOrExponentText(value, !exponent, exponent ? fractionPlaces + 1 : fractionPlaces);
  digits.erase(0, std::min(digits.find_first_not_of(' '), digits.size()));
  size_t e = digits.find('e');
  // Trailing fraction zeros go, so that the second walk can tell '#' from '0': "#,##0.00###"
  // prints 1.5 as "1.50000", trims it to "1.5" and then adds back one zero for the second '0'
  // behind the point, giving "1.50".
  if (fractionPlaces > 0) {
    if (e != std::string::npos && e > 0) {
      size_t zeros = e;
      while (zeros > 0 && digits[zeros - 1] == '0') --zeros;
      digits.erase(zeros, e - zeros);
      e = zeros;
    } else if (e == std::string::npos && digits.find('.') != std::string::npos) {
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
  }
  size_t mantissaEnd = digits.size();
  if (e != std::string::npos) {
    mantissaEnd = e;
    if (exponent) {
      if (digits.back() == 'e')
        digits += "+0";
      else if (digits.back() == '+' || digits.back() == '-')
        digits += '0';
    }
  } else {
    exponent = false;
  }
  const size_t pointAt = digits.find('.');
  const long d =
      long(pointAt == std::string::npos || pointAt > mantissaEnd ? mantissaEnd : pointAt);
  const std::string exponentPart = e == std::string::npos ? std::string() : digits.substr(e + 1);

  std::string out;
  long c = 0;
  bool pointWritten = false, digitWritten = false, exponentWritten = false;
  auto digitAt = [&](long index) -> char {
    return index >= 0 && size_t(index) < mantissaEnd ? digits[size_t(index)] : 0;
  };
  for (size_t i = 0; i < section.size(); ++i) {
    const char32_t ch = section[i];
    if (ch == '\\') {
      if (++i < section.size()) AppendCodePoint(out, section[i]);
    } else if (ch == '.') {
      if (!pointWritten) {
        out += decimal;
        pointWritten = true;
        c = 0;
      }
    } else if (ch == '+') {
      if (negative)
        out += '-';
      else if (sign > 0)
        out += '+';
    } else if (ch == '-') {
      if (negative) out += '-';
    } else if (ch == '%' || ch == '(' || ch == ')') {
      out += char(ch);
    } else if (ch == 'e' || ch == 'E') {
      if (!exponent || exponentWritten) continue;
      AppendCodePoint(out, ch);
      const char32_t next = i + 1 < section.size() ? section[i + 1] : 0;
      const bool signed_ =
          !exponentPart.empty() && (exponentPart[0] == '+' || exponentPart[0] == '-');
      // A sign right after the letter belongs to the exponent: '+' shows the exponent's sign
      // either way, '-' hides a plus. The extra ++i keeps the next round from reading it as the
      // sign of the number.
      if (next == '+') {
        if (!signed_) out += '+';
        out += exponentPart;
        ++i;
      } else if (next == '-') {
        out +=
            !exponentPart.empty() && exponentPart[0] == '+' ? exponentPart.substr(1) : exponentPart;
        ++i;
      } else {
        out += exponentPart;
      }
      exponentWritten = true;
    } else if (IsPlaceholder(ch)) {
      // The exponent went out whole at its letter, so placeholders behind it add nothing: "0e+00"
      // gives 1234 as "1e+3".
      if (exponentWritten) {
        ++c;
        continue;
      }
      if (pointWritten) {
        const char digit = digitAt(d + 1 + c);
        if (digit)
          out += digit, digitWritten = true;
        else if (ch == '0')
          out += '0', digitWritten = true;
      } else if (c == 0 && d > integerPlaces) {
        // The surplus integer digits all go with the first placeholder. A
        // separator never comes before the first digit written.
        for (long index = 0; index <= d - integerPlaces; ++index) {
          // Separators come from the digit's distance to the point, wherever the comma stood. With
          // "#,##0" and 1234567, d is 7 and there are 4 places, so the first placeholder writes
          // "1,234" and the other three write ",567".
          if (grouping && digitWritten && (d - index) % 3 == 0) out += thousands;
          out += digits[size_t(index)];
          digitWritten = true;
        }
      } else {
        // Placeholders align to the right, so a negative index is a place left of the first digit:
        // "0000" with 42 starts at -2 and gives "0042".
        const long index = c - integerPlaces + d;
        const char digit = digitAt(index);
        if (digit || ch == '0') {
          if (grouping && digitWritten && (d - index) % 3 == 0) out += thousands;
          out += digit ? digit : '0';
          digitWritten = true;
        }
      }
      ++c;
    }
  }
  return out;
}

// The entry points below never let an exception out: memory running out
// while a text is built gives null.

RT_ENTRY StringRecord** DoubleToStringWithPrecision(StringRecord** out, int32_t mode,
                                                    int32_t precision, double value) noexcept {
  *out = nullptr;
  try {
    return StoreUTF8(out, DoubleTextWithPrecision(mode, precision, value));
  } catch (...) {
    return out;
  }
}

RT_ENTRY StringRecord** DoubleToStringFixedOrExponent(StringRecord** out, RtBool fixed,
                                                      int32_t precision, double value) noexcept {
  *out = nullptr;
  if (!fixed && precision < 1) precision = 1;
  if (precision < 0) precision = 0;
  try {
    return StoreUTF8(out, DoubleToFixedOrExponentText(value, fixed != 0, precision));
  } catch (...) {
    return out;
  }
}

RT_ENTRY StringRecord** FormatSectionSelect(StringRecord** out, int32_t sign,
                                            StringByValue pattern) noexcept {
  *out = nullptr;
  try {
    const std::u32string points = CodePointsOf(pattern);
    if (points == kNamedPattern) {
      *out = StringMake(kNamedPatternLayoutText, sizeof kNamedPatternLayoutText - 1,
                        Encoding::ASCII);
    } else {
      size_t begin, end;
      NumberPatternSection(points, sign, &begin, &end);
      std::string section;
      // Backslashes are copied too, so the section still works as a pattern.
      for (size_t i = begin; i < end; ++i) AppendCodePoint(section, points[i]);
      StoreUTF8(out, section);
    }
  } catch (...) {
  }
  // Reached after a caught exception as well, so a failure does not leak the pattern's reference.
  StringRelease(pattern);
  return out;
}

RT_ENTRY StringRecord** NumberFormatWithPattern(StringRecord** out, RtBool useLocale,
                                                StringByValue pattern, double value) noexcept {
  *out = nullptr;
  try {
    std::string thousands = ",", decimal = ".";
    if (useLocale) {
      thousands = LocaleSeparatorText(kLocaleThousandsSeparator);
      decimal = LocaleSeparatorText(kLocaleDecimalSeparator);
    }
    StoreUTF8(out, NumberPatternFormat(CodePointsOf(pattern), value, thousands, decimal));
  } catch (...) {
  }
  StringRelease(pattern);
  return out;
}
