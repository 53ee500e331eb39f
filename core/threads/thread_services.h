// Thread services the upper layers use: waiting on the running framework
// thread, the thread records and the frame records of stops.
#pragma once

#include "core/base/api.h"

class RuntimeThread;

// Waits `milliseconds` (a negative count counts as 0) on the running
// framework thread, letting the other framework threads run meanwhile; a
// count of 0 yields once.
RT_ENTRY void CurrentThreadWait(int32_t milliseconds) noexcept;
// Test seam: replaces the wait (null: the real one). Returns the previous.
using ThreadWaitFn = void (*)(int32_t milliseconds);
ThreadWaitFn CurrentThreadWaitSeamSet(ThreadWaitFn wait) noexcept;

// The thread record the scheduler runs now (the same as CurrentThreadGet
// while only one Windows thread runs framework code).
RT_ENTRY RuntimeThread* RunningThreadGet() noexcept;
