/*
 * Returns number text as a record by value, on top of writers that fill an out holder: an entry
 * starts from a null local, lets the writer store the new record there and hands that one
 * reference to its caller. Narrow integers are first cast to their own width, so stray upper bits
 * of the argument never reach the text. Floating-point values pass through TruncatedLow32 and then
 * the 32-bit radix writers. StringToInt64 goes the other way and reads digits from an ASCII
 * conversion of the held string.
 */
#include "core/strings/number_entries.h"

#include <cmath>

#include "core/strings/number_text.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"

namespace {

// The writer overwrites the out holder without releasing what it held, so the local must start as
// null. It leaves with the one reference the writer stored, which then belongs to the caller.
StringRecord* Take(StringRecord** (*writer)(StringRecord**, int32_t), int32_t value) {
  StringRecord* out = nullptr;
  writer(&out, value);
  return out;
}

// The radix writers read raw memory, so the address of the by-value parameter is passed, which
// stays valid for the whole call. T must have exactly the size that `kind` names: with a smaller T
// the writer would read past the variable.
template <typename T>
StringRecord* Radix(StringRecord** (*writer)(StringRecord**, const void*, int32_t), T value,
                    IntegerWidthKind kind) {
  StringRecord* out = nullptr;
  writer(&out, &value, kind);
  return out;
}

}  // namespace

// The cast keeps the low 8 bits and the widening back to int32_t extends the sign: 255 gives "-1",
// 128 gives "-128" and 383 (0x17F) gives "127".
RT_ENTRY StringRecord* Int8ToStringEntry(int32_t value) noexcept {
  return Take(IntegerToString, int8_t(value));
}
// Here the low 8 bits are zero-extended, so 511 (0x1FF) gives "255".
RT_ENTRY StringRecord* UInt8ToStringEntry(uint32_t value) noexcept {
  return Take(IntegerToString, uint8_t(value));
}
RT_ENTRY StringRecord* Int16ToStringEntry(int32_t value) noexcept {
  return Take(IntegerToString, int16_t(value));
}
RT_ENTRY StringRecord* UInt16ToStringEntry(uint32_t value) noexcept {
  return Take(IntegerToString, uint16_t(value));
}
RT_ENTRY StringRecord* Int32ToStringEntry(int32_t value) noexcept {
  return Take(IntegerToString, value);
}
// Goes through the 64-bit writer because IntegerToString takes an int32_t and would write
// 4294967295 as "-1".
RT_ENTRY StringRecord* UInt32ToStringEntry(uint32_t value) noexcept {
  StringRecord* out = nullptr;
  UInt64ToString(&out, value);
  return out;
}
RT_ENTRY StringRecord* Int64ToStringEntry(int64_t value) noexcept {
  StringRecord* out = nullptr;
  Int64ToString(&out, value);
  return out;
}
RT_ENTRY StringRecord* UInt64ToStringEntry(uint64_t value) noexcept {
  StringRecord* out = nullptr;
  UInt64ToString(&out, value);
  return out;
}

RT_ENTRY StringRecord* Int32ToHexString(int32_t value) noexcept {
  return Take(HexTextOfInt32, value);
}
RT_ENTRY StringRecord* Int32ToOctalString(int32_t value) noexcept {
  return Take(OctalTextOfInt32, value);
}
RT_ENTRY StringRecord* Int32ToBinaryString(int32_t value) noexcept {
  return Take(BinaryTextOfInt32, value);
}
// One byte is read back, so the sign extension of a negative value does not show: -1 gives "FF",
// not eight digits.
RT_ENTRY StringRecord* Int8ToHexString(int32_t value) noexcept {
  return Radix(IntegerToHexText, int8_t(value), kWidthInt8);
}
RT_ENTRY StringRecord* Int8ToOctalString(int32_t value) noexcept {
  return Radix(IntegerToOctalText, int8_t(value), kWidthInt8);
}
RT_ENTRY StringRecord* Int8ToBinaryString(int32_t value) noexcept {
  return Radix(IntegerToBinaryText, int8_t(value), kWidthInt8);
}
RT_ENTRY StringRecord* UInt8ToHexString(uint32_t value) noexcept {
  return Radix(IntegerToHexText, uint8_t(value), kWidthUInt8);
}
RT_ENTRY StringRecord* UInt8ToOctalString(uint32_t value) noexcept {
  return Radix(IntegerToOctalText, uint8_t(value), kWidthUInt8);
}
RT_ENTRY StringRecord* UInt8ToBinaryString(uint32_t value) noexcept {
  return Radix(IntegerToBinaryText, uint8_t(value), kWidthUInt8);
}
RT_ENTRY StringRecord* Int16ToHexString(int32_t value) noexcept {
  return Radix(IntegerToHexText, int16_t(value), kWidthInt16);
}
// Octal digits hold 3 bits, so the top digit of a 16-bit value holds just the one bit left over:
// -1 gives "177777".
RT_ENTRY StringRecord* Int16ToOctalString(int32_t value) noexcept {
  return Radix(IntegerToOctalText, int16_t(value), kWidthInt16);
}
RT_ENTRY StringRecord* Int16ToBinaryString(int32_t value) noexcept {
  return Radix(IntegerToBinaryText, int16_t(value), kWidthInt16);
}
RT_ENTRY StringRecord* UInt16ToHexString(uint32_t value) noexcept {
  return Radix(IntegerToHexText, uint16_t(value), kWidthUInt16);
}
RT_ENTRY StringRecord* UInt16ToOctalString(uint32_t value) noexcept {
  return Radix(IntegerToOctalText, uint16_t(value), kWidthUInt16);
}
RT_ENTRY StringRecord* UInt16ToBinaryString(uint32_t value) noexcept {
  return Radix(IntegerToBinaryText, uint16_t(value), kWidthUInt16);
}
RT_ENTRY StringRecord* UInt32ToHexString(uint32_t value) noexcept {
  return Radix(IntegerToHexText, uint32_t(value), kWidthUInt32);
}
RT_ENTRY StringRecord* UInt32ToOctalString(uint32_t value) noexcept {
  return Radix(IntegerToOctalText, uint32_t(value), kWidthUInt32);
}
RT_ENTRY StringRecord* UInt32ToBinaryString(uint32_t value) noexcept {
  return Radix(IntegerToBinaryText, uint32_t(value), kWidthUInt32);
}
RT_ENTRY StringRecord* Int64ToHexString(int64_t value) noexcept {
  return Radix(IntegerToHexText, int64_t(value), kWidthInt64);
}
// 64 bits make 21 full octal digits and one extra bit, so -1 gives a "1" followed by 21 sevens.
RT_ENTRY StringRecord* Int64ToOctalString(int64_t value) noexcept {
  return Radix(IntegerToOctalText, int64_t(value), kWidthInt64);
}
RT_ENTRY StringRecord* Int64ToBinaryString(int64_t value) noexcept {
  return Radix(IntegerToBinaryText, int64_t(value), kWidthInt64);
}
RT_ENTRY StringRecord* UInt64ToHexString(uint64_t value) noexcept {
  return Radix(IntegerToHexText, uint64_t(value), kWidthUInt64);
}
RT_ENTRY StringRecord* UInt64ToOctalString(uint64_t value) noexcept {
  return Radix(IntegerToOctalText, uint64_t(value), kWidthUInt64);
}
RT_ENTRY StringRecord* UInt64ToBinaryString(uint64_t value) noexcept {
  return Radix(IntegerToBinaryText, uint64_t(value), kWidthUInt64);
}

int32_t TruncatedLow32(double value) noexcept {
  // Converting NaN or an out-of-range double is undefined in C++; give the
  // value the processor's own conversion gives.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Written as a negated range test so that NaN, for which both comparisons are false, also ends
  // here. The result is 0 because the low half of 0x8000000000000000 is zero. The excluded bound
  // -2^63 has that same bit pattern and so loses nothing.
  if (!(value > -kLimit && value < kLimit)) return int32_t(0);
  // Passing through 64 bits keeps the low word of values too large for int32_t: 4294967297.9
  // truncates to 2^32 + 1 and gives 1. A value of -1.5 gives -1, which the hexadecimal writer
  // shows as "FFFFFFFF".
  return int32_t(uint32_t(uint64_t(int64_t(value))));
}

// Every float is exactly representable as a double, so widening first does not change the
// truncated result.
RT_ENTRY StringRecord* SingleToHexString(float value) noexcept {
  return Take(HexTextOfInt32, TruncatedLow32(double(value)));
}
RT_ENTRY StringRecord* SingleToOctalString(float value) noexcept {
  return Take(OctalTextOfInt32, TruncatedLow32(double(value)));
}
RT_ENTRY StringRecord* SingleToBinaryString(float value) noexcept {
  return Take(BinaryTextOfInt32, TruncatedLow32(double(value)));
}
RT_ENTRY StringRecord* DoubleToHexString(double value) noexcept {
  return Take(HexTextOfInt32, TruncatedLow32(double(value)));
}
RT_ENTRY StringRecord* DoubleToOctalString(double value) noexcept {
  return Take(OctalTextOfInt32, TruncatedLow32(double(value)));
}
RT_ENTRY StringRecord* DoubleToBinaryString(double value) noexcept {
  return Take(BinaryTextOfInt32, TruncatedLow32(double(value)));
}

RT_ENTRY int64_t StringToInt64(StringRecord** holder) noexcept {
  StringRecord* s = holder ? *holder : nullptr;
  if (!s) return 0;
  StringRecord* ascii = nullptr;
  // An extra reference is taken for the conversion, so the caller's holder keeps its own and is
  // not changed.
  StringConvertEncoding(&ascii, Encoding::ASCII, StringFactoryGet()->Retain(s));
  uint32_t length = 0;
  const char* text = StringFactoryGet()->TextPointerOf(ascii, &length);
  uint32_t i = 0;
  unsigned base = 10;
  bool negative = false;
  if (length > 0 && text[0] == '&') {
    // Setting bit 0x20 folds upper case to lower: 'H' (0x48) becomes 'h' (0x68). A lone "&" or
    // another letter leaves base 0, which skips the digit loop and gives 0.
    const char letter = length > 1 ? char(text[1] | 0x20) : 0;
    base = letter == 'b' ? 2 : letter == 'h' ? 16 : letter == 'o' ? 8 : 0;
    i = 2;
  } else if (length > 0 && text[0] == '-') {
    negative = true;
    i = 1;
  }
  uint64_t value = 0;
  for (; base != 0 && i < length; ++i) {
    const char c = text[i];
    // 99 is above every base, so the one test below stops at a non-digit and at a digit too large
    // for the base alike, such as the '8' in "&O78", which reads as 7.
    unsigned digit = 99;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    if (digit >= base) break;
    // For "&HFF" the value goes from 0 to 15 and then to 15 * 16 + 15 = 255. Unsigned arithmetic
    // makes the wrap on long input well defined.
    value = value * base + digit;
  }
  // The digits were read through a pointer obtained from this record, so the release has to wait
  // until the loop is done.
  StringRelease(ascii);
  // Negating as unsigned is defined for every value, so "-9223372036854775808" gives the smallest
  // int64_t without signed overflow.
  return int64_t(negative ? uint64_t(0) - value : value);
}
