// Currency text: the exact C-locale writer and the strict reader, and the
// locale path through the formatter.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"
#include "tests/text/numbers/fake_formatter.h"
#include "tests/text/text_test_util.h"
#include "text/numbers/currency_text.h"

namespace {

// Exercises currency held as a 64-bit integer in ten-thousandths, so 12.5 is 125000. The C-locale
// writer and the C-string reader are checked by tables; the reader reports refusal through a flag,
// while the text reader built for callers raises and returns 0. With a locale the work goes to its
// formatter, or to the C-locale writer when it has none. The last test makes the round trip
// through the DLL's exports.
class CurrencyTextTest : public LeakCheckedTest {};

TEST_F(CurrencyTextTest, WritingKeepsFourDigitsAtMostWithoutTrailingZeros) {
  struct Row {
    int64_t value;
    const char* text;
  } rows[] = {
      {0, "0"},
      {5, "0.0005"},
      {10000, "1"},
      {12345678, "1234.5678"},
      {12340000, "1234"},
      {-12345000, "-1234.5"},
      {-1, "-0.0001"},
      {INT64_MAX, "922337203685477.5807"},
      {INT64_MIN, "-922337203685477.5808"},  // one minus sign: an unsigned magnitude
  };
  for (const Row& row : rows) {
    TextHolder text = TextHolder::Adopt(CurrencyToText(row.value, nullptr));
    EXPECT_EQ(Utf8Of(text.get()), row.text) << row.value;
  }
}

TEST_F(CurrencyTextTest, ReadingIsStrictAndClampsTheRange) {
  struct Row {
    const char* text;
    int64_t value;
    bool ok;
    const char* why;
  } rows[] = {
      {"  12.5", 125000, true, "leading blanks, one fraction digit scaled"},
      {"\t\r\n7", 70000, true, "every blank kind"},
      {"-0.0001", -1, true, "smallest negative"},
      {"1.0625", 10625, true, "four fraction digits"},
      {"12.", 0, false, "a point needs a digit"},
      {".5", 0, false, "an integer digit is required"},
      {"+5", 0, false, "no plus sign"},
      {"12.50000", 125000, false, "a fifth fraction digit"},
      {"12 ", 120000, false, "nothing may follow"},
      {"1,000", 10000, false, "no group separators"},
      {"1e3", 10000, false, "no exponent"},
      {"922337203685477.5807", INT64_MAX, true, "the largest value"},
      {"922337203685477.5808", INT64_MAX, false, "one past it, clamped"},
      {"-922337203685477.5808", -INT64_MAX, false, "the writer's minimum is refused"},
      {"18446744073709551617", INT64_MAX, false, "twenty digits saturate, not wrap"},
      {"000000000000000000001", 10000, true, "twenty-one digits with leading zeros"},
      {"", 0, false, "nothing"},
  };
  for (const Row& row : rows) {
    // 2 is neither answer, so the reader has to store the flag for refused texts as well.
    uint8_t ok = 2;
    // The value counts on refused rows too: "12.50000" still yields the 125000 read before the
    // fifth fraction digit, but "12." yields 0.
    EXPECT_EQ(CurrencyParseCString(row.text, &ok), row.value) << row.why;
    EXPECT_EQ(ok, row.ok ? 1 : 0) << row.why;
  }
}

TEST_F(CurrencyTextTest, FromTextRaisesForWhatTheReaderRefuses) {
  struct Row {
    std::u16string text;
    int64_t value;
    const char* exception;  // null: no raise
  } rows[] = {
      {u"  12.5", 125000, nullptr},
      {u"", 0, "EmptyArgumentException"},
      {u"12.50000", 0, "UnsupportedFormatException"},
      {u"\u0661", 0, "UnsupportedFormatException"},  // a non-ASCII digit
      {std::u16string(u"1\0" u"2", 3), 0, "UnsupportedFormatException"},  // an embedded zero
  };
  for (const Row& row : rows) {
    RaiseCapture raises;
    TextHolder text = MakeText(row.text);
    // Here a refusal always means 0, even for "12.50000", where the C-string reader hands back
    // 125000 along with its cleared flag.
    EXPECT_EQ(CurrencyFromText(text.get(), nullptr), row.value);
    if (!row.exception) {
      EXPECT_EQ(raises.count(), 0u);
    } else {
      ASSERT_EQ(raises.count(), 1u);
      EXPECT_EQ(raises.lastClassName(), row.exception);
    }
  }
}

TEST_F(CurrencyTextTest, ALocaleHandsTheWorkToItsFormatter) {
  FakeLocale fake;
  FakeLocale bare(false);
  RuntimeObject* locale = LocaleObjectNew(&fake);
  RuntimeObject* noFormatter = LocaleObjectNew(&bare);
  // Taken once both locale objects exist, so the count at the end must equal it if each call gave
  // back its use of the formatter.
  const long uses = fake.formatter.use_count();
  TextHolder text = MakeText(u"whatever");
  {
    RaiseCapture raises;
    TextHolder written = TextHolder::Adopt(CurrencyToText(15000, locale));
    // The c prefix comes from FormatCurrency, and 15000 shows that the formatter is given the
    // scaled integer, not 1.5.
    EXPECT_EQ(Utf8Of(written.get()), "c15000");
    // The fake ignores the text and answers 300, so "whatever" passes although the strict reader
    // would refuse it.
    EXPECT_EQ(CurrencyFromText(text.get(), locale), 300);
    TextHolder plain = TextHolder::Adopt(CurrencyToText(15000, noFormatter));
    EXPECT_EQ(Utf8Of(plain.get()), "1.5") << "no formatter: the C-locale text";
    EXPECT_EQ(raises.count(), 0u);
  }
  {
    // From here ParseCurrency fills its record with an error, which must surface as one raise and
    // a result of 0.
    fake.formatter->fail = true;
    RaiseCapture raises;
    EXPECT_EQ(CurrencyFromText(text.get(), locale), 0);
    ASSERT_EQ(raises.count(), 1u);
    EXPECT_EQ(raises.lastClassName(), "UnsupportedFormatException");
  }
  EXPECT_EQ(fake.formatter.use_count(), uses);
  ObjectRelease(locale);
  ObjectRelease(noFormatter);
}

class CurrencyTextDll : public DllFixture {};

TEST_F(CurrencyTextDll, SixtyFourBitValuesCrossLowWordFirst) {
  auto toText = Get<TextRecord* (*)(int64_t, RuntimeObject*)>("CurrencyToText");
  auto fromText = Get<int64_t (*)(TextRecord*, RuntimeObject*)>("CurrencyFromText");
  auto release = Get<void (*)(TextRecord*)>("TextRelease");
  ASSERT_TRUE(toText && fromText && release);
  // The value needs more than 32 bits, so swapped halves would produce a different text.
  TextRecord* text = toText(-12345678901234, nullptr);
  EXPECT_EQ(UnitsOf(text), u"-1234567890.1234");
  EXPECT_EQ(fromText(text, nullptr), -12345678901234);
  release(text);
}

}  // namespace
