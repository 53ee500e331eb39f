// The shared service timer and the handler list it runs.
//
// One ServiceTimer (period 15 ticks, made on first need, never destroyed)
// runs, on each firing, the registered handler records (the last registered
// first), the run time's pending work, then the service poll (the open
// serial ports). Its users (handler records, serial ports) share one use
// count: when the last user goes the timer is parked (polling never finds it
// due); the next user un-parks it.
#pragma once

#include "core/timers/timer_record.h"

class HandlerRecord;

constexpr int32_t kServiceTimerPeriod = 15;

// Builds the shared service timer in 16 bytes of `memory`: period 15, last
// fire 0, a native timer started at once with TimerNativeCallback, and the
// timer appended to the array. Returns the timer (null for null memory).
// The first one built becomes the shared instance.
RT_ENTRY TimerRecord* ServiceTimerConstruct(void* memory) noexcept;
// The shared instance, or null before the first user.
TimerRecord* ServiceTimerGet() noexcept;
// What the service timer does on each firing.
RT_ENTRY void ServiceTimerAction() noexcept;

// A new user of the service timer: makes the timer on first need (a failed
// allocation leaves none; the next user tries again) and un-parks it when
// the count rises from 0 or below.
void ServiceTimerUseAdd() noexcept;
// A user goes: when the count drops to 0 or below the timer is parked.
void ServiceTimerUseRemove() noexcept;
// The shared use count.
int32_t ServiceTimerUseCount() noexcept;

// Appends the record to the handler list and adds a service-timer user.
// Null: nothing.
RT_ENTRY void HandlerListRegister(HandlerRecord* record) noexcept;
// Removes the last occurrence of the record from the handler list (a record
// not on it changes nothing there) and removes a service-timer user.
RT_ENTRY void HandlerListUnregister(HandlerRecord* record) noexcept;
// Runs every record of the handler list, the last registered first; a
// record may unregister records as it runs.
RT_ENTRY void HandlerListRun() noexcept;
int32_t HandlerListCount() noexcept;

// The service poll (the serial-port poll), run after the handler records.
// Null (the start) does nothing.
using ServiceTimerPoll = void (*)();
void ServiceTimerPollSet(ServiceTimerPoll poll) noexcept;
