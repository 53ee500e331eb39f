// Timer records: the native callback dispatches by id, a parked timer does
// not fire, a destroyed timer is gone.
#include "core/timers/timer_record.h"

#include <windows.h>

#include <vector>

#include "core/timers/native_timer.h"
#include "tests/support/harness.h"
#include "tests/support/message_pump.h"

namespace {
class CountingTimer final : public TimerRecord {
 public:
  void Action() noexcept override { ++fired; }
  void Prepare() noexcept override { ++prepared; }
  int fired = 0, prepared = 0;
};

class TimerTest : public LeakCheckedTest {};

TEST_F(TimerTest, CallbackRunsTheTimerOfTheIdItGets) {
  CountingTimer a, b;
  a.nativeId = 1001;
  b.nativeId = 1002;
  a.period = b.period = 10;
  TimerRecord* pa = &a;
  TimerRecord* pb = &b;
  const int32_t before = TimerArrayCount();
  TimerArrayAppend(&pa);
  TimerArrayAppend(&pb);
  TimerArrayAppend(&pb);  // already on the array: not twice
  EXPECT_EQ(TimerArrayCount(), before + 2);
  struct { uint32_t id; int a, b; const char* why; } const cases[] = {
      {1002, 0, 1, "the second timer's id"},
      {1001, 1, 1, "the first timer's id"},
      {999, 1, 1, "an unknown id runs nothing"},
      {0, 1, 1, "id 0 (a polled timer) runs nothing"},
  };
  for (const auto& c : cases) {
    TimerNativeCallback(c.id);
    EXPECT_EQ(a.fired, c.a) << c.why;
    EXPECT_EQ(b.fired, c.b) << c.why;
  }
  b.period = kTimerParkedPeriod;
  TimerNativeCallback(1002);
  EXPECT_EQ(b.fired, 1) << "a parked timer does not fire";
  a.nativeId = b.nativeId = 0;  // never started: nothing to stop
}

TEST_F(TimerTest, DestroyingATimerTakesItOffTheArray) {
  const int32_t before = TimerArrayCount();
  auto* timer = new CountingTimer();
  timer->period = 20;
  timer->nativeId = NativeTimerStart(TimerNativeCallback, timer->period, 0);
  ASSERT_NE(timer->nativeId, 0u);
  TimerRecord* p = timer;
  TimerArrayAppend(&p);
  Pump(200);
  EXPECT_GT(timer->fired, 0) << "the native timer fires while messages are pumped";
  const uint32_t id = timer->nativeId;
  delete timer;
  EXPECT_EQ(TimerArrayCount(), before);
  TimerNativeCallback(id);  // a late message for the id finds nothing
  Pump(60);
}

TEST_F(TimerTest, NativeTimerArguments) {
  EXPECT_EQ(NativeTimerStart(nullptr, 10, 0), 0u);
  NativeTimerStop(0);
  NativeTimerStop(123456);
}
}  // namespace
