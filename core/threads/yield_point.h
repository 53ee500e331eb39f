// The yield point that compiled code and long library loops pass: at most
// once per tick it lets other framework threads run and serves the debugger.
#pragma once

#include "core/base/api.h"
#include "core/timers/tick_clock.h"

// Within the tick of the last pass: returns at once. Otherwise stamps the
// tick, yields to the other framework threads (a failed check first when
// there is no current thread), runs the debugger's service (see below) and
// stamps the tick again. On the main thread each pass then polls the
// timers (TimerPollAll), so timers fire while generated code loops without
// returning to the message loop.
RT_ENTRY void YieldPoint() noexcept;

// The debugger agent's share of each pass (a requested break, else a poll
// of its connection; then Ctrl-Break pauses). The agent installs it at
// start-up; null (the start) serves nothing. Returns the previous service.
using YieldPointDebugService = void (*)();
YieldPointDebugService YieldPointDebugServiceSet(YieldPointDebugService service) noexcept;

// True while Ctrl-Break is held down (through the test seam when set).
bool YieldPointCancelKeyDown() noexcept;

// Test seams: the millisecond clock, the Ctrl-Break key state and the yield
// itself. A null member keeps the platform's own (the tick clock,
// GetAsyncKeyState(VK_CANCEL) high bit, SchedulerYield(false)).
struct YieldPointSeams {
  uint32_t (*milliseconds)() = nullptr;
  bool (*cancelKeyDown)() = nullptr;
  void (*yield)() = nullptr;
};
// Installs `seams` (copied) and returns the previous ones.
YieldPointSeams YieldPointSeamsSet(const YieldPointSeams& seams) noexcept;
// The last tick stamped (starts at 0), and a setter for tests.
uint32_t YieldPointLastTick() noexcept;
void YieldPointLastTickSet(uint32_t tick) noexcept;
