// The timer record, the global timer array, the shared native callback and
// polling. The application shell builds the service timer on these; lower
// layers (the deferred delete of file items) derive their own timers.
//
// All times and periods are framework ticks (core/timers/tick_clock.h). A
// timer fires in two ways: from its native timer (while the thread pumps
// messages) and from polling, which the yield point runs on the main thread
// so that timers keep firing while generated code loops.
#pragma once

#include "core/base/api.h"
#include "core/base/memory.h"

// A timer: {operation table, native timer id (0 = polled only), last fire
// tick, period in ticks}. The operation table is the one compiled code and
// plug-ins see: the two destructor slots, Prepare, then Action (slot 3).
// Derived timers supply the action. Destroying a timer stops its native
// timer and takes it off the global timer array.
class TimerRecord {
 public:
  RT_HEAP_ALLOCATED
  TimerRecord() noexcept = default;
  TimerRecord(const TimerRecord&) = delete;
  TimerRecord& operator=(const TimerRecord&) = delete;
  virtual ~TimerRecord();
  // Runs before a native timer is started for the timer. Base: nothing.
  virtual void Prepare() noexcept;
  // What the timer machinery runs when the period has passed. The action
  // may destroy the timer (delete this), and other timers, as it goes.
  virtual void Action() noexcept = 0;

  uint32_t nativeId = 0;
  uint32_t lastFire = 0;
  int32_t period = 0;
};
static_assert(sizeof(TimerRecord) == 16);

// The period that parks a timer: polling never finds it due.
constexpr int32_t kTimerParkedPeriod = 2147483647;

// Appends *timer to the global timer array (growing it by at least 16
// entries); the timer then takes part in polling and the native callback.
// A null timer, or one already on the array, is left alone.
RT_ENTRY void TimerArrayAppend(TimerRecord** timer) noexcept;

// Runs Prepare, starts a native timer with TimerNativeCallback and the
// timer's period, and stores its id (0 when none could be made). A timer
// that already has a native timer gets a new one in its place. Null: nothing.
RT_ENTRY void TimerStart(TimerRecord* timer) noexcept;
// Stops the native timer when the id is not 0 and sets the id to 0.
RT_ENTRY void TimerStop(TimerRecord* timer) noexcept;
// What destruction does before the memory goes: TimerStop, then the timer
// leaves the array wherever it stands. Null: nothing.
RT_ENTRY void TimerDestruct(TimerRecord* timer) noexcept;

// The callback every native timer of the library is started with: runs the
// action of every timer on the array whose native id is `id`, from the
// last to the first; an action may remove timers as it runs. Id 0 and
// unknown ids run nothing.
RT_ENTRY void TimerNativeCallback(uint32_t id) noexcept;

// One pass over the array, from the last timer to the first: a timer is due
// when the ticks since its last firing reach its period (a parked timer is
// never due); a due timer gets a fresh tick as its last fire and runs its
// action. With `onlyPolled` true, timers with a native timer are skipped
// (and nothing happens when no timer is polled only). Allocates nothing.
RT_ENTRY void TimerPollAll(RtBool onlyPolled) noexcept;
// True when some timer of the array has no native timer.
RT_ENTRY RtBool TimerAnyPolled() noexcept;

// Number of timers on the global array; the timer at an index or null.
int32_t TimerArrayCount() noexcept;
TimerRecord* TimerArrayAt(int32_t index) noexcept;
