// The menu bar hider: while a window that does not show its menu bar is in
// front, its menu bar is taken off and the taskbar hidden; both come back
// when a window that shows its menu bar comes to the front, when the last
// window closes, and at exit (a node of the exit-cleanup list restores).
//
// The hider remembers one window and the menu it took from it. Restoring
// always gives the menu back to that window (active or not) and then
// forgets both, so hiding for another window afterwards works; a
// remembered window that is destroyed is forgotten with its menu.
#pragma once

#include <windows.h>

#include "core/objects/object.h"
#include "core/startup/exit_cleanup.h"

// The taskbar's window class.
inline constexpr wchar_t kTaskbarWindowClassName[] = L"Shell_TrayWnd";

// Hides the taskbar and takes the menu off the active window (the frame
// window in MDI frame mode), keeping the window's client area below where
// the menu was. Returns at once while the hider is active.
RT_ENTRY void MenuBarHide() noexcept;
// Clears the hidden mark; when the hider is active, restores everything.
RT_ENTRY void MenuBarRestoreOnClose() noexcept;
// The hider's exit-cleanup node: made (at the head of the exit-cleanup
// list) when there is none, and returned; the hider owns it.
RT_ENTRY ExitCleanupNode* MenuBarHiderNodeNew() noexcept;
// Ends the hider's node: everything is restored (the menu given back to
// its window, the taskbar shown) and the node leaves the list. Another
// node or null does nothing.
RT_ENTRY void MenuBarHiderRestore(ExitCleanupNode* node) noexcept;
// The hidden mark (a window asked for the menu bar to be hidden) and the
// hider's state, for the callers and tests.
bool MenuBarHiddenMarked() noexcept;
void MenuBarHiddenMark() noexcept;
bool MenuBarHiderActive() noexcept;
HWND MenuBarHiderSavedWindow() noexcept;

// The menu-bar step of activating `window` (a framework window) outside
// MDI frame mode: restore when it shows its menu bar, else mark and hide.
void MenuBarActivationStep(RuntimeObject* window) noexcept;
// After a window closed: the same step for the front window that remains,
// or the end of the hider when none remains.
void MenuBarAfterWindowClosed() noexcept;
// A native window goes: the hider forgets it when it is the saved one.
void MenuBarHiderWindowGone(HWND window) noexcept;
// The menu bar kept for a window was rebuilt while the hider held it off:
// the hider gives back the new one.
void MenuBarHiderMenuReplaced(HMENU old, HMENU fresh) noexcept;
