// The number and string conversion entry points of compiled code that work
// on StringRecords and need the text layer: Double, Single and Currency to
// string, pattern formatting, and reading doubles from strings.
//
// String arguments are borrowed holders, passed by address (a null address
// or a null record is the empty string); string results are new records with
// one reference for the caller. Nothing here raises.
#pragma once

#include "core/strings/string_record.h"

// 7 significant digits, the fixed form between 1e-4 and 1e15 ("123.456",
// "100", "1.234568e+15"). A Single is widened first.
RT_ENTRY StringRecord* DoubleToStringEntry(double value) noexcept;
RT_ENTRY StringRecord* SingleToStringEntry(float value) noexcept;
// Exact: up to four fraction digits, trailing zeros removed ("1.2345",
// "-1.5", "0"). 64 bits, low word first.
RT_ENTRY StringRecord* CurrencyToString(int64_t value) noexcept;
// As DoubleToStringEntry with the user's decimal separator.
RT_ENTRY StringRecord* DoubleToLocaleString(double value) noexcept;
// `value` laid out by the borrowed `pattern` (see NumberFormatWithPattern);
// `useLocale` (a byte in a full word) picks the user's separators over ","
// and ".".
RT_ENTRY StringRecord* DoubleToStringFormatted(double value, StringRecord** pattern,
                                               uint32_t useLocale) noexcept;
// The double of `s`: after leading blanks (space, tab, LF, CR), "&H", "&O"
// or "&B" (either case) read hex, octal or binary digits as a 32-bit value;
// otherwise the C-locale reading of the number at the start. With an
// `error` address, *error is 0 when the text has the form of a number
// (sign, digits and commas, a point and digits, an exponent with optional
// sign and trailing blanks) and 1 otherwise, also for a null text, "&"
// with another letter, and a text without a digit; the value is returned
// either way.
RT_ENTRY double StringToDouble(StringRecord** s, uint8_t* error) noexcept;
RT_ENTRY double StringToDoubleEntry(StringRecord** s) noexcept;
// With the user's separators: thousands separators removed, the decimal
// separator read as a point. Null gives 0.
RT_ENTRY double StringToDoubleLocale(StringRecord** s) noexcept;

// The check behind StringToDouble's error flag, on the text from its first
// non-blank byte (pure).
bool NumberTextHasNumberForm(const char* text) noexcept;
