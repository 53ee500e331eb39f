#include "text/numbers/double_entries.h"

#include <locale.h>
#include <stdio.h>

#include <string>

#include "text/numbers/double_text.h"
#include "text/numbers/number_conversion.h"
#include "text/records/text_conversions.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_holder.h"
#include "text/records/text_length.h"

namespace {

const char kEmptyMessage[] = "The text is empty.";
const char kNoLocaleMessage[] = "A locale is required to format with a pattern.";
const char kNoPatternMessage[] = "The pattern is missing.";

// The C locale as a handle of its own: the process locale is shared with
// the application, which may switch it to a decimal comma.
_locale_t CLocale() {
  // Created on the first call and then shared by all later ones; it is never freed.
  static const _locale_t handle = _create_locale(LC_ALL, "C");
  return handle;
}

TextRecord* FromUTF8(const std::string& text) {
  TextRecord* out = nullptr;
  TextFromUTF8Bytes(&out, text.data(), int32_t(text.size()));
  return out;
}

// A locale without a formatter writes the C-locale text, as no locale does.
TextRecord* ToText(double value, RuntimeObject* locale, bool single) {
  if (NumberFormatterHandle formatter = LocaleNumberFormatterOf(locale)) {
    TextRecord* text = nullptr;
    formatter->FormatDouble(&text, value);
    return text;
  }
  // The float is restored before writing, because the shortest text depends on the type: 0.1f
  // written as a double would read 0.10000000149011612. Widening a float is exact, so nothing is
  // lost by the round trip.
  return FromUTF8(single ? SingleToShortestText(float(value)) : DoubleToShortestText(value));
}

TextRecord* ToTextFormat(double value, RuntimeObject* locale, TextRecord* pattern) {
  // The locale is checked before the pattern, so when both are null the error names the locale.
  if (!locale) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kNoLocaleMessage);
    return nullptr;
  }
  if (!pattern) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kNoPatternMessage);
    return nullptr;
  }
  NumberFormatterHandle formatter = LocaleNumberFormatterOrRaise(locale);
  if (!formatter) return nullptr;
  ResultRecord result{};
  // The formatter consumes a reference to the pattern, which the caller only lent. It is taken
  // here, after the last early return, so no failing path has to give it back.
  formatter->FormatDoubleWithPattern(&result, value, TextRetain(pattern));
  return NumberResultText(&result);
}

double FromText(TextRecord* text, RuntimeObject* locale) {
  TextHolder held = TextHolder::Share(text);
  if (TextIsEmpty(held.get())) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kEmptyMessage);
    return 0;
  }
  // Unlike ToText, this tests the locale itself, so one without a formatter is an error and never
  // leads to the C-locale reading.
  if (locale) {
    NumberFormatterHandle formatter = LocaleNumberFormatterOrRaise(locale);
    if (!formatter) return 0;
    ResultRecord result{};
    formatter->ParseDouble(&result, TextRetain(held.get()));
    return NumberResultDouble(&result);
  }
  std::vector<uint8_t> bytes;
  if (!NumberTextUTF8(held.get(), &bytes)) return 0;
  // Only the start of the text has to be a number: "12abc" gives 12, and an embedded zero byte
  // simply ends the reading.
  return CLocaleParseDouble(reinterpret_cast<const char*>(bytes.data()));
}

}  // namespace

RT_ENTRY RtBool CLocaleFormatV(std::vector<char>* buffer, const char* format,
                               va_list arguments) noexcept {
  if (!buffer || !format) return 0;
  va_list measure;
  // Measuring and writing each walk the argument list, and a walked list cannot be used again, so
  // each pass gets its own copy.
  va_copy(measure, arguments);
  const int length = _vscprintf_l(format, CLocale(), measure);
  va_end(measure);
  if (length < 0) return 0;
  std::vector<char> text;
  // The function is noexcept, so a failed allocation must be caught here or it would end the
  // process.
  try {
    text.resize(size_t(length) + 1);
  } catch (...) {
    return 0;
  }
  va_list write;
  va_copy(write, arguments);
  const int written = _vsnprintf_s_l(text.data(), text.size(), _TRUNCATE, format, CLocale(), write);
  va_end(write);
  if (written < 0) return 0;
  // Shrinking keeps the storage, and with it the zero byte after the text.
  text.resize(size_t(written));
  // The swap comes after the last step that can fail, which is what leaves the caller's buffer
  // untouched on every false return.
  buffer->swap(text);
  return 1;
}

RT_ENTRY RtBool CLocaleFormat(std::vector<char>* buffer, const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  const RtBool done = CLocaleFormatV(buffer, format, arguments);
  va_end(arguments);
  return done;
}

RT_ENTRY TextRecord* DoubleToText(double value, RuntimeObject* locale) noexcept {
  return ToText(value, locale, false);
}

RT_ENTRY TextRecord* SingleToText(float value, RuntimeObject* locale) noexcept {
  return ToText(double(value), locale, true);
}

RT_ENTRY TextRecord* DoubleToTextFormat(double value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept {
  return ToTextFormat(value, locale, pattern);
}

RT_ENTRY TextRecord* SingleToTextFormat(float value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept {
  return ToTextFormat(double(value), locale, pattern);
}

RT_ENTRY double DoubleFromText(TextRecord* text, RuntimeObject* locale) noexcept {
  return FromText(text, locale);
}

RT_ENTRY float SingleFromText(TextRecord* text, RuntimeObject* locale) noexcept {
  return float(FromText(text, locale));
}
