#include "core/windows/window_services.h"

#include <windows.h>
#include <ole2.h>

namespace {
FrontWindowProvider g_frontWindow = nullptr;
// Per thread: OleInitialize must be balanced on its own thread, and a
// second call only adds a count we would never take back.
thread_local int t_comState = 0;  // 0 unknown, 1 ready, -1 refused
}  // namespace

RT_ENTRY void* FrontWindowHandleGet() noexcept { return g_frontWindow ? g_frontWindow() : nullptr; }

FrontWindowProvider FrontWindowProviderSet(FrontWindowProvider provider) noexcept {
  FrontWindowProvider previous = g_frontWindow;
  g_frontWindow = provider;
  return previous;
}

RT_ENTRY void NativeFocusSet(void* window) noexcept { SetFocus(static_cast<HWND>(window)); }

RT_ENTRY RtBool ComInitialise() noexcept {
  if (t_comState == 0) {
    const HRESULT hr = OleInitialize(nullptr);
    // S_FALSE: already initialised on this thread, which is as good.
    t_comState = SUCCEEDED(hr) ? 1 : (hr == RPC_E_CHANGED_MODE ? 1 : -1);
  }
  return RtBoolOf(t_comState == 1);
}
