// Double and Single to and from text through a locale's number formatter or
// in the C locale, and the C-locale printf-style formatting that the number
// conversions share.
#pragma once

#include <cstdarg>
#include <vector>

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// Formats like printf in the C locale (full stop as the decimal point
// whatever the process locale) into *buffer, replacing its content. The
// buffer's storage holds a zero byte right after the last character, so
// buffer->data() reads as a NUL-terminated text. False (buffer unchanged)
// when the format cannot be measured or written, or memory is short.
RT_ENTRY RtBool CLocaleFormat(std::vector<char>* buffer, const char* format, ...) noexcept;
RT_ENTRY RtBool CLocaleFormatV(std::vector<char>* buffer, const char* format,
                               va_list arguments) noexcept;

// With a locale that has a number formatter its FormatDouble; otherwise the
// shortest C-locale text that reads back as the same value ("0.1", "1e+21",
// "inf", "nan"). A Single is written as the shortest text of the float.
// `locale` borrowed, may be null. A new text with one reference.
RT_ENTRY TextRecord* DoubleToText(double value, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* SingleToText(float value, RuntimeObject* locale) noexcept;
// Through the locale's FormatDoubleWithPattern with `pattern` (borrowed). A
// null locale or a null pattern raises EmptyArgumentException, a locale
// without a formatter RuntimeExceptionBase; null after a raise.
RT_ENTRY TextRecord* DoubleToTextFormat(double value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept;
RT_ENTRY TextRecord* SingleToTextFormat(float value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept;
// The value of `text` (borrowed). An empty text raises
// EmptyArgumentException; with a locale its formatter's ParseDouble decides
// (a locale without one raises RuntimeExceptionBase); without a locale the
// C-locale reading of the number at the start of the text (0 when there is
// none, no raise). 0 after a raise. Single: the nearest float.
RT_ENTRY double DoubleFromText(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY float SingleFromText(TextRecord* text, RuntimeObject* locale) noexcept;
