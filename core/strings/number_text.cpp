/*
 * Turns integers into digit text and reads such text back. A writer collects digits in a stack
 * buffer, and Deliver wraps them in a new ASCII record; the radix writers first pass through
 * RadixText, which fetches the value's bits at its width. The radix readers share
 * NumberTextReadRadix, while CTextToInteger is a decimal reader of its own.
 */
#include "core/strings/number_text.h"

#include <cstring>

#include "core/base/ascii.h"
#include "core/strings/string_core.h"

namespace {

// The old content of `out` is overwritten without a release, so the holder must own nothing when
// it comes in. With a null `out` nobody could own the new record, and it is released at once.
StringRecord** Deliver(StringRecord** out, const char* text, int length) {
  StringRecord* result = StringMake(text, uint32_t(length), Encoding::ASCII);
  if (out)
    *out = result;
  else
    StringRelease(result);
  return out;
}

// 99 for a byte that is no digit of any radix up to 16.
int DigitValue(char c) {
  // Mapping the negative answer to 99 lets callers reject non-digits and digits too large for the
  // radix with one comparison.
  const int value = HexDigitValue(uint8_t(c));
  return value < 0 ? 99 : value;
}

// The value at `value` read at its width, as the bit pattern of that width.
bool ReadAtWidth(const void* value, int32_t kind, uint64_t& bits, int& width) {
  if (!value) return false;
  switch (kind) {
    // Signed and unsigned kinds share a case because the unsigned local zero-extends the pattern:
    // an int8_t of -1 gives 0xFF, not 64 set bits. The memcpy places no alignment demand on the
    // address.
    case kWidthInt8: case kWidthUInt8: {
      uint8_t v;
      std::memcpy(&v, value, 1);
      bits = v, width = 8;
      return true;
    }
    case kWidthInt16: case kWidthUInt16: {
      uint16_t v;
      std::memcpy(&v, value, 2);
      bits = v, width = 16;
      return true;
    }
    case kWidthInt32: case kWidthUInt32: {
      uint32_t v;
      std::memcpy(&v, value, 4);
      bits = v, width = 32;
      return true;
    }
    case kWidthInt64: case kWidthUInt64: {
      uint64_t v;
      std::memcpy(&v, value, 8);
      bits = v, width = 64;
      return true;
    }
    default: return false;
  }
}

StringRecord** RadixText(StringRecord** out, const void* value, int32_t kind, int radixBits) {
  uint64_t bits = 0;
  int width = 0;
  if (!ReadAtWidth(value, kind, bits, width)) {
    if (out) *out = nullptr;
    return out;
  }
  // The longest text is 64 binary digits. No terminator is written, as the length travels
  // separately.
  char buffer[72];
  return Deliver(out, buffer, NumberTextRadix(buffer, bits, radixBits, width));
}

}  // namespace

// Digits arise lowest first and are copied out in reverse: 120 collects '0', '2', '1' and is
// written as "120". The do loop runs at least once, so zero gives "0". The largest magnitude has
// 20 digits, which with a sign makes 21 bytes and fits the 24-byte buffers used here.
int NumberTextDecimal(char* buffer, uint64_t magnitude, bool negative) noexcept {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int length = 0;
  if (negative) buffer[length++] = '-';
  while (n) buffer[length++] = digits[--n];
  return length;
}

int NumberTextRadix(char* buffer, uint64_t value, int radixBits, int bits) noexcept {
  // The guard is needed because shifting a 64-bit value by 64 is undefined. For a width of 8 the
  // mask is 0xFF.
  if (bits < 64) value &= (uint64_t(1) << bits) - 1;
  const uint64_t mask = (uint64_t(1) << radixBits) - 1;
  char digits[66];
  int n = 0;
  do {
    // The lowest radixBits bits select the digit: 31 in octal gives 31 & 7 = 7, then 3, written as
    // "37".
    digits[n++] = kHexDigits[value & mask];
    value >>= radixBits;
  } while (value);
  int length = 0;
  while (n) buffer[length++] = digits[--n];
  return length;
}

int32_t NumberTextReadRadix(const char* digits, int32_t count, int radixBits,
                            uint8_t* error) noexcept {
  if (error) *error = 0;
  if (!digits || count <= 0) {
    if (error) *error = 1;
    return 0;
  }
  const int radix = 1 << radixBits;
  uint32_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int digit = DigitValue(digits[i]);
    if (digit >= radix) {
      // Stops but keeps what was read: "12G" in hexadecimal returns 0x12 with *error set to 1.
      if (error) *error = 1;
      break;
    }
    value = (value << radixBits) | uint32_t(digit);  // carries past 32 bits drop
  }
  // The 32-bit pattern is reinterpreted as signed, so "FFFFFFFF" comes back as -1 and text written
  // from a negative int32_t reads back to the same value.
  return int32_t(value);
}

RT_ENTRY StringRecord** IntegerToString(StringRecord** out, int32_t value) noexcept {
  char buffer[24];
  // Negated in unsigned 64-bit arithmetic, since -value would overflow for the smallest int32_t:
  // -2147483648 gives the magnitude 2147483648.
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
  return Deliver(out, buffer, NumberTextDecimal(buffer, magnitude, value < 0));
}

RT_ENTRY StringRecord** Int64ToString(StringRecord** out, int64_t value) noexcept {
  char buffer[24];
  // The unsigned subtraction also covers the smallest int64_t, whose magnitude 2^63 fits only in
  // the unsigned type.
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  return Deliver(out, buffer, NumberTextDecimal(buffer, magnitude, value < 0));
}

RT_ENTRY StringRecord** UInt64ToString(StringRecord** out, uint64_t value) noexcept {
  char buffer[24];
  return Deliver(out, buffer, NumberTextDecimal(buffer, value, false));
}

RT_ENTRY StringRecord** IntegerToHexText(StringRecord** out, const void* value,
                                         int32_t widthKind) noexcept {
  return RadixText(out, value, widthKind, 4);
}

RT_ENTRY StringRecord** IntegerToOctalText(StringRecord** out, const void* value,
                                           int32_t widthKind) noexcept {
  return RadixText(out, value, widthKind, 3);
}

RT_ENTRY StringRecord** IntegerToBinaryText(StringRecord** out, const void* value,
                                            int32_t widthKind) noexcept {
  return RadixText(out, value, widthKind, 1);
}

RT_ENTRY StringRecord** HexTextOfInt32(StringRecord** out, int32_t value) noexcept {
  return RadixText(out, &value, kWidthInt32, 4);
}

RT_ENTRY StringRecord** OctalTextOfInt32(StringRecord** out, int32_t value) noexcept {
  return RadixText(out, &value, kWidthInt32, 3);
}

RT_ENTRY StringRecord** BinaryTextOfInt32(StringRecord** out, int32_t value) noexcept {
  return RadixText(out, &value, kWidthInt32, 1);
}

RT_ENTRY int32_t HexTextToInt32(const char* digits, int32_t count, uint8_t* error) noexcept {
  return NumberTextReadRadix(digits, count, 4, error);
}

RT_ENTRY int32_t OctalTextToInt32(const char* digits, int32_t count, uint8_t* error) noexcept {
  return NumberTextReadRadix(digits, count, 3, error);
}

RT_ENTRY int32_t BinaryTextToInt32(const char* digits, int32_t count, uint8_t* error) noexcept {
  return NumberTextReadRadix(digits, count, 1, error);
}

RT_ENTRY int32_t CTextToInteger(const char* text) noexcept {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  // Steps over either sign, but only a minus sets the flag. A second sign is no digit, so "--5"
  // gives 0.
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + uint32_t(*text++ - '0');
  // Unsigned negation wraps: "-5" becomes 4294967291, which is -5 as an int32_t.
  return int32_t(negative ? 0 - value : value);
}
