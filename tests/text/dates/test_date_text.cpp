// test-environment: LANG=en_US.UTF-8
// The date class's entry points in the en-US user locale: locale texts,
// free-text parsing in the user order, the SQL layouts, comparison and the
// GMT offset.
#include <windows.h>

#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "text/dates/date_text.h"

namespace {

// Drives the date functions through runtime objects and compares what comes back as plain bytes or
// numbers. SetUp builds a fresh date of 5 March 2021, 14:07:09 for each test and TearDown releases
// it, so a test may change that date but must release the other objects it makes. Input strings go
// in through Text, either lent with holder() or given away with release(), while returned records
// go through Got, which takes them over.
OwnedString Text(const char* s) {
  return OwnedString::Adopt(StringMake(s, uint32_t(std::char_traits<char>::length(s)), Encoding::UTF8));
}

class DateTextTest : public LeakCheckedTest {
 protected:
  // The class reference's name lives for the process.
  static void SetUpTestSuite() { ClassRefResolve(DateClassRef()); }
  // The date is made after the base's SetUp and released before its TearDown, so its whole life
  // falls inside the span the base class brackets.
  void SetUp() override {
    LeakCheckedTest::SetUp();
    date = DateFromComponents(2021, 3, 5, 14, 7, 9);
    ASSERT_NE(DateObjectImpl(date), nullptr);
  }
  void TearDown() override {
    ObjectRelease(date);
    LeakCheckedTest::TearDown();
  }
  // Consumes the caller's reference: the temporary holder releases the record once its bytes are
  // copied. A record someone else still owns must not be passed.
  static std::string Got(StringRecord* record) { return std::string(OwnedString::Adopt(record).bytes()); }
  RuntimeObject* date = nullptr;
};

TEST_F(DateTextTest, LocaleTextsOfEveryKind) {
  struct Row {
    int32_t kind;
    const char* expected;
  } rows[] = {
      {DateTextKind::ShortDate, "3/5/2021"},
      {DateTextKind::LongDate, "Friday, March 5, 2021"},
      {DateTextKind::AbbreviatedDate, "Fri, Mar 5, 2021"},
      {DateTextKind::Time, "2:07 PM"},
      {DateTextKind::TimeWithSeconds, "2:07:09 PM"},
      {9, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(Got(DateText(date, r.kind)), r.expected) << r.kind;
  // Checked on the pointer itself, because a null date gives a null record, which Got would not
  // show.
  EXPECT_EQ(DateText(nullptr, 0), nullptr);
}

TEST_F(DateTextTest, FreeTextFollowsTheUserOrder) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Integer division drops the last two digits, so 2024 gives 2000 and the two-digit year 21 is
  // expected as 2021. Reading the clock keeps the row valid in a later century.
  const int century = now.wYear / 100 * 100;
  struct Row {
    const char* text;
    bool ok;
    int year, month, day;
    const char* why;
  } rows[] = {
      {"3/4/2021", true, 2021, 3, 4, "month, day, year in en-US"},
      {"12 MAR 21", true, century + 21, 3, 12, "a month name and a two-digit year"},
      {"4/31/2021", false, 0, 0, 0, "31 April does not exist"},
      {"3/4/202", false, 0, 0, 0, "a three-digit year is before 1601"},
      {"just words", false, 0, 0, 0, "no tokens"},
  };
  for (const Row& r : rows) {
    // Starting from null means there is no earlier date whose time could be kept, hence the
    // midnight expected below.
    RuntimeObject* held = nullptr;
    OwnedString t = Text(r.text);
    EXPECT_EQ(bool(DateFromString(t.holder(), &held)), r.ok) << r.why;
    // The returned flag and the object must agree: a refused text leaves the holder null.
    EXPECT_EQ(held != nullptr, r.ok) << r.why;
    if (held) {
      EXPECT_EQ(DateComponentGet(held, DateComponent::Year), r.year) << r.why;
      EXPECT_EQ(DateComponentGet(held, DateComponent::Month), r.month) << r.why;
      EXPECT_EQ(DateComponentGet(held, DateComponent::Day), r.day) << r.why;
      EXPECT_EQ(DateComponentGet(held, DateComponent::Hour), 0) << "another date starts at midnight";
    }
    ObjectRelease(held);
  }
  // Parsing the date already held keeps its time of day.
  OwnedString same = Text("3/5/2021");
  // The extra reference goes to DateImplParse; same still drops its own at the end of the scope.
  StringRetainRecord(same.get());
  EXPECT_TRUE(DateImplParse(DateObjectImpl(date), same.get()));
  EXPECT_EQ(DateComponentGet(date, DateComponent::Hour), 14);
}

TEST_F(DateTextTest, SqlLayoutsRoundTripAndRefuseOtherForms) {
  EXPECT_EQ(Got(DateSqlDateText(date)), "2021-03-05");
  OwnedString style;
  DateSqlStyleText(style.out(), date);
  EXPECT_EQ(style.bytes(), "2021-03-05 14:07:09");

  RuntimeObject* back = DateFromSqlStyleText(Text("1999-12-31 23:59:58").release());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Got(DateFormatSqlStyle(back)), "1999-12-31 23:59:58");
  // Only "29" is read as the day and "xyz" is ignored. 2004 is a leap year, so 29 February is a
  // real date.
  DateSqlDateSet(back, 0, Text("2004-02-29xyz").holder());
  EXPECT_EQ(Got(DateSqlDateText(back)), "2004-02-29") << "the day is the first two characters";
  ObjectRelease(back);
  RuntimeObject* noTime = DateFromSqlStyleText(Text("2020-01-02").release());
  EXPECT_EQ(Got(DateFormatSqlStyle(noTime)), "2020-01-02 00:00:00");
  ObjectRelease(noTime);

  RaiseCapture raises;
  struct Row {
    const char* text;
    bool styleOnly;
    const char* why;
  } rows[] = {
      {"2021-03", false, "two date fields"},
      {"2021-03-05-01", false, "four date fields"},
      {"2021-03-05 10:00", true, "two time fields"},
  };
  // Date-only rows go to the setter on the fixture's date; rows with a time go to the parser that
  // would create a new one.
  for (const Row& r : rows) {
    const size_t before = raises.count();
    if (r.styleOnly) {
      EXPECT_EQ(DateFromSqlStyleText(Text(r.text).release()), nullptr) << r.why << ": no date";
    } else {
      DateSqlDateSet(date, 0, Text(r.text).holder());
    }
    // Exactly one exception per row, measured against the count taken before the call, since the
    // capture keeps adding up over the loop.
    EXPECT_EQ(raises.count(), before + 1) << r.why;
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException") << r.why;
  }
  EXPECT_EQ(Got(DateSqlDateText(date)), "2021-03-05") << "unchanged";
  OwnedString none;
  ExpectChecks(1);
  DateSqlStyleText(none.out(), nullptr);
  EXPECT_TRUE(none.empty());
}

TEST_F(DateTextTest, ComponentsCompareAndOffsets) {
  // Year, month and day of zero stand for the current day, while the given time is used as it is.
  RuntimeObject* today = DateFromComponents(0, 0, 0, 12, 30, 0);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(DateComponentGet(today, DateComponent::Day), now.wDay) << "zero date: today";
  EXPECT_EQ(DateComponentGet(today, DateComponent::Hour), 12);
  EXPECT_EQ(DateComponentGet(today, DateComponent::Minute), 30);

  RuntimeObject* later = DateFromComponents(2021, 3, 5, 14, 7, 10);
  struct Row {
    RuntimeObject *a, *b;
    int32_t expected;
  } rows[] = {{date, later, -1}, {later, date, 1}, {date, date, 0},
              {nullptr, date, -1}, {date, nullptr, 1}, {nullptr, nullptr, 0}};
  // The two dates differ by one second, 14:07:09 against 14:07:10. Null sorts before a date and
  // equals another null.
  for (const Row& r : rows) EXPECT_EQ(DateCompare(r.a, r.b), r.expected);

  // A new offset keeps the moment: the wall clock moves by the difference.
  DateGmtOffsetSet(date, 0, DateGmtOffset(date) + 1.5);
  // 14:07 plus 1.5 hours is 15:37, so the fraction must carry into the minutes.
  EXPECT_EQ(DateComponentGet(date, DateComponent::Hour), 15);
  EXPECT_EQ(DateComponentGet(date, DateComponent::Minute), 37);
  DateTotalSecondsSet(date, 0, 0.0);
  // Zero total seconds falls in 1904, not in the 1601 of Windows file times.
  EXPECT_EQ(DateComponentGet(date, DateComponent::Year), 1904);
  EXPECT_EQ(DateTotalSeconds(nullptr), 0.0);
  EXPECT_EQ(DateComponentGet(nullptr, 0), 0);

  ClassRef* ref = DateClassRef();
  EXPECT_TRUE(ClassRefIsInstance(date, ref));
  ObjectRelease(today);
  ObjectRelease(later);
}

TEST_F(DateTextTest, PatternAbbreviationEntryPoint) {
  OwnedString out;
  // Runs of four letters shrink to three, and the single d stays as it is.
  DatePatternAbbreviate(Text("dddd, MMMM d").holder(), out.out());
  EXPECT_EQ(out.bytes(), "ddd, MMM d");
  // No expected value is -1, so a slot left unwritten fails.
  int32_t order[3] = {-1, -1, -1};
  DateFieldOrderGet(order);
  EXPECT_EQ(order[0], 0) << "en-US: month first";
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 2);
}

}  // namespace
