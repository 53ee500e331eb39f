// test-environment: LANG=en_US.UTF-8
// Lack of memory in the date class: a date that cannot get its record is
// not handed out (the out-of-memory exception, a failed check, null), and a
// date's text is the whole text or null.
#include <string>

#include "text/dates/date_text.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"

namespace {

class DateSweep : public AllocationSweepTest {
 protected:
  // The class reference's name lives for the process.
  static void SetUpTestSuite() { ClassRefResolve(DateClassRef()); }
};

TEST_F(DateSweep, ADateIsWholeOrNotMade) {
  Sweep("a date from its components, then its long text", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* date;
    StringRecord* text = nullptr;
    {
      FailingAllocation fail(n);
      date = DateFromComponents(2021, 3, 5, 14, 7, 9);
      if (date) text = DateText(date, DateTextKind::LongDate);
    }
    for (RuntimeObject* e : raised.all())
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
    if (date) {
      EXPECT_NE(DateObjectImpl(date), nullptr) << "a date handed out has its record";
    } else {
      EXPECT_GT(checksInRun() + raised.count(), 0u) << "a refused date is reported";
    }
    if (text) {
      EXPECT_EQ(BytesOf(text), "Friday, March 5, 2021");
    }
    StringRelease(text);
    ObjectRelease(date);
  });
}

}  // namespace
