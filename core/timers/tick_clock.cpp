#include "core/timers/tick_clock.h"

#include <windows.h>

namespace {
TickClockSource g_source = nullptr;
}  // namespace

uint32_t TickClockNow() noexcept {
  const uint64_t ms = g_source ? g_source() : uint64_t(GetTickCount64());
  // Integer arithmetic: the double product loses whole ticks past 2^53 ms,
  // and the truncation to 32 bits is the wrap TickElapsed expects.
  return uint32_t(ms * 60u / 1000u);
}

uint32_t TicksToMilliseconds(int32_t ticks) noexcept {
  if (ticks < 1) return 1;
  const uint64_t ms = (uint64_t(ticks) * 1000u + 59u) / 60u;
  return ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : uint32_t(ms);
}

TickClockSource TickClockSourceSet(TickClockSource source) noexcept {
  TickClockSource previous = g_source;
  g_source = source;
  return previous;
}
