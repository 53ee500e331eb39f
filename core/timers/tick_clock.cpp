/*
 * Turns the millisecond counter, or a test's replacement for it, into ticks, and tick periods into
 * timer milliseconds.
 */
#include "core/timers/tick_clock.h"

#include <windows.h>

namespace {
TickClockSource g_source = nullptr;
}  // namespace

uint32_t TickClockNow() noexcept {
  return TicksOfMilliseconds(g_source ? g_source() : uint64_t(GetTickCount64()));
}

uint32_t TicksToMilliseconds(int32_t ticks) noexcept {
  if (ticks < 1) return 1;
  // Adding 59 rounds up: 1 tick gives 1059 / 60 = 17 ms.
  const uint64_t ms = (uint64_t(ticks) * 1000u + 59u) / 60u;
  return ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : uint32_t(ms);
}

TickClockSource TickClockSourceSet(TickClockSource source) noexcept {
  TickClockSource previous = g_source;
  g_source = source;
  return previous;
}
