// Double and Single text in the C locale, through the C++ character
// conversions (locale-independent by definition). Reading goes through a
// reader compiled into the library rather than the run time's prebuilt
// one: that one was built for the x87, whose 64-bit precision rounds twice
// on its exact-multiplication path, while this code runs on SSE.
#include "text/numbers/double_text.h"
#include "core/base/ascii.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fast_float/fast_float.h>

namespace {

std::string Written(char* first, std::to_chars_result result) {
  if (result.ec != std::errc()) return std::string();
  std::string text(first, result.ptr);
  // Every NaN is written alike, whatever its sign bit.
  if (text == "-nan") text = "nan";
  return text;
}

// "1.23e+04" -> "1.23e+4"; "5e+00" -> "5e+0".
void TrimExponentZeros(std::string& text) {
  size_t e = text.find('e');
  if (e == std::string::npos || e + 1 >= text.size()) return;
  size_t digits = e + 1;
  if (text[digits] == '+' || text[digits] == '-') ++digits;
  size_t firstNonZero = digits;
  while (firstNonZero + 1 < text.size() && text[firstNonZero] == '0') ++firstNonZero;
  text.erase(digits, firstNonZero - digits);
}

// A minus sign before nothing but zeros and a point is dropped.
void DropNegativeZero(std::string& text) {
  if (text.empty() || text[0] != '-') return;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '0' && text[i] != '.') return;
  }
  text.erase(0, 1);
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool StartsWithNoCase(const char* text, const char* word) {
  for (; *word; ++text, ++word) {
    if (char(AsciiToLower(uint8_t(*text))) != *word) return false;
  }
  return true;
}

}  // namespace

std::string DoubleToShortestText(double value) {
  char buffer[64];
  return Written(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

std::string SingleToShortestText(float value) {
  char buffer[64];
  return Written(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

std::string DoubleToFixedOrExponentText(double value, bool fixed, int digits) {
  if (value == 0.0) value = 0.0;  // -0 becomes +0
  if (digits < (fixed ? 0 : 1)) digits = fixed ? 0 : 1;
  if (digits > 340) digits = 340;
  // Fixed: up to 309 integer digits, the point and the fraction digits.
  char buffer[720];
  std::string text =
      fixed ? Written(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::fixed, digits))
            : Written(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::scientific, digits - 1));
  if (!fixed) TrimExponentZeros(text);
  DropNegativeZero(text);
  return text;
}

std::string DoubleToTextWithPrecision(double value, int precision) {
  if (precision < 1) precision = 1;
  if (value == 0.0) return "0";
  double magnitude = std::fabs(value);
  if (magnitude >= 1e15 || magnitude < 1e-4) {
    // NaN fails both tests and takes the fixed form below.
    return DoubleToFixedOrExponentText(value, false, precision);
  }
  int fraction = precision;
  if (std::isfinite(magnitude) && magnitude >= 1.0) {
    int integerDigits = 0;
    for (double a = magnitude; a >= 1.0; a /= 10.0) ++integerDigits;
    fraction = integerDigits > precision ? 0 : precision - integerDigits;
  }
  std::string text = DoubleToFixedOrExponentText(value, true, fraction);
  if (fraction != 0 && text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  DropNegativeZero(text);
  return text;
}

size_t CLocaleReadDouble(const char* text, double* value) noexcept {
  double result = 0.0;
  size_t consumed = 0;
  if (text) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* start = p;
    if (StartsWithNoCase(p, "infinity")) {
      result = HUGE_VAL;
      p += 8;
    } else if (StartsWithNoCase(p, "inf")) {
      result = HUGE_VAL;
      p += 3;
    } else if (StartsWithNoCase(p, "nan")) {
      result = std::nan("");
      p += 3;
    } else {
      // Digits, an optional point and digits, an optional exponent.
      const char* q = p;
      bool anyDigit = false;
      while (*q >= '0' && *q <= '9') {
        anyDigit = true;
        ++q;
      }
      if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9') {
          anyDigit = true;
          ++q;
        }
      }
      if (anyDigit) {
        if (*q == 'e' || *q == 'E') {
          const char* r = q + 1;
          if (*r == '+' || *r == '-') ++r;
          if (*r >= '0' && *r <= '9') {
            while (*r >= '0' && *r <= '9') ++r;
            q = r;
          }
        }
        // The reader gives the signed infinity on overflow and zero on
        // underflow itself, weighing every digit against the exponent.
        auto parsed = fast_float::from_chars(p, q, result, fast_float::chars_format::general);
        if (parsed.ec != std::errc() || parsed.ptr != q) {
          result = 0.0;
          q = start;
        }
        p = q;
      } else {
        p = start;
      }
    }
    if (p != start) {
      consumed = size_t(p - text);
      if (negative) result = -result;
    } else {
      result = 0.0;
    }
  }
  if (value) *value = result;
  return consumed;
}

RT_ENTRY double CLocaleParseDouble(const char* text) noexcept {
  double value = 0.0;
  CLocaleReadDouble(text, &value);
  return value;
}
