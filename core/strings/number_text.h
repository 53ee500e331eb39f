// Decimal, hexadecimal, octal and binary text of integers, and the readers
// of such text. Pure code: no platform header.
//
// Writers put ASCII (0x0600) text into an out holder (its previous content
// is not read) and return the out holder. Hex digits are upper case; no
// prefix and no leading zeros ("0" for zero); radix text is the bit pattern
// of the value at its width, so negative values give their two's complement.
#pragma once

#include "core/strings/string_record.h"

// Width kinds of IntegerToHexText and its twins: how the value at the given
// address is read.
enum IntegerWidthKind : int32_t {
  kWidthInt8 = 0,
  kWidthUInt8 = 1,
  kWidthInt16 = 2,
  kWidthUInt16 = 3,
  kWidthInt32 = 4,
  kWidthUInt32 = 5,
  kWidthInt64 = 6,
  kWidthUInt64 = 7,
};

RT_ENTRY StringRecord** IntegerToString(StringRecord** out, int32_t value) noexcept;
RT_ENTRY StringRecord** Int64ToString(StringRecord** out, int64_t value) noexcept;
RT_ENTRY StringRecord** UInt64ToString(StringRecord** out, uint64_t value) noexcept;

// The digits of the value at `value`, read at the width of `widthKind`. A
// null address or an unknown kind gives null.
RT_ENTRY StringRecord** IntegerToHexText(StringRecord** out, const void* value,
                                         int32_t widthKind) noexcept;
RT_ENTRY StringRecord** IntegerToOctalText(StringRecord** out, const void* value,
                                           int32_t widthKind) noexcept;
RT_ENTRY StringRecord** IntegerToBinaryText(StringRecord** out, const void* value,
                                            int32_t widthKind) noexcept;
RT_ENTRY StringRecord** HexTextOfInt32(StringRecord** out, int32_t value) noexcept;
RT_ENTRY StringRecord** OctalTextOfInt32(StringRecord** out, int32_t value) noexcept;
RT_ENTRY StringRecord** BinaryTextOfInt32(StringRecord** out, int32_t value) noexcept;

// The value of `count` digit bytes (either letter case for hex). Carries
// beyond 32 bits are dropped. The first byte that is not a digit of the
// radix stops the reading (the value so far is returned) and sets *error to
// 1; no digits at all (count <= 0 or null bytes) gives 0 and sets *error.
// Otherwise *error is set to 0. `error` may be null.
RT_ENTRY int32_t HexTextToInt32(const char* digits, int32_t count, uint8_t* error) noexcept;
RT_ENTRY int32_t OctalTextToInt32(const char* digits, int32_t count, uint8_t* error) noexcept;
RT_ENTRY int32_t BinaryTextToInt32(const char* digits, int32_t count, uint8_t* error) noexcept;

// The decimal value of a zero-terminated text: optional leading spaces and
// tabs, an optional sign, then digits up to the first non-digit; carries
// beyond 32 bits are dropped. Null, empty or no digits give 0.
RT_ENTRY int32_t CTextToInteger(const char* text) noexcept;

// ---- Pure helpers (no records), usable and testable alone -------------------

// Writes the text into `buffer` (at least 66 bytes) without a terminator and
// returns its length.
int NumberTextDecimal(char* buffer, uint64_t magnitude, bool negative) noexcept;
// radixBits 4, 3 or 1; `bits` the width in bits (8, 16, 32, 64).
int NumberTextRadix(char* buffer, uint64_t value, int radixBits, int bits) noexcept;
// Reads digits of the radix (radixBits 4, 3 or 1); see HexTextToInt32.
int32_t NumberTextReadRadix(const char* digits, int32_t count, int radixBits,
                            uint8_t* error) noexcept;
