// Timer records: the native callback dispatches by id, polling fires what is
// due against an injected clock (also across the wrap of the tick), and
// actions may remove timers while a pass runs.
#include "core/timers/timer_record.h"

#include <windows.h>

#include <vector>

#include "core/threads/thread.h"
#include "core/threads/yield_point.h"
#include "core/timers/native_timer.h"
#include "core/timers/tick_clock.h"
#include "tests/support/harness.h"

namespace {

uint64_t g_clockMs = 0;
uint64_t FakeClock() { return g_clockMs; }
// Milliseconds of `ticks` whole ticks (rounded up, so the tick is reached).
uint64_t Ms(uint64_t ticks) { return (ticks * 1000 + 59) / 60; }

class CountingTimer : public TimerRecord {
 public:
  void Action() noexcept override {
    ++fired;
    if (onFire) onFire(this);
  }
  void Prepare() noexcept override { ++prepared; }
  int fired = 0, prepared = 0;
  void (*onFire)(CountingTimer*) = nullptr;
  CountingTimer* victim = nullptr;
};

// Puts timers on the array and takes them off at the end.
struct OnArray {
  explicit OnArray(std::vector<CountingTimer*> list) : timers(std::move(list)) {
    for (TimerRecord* t : timers) TimerArrayAppend(&t);
  }
  ~OnArray() {
    for (TimerRecord* t : timers) TimerDestruct(t);
  }
  std::vector<CountingTimer*> timers;
};

class TimerTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    previous_ = TickClockSourceSet(&FakeClock);
  }
  void TearDown() override {
    TickClockSourceSet(previous_);
    LeakCheckedTest::TearDown();
  }
  TickClockSource previous_ = nullptr;
};

TEST_F(TimerTest, CallbackRunsEveryTimerOfTheIdItGets) {
  CountingTimer a, b, c;
  a.nativeId = 1001;
  b.nativeId = 1002;
  c.nativeId = 1002;  // two timers may share a native timer
  const int32_t before = TimerArrayCount();
  OnArray on({&a, &b, &c});
  TimerRecord* pb = &b;
  TimerArrayAppend(&pb);  // already on the array: not twice
  EXPECT_EQ(TimerArrayCount(), before + 3);
  struct { uint32_t id; int a, b, c; const char* why; } const cases[] = {
      {1002, 0, 1, 1, "both timers of the id"},
      {1001, 1, 1, 1, "the first timer's id"},
      {999, 1, 1, 1, "an unknown id runs nothing"},
      {0, 1, 1, 1, "id 0 (a polled timer) runs nothing"},
  };
  for (const auto& row : cases) {
    TimerNativeCallback(row.id);
    EXPECT_EQ(a.fired, row.a) << row.why;
    EXPECT_EQ(b.fired, row.b) << row.why;
    EXPECT_EQ(c.fired, row.c) << row.why;
  }
  a.nativeId = b.nativeId = c.nativeId = 0;  // never started: nothing to stop
}

TEST_F(TimerTest, PollingFiresWhatIsDue) {
  struct Row {
    uint32_t nativeId;
    int32_t period;
    uint64_t lastFireMs, nowMs;
    bool onlyPolled;
    bool fires;
    const char* why;
  } const rows[] = {
      {0, 0, 0, 0, false, true, "period 0 fires on every poll"},
      {0, 10, Ms(100), Ms(110), false, true, "exactly one period later"},
      {0, 10, Ms(100), Ms(109), false, false, "one tick short"},
      {0, kTimerParkedPeriod, 0, Ms(0x7FFFFFFFull), false, false, "a parked timer is never due"},
      {7, 10, Ms(100), Ms(200), true, false, "onlyPolled skips native timers"},
      {7, 10, Ms(100), Ms(200), false, true, "a native timer is polled too"},
      // The tick is the 64-bit counter times 0.06 cut to 32 bits: it wraps
      // after 2^32 ticks. A timer last fired just before the wrap is due one
      // period after it, not 828 days later.
      {0, 15, Ms(0xFFFFFFF8ull), Ms(0x100000007ull), false, true, "due across the wrap"},
      {0, 15, Ms(0xFFFFFFF8ull), Ms(0x100000005ull), false, false, "not yet due across the wrap"},
  };
  for (const Row& row : rows) {
    CountingTimer polled;  // keeps TimerAnyPolled true for the onlyPolled rows
    CountingTimer t;
    t.nativeId = row.nativeId;
    t.period = row.period;
    g_clockMs = row.lastFireMs;
    t.lastFire = TickClockNow();
    polled.period = kTimerParkedPeriod;
    {
      OnArray on({&polled, &t});
      g_clockMs = row.nowMs;
      TimerPollAll(RtBoolOf(row.onlyPolled));
      t.nativeId = 0;
    }
    EXPECT_EQ(t.fired, row.fires ? 1 : 0) << row.why;
    if (row.fires) {
      EXPECT_EQ(t.lastFire, TickClockNow()) << row.why << ": fresh last fire";
    }
  }
}

TEST_F(TimerTest, OnlyPolledDoesNothingWithoutAPolledTimer) {
  CountingTimer native;
  native.nativeId = 55;
  OnArray on({&native});
  EXPECT_FALSE(TimerAnyPolled());
  g_clockMs = Ms(1000);
  TimerPollAll(1);
  EXPECT_EQ(native.fired, 0);
  TimerPollAll(0);
  EXPECT_EQ(native.fired, 1);
  native.nativeId = 0;
  EXPECT_TRUE(TimerAnyPolled());
}

TEST_F(TimerTest, ActionsMayRemoveTimersDuringAPass) {
  // The array runs from its last timer to its first: c fires first and
  // destroys itself and b; a still fires.
  auto* a = new CountingTimer();
  auto* b = new CountingTimer();
  auto* c = new CountingTimer();
  c->victim = b;
  c->onFire = [](CountingTimer* self) {
    delete self->victim;
    delete self;
  };
  const int32_t before = TimerArrayCount();
  for (TimerRecord* t : {static_cast<TimerRecord*>(a), static_cast<TimerRecord*>(b),
                         static_cast<TimerRecord*>(c)})
    TimerArrayAppend(&t);
  g_clockMs = Ms(100);
  TimerPollAll(0);
  EXPECT_EQ(a->fired, 1) << "the timer before the removed ones still fires";
  EXPECT_EQ(TimerArrayCount(), before + 1);

  // The same through the native callback.
  auto* d = new CountingTimer();
  d->nativeId = a->nativeId = 77;
  d->victim = a;
  d->onFire = [](CountingTimer* self) {
    self->victim->nativeId = 0;
    delete self->victim;
  };
  TimerRecord* pd = d;
  TimerArrayAppend(&pd);
  TimerNativeCallback(77);
  EXPECT_EQ(d->fired, 1);
  EXPECT_EQ(TimerArrayCount(), before + 1);
  d->nativeId = 0;
  delete d;
  EXPECT_EQ(TimerArrayCount(), before);
}

TEST_F(TimerTest, StartAndStopANativeTimer) {
  TickClockSourceSet(previous_);  // the platform's timers run on real time
  CountingTimer timer;
  timer.period = 1;
  TimerStart(&timer);
  EXPECT_EQ(timer.prepared, 1);
  ASSERT_NE(timer.nativeId, 0u);
  TimerRecord* p = &timer;
  TimerArrayAppend(&p);
  // Pump until the platform delivers (bounded; no fixed sleep decides it).
  const ULONGLONG end = GetTickCount64() + 5000;
  MSG msg;
  while (timer.fired == 0 && GetTickCount64() < end) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  EXPECT_GT(timer.fired, 0) << "the native timer fires while messages are pumped";
  const uint32_t id = timer.nativeId;
  TimerStop(&timer);
  EXPECT_EQ(timer.nativeId, 0u);
  const int fired = timer.fired;
  TimerNativeCallback(id);
  EXPECT_EQ(timer.fired, fired) << "a late message for a stopped id finds nothing";
  TimerDestruct(&timer);
  TickClockSourceSet(&FakeClock);
}

TEST_F(TimerTest, TicksAndMilliseconds) {
  struct { int32_t ticks; uint32_t ms; const char* why; } const rows[] = {
      {15, 250, "the service timer's period"},
      {1, 17, "rounded up"},
      {0, 1, "at least one millisecond"},
      {-5, 1, "a negative period"},
      {kTimerParkedPeriod, USER_TIMER_MAXIMUM, "clamped to what the platform takes"},
  };
  for (const auto& row : rows) EXPECT_EQ(TicksToMilliseconds(row.ticks), row.ms) << row.why;
  g_clockMs = 1000;
  EXPECT_EQ(TickClockNow(), 60u);
  EXPECT_EQ(NativeTimerStart(nullptr, 10, 0), 0u);
  NativeTimerStop(0);
  NativeTimerStop(123456);
}

TEST_F(TimerTest, TheYieldPointPollsOnTheMainThread) {
  MainThreadRecordInit();
  static uint32_t yieldMs;
  YieldPointSeams seams;
  seams.milliseconds = [] { return yieldMs; };
  seams.yield = [] {};
  const YieldPointSeams previousSeams = YieldPointSeamsSet(seams);
  CountingTimer polled;
  polled.period = 10;
  OnArray on({&polled});
  g_clockMs = Ms(100);
  yieldMs = 5000;
  YieldPointLastTickSet(0);
  YieldPoint();
  EXPECT_EQ(polled.fired, 1) << "a due timer fires while code passes the yield point";
  YieldPoint();
  EXPECT_EQ(polled.fired, 1) << "within the same tick the yield point does nothing";
  YieldPointSeamsSet(previousSeams);
}

}  // namespace
