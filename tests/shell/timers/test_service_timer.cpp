// The service timer starts at once, polls while messages are pumped, and
// stops polling while parked.
#include "shell/timers/service_timer.h"

#include <windows.h>

#include "tests/support/harness.h"

namespace {
// Runs the thread's messages (the native timers fire from them) for `ms`.
void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  while (int32_t(end - GetTickCount()) > 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
}

class TimerTest : public LeakCheckedTest {};

int g_polls = 0;
void CountPoll() { ++g_polls; }

TEST_F(TimerTest, ServiceTimerStartsAtOnceAndParks) {
  alignas(8) unsigned char memory[16];
  ServiceTimerPollSet(CountPoll);
  TimerRecord* timer = ServiceTimerConstruct(memory);
  ASSERT_EQ(static_cast<void*>(timer), static_cast<void*>(memory));
  EXPECT_EQ(timer->period, kServiceTimerPeriod);
  EXPECT_EQ(timer->lastFire, 0u);
  EXPECT_NE(timer->nativeId, 0u);
  bool onArray = false;
  for (int32_t i = 0; i < TimerArrayCount(); ++i) onArray |= TimerArrayAt(i) == timer;
  EXPECT_TRUE(onArray);
  Pump(200);
  EXPECT_GT(g_polls, 0);
  timer->period = kTimerParkedPeriod;
  Pump(30);
  const int parkedAt = g_polls;
  Pump(150);
  EXPECT_EQ(g_polls, parkedAt) << "parked: no more polls";
  timer->period = kServiceTimerPeriod;
  Pump(150);
  EXPECT_GT(g_polls, parkedAt) << "back from the park";
  timer->~TimerRecord();
  ServiceTimerPollSet(nullptr);
  EXPECT_EQ(ServiceTimerConstruct(nullptr), nullptr);
}

}  // namespace
