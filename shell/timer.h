// Timers of the application shell: the timer record, the global timer
// array, the shared native callback and the service timer.
#pragma once

#include "core/api.h"

// A timer: {operation table, native timer id (0 = polled), last fire time,
// period in timer units}. Derived timers supply the action. Destroying a
// timer stops its native timer and takes it off the global timer array.
class TimerRecord {
 public:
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

// The period that parks the service timer.
constexpr int32_t kTimerParkedPeriod = 2147483647;
constexpr int32_t kServiceTimerPeriod = 15;

// Appends *timer to the global timer array (growing it by at least 16
// entries); the timer then takes part in the native callback. A null timer,
// or one already on the array, is left alone.
RT_ENTRY void TimerArrayAppend(TimerRecord** timer) noexcept;

// The callback every native timer of the shell is started with: runs the
// action of the timer on the array whose native id is `id`. A timer whose
// period is parked does not fire; an unknown id does nothing.
RT_ENTRY void TimerNativeCallback(uint32_t id) noexcept;

// Builds the shared service timer in 16 bytes of `memory`: period 15, last
// fire 0, a native timer started at once with TimerNativeCallback, and the
// timer appended to the array. Returns the timer (null for null memory).
// Its action runs the service poll (ServiceTimerPollSet).
RT_ENTRY TimerRecord* ServiceTimerConstruct(void* memory) noexcept;

// Number of timers on the global array; the timer at an index or null.
int32_t TimerArrayCount() noexcept;
TimerRecord* TimerArrayAt(int32_t index) noexcept;

// The work the service timer does on each firing (the serial-port poll).
// Null (the start) does nothing.
using ServiceTimerPoll = void (*)();
void ServiceTimerPollSet(ServiceTimerPoll poll) noexcept;
