// Integers of every width to and from text: binary, octal and hexadecimal
// digits (the bit pattern of the value in its width, no locale), and decimal
// text through a locale's number formatter or in the C locale.
//
// Conventions of every entry point here: a TextRecord argument is borrowed
// (null is the empty text) and held for the duration of the call; a text
// result carries one reference for the caller, null after a raise; an
// integer result is 0 after a raise. 8- and 16-bit values cross as full
// words (sign- or zero-extended); 64-bit values as two words, low first.
// Readers drop carries beyond the width instead of reporting overflow.
#pragma once

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// ---- Readers of binary, octal and hexadecimal digits ------------------------
// An empty text raises EmptyArgumentException; a code point that is not a
// digit of the base (a sign, a blank, a prefix letter) raises
// UnsupportedFormatException naming that character. Hex digits in either
// letter case.
RT_ENTRY int32_t Int8FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int16FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int32FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY int64_t Int64FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt8FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt16FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt32FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY uint64_t UInt64FromBinaryText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int8FromOctalText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int16FromOctalText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int32FromOctalText(TextRecord* text) noexcept;
RT_ENTRY int64_t Int64FromOctalText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt8FromOctalText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt16FromOctalText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt32FromOctalText(TextRecord* text) noexcept;
RT_ENTRY uint64_t UInt64FromOctalText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int8FromHexText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int16FromHexText(TextRecord* text) noexcept;
RT_ENTRY int32_t Int32FromHexText(TextRecord* text) noexcept;
RT_ENTRY int64_t Int64FromHexText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt8FromHexText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt16FromHexText(TextRecord* text) noexcept;
RT_ENTRY uint32_t UInt32FromHexText(TextRecord* text) noexcept;
RT_ENTRY uint64_t UInt64FromHexText(TextRecord* text) noexcept;

// ---- Writers of binary, octal and hexadecimal digits ------------------------
// The digits of the value's bits in its width (upper-case hex), left-padded
// with zeros to `minimumDigits`; a smaller or negative minimum adds nothing
// and never cuts digits. Zero gives "0". Never raises.
RT_ENTRY TextRecord* Int8ToBinaryText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int16ToBinaryText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int32ToBinaryText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int64ToBinaryText(int64_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt8ToBinaryText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt16ToBinaryText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt32ToBinaryText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt64ToBinaryText(uint64_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int8ToOctalText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int16ToOctalText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int32ToOctalText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int64ToOctalText(int64_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt8ToOctalText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt16ToOctalText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt32ToOctalText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt64ToOctalText(uint64_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int8ToHexText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int16ToHexText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int32ToHexText(int32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* Int64ToHexText(int64_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt8ToHexText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt16ToHexText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt32ToHexText(uint32_t value, int32_t minimumDigits) noexcept;
RT_ENTRY TextRecord* UInt64ToHexText(uint64_t value, int32_t minimumDigits) noexcept;

// ---- Decimal readers ---------------------------------------------------------
// With a locale that has a number formatter, its ParseInteger decides (its
// errors are raised); the value is cut to the width. Otherwise strict ASCII
// digits with one leading minus sign for the signed widths: an empty text
// raises EmptyArgumentException, a lone minus and any other code point
// UnsupportedFormatException. `locale` is borrowed and may be null.
RT_ENTRY int32_t Int8FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY int32_t Int16FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY int32_t Int32FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY int64_t Int64FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY uint32_t UInt8FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY uint32_t UInt16FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY uint32_t UInt32FromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY uint64_t UInt64FromText(TextRecord* text, RuntimeObject* locale) noexcept;

// ---- Decimal writers ---------------------------------------------------------
// With a locale, its formatter's FormatSigned/FormatUnsigned (a locale
// without one: the C-locale text); without, plain ASCII digits with a
// leading minus for negative values. With a locale, an unsigned value of
// 2^63 or more raises RuntimeExceptionBase (the formatter takes signed
// values), also when the locale has no formatter.
RT_ENTRY TextRecord* Int8ToText(int32_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* Int16ToText(int32_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* Int32ToText(int32_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* Int64ToText(int64_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* UInt8ToText(uint32_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* UInt16ToText(uint32_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* UInt32ToText(uint32_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* UInt64ToText(uint64_t value, RuntimeObject* locale) noexcept;
// Through the locale's formatter with `pattern` (borrowed, handed on as it
// is, null included). A null locale raises EmptyArgumentException, a locale
// without a formatter RuntimeExceptionBase; unsigned values of 2^63 or more
// raise RuntimeExceptionBase whatever the locale.
RT_ENTRY TextRecord* Int8ToTextFormat(int32_t value, RuntimeObject* locale,
                                      TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* Int16ToTextFormat(int32_t value, RuntimeObject* locale,
                                       TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* Int32ToTextFormat(int32_t value, RuntimeObject* locale,
                                       TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* Int64ToTextFormat(int64_t value, RuntimeObject* locale,
                                       TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* UInt8ToTextFormat(uint32_t value, RuntimeObject* locale,
                                       TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* UInt16ToTextFormat(uint32_t value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* UInt32ToTextFormat(uint32_t value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* UInt64ToTextFormat(uint64_t value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept;

// The four conversions behind the decimal writers (same contracts).
RT_ENTRY TextRecord* SignedToText(int64_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* UnsignedToText(uint64_t value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* SignedToTextFormat(int64_t value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* UnsignedToTextFormat(uint64_t value, RuntimeObject* locale,
                                          TextRecord* pattern) noexcept;

// The message texts, for tests and for the other number readers.
extern const char kNumberTextEmptyMessage[];
extern const char kNumberTextLoneMinusMessage[];
extern const char kNumberTextUnsignedTooLargeMessage[];
