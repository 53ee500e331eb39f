// Number formatting with a precision and with patterns, and the user's
// separators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"
#include "text/numbers/locale_separators.h"
#include "text/numbers/number_format.h"

namespace {

// Reads the pointer and length through the string factory and copies exactly n bytes, so a zero
// byte inside the text would survive the comparison. The record is only read, and the caller still
// has to release it.
std::string BytesOf(StringRecord* s) {
  uint32_t n = 0;
  const char* p = StringFactoryGet()->TextPointerOf(s, &n);
  return std::string(p, n);
}

// Returns a new record. Tests that pass it inline never release it, so this helper suits only
// parameters whose callee takes over the reference.
StringRecord* Utf8(const char* text) {
  return StringMake(text, uint32_t(std::strlen(text)), Encoding::UTF8);
}

// Replaces the locale query for the life of the object.
class FakeSeparators {
 public:
  // The query is a plain function with no context argument, so the texts go into static members.
  // They must be set before the query is installed, and the strings must outlive the object
  // because only the pointers are kept.
  FakeSeparators(const char16_t* thousands, const char16_t* decimal) {
    thousands_ = thousands;
    decimal_ = decimal;
    previous_ = LocaleInfoQuerySet(&Query);
  }
  // Restoring the saved query lets two objects nest. They are destroyed in reverse order, so the
  // inner one puts back the outer one's query and the outer one puts back the original.
  ~FakeSeparators() { LocaleInfoQuerySet(previous_); }
  // Follows the contract the callers rely on: the result counts the units written including the
  // final zero, and 0 means failure. For u"," it writes two units and returns 2.
  static int Query(uint32_t item, char16_t* buffer, int capacity) {
    const char16_t* text = item == kLocaleThousandsSeparator ? thousands_
                           : item == kLocaleDecimalSeparator ? decimal_
                           : item == kLocaleDateSeparator    ? u"-"
                                                             : nullptr;
    if (!text) return 0;  // a failing query
    int n = 0;
    while (text[n]) ++n;
    // The terminator needs room too: "abcd" fits only when the capacity is at least 5. A buffer
    // that is too small counts as a failed query and nothing is written.
    if (n + 1 > capacity) return 0;
    for (int i = 0; i <= n; ++i) buffer[i] = text[i];
    return n + 1;
  }

 private:
  // One pair serves all instances, so constructing a second object also changes what the first one
  // answers.
  static inline const char16_t* thousands_;
  static inline const char16_t* decimal_;
  LocaleInfoQuery previous_;
};

class NumberFormatTest : public LeakCheckedTest {};

TEST_F(NumberFormatTest, PrecisionForms) {
  // Mode -1 lets the size of the value choose the form, 1 forces fixed and 0 forces an exponent.
  // Precision counts significant digits: 12345 with mode 0 and precision 3 keeps 1, 2 and 3 and
  // gives 1.23e+4.
  struct Row {
    int mode;
    int precision;
    double value;
    const char* text;
    const char* why;
  } rows[] = {
      {-1, 7, 123.456, "123.456", "automatic, trimmed"},
      {-1, 7, 100, "100", "trailing zeros and the point go"},
      {-1, 7, 0, "0", "zero"},
      {-1, 7, -0.0, "0", "negative zero loses its sign"},
      {-1, 7, 1e20, "1.000000e+20", "above the upper bound: exponent, untrimmed"},
      {-1, 7, 1e-10, "1.000000e-10", "below the lower bound"},
      {-1, 7, 9.99999996, "10", "rounding carries into a new digit"},
      {-1, 7, 1234567.891, "1234568", "seven significant digits"},
      {1, 3, 2.5, "2.5", "fixed: precision counts significant digits"},
      {1, 2, 12345, "12345", "fixed: more integer digits than the precision"},
      {0, 3, 12345, "1.23e+4", "exponent form"},
      {0, 1, 0, "0e+0", "zero exponent keeps one digit"},
  };
  for (const Row& row : rows) {
    StringRecord* out = nullptr;
    DoubleToStringWithPrecision(&out, row.mode, row.precision, row.value);
    EXPECT_EQ(BytesOf(out), row.text) << row.why;
    StringRelease(out);
  }
  StringRecord* out = nullptr;
  // Here the 2 counts digits after the point, unlike in the table above. -0.001 rounds to 0.00, so
  // the sign is dropped, while the trailing zeros stay.
  DoubleToStringFixedOrExponent(&out, 1, 2, -0.001);
  EXPECT_EQ(BytesOf(out), "0.00") << "no minus before an all-zero text";
  StringRelease(out);
}

TEST_F(NumberFormatTest, PatternTable) {
  // A sign appears only if the pattern has a character for it, which is why "0" turns -5 into "5".
  // Semicolons split a pattern into sections for positive, negative and zero values, and the
  // negative section formats the magnitude: -5 under "(0.00)" gives "(5.00)".
  struct Row {
    const char* pattern;
    double value;
    const char* text;
    const char* why;
  } rows[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89", "grouping and two decimals"},
      {"0.###", 2.5, "2.5", "optional fraction digits"},
      {"000", 7, "007", "zero padding"},
      {"#,##0", 12, "12", "grouping without a group"},
      {"#,##0", 123456, "123,456", "no separator before the first digit"},
      {"#,##0", 123456789, "123,456,789", "three groups"},
      {"0,000", 12, "0,012", "padding zeros are grouped too"},
      {"0.00E+00", 12345, "1.23E+4", "exponent with its sign"},
      {"0.0e-0", 12345, "1.2e4", "a minus in the pattern drops the plus"},
      {"0.0E+0", 0.5, "5.0E-1", "negative exponent"},
      {"0%", 0.25, "25%", "percent multiplies"},
      {"+0", 5, "+5", "a plus shows the sign of a positive value"},
      {"+0", -5, "-5", "and of a negative one"},
      {"0", -5, "5", "no sign character: no sign"},
      {"-0", 5, "5", "a minus shows only for negative values"},
      {"(0)", 3, "(3)", "parentheses are kept"},
      {"0 units", 3, "3", "unescaped letters are dropped"},
      {"0\\ \\u\\n\\i\\t\\s", 3, "3 units", "escaped letters are kept"},
      {"0\\;", 3, "3;", "an escaped semicolon separates nothing"},
      {"0.00;(0.00);\\z\\e\\r\\o", -5, "(5.00)", "three sections: the middle for negatives"},
      {"0.00;(0.00);\\z\\e\\r\\o", 0, "zero", "the last for zero"},
      {"0.00;(0.00)", 0, "0.00", "two sections: zero takes the first"},
      {"0.00;(0.00)", 1.5, "1.50", "positive"},
      {"\\\xE2\x82\xAC" "0", 4, "\xE2\x82\xAC" "4", "an escaped non-ASCII character"},
      {"Standard", 1234.5, "1,234.50", "the named pattern"},
  };
  for (const Row& row : rows) {
    StringRecord* out = nullptr;
    // The flag 0 selects the fixed comma and point, so the expected texts do not depend on the
    // user's settings. The call consumes the pattern record, so each row makes a new one.
    NumberFormatWithPattern(&out, 0, Utf8(row.pattern), row.value);
    EXPECT_EQ(BytesOf(out), row.text) << row.pattern << " with " << row.value << ": " << row.why;
    StringRelease(out);
  }
}

TEST_F(NumberFormatTest, SectionSelection) {
  // The split ends at the third section, so "a;b;c;d" with sign 0 yields "c;d". In "a\;b;c" the
  // escaped semicolon belongs to the first section, which makes "c" the negative one.
  struct Row {
    const char* pattern;
    int sign;
    const char* section;
  } rows[] = {
      {"a;b;c", 1, "a"}, {"a;b;c", -1, "b"}, {"a;b;c", 0, "c"},
      {"a;b", 1, "a"},   {"a;b", -1, "b"},   {"a;b", 0, "a"},
      {"a", -1, "a"},    {"a\\;b;c", -1, "c"}, {"a;b;c;d", 0, "c;d"},
  };
  for (const Row& row : rows) {
    StringRecord* out = nullptr;
    FormatSectionSelect(&out, row.sign, Utf8(row.pattern));
    EXPECT_EQ(BytesOf(out), row.section) << row.pattern << " sign " << row.sign;
    StringRelease(out);
  }
}

TEST_F(NumberFormatTest, UserSeparators) {
  FakeSeparators fake(u"\u00A0", u",");
  StringRecord* out = nullptr;
  NumberFormatWithPattern(&out, 1, Utf8("#,##0.00"), 1234567.5);
  // The literal is split because a hex escape takes in all hex digits that follow: \xA0234 would
  // be read as a single escape. The no-break space is two bytes in UTF-8 but one separator.
  EXPECT_EQ(BytesOf(out), "1\xC2\xA0" "234\xC2\xA0" "567,50");
  StringRelease(out);

  // Starts as a live record to show that the call replaces what the slot held. Nothing here
  // releases "old", so the call has to.
  StringRecord* thousands = Utf8("old");
  StringRecord* decimal = nullptr;
  StringRecord* date = nullptr;
  StringRecord* time = nullptr;
  LocaleSeparatorsGet(&thousands, &decimal, &date, &time);
  EXPECT_EQ(BytesOf(thousands), "\xC2\xA0");
  EXPECT_EQ(BytesOf(decimal), ",");
  EXPECT_EQ(BytesOf(date), "-");
  EXPECT_EQ(BytesOf(time), ":") << "a failed query gives the C separator";
  for (StringRecord* s : {thousands, decimal, date, time}) StringRelease(s);
  // Every output is optional, and a null slot must be skipped rather than written.
  LocaleSeparatorsGet(nullptr, nullptr, nullptr, nullptr);

  // This object takes over while the first is still in scope. Both share the static texts, so the
  // first one's separators are gone from here on.
  FakeSeparators longOne(u"abcd", u".");
  EXPECT_EQ(LocaleSeparatorText(kLocaleThousandsSeparator), "abcd")
      << "a four-character separator is kept whole";
}

class NumberFormatDll : public DllFixture {};

TEST_F(NumberFormatDll, PatternEntryTakesTheDoubleLast) {
  // A lookup by name carries no type, so the signature is spelled out here and has to match the
  // exported function exactly, including the order of the parameters.
  auto format = Get<StringRecord** (*)(StringRecord**, RtBool, StringRecord*, double)>(
      "NumberFormatWithPattern");
  auto release = Get<void (*)(StringRecord*)>("StringRelease");
  ASSERT_TRUE(format && release);
  static StringRecord* pattern = nullptr;
  pattern = Utf8("0.0");  // by value: the DLL releases it
  StringRecord* out = nullptr;
  // The function returns the slot it was given, not the record in it.
  EXPECT_EQ(format(&out, 0, pattern, 2.75), &out);
  // 2.75 is exact in binary, so this is a true tie, and it goes up to 2.8.
  EXPECT_EQ(BytesOf(out), "2.8");
  // The DLL made this record, so it goes back through the DLL's own StringRelease and not through
  // the one linked into the test.
  release(out);
}

}  // namespace
