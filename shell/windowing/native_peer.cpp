/*
 * Gives NativePeer objects their windows and turns window messages into calls on the peer's
 * operations. CreateNative passes the peer as the creation parameter, WM_NCCREATE stores it in the
 * window's extra bytes, and messages then go to OnMessage until WM_NCDESTROY cuts the link.
 * Notifications of child controls arrive at the parent, which finds the child's target through a
 * window property. Modifier keys and the press flag are globals refreshed as input arrives, so
 * that handlers can read them without the message. Message loops and clipboard text helpers
 * complete it.
 */
#include "shell/windowing/native_peer.h"

#include <windowsx.h>

#include <cstring>

#include "shell/app/shell_names.h"
#include "shell/drag/drop_forward.h"
#include "shell/windowing/menu_builder.h"
#include "shell/windowing/window_view.h"

// Nonzero while a button press is being handled, whether by a peer's window or by a subclassed
// control.
uint8_t MouseDownActive = 0;

namespace {
uint32_t g_modifiers = 0;
bool g_classesRegistered = false;

constexpr uint32_t kModCommand = 256, kModShift = 512, kModOption = 2048, kModControl = 4096;

HINSTANCE LibraryInstance() {
  HMODULE module = nullptr;
  // Looking up this function's own address finds the module that holds this code, even when that
  // is not the program's executable. The reference count is left alone, so nothing has to be
  // freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&LibraryInstance), &module);
  return module;
}

bool OwnProcess(HWND window) {
  // Starts at 0, which is never the current process, so a handle that names no window compares
  // unequal.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

int32_t ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return 2;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return 3;
    default: return 1;
  }
}
}  // namespace

// The window property that carries a child control's target.
constexpr wchar_t kChildTargetProperty[] = L"AppRtChildTarget";

// The property holds a bare pointer and owns nothing, so the target must be taken off before it
// dies. The parameter type matters: the getter casts back to NativeChildTarget, whose address
// within an object with several bases can differ from the object's own.
void NativeChildTargetSet(HWND control, NativeChildTarget* target) noexcept {
  if (!control) return;
  if (target)
    SetPropW(control, kChildTargetProperty, target);
  else
    RemovePropW(control, kChildTargetProperty);
}

NativeChildTarget* NativeChildTargetGet(HWND control) noexcept {
  if (!control) return nullptr;
  DWORD process = 0;
  GetWindowThreadProcessId(control, &process);
  // A property set in another process would hold an address that means nothing here.
  if (process != GetCurrentProcessId()) return nullptr;
  return static_cast<NativeChildTarget*>(GetPropW(control, kChildTargetProperty));
}

uint32_t EventModifiersGet() noexcept { return g_modifiers; }
void EventModifiersSet(uint32_t bits) noexcept { g_modifiers = bits; }

// A negative GetKeyState means the key is down, as of the message being handled rather than this
// instant. Ctrl with Shift gives 256 + 4096 + 512 = 4864.
uint32_t EventModifiersCapture() noexcept {
  uint32_t bits = 0;
  if (GetKeyState(VK_SHIFT) < 0) bits |= kModShift;
  if (GetKeyState(VK_MENU) < 0) bits |= kModOption;
  // The control key is the platform's shortcut modifier: it counts as
  // command and as control.
  if (GetKeyState(VK_CONTROL) < 0) bits |= kModCommand | kModControl;
  g_modifiers = bits;
  return bits;
}

LRESULT CALLBACK NativePeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* peer = static_cast<NativePeer*>(create->lpCreateParams);
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(peer));
    // Set before CreateWindowExW returns, so operations called during creation already have the
    // handle.
    if (peer) peer->hwnd_ = window;
  }
  auto* peer = reinterpret_cast<NativePeer*>(GetWindowLongPtrW(window, 0));
  // A top-level window gets WM_GETMINMAXINFO before WM_NCCREATE; the slot is still zero then and
  // the default answers.
  if (!peer) return DefWindowProcW(window, message, wParam, lParam);
  // A control's window may carry a drop target, which OLE holds until it is
  // revoked while the window still exists.
  if (message == WM_DESTROY) DropForwardRevoke(window);
  if (message == WM_NCDESTROY) {
    const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
    // Both halves of the link are cut before NativeDestroyed runs, so it already sees a peer
    // without a window.
    SetWindowLongPtrW(window, 0, 0);
    peer->hwnd_ = nullptr;
    peer->NativeDestroyed();
    return result;
  }
  return peer->OnMessage(message, wParam, lParam);
}

// Derived parts are gone by now, so the window's last messages reach only the base operations. A
// derived class that wants them must call DestroyNative earlier.
NativePeer::~NativePeer() { DestroyNative(); }

NativePeer* NativePeer::FromHandle(HWND window) noexcept {
  if (!window || !OwnProcess(window)) return nullptr;
  wchar_t name[32];
  const int n = GetClassNameW(window, name, 32);
  if (n <= 0) return nullptr;
  // The class name is the proof that the extra bytes hold a peer; other classes may keep something
  // else there. The result can still be null while a window is being made or destroyed.
  if (std::wcscmp(name, kViewWindowClassName) != 0 && std::wcscmp(name, kPeerWindowClassName) != 0)
    return nullptr;
  return reinterpret_cast<NativePeer*>(GetWindowLongPtrW(window, 0));
}

bool NativeWindowClassesRegister() noexcept {
  if (g_classesRegistered) return true;
  const HINSTANCE instance = LibraryInstance();
  WNDCLASSEXW view{};
  view.cbSize = sizeof view;
  view.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  view.lpfnWndProc = NativePeerWindowProc;
  // Room for the peer pointer at offset 0. The bytes start as zero, which reads as no peer.
  view.cbWndExtra = sizeof(LONG_PTR);
  view.hInstance = instance;
  view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour given as a brush needs the + 1, so that colour 0 is not taken for a null
  // brush.
  view.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  view.lpszClassName = kViewWindowClassName;
  // An existing class counts as success: if the second registration fails, the flag stays false
  // and a later call meets the first class again.
  if (!RegisterClassExW(&view) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  WNDCLASSEXW peer = view;
  peer.style = CS_DBLCLKS;
  // Without a background brush nothing is erased before painting, so Paint has to cover what it is
  // given.
  peer.hbrBackground = nullptr;
  peer.lpszClassName = kPeerWindowClassName;
  if (!RegisterClassExW(&peer) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g_classesRegistered = true;
  return true;
}

bool NativeWindowIsView(HWND window, WindowView** out) noexcept {
  if (out) *out = nullptr;
  // Another process's window of the same class name carries a pointer of
  // that process: only our own windows are views.
  if (!window || !OwnProcess(window)) return false;
  wchar_t name[32];
  const int n = GetClassNameW(window, name, 32);
  if (n <= 0 || std::wcscmp(name, kViewWindowClassName) != 0) return false;
  // The slot stores a NativePeer pointer, so the cast goes through that type first and lets the
  // compiler adjust the address for WindowView. The function can return true with a null view when
  // the slot is empty.
  if (out) *out = static_cast<WindowView*>(reinterpret_cast<NativePeer*>(GetWindowLongPtrW(window, 0)));
  return true;
}

bool NativePeer::CreateNative(const wchar_t* className, const wchar_t* title, DWORD style,
                              DWORD exStyle, int x, int y, int width, int height, HWND parent,
                              HMENU menuOrId) noexcept {
  if (hwnd_ || !NativeWindowClassesRegister()) return false;
  HWND made = CreateWindowExW(exStyle, className, title ? title : L"", style, x, y, width, height,
                              parent, menuOrId, LibraryInstance(), this);
  // The handle is not stored here because WM_NCCREATE has already put it in hwnd_.
  return made != nullptr;
}

void NativePeer::DestroyNative() noexcept {
  // The window procedure runs inside this call, so NativeDestroyed has normally been called by the
  // time it returns.
  if (hwnd_) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

// False means not handled and lets OnMessage go on to the default, so a derived peer overrides
// just what it needs. The result of Paint is not read.
bool NativePeer::MouseDown(int32_t, int32_t, int32_t) noexcept { return false; }
bool NativePeer::MouseUp(int32_t, int32_t, int32_t) noexcept { return false; }
bool NativePeer::MouseMove(int32_t, int32_t) noexcept { return false; }
bool NativePeer::MouseWheel(int32_t, int32_t, int32_t) noexcept { return false; }
bool NativePeer::KeyDown(uint32_t) noexcept { return false; }
bool NativePeer::CharTyped(uint32_t) noexcept { return false; }
bool NativePeer::Paint(HDC, const RECT&) noexcept { return false; }
bool NativePeer::ContextMenu(int32_t, int32_t) noexcept { return false; }
bool NativePeer::SizeLimits(MINMAXINFO*) noexcept { return false; }
bool NativePeer::ChildCommand(HWND, uint32_t, uint32_t) noexcept { return false; }

LRESULT NativePeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // An operation may clear hwnd_; the copy still serves EndPaint and the default call. The peer
  // itself must outlive the message, as hwnd_ is read again at the end.
  HWND self = hwnd_;
  switch (message) {
    case WM_CLOSE:
      if (CloseRequested()) return 0;
      break;
    case WM_ACTIVATE:
      // The default still follows, since DefWindowProcW gives an activated window the keyboard
      // focus.
      Activated(LOWORD(wParam) != WA_INACTIVE);
      break;
    case WM_SIZE:
      Resized(false);
      break;
    case WM_SIZING:
      // True marks a step of a border drag. WM_SIZE can come during the drag too, so false does
      // not prove that it has ended.
      Resized(true);
      break;
    case WM_EXITSIZEMOVE:
      Resized(false);
      break;
    case WM_SETFOCUS:
      FocusGained();
      return 0;
    case WM_KILLFOCUS:
      FocusLost();
      return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: {
      EventModifiersCapture();
      const uint8_t saved = MouseDownActive;
      MouseDownActive = 1;
      const bool handled = MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), ButtonOf(message));
      MouseDownActive = saved;
      if (handled) return 0;
      break;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      EventModifiersCapture();
      if (MouseUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), ButtonOf(message))) return 0;
      break;
    case WM_MOUSEMOVE:
      EventModifiersCapture();
      if (MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return 0;
      break;
    case WM_MOUSELEAVE:
      MouseLeft();
      return 0;
    case WM_MOUSEWHEEL:
      EventModifiersCapture();
      // The wheel's point is in screen coordinates, unlike that of the button and move messages,
      // and is passed on as it comes.
      if (MouseWheel(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), GET_WHEEL_DELTA_WPARAM(wParam)))
        return 0;
      break;
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
      EventModifiersCapture();
      if (KeyDown(uint32_t(wParam))) return 0;
      break;
    case WM_KEYUP:
      EventModifiersCapture();
      if (KeyReleased(uint32_t(wParam))) return 0;
      break;
    case WM_CHAR:
      EventModifiersCapture();
      if (CharTyped(uint32_t(wParam))) return 0;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region; without it the system would keep sending WM_PAINT.
      // The message therefore ends here whatever Paint returns.
      HDC dc = BeginPaint(self, &ps);
      if (dc) Paint(dc, ps.rcPaint);
      EndPaint(self, &ps);
      return 0;
    }
    case WM_CONTEXTMENU:
      // This point is in screen coordinates too, and is -1, -1 when the menu was asked for from
      // the keyboard.
      if (ContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return 0;
      break;
    case WM_GETMINMAXINFO:
      if (SizeLimits(reinterpret_cast<MINMAXINFO*>(lParam))) return 0;
      break;
    case WM_SETCURSOR:
      // TRUE stops the default from restoring the class arrow. The hit test leaves the borders
      // their sizing cursors.
      if (LOWORD(lParam) == HTCLIENT && CursorWanted()) return TRUE;
      break;
    case WM_COMMAND:
      // BN_CLICKED is 0 as well, so only lParam, the control's handle, tells a button's click from
      // a menu choice.
      if (lParam == 0 && HIWORD(wParam) == 0) {
        if (MenuCommandDispatch(LOWORD(wParam), self)) return 0;
      } else if (lParam != 0) {
        HWND child = reinterpret_cast<HWND>(lParam);
        // The window's own operation comes first; the child's target is asked only when that
        // declines.
        if (ChildCommand(child, HIWORD(wParam), LOWORD(wParam))) return 0;
        if (NativeChildTarget* target = NativeChildTargetGet(child))
          if (target->ChildCommand(HIWORD(wParam))) return 0;
      }
      break;
    case WM_VSCROLL: case WM_HSCROLL: {
      const bool vertical = message == WM_VSCROLL;
      // A null lParam means the window's own scroll bar; otherwise it is the handle of a scroll
      // bar control.
      if (lParam == 0) {
        if (ScrollRequested(vertical, LOWORD(wParam))) return 0;
      } else if (NativeChildTarget* target = NativeChildTargetGet(reinterpret_cast<HWND>(lParam))) {
        if (target->ChildScroll(vertical, LOWORD(wParam))) return 0;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header) {
        if (NativeChildTarget* target = NativeChildTargetGet(header->hwndFrom)) {
          LRESULT result = 0;
          // The target's result becomes the return value, which controls read as the answer to
          // some notifications.
          if (target->ChildNotify(header, &result)) return result;
        }
      }
      break;
    }
    case WM_INITMENUPOPUP:
      MenuPopupOpening(reinterpret_cast<HMENU>(wParam));
      return 0;
    default:
      break;
  }
  // The operation may have destroyed the window (a close): nothing is left
  // to default.
  if (!hwnd_) return 0;
  return DefWindowProcW(self, message, wParam, lParam);
}

void MessageLoopProcessPending() noexcept {
  MSG msg;
  // Messages posted by the handlers are taken as well, so this returns only once the queue is
  // empty or a quit turns up.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the loop that owns the quit.
      PostQuitMessage(int(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool MessageLoopRunModal(const volatile bool* done) noexcept {
  MSG msg;
  // The flag is tested only between messages, and GetMessageW blocks, so whoever sets it outside a
  // message must also post one to wake the loop.
  while (!*done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Posted again so that each enclosing loop sees the quit and ends in turn, with the same
      // exit code.
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    // GetMessageW returns -1 on an error, which a plain truth test would take for a message.
    if (got < 0) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

bool ClipboardTextSet(const char16_t* units, int32_t count) noexcept {
  if (count < 0 || (!units && count > 0)) return false;
  // The clipboard requires movable memory. Two units need (2 + 1) * 2 = 6 bytes; widening before
  // the + 1 keeps the largest count from overflowing.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (size_t(count) + 1) * sizeof(char16_t));
  if (!block) return false;
  auto* text = static_cast<char16_t*>(GlobalLock(block));
  if (!text) {
    GlobalFree(block);
    return false;
  }
  // With a count of 0 the units may be null, which memcpy must not be given.
  if (count) std::memcpy(text, units, size_t(count) * sizeof(char16_t));
  text[count] = 0;
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool stored = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  CloseClipboard();
  // The clipboard owns the block once it took it.
  if (!stored) GlobalFree(block);
  return stored;
}

bool ClipboardHasText() noexcept {
  // This query does not need the clipboard to be open.
  return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}
