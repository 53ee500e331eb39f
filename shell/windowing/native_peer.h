// Native peers and the windowing services.
//
// Design
// - Every native window the library makes belongs to a NativePeer: a C++
//   object whose pointer sits in the window's first extra word (window
//   word 0, SetWindowLongPtrW), which the window procedure reads to hand
//   each message to the peer. Two window classes, registered once per
//   process on first need: kViewWindowClassName (17 characters) for
//   top-level views (WindowView), kPeerWindowClassName for the library's
//   own child peers (ControlPeer). Views are told from foreign windows by
//   that exact class name (NativeWindowIsView). Native controls of the
//   system classes (BUTTON, LISTBOX, the tab control) are child windows of
//   a peer and report to it through WM_COMMAND/WM_NOTIFY; their factories
//   come with the controls that use them.
// - Native kinds: the peer's `kind` word is the framework's control kind
//   (0 = the library's own custom-drawn child); the window class and style
//   follow from it in the factory that makes the control.
// - The message map (NativePeer::OnMessage turns messages into virtual
//   operations; what an operation does not handle goes to DefWindowProcW):
//     WM_CLOSE -> CloseRequested            WM_SIZE/WM_SIZING/WM_EXITSIZEMOVE
//     WM_ACTIVATE -> Activated                   -> Resized (live flag)
//     WM_SETFOCUS/WM_KILLFOCUS -> FocusGained/FocusLost
//     WM_LBUTTON/RBUTTONDOWN -> MouseDown (MouseDownActive set around it)
//     WM_*BUTTONUP -> MouseUp, WM_MOUSEMOVE -> MouseMove
//     WM_KEYDOWN -> KeyDown, WM_CHAR (code < 128 too) -> CharTyped,
//     WM_KEYUP -> KeyReleased
//     WM_PAINT -> Paint, WM_CONTEXTMENU -> ContextMenu, WM_MOUSEWHEEL -> MouseWheel
//     WM_MOUSELEAVE -> MouseLeft
//     WM_GETMINMAXINFO -> SizeLimits, WM_SETCURSOR -> CursorWanted
//     WM_VSCROLL/WM_HSCROLL of the window's own bars -> ScrollRequested,
//     of a scroll-bar control -> the control's NativeChildTarget
//     WM_COMMAND from a menu -> MenuCommand (the menu builder's dispatch),
//     from a child control -> ChildCommand, then the control's own
//     NativeChildTarget; WM_NOTIFY -> the control's target;
//     WM_INITMENUPOPUP -> MenuPopupOpening (the states brought up to date)
//     WM_NCDESTROY -> the peer lets go of its handle (NativeDestroyed).
//   The event modifiers of each input message are kept (EventModifiersGet).
// - Ticks to milliseconds: every period handed to the platform goes through
//   TicksToMilliseconds (a tick is a sixtieth of a second).
// - Menus: the builder makes an HMENU tree from a NativeMenuNode tree; each
//   leaf item gets a command id from a process-wide table (ids from
//   kFirstMenuCommandId up, freed when their menu is destroyed); WM_COMMAND
//   with such an id hands the item to the menu dispatch hook.
// - Everything runs on the main thread; nothing is locked. Modal loops
//   (MessageLoopRunModal) pump the same queue, so timers keep firing.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"

class WindowView;

// What a child control of a system class (a button, a list box, the tab
// control) reports to: its parent peer hands the control's WM_COMMAND and
// WM_NOTIFY to the target recorded on the control (NativeChildTargetSet).
class NativeChildTarget {
 public:
  virtual ~NativeChildTarget() = default;
  // A WM_COMMAND notification code of the control; true when handled.
  virtual bool ChildCommand(uint32_t code) noexcept = 0;
  // A WM_NOTIFY of the control; true with *result when handled.
  virtual bool ChildNotify(const NMHDR* header, LRESULT* result) noexcept = 0;
  // A WM_VSCROLL/WM_HSCROLL of a scroll-bar control with its request code
  // (SB_*); true when handled. Default: not handled.
  virtual bool ChildScroll(bool vertical, uint32_t code) noexcept {
    (void)vertical, (void)code;
    return false;
  }
};
// Records (or with null, forgets) the target of a child control.
void NativeChildTargetSet(HWND control, NativeChildTarget* target) noexcept;
NativeChildTarget* NativeChildTargetGet(HWND control) noexcept;

// The Mac modifier bits of the last input message (256 command (the Windows
// key is not used: control), 512 shift, 2048 option (alt), 4096 control).
uint32_t EventModifiersGet() noexcept;
// Reads the keyboard state into the modifier bits and keeps them.
uint32_t EventModifiersCapture() noexcept;
// Replaces the kept modifier bits (input injected by the library itself and
// tests that stand in for a message).
void EventModifiersSet(uint32_t bits) noexcept;

// 1 while the mouse-down operation of a window or control peer runs.
extern uint8_t MouseDownActive;

// Base of every object that owns a native window of the library.
class NativePeer {
 public:
  NativePeer() noexcept = default;
  NativePeer(const NativePeer&) = delete;
  NativePeer& operator=(const NativePeer&) = delete;
  // Destroys the native window when it still exists.
  virtual ~NativePeer();

  // The native window (null before it is made and after it is gone).
  HWND Handle() const noexcept { return hwnd_; }
  // The handle as the framework asks for it (views and control peers alike).
  virtual void* WindowViewHandleGet() noexcept { return hwnd_; }

  // Every message of the window; the default maps it (see the design above)
  // and sends what is left to DefWindowProcW.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // The operations of the message map. Each returns true when it handled
  // the message (the default behaviour is then skipped).
  virtual bool CloseRequested() noexcept { return false; }
  virtual void Activated(bool active) noexcept { (void)active; }
  virtual void Resized(bool live) noexcept { (void)live; }
  virtual void FocusGained() noexcept {}
  virtual void FocusLost() noexcept {}
  virtual bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept;
  virtual bool MouseUp(int32_t x, int32_t y, int32_t button) noexcept;
  virtual bool MouseMove(int32_t x, int32_t y) noexcept;
  virtual bool MouseWheel(int32_t x, int32_t y, int32_t delta) noexcept;
  virtual bool KeyDown(uint32_t virtualKey) noexcept;
  virtual bool CharTyped(uint32_t code) noexcept;
  // WM_KEYUP with the virtual key; true when handled. Base: not handled.
  virtual bool KeyReleased(uint32_t virtualKey) noexcept { (void)virtualKey; return false; }
  virtual bool Paint(HDC dc, const RECT& dirty) noexcept;
  virtual bool ContextMenu(int32_t screenX, int32_t screenY) noexcept;
  virtual bool SizeLimits(MINMAXINFO* info) noexcept;
  virtual bool CursorWanted() noexcept { return false; }
  // The mouse left the window (WM_MOUSELEAVE, after TrackMouseEvent).
  virtual void MouseLeft() noexcept {}
  virtual bool ChildCommand(HWND child, uint32_t code, uint32_t id) noexcept;
  // A request of the window's own vertical or horizontal scroll bar (the
  // SB_* code; the thumb's 32-bit position is the bar's SIF_TRACKPOS).
  // True when handled. Base: not handled.
  virtual bool ScrollRequested(bool vertical, uint32_t code) noexcept {
    (void)vertical, (void)code;
    return false;
  }
  // The native window is gone (WM_NCDESTROY); the handle is already null.
  virtual void NativeDestroyed() noexcept {}

  // The peer of a window of the library's classes, or null.
  static NativePeer* FromHandle(HWND window) noexcept;

 protected:
  // Makes the native window of one of the library's classes with this peer
  // in its window word. False when the platform refused.
  bool CreateNative(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId) noexcept;
  // Destroys the native window now (NativeDestroyed runs).
  void DestroyNative() noexcept;

 private:
  friend LRESULT CALLBACK NativePeerWindowProc(HWND, UINT, WPARAM, LPARAM);
  HWND hwnd_ = nullptr;
};

// Registers the library's window classes (once). False when the platform
// refused; later calls try again.
bool NativeWindowClassesRegister() noexcept;

// True when `window` is a view of this process (exact class-name match); the
// view then goes to *out (may be null). Windows of other processes are
// never views, whatever their class.
bool NativeWindowIsView(HWND window, WindowView** out) noexcept;

// ---- The message loop ---------------------------------------------------------------

// Dispatches every message waiting in the thread's queue, then returns.
void MessageLoopProcessPending() noexcept;
// Pumps messages until *done becomes true or WM_QUIT arrives (which is
// posted again for the outer loop); waits for messages in between, so timers
// and other windows are served re-entrantly. Returns false on WM_QUIT.
bool MessageLoopRunModal(const volatile bool* done) noexcept;

// ---- Clipboard --------------------------------------------------------------------

// Puts `count` UTF-16 units on the clipboard as CF_UNICODETEXT (replacing
// its content). False when the clipboard could not be opened or filled.
bool ClipboardTextSet(const char16_t* units, int32_t count) noexcept;
// True when the clipboard holds text.
bool ClipboardHasText() noexcept;
