// The window services the lower layers reach: the front window (which owns
// their dialogs), the keyboard focus and COM set-up. The shell keeps the
// window list and fills the front-window provider at start-up.
#pragma once

#include "core/base/api.h"

// The native handle (HWND) of the application's front window, or null when
// it has none (or before the shell installed its provider).
RT_ENTRY void* FrontWindowHandleGet() noexcept;
using FrontWindowProvider = void* (*)();
// Installs the provider (null: none); returns the previous one.
FrontWindowProvider FrontWindowProviderSet(FrontWindowProvider provider) noexcept;

// Gives the native window or control `window` (an HWND) the keyboard focus;
// null takes the focus away from every window of the thread.
RT_ENTRY void NativeFocusSet(void* window) noexcept;

// Prepares COM (apartment-threaded, with OLE's clipboard and drag and drop)
// on the calling thread before COM objects are made. Idempotent per thread;
// returns true when COM is usable on the thread.
RT_ENTRY RtBool ComInitialise() noexcept;
