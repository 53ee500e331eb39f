// The framework's tick clock: sixtieths of a second, read from the
// platform's millisecond counter. Timer periods, the yield point and the
// exported tick counters all count in these ticks.
#pragma once

#include "core/base/api.h"

// Framework ticks per millisecond of the platform's counter.
constexpr double kTickFactor = 60.0 / 1000.0;

// The tick of a reading of a millisecond counter (kTickFactor, in integers:
// a double product loses whole ticks past 2^53 ms), cut to 32 bits: the wrap
// TickElapsed expects.
constexpr uint32_t TicksOfMilliseconds(uint64_t milliseconds) noexcept {
  return uint32_t(milliseconds * 60u / 1000u);
}

// The current tick: the millisecond counter times kTickFactor, truncated.
// The counter is the 64-bit one, so the tick only wraps (modulo 2^32) after
// about 828 days; comparisons go through TickElapsed, which survives that.
uint32_t TickClockNow() noexcept;

// Ticks from `since` to `now`, modulo 2^32 (a clock that wrapped in between
// still gives the true distance).
inline uint32_t TickElapsed(uint32_t now, uint32_t since) noexcept { return now - since; }

// Milliseconds for a period in ticks, rounded up, at least 1; periods past
// what the platform's timers take are clamped to their largest.
uint32_t TicksToMilliseconds(int32_t ticks) noexcept;

// Test seam: the 64-bit millisecond counter (null: GetTickCount64). Returns
// the previous source.
using TickClockSource = uint64_t (*)();
TickClockSource TickClockSourceSet(TickClockSource source) noexcept;
