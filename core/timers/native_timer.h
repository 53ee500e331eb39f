// Native timers: a callback run by the platform every period.
//
// Timers are thread timers (no window): they fire only while the thread
// that started them pumps its messages (GetMessage/PeekMessage +
// DispatchMessage). Periods are framework ticks (core/timers/tick_clock.h),
// converted to milliseconds for the platform.
#pragma once

#include "core/base/api.h"

// Called with the id that NativeTimerStart returned.
using NativeTimerCallback = void (*)(uint32_t id);

// Starts a timer that runs `callback` (id) every `period` ticks (a period
// below 1 runs it as often as the platform allows) until NativeTimerStop (id). `reserved` is 0.
// Returns the timer id, 0 when no timer could be made or the callback is null.
RT_ENTRY uint32_t NativeTimerStart(NativeTimerCallback callback, int32_t period,
                                   int32_t reserved) noexcept;
// Stops the timer; unknown ids and 0 are ignored.
RT_ENTRY void NativeTimerStop(uint32_t id) noexcept;
