#include "core/threads/yield_point.h"

#include <windows.h>

#include "core/base/check.h"
#include "core/threads/thread.h"
#include "core/timers/timer_record.h"

namespace {

YieldPointSeams g_seams;
YieldPointDebugService g_debugService = nullptr;
// Shared by every framework thread: two threads passing within one tick make
// only one of them do the work.
uint32_t g_lastTick = 0;

uint32_t Tick() {
  return g_seams.milliseconds ? TicksOfMilliseconds(g_seams.milliseconds()) : TickClockNow();
}

}  // namespace

bool YieldPointCancelKeyDown() noexcept {
  if (g_seams.cancelKeyDown) return g_seams.cancelKeyDown();
  return (GetAsyncKeyState(VK_CANCEL) & 0x8000) != 0;
}

YieldPointDebugService YieldPointDebugServiceSet(YieldPointDebugService service) noexcept {
  YieldPointDebugService previous = g_debugService;
  g_debugService = service;
  return previous;
}

void YieldPoint() noexcept {
  const uint32_t t = Tick();
  if (t == g_lastTick) return;
  g_lastTick = t;
  if (!CurrentThreadGet()) RT_CHECK_FAILED("Yield point passed with no current thread");
  if (g_seams.yield)
    g_seams.yield();
  else
    SchedulerYield(0);
  if (g_debugService) g_debugService();
  // The time spent switching and serving the debugger does not count
  // towards the next tick.
  g_lastTick = Tick();
  RuntimeThread* current = CurrentThreadGet();
  if (current && current->IsMain()) TimerPollAll(0);
}

YieldPointSeams YieldPointSeamsSet(const YieldPointSeams& seams) noexcept {
  YieldPointSeams old = g_seams;
  g_seams = seams;
  return old;
}

uint32_t YieldPointLastTick() noexcept { return g_lastTick; }
void YieldPointLastTickSet(uint32_t tick) noexcept { g_lastTick = tick; }
