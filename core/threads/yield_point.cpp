#include "core/threads/yield_point.h"

#include <windows.h>

#include "core/base/check.h"
#include "core/threads/thread.h"
#include "core/timers/timer_record.h"

namespace {

YieldPointSeams gSeams;
YieldPointDebugService gDebugService = nullptr;
// Shared by every framework thread: two threads passing within one tick make
// only one of them do the work.
uint32_t gLastTick = 0;

uint32_t Tick() {
  uint32_t ms = gSeams.milliseconds ? gSeams.milliseconds() : uint32_t(GetTickCount());
  return uint32_t(double(ms) * kTickFactor);
}

}  // namespace

bool YieldPointCancelKeyDown() noexcept {
  if (gSeams.cancelKeyDown) return gSeams.cancelKeyDown();
  return (GetAsyncKeyState(VK_CANCEL) & 0x8000) != 0;
}

YieldPointDebugService YieldPointDebugServiceSet(YieldPointDebugService service) noexcept {
  YieldPointDebugService previous = gDebugService;
  gDebugService = service;
  return previous;
}

void YieldPoint() noexcept {
  const uint32_t t = Tick();
  if (t == gLastTick) return;
  gLastTick = t;
  if (!CurrentThreadGet()) RT_CHECK_FAILED("Yield point passed with no current thread");
  if (gSeams.yield)
    gSeams.yield();
  else
    SchedulerYield(0);
  if (gDebugService) gDebugService();
  // The time spent switching and serving the debugger does not count
  // towards the next tick.
  gLastTick = Tick();
  RuntimeThread* current = CurrentThreadGet();
  if (current && current->IsMain()) TimerPollAll(0);
}

YieldPointSeams YieldPointSeamsSet(const YieldPointSeams& seams) noexcept {
  YieldPointSeams old = gSeams;
  gSeams = seams;
  return old;
}

uint32_t YieldPointLastTick() noexcept { return gLastTick; }
void YieldPointLastTickSet(uint32_t tick) noexcept { gLastTick = tick; }
