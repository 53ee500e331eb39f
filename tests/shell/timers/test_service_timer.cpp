// The service timer starts at once, polls while messages are pumped, and
// stops polling while parked.
#include "shell/timers/service_timer.h"

#include <windows.h>

#include "tests/support/harness.h"
#include "tests/support/message_pump.h"

namespace {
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
