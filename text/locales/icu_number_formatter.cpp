/*
 * Formats integers, currency counts and doubles as text through ICU and parses them back. The
 * plain conversions share up to three ICU formats per object, opened when first needed and kept;
 * the patterned ones open a format of their own for each call. Formatting goes through
 * FormatToText, which finds the needed buffer size; parsing accepts a text only when ICU has
 * consumed all of it. The plain formatters report failure as a null text, the parsers through an
 * error in the result record.
 */
#include "text/locales/icu_number_formatter.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "text/locales/icu_handles.h"
#include "text/numbers/double_text.h"
#include "text/records/text_conversions.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_holder.h"
#include "core/base/memory.h"

namespace {

constexpr const char* kNotANumber = "The text is not a number in this locale.";
// Fail tells this message from the others by its address, so a bad pattern must be reported with
// this very constant.
constexpr const char* kBadPattern = "The number pattern is not valid.";
constexpr const char* kNoFormatter = "The locale's number format could not be opened.";

// Formatted units of one call: ICU asks for the size first when the stack
// buffer is too small.
template <typename Format>
TextRecord* FormatToText(Format format) {
  UChar stack[128];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = format(stack, int32_t(std::size(stack)), &status);
  TextRecord* text = nullptr;
  if (U_SUCCESS(status)) {
    TextFromUTF16Copy(&text, stack, length);
    return text;
  }
  // On overflow ICU still returns the full length: a text of 200 units fails here with length 200
  // and is formatted again into 201 units. Other failures give null.
  if (status != U_BUFFER_OVERFLOW_ERROR || length <= 0) return nullptr;
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return nullptr;
  // ICU functions do nothing when the status already holds a failure, so the overflow must be
  // cleared before the second call.
  status = U_ZERO_ERROR;
  length = format(buffer, length + 1, &status);
  if (U_FAILURE(status)) {
    RtFree(buffer);
    return nullptr;
  }
  return *TextWrapBuffer(&text, buffer, length, 0);
}

// "-123.4567" for a count of ten-thousandths.
std::string TenThousandthsDecimal(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
  char digits[32];
  // The sign is printed apart from the quotient, which loses it for small values: -5 gives
  // quotient 0 and remainder 5, hence "-0.0005". The longest result, a sign, 15 digits, the point
  // and 4 digits, fits the buffer.
  std::snprintf(digits, sizeof digits, "%s%llu.%04llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  return digits;
}

// Ten-thousandths of a decimal string as ICU gives it ("-1234.56789",
// "1.5E+3"), rounded half away from zero; false when it does not fit. Read
// digit by digit: exact for every Currency value, and free of the run time's
// process locale, whose decimal separator need not be a full stop.
bool DecimalToTenThousandths(const char* decimal, int64_t* out) {
  const char* p = decimal;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  const char* digits = p;
  int32_t count = 0, fraction = 0;
  bool point = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      ++count;
      if (point) ++fraction;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (count == 0) return false;
  int32_t exponent = 0;
  if (*p == 'E' || *p == 'e') {
    ++p;
    bool exponentNegative = false;
    if (*p == '-' || *p == '+') exponentNegative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    // The exponent stops growing once it reaches 100000, which keeps it from overflowing; further
    // digits are still consumed so that the end test below holds.
    for (; *p >= '0' && *p <= '9'; ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (exponentNegative) exponent = -exponent;
  }
  if (*p != 0) return false;

  // The digits that stay left of the cut at ten-thousandths; the first one
  // after it decides the rounding.
  const int64_t shift = int64_t(exponent) - fraction + 4;
  // For "-1234.56789" count is 9 and fraction 5, so shift is -1 and kept 8: 12345678 is kept and
  // the 9 rounds it to 12345679. For "1.5E+3" shift is 6, so 15 gets six zeros and gives 15000000.
  const int64_t kept = count + shift;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t magnitude = 0;
  auto push = [&](int digit) {
    // Tests before multiplying: magnitude * 10 + digit stays within limit exactly when magnitude
    // is at most (limit - digit) / 10, so the unsigned arithmetic cannot wrap.
    if (magnitude > (limit - uint64_t(digit)) / 10) return false;
    magnitude = magnitude * 10 + uint64_t(digit);
    return true;
  };
  int32_t index = 0;
  int roundingDigit = 0;
  // When kept is negative no digit is kept or used for rounding and the result is 0, as for
  // "9E-6", where shift is -2 and kept -1.
  for (const char* q = digits; q != p && *q != 'E' && *q != 'e'; ++q) {
    if (*q == '.') continue;
    if (index < kept) {
      if (!push(*q - '0')) return false;
    } else if (index == kept) {
      roundingDigit = *q - '0';
    }
    ++index;
  }
  // Supplies the zeros a positive shift calls for. A zero magnitude ends the loop at once, so
  // "0E+99999" costs no steps, and a nonzero one passes limit within 19 of them.
  for (int64_t i = 0; i < shift && magnitude != 0; ++i)
    if (!push(0)) return false;
  if (roundingDigit >= 5) {
    if (magnitude == limit) return false;
    ++magnitude;
  }
  *out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  return true;
}

class IcuNumberFormatter final : public LocaleNumberFormatter {
 public:
  explicit IcuNumberFormatter(const char* identifier) : identifier_(identifier ? identifier : "") {
    // Null and an empty identifier both leave identifier_ empty; this flag keeps them apart,
    // because ICU reads null as its default locale and an empty name as the root locale.
    hasIdentifier_ = identifier != nullptr;
  }

  ResultRecord* FormatUnsignedWithPattern(ResultRecord* out, uint64_t value,
                                          TextRecord* pattern) noexcept override {
    return FormatSignedWithPattern(out, int64_t(value), pattern);
  }
  TextRecord** FormatUnsigned(TextRecord** out, uint64_t value) noexcept override {
    return FormatSigned(out, int64_t(value));
  }
  ResultRecord* FormatSignedWithPattern(ResultRecord* out, int64_t value,
                                        TextRecord* pattern) noexcept override {
    const auto format = [&](UNumberFormat* f, UChar* buffer, int32_t capacity, UErrorCode* status) {
      return unum_formatInt64(f, value, buffer, capacity, nullptr, status);
    };
    return FormatWithPattern(out, pattern, format);
  }
  TextRecord** FormatSigned(TextRecord** out, int64_t value) noexcept override {
    *out = nullptr;
    if (UNumberFormat* format = Decimal())
      *out = FormatToText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatInt64(format, value, buffer, capacity, nullptr, status);
      });
    return out;
  }
  TextRecord** FormatCurrency(TextRecord** out, int64_t value) noexcept override {
    *out = nullptr;
    UNumberFormat* format = Currency();
    if (!format) return out;
    std::string decimal;
    // Building the string can throw when memory is short, and an exception leaving a noexcept
    // method would end the process; *out is already null then.
    try {
      decimal = TenThousandthsDecimal(value);
    } catch (...) {
      return out;
    }
    *out = FormatToText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
      // ICU reads the decimal string with a full stop whatever the locale is, so the exact count
      // reaches it without passing through a double.
      return unum_formatDecimal(format, decimal.c_str(), int32_t(decimal.size()), buffer,
                                capacity, nullptr, status);
    });
    return out;
  }
  ResultRecord* FormatDoubleWithPattern(ResultRecord* out, double value,
                                        TextRecord* pattern) noexcept override {
    const auto format = [&](UNumberFormat* f, UChar* buffer, int32_t capacity, UErrorCode* status) {
      return unum_formatDouble(f, value, buffer, capacity, nullptr, status);
    };
    return FormatWithPattern(out, pattern, format);
  }
  TextRecord** FormatDouble(TextRecord** out, double value) noexcept override {
    *out = nullptr;
    if (UNumberFormat* format = DoubleFormat())
      *out = FormatToText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatDouble(format, value, buffer, capacity, nullptr, status);
      });
    return out;
  }
  ResultRecord* ParseInteger(ResultRecord* out, TextRecord* text) noexcept override {
    TextHolder owned = TextHolder::Adopt(text);
    *out = ResultRecord{};
    UNumberFormat* format = Decimal();
    if (!format) return Fail(out, kNoFormatter);
    // Makes ICU stop at the decimal separator: "12.5" in an English locale ends at position 2 of 4
    // and the length test below refuses it.
    unum_setAttribute(format, UNUM_PARSE_INT_ONLY, 1);
    int32_t position = 0;
    UErrorCode status = U_ZERO_ERROR;
    int64_t value = unum_parseInt64(format, TextUnits(owned.get()), TextUnitLength(owned.get()),
                                    &position, &status);
    // Undone before any return, since ParseCurrency parses with this same format and needs
    // fractions.
    unum_setAttribute(format, UNUM_PARSE_INT_ONLY, 0);
    if (U_FAILURE(status) || position != TextUnitLength(owned.get())) return Fail(out, kNotANumber);
    ResultSetInt64(out, value);
    return out;
  }
  ResultRecord* ParseCurrency(ResultRecord* out, TextRecord* text) noexcept override {
    TextHolder owned = TextHolder::Adopt(text);
    *out = ResultRecord{};
    // With or without the locale's currency sign.
    for (UNumberFormat* format : {Currency(), Decimal()}) {
      if (!format) continue;
      char decimal[128];
      int32_t position = 0;
      UErrorCode status = U_ZERO_ERROR;
      int32_t length = unum_parseDecimal(format, TextUnits(owned.get()),
                                         TextUnitLength(owned.get()), &position, decimal,
                                         int32_t(sizeof decimal), &status);
      // The whole text must be consumed, and the digits must leave one byte for the terminator
      // written below, so 127 characters are the most accepted.
      if (U_FAILURE(status) || position != TextUnitLength(owned.get()) || length <= 0 ||
          length >= int32_t(sizeof decimal))
        continue;
      decimal[length] = 0;
      int64_t value = 0;
      if (!DecimalToTenThousandths(decimal, &value)) break;
      ResultSetInt64(out, value);
      return out;
    }
    return Fail(out, kNotANumber);
  }
  ResultRecord* ParseDouble(ResultRecord* out, TextRecord* text) noexcept override {
    TextHolder owned = TextHolder::Adopt(text);
    *out = ResultRecord{};
    UNumberFormat* format = DoubleFormat();
    if (!format) return Fail(out, kNoFormatter);
    // ICU's own conversion of the parsed digits to a double runs on the x87
    // at 64-bit precision and can round twice; its exact decimal string, read
    // by the library's reader, rounds once.
    std::string decimal(64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      int32_t position = 0;
      UErrorCode status = U_ZERO_ERROR;
      int32_t length = unum_parseDecimal(format, TextUnits(owned.get()),
                                         TextUnitLength(owned.get()), &position, decimal.data(),
                                         int32_t(decimal.size()), &status);
      // Too small, or just large enough to leave out the terminator.
      const bool tooSmall = status == U_BUFFER_OVERFLOW_ERROR ||
                            (U_SUCCESS(status) && size_t(length) >= decimal.size());
      // The first attempt also measures: a decimal of 80 characters overflows the 64 bytes, the
      // string grows to 81, and the second attempt parses again from position 0. A second overflow
      // is a failure.
      if (tooSmall && attempt == 0 && length > 0) {
        try {
          decimal.assign(size_t(length) + 1, '\0');
        } catch (...) {
          return Fail(out, kNotANumber);
        }
        continue;
      }
      if (U_FAILURE(status) || position != TextUnitLength(owned.get()) || length <= 0 ||
          size_t(length) >= decimal.size())
        return Fail(out, kNotANumber);
      decimal[size_t(length)] = '\0';
      double value = 0.0;
      if (CLocaleReadDouble(decimal.c_str(), &value) != size_t(length)) return Fail(out, kNotANumber);
      ResultSetDouble(out, value);
      return out;
    }
    return Fail(out, kNotANumber);
  }

 private:
  const char* Locale() const { return hasIdentifier_ ? identifier_.c_str() : nullptr; }

  UNumberFormat* Open(NumberFormatHolder* holder, UNumberFormatStyle style) {
    // A failed open leaves the holder empty, so the next call tries again; the status is dropped
    // and callers see only null.
    if (!*holder) {
      UErrorCode status = U_ZERO_ERROR;
      *holder = NumberFormatOpen(style, nullptr, Locale(), &status);
    }
    return holder->get();
  }
  UNumberFormat* Decimal() { return Open(&decimal_, UNUM_DECIMAL); }
  UNumberFormat* Currency() { return Open(&currency_, UNUM_CURRENCY); }
  // The decimal format with enough significant digits to tell doubles apart
  // in ordinary use.
  UNumberFormat* DoubleFormat() {
    // Kept apart from decimal_, because the digit limit would spoil integers: 1234567890123456789
    // would come out as 1234567890123460000, grouping aside.
    if (!double_) {
      if (!Open(&double_, UNUM_DECIMAL)) return nullptr;
      unum_setAttribute(double_.get(), UNUM_SIGNIFICANT_DIGITS_USED, 1);
      unum_setAttribute(double_.get(), UNUM_MIN_SIGNIFICANT_DIGITS, 1);
      // With 15 digits the sum 0.1 + 0.2 prints as 0.3 rather than 0.30000000000000004.
      unum_setAttribute(double_.get(), UNUM_MAX_SIGNIFICANT_DIGITS, 15);
    }
    return double_.get();
  }

  // A pattern formatter for this locale's symbols; false with *out an error.
  bool OpenPattern(TextRecord* pattern, NumberFormatHolder* format, ResultRecord* out) {
    *out = ResultRecord{};
    if (!pattern) {
      Fail(out, kBadPattern);
      return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    format->reset(unum_open(UNUM_PATTERN_DECIMAL, pattern->units, pattern->length, Locale(),
                            &error, &status));
    if (U_FAILURE(status) || !*format) {
      format->reset();
      Fail(out, kBadPattern);
      return false;
    }
    return true;
  }

  // Takes over `pattern`; formats with a pattern formatter made from it:
  // `format(formatter, buffer, capacity, status)` makes the one ICU call
  // that tells the patterned conversions apart.
  template <class Format>
  ResultRecord* FormatWithPattern(ResultRecord* out, TextRecord* pattern, Format format) {
    TextHolder owned = TextHolder::Adopt(pattern);
    NumberFormatHolder formatter;
    if (!OpenPattern(owned.get(), &formatter, out)) return out;
    // If the ICU call fails, a null text is passed on to the result; only OpenPattern's failures
    // go through Fail here.
    return Finish(out, FormatToText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
      return format(formatter.get(), buffer, capacity, status);
    }));
  }

  static ResultRecord* Finish(ResultRecord* out, TextRecord* text) {
    ResultSetText(out, text);
    return out;
  }
  static ResultRecord* Fail(ResultRecord* out, const char* message) {
    ClassDescriptor* descriptor = message == kBadPattern ? &InvalidArgumentExceptionDescriptor
                                                         : &UnsupportedFormatExceptionDescriptor;
    ResultSetError(out, TextExceptionNew(descriptor, message));
    return out;
  }

  std::string identifier_;
  bool hasIdentifier_ = false;
  NumberFormatHolder decimal_, currency_, double_;
};

}  // namespace

LocaleNumberFormatter::~LocaleNumberFormatter() = default;

NumberFormatterHandle IcuNumberFormatterMake(const char* identifier) noexcept {
  try {
    // Both the allocation and the formatter's copy of the identifier can throw, which must not
    // leave a noexcept function.
    return std::make_shared<IcuNumberFormatter>(identifier);
  } catch (...) {
    return nullptr;
  }
}
