// The date record: lazy normalisation, total seconds, day and week of the
// year, SYSTEMTIME copies and file times. None of this depends on the
// time zone (the fields are local and the arithmetic zone-free).
#include <windows.h>

#include <cmath>
#include <limits>

#include "tests/support/harness.h"
#include "text/dates/date_record.h"

namespace {

// Checks the date record's arithmetic on one record that the fixture makes before each test and
// deletes after it. Setting a component only stores the number and marks the record changed; the
// next read carries values out of range into the neighbouring fields and clears the mark. The
// tests therefore work in pairs, writing through Set and reading through Expect or a single get.
// The later ones cover what is derived from the fields, such as seconds since 1904 and the week,
// and the conversions to and from the Windows time structures.
class DateRecordTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    d = DateImplNew();
    ASSERT_NE(d, nullptr);
    DateImplEnsureValid(d);  // as the date object's constructor does
  }
  void TearDown() override {
    // The record goes before the base class finishes, so it is not outstanding when leaks are
    // counted.
    delete d;
    LeakCheckedTest::TearDown();
  }
  // Components 0 to 5 are year, month, day, hour, minute and second. They can be set one at a time
  // because nothing is normalised in between: going from 31 January to 1 February passes through
  // 31 February, which would turn into a day in March if a read came between.
  void Set(int y, int mo, int da, int h = 0, int mi = 0, int s = 0) {
    const int v[6] = {y, mo, da, h, mi, s};
    for (int i = 0; i < 6; ++i) DateImplComponentSet(d, i, v[i]);
  }
  void Expect(int y, int mo, int da, int h, int mi, int s, const char* why) {
    const int v[6] = {y, mo, da, h, mi, s};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(DateImplComponentGet(d, i), v[i]) << why << " component " << i;
  }
  DateImpl* d = nullptr;
};

TEST_F(DateRecordTest, OutOfRangeFieldsNormaliseOnTheNextRead) {
  struct Row {
    int set[6];
    int expected[6];
    const char* why;
  } rows[] = {
      {{2019, 13, 1, 0, 0, 0}, {2020, 1, 1, 0, 0, 0}, "month 13 is January of the next year"},
      {{2020, 0, 1, 0, 0, 0}, {2019, 12, 1, 0, 0, 0}, "month 0 is December of the year before"},
      {{2020, -12, 1, 0, 0, 0}, {2018, 12, 1, 0, 0, 0}, "month -12"},
      {{2020, 27, 1, 0, 0, 0}, {2022, 3, 1, 0, 0, 0}, "two years of months"},
      {{2021, 3, 0, 0, 0, 0}, {2021, 2, 28, 0, 0, 0}, "day 0 is the last day of the month before"},
      {{2020, 3, 0, 0, 0, 0}, {2020, 2, 29, 0, 0, 0}, "in a leap year"},
      {{2021, 1, 32, 0, 0, 0}, {2021, 2, 1, 0, 0, 0}, "day 32 of January"},
      {{2021, 5, 10, 25, 0, 0}, {2021, 5, 11, 1, 0, 0}, "hour 25"},
      {{2021, 1, 1, 0, -1, 0}, {2020, 12, 31, 23, 59, 0}, "minute -1 at midnight of New Year"},
      {{2021, 1, 1, 0, 0, 7200}, {2021, 1, 1, 2, 0, 0}, "seconds carry too"},
      {{2021, 2, 29, 0, 0, 0}, {2021, 3, 1, 0, 0, 0}, "29 February of a common year"},
  };
  for (const Row& r : rows) {
    Set(r.set[0], r.set[1], r.set[2], r.set[3], r.set[4], r.set[5]);
    EXPECT_TRUE(d->changed) << r.why;
    // The first get inside normalises all fields at once. Month 27 of 2020 is two years and month
    // 3, so March 2022; month 0 is December 2019, so month -12 is December 2018.
    Expect(r.expected[0], r.expected[1], r.expected[2], r.expected[3], r.expected[4], r.expected[5], r.why);
    EXPECT_FALSE(d->changed) << r.why;
  }
}

TEST_F(DateRecordTest, TotalSecondsCountFrom1904) {
  Set(1904, 1, 1);
  EXPECT_EQ(DateImplTotalSeconds(d), 0.0);
  Set(1904, 1, 2);
  EXPECT_EQ(DateImplTotalSeconds(d), 86400.0);
  DateImplTotalSecondsSet(d, 86400.5);
  // Setting the total fills in the fields at once, so unlike a component it leaves no normalising
  // for the next read.
  EXPECT_FALSE(d->changed);
  Expect(1904, 1, 2, 0, 0, 0, "one day and a half second");
  EXPECT_EQ(d->milliseconds, 500);
  EXPECT_EQ(DateImplTotalSeconds(d), 86400.5) << "milliseconds give the fraction";
  DateImplTotalSecondsSet(d, -86400.0 * 365);
  Expect(1903, 1, 1, 0, 0, 0, "before the epoch");
  // 120 years from 1904 have 43800 days and 30 leap days; 43830 days of 86400 seconds give this
  // number.
  DateImplTotalSecondsSet(d, 3786912000.0);
  Expect(2024, 1, 1, 0, 0, 0, "a recent date");

  // Values the platform cannot hold change nothing (and nothing is undefined).
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, -1e13}) {
    // As seconds, -1e13 would still fit a 64-bit integer, but it lies about 317,000 years before
    // 1904, so a check for NaN and overflow alone is not enough.
    DateImplTotalSecondsSet(d, bad);
    Expect(2024, 1, 1, 0, 0, 0, "unchanged");
  }
}

TEST_F(DateRecordTest, DayAndWeekOfTheYear) {
  struct Row {
    int y, m, day;
    int dayOfYear, week, dayOfWeek;
    const char* why;
  } rows[] = {
      {2021, 12, 31, 365, 53, 6, "31 December of a common year (a Friday)"},
      {2020, 12, 31, 366, 53, 5, "31 December of a leap year"},
      {2021, 1, 1, 1, 1, 6, "1 January is in week 1"},
      {2022, 1, 1, 1, 1, 7, "a year that starts on a Saturday"},
      {2022, 1, 2, 2, 2, 1, "and the Sunday after starts week 2"},
  };
  for (const Row& r : rows) {
    Set(r.y, r.m, r.day, 15, 30, 0);  // the time of day must not shift the day count
    EXPECT_EQ(DateImplComponentGet(d, DateComponent::DayOfYear), r.dayOfYear) << r.why;
    // Weeks start on Sunday and week 1 holds 1 January, however short it is. 2021 starts on a
    // Friday, five days into its week, so day 365 falls in week (364 + 5) / 7 + 1 = 53.
    EXPECT_EQ(DateImplComponentGet(d, DateComponent::WeekOfYear), r.week) << r.why;
    EXPECT_EQ(DateImplComponentGet(d, DateComponent::DayOfWeek), r.dayOfWeek) << r.why;
  }
  EXPECT_EQ(DateImplComponentGet(d, 9), 0) << "unknown index";
}

TEST_F(DateRecordTest, NewRecordsReadAsNowAndYearsOutsideThePlatformStay) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DateImpl* fresh = DateImplNew();
  EXPECT_FALSE(fresh->valid);
  // Only the year is compared, as the smaller fields can move on between the two readings of the
  // clock.
  EXPECT_EQ(DateImplComponentGet(fresh, DateComponent::Year), now.wYear) << "an invalid record reads now";
  EXPECT_TRUE(fresh->valid);
  delete fresh;

  // Windows file times begin in 1601, so this date cannot be converted: the fields stay and the
  // derived values are zero.
  Set(1500, 6, 1);
  EXPECT_EQ(DateImplComponentGet(d, DateComponent::Year), 1500) << "left as set";
  EXPECT_EQ(DateImplTotalSeconds(d), 0.0);
  // Starting from ones shows that the call writes the zeros itself.
  FILETIME t{1, 1};
  DateImplToUtcFileTime(d, &t);
  EXPECT_EQ(t.dwLowDateTime | t.dwHighDateTime, 0u) << "no file time for it";
}

TEST_F(DateRecordTest, FileTimesLoseTheirMilliseconds) {
  SYSTEMTIME s{};
  s.wYear = 2020;
  s.wMonth = 2;
  s.wDay = 29;
  s.wHour = 12;
  s.wMilliseconds = 789;
  FILETIME utc{};
  ASSERT_TRUE(SystemTimeToFileTime(&s, &utc));
  DateImplFromUtcFileTime(d, &utc);
  // Loading a file time leaves the record marked as changed, so the total read next normalises it
  // first.
  EXPECT_TRUE(d->changed);
  const double seconds = DateImplTotalSeconds(d);
  EXPECT_EQ(seconds, std::floor(seconds)) << "the read normalised the milliseconds away";
  EXPECT_EQ(DateImplComponentGet(d, DateComponent::Day), 29);
}

TEST_F(DateRecordTest, SystemTimeCopies) {
  Set(2021, 3, 5, 10, 20, 30);
  // The value is not needed; the read normalises the record, so that its day of the week belongs
  // to the new date before it is copied.
  DateImplComponentGet(d, 0);
  SYSTEMTIME s{};
  DateImplToSystemTime(d, &s);
  EXPECT_EQ(s.wYear, 2021);
  EXPECT_EQ(s.wSecond, 30);
  EXPECT_EQ(s.wDayOfWeek, 5) << "Friday counts from 0 there";
  EXPECT_EQ(d->dayOfWeek, 6) << "and from 1 here";
  DateImpl copy;
  DateImplFromSystemTime(&copy, &s);
  EXPECT_EQ(copy.dayOfWeek, 6);
  // One failed check is expected from each of the three calls below, which pass a null where a
  // structure or result is needed.
  ExpectChecks(3);
  DateImplToSystemTime(d, nullptr);
  DateImplFromSystemTime(d, nullptr);
  int32_t bias;
  EXPECT_EQ(TimeZoneBiasGet(&bias, nullptr, &bias), -1);
}

}  // namespace
