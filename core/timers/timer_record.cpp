#include "core/timers/timer_record.h"

#include <cstdlib>
#include <new>

#include "core/timers/native_timer.h"
#include "core/base/memory.h"

namespace {
// The global timer array: grown by 16 entries at a time.
TimerRecord** g_timers = nullptr;
int32_t g_timerCount = 0, g_timerCapacity = 0;

int32_t IndexOf(const TimerRecord* timer) {
  for (int32_t i = 0; i < g_timerCount; ++i)
    if (g_timers[i] == timer) return i;
  return -1;
}

}  // namespace

TimerRecord::~TimerRecord() {
  if (nativeId) NativeTimerStop(nativeId);
  nativeId = 0;
  const int32_t at = IndexOf(this);
  if (at >= 0) {
    for (int32_t i = at + 1; i < g_timerCount; ++i) g_timers[i - 1] = g_timers[i];
    --g_timerCount;
  }
}

void TimerRecord::Prepare() noexcept {}

RT_ENTRY void TimerArrayAppend(TimerRecord** timer) noexcept {
  if (!timer || !*timer || IndexOf(*timer) >= 0) return;
  if (g_timerCount == g_timerCapacity) {
    const int32_t capacity = g_timerCapacity + 16;
    auto* grown = static_cast<TimerRecord**>(RtReallocKept(g_timers, capacity * sizeof *g_timers));
    if (!grown) return;
    g_timers = grown;
    g_timerCapacity = capacity;
  }
  g_timers[g_timerCount++] = *timer;
}

RT_ENTRY void TimerNativeCallback(uint32_t id) noexcept {
  if (id == 0) return;
  for (int32_t i = 0; i < g_timerCount; ++i) {
    TimerRecord* timer = g_timers[i];
    if (timer->nativeId != id) continue;
    // Parking stops the firing as well as the polling.
    if (timer->period == kTimerParkedPeriod) return;
    timer->Action();  // may destroy the timer: nothing of it is read afterwards
    return;
  }
}

int32_t TimerArrayCount() noexcept { return g_timerCount; }

TimerRecord* TimerArrayAt(int32_t index) noexcept {
  return index >= 0 && index < g_timerCount ? g_timers[index] : nullptr;
}

