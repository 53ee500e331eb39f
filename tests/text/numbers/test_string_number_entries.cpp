// The number and string conversion entry points on StringRecords: Currency
// and Double to string, and reading doubles with radix prefixes, a validity
// flag and the user's separators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"
#include "text/numbers/locale_separators.h"
#include "text/numbers/string_number_entries.h"

namespace {

// Copies by length rather than up to a zero byte, and leaves the caller's reference alone.
std::string BytesOf(StringRecord* s) {
  uint32_t n = 0;
  const char* p = StringFactoryGet()->TextPointerOf(s, &n);
  return std::string(p, n);
}

// A string record released at the end of the scope.
struct Str {
  // The length comes from the std::string, so long texts and embedded zeros reach the record
  // unchanged. The record member is public because the entries under test take its address.
  explicit Str(const std::string& text, TextEncoding encoding = Encoding::UTF8)
      : record(StringMake(text.data(), uint32_t(text.size()), encoding)) {}
  ~Str() { StringRelease(record); }
  StringRecord* record;
};

// Takes over the caller's reference. The bytes are copied before the release, since the record may
// be freed by it.
std::string Take(StringRecord* s) {
  std::string text = BytesOf(s);
  StringRelease(s);
  return text;
}

// Answers a comma for the decimal separator and a full stop for every other item, so the thousands
// separator becomes a full stop. The returned 2 counts the terminating zero.
int CommaDecimal(uint32_t item, char16_t* buffer, int capacity) {
  const char16_t* text = item == kLocaleDecimalSeparator ? u"," : u".";
  if (capacity < 2) return 0;
  buffer[0] = text[0];
  buffer[1] = 0;
  return 2;
}

class StringNumberEntriesTest : public LeakCheckedTest {};

TEST_F(StringNumberEntriesTest, CurrencyToStringIsExact) {
  struct Row {
    // The value is an integer count of ten-thousandths: 12345 is 1.2345, and 10000 loses its zeros
    // and its point. INT64_MIN is included because its magnitude does not fit a signed 64-bit
    // integer, so negating it first would overflow.
    int64_t value;
    const char* text;
  } rows[] = {
      {12345, "1.2345"}, {10000, "1"}, {5, "0.0005"}, {-15000, "-1.5"}, {0, "0"},
      {-1, "-0.0001"},   {INT64_MIN, "-922337203685477.5808"}, {INT64_MAX, "922337203685477.5807"},
  };
  for (const Row& row : rows) EXPECT_EQ(Take(CurrencyToString(row.value)), row.text);
}

TEST_F(StringNumberEntriesTest, DoubleToStringHasSevenSignificantDigits) {
  EXPECT_EQ(Take(DoubleToStringEntry(123.456)), "123.456");
  EXPECT_EQ(Take(DoubleToStringEntry(1234567.89)), "1234568");
  // 0.1f widened to double is about 0.10000000149, and seven significant digits hide the
  // difference.
  EXPECT_EQ(Take(SingleToStringEntry(0.1f)), "0.1");
  EXPECT_EQ(Take(DoubleToStringEntry(-0.0)), "0");
  // One record serves several calls by address, so the entry must only borrow the pattern.
  Str pattern("#,##0.0");
  EXPECT_EQ(Take(DoubleToStringFormatted(1234.56, &pattern.record, 0)), "1,234.6");
  // Stays installed until it is put back by hand at the end. Only EXPECT checks stand in between,
  // and they do not leave the test early, so the restore is reached.
  LocaleInfoQuery previous = LocaleInfoQuerySet(&CommaDecimal);
  EXPECT_EQ(Take(DoubleToLocaleString(2.5)), "2,5");
  EXPECT_EQ(Take(DoubleToStringFormatted(1234.56, &pattern.record, 0x101)), "1.234,6")
      << "only the low byte is the flag";
  // 0x100 is nonzero, but its low byte is 0, so the fixed separators are used even with the user's
  // query installed.
  EXPECT_EQ(Take(DoubleToStringFormatted(1234.56, &pattern.record, 0x100)), "1,234.6");
  LocaleInfoQuerySet(previous);
}

TEST_F(StringNumberEntriesTest, StringToDoubleWithAFlag) {
  // Value and flag are separate results. "1.5e" is flagged yet still yields 1.5, while "1,234"
  // passes unflagged although the reading stops at 1.
  struct Row {
    std::string text;
    double value;
    bool flagged;
    const char* why;
  } rows[] = {
      {"  &h1F", 31, false, "blanks, then a hex prefix"},
      {"&HFF", 255, false, "upper-case prefix"},
      {"&o17", 15, false, "octal"},
      {"&B101", 5, false, "binary"},
      {"&x1", 0, true, "an unknown prefix letter"},
      {"&", 0, true, "an ampersand alone"},
      {"&H", 0, true, "a prefix without digits"},
      {"&H1G", 1, true, "a non-digit after the prefix"},
      {"1.5e", 1.5, true, "an exponent letter alone"},
      {"1e+", 1, false, "a sign may end the exponent"},
      {"1.5 ", 1.5, true, "a blank after the mantissa"},
      {"1e5 ", 1e5, false, "blanks after the exponent"},
      {"-", 0, true, "a lone minus"},
      {".", 0, true, "a lone point"},
      {"-.", 0, true, "no digit at all"},
      {".5", 0.5, false, "a leading point"},
      {"1,234", 1, false, "commas pass; the reading stops at them"},
      {"1d2", 1, false, "D starts an exponent"},
      {"e5", 0, true, "an exponent needs a digit before it"},
      {"\t\r\n 42", 42, false, "every blank kind"},
      {"abc", 0, true, "not a number"},
      {"0." + std::string(200, '0') + "1", 1e-201, false, "a long text is read whole"},
      {"0." + std::string(200, '0') + "x", 0, true, "and checked whole"},
  };
  for (const Row& row : rows) {
    Str s(row.text);
    // 7 is neither expected result, so a call that forgets to write the flag fails the check.
    uint8_t flag = 7;
    EXPECT_DOUBLE_EQ(StringToDouble(&s.record, &flag), row.value) << row.why;
    EXPECT_EQ(flag, row.flagged ? 1 : 0) << row.why;
    // The entry without a flag must give the same number, including the partial value of flagged
    // texts such as "&H1G", which is 1.
    EXPECT_DOUBLE_EQ(StringToDoubleEntry(&s.record), row.value) << row.why;
  }
  uint8_t flag = 0;
  // The null here is the address of the slot, not a slot holding a null record.
  EXPECT_EQ(StringToDouble(nullptr, &flag), 0);
  EXPECT_EQ(flag, 1) << "null sets the flag";
  const char16_t wide[] = u"&h10";
  StringRecord* utf16 = nullptr;
  // The count of 4 leaves out the terminator, so exactly "&h10" is read and hex 10 gives 16.
  StringFromUTF16Units(&utf16, wide, 4);
  EXPECT_EQ(StringToDouble(&utf16, &flag), 16) << "any encoding";
  StringRelease(utf16);
}

TEST_F(StringNumberEntriesTest, StringToDoubleLocaleUsesTheUserSeparators) {
  LocaleInfoQuery previous = LocaleInfoQuerySet(&CommaDecimal);
  // With the query above, the full stop is the thousands separator and is skipped, and the comma
  // is the decimal point, giving 1234.5. That value and -2.25 are exact in binary, so plain
  // equality is enough.
  Str text("1.234,5");
  EXPECT_EQ(StringToDoubleLocale(&text.record), 1234.5);
  Str plain("-2,25");
  EXPECT_EQ(StringToDoubleLocale(&plain.record), -2.25);
  EXPECT_EQ(StringToDoubleLocale(nullptr), 0);
  LocaleInfoQuerySet(previous);
}

class StringNumberEntriesDll : public DllFixture {};

TEST_F(StringNumberEntriesDll, DoublesCrossAsTwoWordsAndComeBackInST0) {
  auto toString = Get<StringRecord* (*)(double)>("DoubleToStringEntry");
  auto toDouble = Get<double (*)(StringRecord**, uint8_t*)>("StringToDouble");
  auto currency = Get<StringRecord* (*)(int64_t)>("CurrencyToString");
  auto release = Get<void (*)(StringRecord*)>("StringRelease");
  ASSERT_TRUE(toString && toDouble && currency && release);
  // The value has few digits, so it survives the seven-digit text and must come back as the
  // identical double.
  StringRecord* s = toString(-1.5e-3);
  EXPECT_EQ(BytesOf(s), "-0.0015");
  uint8_t flag = 9;
  // Takes the record by address and only reads it, so the single release afterwards is still due.
  EXPECT_EQ(toDouble(&s, &flag), -1.5e-3);
  EXPECT_EQ(flag, 0);
  release(s);
  // Eighteen digits are more than a double can hold in general, so the exact text shows that the
  // value crosses and is formatted as a 64-bit integer.
  StringRecord* c = currency(int64_t(-123456789012345678));
  EXPECT_EQ(BytesOf(c), "-12345678901234.5678");
  release(c);
}

}  // namespace
