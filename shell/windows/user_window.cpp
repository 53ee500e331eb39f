/*
 * Keeps the stored state of a window object and the native view that shows it, and carries the
 * pair through opening, events and closing. WindowCreateView places the requested rectangle and
 * builds a UserWindowView, which retains the window; the window points back through d->view
 * without owning the view. WindowCloseFinish raises the close events, closes the controls, breaks
 * that link and finishes the native window. Event handlers run in the middle of these steps and
 * may close the window, so messageDepth counts the uses of a view and the view must outlive them.
 * The controls table holds one reference for each entry, and control work goes through g_services.
 */
#include "shell/windows/user_window.h"

#include "shell/menus/menu_bar_hider.h"
#include "shell/menus/menu_dispatch.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/app/shell_names.h"
#include "shell/drag/drag_data.h"
#include "shell/drag/drop_forward.h"
#include "shell/windows/container_services.h"
#include "shell/windows/retained_entries.h"

namespace {

// Indexed by event number minus one. WindowClassRef fills in the names, so a slot may be read only
// after that call.
EventIndexPair g_pairs[kWindowEventCount] = {};

// The neutral services answer that nothing is a control, has a peer or hosts a window, so walks
// and closes can call through the table without null tests.
bool NoControl(RuntimeObject*) { return false; }
ControlPeer* NoPeer(RuntimeObject*) { return nullptr; }
void NoConnect(UserWindowView*, RuntimeObject*) {}
void NoEvent(RuntimeObject*) {}
RuntimeObject* NoHosted(RuntimeObject*) { return nullptr; }
const WindowControlServices kNeutralServices = {&NoControl, &NoPeer,  &NoConnect, &NoEvent,
                                                &NoEvent,   &NoEvent, &NoHosted,  &NoEvent};
WindowControlServices g_services = kNeutralServices;

void WindowConstruct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<UserWindowData*>(privateData);
  // The build reads this flag, so a window whose visibility is never set opens shown.
  d->visible = 1;
  d->menuBarVisible = 1;
}

void WindowDestruct(void* privateData, RuntimeObject* window) {
  auto* d = static_cast<UserWindowData*>(privateData);
  // Told first, while the window still has its controls table.
  WindowContainerServicesGet().windowDestroyed(window);
  if (d->view) {
    // Only a view's own reference keeps an open window alive, so a window
    // destroyed with a view is a counting fault elsewhere; the view must not
    // reach it again.
    RT_CHECK_FAILED("window destroyed while its view is open");
    // With its window cleared, the view's destructor skips its own release, which would otherwise
    // act on an object already being destroyed.
    d->view->window = nullptr;
    d->view->userWindow = nullptr;
  }
  if (StringHashTable* table = d->controls) {
    // The table is detached before any entry is released, because a release can run destructors
    // that look at this window again. The values are copied out first, so the window's references
    // can be dropped after the table is gone.
    d->controls = nullptr;
    std::vector<RuntimeObject*> entries;
    StringHashTableIterator it;
    StringHashTableIteratorConstruct(&it, table);
    while (StringHashTableIteratorNext(&it))
      entries.push_back(static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it)));
    StringHashTableIteratorDestroy(&it);
    StringHashTableDelete(table, 1);
    for (RuntimeObject* entry : entries) ObjectRelease(entry);
  }
  if (d->menuHandlers) StringHashTableDelete(d->menuHandlers, 1);
  d->menuHandlers = nullptr;
  StringRelease(d->title);
  d->title = nullptr;
  ObjectRelease(d->backdrop);
  d->backdrop = nullptr;
  ObjectRelease(d->menuBar);
  d->menuBar = nullptr;
}

const ClassDescriptorOperations kWindowOperations = {&WindowConstruct, &WindowDestruct};

// Only the low byte of a handler's answer counts: 0x100 reads as false and 0x101 as true.
bool LowByte(int32_t value) { return (value & 0xFF) != 0; }

using WindowHandler = int32_t (*)(RuntimeObject*);
using WindowHandler2 = int32_t (*)(RuntimeObject*, RuntimeObject*);
using CancelHandler = int32_t (*)(RuntimeObject*, RtBool);

// Does nothing when the event has no handler. A handler may close the window, so callers test
// their view's window again afterwards.
void Raise(RuntimeObject* window, int event) {
  if (auto handler = reinterpret_cast<WindowHandler>(WindowEventHandler(window, event)))
    handler(window);
}

// Deletes every closed view that no message and no close is using any more.
void ReapClosedViews() {
  // Deleting a view makes its next pointer unreadable, so the scan starts again from the head
  // after each deletion and ends with a pass that deletes nothing.
  for (bool again = true; again;) {
    again = false;
    for (WindowView* v = NativeWindowListHead(); v; v = v->next) {
      auto* view = dynamic_cast<UserWindowView*>(v);
      if (view && view->closed && view->messageDepth == 0 && !view->window) {
        delete view;
        again = true;
        break;
      }
    }
  }
}

// Stores the address as the 32-bit word that At reads back. No reference is taken, so the objects
// must be kept alive by someone else while the array is in use.
void Append(DynArray* out, RuntimeObject* object) {
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(object));
  DynArrayAppend(out, &word);
}

RuntimeObject* At(const DynArray* array, uint32_t i) {
  return reinterpret_cast<RuntimeObject*>(uintptr_t(static_cast<const uint32_t*>(array->items)[i]));
}

bool Contains(const DynArray* array, RuntimeObject* object) {
  for (uint32_t i = 0; i < array->count; ++i)
    if (At(array, i) == object) return true;
  return false;
}

// The windows of the tree, `all` every hosted window, else only the shown
// ones that were created. `seen` guards against hosting cycles.
void CollectWindows(RuntimeObject* window, DynArray* out, bool all, DynArray* seen) {
  UserWindowData* d = UserWindowOf(window);
  if (!d || Contains(seen, window)) return;
  // Recorded before the hosted windows are visited, so if A hosts B and B hosts A, the second
  // visit to A stops at once.
  Append(seen, window);
  if (all) {
    Append(out, window);
  } else {
    // An open window is judged by what its view shows; one without a view, such as a hosted
    // window, by its stored flag. A hidden window is left out, but the windows it hosts are still
    // visited.
    const bool shown = d->view ? d->view->shown != 0 : d->visible != 0;
    if (shown) Append(out, window);
  }
  if (!d->controls) return;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, d->controls);
  // Hosted windows are gathered first, so that the iterator is finished before the recursion
  // starts.
  std::vector<RuntimeObject*> hosted;
  while (StringHashTableIteratorNext(&it)) {
    auto* entry = static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it));
    if (RuntimeObject* inner = g_services.hostedWindow(entry)) hosted.push_back(inner);
  }
  StringHashTableIteratorDestroy(&it);
  for (RuntimeObject* inner : hosted) {
    UserWindowData* id = UserWindowOf(inner);
    // In the shown walk a hosted window that was never created is skipped with everything inside
    // it. The root window is not put to this test.
    if (!all && (!id || !id->created)) continue;
    CollectWindows(inner, out, all, seen);
  }
}

// A window comes before the windows it hosts, so callers that want the innermost first read the
// result backwards. The caller frees the items of `out`.
void CollectTree(RuntimeObject* window, DynArray* out, bool all) {
  DynArray seen{};
  CollectWindows(window, out, all, &seen);
  RtFree(seen.items);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Window, nullptr, nullptr, sizeof(RuntimeObject), UserWindowData,
                        &kWindowOperations);
static_assert(sizeof(kWindowClassName) - 1 == 6);

void WindowControlServicesSet(const WindowControlServices* services) noexcept {
  // The table is copied, so the caller's structure need not outlive the call. Null brings the
  // neutral services back.
  g_services = services ? *services : kNeutralServices;
}

const WindowControlServices& WindowControlServicesGet() noexcept { return g_services; }

// Null and objects of another class both give null, which makes this the type test for the entry
// points below. The result is borrowed from the window.
UserWindowData* UserWindowOf(RuntimeObject* window) noexcept {
  if (!window || !ObjectIsA(window, WindowDescriptor.linkedClass)) return nullptr;
  return static_cast<UserWindowData*>(ClassPrivateData(&WindowDescriptor, window));
}

RT_ENTRY ClassRef* WindowClassRef() noexcept {
  static ClassRefStatic s;
  static bool named = false;
  if (!named) {
    // The names are filled in once; the class reference is ensured on each call.
    for (int i = 0; i < kWindowEventCount; ++i) g_pairs[i].name = kWindowEventNames[i];
    named = true;
  }
  return ClassRefGetterEnsure(&s.ref, kWindowClassName, g_pairs, kWindowEventCount);
}

void* WindowEventHandler(RuntimeObject* window, int event) noexcept {
  // Events are numbered from 1, so event 1 uses g_pairs[0].
  if (!window || event < 1 || event > kWindowEventCount) return nullptr;
  WindowClassRef();
  const int32_t slot = g_pairs[event - 1].slot;
  // A slot of zero or less means the event has no handler slot to ask for.
  return slot > 0 ? EventHandlerGet(window, slot) : nullptr;
}

WindowFrame WindowFrameFor(int32_t frameType) noexcept {
  // Each entry is a style code and a default placement: frame type 0 gives style 8 with placement
  // 4. An unknown type is reported and gets style 8 with placement 0, which leaves its rectangle
  // unmoved.
  static constexpr WindowFrame kFrames[12] = {{8, 4}, {3, 2},  {2, 2},  {1, 0},  {4, 2},  {5, 2},
                                              {6, 4}, {9, 0},  {10, 1}, {11, 4}, {12, 0}, {13, 1}};
  if (frameType >= 0 && frameType < 12) return kFrames[frameType];
  char detail[16];
  std::snprintf(detail, sizeof detail, "%d", int(frameType));
  CheckFailed(__FILE__, __LINE__, "unknown frame type ", detail, "");
  return {8, 0};
}

int32_t WindowPlacementCodeFor(int32_t placement) noexcept {
  // Only placements 1 and 2 have codes of their own; every other value, 0 included, gives -2.
  return placement == 1 ? -1 : placement == 2 ? -3 : -2;
}

// Moves the rectangle without changing its size. Placements other than 2, 3 and 4 return early and
// are not pulled onto the work area either.
void WindowPlacementAdjust(ShortRect* b, int32_t placement, const RECT& work,
                           const ShortRect* front) noexcept {
  if (!b) return;
  const int32_t width = b->right - b->left, height = b->bottom - b->top;
  int32_t left = b->left, top = b->top;
  switch (placement) {
    case 2:
      // For a 300 by 200 window in a work area of 1024 by 768 this gives left 362 and top 284;
      // placement 3 divides the spare height by three instead, giving top 189.
      left = work.left + (work.right - work.left - width) / 2;
      top = work.top + (work.bottom - work.top - height) / 2;
      break;
    case 3:
      left = work.left + (work.right - work.left - width) / 2;
      top = work.top + (work.bottom - work.top - height) / 3;
      break;
    case 4:
      // With no front window the requested position stays, but it is still fitted to the work area
      // below.
      if (front) {
        left = front->left + 22;
        top = front->top + 22;
      }
      break;
    default:
      return;
  }
  // Keep the title bar on the screen.
  if (left + width > work.right) left = work.right - width;
  if (top + height > work.bottom) top = work.bottom - height;
  // Left and top are corrected last, so they win when the window is too large. A width of 1200 in
  // a work area from 0 to 1024 first gives left -176, then 0, and the window overhangs on the
  // right.
  if (left < work.left) left = work.left;
  if (top < work.top) top = work.top;
  b->left = ShortClamp(left);
  b->top = ShortClamp(top);
  b->right = ShortClamp(int64_t(left) + width);
  b->bottom = ShortClamp(int64_t(top) + height);
}

// ---- The view -------------------------------------------------------------------

UserWindowView::UserWindowView(RuntimeObject* w, int32_t code) noexcept {
  UserWindowData* d = UserWindowOf(w);
  // An object that is not a window leaves a view with neither a window nor a native window.
  if (!d) return;
  ++messageDepth;  // the build: a handler that closes the window must not free the view
  NativeWindowClassesRegister();
  const std::u16string title = StringUnitsOf(d->title);
  const RECT client{d->requested.left, d->requested.top, d->requested.right, d->requested.bottom};
  Open(title.c_str(), code, client, nullptr, d->visible != 0);
  shown = Handle() && d->visible ? 1 : 0;
  if (Handle()) DropTargetRegister(this);
  // The view's own reference; WindowCloseFinish gives it up, or the destructor if the view goes
  // while still linked.
  ObjectRetain(w);
  window = w;
  userWindow = w;
  // These three handlers are looked up once, and the maximize, minimize and restore functions
  // below use the stored pointers.
  maximiseHandler = WindowEventHandler(w, kWindowEventMaximize);
  minimiseHandler = WindowEventHandler(w, kWindowEventMinimize);
  restoreHandler = WindowEventHandler(w, kWindowEventRestore);
  d->view = this;

  // Each event may close the window; the build stops once it has.
  if (!d->openedOnce) {
    // Set before the event is raised, so a handler that opens the window again does not get a
    // second first opening.
    d->openedOnce = 1;
    Raise(w, kWindowEventFirstOpen);
  }
  if (window) {
    if (auto h = reinterpret_cast<WindowHandler2>(WindowEventHandler(w, kWindowEventContainerOpen)))
      h(w, w);
  }
  if (window) {
    // Creating a control's view can run handlers that change the table, so the loop walks a
    // retained copy and tests the window before each entry. Entries that already have a peer are
    // not given another.
    std::vector<RuntimeObject*> entries = RetainedTableEntries(d->controls);
    for (RuntimeObject* entry : entries) {
      if (!window) break;
      if (g_services.isControl(entry) && !g_services.peerOf(entry))
        g_services.createControlView(this, entry);
      else if (WindowContainerServicesGet().pending(entry))
        WindowContainerServicesGet().embedFromBuild(entry, w);
    }
    RetainedListRelease(entries);
  }
  if (window) WindowContainerServicesGet().panelsRefresh(w);
  if (window) WindowMenuBarAttach(w, Handle());
  // Closing clears fullScreen but leaves fullScreenRequested, so a window opened again goes back
  // to full screen here.
  if (window && d->fullScreenRequested && !d->fullScreen && Handle()) {
    d->fullScreen = 1;
    FullScreenEnter();
  }
  // Raised last, when the controls and the menu bar are in place for the handler to use.
  if (window) Raise(w, kWindowEventOpen);
  if (window && d->visible && Handle()) InvalidateRect(Handle(), nullptr, TRUE);
  // Even if a handler closed the window, the view is not deleted here, inside its own constructor;
  // WindowCreateView does that.
  --messageDepth;
}

void UserWindowView::FullScreenEnter() noexcept {
  HWND h = Handle();
  if (!h) return;
  // Style and frame are saved before anything changes, as FullScreenLeave restores exactly these
  // two.
  savedStyle = GetWindowLongW(h, GWL_STYLE);
  GetWindowRect(h, &savedFrame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // If the monitor cannot be read, the primary screen's size is used, starting at 0, 0.
  if (!GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &monitor))
    SetRect(&monitor.rcMonitor, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SetWindowLongW(h, GWL_STYLE, (savedStyle & ~(WS_CAPTION | WS_THICKFRAME | WS_BORDER)) | WS_POPUP);
  const RECT& m = monitor.rcMonitor;
  // SWP_FRAMECHANGED makes Windows recompute the frame; without it the style change above may not
  // show.
  SetWindowPos(h, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

void UserWindowView::FullScreenLeave() noexcept {
  HWND h = Handle();
  // A zero savedStyle means full screen was not entered, so there is nothing to restore; it is
  // zeroed again at the end, which makes a second call harmless.
  if (!h || !savedStyle) return;
  SetWindowLongW(h, GWL_STYLE, savedStyle);
  const RECT& r = savedFrame;
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
  savedStyle = 0;
}

UserWindowView::~UserWindowView() {
  PressForget();
  DragControlForget();
  DropTargetRevoke(this);
  if (RuntimeObject* w = window) {
    // Both links are cut before the release, because that release may destroy the window, whose
    // destructor inspects d->view. The link back is cleared only if it still names this view.
    window = nullptr;
    if (UserWindowData* d = UserWindowOf(w))
      if (d->view == this) d->view = nullptr;
    ObjectRelease(w);
  }
  userWindow = nullptr;
}

// Returns true when the handler refuses the close; a missing window or handler counts as consent.
bool UserWindowView::CancelCloseRaise(bool appQuitting) noexcept {
  if (!window) return false;
  auto h = reinterpret_cast<CancelHandler>(WindowEventHandler(window, kWindowEventCancelClose));
  if (!h) return false;
  RuntimeObject* w = window;
  // The handler may close the window and so drop the view's reference; this one keeps the object
  // alive until the call has returned.
  ObjectRetain(w);
  const bool refused = LowByte(h(w, RtBoolOf(appQuitting)));
  ObjectRelease(w);
  return refused;
}

bool UserWindowView::CloseFromApplication() noexcept {
  // Closes without asking the cancel handlers. The view may be deleted on the next line, so the
  // caller must not use it afterwards; while messages are still running, the outermost OnMessage
  // deletes it instead.
  WindowCloseFinish(this);
  if (messageDepth == 0) delete this;
  return true;
}

bool UserWindowView::CloseRequested() noexcept {
  // The zero means the application is not quitting, so the cancel handlers are asked. The result
  // is true even when one of them refuses.
  if (window)
    WindowClose(window, 0);
  else
    Finish();
  return true;
}

bool UserWindowView::SizeLimits(MINMAXINFO* info) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !info) return false;
  int16_t limits[4] = {0, 0, 0, 0};
  WindowSizeLimitsGet(this, limits);
  // The limits describe the client area. An empty rectangle put through RectAdjust comes back as
  // the frame alone, so a frame adding 16 to the width turns a minimum of 300 into 316. Zero
  // limits leave the system's value as it is.
  RECT frame{0, 0, 0, 0};
  RectAdjust(&frame, styleCode);
  const LONG dw = frame.right - frame.left, dh = frame.bottom - frame.top;
  if (limits[0]) info->ptMinTrackSize.y = limits[0] + dh;
  if (limits[1]) info->ptMinTrackSize.x = limits[1] + dw;
  if (limits[2]) info->ptMaxTrackSize.y = limits[2] + dh;
  if (limits[3]) info->ptMaxTrackSize.x = limits[3] + dw;
  return true;
}

LRESULT UserWindowView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // Handlers can send further messages to this view; the count lets only the outermost call delete
  // it.
  ++messageDepth;
  LRESULT result = 0;
  switch (message) {
    case WM_MOUSELEAVE:
      MouseLeft();
      break;
    case WM_MOVE:
      MovedNotify();
      break;
    case WM_PAINT:
      PaintMessage();
      break;
    case WM_DESTROY:
      // OLE holds the target until it is revoked, which needs the window;
      // so do the targets of controls' windows inside it.
      DropTargetRevoke(this);
      DropForwardRevokeWithin(Handle());
      result = WindowView::OnMessage(message, wParam, lParam);
      break;
    case WM_ACTIVATE:
      // Runs before the test below, which reads the focused peer that activation may have
      // restored.
      Activated(LOWORD(wParam) != WA_INACTIVE);
      // The default activation gives the focus to the frame itself, which
      // would take it from the control activation gave it back to.
      if (LOWORD(wParam) == WA_INACTIVE || !FocusedPeer() ||
          ControlPeerWindowGet(FocusedPeer()) != this)
        result = DefWindowProcW(Handle(), message, wParam, lParam);
      break;
    default:
      result = WindowView::OnMessage(message, wParam, lParam);
      break;
  }
  // The result is kept in a local, since no member may be touched once the view is deleted.
  if (--messageDepth == 0 && closed && !window) delete this;
  return result;
}

// ---- Building and closing ---------------------------------------------------------

RT_ENTRY void WindowCreateView(RuntimeObject* window) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) {
    if (window) RT_CHECK_FAILED("not a window");
    return;
  }
  // Frees views that closed while in use and were left for later.
  ReapClosedViews();
  // A window that is already open is activated and gets no second view.
  if (d->view) {
    d->view->ActivationStep();
    return;
  }
  // Lets the shown walk include this window when another one hosts it.
  d->created = 1;
  const WindowFrame frame = WindowFrameFor(d->frameType);
  RECT work{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ShortRect frontBounds{};
  const ShortRect* front = nullptr;
  // Read before the new view exists, so placement 4 is offset from the window that was in front
  // until now.
  if (WindowView* fv = FrontWindowView()) {
    RECT r;
    if (fv->BoundsRead(&r)) {
      frontBounds = {ShortClamp(r.top), ShortClamp(r.left), ShortClamp(r.bottom), ShortClamp(r.right)};
      front = &frontBounds;
    }
  }
  // The window's own placement wins over the frame type's default unless it is 0. The result goes
  // back into `requested`, so the position getters report it and the next opening starts from it.
  WindowPlacementAdjust(&d->requested, d->placement ? d->placement : frame.defaultPlacement, work,
                        front);
  d->adjusted[0] = d->adjusted[1] = d->requested;
  // The build's own hold: a window closed while it opens (its view gone
  // again) is released here, symmetrically, and by nothing else.
  ObjectRetain(window);
  auto* view = new (std::nothrow) UserWindowView(window, frame.styleCode);
  if (view) {
    view->placementCode = WindowPlacementCodeFor(d->placement);
    // The view comes back closed if a handler closed the window during the build, and is deleted
    // here once nothing uses it.
    if (view->closed && view->messageDepth == 0) delete view;
  }
  ObjectRelease(window);
}

// Returns 1 when a handler refused, and 0 when the window was closed or had nothing to close.
RT_ENTRY RtBool WindowClose(RuntimeObject* window, RtBool appQuitting) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return 0;
  UserWindowView* view = d->view;
  RuntimeObject* host = d->hostControl;
  // A hosted window has no view of its own and counts as open while its host control has a peer.
  if (!view && !(host && g_services.peerOf(host))) return 0;
  ObjectRetain(window);
  if (view) ++view->messageDepth;
  // When the application is quitting, no cancel handler is asked here.
  if (!appQuitting) {
    bool refused = false;
    {
      DynArray tree{};
      // The tree is read backwards, so the innermost windows are asked first, and the first
      // refusal ends the questions. Take retains each window, as a handler may release one that is
      // still to be asked.
      CollectTree(window, &tree, true);
      RetainedObjects windows;
      windows.Take(&tree);
      for (size_t i = windows.list.size(); i-- > 0 && !refused;) {
        UserWindowData* wd = UserWindowOf(windows.list[i]);
        if (wd && wd->view && !wd->view->closed && wd->view->Handle())
          refused = wd->view->CancelCloseRaise(false);
      }
    }
    if (refused) {
      if (view) --view->messageDepth;
      ObjectRelease(window);
      return 1;
    }
  }
  if (view) {
    // If a handler has already closed the view, this returns at once, and the count and deletion
    // below still match the hold taken above.
    WindowCloseFinish(view);
    --view->messageDepth;
    if (view->messageDepth == 0 && view->closed && !view->window) delete view;
  } else {
    g_services.childControlsClose(host);
  }
  d->view = nullptr;
  d->hostControl = nullptr;
  if (view) MenuBarAfterWindowClosed();
  ObjectRelease(window);
  return 0;
}

void WindowCloseFinish(UserWindowView* view) noexcept {
  if (!view || view->closed) return;
  // Set first, so a close requested from within a close handler returns at the test above.
  view->closed = 1;
  // Before the table's keep rule: a press must not count as a holder.
  view->PressForget();
  view->DragControlForget();
  // Hiding and finishing the native window can send messages; this hold stops OnMessage from
  // deleting the view under them.
  ++view->messageDepth;
  RuntimeObject* w = view->window;
  if (UserWindowData* d = UserWindowOf(w)) {
    // Raised before any control loses its peer, so handlers can still use the controls.
    WindowCloseEventsRaise(view);
    std::vector<RuntimeObject*> entries = RetainedTableEntries(d->controls);
    for (RuntimeObject* entry : entries)
      if (g_services.isControl(entry) && g_services.peerOf(entry))
        g_services.peerClose(entry);
    // Must come before the keep rule below: the list's extra reference would raise every count
    // above 1 and nothing would be dropped as unused.
    RetainedListRelease(entries);
    // Controls that only the table keeps go with it; those the window's
    // code holds stay (with the table's reference) for the next opening.
    if (d->controls) {
      std::vector<RuntimeObject*> dropped;
      StringHashTableIterator it;
      StringHashTableIteratorConstruct(&it, d->controls);
      while (StringHashTableIteratorNext(&it)) {
        auto* entry = static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it));
        // A container held elsewhere stays too (its host closed with the
        // window, so it waits to be shown again).
        const bool keep = entry && entry->count > 1 &&
                          (g_services.isControl(entry) ||
                           WindowContainerServicesGet().pending(entry));
        if (!keep) {
          StringHashTableIteratorRemove(&it);
          // Releasing can run destructors, so the table's references are collected here and
          // dropped only after the iterator is finished.
          dropped.push_back(entry);
        }
      }
      StringHashTableIteratorDestroy(&it);
      RetainedListRelease(dropped);
    }
    if (d->menuHandlers) StringHashTableDelete(d->menuHandlers, 1);
    d->menuHandlers = nullptr;
    if (d->view == view) d->view = nullptr;
    d->fullScreen = 0;
  }
  // Cleared before hiding and finishing, so messages sent by those calls find no window to raise
  // events on. The reference itself lives on in `w`.
  view->window = nullptr;
  if (view->shown && view->Handle()) ShowWindow(view->Handle(), SW_HIDE);
  view->shown = 0;
  WindowMenuBarDetach(view->Handle());
  view->Finish();
  // The view is not deleted here; each caller checks messageDepth and does that itself.
  --view->messageDepth;
  // This may be the last reference, which is why d->view had to be cleared first.
  ObjectRelease(w);
}

RT_ENTRY void NativeWindowsCloseAll() noexcept {
  for (;;) {
    // Closing runs handlers that can change the list, so each round starts at the head and takes
    // the first view not yet closed.
    WindowView* head = NativeWindowListHead();
    while (head && head->closed) head = head->next;
    if (!head) break;
    auto* view = dynamic_cast<UserWindowView*>(head);
    if (view)
      WindowCloseFinish(view);
    else
      head->Finish();
    WindowView* after = NativeWindowListHead();
    while (after && after->closed) after = after->next;
    // If the same view still comes first, finishing it had no effect, and the loop stops rather
    // than repeat for ever.
    if (after == head) break;
  }
  ReapClosedViews();
}

// For a hosted window this gives the view of the window that contains its host control, and null
// when neither is open. The pointer is borrowed.
RT_ENTRY UserWindowView* WindowViewOf(RuntimeObject* window) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return nullptr;
  if (d->view) return d->view;
  if (d->hostControl)
    if (ControlPeer* peer = g_services.peerOf(d->hostControl))
      return dynamic_cast<UserWindowView*>(ControlPeerWindowGet(peer));
  return nullptr;
}

RT_ENTRY void WindowSizeLimitsGet(UserWindowView* view, int16_t* limits) noexcept {
  if (!view || !limits) return;
  UserWindowData* d = UserWindowOf(view->window);
  if (!d) return;
  // Height before width in each pair.
  const int16_t ordered[4] = {d->sizeLimits[1], d->sizeLimits[0], d->sizeLimits[3],
                              d->sizeLimits[2]};
  // Zero means no limit and leaves the caller's value alone. Stored limits of 300, 200, 0, 0 write
  // 200 and 300 to the first two places only.
  for (int i = 0; i < 4; ++i)
    if (ordered[i]) limits[i] = ordered[i];
}

namespace {
void ApplyState(UserWindowView* view, int command, void* handler) {
  if (!view || !view->Handle()) return;
  ShowWindow(view->Handle(), command);
  if (handler && view->window) reinterpret_cast<WindowHandler>(handler)(view->window);
}
}  // namespace

RT_ENTRY void WindowMaximizeApply(UserWindowView* view) noexcept {
  // A view that is already maximized returns here, so its handler is not raised again; restoring
  // has no such test and raises its handler on each call.
  if (!view || view->maximised) return;
  view->maximised = 1;
  view->minimised = 0;
  ApplyState(view, SW_MAXIMIZE, view->maximiseHandler);
}

RT_ENTRY void WindowMinimizeApply(UserWindowView* view) noexcept {
  if (!view || view->minimised) return;
  view->minimised = 1;
  ApplyState(view, SW_MINIMIZE, view->minimiseHandler);
}

RT_ENTRY void WindowRestoreApply(UserWindowView* view) noexcept {
  if (!view) return;
  view->maximised = view->minimised = 0;
  ApplyState(view, SW_RESTORE, view->restoreHandler);
}

// ---- The control table ------------------------------------------------------------

StringRecord* ControlArrayKey(StringRecord* name, int32_t index) noexcept {
  char suffix[16];
  // Index 2 of a control array gives the name, the separator and "2". A null name gives the suffix
  // alone, and the key keeps the name's encoding.
  const int n = std::snprintf(suffix, sizeof suffix, "%c%d", kControlArraySeparator, int(index));
  const uint32_t length = name ? name->length : 0;
  std::string bytes;
  try {
    bytes.assign(name ? reinterpret_cast<const char*>(StringBytes(name)) : "", length);
    bytes.append(suffix, size_t(n));
  } catch (...) {
    return nullptr;
  }
  return StringMake(bytes.data(), uint32_t(bytes.size()),
                    name ? name->encoding : Encoding::ASCII);
}

RT_ENTRY void WindowControlAdd(RuntimeObject* window, StringRecord** name,
                               RuntimeObject* control) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !name || !*name || !control) {
    RT_CHECK_FAILED("window control add: nil window, name or control");
    return;
  }
  if (!d->controls) {
    d->controls = StringHashTableNew(256, false);
    if (!d->controls) {
      RT_CHECK_FAILED("no memory for the control table");
      return;
    }
  }
  // The old value must be fetched before the insertion overwrites it. The new control is retained
  // before the old one is released, so adding the same control again under its name takes its
  // count from 1 to 2 and back to 1 instead of destroying it.
  void* old = nullptr;
  const bool replaced = StringHashTableLookup(d->controls, *name, &old) != 0;
  ObjectRetain(control);
  StringHashTableInsert(d->controls, *name, control);
  if (replaced) ObjectRelease(static_cast<RuntimeObject*>(old));
}

// The result is borrowed from the table and can go when the entry is replaced or the window
// closes; callers that keep it use the retained form below.
RT_ENTRY RuntimeObject* WindowControlByName(RuntimeObject* window, StringRecord** name) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !d->controls || !name) return nullptr;
  void* value = nullptr;
  return StringHashTableLookup(d->controls, *name, &value) ? static_cast<RuntimeObject*>(value)
                                                           : nullptr;
}

RT_ENTRY RuntimeObject* WindowControlByNameRetained(RuntimeObject* window,
                                                    StringRecord** name) noexcept {
  RuntimeObject* control = WindowControlByName(window, name);
  ObjectRetain(control);
  return control;
}

RT_ENTRY RuntimeObject* WindowControlByNameIndex(RuntimeObject* window, StringByValue name,
                                                 int32_t index) noexcept {
  StringRecord* key = ControlArrayKey(name, index);
  // The name is passed by value, so its reference is given up here, once the key has been built
  // from it.
  StringRelease(name);
  RuntimeObject* control = WindowControlByNameRetained(window, &key);
  StringRelease(key);
  return control;
}

RT_ENTRY RtBool WindowControlNameExists(StringHashTable* table, StringRecord** name) noexcept {
  if (!table || !name || table->entryCount == 0) return 0;
  StringRecord* utf8 = nullptr;
  // The conversion takes over its source: the name is only borrowed.
  StringRetainRecord(*name);
  StringConvertEncoding(&utf8, Encoding::UTF8, *name);
  // The lookup uses the UTF-8 form, or the name as given if the conversion yields nothing.
  const RtBool found = StringHashTableLookup(table, utf8 ? utf8 : *name, nullptr);
  StringRelease(utf8);
  return found ? 1 : 0;
}

// ---- Walks ----------------------------------------------------------------------

RT_ENTRY void ControlTreeCollectAll(RuntimeObject* window, DynArray* out) noexcept {
  if (out) CollectTree(window, out, true);
}

RT_ENTRY void ControlTreeCollectEntries(RuntimeObject* window, DynArray* out) noexcept {
  if (!out) return;
  DynArray windows{};
  CollectTree(window, &windows, true);
  // Windows are taken last to first, so entries of hosted windows come before those of their host.
  // The entries are not retained.
  for (uint32_t i = windows.count; i-- > 0;) {
    UserWindowData* d = UserWindowOf(At(&windows, i));
    if (!d || !d->controls) continue;
    StringHashTableIterator it;
    StringHashTableIteratorConstruct(&it, d->controls);
    while (StringHashTableIteratorNext(&it))
      Append(out, static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it)));
    StringHashTableIteratorDestroy(&it);
  }
  RtFree(windows.items);
}

RT_ENTRY void ControlTreeCollectControls(RuntimeObject* window, DynArray* out) noexcept {
  if (!out) return;
  DynArray entries{};
  ControlTreeCollectEntries(window, &entries);
  // Walking backwards turns the order round again: if A holds a1 and a2 and hosts B with b1, the
  // entries are b1, a1, a2 and the controls a2, a1, b1.
  for (uint32_t i = entries.count; i-- > 0;) {
    auto* entry = At(&entries, i);
    if (g_services.isControl(entry)) Append(out, entry);
  }
  RtFree(entries.items);
}

RT_ENTRY void ControlTreeCollectActive(RuntimeObject* window, DynArray* out) noexcept {
  if (out) CollectTree(window, out, false);
}

// ---- Plain accessors --------------------------------------------------------------

RT_ENTRY int32_t WindowPlacementGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->placement : 0;
}
// Only stored; WindowCreateView reads it at the next opening.
RT_ENTRY void WindowPlacementSet(RuntimeObject* window, int32_t, int32_t value) noexcept {
  if (UserWindowData* d = UserWindowOf(window)) d->placement = value;
}
RT_ENTRY int32_t WindowFrameTypeGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->frameType : 0;
}
RT_ENTRY void WindowFrameTypeSet(RuntimeObject* window, int32_t, int32_t value) noexcept {
  if (UserWindowData* d = UserWindowOf(window)) d->frameType = value;
}
RT_ENTRY RtBool WindowStyleByteGet(RuntimeObject* window, int32_t which) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d && which >= 0 && which < 5 ? RtBoolOf(d->styleBytes[which] != 0) : 0;
}
RT_ENTRY void WindowStyleByteSet(RuntimeObject* window, int32_t which, RtBool value) noexcept {
  UserWindowData* d = UserWindowOf(window);
  // Stored as 0 or 1 from the low byte alone; an index outside 0 to 4 is ignored.
  if (d && which >= 0 && which < 5) d->styleBytes[which] = (value & 0xFF) ? 1 : 0;
}
RT_ENTRY RtBool WindowVisibleGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? RtBoolOf(d->visible != 0) : 0;
}
RT_ENTRY void WindowVisibleSet(RuntimeObject* window, int32_t, RtBool value) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  // Stored even when no view is open, so the next opening follows it.
  d->visible = (value & 0xFF) ? 1 : 0;
  if (d->view && d->view->Handle()) {
    ShowWindow(d->view->Handle(), d->visible ? SW_SHOWNORMAL : SW_HIDE);
    d->view->shown = d->visible;
  }
}
RT_ENTRY StringRecord* WindowTitleGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return nullptr;
  // The caller receives a reference of its own and must release it.
  StringRetainRecord(d->title);
  return d->title;
}
RT_ENTRY void WindowTitleSet(RuntimeObject* window, int32_t, StringRecordRef title) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  StringAssign(&d->title, &title);
  // The stored title is read only when a view is built, so an open window needs its caption set as
  // well.
  if (d->view && d->view->Handle()) {
    const std::u16string units = StringUnitsOf(title);
    SetWindowTextW(d->view->Handle(), reinterpret_cast<LPCWSTR>(units.c_str()));
  }
}
RT_ENTRY RuntimeObject* WindowBackdropGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return nullptr;
  ObjectRetain(d->backdrop);
  return d->backdrop;
}
RT_ENTRY void WindowBoundsSet(RuntimeObject* window, int32_t left, int32_t top, int32_t width,
                              int32_t height) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  // Edges are summed in 64 bits and then limited to 16: left 32000 with width 1000 stores right as
  // 32767, so the width reads back as 767. An open native window is not moved by this.
  d->requested = {ShortClamp(top), ShortClamp(left), ShortClamp(int64_t(top) + height),
                  ShortClamp(int64_t(left) + width)};
}
// This and the next three getters read the stored rectangle and do not ask the native window.
RT_ENTRY int32_t WindowLeftGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->requested.left : 0;
}
RT_ENTRY int32_t WindowTopGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->requested.top : 0;
}
RT_ENTRY int32_t WindowWidthGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->requested.right - d->requested.left : 0;
}
RT_ENTRY int32_t WindowHeightGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->requested.bottom - d->requested.top : 0;
}
// The limits are stored as minimum width, minimum height, maximum width and maximum height; 0
// means none is set.
RT_ENTRY int32_t WindowMinWidthGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->sizeLimits[0] : 0;
}
RT_ENTRY int32_t WindowMinHeightGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->sizeLimits[1] : 0;
}
RT_ENTRY int32_t WindowMaxWidthGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->sizeLimits[2] : 0;
}
RT_ENTRY int32_t WindowMaxHeightGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->sizeLimits[3] : 0;
}
RT_ENTRY RtBool WindowResizeableGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || d->fullScreen) return 0;
  // An open window answers from its actual style, a closed one from the style its frame type would
  // give it.
  if (d->view && d->view->Handle())
    return RtBoolOf((GetWindowLongW(d->view->Handle(), GWL_STYLE) & WS_THICKFRAME) != 0);
  DWORD style = 0, exStyle = 0;
  WindowView::DefaultNativeStyles(WindowFrameFor(d->frameType).styleCode, &style, &exStyle);
  return RtBoolOf((style & WS_THICKFRAME) != 0);
}
RT_ENTRY RtBool WindowFullScreenGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return 0;
  // An open window reports its actual state, a closed one what it will ask for when opened.
  return RtBoolOf((d->view ? d->fullScreen : d->fullScreenRequested) != 0);
}
RT_ENTRY void WindowFullScreenSet(RuntimeObject* window, int32_t, RtBool value) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  const bool on = (value & 0xFF) != 0;
  d->fullScreenRequested = on ? 1 : 0;
  UserWindowView* view = d->view;
  // Stopping when the state already matches also protects the saved style and frame, which a
  // second FullScreenEnter would overwrite with the full-screen ones.
  if (!view || !view->Handle() || (d->fullScreen != 0) == on) return;
  d->fullScreen = on ? 1 : 0;
  if (on)
    view->FullScreenEnter();
  else
    view->FullScreenLeave();
}
RT_ENTRY RuntimeObject* WindowFocusGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !d->view || !d->view->focusedPeer) return nullptr;
  RuntimeObject* control = d->view->focusedPeer->control;
  // Retained for the caller. A hosted window has no view of its own, so it reports no focus.
  ObjectRetain(control);
  return control;
}
RT_ENTRY int32_t WindowControlCountGet(RuntimeObject* window, int32_t) noexcept {
  if (!UserWindowOf(window)) return 0;
  DynArray controls{};
  // The walk covers the whole tree, so controls inside hosted windows are counted too.
  ControlTreeCollectControls(window, &controls);
  const auto count = int32_t(controls.count);
  RtFree(controls.items);
  return count;
}
namespace {
POINT MouseInClient(RuntimeObject* window) noexcept {
  POINT p{};
  UserWindowData* d = UserWindowOf(window);
  // Without an open view or a readable cursor the answer is 0, 0.
  if (!d || !d->view || !d->view->Handle() || !GetCursorPos(&p)) return POINT{};
  // Coordinates are negative when the mouse is left of or above the client area.
  ScreenToClient(d->view->Handle(), &p);
  return p;
}
}  // namespace
// Each call reads the cursor afresh, so X and Y may come from different moments while the mouse
// moves.
RT_ENTRY int32_t WindowMouseXGet(RuntimeObject* window, int32_t) noexcept {
  return MouseInClient(window).x;
}
RT_ENTRY int32_t WindowMouseYGet(RuntimeObject* window, int32_t) noexcept {
  return MouseInClient(window).y;
}
