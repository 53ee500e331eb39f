// The application's open windows as applications see them: their number,
// the n-th in front-to-back order, and the keyboard focus and native handle
// of a window or control object.
#pragma once

#include "core/objects/object.h"

// Number of views on the native window list that are not closed.
RT_ENTRY int32_t NativeWindowCountOpen() noexcept;
// The framework window of the index-th open view, front first, with a new
// reference; null for an index out of range. Windows of other processes and
// views not on the list are never looked into.
RT_ENTRY RuntimeObject* NativeWindowNth(int32_t index) noexcept;
// Gives a framework window (the object of a view) or control (the object
// of a control peer) the keyboard focus. Null or an object without a native
// side: nothing.
RT_ENTRY void WindowFocusSet(RuntimeObject* object) noexcept;
// Takes the keyboard focus away from every control.
RT_ENTRY void FocusClear() noexcept;
// The native handle of a framework window or control, or 0.
RT_ENTRY void* WindowHandleGet(RuntimeObject* object) noexcept;
// True once FocusClear took the focus from a control (cleared by reading).
bool FocusWasTakenConsume() noexcept;
// The process-wide byte that a control of a style-9 window was given the
// focus: set by the controls' focus setter, never cleared.
void StyleNineFocusMark() noexcept;
bool StyleNineFocusWasSet() noexcept;
