// The base of top-level views and the list of native windows.
//
// A WindowView is the native side of one framework window: it owns the
// top-level HWND (class kViewWindowClassName) and knows its framework window
// (userWindow, not counted: the framework window owns the view). Every view
// is on the native window list from construction to destruction; the list
// and the window enumeration serve the close-all pass of the application and
// the window count and n-th window services.
#pragma once

#include "core/objects/object.h"
#include "shell/windowing/native_peer.h"

class ControlPeer;

class WindowView : public NativePeer {
 public:
  // Joins the native window list; no native window yet (Open makes it).
  WindowView() noexcept;
  // Leaves the list; destroys the native window when it is still there.
  ~WindowView() override;

  // Makes the native window: `title` (UTF-16, NUL-terminated, may be null),
  // the framework style code, client bounds in screen coordinates, an owner
  // (or null). Shown when `visible`. False when the platform refused.
  bool Open(const char16_t* title, int32_t styleCode, const RECT& clientBounds, HWND owner,
            bool visible) noexcept;

  // Win32 styles for a framework style code (document windows and the
  // dialog-like codes; a derived view may choose otherwise).
  virtual void NativeStyles(int32_t styleCode, DWORD* style, DWORD* exStyle) const noexcept;
  // The styles the base view gives a style code.
  static void DefaultNativeStyles(int32_t styleCode, DWORD* style, DWORD* exStyle) noexcept;
  // Turns client bounds into window bounds for the style code, in place.
  void RectAdjust(RECT* rect, int32_t styleCode) const noexcept;
  // The client area in screen coordinates; false without a native window.
  bool BoundsRead(RECT* out) const noexcept;
  // Lays the window's content out again (derived views).
  virtual void Relayout() noexcept {}
  // Brings the window to the front and activates it.
  void ActivationStep() noexcept;
  // Shows the window modally: every other view of the thread is disabled
  // while messages are pumped until the window is finished. Returns false
  // when the window could not be shown.
  bool RunModal() noexcept;

  // Asks the framework window whether it refuses to close (the
  // cancel-close event with appQuitting). Base: no refusal.
  virtual bool CancelCloseRaise(bool appQuitting) noexcept;
  // Closes the window for the application's close-all: true when it closed.
  // Base: finishes the view.
  virtual bool CloseFromApplication() noexcept;
  // Ends the view's native side: the native window is destroyed at once
  // (a finished view never blocks a close-all), closed = 1 and the
  // framework window is forgotten.
  void Finish() noexcept;

  // WM_CLOSE: asks CancelCloseRaise (false), then CloseFromApplication.
  bool CloseRequested() noexcept override;

  RuntimeObject* userWindow = nullptr;  // the framework window, not counted
  int32_t styleCode = 0;
  uint8_t closed = 0;                   // 1 once finished
  ControlPeer* focusedPeer = nullptr;   // this window's focused peer
  WindowView* next = nullptr;           // native window list, newest first
  bool modalDone_ = false;
};

// Head of the native window list (newest first) and its length.
WindowView* NativeWindowListHead() noexcept;
int32_t NativeWindowListCount() noexcept;

// Calls callback(window, view or null, context) for every top-level window
// of the thread's desktop (EnumWindows order: front first); with
// `childrenOf` not null, for its child windows instead (EnumChildWindows).
// Returns false when a callback returned false (which stops the walk).
using NativeWindowVisitor = bool (*)(HWND window, WindowView* view, void* context);
bool NativeWindowEnumerate(NativeWindowVisitor visitor, void* context,
                           HWND childrenOf = nullptr) noexcept;

// The frontmost open view (the first in the platform's Z order, preferring
// a visible one), or null.
WindowView* FrontWindowView() noexcept;
