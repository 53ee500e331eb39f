// test-environment: TZ=Asia/Kolkata
// A zone half an hour off the hour: the GMT offset is fractional.
#include <windows.h>

#include "tests/support/harness.h"
#include "text/dates/date_record.h"

namespace {

TEST(DateZoneKolkata, GmtOffsetIsFiveAndAHalf) {
  DateImpl* d = DateImplNew();
  EXPECT_EQ(d->gmtOffset, 5.5);
  delete d;
  int32_t bias = 0, standard = 0, daylight = 0;
  EXPECT_GE(TimeZoneBiasGet(&bias, &standard, &daylight), 0);
  EXPECT_EQ(bias, -330);
}

}  // namespace
