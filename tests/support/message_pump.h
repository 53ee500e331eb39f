// Runs the thread's messages for a while: native timers fire only from them.
#pragma once

#include <windows.h>

#include <cstdint>

// Dispatches the thread's messages for `ms` milliseconds.
inline void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  while (int32_t(end - GetTickCount()) > 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
}
