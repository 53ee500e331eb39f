// The shared service timer of the application shell: period 15, its action
// the service poll (the serial-port poll and the handler records).
#pragma once

#include "core/timers/timer_record.h"

constexpr int32_t kServiceTimerPeriod = 15;

// Builds the shared service timer in 16 bytes of `memory`: period 15, last
// fire 0, a native timer started at once with TimerNativeCallback, and the
// timer appended to the array. Returns the timer (null for null memory).
// Its action runs the service poll (ServiceTimerPollSet).
RT_ENTRY TimerRecord* ServiceTimerConstruct(void* memory) noexcept;

// The work the service timer does on each firing (the serial-port poll).
// Null (the start) does nothing.
using ServiceTimerPoll = void (*)();
void ServiceTimerPollSet(ServiceTimerPoll poll) noexcept;
