// The timer record, the global timer array and the shared native callback.
// The application shell builds its timers and the service timer on these;
// lower layers (the deferred delete of file items) derive their own.
#pragma once

#include "core/base/api.h"
#include "core/base/memory.h"

// A timer: {operation table, native timer id (0 = polled), last fire time,
// period in timer units}. Derived timers supply the action. Destroying a
// timer stops its native timer and takes it off the global timer array.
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
  // may destroy the timer (delete this) as its last step.
  virtual void Action() noexcept = 0;

  uint32_t nativeId = 0;
  uint32_t lastFire = 0;
  int32_t period = 0;
};
static_assert(sizeof(TimerRecord) == 16);

// The period that parks a timer: it neither fires nor is polled.
constexpr int32_t kTimerParkedPeriod = 2147483647;

// Appends *timer to the global timer array (growing it by at least 16
// entries); the timer then takes part in the native callback. A null timer,
// or one already on the array, is left alone.
RT_ENTRY void TimerArrayAppend(TimerRecord** timer) noexcept;

// The callback every native timer of the shell is started with: runs the
// action of the timer on the array whose native id is `id`. A timer whose
// period is parked does not fire; an unknown id does nothing.
RT_ENTRY void TimerNativeCallback(uint32_t id) noexcept;

// Number of timers on the global array; the timer at an index or null.
int32_t TimerArrayCount() noexcept;
TimerRecord* TimerArrayAt(int32_t index) noexcept;
