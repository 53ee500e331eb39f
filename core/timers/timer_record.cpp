#include "core/timers/timer_record.h"

#include <cstdlib>

#include "core/timers/native_timer.h"
#include "core/timers/tick_clock.h"

#include "core/base/memory.h"

namespace {
// The global timer array: grown by 16 entries at a time. Pointers are not
// counted references: a timer takes itself off when it is destroyed.
TimerRecord** g_timers = nullptr;
int32_t g_timerCount = 0, g_timerCapacity = 0;

int32_t LastIndexOf(const TimerRecord* timer) {
  for (int32_t i = g_timerCount - 1; i >= 0; --i)
    if (g_timers[i] == timer) return i;
  return -1;
}

// A walk over the array from its last timer to its first that survives
// actions removing timers: a removal below the walk's position moves the
// position down with the timers, so no timer is skipped or run twice.
struct Walk {
  int32_t index;
  Walk* outer;
};
Walk* g_walks = nullptr;

void RemoveAt(int32_t at) {
  for (int32_t i = at + 1; i < g_timerCount; ++i) g_timers[i - 1] = g_timers[i];
  --g_timerCount;
  for (Walk* w = g_walks; w; w = w->outer)
    if (at < w->index) --w->index;
}

// Runs visit(timer) for each timer, last first. Walks nest (an action may
// poll again).
template <typename Visit>
void WalkAll(Visit visit) {
  Walk walk{g_timerCount - 1, g_walks};
  g_walks = &walk;
  for (; walk.index >= 0; --walk.index) {
    if (walk.index >= g_timerCount) continue;
    visit(g_timers[walk.index]);
  }
  g_walks = walk.outer;
}

bool Due(const TimerRecord* timer, uint32_t now) {
  if (timer->period == kTimerParkedPeriod) return false;
  if (timer->period <= 0) return true;
  return TickElapsed(now, timer->lastFire) >= uint32_t(timer->period);
}

}  // namespace

TimerRecord::~TimerRecord() { TimerDestruct(this); }

void TimerRecord::Prepare() noexcept {}

RT_ENTRY void TimerArrayAppend(TimerRecord** timer) noexcept {
  if (!timer || !*timer || LastIndexOf(*timer) >= 0) return;
  if (g_timerCount == g_timerCapacity) {
    const int32_t capacity = g_timerCapacity + 16;
    auto* grown = static_cast<TimerRecord**>(RtReallocKept(g_timers, capacity * sizeof *g_timers));
    if (!grown) return;
    g_timers = grown;
    g_timerCapacity = capacity;
  }
  g_timers[g_timerCount++] = *timer;
}

RT_ENTRY void TimerStart(TimerRecord* timer) noexcept {
  if (!timer) return;
  timer->Prepare();
  TimerStop(timer);
  timer->nativeId = NativeTimerStart(TimerNativeCallback, timer->period, 0);
}

RT_ENTRY void TimerStop(TimerRecord* timer) noexcept {
  if (!timer || timer->nativeId == 0) return;
  NativeTimerStop(timer->nativeId);
  timer->nativeId = 0;
}

RT_ENTRY void TimerDestruct(TimerRecord* timer) noexcept {
  if (!timer) return;
  TimerStop(timer);
  const int32_t at = LastIndexOf(timer);
  if (at >= 0) RemoveAt(at);
}

RT_ENTRY void TimerNativeCallback(uint32_t id) noexcept {
  if (id == 0) return;
  WalkAll([id](TimerRecord* timer) {
    if (timer->nativeId == id) timer->Action();
  });
}

RT_ENTRY RtBool TimerAnyPolled() noexcept {
  for (int32_t i = 0; i < g_timerCount; ++i)
    if (g_timers[i]->nativeId == 0) return 1;
  return 0;
}

RT_ENTRY void TimerPollAll(RtBool onlyPolled) noexcept {
  if (g_timerCount == 0) return;
  if (onlyPolled && !TimerAnyPolled()) return;
  const uint32_t now = TickClockNow();
  WalkAll([onlyPolled, now](TimerRecord* timer) {
    if (onlyPolled && timer->nativeId != 0) return;
    if (!Due(timer, now)) return;
    // A fresh reading: the actions before this one took time.
    timer->lastFire = TickClockNow();
    timer->Action();
  });
}

int32_t TimerArrayCount() noexcept { return g_timerCount; }

TimerRecord* TimerArrayAt(int32_t index) noexcept {
  return index >= 0 && index < g_timerCount ? g_timers[index] : nullptr;
}
