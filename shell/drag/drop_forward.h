// Drop targets of controls that have a native window of their own. OLE asks
// the window under the pointer for its target, so such a window would hide
// the drag from its view; its target forwards every call to the drop target
// of the view it lies in (found again at each drag enter), which routes the
// drag to the control under the point as it does for windowless controls.
#pragma once

#include <windows.h>

// Registers a forwarding target for `own` (a window inside a view's
// window). True when registered now or before; false when OLE refused or
// memory ran out (the control then gets drops only where OLE looks past
// its window).
bool DropForwardRegister(HWND own) noexcept;
// Unregisters the target of `own`, if any; every window that had one calls
// this before it goes.
void DropForwardRevoke(HWND own) noexcept;
// Unregisters the targets of every window inside `ancestor` (a view whose
// window is being destroyed takes its children along).
void DropForwardRevokeWithin(HWND ancestor) noexcept;
// The registered target of `own` (an IDropTarget*, borrowed), or null.
void* DropForwardTargetOf(HWND own) noexcept;
