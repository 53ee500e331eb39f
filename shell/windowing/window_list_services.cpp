#include "shell/windowing/window_list_services.h"

#include <windows.h>

#include <utility>

#include "core/windows/window_services.h"
#include "shell/app/application.h"
#include "shell/windowing/control_peer.h"
#include "shell/windowing/window_view.h"
#include "shell/windows/user_window.h"

namespace {
bool g_focusTaken = false;
bool g_styleNineFocus = false;

bool OnList(const WindowView* view) {
  for (WindowView* v = NativeWindowListHead(); v; v = v->next)
    if (v == view) return true;
  return false;
}

WindowView* ViewOfObject(RuntimeObject* object) {
  for (WindowView* v = NativeWindowListHead(); v; v = v->next)
    if (!v->closed && v->userWindow == object) return v;
  return nullptr;
}

struct NthSearch {
  int32_t target;
  int32_t count;
  WindowView* found;
};

bool NthVisitor(HWND, WindowView* view, void* context) {
  auto* search = static_cast<NthSearch*>(context);
  if (!view || !OnList(view) || view->closed) return true;
  if (search->count == search->target) {
    search->found = view;
    return false;
  }
  ++search->count;
  return true;
}
}  // namespace

// The control peer of a framework control: the focused one, or one of the
// library's peers among the child windows of an open view.
namespace {
struct PeerSearch {
  RuntimeObject* object;
  ControlPeer* found;
};

BOOL CALLBACK PeerVisitor(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<PeerSearch*>(context);
  auto* peer = dynamic_cast<ControlPeer*>(NativePeer::FromHandle(child));
  // A system control (button, list, tab) is not a window of ours: its peer
  // is found through the target it recorded on the control.
  if (!peer) peer = dynamic_cast<ControlPeer*>(NativeChildTargetGet(child));
  if (peer && peer->control == search->object) {
    search->found = peer;
    return FALSE;
  }
  return TRUE;
}

ControlPeer* PeerOfObject(RuntimeObject* object) {
  if (!object) return nullptr;
  if (ControlPeer* focused = FocusedPeer())
    if (focused->control == object) return focused;
  PeerSearch search{object, nullptr};
  for (WindowView* v = NativeWindowListHead(); v && !search.found; v = v->next)
    if (!v->closed && v->Handle())
      EnumChildWindows(v->Handle(), &PeerVisitor, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
}  // namespace

RT_ENTRY int32_t NativeWindowCountOpen() noexcept {
  int32_t count = 0;
  for (WindowView* v = NativeWindowListHead(); v; v = v->next)
    if (!v->closed) ++count;
  return count;
}

RT_ENTRY RuntimeObject* NativeWindowNth(int32_t index) noexcept {
  if (index < 0) return nullptr;
  NthSearch search{index, 0, nullptr};
  NativeWindowEnumerate(&NthVisitor, &search);
  if (!search.found && MdiFrameWindow) {
    search.count = 0;
    NativeWindowEnumerate(&NthVisitor, &search, MdiFrameWindow);
  }
  if (!search.found || !search.found->userWindow) return nullptr;
  ObjectRetain(search.found->userWindow);
  return search.found->userWindow;
}

RT_ENTRY void WindowFocusSet(RuntimeObject* object) noexcept {
  if (!object) return;
  if (WindowView* view = ViewOfObject(object)) {
    NativeFocusSet(view->Handle());
    SetFocus(view->Handle());
    return;
  }
  // A control's own focus setter decides: a peer that refuses the focus,
  // or one in an inactive window, must not take the keyboard from the
  // window that has it.
  const WindowControlServices& controls = WindowControlServicesGet();
  if (controls.isControl(object)) controls.focusSet(object);
}

RT_ENTRY void FocusClear() noexcept {
  if (FocusedPeer()) {
    ControlPeerTakeFocus(nullptr);
    g_focusTaken = true;
  }
  SetFocus(nullptr);
}

RT_ENTRY void* WindowHandleGet(RuntimeObject* object) noexcept {
  if (!object) return nullptr;
  if (WindowView* view = ViewOfObject(object)) return view->Handle();
  // A system control's peer has no window of its own: the control is its handle.
  if (ControlPeer* peer = PeerOfObject(object)) return peer->WindowViewHandleGet();
  return nullptr;
}

bool FocusWasTakenConsume() noexcept { return std::exchange(g_focusTaken, false); }
void StyleNineFocusMark() noexcept { g_styleNineFocus = true; }
bool StyleNineFocusWasSet() noexcept { return g_styleNineFocus; }
