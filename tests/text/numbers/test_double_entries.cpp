// Double and Single text through a locale or in the C locale, and the
// C-locale formatting into a byte buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"
#include "tests/text/numbers/fake_formatter.h"
#include "tests/text/text_test_util.h"
#include "text/numbers/double_entries.h"

namespace {

// Checks the Double and Single entry points with no locale, with a locale that has a formatter and
// with one that has none. Without a locale, writing gives the shortest C-locale text and reading
// accepts a leading number and leaves the rest. With one, the fake formatter supplies fixed
// answers, so a result shows which path ran. Error rows share one loop that sets the fake's flag,
// makes the call, then checks the result, the raise and the use count in turn.
class DoubleEntriesTest : public LeakCheckedTest {};

TEST_F(DoubleEntriesTest, TheCLocaleIgnoresTheProcessLocale) {
  DecimalCommaProcessLocale comma;
  // Under a locale with a decimal point the checks below would pass even if the process locale
  // leaked into the text, so the test is skipped instead.
  if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale on this system";
  TextHolder half = TextHolder::Adopt(DoubleToText(0.5, nullptr));
  EXPECT_EQ(Utf8Of(half.get()), "0.5");
  EXPECT_EQ(DoubleFromText(half.get(), nullptr), 0.5);
  std::vector<char> buffer;
  ASSERT_TRUE(CLocaleFormat(&buffer, "%.2f|%s|%d", 1.25, "x", 7));
  // The vector's size counts the eight characters of the text and leaves out the zero byte after
  // them.
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "1.25|x|7");
  EXPECT_EQ(buffer.data()[buffer.size()], '\0') << "a zero byte follows the text";
}

TEST_F(DoubleEntriesTest, PinnedCLocaleTexts) {
  struct Row {
    double value;
    bool single;
    const char* text;
    const char* why;
  } rows[] = {
      {1e20, false, "1e+20", "the shorter of the two forms"},
      {123456.0, false, "123456", "the fixed form when shorter"},
      {1e21, false, "1e+21", "the exponent form, no leading exponent zeros"},
      {1e-5, false, "1e-05", "shortest of a small value"},
      {double(0.1f), false, "0.10000000149011612", "a widened float keeps its bits"},
      {0.1, true, "0.1", "a Single is written as the float it is"},
      {-0.0, false, "-0", "the sign of zero"},
      {std::numeric_limits<double>::infinity(), false, "inf", "infinity"},
      {-std::numeric_limits<double>::infinity(), false, "-inf", "negative infinity"},
      {std::nan(""), false, "nan", "not a number"},
  };
  for (const Row& row : rows) {
    // 0.1 narrowed to float and written as a Single gives "0.1"; the same float widened and
    // written as a Double needs 0.10000000149011612 to read back exactly.
    TextHolder text = TextHolder::Adopt(row.single ? SingleToText(float(row.value), nullptr)
                                                   : DoubleToText(row.value, nullptr));
    EXPECT_EQ(Utf8Of(text.get()), row.text) << row.why;
  }
}

TEST_F(DoubleEntriesTest, ReadingWithoutALocaleIsLenient) {
  struct Row {
    std::u16string text;
    double value;
    const char* exception;
  } rows[] = {
      {u"0.5", 0.5, nullptr},
      {u"12abc", 12, nullptr},
      {u"abc", 0, nullptr},
      {u"  -2.5e3", -2500, nullptr},
      {u"", 0, "EmptyArgumentException"},
  };
  for (const Row& row : rows) {
    RaiseCapture raises;
    TextHolder text = MakeText(row.text);
    EXPECT_EQ(DoubleFromText(text.get(), nullptr), row.value);
    // Text without a leading number, such as "abc", quietly reads as 0; among these rows just the
    // empty text raises.
    EXPECT_EQ(raises.count(), row.exception ? 1u : 0u);
    if (row.exception) {
      EXPECT_EQ(raises.lastClassName(), row.exception);
    }
  }
  // Far above the largest float, about 3.4e38, so narrowing the Double that was read gives
  // infinity.
  TextHolder huge = MakeText(u"1e300");
  EXPECT_TRUE(std::isinf(SingleFromText(huge.get(), nullptr))) << "beyond the Single range";
}

TEST_F(DoubleEntriesTest, LocalePathsAndTheirRaises) {
  FakeLocale fake;
  FakeLocale bare(false);
  RuntimeObject* locale = LocaleObjectNew(&fake);
  RuntimeObject* noFormatter = LocaleObjectNew(&bare);
  // Baseline for the loop below: each call, raising or not, has to return the count to this
  // number.
  const long uses = fake.formatter.use_count();
  TextHolder text = MakeText(u"7");
  {
    RaiseCapture raises;
    TextHolder d = TextHolder::Adopt(DoubleToText(1.5, locale));
    // The fake writes "d" for whatever value it gets, so this text can't have come from the
    // C-locale writer.
    EXPECT_EQ(Utf8Of(d.get()), "d");
    TextHolder c = TextHolder::Adopt(DoubleToText(1.5, noFormatter));
    EXPECT_EQ(Utf8Of(c.get()), "1.5") << "no formatter: the C-locale text";
    EXPECT_EQ(DoubleFromText(text.get(), locale), 2.5);
    // 2.5 is exact as a float, so narrowing the formatter's answer loses nothing and the
    // comparison can be exact.
    EXPECT_EQ(SingleFromText(text.get(), locale), 2.5f);
    TextHolder p = MakeText(u"#.#");
    TextHolder f = TextHolder::Adopt(SingleToTextFormat(1.5f, locale, p.get()));
    EXPECT_EQ(Utf8Of(f.get()), "d");
    EXPECT_EQ(raises.count(), 0u);
  }
  struct Row {
    bool fails;
    // Arguments are the text, the locale with a formatter and the locale without; each lambda
    // captures nothing so that it converts to this pointer.
    double (*call)(TextRecord*, RuntimeObject*, RuntimeObject*);
    const char* exception;
    const char* why;
  } rows[] = {
      {false, [](TextRecord*, RuntimeObject*, RuntimeObject* bareLocale) {
         // A valid pattern is passed so that the missing formatter is the only thing left to
         // refuse.
         TextHolder p = MakeText(u"0");
         // A text pointer becomes 1 or 0, so a null result meets the same check for 0.0 as a
         // refused reading.
         return double(DoubleToTextFormat(1, bareLocale, p.get()) != nullptr); },
       "RuntimeExceptionBase", "patterns need a formatter"},
      {false, [](TextRecord*, RuntimeObject*, RuntimeObject*) {
         TextHolder p = MakeText(u"0");
         return double(DoubleToTextFormat(1, nullptr, p.get()) != nullptr); },
       "EmptyArgumentException", "patterns need a locale"},
      {false, [](TextRecord*, RuntimeObject* l, RuntimeObject*) {
         // The locale has a formatter here, so the null pattern alone causes the raise; the
         // integer writers hand a null pattern on instead.
         return double(SingleToTextFormat(1, l, nullptr) != nullptr); },
       "EmptyArgumentException", "and a pattern"},
      {false, [](TextRecord* t, RuntimeObject*, RuntimeObject* bareLocale) {
         // Writing with this locale falls back to the C-locale text, but reading a Double does not
         // fall back.
         return DoubleFromText(t, bareLocale); },
       "RuntimeExceptionBase", "reading through a locale needs its formatter"},
      {true, [](TextRecord* t, RuntimeObject* l, RuntimeObject*) { return DoubleFromText(t, l); },
       "UnsupportedFormatException", "the formatter's error"},
      {true, [](TextRecord*, RuntimeObject* l, RuntimeObject*) {
         TextHolder p = MakeText(u"0");
         return double(DoubleToTextFormat(1, l, p.get()) != nullptr); },
       "UnsupportedFormatException", "a patterned error"},
  };
  for (const Row& row : rows) {
    // Set on each row, because the flag stays as the previous row left it.
    fake.formatter->fail = row.fails;
    RaiseCapture raises;
    EXPECT_EQ(row.call(text.get(), locale, noFormatter), 0.0) << row.why;
    ASSERT_EQ(raises.count(), 1u) << row.why;
    EXPECT_EQ(raises.lastClassName(), row.exception) << row.why;
    // Checked inside the loop so that a use kept on an error path is pinned to its row.
    EXPECT_EQ(fake.formatter.use_count(), uses) << row.why;
  }
  ObjectRelease(locale);
  ObjectRelease(noFormatter);
}

class DoubleEntriesDll : public DllFixture {};

TEST_F(DoubleEntriesDll, FloatsCrossOnTheStackAndComeBackInST0) {
  auto singleToText = Get<TextRecord* (*)(float, RuntimeObject*)>("SingleToText");
  auto singleFromText = Get<float (*)(TextRecord*, RuntimeObject*)>("SingleFromText");
  auto doubleFromText = Get<double (*)(TextRecord*, RuntimeObject*)>("DoubleFromText");
  auto release = Get<void (*)(TextRecord*)>("TextRelease");
  ASSERT_TRUE(singleToText && singleFromText && doubleFromText && release);
  TextRecord* text = singleToText(0.25f, nullptr);
  EXPECT_EQ(UnitsOf(text), u"0.25");
  // 0.25 is exact in both widths, so one text serves the float and the double reader without
  // rounding.
  EXPECT_EQ(singleFromText(text, nullptr), 0.25f);
  EXPECT_EQ(doubleFromText(text, nullptr), 0.25);
  release(text);
}

}  // namespace
