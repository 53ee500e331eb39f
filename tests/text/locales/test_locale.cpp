// Locale objects, their number formatters and the value-or-error records.
#include <atomic>

#include "core/exceptions/exception_classes.h"
#include "tests/support/harness.h"
#include "tests/text/icu_locale_pin.h"
#include "text/locales/locale.h"
#include "text/records/text_exceptions.h"
#include "tests/text/text_test_util.h"

namespace {

// Builds locale objects from identifiers, takes number formatters from them and checks the texts
// and result records that come back. A locale object leads to a shared implementation, which hands
// out counted formatter handles; pattern formatting and parsing then fill a ResultRecord with
// either a value or an exception. The tests own what they get: locale objects are released by
// hand, holders release their texts, and result records must be destroyed even after an error. The
// leak-checked fixture makes a missed release fail the test.
RuntimeObject* Locale(const char* identifier) {
  TextHolder id;
  TextFromUTF8(id.out(), identifier);
  TextRecord* raw = id.get();
  return LocaleObjectFromIdentifier(&raw);
}

TextHolder Utf8Text(const char* utf8) {
  TextHolder text;
  TextFromUTF8(text.out(), utf8);
  return text;
}

// A null message becomes an empty string, so callers can test for emptiness alone.
std::string MessageOf(RuntimeObject* exception) {
  TextRecord* text = ExceptionTextMessage(exception);
  return text ? Utf8Of(text) : "";
}

}  // namespace

class LocaleTest : public LeakCheckedTest {};

TEST_F(LocaleTest, ResultRecordHelpers) {
  ResultRecord text{};
  // release() gives the holder's reference to the record, which owns the text from then on.
  ResultSetText(&text, MakeText(u"v").release());
  EXPECT_TRUE(ResultHasValue(&text));
  ASSERT_NE(ResultValue(&text), nullptr);
  EXPECT_EQ(UnitsOf(ResultText(&text)), u"v");
  ResultDestroy(&text);  // releases the boxed text: the fixture sees no leak
  EXPECT_FALSE(ResultHasValue(&text));

  ResultRecord number{};
  ResultSetInt64(&number, -5);
  EXPECT_EQ(ResultInt64(&number), -5);
  // The plain destroy serves records whose value is a bare number, with no object to release. It
  // still releases an exception, as the error record below shows.
  ResultDestroyPlain(&number);

  ResultRecord error{};
  ResultSetError(&error, TextExceptionNew(&UnsupportedFormatExceptionDescriptor, "x"));
  EXPECT_FALSE(ResultHasValue(&error));
  EXPECT_NE(*ResultError(&error), nullptr);
  EXPECT_EQ(ResultValue(&error), nullptr) << "asking for a value that is not there";
  // Accounts for the one report made by asking an error record for its value.
  ExpectChecks(1);
  ResultDestroyPlain(&error);  // releases the exception
  EXPECT_EQ(error.error, nullptr);

  ResultRecord done{};
  ResultSetDone(&done);
  // A done record carries no exception, so asking for one is reported as well.
  ResultError(&done);
  ExpectChecks(1);
  ResultDestroyPlain(&done);
}

namespace {

// A locale with no number formatter, for the conversions' fallback paths.
class NoFormatterLocale final : public LocaleImplementation {
 public:
  const char* Identifier() const noexcept override { return "xx"; }
  // The assignment binds tighter than the comma: the text is set to null first, then out itself is
  // returned.
  TextRecord** NameText(TextRecord** out) noexcept override { return *out = nullptr, out; }
  TextRecord** DisplayNameText(TextRecord** out) noexcept override { return *out = nullptr, out; }
  // Resetting, rather than leaving out alone, means a handle that the caller already held cannot
  // pass for this locale's formatter.
  void NumberFormatterGet(NumberFormatterHandle* out) noexcept override { out->reset(); }
  void FormatterGet(std::shared_ptr<void>* out) noexcept override { out->reset(); }
};

}  // namespace

TEST_F(LocaleTest, LocaleObjectsCarryTheirImplementation) {
  RuntimeObject* german = Locale("de_DE");
  ASSERT_NE(german, nullptr);
  EXPECT_STREQ(german->cls->name, "LocaleObject");
  LocaleImplementation* implementation = LocaleObjectImplementation(german);
  ASSERT_NE(implementation, nullptr);
  EXPECT_STREQ(implementation->Identifier(), "de_DE");
  // The hyphen and underscore spellings must reach the same implementation, so the pointers are
  // compared and not just the identifiers.
  RuntimeObject* again = Locale("de-DE");
  EXPECT_EQ(LocaleObjectImplementation(again), implementation) << "one implementation per locale";
  TextHolder name;
  implementation->NameText(name.out());
  EXPECT_EQ(UnitsOf(name.get()), u"de_DE");
  implementation->DisplayNameText(name.out());
  // The English wording depends on the en_US default that the included locale pin sets.
  EXPECT_EQ(UnitsOf(name.get()), u"German (Germany)");

  LocaleImplementation* builtIn = DefaultLocaleImplementation();
  builtIn->NameText(name.out());
  EXPECT_EQ(UnitsOf(name.get()), u"default") << "the fixed short text";
  builtIn->DisplayNameText(name.out());
  EXPECT_EQ(name.get(), nullptr) << "the empty text";

  // An object of another class must give null instead of being read as a locale.
  RuntimeObject* notALocale = TextExceptionNew(&InvalidArgumentExceptionDescriptor, "x");
  EXPECT_EQ(LocaleObjectImplementation(notALocale), nullptr);
  EXPECT_EQ(LocaleObjectImplementation(nullptr), nullptr);
  ObjectRelease(notALocale);
  ObjectRelease(german);
  ObjectRelease(again);
}

TEST_F(LocaleTest, FormatterHandleCountsUsesAndReleasesThem) {
  RuntimeObject* german = Locale("de_DE");
  long before = 0;
  {
    NumberFormatterHandle handle = LocaleNumberFormatterOf(german);
    ASSERT_TRUE(handle);
    // Later counts are compared with this one, since the number of other holders is not fixed. The
    // local handle and the implementation's own make at least 2.
    before = handle.use_count();
    EXPECT_GE(before, 2) << "the implementation keeps its own handle";
    {
      NumberFormatterHandle second = LocaleNumberFormatterOf(german);
      EXPECT_EQ(handle.use_count(), before + 1);
    }
    EXPECT_EQ(handle.use_count(), before);
  }
  NumberFormatterHandle after = LocaleNumberFormatterOf(german);
  // The first handle is gone and this one takes its place, so the count must be the same as
  // before; a higher one would mean a use was not released.
  EXPECT_EQ(after.use_count(), before) << "every use was released";
  EXPECT_FALSE(LocaleNumberFormatterOf(nullptr));

  // The locale object points at this local, so it is released before the test ends and bare goes
  // out of scope.
  NoFormatterLocale bare;
  RuntimeObject* withoutFormatter = LocaleObjectNew(&bare);
  EXPECT_FALSE(LocaleNumberFormatterOf(withoutFormatter));
  {
    // Captures the raise so that its count, class and message can be examined. The exception is
    // read while the capture is still in scope.
    RaiseCapture raises;
    RaiseNoNumberFormatter();
    ASSERT_EQ(raises.count(), 1u);
    EXPECT_EQ(raises.lastClassName(), "RuntimeExceptionBase");
    EXPECT_FALSE(MessageOf(raises.last()).empty());
  }
  ObjectRelease(withoutFormatter);
  ObjectRelease(german);
}

TEST_F(LocaleTest, BuiltInDefaultForwardsToANeutralLocale) {
  // No identifier at all selects the built-in default locale.
  RuntimeObject* builtIn = LocaleObjectFromIdentifier(nullptr);
  NumberFormatterHandle formatter = LocaleNumberFormatterOf(builtIn);
  ASSERT_TRUE(formatter);
  TextHolder text;
  formatter->FormatSigned(text.out(), -1234567);
  EXPECT_EQ(Utf8Of(text.get()), "-1234567") << "no grouping, whatever the user's locale";
  formatter->FormatDouble(text.out(), 0.5);
  EXPECT_EQ(Utf8Of(text.get()), "0.5");
  // Starts out filled, so the check below shows that FormatterGet clears it and does not merely
  // leave it untouched.
  std::shared_ptr<void> other = std::make_shared<int>(1);
  DefaultLocaleImplementation()->FormatterGet(&other);
  EXPECT_FALSE(other);
  ObjectRelease(builtIn);
}

TEST_F(LocaleTest, GermanFormatting) {
  RuntimeObject* german = Locale("de_DE");
  NumberFormatterHandle f = LocaleNumberFormatterOf(german);
  ASSERT_TRUE(f);
  TextHolder text;
  f->FormatSigned(text.out(), 1234567);
  EXPECT_EQ(Utf8Of(text.get()), "1.234.567");
  f->FormatUnsigned(text.out(), 9223372036854775807ull);
  EXPECT_EQ(Utf8Of(text.get()), "9.223.372.036.854.775.807") << "largest value asked for";
  // INT64_MIN has no positive counterpart in 64 bits, so formatting by negating first would
  // overflow.
  f->FormatSigned(text.out(), INT64_MIN);
  EXPECT_EQ(Utf8Of(text.get()), "-9.223.372.036.854.775.808");
  f->FormatDouble(text.out(), 1234.5);
  EXPECT_EQ(Utf8Of(text.get()), "1.234,5");
  // Amounts are whole ten-thousandths, and the text is rounded to two decimals: 1234.5678 becomes
  // 1.234,57.
  f->FormatCurrency(text.out(), 12345678);  // 1234.5678
  EXPECT_EQ(Utf8Of(text.get()), "1.234,57\xC2\xA0\xE2\x82\xAC") << "no-break space, euro sign";

  ResultRecord result{};
  // The call takes over the pattern's reference from release(), so nothing is left to free here.
  f->FormatSignedWithPattern(&result, 5, MakeText(u"000").release());
  ASSERT_TRUE(result.hasValue);
  EXPECT_EQ(Utf8Of(ResultText(&result)), "005");
  ResultDestroy(&result);
  // In the pattern, comma and point are only placeholders for grouping and decimals. The output
  // uses the German symbols, so 1234.5 gives 1.234,50.
  f->FormatDoubleWithPattern(&result, 1234.5, MakeText(u"#,##0.00").release());
  ASSERT_TRUE(result.hasValue);
  EXPECT_EQ(Utf8Of(ResultText(&result)), "1.234,50") << "the locale's symbols";
  ResultDestroy(&result);
  // A missing pattern is returned as an error in the record, not raised. The record then owns the
  // exception until ResultDestroy.
  f->FormatUnsignedWithPattern(&result, 7, nullptr);
  EXPECT_FALSE(result.hasValue) << "no pattern";
  ASSERT_NE(result.error, nullptr);
  EXPECT_STREQ(result.error->cls->name, "InvalidArgumentException");
  ResultDestroy(&result);
  ObjectRelease(german);
}

struct ParseCase {
  const char* text;
  bool ok;
  // Also holds the expected integers and currency amounts, which are cast to int64_t for
  // comparison; the values in those rows are small enough for a double to hold exactly.
  double value;
  const char* why;
};

TEST_F(LocaleTest, GermanParsing) {
  RuntimeObject* german = Locale("de_DE");
  NumberFormatterHandle f = LocaleNumberFormatterOf(german);
  ASSERT_TRUE(f);
  const ParseCase integers[] = {
      {"1.234", true, 1234, "grouping"},
      {"-42", true, -42, "sign"},
      {"300", true, 300, "the reader narrows, not the formatter"},
      {"12x", false, 0, "trailing garbage"},
      {"99999999999999999999", false, 0, "beyond 64 bits is an error, not a clamp"},
      {"1,5", false, 0, "not an integer"},
      {"", false, 0, "empty"},
  };
  for (const ParseCase& c : integers) {
    ResultRecord result{};
    f->ParseInteger(&result, Utf8Text(c.text).release());
    EXPECT_EQ(bool(result.hasValue), c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(ResultInt64(&result), int64_t(c.value)) << c.why;
    } else {
      // A failed parse must bring an exception, and the assertion guards the class name read that
      // follows.
      ASSERT_NE(result.error, nullptr) << c.why;
      EXPECT_STREQ(result.error->cls->name, "UnsupportedFormatException");
    }
    ResultDestroyPlain(&result);
  }
  const ParseCase doubles[] = {
      {"1,5", true, 1.5, "decimal comma"},
      {"1.234,25", true, 1234.25, "grouping and decimals"},
      {"3.732.994.215.382.360.000.000.000.000", true, 3.73299421538236e+27,
       "rounded once: an x87 product of digits and power rounds twice"},
      {"-93.985.762.410.561.400.000.000.000.000.000.000", true, -9.39857624105614e+34,
       "rounded once, negative"},
      {"1,0000000000000000000000000000000000000000000000000000000000000000000000000000000001", true,
       1.0, "a decimal longer than the first buffer"},
      {"1,00000000000000000000000000000000000000000000000000000000000001", true, 1.0,
       "a decimal of exactly the first buffer's size"},
      {"abc", false, 0, "not a number"},
  };
  for (const ParseCase& c : doubles) {
    ResultRecord result{};
    f->ParseDouble(&result, Utf8Text(c.text).release());
    EXPECT_EQ(bool(result.hasValue), c.ok) << c.why;
    if (c.ok) {
      // Compared exactly and not within a tolerance, so an error in the last binary digit fails
      // the long rows.
      EXPECT_EQ(ResultDouble(&result), c.value) << c.why;
    }
    ResultDestroyPlain(&result);
  }
  // Expected values are in ten-thousandths: 1234.57 * 10000 = 12345700.
  const ParseCase currencies[] = {
      {"1.234,57\xC2\xA0\xE2\x82\xAC", true, 12345700, "with the sign"},
      {"12,3456", true, 123456, "four decimals, no sign"},
      {"x", false, 0, "not a number"},
  };
  for (const ParseCase& c : currencies) {
    ResultRecord result{};
    f->ParseCurrency(&result, Utf8Text(c.text).release());
    EXPECT_EQ(bool(result.hasValue), c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(ResultInt64(&result), int64_t(c.value)) << c.why;
    }
    ResultDestroyPlain(&result);
  }
  ObjectRelease(german);
}

struct CurrencyCase {
  const char* text;
  bool ok;
  // An integer and not a double, because INT64_MAX would round up to 2^63 as a double and the
  // limit rows could not be exact.
  int64_t tenThousandths;
  const char* why;
};

TEST_F(LocaleTest, CurrencyParsingIsExactWhateverTheProcessLocale) {
  RuntimeObject* german = Locale("de_DE");
  NumberFormatterHandle f = LocaleNumberFormatterOf(german);
  ASSERT_TRUE(f);
  // The scale is 10000: 0,00005 is half a unit and rounds to 1, while 0,00004 is 0.4 and rounds to
  // 0. In "1.500" the point groups digits, so the amount is 1500 * 10000 = 15000000.
  const CurrencyCase cases[] = {
      {"12,3456", true, 123456, "four decimals"},
      {"1.234,57\xC2\xA0\xE2\x82\xAC", true, 12345700, "with the sign"},
      {"922.337.203.685.477,5807", true, INT64_MAX, "the largest Currency, exactly"},
      {"-922.337.203.685.477,5808", true, INT64_MIN, "the smallest Currency, exactly"},
      {"922.337.203.685.477,5808", false, 0, "one past the largest"},
      {"0,00005", true, 1, "half a ten-thousandth rounds away from zero"},
      {"-0,00005", true, -1, "also below zero"},
      {"0,00004", true, 0, "less than half rounds to zero"},
      {"1.500", true, 15000000, "grouping, no decimals"},
  };
  auto run = [&](const char* mode) {
    for (const CurrencyCase& c : cases) {
      ResultRecord result{};
      f->ParseCurrency(&result, Utf8Text(c.text).release());
      EXPECT_EQ(bool(result.hasValue), c.ok) << mode << ": " << c.why;
      // hasValue is tested again because the expectation above does not stop the test, and a
      // failed parse has no number to read.
      if (c.ok && result.hasValue) {
        EXPECT_EQ(ResultInt64(&result), c.tenThousandths) << mode << ": " << c.why;
      }
      ResultDestroyPlain(&result);
    }
  };
  run("C process locale");
  {
    // C library number conversions follow the process locale's decimal separator, so a parser that
    // relied on them could change its results here. The same rows must pass again; the run is
    // skipped if no such locale could be made active.
    DecimalCommaProcessLocale comma;
    if (comma.active()) run("decimal-comma process locale");
  }
  ObjectRelease(german);
}
