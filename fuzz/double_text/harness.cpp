// Double and Single text against the C library as an oracle: glibc's strtod
// and printf round correctly, so the reader must give the same bits and the
// same length read, the shortest texts must read back exactly, and the
// fixed and exponent forms must carry the digits printf writes.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/numbers/double_text.h"

namespace {

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

[[noreturn]] void Mismatch(const char* what, const std::string& text, const std::string& ours,
                           const std::string& oracle) {
  std::fprintf(stderr, "%s\n  input: \"%s\"\n  ours:   %s\n  oracle: %s\n", what, text.c_str(),
               ours.c_str(), oracle.c_str());
  std::abort();
}

std::string Hex(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%a (%016llx)", v, static_cast<unsigned long long>(Bits(v)));
  return b;
}

// The C library reads hexadecimal floats and "nan(...)"; the C-locale
// reader does neither, by design. Such inputs are compared no further.
bool OracleSpeaksTheSameLanguage(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  if ((p[0] | 0x20) == 'n' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'n' && p[3] == '(')
    return false;
  return true;
}

// "1.5e+07" -> "1.5e+7", as the library writes exponents.
std::string WithoutExponentZeros(std::string text) {
  size_t e = text.find('e');
  if (e == std::string::npos) return text;
  size_t digits = e + 2;
  while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  return text;
}

bool AllZeros(const std::string& text) {
  for (char c : text)
    if (c != '0' && c != '.' && c != '-') return false;
  return true;
}

void CheckWriters(double v, int digits) {
  if (!std::isfinite(v)) return;
  char oracle[800];
  // Exponent form: `digits` significant digits.
  std::snprintf(oracle, sizeof oracle, "%.*e", digits - 1, v == 0 ? 0.0 : v);
  std::string expected = WithoutExponentZeros(oracle);
  if (expected[0] == '-' && AllZeros(expected.substr(1, expected.find('e') - 1)))
    expected.erase(0, 1);
  std::string ours = DoubleToFixedOrExponentText(v, false, digits);
  if (ours != expected) Mismatch("exponent form", Hex(v) + " digits " + std::to_string(digits), ours, expected);
  // Fixed form: `digits` fraction digits.
  std::snprintf(oracle, sizeof oracle, "%.*f", digits, v == 0 ? 0.0 : v);
  expected = oracle;
  if (expected[0] == '-' && AllZeros(expected)) expected.erase(0, 1);
  ours = DoubleToFixedOrExponentText(v, true, digits);
  if (ours != expected) Mismatch("fixed form", Hex(v) + " digits " + std::to_string(digits), ours, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int digits = 1 + data[0] % 40;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* c = text.c_str();  // stops at the first NUL, as the reader does

  double ours = -1234.5;
  const size_t consumed = CLocaleReadDouble(c, &ours);
  if (OracleSpeaksTheSameLanguage(c)) {
    char* end = nullptr;
    errno = 0;
    const double oracle = std::strtod(c, &end);
    const size_t oracleConsumed = size_t(end - c);
    if (consumed != oracleConsumed)
      Mismatch("length read", text, std::to_string(consumed), std::to_string(oracleConsumed));
    const bool bothNaN = std::isnan(ours) && std::isnan(oracle);
    if (!bothNaN && Bits(ours) != Bits(oracle)) Mismatch("value", text, Hex(ours), Hex(oracle));
  }

  // Whatever was read: the shortest texts read back exactly.
  if (!std::isnan(ours)) {
    const std::string shortest = DoubleToShortestText(ours);
    double back = 0;
    CLocaleReadDouble(shortest.c_str(), &back);
    if (Bits(back) != Bits(ours)) Mismatch("shortest double text", shortest, Hex(back), Hex(ours));
    const float single = float(ours);
    const std::string shortSingle = SingleToShortestText(single);
    const float singleBack = std::strtof(shortSingle.c_str(), nullptr);
    if (std::memcmp(&singleBack, &single, 4) != 0)
      Mismatch("shortest single text", shortSingle, Hex(singleBack), Hex(single));
  }
  CheckWriters(ours, digits);
  return 0;
}
