// The double-click tracker against a stand-in message clock, the interval in
// ticks, and the unavailable operations.
#include "shell/events/double_click.h"

#include <windows.h>

#include "shell/windowing/native_peer.h"
#include "tests/support/harness.h"

namespace {

// Drives DoubleClickUpdate with presses at chosen points while g_ms plays the message clock, and
// reads the verdict from the tracker's fields. The fixture installs the fake clock and a 500 ms
// interval, and puts both back afterwards. The tracker counts in sixtieths of a second, so the
// tests give milliseconds and reason in ticks. The last two tests count the failed checks that
// misuse reports.
int32_t g_ms = 0;
int32_t FakeMessageTime() { return g_ms; }

class DoubleClickTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    previous_ = DoubleClickMessageTimeSet(FakeMessageTime);
    savedTime_ = GetDoubleClickTime();
    // The interval is a setting of the whole Windows session, hence the value saved above and
    // restored in TearDown. 500 / 1000 * 60 = 30.
    ASSERT_TRUE(SetDoubleClickTime(500));  // 30 ticks
  }
  void TearDown() override {
    SetDoubleClickTime(savedTime_);
    DoubleClickMessageTimeSet(previous_);
    MouseDownActive = 0;
    LeakCheckedTest::TearDown();
  }
  MessageTimeReader previous_ = nullptr;
  UINT savedTime_ = 0;
};

TEST_F(DoubleClickTest, TicksOfThePlatformInterval) {
  EXPECT_EQ(DoubleClickTicks(), 30);
  ASSERT_TRUE(SetDoubleClickTime(250));
  EXPECT_EQ(DoubleClickTicks(), 15);
}

TEST_F(DoubleClickTest, SecondPressAgainstTheFirst) {
  // First press at (100, 100), flags 0, time 1000 ms (60 ticks), state 0;
  // maxima 4 x 3. Each row is the second press.
  struct Row {
    int32_t ms, x, y, flags;
    uint8_t state;
    uint8_t expected;
    const char* why;
  } rows[] = {
      {1017, 100, 100, 0, 0, 1, "one tick later, same point"},
      {1000 + 483, 104, 97, 0, 0, 1, "29 ticks, distances at the maxima"},
      {1500, 100, 100, 0, 0, 0, "30 ticks: not less than the interval"},
      {1017, 105, 100, 0, 0, 0, "one past the horizontal maximum"},
      {1017, 100, 96, 0, 0, 0, "one past the vertical maximum"},
      {1017, 100, 100, 512, 0, 0, "other flags"},
      {1017, 100, 100, 0, 1, 0, "other mouse-down state"},
      {1017, INT32_MIN + 100, 100, 0, 0, 0, "far away cannot wrap into near"},
  };
  for (const Row& r : rows) {
    DoubleClickTracker t{};
    t.maxDistanceX = 4;
    t.maxDistanceY = 3;
    MouseDownActive = 0;
    g_ms = 1000;
    // 1000 ms is 60 ticks, already past the 30-tick interval when measured from the zeroed
    // tracker, and the point is also too far from (0, 0).
    DoubleClickUpdate(&t, 100, 100, 0);
    EXPECT_EQ(t.isDoubleClick, 0) << "a first press at time 0 is long after the zeroed tracker";
    // Changed between the two presses, because the tracker compares the state it stored at the
    // first one with the current one.
    MouseDownActive = r.state;
    g_ms = r.ms;
    DoubleClickUpdate(&t, r.x, r.y, r.flags);
    EXPECT_EQ(t.isDoubleClick, r.expected) << r.why;
    // A refused press is recorded as well, so it becomes the first press for whatever follows.
    EXPECT_EQ(t.lastX, r.x);
    EXPECT_EQ(t.lastFlags, r.flags);
    EXPECT_EQ(t.mouseDownState, r.state);
  }
}

TEST_F(DoubleClickTest, AClockThatWentBackIsNoDoubleClick) {
  // The message clock wraps after 2^32 ms: the tick before the wrap is
  // large, the one after small, and the difference is negative.
  DoubleClickTracker t{};
  t.maxDistanceX = t.maxDistanceY = 2;
  t.lastX = t.lastY = 5;
  // 4294967295 ms comes to 257698037 ticks after truncation, which still fits an int32_t. The next
  // press, at 10 ms, is 0.6 ticks and truncates to 0.
  t.lastTicks = int32_t(double(4294967295.0) / 1000.0 * 60.0);
  g_ms = 10;
  DoubleClickUpdate(&t, 5, 5, 0);
  EXPECT_EQ(t.isDoubleClick, 0);
  EXPECT_EQ(t.lastTicks, 0);
  // 100 ms is tick 6, and 6 - 0 is below 30.
  g_ms = 100;  // a real second press after the wrap still counts
  DoubleClickUpdate(&t, 5, 5, 0);
  EXPECT_EQ(t.isDoubleClick, 1);
}

TEST_F(DoubleClickTest, ANullTrackerIsAFailedCheck) {
  ExpectChecks(1);
  DoubleClickUpdate(nullptr, 0, 0, 0);
}

TEST_F(DoubleClickTest, UnavailableOperationsReportAsTheirFlagsSay) {
  struct Row { int32_t (*op)(RtBool); RtBool flag; size_t reports; } rows[] = {
      {UnavailableOperationA, 0, 1}, {UnavailableOperationA, 1, 0},
      {UnavailableOperationB, 0, 1}, {UnavailableOperationB, 1, 0},
      {UnavailableOperationE, 0, 1}, {UnavailableOperationE, 1, 0},
  };
  for (const Row& r : rows) {
    // The count runs on from row to row, so each row looks at the difference.
    const size_t before = CheckCount();
    EXPECT_EQ(r.op(r.flag), 0);
    EXPECT_EQ(CheckCount() - before, r.reports);
    ExpectChecks(r.reports);
  }
  ExpectChecks(2);
  EXPECT_EQ(UnavailableOperationC(), 0);
  EXPECT_EQ(UnavailableOperationD(), 0);
}

}  // namespace
