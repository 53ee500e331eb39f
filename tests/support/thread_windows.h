// How many top-level windows the test's thread owns: a call that must
// leave no window behind (a popup's owner, a dialog) shows as no change.
#pragma once

#include <windows.h>

inline BOOL CALLBACK ThreadWindowCount(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

inline int ThreadWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &ThreadWindowCount, reinterpret_cast<LPARAM>(&count));
  return count;
}
