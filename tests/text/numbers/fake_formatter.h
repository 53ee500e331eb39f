// A locale whose number formatter is a scripted fake: it answers every
// operation with fixed values or, when `fail` is set, with an error record,
// and counts the texts handed to it so tests see every reference returned.
#pragma once

#include <memory>
#include <string>

#include "core/exceptions/exception_classes.h"
#include "text/locales/locale.h"
#include "text/records/text_conversions.h"
#include "text/records/text_exceptions.h"

class FakeFormatter final : public LocaleNumberFormatter {
 public:
  bool fail = false;
  int64_t integer = 300;
  double number = 2.5;
  std::u16string lastPattern;  // the pattern of the last patterned call
  bool patternWasNull = false;

  ResultRecord* FormatUnsignedWithPattern(ResultRecord* out, uint64_t value,
                                          TextRecord* pattern) noexcept override {
    return Text(out, "u" + std::to_string(value), pattern);
  }
  TextRecord** FormatUnsigned(TextRecord** out, uint64_t value) noexcept override {
    return TextFromUTF8(out, ("u" + std::to_string(value)).c_str());
  }
  ResultRecord* FormatSignedWithPattern(ResultRecord* out, int64_t value,
                                        TextRecord* pattern) noexcept override {
    return Text(out, "s" + std::to_string(value), pattern);
  }
  TextRecord** FormatSigned(TextRecord** out, int64_t value) noexcept override {
    return TextFromUTF8(out, ("s" + std::to_string(value)).c_str());
  }
  TextRecord** FormatCurrency(TextRecord** out, int64_t value) noexcept override {
    return TextFromUTF8(out, ("c" + std::to_string(value)).c_str());
  }
  ResultRecord* FormatDoubleWithPattern(ResultRecord* out, double, TextRecord* pattern) noexcept override {
    return Text(out, "d", pattern);
  }
  TextRecord** FormatDouble(TextRecord** out, double) noexcept override {
    return TextFromUTF8(out, "d");
  }
  ResultRecord* ParseInteger(ResultRecord* out, TextRecord* text) noexcept override {
    TextRelease(text);
    return fail ? Error(out) : (ResultSetInt64(out, integer), out);
  }
  ResultRecord* ParseCurrency(ResultRecord* out, TextRecord* text) noexcept override {
    TextRelease(text);
    return fail ? Error(out) : (ResultSetInt64(out, integer), out);
  }
  ResultRecord* ParseDouble(ResultRecord* out, TextRecord* text) noexcept override {
    TextRelease(text);
    return fail ? Error(out) : (ResultSetDouble(out, number), out);
  }

 private:
  ResultRecord* Error(ResultRecord* out) {
    ResultSetError(out, TextExceptionNew(&UnsupportedFormatExceptionDescriptor, "fake refusal"));
    return out;
  }
  ResultRecord* Text(ResultRecord* out, const std::string& text, TextRecord* pattern) {
    patternWasNull = pattern == nullptr;
    lastPattern = pattern ? std::u16string(pattern->units, size_t(pattern->length)) : u"";
    TextRelease(pattern);
    if (fail) return Error(out);
    TextRecord* made = nullptr;
    TextFromUTF8(&made, text.c_str());
    ResultSetText(out, made);
    return out;
  }
};

// A locale implementation that hands out uses of one fake formatter (or
// none). use_count() of `formatter` shows whether every use came back.
class FakeLocale final : public LocaleImplementation {
 public:
  explicit FakeLocale(bool withFormatter = true)
      : formatter(withFormatter ? std::make_shared<FakeFormatter>() : nullptr) {}
  const char* Identifier() const noexcept override { return "fake"; }
  TextRecord** NameText(TextRecord** out) noexcept override { return *out = nullptr, out; }
  TextRecord** DisplayNameText(TextRecord** out) noexcept override { return *out = nullptr, out; }
  void NumberFormatterGet(NumberFormatterHandle* out) noexcept override { *out = formatter; }
  void FormatterGet(std::shared_ptr<void>* out) noexcept override { out->reset(); }
  std::shared_ptr<FakeFormatter> formatter;
};
