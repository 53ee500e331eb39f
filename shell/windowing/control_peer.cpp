#include "shell/windowing/control_peer.h"

#include <algorithm>

#include "core/strings/string_core.h"
#include "shell/app/shell_names.h"
#include "shell/windowing/window_view.h"

namespace {
ControlPeer* g_focused = nullptr;
ControlPeer* g_capture = nullptr;
}  // namespace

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
    if (!window) window = parent->window;
  }
}

ControlPeer::~ControlPeer() {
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
    g_capture = nullptr;
    ReleaseCapture();
  }
  DestroyNative();
  StringRelease(name);
  name = nullptr;
}

HWND ControlPeer::ParentHandle() const noexcept {
  if (parent && parent->Handle()) return parent->Handle();
  return window ? window->Handle() : nullptr;
}

bool ControlPeer::Open() noexcept {
  HWND host = ParentHandle();
  if (!host || Handle()) return false;
  const DWORD styles = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0) |
                       (enabled ? 0 : WS_DISABLED);
  return CreateNative(kPeerWindowClassName, nullptr, styles, 0, bounds.left, bounds.top,
                      bounds.right - bounds.left, bounds.bottom - bounds.top, host, nullptr);
}

void ControlPeer::FocusGained() noexcept {
  if (g_focused != this) ControlPeerTakeFocus(this);
}

void ControlPeer::FocusLost() noexcept {}

bool ControlPeer::BaseFinish() noexcept {
  if (g_focused == this) ControlPeerTakeFocus(nullptr);
  if (g_capture == this) CapturePeerSet(nullptr);
  DestroyNative();
  return true;
}

bool ControlPeer::BaseDispatch(uint32_t, uint32_t) noexcept { return false; }

void ControlPeer::BoundsChanged(bool repaint) noexcept {
  if (!Handle()) return;
  MoveWindow(Handle(), bounds.left, bounds.top, bounds.right - bounds.left,
             bounds.bottom - bounds.top, repaint ? TRUE : FALSE);
}

void ControlPeer::Cursor(void* cursor) noexcept {
  SetCursor(cursor ? static_cast<HCURSOR>(cursor)
                   : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

WindowView* ControlPeerWindowGet(ControlPeer* peer) noexcept {
  for (ControlPeer* p = peer; p; p = p->parent)
    if (p->window) return p->window;
  return nullptr;
}

void ControlPeerTakeFocus(ControlPeer* peer) noexcept {
  ControlPeer* old = g_focused;
  if (old == peer) return;
  g_focused = peer;
  if (old) old->FocusLost();
  if (WindowView* view = ControlPeerWindowGet(peer)) view->focusedPeer = peer;
  if (peer) peer->FocusGained();
}

void PeerFocusSet(ControlPeer* peer) noexcept {
  SetFocus(peer ? peer->Handle() : nullptr);
  ControlPeerTakeFocus(peer);
}

ControlPeer* FocusedPeer() noexcept { return g_focused; }
ControlPeer* CapturePeer() noexcept { return g_capture; }

void CapturePeerSet(ControlPeer* peer) noexcept {
  g_capture = peer;
  if (peer && peer->Handle())
    SetCapture(peer->Handle());
  else
    ReleaseCapture();
}
