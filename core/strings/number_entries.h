// The number-to-string entry points of compiled code that need only the
// core: decimal and radix text of integers by width, radix text of Single
// and Double, and the reading of a 64-bit integer with radix prefixes.
// Every string result is a new ASCII record with one reference for the
// caller. Narrow values cross as full words; the entry point keeps only the
// bits of its width.
#pragma once

#include "core/strings/string_record.h"

// Decimal text. Signed widths are sign-extended, unsigned zero-extended.
RT_ENTRY StringRecord* Int8ToStringEntry(int32_t value) noexcept;
RT_ENTRY StringRecord* UInt8ToStringEntry(uint32_t value) noexcept;
RT_ENTRY StringRecord* Int16ToStringEntry(int32_t value) noexcept;
RT_ENTRY StringRecord* UInt16ToStringEntry(uint32_t value) noexcept;
RT_ENTRY StringRecord* Int32ToStringEntry(int32_t value) noexcept;
RT_ENTRY StringRecord* UInt32ToStringEntry(uint32_t value) noexcept;
RT_ENTRY StringRecord* Int64ToStringEntry(int64_t value) noexcept;
RT_ENTRY StringRecord* UInt64ToStringEntry(uint64_t value) noexcept;

// Hexadecimal (upper case), octal and binary digits of the value's bits in
// its width, no prefix, no leading zeros. Single and Double are truncated
// toward zero to a 64-bit integer (NaN and magnitudes of 2^63 or more give
// the integer indefinite 0x8000000000000000) and written as its low 32 bits.
RT_ENTRY StringRecord* Int32ToHexString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int32ToOctalString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int32ToBinaryString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int8ToHexString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int8ToOctalString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int8ToBinaryString(int32_t value) noexcept;
RT_ENTRY StringRecord* UInt8ToHexString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt8ToOctalString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt8ToBinaryString(uint32_t value) noexcept;
RT_ENTRY StringRecord* Int16ToHexString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int16ToOctalString(int32_t value) noexcept;
RT_ENTRY StringRecord* Int16ToBinaryString(int32_t value) noexcept;
RT_ENTRY StringRecord* UInt16ToHexString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt16ToOctalString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt16ToBinaryString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt32ToHexString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt32ToOctalString(uint32_t value) noexcept;
RT_ENTRY StringRecord* UInt32ToBinaryString(uint32_t value) noexcept;
RT_ENTRY StringRecord* Int64ToHexString(int64_t value) noexcept;
RT_ENTRY StringRecord* Int64ToOctalString(int64_t value) noexcept;
RT_ENTRY StringRecord* Int64ToBinaryString(int64_t value) noexcept;
RT_ENTRY StringRecord* UInt64ToHexString(uint64_t value) noexcept;
RT_ENTRY StringRecord* UInt64ToOctalString(uint64_t value) noexcept;
RT_ENTRY StringRecord* UInt64ToBinaryString(uint64_t value) noexcept;
RT_ENTRY StringRecord* SingleToHexString(float value) noexcept;
RT_ENTRY StringRecord* SingleToOctalString(float value) noexcept;
RT_ENTRY StringRecord* SingleToBinaryString(float value) noexcept;
RT_ENTRY StringRecord* DoubleToHexString(double value) noexcept;
RT_ENTRY StringRecord* DoubleToOctalString(double value) noexcept;
RT_ENTRY StringRecord* DoubleToBinaryString(double value) noexcept;

// The low 32 bits of `value` truncated toward zero, with NaN and values out
// of the 64-bit range taken as the integer indefinite.
int32_t TruncatedLow32(double value) noexcept;

// The 64-bit value of the string in holder `s` (borrowed, by address; any
// encoding, read as ASCII): "&H", "&O" or "&B" (either case) read
// hexadecimal, octal or binary digits, a leading "-" decimal digits negated,
// anything else decimal digits. Reading stops at the first character that is
// not a digit of the base; the value wraps modulo 2^64. A null holder or
// string, the empty string, a leading blank or plus sign, or "&" with any
// other letter give 0.
RT_ENTRY int64_t StringToInt64(StringRecord** s) noexcept;
