#include "core/threads/thread_services.h"

#include <windows.h>

#include "core/threads/thread.h"

namespace {
ThreadWaitFn g_waitSeam = nullptr;
}  // namespace

RT_ENTRY void CurrentThreadWait(int32_t milliseconds) noexcept {
  if (g_waitSeam) {
    g_waitSeam(milliseconds);
    return;
  }
  const ULONGLONG end = GetTickCount64() + ULONGLONG(milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    SchedulerYield(0);
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Other threads had their turn; sleep in short steps so that one that
    // becomes ready is not kept waiting long.
    const ULONGLONG left = end - now;
    Sleep(DWORD(left < 10 ? left : 10));
  }
}

ThreadWaitFn CurrentThreadWaitSeamSet(ThreadWaitFn wait) noexcept {
  ThreadWaitFn previous = g_waitSeam;
  g_waitSeam = wait;
  return previous;
}

RT_ENTRY RuntimeThread* RunningThreadGet() noexcept { return CurrentThreadGet(); }
