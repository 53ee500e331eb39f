// The window view's input to its controls: the tracked mouse move with
// the controls' enter, move and exit events and their cursors, the wheel
// offered to the child peers, the character walk over the active windows,
// the close events, and the focus kept across deactivation.
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "shell/app/shell_names.h"
#include "shell/events/control_input.h"
#include "shell/windowing/native_controls.h"
#include "shell/windows/retained_entries.h"
#include "shell/windows/user_window.h"

namespace {

void* NoCursor(RuntimeObject*) { return nullptr; }
void NoEvent(RuntimeObject*) {}
void NoMove(RuntimeObject*, int32_t, int32_t) {}
bool NoBounds(RuntimeObject*, ShortRect*, RuntimeObject**) { return false; }
const ControlInputServices kNeutral = {&NoCursor, &NoEvent, &NoMove, &NoEvent, &NoBounds};
ControlInputServices g_input = kNeutral;
void* g_controlCursor = nullptr;

// A handler may close any window or control, and with it drop the last
// reference the table held: the walk holds its own.
void CollectControls(RuntimeObject* window, RetainedObjects* out) {
  DynArray words{};
  ControlTreeCollectControls(window, &words);
  out->Take(&words);
}

// Keeps the view (and its window) for a walk that calls handlers: a
// closed view is deleted when the outermost user is done with it, which
// may be this walk when it was not called from the window procedure.
class ViewHold {
 public:
  explicit ViewHold(UserWindowView* view) : view_(view), window_(view->window) {
    ++view_->messageDepth;
    ObjectRetain(window_);
  }
  ~ViewHold() {
    ObjectRelease(window_);
    if (--view_->messageDepth == 0 && view_->closed && !view_->window) delete view_;
  }
  ViewHold(const ViewHold&) = delete;
  ViewHold& operator=(const ViewHold&) = delete;

 private:
  UserWindowView* view_;
  RuntimeObject* window_;
};

bool Gone(const UserWindowView* view) { return view->closed || !view->window; }

// The rectangle in which a peer takes the mouse.
ShortRect HitBounds(ControlPeer* peer) {
  ShortRect r = peer->bounds;
  if (peer->sink) peer->sink->HitBoundsAdjust(peer, &r);
  return r;
}

bool Inside(const ShortRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The peer of a control when it is shown and takes the point.
ControlPeer* PeerUnder(RuntimeObject* control, int32_t x, int32_t y) {
  ControlPeer* peer = WindowControlServicesGet().peerOf(control);
  if (!peer || peer->closed || !peer->VisibleQuery()) return nullptr;
  return Inside(HitBounds(peer), x, y) ? peer : nullptr;
}

// Showing a cursor is a round trip to the window system: it is shown
// only when the control's cursor differs from the one shown.
void CursorShow(ControlPeer* peer, void* cursor) {
  if (cursor == g_controlCursor) return;
  g_controlCursor = cursor;
  peer->Cursor(cursor);
}

void ExitControl(RuntimeObject* control, ControlPeer* peer) {
  peer->mouseInside = 0;
  CursorShow(peer, nullptr);
  g_input.mouseExit(control);
}

using TextHandler = int32_t (*)(RuntimeObject*, StringRecord*);
using PlainHandler = int32_t (*)(RuntimeObject*);
using PointHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);

void RaiseWindowPlain(RuntimeObject* window, int event) {
  if (auto h = reinterpret_cast<PlainHandler>(WindowEventHandler(window, event))) h(window);
}

}  // namespace

void ControlInputServicesSet(const ControlInputServices* services) noexcept {
  g_input = services ? *services : kNeutral;
}
const ControlInputServices& ControlInputServicesGet() noexcept { return g_input; }
void* ControlCursorCurrent() noexcept { return g_controlCursor; }
void ControlCursorCurrentSet(void* cursor) noexcept { g_controlCursor = cursor; }

void UserWindowView::TrackedMouseMove(int32_t x, int32_t y) noexcept {
  if (Gone(this)) return;
  ViewHold hold(this);
  RuntimeObject* w = window;
  RetainedObjects controls;
  CollectControls(w, &controls);
  const auto& list = controls.list;
  // First the controls the point left, so that their exits come before
  // any enter.
  for (size_t i = list.size(); i-- > 0;) {
    ControlPeer* peer = WindowControlServicesGet().peerOf(list[i]);
    if (!peer || !peer->mouseInside || PeerUnder(list[i], x, y)) continue;
    ExitControl(list[i], peer);
    if (Gone(this)) return;
  }
  // Every control under the point gets the events, not only the topmost:
  // a container and the control inside it both see the mouse.
  for (size_t i = list.size(); i-- > 0;) {
    ControlPeer* peer = PeerUnder(list[i], x, y);
    if (!peer) continue;
    if (!peer->mouseInside) {
      peer->mouseInside = 1;
      CursorShow(peer, g_input.cursorOf(list[i]));
      g_input.mouseEnter(list[i]);
      if (Gone(this)) return;
      peer = WindowControlServicesGet().peerOf(list[i]);
      if (!peer) continue;
    }
    const int32_t cx = x - peer->bounds.left, cy = y - peer->bounds.top;
    peer->TrackedPointSet(cx, cy);
    g_input.mouseMove(list[i], cx, cy);
    if (Gone(this)) return;
  }
  if (auto h = reinterpret_cast<PointHandler>(WindowEventHandler(w, kWindowEventMouseMove)))
    h(w, x, y);
}

bool UserWindowView::ControlsMouseExit() noexcept {
  if (Gone(this)) return false;
  ViewHold hold(this);
  RetainedObjects controls;
  CollectControls(window, &controls);
  const auto& list = controls.list;
  for (size_t i = list.size(); i-- > 0;) {
    ControlPeer* peer = WindowControlServicesGet().peerOf(list[i]);
    if (!peer || !peer->mouseInside) continue;
    ExitControl(list[i], peer);
    if (Gone(this)) return false;
  }
  return true;
}

bool UserWindowView::WheelOfferToControls(int32_t x, int32_t y, int32_t dx, int32_t dy) noexcept {
  if (Gone(this)) return false;
  ViewHold hold(this);
  RetainedObjects controls;
  CollectControls(window, &controls);
  const auto& list = controls.list;
  for (size_t i = list.size(); i-- > 0;) {
    ControlPeer* peer = PeerUnder(list[i], x, y);
    // Only the view's own children: a container's peer passes the wheel on
    // to what it holds.
    if (!peer || peer->ParentPeerGet() || ControlPeerWindowGet(peer) != this) continue;
    const int32_t cx = x - peer->bounds.left, cy = y - peer->bounds.top;
    if (peer->sink) {
      peer->EventBegin();
      const bool taken = peer->sink->MouseWheel(peer, cx, cy, dx, dy);
      if (peer->EventEnd() || taken || Gone(this)) return true;
    }
    if (peer->MouseWheelOffer(cx, cy, dx, dy)) return true;
    if (Gone(this)) return true;
  }
  return false;
}

namespace {

// The press's capture is on the view's window or on the window of a peer
// inside it that shows the control holding the press.
void PressCaptureRelease(UserWindowView* view) {
  HWND own = view->Handle();
  HWND captured = GetCapture();
  if (own && captured && (captured == own || IsChild(own, captured))) ReleaseCapture();
}

// The one press walk: for the view's own window (host null) and for a peer
// with a native window of its own, which shows the windowless controls
// nested in it.
bool PressOffer(UserWindowView* view, ControlPeer* host, int32_t x, int32_t y,
                uint32_t modifiers) {
  view->PressForget();
  if (Gone(view)) return false;
  ViewHold hold(view);
  RetainedObjects controls;
  CollectControls(view->window, &controls);
  const auto& list = controls.list;
  const WindowControlServices& services = WindowControlServicesGet();
  // The candidates, topmost first: a control nested in another lies over
  // it; among the rest the later in the walk lies over the earlier.
  std::vector<std::pair<int32_t, RuntimeObject*>> under;
  for (size_t i = list.size(); i-- > 0;) {
    ControlPeer* peer = services.peerOf(list[i]);
    // Peers with a window of their own get their presses from it, and a
    // peer lying under one of those gets them through that window.
    if (!peer || peer->closed || peer->Handle() || !peer->visible) continue;
    if (WindowlessPeerHost(peer) != host || !Inside(HitBounds(peer), x, y)) continue;
    try {
      under.emplace_back(ControlPeerDepth(peer), list[i]);
    } catch (...) {
      return false;
    }
  }
  std::stable_sort(under.begin(), under.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& candidate : under) {
    RuntimeObject* control = candidate.second;
    // An earlier handler may have closed or hidden it.
    ControlPeer* peer = services.peerOf(control);
    if (!peer || peer->closed || peer->Handle() || !peer->visible) continue;
    const bool taken = peer->MouseDownAt(x, y, modifiers);
    if (Gone(view) || (host && host->closed)) return true;
    if (!taken) continue;
    // Taken, or the peer went away during its handler: only a peer that is
    // still the control's gets the rest of the press.
    ControlPeer* now = services.peerOf(control);
    HWND holder = host ? host->Handle() : view->Handle();
    if (now && now == peer && !now->closed && holder) {
      ObjectRetain(control);
      view->pressControl = control;
      // The peer's own capture cannot hold the mouse (it has no window):
      // the window that shows it holds it for the peer.
      SetCapture(holder);
    }
    return true;
  }
  return false;
}

UserWindowView* HostView(ControlPeer* host) {
  return host ? dynamic_cast<UserWindowView*>(ControlPeerWindowGet(host)) : nullptr;
}

// The view whose press `host`'s window holds, or null.
UserWindowView* PressHeldBy(ControlPeer* host) {
  UserWindowView* view = HostView(host);
  if (!view || !view->pressControl || !host->Handle() || GetCapture() != host->Handle())
    return nullptr;
  return view;
}

}  // namespace

ControlPeer* WindowlessPeerHost(const ControlPeer* peer) noexcept {
  for (ControlPeer* p = peer ? peer->parent : nullptr; p; p = p->parent)
    if (p->Handle()) return p;
  return nullptr;
}

bool WindowlessPressOffer(ControlPeer* host, int32_t x, int32_t y, uint32_t modifiers) noexcept {
  UserWindowView* view = HostView(host);
  if (!view || !host->Handle()) return false;
  return PressOffer(view, host, x, y, modifiers);
}

bool WindowlessPressDrag(ControlPeer* host, int32_t x, int32_t y) noexcept {
  UserWindowView* view = PressHeldBy(host);
  return view && view->PressDrag(x, y);
}

bool WindowlessPressRelease(ControlPeer* host, int32_t x, int32_t y) noexcept {
  UserWindowView* view = PressHeldBy(host);
  return view && view->PressRelease(x, y);
}

bool UserWindowView::WindowlessMouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  return PressOffer(this, nullptr, x, y, modifiers);
}

bool UserWindowView::PressDrag(int32_t x, int32_t y) noexcept {
  RuntimeObject* control = pressControl;
  if (!control) return false;
  if (Gone(this)) return true;
  ViewHold hold(this);
  ObjectRetain(control);
  ControlPeer* peer = WindowControlServicesGet().peerOf(control);
  if (peer && !peer->closed) peer->MouseDragAt(x, y);
  ObjectRelease(control);
  return true;
}

bool UserWindowView::PressRelease(int32_t x, int32_t y) noexcept {
  RuntimeObject* control = pressControl;
  if (!control) return false;
  pressControl = nullptr;
  PressCaptureRelease(this);
  if (!Gone(this)) {
    ViewHold hold(this);
    ControlPeer* peer = WindowControlServicesGet().peerOf(control);
    if (peer && !peer->closed) {
      if (CapturePeer() == peer) CapturePeerSet(nullptr);
      peer->MouseUpAt(x, y);
    }
  }
  ObjectRelease(control);
  return true;
}

void UserWindowView::PressForget() noexcept {
  RuntimeObject* control = pressControl;
  if (!control) return;
  pressControl = nullptr;
  if (ControlPeer* peer = WindowControlServicesGet().peerOf(control))
    if (CapturePeer() == peer) CapturePeerSet(nullptr);
  PressCaptureRelease(this);
  ObjectRelease(control);
}

namespace {

// The peer of a control when it is shown (a peer without a window of its
// own by its visible byte) and takes the point.
ControlPeer* ShownPeerUnder(RuntimeObject* control, int32_t x, int32_t y) {
  ControlPeer* peer = WindowControlServicesGet().peerOf(control);
  if (!peer || peer->closed) return nullptr;
  if (peer->Handle() ? !peer->VisibleQuery() : !peer->visible) return nullptr;
  return Inside(HitBounds(peer), x, y) ? peer : nullptr;
}

}  // namespace

bool UserWindowView::DragOverControls(int32_t x, int32_t y, RuntimeObject* package,
                                      bool* accepted) noexcept {
  *accepted = false;
  if (Gone(this)) return true;
  ViewHold hold(this);
  const WindowControlServices& services = WindowControlServicesGet();
  RuntimeObject* target = nullptr;
  {
    RetainedObjects controls;
    CollectControls(window, &controls);
    // The topmost: a control nested in another lies over it; among the
    // rest the later in the walk.
    int32_t deepest = -1;
    for (size_t i = controls.list.size(); i-- > 0;) {
      ControlPeer* peer = ShownPeerUnder(controls.list[i], x, y);
      if (!peer || !peer->DragTakes(x - peer->bounds.left, y - peer->bounds.top, package))
        continue;
      const int32_t depth = ControlPeerDepth(peer);
      if (depth > deepest) {
        deepest = depth;
        target = controls.list[i];
      }
    }
    ObjectRetain(target);  // past the walk's own hold
  }
  if (target != dragControl) {
    if (!DragControlLeave(package) || Gone(this)) {
      ObjectRelease(target);
      return true;
    }
    dragControl = target;  // takes the reference
    if (ControlPeer* peer = target ? services.peerOf(target) : nullptr; peer && peer->sink) {
      DragPackageReadScope read(package);
      peer->EventBegin();
      peer->sink->DragEnter(peer, package);
      if (peer->EventEnd() || Gone(this)) return true;
    }
  } else {
    ObjectRelease(target);
  }
  if (!dragControl) return false;
  ControlPeer* peer = services.peerOf(dragControl);
  // Closed by its own drag enter: refused here, and the next move finds
  // what lies under the point now.
  if (!peer || peer->closed) return true;
  dragX = x - peer->bounds.left;
  dragY = y - peer->bounds.top;
  bool taken = false;
  if (peer->DragOverPeer(dragX, dragY, package, &taken)) return true;
  *accepted = taken && !Gone(this);
  return true;
}

bool UserWindowView::DragControlLeave(RuntimeObject* package) noexcept {
  RuntimeObject* control = dragControl;
  if (!control) return !Gone(this);
  dragControl = nullptr;
  bool alive = false;
  if (!Gone(this)) {
    ViewHold hold(this);
    ControlPeer* peer = WindowControlServicesGet().peerOf(control);
    if (peer && !peer->closed) peer->DragExitPeer(package);
    alive = !Gone(this);
  }
  ObjectRelease(control);
  return alive;
}

bool UserWindowView::DropOnControl(RuntimeObject* package) noexcept {
  RuntimeObject* control = dragControl;
  if (!control) return false;
  dragControl = nullptr;
  if (!Gone(this)) {
    ViewHold hold(this);
    ControlPeer* peer = WindowControlServicesGet().peerOf(control);
    if (peer && !peer->closed) {
      const DragPackageData* d = DragPackageOf(package);
      peer->DropPeer(dragX, dragY, d ? d->action : 0, package);
    }
  }
  ObjectRelease(control);
  return true;
}

void UserWindowView::DragControlForget() noexcept {
  RuntimeObject* control = dragControl;
  dragControl = nullptr;
  ObjectRelease(control);
}

void UserWindowView::FocusSaveOnDeactivate() noexcept {
  if (closed) return;
  ControlPeer* focused = FocusedPeer();
  if (!focused || ControlPeerWindowGet(focused) != this) return;
  // The view's focused peer stays recorded (ControlPeerTakeFocus(null)
  // clears only the process-wide one); it is the one activation restores.
  focusedPeer = focused;
  PeerFocusSet(nullptr);
  focusedPeer = focused;
}

bool UserWindowView::FocusRestoreOnActivate() noexcept {
  if (closed || styleCode == 1 || styleCode == 7) return false;
  ControlPeer* saved = focusedPeer;
  if (!saved || saved->closed || !saved->WindowViewHandleGet()) return false;
  PeerFocusSet(saved);
  return FocusedPeer() == saved;
}

namespace {

// A control the keyboard focus may move to: shown (its own window too, when
// it has one), enabled and taking the focus.
bool TakesFocus(ControlPeer* peer) {
  if (!peer || peer->closed || !peer->VisibleQuery() || !peer->EnabledQuery()) return false;
  HWND own = static_cast<HWND>(peer->WindowViewHandleGet());
  if (own && !IsWindowVisible(own)) return false;
  return peer->FocusTake();
}

}  // namespace

bool WindowFocusStep(UserWindowView* view, bool backward) noexcept {
  if (!view || Gone(view)) return false;
  ViewHold hold(view);
  RetainedObjects controls;
  CollectControls(view->window, &controls);
  // The collected list runs against the table: its last entry is the
  // table's first.
  const auto& list = controls.list;
  const size_t n = list.size();
  auto inOrder = [&](size_t k) { return list[n - 1 - k]; };
  const WindowControlServices& services = WindowControlServicesGet();
  ControlPeer* current = FocusedPeer();
  if (!current || ControlPeerWindowGet(current) != view) current = view->focusedPeer;
  size_t at = n;
  for (size_t k = 0; k < n && current; ++k)
    if (services.peerOf(inOrder(k)) == current) at = k;
  for (size_t step = 1; step <= n; ++step) {
    size_t k;
    if (at == n)
      k = backward ? n - step : step - 1;
    else
      k = backward ? (at + n - step) % n : (at + step) % n;
    RuntimeObject* control = inOrder(k);
    ControlPeer* peer = services.peerOf(control);
    if (!TakesFocus(peer)) continue;
    if (peer != current) services.focusSet(control);
    return true;
  }
  return false;
}

bool WindowButtonPressByKey(UserWindowView* view, bool cancel) noexcept {
  if (!view || Gone(view)) return false;
  ViewHold hold(view);
  RetainedObjects controls;
  CollectControls(view->window, &controls);
  const auto& list = controls.list;
  for (size_t i = list.size(); i-- > 0;) {
    auto* peer = dynamic_cast<NativeControlPeer*>(WindowControlServicesGet().peerOf(list[i]));
    if (!peer || peer->closed || peer->kind != kNativePushButton) continue;
    if (!(cancel ? peer->CancelButton() : peer->DefaultButton())) continue;
    if (!peer->VisibleQuery() || !peer->EnabledQuery() || !IsWindowEnabled(peer->Control()))
      continue;
    // The click's handlers may close the window: nothing is touched after.
    peer->PressByKey();
    return true;
  }
  return false;
}

bool WindowCharacterFromControl(ControlPeer* peer, uint32_t code, bool defaults) noexcept {
  auto* view = dynamic_cast<UserWindowView*>(ControlPeerWindowGet(peer));
  if (!view || Gone(view)) return false;
  ViewHold hold(view);
  if (!defaults && code < 128) return WindowCharacterDispatch(view, uint8_t(code)) || Gone(view);
  return view->CharTyped(code) || Gone(view);
}

bool UserWindowView::CursorWanted() noexcept {
  if (!g_controlCursor || closed) return false;
  SetCursor(static_cast<HCURSOR>(g_controlCursor));
  return true;
}

bool WindowCharacterDispatch(UserWindowView* view, uint8_t character) noexcept {
  if (!view || Gone(view)) return false;
  ViewHold hold(view);
  RetainedObjects windows;
  DynArray words{};
  ControlTreeCollectActive(view->window, &words);
  windows.Take(&words);
  // Below 128 the byte is the same in every system encoding the framework
  // knows, so the text is tagged ASCII.
  const char byte = char(character);
  StringRecord* text = StringMake(&byte, 1, Encoding::ASCII);
  bool taken = false;
  for (size_t i = windows.list.size(); i-- > 0 && !taken;) {
    RuntimeObject* w = windows.list[i];
    UserWindowData* d = UserWindowOf(w);
    if (!d) continue;
    if (RuntimeObject* host = d->hostControl) {
      ControlPeer* peer = WindowControlServicesGet().peerOf(host);
      if (!peer) {
        RT_CHECK_FAILED("hosted window whose host control has no peer");
        continue;
      }
      if (!peer->EnabledQuery()) continue;
    }
    if (!d->created) continue;
    auto h = reinterpret_cast<TextHandler>(WindowEventHandler(w, kWindowEventKeyDown));
    if (!h) continue;
    taken = (h(w, text) & 0xFF) != 0 || Gone(view);
  }
  StringRelease(text);
  return taken;
}

void WindowCloseEventsRaise(UserWindowView* view) noexcept {
  if (!view || !view->window) return;
  RuntimeObject* w = view->window;
  ObjectRetain(w);
  {
    RetainedObjects controls;
    CollectControls(w, &controls);
    for (size_t i = controls.list.size(); i-- > 0;) {
      RuntimeObject* control = controls.list[i];
      ControlPeer* peer = WindowControlServicesGet().peerOf(control);
      if (peer && FocusedPeer() == peer) {
        // The control must not keep the keyboard focus of a window that
        // goes away: the focus record forgets it, the peer hears of it.
        ControlPeerTakeFocus(nullptr);
        if (view->focusedPeer == peer) view->focusedPeer = nullptr;
        SetFocus(nullptr);
      }
      WindowControlServicesGet().closeEventRaise(control);
    }
  }
  RaiseWindowPlain(w, kWindowEventClose);
  ObjectRelease(w);
}
