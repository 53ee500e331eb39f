/*
 * Implements the common behaviour of control peers: their place in the parent tree, their native
 * child window, focus, mouse capture and the passing on of input. Bounds are kept in the
 * coordinates of the view's window and converted to the native parent's only when a native window
 * is created or moved. Input goes first to the peer's sink, where it has one for that event, and
 * typed keys and mouse moves then travel on to the view as window messages. A handler may close
 * the peer it runs for, so deletion waits until the event depth is back at 0.
 */
#include "shell/windowing/control_peer.h"

#include <algorithm>

#include "core/strings/string_core.h"
#include "shell/app/shell_names.h"
#include "shell/keyboard/keyboard.h"
#include "shell/windowing/window_view.h"

namespace {
// Neither pointer owns its peer; the destructor clears whichever still refers to the peer being
// destroyed.
ControlPeer* g_focused = nullptr;
ControlPeer* g_capture = nullptr;
}  // namespace

// The name is stored without a retain and released by the destructor, so the caller's reference
// passes to the peer.
ControlPeer::ControlPeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                         StringRecord* peerName, int32_t nativeKind, uint32_t styleWord,
                         bool shown, uint32_t topLeft, uint32_t bottomRight) noexcept
    : bounds(ShortRectFromPacked(topLeft, bottomRight)), page(pageIndex), visible(shown ? 1 : 0),
      kind(nativeKind), style(styleWord), name(peerName), parent(parentPeer), window(view) {
  if (parent) {
    try {
      parent->children.push_back(this);
    } catch (...) {
      // A peer missing from its parent's list only loses the parent's walk
      // over it; it still works on its own.
    }
    // A view given explicitly wins; otherwise the parent's view is taken over.
    if (!window) window = parent->window;
  }
}

ControlPeer::~ControlPeer() {
  // Children are not owned. They are only unlinked, so that none of them later walks up into a
  // deleted parent.
  for (ControlPeer* child : children) child->parent = nullptr;
  children.clear();
  if (parent) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent = nullptr;
  }
  if (g_focused == this) g_focused = nullptr;
  if (window && window->focusedPeer == this) window->focusedPeer = nullptr;
  if (g_capture == this) {
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and code
    // run by it must not find this peer as the capture holder.
    g_capture = nullptr;
    ReleaseCapture();
  }
  DestroyNative();
  StringRelease(name);
  name = nullptr;
  StringRelease(helpText);
  helpText = nullptr;
  for (DragAcceptedType& type : dropTypes) StringRelease(type.names);
  dropTypes.clear();
  if (sinkOwned) delete sink;
  sink = nullptr;
}

// Returns true only when the parent really changed, which OpenIn relies on to decide whether a
// native window has to move. A view already set is kept.
bool ControlPeer::JoinParent(ControlPeer* parentPeer) noexcept {
  if (!parentPeer || parentPeer == parent) return false;
  if (parent) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent = parentPeer;
  try {
    parent->children.push_back(this);
  } catch (...) {
    // As in the constructor: only the parent's walk over it is lost.
  }
  if (!window) window = parent->window;
  return true;
}

bool ControlPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (JoinParent(parentPeer) && Handle() && parent->Handle()) {
    // A child window's position is relative to its parent, so the bounds are applied again once
    // the new parent is in place.
    SetParent(Handle(), parent->Handle());
    BoundsChanged(false);
  }
  if (Handle()) return true;
  return Open();
}

// A closed peer refuses without counting, so only a call that returned true may be paired with
// EventLeave.
bool ControlPeer::EventEnter() noexcept {
  if (closed) return false;
  ++eventDepth;
  return true;
}

// True means that the peer was closed and must not be touched again, even if it is not deleted
// yet. If it is closed at depth 2, the inner call lowers the depth to 1 and returns true, and the
// outer one reaches 0 and deletes it.
bool ControlPeer::EventLeave() noexcept {
  if (eventDepth > 0) --eventDepth;
  if (!closed) return false;
  // Closed inside the handler: the deferred deletion happens now that the
  // outermost bracket is done.
  if (eventDepth == 0) delete this;
  return true;
}

// Compares rectangles only, not the parent tree. Shared edges count as inside, so a peer with
// equal bounds is enclosed.
bool ControlPeer::EnclosesPeer(ControlPeer* other, int32_t) noexcept {
  if (!other || other == this) return false;
  const ShortRect& o = other->bounds;
  return bounds.left <= o.left && o.right <= bounds.right && bounds.top <= o.top &&
         o.bottom <= bounds.bottom;
}

void ControlPeer::MoveTo(const ShortRect* rect, bool redraw) noexcept {
  if (!rect) return;
  bounds = *rect;
  BoundsChanged(redraw);
}

void ControlPeer::BoundsSet(const ShortRect* rect) noexcept {
  if (!rect) return;
  bounds = *rect;
  BoundsChanged(true);
}

// Codes 5 and 6 enable and disable, 7 and 8 show and hide. The flags are recorded even without a
// native window, and Open turns them into the initial styles. SW_SHOWNA shows the window without
// activating it.
void ControlPeer::StateApply(int32_t code) noexcept {
  switch (code) {
    case 5: case 6:
      enabled = code == 5 ? 1 : 0;
      if (Handle()) EnableWindow(Handle(), enabled ? TRUE : FALSE);
      break;
    case 7: case 8:
      visible = code == 7 ? 1 : 0;
      if (Handle()) ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
      break;
    default:
      break;
  }
}

void ControlPeer::Redraw(bool erase) noexcept {
  if (Handle()) InvalidateRect(Handle(), nullptr, erase ? TRUE : FALSE);
}

// The area is marked on the host window, not on the peer's own, and is passed on unconverted, so
// it must be in the host's client coordinates.
void ControlPeer::InvalidateArea(const ShortRect* rect, bool erase) noexcept {
  HWND host = ParentHandle();
  if (!rect || !host) return;
  RECT r{rect->left, rect->top, rect->right, rect->bottom};
  InvalidateRect(host, &r, erase ? TRUE : FALSE);
}

// The area is ignored: UpdateWindow paints all that is pending on the host.
void ControlPeer::UpdateArea(const ShortRect*) noexcept {
  HWND host = ParentHandle();
  if (host) UpdateWindow(host);
}

// Takes over the caller's reference to the text; the destructor or the next call releases it.
void ControlPeer::HelpTextSet(StringRecord* text) noexcept {
  StringRelease(helpText);
  helpText = text;
}

void ControlPeer::Close() noexcept {
  if (closed) return;
  // Set before the clean-up, so that a second Close reached from within it returns at once.
  closed = 1;
  closing = 1;
  control = nullptr;
  BaseFinish();
  // With a handler still running, EventLeave does the deletion. Either way the caller must treat
  // the peer as gone.
  if (eventDepth == 0) delete this;
}

// The offset must match the window that ParentHandle picks. A peer at left 130 in a native parent
// at left 100 is placed at x 30; if the parent has no native window, the view hosts the peer and
// nothing is subtracted.
POINT ControlPeer::NativeOrigin() const noexcept {
  if (parent && parent->Handle()) return POINT{parent->bounds.left, parent->bounds.top};
  return POINT{0, 0};
}

HWND ControlPeer::ParentHandle() const noexcept {
  if (parent && parent->Handle()) return parent->Handle();
  return window ? window->Handle() : nullptr;
}

bool ControlPeer::Open() noexcept {
  HWND host = ParentHandle();
  // Fails without a host window, and also when the peer is already open, so an existing window is
  // not replaced.
  if (!host || Handle()) return false;
  const DWORD styles = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0) |
                       (enabled ? 0 : WS_DISABLED);
  const POINT origin = NativeOrigin();
  return CreateNative(kPeerWindowClassName, nullptr, styles, 0, bounds.left - origin.x,
                      bounds.top - origin.y,
                      bounds.right - bounds.left, bounds.bottom - bounds.top, host, nullptr);
}

void ControlPeer::FocusGained() noexcept {
  // ControlPeerTakeFocus sets g_focused before it calls this method, so the test keeps the two
  // from calling each other endlessly.
  if (g_focused != this) ControlPeerTakeFocus(this);
}

void ControlPeer::FocusLost() noexcept {}

bool ControlPeer::BaseFinish() noexcept {
  // Focus and capture are given up while the native window still exists; it is destroyed last.
  if (g_focused == this) ControlPeerTakeFocus(nullptr);
  if (g_capture == this) CapturePeerSet(nullptr);
  DestroyNative();
  return true;
}

bool ControlPeer::BaseDispatch(uint32_t, uint32_t) noexcept { return false; }

void ControlPeer::BoundsChanged(bool repaint) noexcept {
  // Without a native window the stored bounds are enough, as Open reads them later.
  if (!Handle()) return;
  const POINT origin = NativeOrigin();
  MoveWindow(Handle(), bounds.left - origin.x, bounds.top - origin.y, bounds.right - bounds.left,
             bounds.bottom - bounds.top, repaint ? TRUE : FALSE);
}

void ControlPeer::Cursor(void* cursor) noexcept {
  SetCursor(cursor ? static_cast<HCURSOR>(cursor)
                   : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

// A peer without a parent has depth 0, as does a null peer.
int32_t ControlPeerDepth(const ControlPeer* peer) noexcept {
  int32_t depth = 0;
  for (const ControlPeer* p = peer ? peer->parent : nullptr; p; p = p->parent) ++depth;
  return depth;
}

WindowView* ControlPeerWindowGet(ControlPeer* peer) noexcept {
  for (ControlPeer* p = peer; p; p = p->parent)
    if (p->window) return p->window;
  return nullptr;
}

void ControlPeerTakeFocus(ControlPeer* peer) noexcept {
  ControlPeer* old = g_focused;
  if (old == peer) return;
  // Stored before the callbacks, so that they already see the new focus and a repeated call for
  // the same peer returns at once.
  g_focused = peer;
  if (old) old->FocusLost();
  // A null peer has no view, so clearing the focus leaves the view's focusedPeer as it was; the
  // destructor clears that one.
  if (WindowView* view = ControlPeerWindowGet(peer)) view->focusedPeer = peer;
  if (peer) peer->FocusGained();
}

void PeerFocusSet(ControlPeer* peer) noexcept {
  // A system control's window is not the peer's own (Handle), but it is
  // what takes the keys.
  SetFocus(peer ? static_cast<HWND>(peer->WindowViewHandleGet()) : nullptr);
  // Does nothing if the messages sent by SetFocus have already made this peer the focused one.
  ControlPeerTakeFocus(peer);
}

ControlPeer* FocusedPeer() noexcept { return g_focused; }
ControlPeer* CapturePeer() noexcept { return g_capture; }

void CapturePeerSet(ControlPeer* peer) noexcept {
  // Recorded even for a peer without a native window, for which the system capture is released. It
  // is set first because the native calls can send WM_CAPTURECHANGED before they return.
  g_capture = peer;
  if (peer && peer->Handle())
    SetCapture(peer->Handle());
  else
    ReleaseCapture();
}

// ---- The listener that raises nothing ---------------------------------------------

bool PeerEventSink::KeyDown(ControlPeer*, StringRecord* text) noexcept {
  // The listener owns the text it is handed, so an override has to release it as well.
  StringRelease(text);
  return false;
}
bool PeerEventSink::KeyUp(ControlPeer*, StringRecord* text) noexcept {
  StringRelease(text);
  return false;
}
bool PeerEventSink::MouseWheel(ControlPeer*, int32_t, int32_t, int32_t, int32_t) noexcept {
  return false;
}
void PeerEventSink::DropObject(ControlPeer*, int32_t, int32_t, int32_t, RuntimeObject*) noexcept {}
bool PeerEventSink::DragEnter(ControlPeer*, RuntimeObject*) noexcept { return false; }
bool PeerEventSink::DragExit(ControlPeer*, RuntimeObject*) noexcept { return false; }
bool PeerEventSink::DragOver(ControlPeer*, int32_t, int32_t, RuntimeObject*) noexcept {
  return false;
}
void PeerEventSink::HitBoundsAdjust(ControlPeer*, ShortRect*) noexcept {}
bool PeerEventSink::GotFocus(ControlPeer*) noexcept { return false; }
bool PeerEventSink::LostFocus(ControlPeer*) noexcept { return false; }
bool PeerEventSink::MousePressed(ControlPeer*, int32_t, int32_t) noexcept { return false; }
bool PeerEventSink::MouseReleased(ControlPeer*, int32_t, int32_t) noexcept { return false; }

// ---- Input from the view ------------------------------------------------------------

void ControlPeer::DropTypeAdd(uint32_t type, StringRecord* typeNames) noexcept {
  // The list holds its own reference to the names, given back by the destructor or, if the entry
  // cannot be added, below.
  if (typeNames) StringRetainRecord(typeNames);
  try {
    dropTypes.push_back({type, typeNames, 0});
  } catch (...) {
    StringRelease(typeNames);  // out of memory: the type is not accepted
  }
}

void ControlPeer::DropRawTypeAdd(uint32_t rawType) noexcept {
  try {
    dropTypes.push_back({rawType, nullptr, 1});
  } catch (...) {
  }
}

// One matching type is enough; a peer with no registered types accepts nothing.
bool ControlPeer::DropAccepts(RuntimeObject* package) const noexcept {
  for (const DragAcceptedType& type : dropTypes)
    if (DragPackageCarries(package, type)) return true;
  return false;
}

bool ControlPeer::DragTakes(int32_t, int32_t, RuntimeObject* package) noexcept {
  return DropAccepts(package);
}

// The return value tells whether the handler closed the peer, and the answer itself goes to
// *accepted. The listener's result is inverted: true from DragOver refuses the drop, so a listener
// that does nothing accepts it. Without a listener the drop counts as accepted.
bool ControlPeer::DragOverPeer(int32_t x, int32_t y, RuntimeObject* package,
                               bool* accepted) noexcept {
  *accepted = true;
  if (!sink) return false;
  DragPackageReadScope read(package);
  EventBegin();
  *accepted = !sink->DragOver(this, x, y, package);
  return EventEnd();
}

void ControlPeer::DragExitPeer(RuntimeObject* package) noexcept {
  if (closed || !sink) return;
  DragPackageReadScope read(package);
  EventBegin();
  sink->DragExit(this, package);
  EventEnd();
}

void ControlPeer::DropPeer(int32_t x, int32_t y, int32_t action, RuntimeObject* package) noexcept {
  if (closed || !sink) return;
  DragPackageReadScope read(package);
  EventBegin();
  sink->DropObject(this, x, y, action, package);
  EventEnd();
}

bool ControlPeer::MouseWheelOffer(int32_t, int32_t, int32_t, int32_t) noexcept { return false; }

void ControlPeer::TrackedPointSet(int32_t x, int32_t y) noexcept {
  trackedX = x;
  trackedY = y;
}

// The listener is asked first, and the view gets the character only if the listener did not take
// it. False means that the peer is closed or no view window was there to receive it.
bool ControlPeer::CharTyped(uint32_t code) noexcept {
  if (closed) return false;
  if (sink) {
    EventBegin();
    const bool taken = sink->KeyDown(this, KeyTextOfCharacter(code));
    if (EventEnd()) return true;  // the handler closed this peer
    if (taken) return true;
  }
  // Through the view's window procedure, which keeps the view alive for
  // the handlers it runs.
  WindowView* view = ControlPeerWindowGet(this);
  if (!view || !view->Handle()) return false;
  SendMessageW(view->Handle(), WM_CHAR, WPARAM(code), 0);
  return true;
}

bool ControlPeer::MouseMove(int32_t x, int32_t y) noexcept {
  WindowView* view = ControlPeerWindowGet(this);
  // A system control's window counts as the peer's own.
  HWND own = static_cast<HWND>(WindowViewHandleGet());
  if (!view || !view->Handle() || !own || CapturePeer() == this) return false;
  // The point arrives in the client coordinates of the peer's window and is converted to those of
  // the view.
  POINT p{x, y};
  MapWindowPoints(own, view->Handle(), &p, 1);
  // TrackMouseEvent reports a single leave per request, so it is armed on the first move and again
  // only after MouseLeft has cleared the flag.
  if (!leaveArmed) {
    leaveArmed = 1;
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, own, 0};
    TrackMouseEvent(&track);
  }
  // Through the view's window procedure (which keeps the view alive for
  // its handlers); they may close this peer: nothing of it is touched after.
  SendMessageW(view->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  return false;
}

void ControlPeer::MouseLeft() noexcept {
  // Cleared before the message is sent, since the view's handlers may close this peer.
  leaveArmed = 0;
  WindowView* view = ControlPeerWindowGet(this);
  if (view && view->Handle()) SendMessageW(view->Handle(), WM_MOUSELEAVE, 0, 0);
}

bool ControlPeer::KeyReleased(uint32_t virtualKey) noexcept {
  if (closed) return false;
  if (sink) {
    // Keys that produce no character, with code 0, skip the listener and go straight to the view.
    if (const uint32_t code = KeyCharacterOfVirtualKey(virtualKey)) {
      EventBegin();
      // Unlike KeyDown in CharTyped, the result is not used: the view still gets the key unless
      // the handler closed the peer.
      sink->KeyUp(this, KeyTextOfCharacter(code));
      if (EventEnd()) return true;  // the handler closed this peer
    }
  }
  WindowView* view = ControlPeerWindowGet(this);
  if (!view || !view->Handle()) return false;
  SendMessageW(view->Handle(), WM_KEYUP, WPARAM(virtualKey), 0);
  return true;
}
