// test-environment: TZ=Europe/Berlin
// File times convert by the zone's rules at the date itself: winter and
// summer dates each get their own offset, whatever the season today.
#include <windows.h>

#include "tests/support/harness.h"
#include "text/dates/date_record.h"

namespace {

// Turns UTC file times into Berlin wall-clock dates and back again. Utc builds the input from
// whole hours, DateImplFromUtcFileTime fills a new DateImpl whose hour is compared, and
// DateImplToUtcFileTime must then return the same 64-bit time.
FILETIME Utc(int year, int month, int day, int hour) {
  SYSTEMTIME s{};
  s.wYear = WORD(year);
  s.wMonth = WORD(month);
  s.wDay = WORD(day);
  s.wHour = WORD(hour);
  FILETIME t{};
  SystemTimeToFileTime(&s, &t);
  return t;
}

TEST(DateZoneBerlin, FileTimesUseTheRulesOfTheirOwnDate) {
  struct Row {
    int year, month, day, utcHour;
    int localHour;
    const char* why;
  } rows[] = {
      {2021, 1, 15, 12, 13, "winter: UTC+1"},
      {2021, 7, 15, 12, 14, "summer: UTC+2"},
      {2019, 12, 31, 23, 0, "winter, carrying into the next year"},
      {2022, 6, 1, 0, 2, "summer in another year"},
  };
  for (const Row& r : rows) {
    DateImpl* d = DateImplNew();
    const FILETIME utc = Utc(r.year, r.month, r.day, r.utcHour);
    DateImplFromUtcFileTime(d, &utc);
    EXPECT_EQ(DateImplComponentGet(d, DateComponent::Hour), r.localHour) << r.why;
    FILETIME back{};
    DateImplToUtcFileTime(d, &back);
    // 23:00 UTC on 31 December reads as hour 0 locally, so the way back must also undo the change
    // of day and year.
    EXPECT_EQ(back.dwLowDateTime, utc.dwLowDateTime) << r.why << ": the round trip is exact";
    EXPECT_EQ(back.dwHighDateTime, utc.dwHighDateTime) << r.why;
    delete d;
  }
}

TEST(DateZoneBerlin, GmtOffsetIsOneOrTwoHours) {
  DateImpl* d = DateImplNew();
  // Either value passes, because the offset of a new date depends on the season in which the test
  // runs.
  EXPECT_TRUE(d->gmtOffset == 1.0 || d->gmtOffset == 2.0) << d->gmtOffset;
  delete d;
}

}  // namespace
