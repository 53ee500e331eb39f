// C-locale printf. The run time's own formatter rounds an exact decimal tie
// away from zero ("%.2f" of 0.125 gives 0.13) and writes three exponent
// digits, so the floating-point conversions are written here from the
// correctly rounded digits of std::to_chars; everything else goes to the run
// time one conversion at a time, with its C locale.
#include "text/numbers/c_locale_format.h"

#include <locale.h>
#include <stdio.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

_locale_t CLocaleHandle() {
  static const _locale_t handle = _create_locale(LC_ALL, "C");
  return handle;
}

struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  char conversion = 0;
};

// The sign, the digits and the padding of a floating conversion.
void Pad(std::string* out, const Conversion& s, const std::string& sign, const std::string& body,
         bool finite) {
  const int length = int(sign.size() + body.size());
  const int fill = s.width > length ? s.width - length : 0;
  if (s.left) {
    *out += sign + body;
    out->append(size_t(fill), ' ');
  } else if (s.zero && finite) {
    *out += sign;
    out->append(size_t(fill), '0');
    *out += body;
  } else {
    out->append(size_t(fill), ' ');
    *out += sign + body;
  }
}

// Past this many fraction digits (fixed) or significant digits (scientific)
// the expansion of every double has ended: what follows is zeros, appended
// rather than computed.
constexpr int kExactDigits = 1100;

// The digits of |value| in the scientific form with `fraction` digits after
// the point, split into the mantissa text and the decimal exponent.
void Scientific(double magnitude, int fraction, std::string* mantissa, int* exponent) {
  const int computed = fraction > kExactDigits ? kExactDigits : fraction;
  std::string text(size_t(computed) + 32, '\0');
  auto r = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                         std::chars_format::scientific, computed);
  text.resize(size_t(r.ptr - text.data()));
  const size_t e = text.find('e');
  *mantissa = text.substr(0, e);
  mantissa->append(size_t(fraction - computed), '0');
  *exponent = std::atoi(text.c_str() + e + 1);
}

std::string ExponentText(int exponent, bool upper) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%c%c%02d", upper ? 'E' : 'e', exponent < 0 ? '-' : '+',
                exponent < 0 ? -exponent : exponent);
  return buffer;
}

std::string Fixed(double magnitude, int fraction) {
  const int computed = fraction > kExactDigits ? kExactDigits : fraction;
  // Up to 309 integer digits, the point and the fraction digits.
  std::string text(size_t(computed) + 330, '\0');
  auto r = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                         std::chars_format::fixed, computed);
  text.resize(size_t(r.ptr - text.data()));
  text.append(size_t(fraction - computed), '0');
  return text;
}

void DropTrailingZeros(std::string* digits) {
  if (digits->find('.') == std::string::npos) return;
  while (!digits->empty() && digits->back() == '0') digits->pop_back();
  if (!digits->empty() && digits->back() == '.') digits->pop_back();
}

void FormatFloating(std::string* out, const Conversion& s, double value) {
  const bool upper = s.conversion >= 'A' && s.conversion <= 'Z';
  const bool negative = std::signbit(value);
  const std::string sign = negative ? "-" : s.plus ? "+" : s.space ? " " : "";
  const double magnitude = std::fabs(value);
  if (!std::isfinite(value)) {
    Pad(out, s, sign, std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"), false);
    return;
  }
  const int precision = s.precision < 0 ? 6 : s.precision;
  std::string body;
  switch (s.conversion) {
    case 'f': case 'F':
      body = Fixed(magnitude, precision);
      if (s.alternate && precision == 0) body += '.';
      break;
    case 'e': case 'E': {
      std::string mantissa;
      int exponent = 0;
      Scientific(magnitude, precision, &mantissa, &exponent);
      if (s.alternate && precision == 0) mantissa += '.';
      body = mantissa + ExponentText(exponent, upper);
      break;
    }
    default: {  // g, G
      const int p = precision == 0 ? 1 : precision;
      std::string mantissa;
      int exponent = 0;
      Scientific(magnitude, p - 1, &mantissa, &exponent);
      if (exponent < p && exponent >= -4) {
        body = Fixed(magnitude, p - 1 - exponent);
        if (!s.alternate) DropTrailingZeros(&body);
        else if (body.find('.') == std::string::npos) body += '.';
      } else {
        if (!s.alternate) DropTrailingZeros(&mantissa);
        else if (mantissa.find('.') == std::string::npos) mantissa += '.';
        body = mantissa + ExponentText(exponent, upper);
      }
      break;
    }
  }
  Pad(out, s, sign, body, true);
}

}  // namespace

bool CLocaleFormatV(std::string* out, const char* format, va_list arguments) noexcept {
  try {
    const _locale_t cLocale = CLocaleHandle();
    const char* p = format;
    while (*p) {
      if (*p != '%') {
        const char* next = std::strchr(p, '%');
        if (!next) next = p + std::strlen(p);
        out->append(p, size_t(next - p));
        p = next;
        continue;
      }
      if (p[1] == '%') {
        *out += '%';
        p += 2;
        continue;
      }
      // One conversion: parsed, then written with the `*` values in place.
      Conversion s;
      std::string flags;
      const char* q = p + 1;
      for (;; ++q) {
        if (*q == '-') s.left = true;
        else if (*q == '+') s.plus = true;
        else if (*q == ' ') s.space = true;
        else if (*q == '#') s.alternate = true;
        else if (*q == '0') s.zero = true;
        else break;
        flags += *q;
      }
      if (*q == '*') {
        s.width = va_arg(arguments, int);
        if (s.width < 0) {
          s.left = true;
          flags += '-';
          s.width = s.width == INT32_MIN ? 0 : -s.width;
        }
        ++q;
      } else {
        while (*q >= '0' && *q <= '9') s.width = s.width * 10 + (*q++ - '0');
      }
      if (*q == '.') {
        ++q;
        s.precision = 0;
        if (*q == '*') {
          s.precision = va_arg(arguments, int);
          if (s.precision < 0) s.precision = -1;
          ++q;
        } else {
          while (*q >= '0' && *q <= '9') s.precision = s.precision * 10 + (*q++ - '0');
        }
      }
      // Length modifiers decide how many bytes the argument takes.
      const char* lengthStart = q;
      bool wide64 = false;
      if (q[0] == 'I' && q[1] == '6' && q[2] == '4') {
        wide64 = true;
        q += 3;
      } else if (q[0] == 'I' && q[1] == '3' && q[2] == '2') {
        q += 3;
      } else if (q[0] == 'l' && q[1] == 'l') {
        wide64 = true;
        q += 2;
      } else if (q[0] == 'h' && q[1] == 'h') {
        q += 2;
      } else if (*q == 'j') {
        wide64 = true;
        ++q;
      } else if (*q == 'h' || *q == 'l' || *q == 'L' || *q == 'w' || *q == 'z' || *q == 't' ||
                 *q == 'I') {
        ++q;
      }
      const std::string length(lengthStart, q);
      s.conversion = *q;
      if (!s.conversion) return false;
      ++q;
      char written[512];
      auto single = [&](auto value) -> bool {
        std::string directive = "%" + flags;
        if (s.width > 0) directive += std::to_string(s.width);
        if (s.precision >= 0) directive += "." + std::to_string(s.precision);
        directive += length;
        directive += s.conversion;
        const int n = _scprintf_l(directive.c_str(), cLocale, value);
        if (n < 0) return false;
        if (size_t(n) < sizeof written) {
          _snprintf_s_l(written, sizeof written, _TRUNCATE, directive.c_str(), cLocale, value);
          out->append(written, size_t(n));
        } else {
          std::string big(size_t(n) + 1, '\0');
          _snprintf_s_l(big.data(), big.size(), _TRUNCATE, directive.c_str(), cLocale, value);
          out->append(big.data(), size_t(n));
        }
        return true;
      };
      switch (s.conversion) {
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
          FormatFloating(out, s, va_arg(arguments, double));
          break;
        case 'a': case 'A':
          if (!single(va_arg(arguments, double))) return false;
          break;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
          if (wide64 ? !single(va_arg(arguments, long long)) : !single(va_arg(arguments, int)))
            return false;
          break;
        case 'c': case 'C':
          if (!single(va_arg(arguments, int))) return false;
          break;
        case 's': case 'S': case 'p':
          if (!single(va_arg(arguments, void*))) return false;
          break;
        default:
          return false;  // %n among them: nothing is written through an argument
      }
      p = q;
    }
    return true;
  } catch (...) {
    return false;  // no memory for the text
  }
}
