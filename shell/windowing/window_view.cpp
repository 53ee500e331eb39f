/*
 * Views link themselves into a process-wide list when constructed and unlink when destroyed, so a
 * walk from g_head also meets finished views whose objects still exist. Open makes the native
 * window. WM_CLOSE runs CloseRequested, CloseFromApplication and then Finish, which marks the view
 * closed, ends a modal loop and destroys the window. Enumeration follows the platform's window
 * order instead of the list and pairs each handle with its view or null.
 */
#include "shell/windowing/window_view.h"

#include "shell/app/shell_names.h"
#include "shell/windowing/control_peer.h"

namespace {
WindowView* g_head = nullptr;
int32_t g_count = 0;

struct EnumState {
  NativeWindowVisitor visitor;
  void* context;
  // Kept apart from the platform call's result, which is also zero when the enumeration itself
  // fails.
  bool stopped;
};

BOOL CALLBACK EnumProc(HWND window, LPARAM lParam) {
  auto* state = reinterpret_cast<EnumState*>(lParam);
  WindowView* view = nullptr;
  NativeWindowIsView(window, &view);
  if (!state->visitor(window, view, state->context)) {
    state->stopped = true;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

WindowView::WindowView() noexcept : next(g_head) {
  g_head = this;
  ++g_count;
}

WindowView::~WindowView() {
  // Derived parts are already gone here, so messages sent during the destruction reach no override
  // below WindowView.
  DestroyNative();
  // Walking the links rather than the views lets the head and a middle entry be removed the same
  // way.
  for (WindowView** link = &g_head; *link; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      --g_count;
      break;
    }
  }
}

// Open and RectAdjust both ask this virtual, so an override changes the created window and the
// computed bounds together.
void WindowView::NativeStyles(int32_t code, DWORD* style, DWORD* exStyle) const noexcept {
  DefaultNativeStyles(code, style, exStyle);
}

void WindowView::DefaultNativeStyles(int32_t code, DWORD* style, DWORD* exStyle) noexcept {
  switch (code) {
    case 1: case 2: case 11:  // movable modal, modal, modeless dialog
      *style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
      *exStyle = WS_EX_DLGMODALFRAME;
      break;
    case 3: case 7:  // floating windows
      *style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
      *exStyle = WS_EX_TOOLWINDOW;
      break;
    case 4: case 5: case 6:  // plain, shadowed and rounded boxes
      *style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
      *exStyle = 0;
      break;
    default:  // document windows
      *style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
      *exStyle = 0;
      break;
  }
}

void WindowView::RectAdjust(RECT* rect, int32_t code) const noexcept {
  if (!rect) return;
  DWORD style = 0, exStyle = 0;
  NativeStyles(code, &style, &exStyle);
  AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

bool WindowView::Open(const char16_t* title, int32_t code, const RECT& client, HWND owner,
                      bool visible) noexcept {
  styleCode = code;
  DWORD style = 0, exStyle = 0;
  NativeStyles(code, &style, &exStyle);
  RECT outer = client;
  // The frame grows outward around the client area. With an 8-pixel frame on each side, a client
  // from 100 to 500 gives left 92 and width 416. FALSE means no menu bar is counted.
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  if (!CreateNative(kViewWindowClassName, reinterpret_cast<const wchar_t*>(title), style, exStyle,
                    outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                    owner, nullptr))
    return false;
  closed = 0;
  if (visible) ShowWindow(Handle(), SW_SHOWNORMAL);
  return true;
}

bool WindowView::BoundsRead(RECT* out) const noexcept {
  if (!out || !Handle()) return false;
  if (!GetClientRect(Handle(), out)) return false;
  // The RECT is mapped as two points, from client to screen coordinates: a 400-wide client whose
  // origin is at screen x 100 comes out as 100 to 500.
  MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(out), 2);
  return true;
}

void WindowView::ActivationStep() noexcept {
  if (!Handle()) return;
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetActiveWindow(Handle());
}

bool WindowView::RunModal() noexcept {
  if (!Handle()) return false;
  // Every other view of the thread is disabled while this one runs; the
  // ones that were already disabled stay so afterwards.
  WindowView* disabled[64];
  int n = 0;
  for (WindowView* v = g_head; v; v = v->next) {
    if (v == this || !v->Handle() || !IsWindowEnabled(v->Handle())) continue;
    if (n < 64) {
      EnableWindow(v->Handle(), FALSE);
      disabled[n++] = v;
    }
  }
  ShowWindow(Handle(), SW_SHOWNORMAL);
  ActivationStep();
  // Finish leaves this flag true, so it must be cleared before pumping. The handle test also ends
  // the loop when the window goes away without Finish.
  modalDone_ = false;
  while (!modalDone_ && Handle()) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is posted again with its exit code so that the outer loop sees it too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got < 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  for (int i = 0; i < n; ++i) {
    // Messages pumped above may have deleted a recorded view, so its pointer is looked up in the
    // list before it is dereferenced.
    bool alive = false;
    for (WindowView* v = g_head; v; v = v->next) alive |= v == disabled[i];
    if (alive && disabled[i]->Handle()) EnableWindow(disabled[i]->Handle(), TRUE);
  }
  return true;
}

bool WindowView::CancelCloseRaise(bool) noexcept { return false; }

bool WindowView::CloseFromApplication() noexcept {
  Finish();
  return true;
}

void WindowView::Finish() noexcept {
  // Focus is given up and the fields are set before DestroyNative, because destruction sends
  // messages synchronously and their handlers must already see a finished view.
  if (focusedPeer && FocusedPeer() == focusedPeer) ControlPeerTakeFocus(nullptr);
  focusedPeer = nullptr;
  closed = 1;
  userWindow = nullptr;
  modalDone_ = true;
  DestroyNative();
}

bool WindowView::CloseRequested() noexcept {
  // A refusal also counts as handled; otherwise the default WM_CLOSE processing would destroy the
  // window.
  if (CancelCloseRaise(false)) return true;
  CloseFromApplication();
  return true;
}

WindowView* NativeWindowListHead() noexcept { return g_head; }
int32_t NativeWindowListCount() noexcept { return g_count; }

bool NativeWindowEnumerate(NativeWindowVisitor visitor, void* context, HWND childrenOf) noexcept {
  if (!visitor) return true;
  EnumState state{visitor, context, false};
  if (childrenOf)
    EnumChildWindows(childrenOf, EnumProc, reinterpret_cast<LPARAM>(&state));
  else
    EnumWindows(EnumProc, reinterpret_cast<LPARAM>(&state));
  return !state.stopped;
}

WindowView* FrontWindowView() noexcept {
  struct Found {
    WindowView* visible = nullptr;
    WindowView* any = nullptr;
  } found;
  // EnumWindows walks the desktop's windows front to back; only our own
  // thread's views count.
  NativeWindowEnumerate(
      [](HWND window, WindowView* view, void* context) {
        auto* f = static_cast<Found*>(context);
        if (!view || view->closed || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
          return true;
        // Remembers the frontmost hidden view as a fallback: hidden A before visible B yields B,
        // while hidden A and C alone yield A.
        if (!f->any) f->any = view;
        if (IsWindowVisible(window)) {
          f->visible = view;
          return false;
        }
        return true;
      },
      &found);
  return found.visible ? found.visible : found.any;
}
