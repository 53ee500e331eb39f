// The conversions the shell and the plug-in host use: the always-a-value
// forms, the Try forms and the makers.
#include <cmath>
#include <limits>

#include "core/strings/string_core.h"
#include "text/dates/date_record.h"
#include "text/dates/date_text.h"
#include "values/variants/variant_convert.h"
#include "values/variants/variant_services.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/support/strings.h"
#include "tests/values/kept_variants_test.h"

namespace {

class VariantServicesTest : public KeptVariantsTest {
 protected:
  void SetUp() override {
    // The date class's reference keeps its name for the process.
    DateClassRef();
    // Runs after the date class exists, so what that class keeps for the process is already there
    // when the per-test set-up begins.
    KeptVariantsTest::SetUp();
  }
};

TEST_F(VariantServicesTest, DoubleAndCurrency) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each value goes through both conversions. The currency column is in ten-thousandths: 2.5 gives
  // 25000, and -0.00005 gives -0.5, which rounds to -1. INT64_MAX / 1000 times 10000 is about ten
  // times INT64_MAX, so it stops at the limit instead of wrapping.
  struct Row {
    const char* why;
    VariantValue value;
    double d;
    int64_t currency;
  } const rows[] = {
      {"an Int32", VariantFromInt32(-7), -7.0, -70000},
      {"a double", Keep(VariantFromDouble(2.5)), 2.5, 25000},
      {"a currency stays exact", Keep(VariantFromCurrency(12345)), 1.2345, 12345},
      {"true is 1", VariantFromBoolean(1), 1.0, 10000},
      {"a text's leading number", StringValue("3.25 apples"), 3.25, 32500},
      {"a text without a number", StringValue("apples"), 0.0, 0},
      {"nil", 0, 0.0, 0},
      {"rounded half away from zero", Keep(VariantFromDouble(-0.00005)), -0.00005, -1},
      {"a huge integer saturates", Keep(VariantFromInt64(INT64_MAX / 1000)),
       double(INT64_MAX / 1000), INT64_MAX},
      {"NaN gives no currency", Keep(VariantFromDouble(nan)), nan, 0},
  };
  for (const Row& row : rows) {
    const double d = VariantToDouble(row.value);
    // NaN is unequal even to itself, so this row needs its own check.
    if (std::isnan(row.d)) {
      EXPECT_TRUE(std::isnan(d)) << row.why;
    } else {
      EXPECT_DOUBLE_EQ(d, row.d) << row.why;
    }
    EXPECT_EQ(VariantToCurrency(row.value), row.currency) << row.why;
  }
}

// The two Try forms accept different sets, hence a flag for each. 2^40 is too large for an Int32
// but is still non-zero and so true; a Boolean gives no Int32. "42x" fails both, although
// VariantToDouble takes the leading number of such a text.
TEST_F(VariantServicesTest, TryForms) {
  struct Row {
    const char* why;
    VariantValue value;
    bool int32Converts;
    int32_t int32;
    bool boolConverts;
    RtBool boolean;
  } const rows[] = {
      {"an Int32", VariantFromInt32(5), true, 5, true, 1},
      {"zero", VariantFromInt32(0), true, 0, true, 0},
      {"past the 32-bit range", Keep(VariantFromInt64(int64_t(1) << 40)), false, 0, true, 1},
      {"a whole numeric text", StringValue(" 42 "), true, 42, true, 1},
      {"a text with more after the number", StringValue("42x"), false, 0, false, 0},
      {"true in any case", StringValue("TRUE"), false, 0, true, 1},
      {"false", StringValue("False"), false, 0, true, 0},
      {"a Boolean", VariantFromBoolean(1), false, 0, true, 1},
      {"nil", 0, false, 0, false, 0},
  };
  for (const Row& row : rows) {
    // No row expects -99, so a write shows even when it stores 0. The 7 below does the same for
    // the Boolean, whose results are 0 or 1.
    int32_t i = -99;
    EXPECT_EQ(VariantToInt32Try(row.value, &i), RtBoolOf(row.int32Converts)) << row.why;
    EXPECT_EQ(i, row.int32Converts ? row.int32 : -99) << row.why << ": untouched when refused";
    RtBool b = 7;
    EXPECT_EQ(VariantToBooleanTry(row.value, &b), RtBoolOf(row.boolConverts)) << row.why;
    EXPECT_EQ(b, row.boolConverts ? row.boolean : 7) << row.why;
  }
  // Int32 1 would convert in both forms, so the 0 comes from the null output alone.
  EXPECT_EQ(VariantToInt32Try(VariantFromInt32(1), nullptr), 0);
  EXPECT_EQ(VariantToBooleanTry(VariantFromInt32(1), nullptr), 0);
}

// Leaves the date's reference with the caller, who still has to release it.
std::string SqlText(RuntimeObject* date) { return Take(DateFormatSqlStyle(date)); }

TEST_F(VariantServicesTest, Dates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RuntimeObject* leapDay = DateFromComponents(2024, 2, 29, 13, 45, 30);
  // The variant needs a reference of its own: leapDay is released below, while the rows and the
  // identity check at the end still read the date through held.
  const VariantValue held = Keep(VariantMakeObject(leapDay));
  // Texts in the user's own short-date layout, whatever the locale.
  const std::string leapText = Take(DateText(leapDay, DateTextKind::ShortDate));
  ObjectRelease(leapDay);
  // The zero year, month and day give today's date. The hour 13 is there to differ from midnight,
  // so that a time left over from the parse would show in the result.
  RuntimeObject* afternoon = DateFromComponents(0, 0, 0, 13, 0, 0);
  const std::string todayText = Take(DateText(afternoon, DateTextKind::ShortDate));
  // Taken from the same object as todayText, so both name the same day even if the clock passes
  // midnight during the test.
  const std::string todayMidnight = Take(DateSqlDateText(afternoon)) + " 00:00:00";
  ObjectRelease(afternoon);
  RuntimeObject* plain = NewObject(&g_plainClass);
  const VariantValue other = Keep(VariantMakeObject(plain));
  ObjectRelease(plain);

  // Numbers are seconds from the start of 1904: 86400.5 is one day and a half second, and a
  // currency of 600000 is 600000 / 10000 = 60 seconds. 3792059130 is 43889 days plus 49530 seconds
  // (13:45:30), more than an Int32 can hold.
  struct Row {
    const char* why;
    VariantValue value;
    std::string sql;  // empty: does not convert
  } const rows[] = {
      {"a held date keeps its time", held, "2024-02-29 13:45:30"},
      {"zero seconds: the first counted moment", VariantFromInt32(0), "1904-01-01 00:00:00"},
      {"seconds of a double, the fraction dropped from the text",
       Keep(VariantFromDouble(86400.5)), "1904-01-02 00:00:00"},
      {"before the count starts", VariantFromInt32(-86400), "1903-12-31 00:00:00"},
      {"64-bit seconds", Keep(VariantFromInt64(3792059130)), "2024-02-29 13:45:30"},
      {"a currency of 60 seconds", Keep(VariantFromCurrency(600000)), "1904-01-01 00:01:00"},
      {"a date text lands at midnight", StringValue(leapText.c_str()), "2024-02-29 00:00:00"},
      {"so does today's, though the parse keeps the time of the date held",
       StringValue(todayText.c_str()), todayMidnight},
      {"a text naming no date", StringValue("soon"), ""},
      {"NaN seconds", Keep(VariantFromDouble(nan)), ""},
      {"seconds past the platform's dates", Keep(VariantFromDouble(1e300)), ""},
      {"a Boolean is no date", VariantFromBoolean(1), ""},
      {"an object of another class", other, ""},
  };
  for (const Row& row : rows) {
    RuntimeObject* date = VariantToDate(row.value);
    // A refused value gives null, which is matched here with the row's empty text.
    EXPECT_EQ(date ? SqlText(date) : "", row.sql) << row.why;
    ObjectRelease(date);
    // A marker that is compared but never dereferenced. Starting from null would not tell an
    // untouched output from one set to null.
    RuntimeObject* tried = reinterpret_cast<RuntimeObject*>(1);
    EXPECT_EQ(VariantToDateTry(row.value, &tried), RtBoolOf(!row.sql.empty())) << row.why;
    if (row.sql.empty()) {
      EXPECT_EQ(tried, reinterpret_cast<RuntimeObject*>(1)) << row.why << ": untouched when refused";
    } else {
      EXPECT_EQ(SqlText(tried), row.sql) << row.why;
      ObjectRelease(tried);
    }
  }
  // The call hands out a further reference to the same object, so releasing it leaves the one in
  // held intact.
  RuntimeObject* same = VariantToDate(held);
  EXPECT_EQ(same, VariantObjectOf(held)) << "the held date itself, not a copy";
  ObjectRelease(same);

  // VariantToDate returns null both for nil and for a refusal; the Try form tells them apart, with
  // 1 and a null date for nil.
  RuntimeObject* none = reinterpret_cast<RuntimeObject*>(1);
  EXPECT_EQ(VariantToDateTry(0, &none), 1) << "nil is the nil date";
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(VariantToDate(0), nullptr);
  EXPECT_EQ(VariantToDateTry(VariantFromInt32(0), nullptr), 0);
}

TEST_F(VariantServicesTest, Makers) {
  VariantValue d = Keep(VariantMakeDouble(1.5));
  EXPECT_DOUBLE_EQ(VariantToDouble(d), 1.5);
  EXPECT_EQ(VariantTypeCode(d, 0), 5);
  // 0x100 is non-zero as a word but its low byte is 0, so it must make false.
  VariantValue b = Keep(VariantMakeBoolean(0x100));
  EXPECT_EQ(VariantToBoolean(b), 0) << "only the low byte of a Boolean counts";
  EXPECT_EQ(VariantTypeCode(b, 0), 11);
  VariantValue c = Keep(VariantMakeCurrency(-25000));
  EXPECT_EQ(VariantToCurrency(c), -25000);
  EXPECT_DOUBLE_EQ(VariantToDouble(c), -2.5);
}

}  // namespace
