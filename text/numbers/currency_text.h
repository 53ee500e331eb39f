// Currency (a signed 64-bit count of ten-thousandths) to and from text,
// through a locale's number formatter or in the C locale.
#pragma once

#include <cstdint>

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// The text of `value` (64 bits, low word first): with a locale that has a
// number formatter its FormatCurrency, otherwise CurrencyToTextCLocale.
// `locale` borrowed, may be null. A new text with one reference.
RT_ENTRY TextRecord* CurrencyToText(int64_t value, RuntimeObject* locale) noexcept;
// The value of `text` (borrowed; null is empty). An empty text raises
// EmptyArgumentException; with a locale that has a formatter its
// ParseCurrency decides (its error is raised); otherwise
// CurrencyParseCString, whose refusal raises UnsupportedFormatException.
// 0 after a raise.
RT_ENTRY int64_t CurrencyFromText(TextRecord* text, RuntimeObject* locale) noexcept;

// "-"? integer digits, then "." and one to four fraction digits without a
// trailing zero when the fraction is not zero. The most negative value
// gives -922337203685477.5808 (which the reader refuses).
RT_ENTRY TextRecord* CurrencyToTextCLocale(int64_t value) noexcept;
// The same text as ASCII bytes (pure; usable without records).
int CurrencyTextCLocale(char* buffer /* at least 32 bytes */, int64_t value) noexcept;

// Reads a NUL-terminated byte text: leading spaces, tabs, LF and CR, one
// optional minus, one or more digits, optionally "." and one to four
// digits, and nothing after. *ok is false for anything else and when the
// magnitude exceeds 922337203685477.5807 (the value is then limited to it
// before the sign). Null text: 0 and false.
RT_ENTRY int64_t CurrencyParseCString(const char* bytes, uint8_t* ok) noexcept;
