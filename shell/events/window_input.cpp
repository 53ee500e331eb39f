// The window's input and window events: the operations of UserWindowView
// that the message map calls for a top-level window.
#include <windows.h>

#include "core/strings/string_core.h"
#include "shell/app/shell_names.h"
#include "shell/drag/drag_package.h"
#include "shell/events/control_input.h"
#include "shell/keyboard/keyboard.h"
#include "shell/windows/user_window.h"
#include "shell/menus/menu_bar_hider.h"

namespace {

bool LowByte(int32_t value) { return (value & 0xFF) != 0; }

ShortRect ShortRectOf(const RECT& r) { return ShortRectMake(r.top, r.left, r.bottom, r.right); }

// Keeps the window alive across a handler that may close it (and so drop
// the view's reference).
class WindowHold {
 public:
  explicit WindowHold(RuntimeObject* window) : window_(window) { ObjectRetain(window_); }
  ~WindowHold() { ObjectRelease(window_); }
  WindowHold(const WindowHold&) = delete;
  WindowHold& operator=(const WindowHold&) = delete;

 private:
  RuntimeObject* window_;
};

template <typename Handler>
Handler HandlerOf(RuntimeObject* window, int event) {
  return window ? reinterpret_cast<Handler>(WindowEventHandler(window, event)) : nullptr;
}

using PlainHandler = int32_t (*)(RuntimeObject*);
using PointHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using WheelHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, int32_t, int32_t);
using TextHandler = int32_t (*)(RuntimeObject*, StringRecord*);

// Raises a handler of (window) and gives its result (0 without handler).
int32_t RaisePlain(RuntimeObject* window, int event) {
  auto h = HandlerOf<PlainHandler>(window, event);
  if (!h) return 0;
  WindowHold hold(window);
  return h(window);
}

int32_t RaisePoint(RuntimeObject* window, int event, int32_t x, int32_t y) {
  auto h = HandlerOf<PointHandler>(window, event);
  if (!h) return 0;
  WindowHold hold(window);
  return h(window, x, y);
}

// Raises a key event with `text` (taken over: borrowed by the handler,
// released here); true when the handler took it.
bool RaiseText(RuntimeObject* window, int event, StringRecord* text) {
  auto h = HandlerOf<TextHandler>(window, event);
  if (!h) {
    StringRelease(text);
    return false;
  }
  WindowHold hold(window);
  const bool taken = LowByte(h(window, text));
  StringRelease(text);
  return taken;
}

}  // namespace

bool UserWindowView::MouseDown(int32_t x, int32_t y, int32_t) noexcept {
  if (closed || !window) return false;
  if (WindowlessMouseDown(x, y, EventModifiersGet())) return true;
  if (closed || !window) return true;
  if (!HandlerOf<PointHandler>(window, kWindowEventMouseDown)) return false;
  const bool taken = LowByte(RaisePoint(window, kWindowEventMouseDown, x, y));
  if (closed) return true;
  if (!taken) return false;
  SetCapture(Handle());
  return true;
}

bool UserWindowView::MouseUp(int32_t x, int32_t y, int32_t) noexcept {
  if (PressRelease(x, y)) return true;
  if (GetCapture() == Handle() && Handle()) ReleaseCapture();
  if (closed || !window) return false;
  return LowByte(RaisePoint(window, kWindowEventMouseUp, x, y));
}

bool UserWindowView::MouseMove(int32_t x, int32_t y) noexcept {
  if (closed || !window) return false;
  if (pressControl) {
    if (Handle() && GetCapture() == Handle()) return PressDrag(x, y);
    PressForget();  // another window took the mouse: the press is over
  }
  if (Handle() && GetCapture() == Handle())
    return LowByte(RaisePoint(window, kWindowEventMouseDrag, x, y));
  // Armed again after every leave: a move over a control peer's own window
  // ends the view's tracking.
  if (!leaveArmed) {
    leaveArmed = 1;
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
    TrackMouseEvent(&track);
  }
  if (!mouseInside) {
    mouseInside = 1;
    RaisePlain(window, kWindowEventMouseEnter);
    if (closed || !window) return true;
  }
  TrackedMouseMove(x, y);
  return false;
}

void UserWindowView::MouseLeft() noexcept {
  leaveArmed = 0;
  if (!mouseInside || closed) return;
  // Onto one of the view's own child windows (a control peer) is no exit.
  POINT p;
  if (Handle() && GetCursorPos(&p)) {
    HWND under = WindowFromPoint(p);
    if (under && (under == Handle() || IsChild(Handle(), under))) return;
  }
  mouseInside = 0;
  if (ControlsMouseExit() && !closed && window) RaisePlain(window, kWindowEventMouseExit);
}

bool UserWindowView::MouseWheel(int32_t x, int32_t y, int32_t delta) noexcept {
  if (closed || !window) return false;
  // The message gives the point in screen coordinates; handlers get it
  // relative to the client area as for every other mouse event.
  POINT p{x, y};
  if (Handle()) ScreenToClient(Handle(), &p);
  const int32_t lines = -delta / WHEEL_DELTA;
  if (WheelOfferToControls(p.x, p.y, 0, lines)) return true;
  if (closed || !window) return true;
  auto h = HandlerOf<WheelHandler>(window, kWindowEventMouseWheel);
  if (!h) return false;
  RuntimeObject* w = window;
  WindowHold hold(w);
  return LowByte(h(w, p.x, p.y, 0, lines)) || closed;
}

bool UserWindowView::CharTyped(uint32_t code) noexcept {
  if (closed || !window) return false;
  if (code >= 128)
    return RaiseText(window, kWindowEventKeyDown, KeyTextOfCharacter(code)) || closed;
  if (WindowCharacterDispatch(this, uint8_t(code))) return true;
  if (closed || !window) return true;
  // What no handler took, the window does itself: Tab moves the focus on
  // (Shift+Tab back), Enter presses the default button, Escape the cancel
  // button.
  switch (code) {
    case 9: return WindowFocusStep(this, (EventModifiersGet() & kModifierShift) != 0);
    case 13: return WindowButtonPressByKey(this, false);
    case 27: return WindowButtonPressByKey(this, true);
    default: return false;
  }
}

bool UserWindowView::KeyReleased(uint32_t virtualKey) noexcept {
  if (closed || !window) return false;
  const uint32_t code = KeyCharacterOfVirtualKey(virtualKey);
  if (code == 0) return false;
  return RaiseText(window, kWindowEventKeyUp, KeyTextOfCharacter(code)) || closed;
}

void UserWindowView::Activated(bool active) noexcept {
  if (closed || !window) return;
  if (active)
    FocusRestoreOnActivate();
  else
    FocusSaveOnDeactivate();
  if (closed || !window) return;
  if (active) MenuBarActivationStep(window);
  RaisePlain(window, active ? kWindowEventActivate : kWindowEventDeactivate);
}

void UserWindowView::MovedNotify() noexcept {
  if (closed || !window) return;
  RECT r;
  // A minimised window sits far off screen with an empty client area; its
  // bounds are not the ones to restore.
  if (!IsIconic(Handle()) && BoundsRead(&r)) {
    if (UserWindowData* d = UserWindowOf(window)) d->requested = ShortRectOf(r);
  }
  RaisePlain(window, kWindowEventMoved);
}

void UserWindowView::Resized(bool live) noexcept {
  if (closed || !window) return;
  RECT r;
  UserWindowData* d = UserWindowOf(window);
  if (live) {
    // While the frame is dragged: the bounds follow only when the system
    // draws whole windows during the drag.
    BOOL full = FALSE;
    if (!SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &full, 0)) full = FALSE;
    if ((full || styleCode == 12) && d && BoundsRead(&r)) {
      d->requested = ShortRectOf(r);
      Relayout();
    }
    RaisePlain(window, kWindowEventResizing);
    return;
  }
  if (d && !IsIconic(Handle()) && BoundsRead(&r)) d->requested = ShortRectOf(r);
  Relayout();
  if (!closed && window && d && d->openedOnce) RaisePlain(window, kWindowEventResized);
}

namespace {

using DragHandler = int32_t (*)(RuntimeObject*, RuntimeObject*, int32_t);
using DragOverHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, RuntimeObject*, int32_t);

using PackageRead = DragPackageReadScope;

int32_t RaiseDrag(RuntimeObject* window, int event, RuntimeObject* package) {
  auto h = HandlerOf<DragHandler>(window, event);
  if (!h) return 0;
  PackageRead read(package);
  WindowHold hold(window);
  return h(window, package, read.action());
}

}  // namespace

bool UserWindowView::DragEntered(RuntimeObject* package) noexcept {
  if (closed || !window) return false;
  DragControlForget();  // a drag that ended without a word
  return LowByte(RaiseDrag(window, kWindowEventDragEnter, package));
}

bool UserWindowView::DragExited(RuntimeObject* package) noexcept {
  if (closed || !window) return false;
  if (!DragControlLeave(package)) return true;  // the view went away
  return LowByte(RaiseDrag(window, kWindowEventDragExit, package));
}

bool UserWindowView::DragOverAt(int32_t x, int32_t y, RuntimeObject* package) noexcept {
  if (closed || !window) return false;
  bool accepted = false;
  if (DragOverControls(x, y, package, &accepted)) return accepted;
  if (closed || !window) return false;
  auto h = HandlerOf<DragOverHandler>(window, kWindowEventDragOver);
  if (!h) return true;
  PackageRead read(package);
  WindowHold hold(window);
  return !LowByte(h(window, x, y, package, read.action()));
}

void UserWindowView::Dropped(RuntimeObject* package) noexcept {
  if (closed || !window || !package) return;
  if (DropOnControl(package) || closed || !window) return;
  RaiseDrag(window, kWindowEventDropObject, package);
}
