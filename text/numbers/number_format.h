// The language's plain conversion of doubles to text (a precision in
// significant digits, fixed or exponent form) and its pattern-driven number
// formatting, on StringRecords. Pure code: no platform header (the user's
// separators come from LocaleSeparatorsGet, locale_separators.cpp).
//
// Pattern characters: '#' and '0' digit placeholders ('0' shows a zero where
// the number has no digit); '.' the decimal point; ',' anywhere turns on
// grouping; '%' multiplies by 100 and is shown; '+' and '-' show the sign;
// '(' and ')' are shown; 'e' or 'E' asks for an exponent form; a backslash
// shows the next character; ';' separates the positive, negative and zero
// sections. Any other character is dropped (literal text must be escaped).
#pragma once

#include <string>

#include "core/strings/string_record.h"

// Mode -1: automatic (the exponent form above 1e15 or below 1e-4, not zero;
// else fixed); 1: fixed; anything else: exponent. `precision` counts
// significant digits in every form; the fixed form loses its trailing
// fraction zeros and point. Zero and -0 give "0". *out (not read) receives
// a new UTF-8 string; returns out.
RT_ENTRY StringRecord** DoubleToStringWithPrecision(StringRecord** out, int32_t mode,
                                                    int32_t precision, double value) noexcept;
// printf's %.*f (fixed non-zero: `precision` fraction digits) or %.*e with
// precision - 1 (exponent: `precision` significant digits), the exponent
// without leading zeros ("1.23e+4"); zero loses its sign and an all-zero
// result its minus. *out receives a new UTF-8 string; returns out.
RT_ENTRY StringRecord** DoubleToStringFixedOrExponent(StringRecord** out, RtBool fixed,
                                                      int32_t precision, double value) noexcept;
// The section of `pattern` (by value: taken over and released) for `sign`
// (1 positive, -1 negative, 0 zero): without an unescaped ';' the whole
// pattern; with one, the first for 1 and 0, the second for -1; with two,
// first, second and third. The named pattern "Standard" stands for
// "#,##0.00###". *out receives the section; returns out.
RT_ENTRY StringRecord** FormatSectionSelect(StringRecord** out, int32_t sign,
                                            StringByValue pattern) noexcept;
// `value` laid out by `pattern` (by value), with the user's thousands and
// decimal separators when `useLocale` is non-zero and "," and "." otherwise.
// *out receives a new string; returns out. Never raises.
RT_ENTRY StringRecord** NumberFormatWithPattern(StringRecord** out, RtBool useLocale,
                                                StringByValue pattern, double value) noexcept;

// ---- Pure forms (code points in, UTF-8 out) ---------------------------------
std::string DoubleTextWithPrecision(int mode, int precision, double value);
// [begin, end) of the section of `pattern` for `sign`.
void NumberPatternSection(const std::u32string& pattern, int sign, size_t* begin, size_t* end);
// The whole layout: section selection and formatting with the separators.
std::string NumberPatternFormat(const std::u32string& pattern, double value,
                                const std::string& thousands, const std::string& decimal);
