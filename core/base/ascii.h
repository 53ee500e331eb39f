// ASCII-only character classes shared by the byte-level code: the one case
// fold and the one hex-digit table. Bytes of 0x80 and above are never
// letters here, whatever the encoding.
#pragma once

#include <cstdint>

// Upper-case hex digits, indexed by value (0-15).
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hex digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// a-z to A-Z; every other byte as it is.
constexpr uint8_t AsciiToUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }
// A-Z to a-z; every other byte as it is.
constexpr uint8_t AsciiToLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; }
