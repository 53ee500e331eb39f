/*
 * Backs control peers with child windows of the system's own classes and carries traffic both
 * ways. OpenControl creates the window, subclasses it and registers the peer as its child target,
 * in that order; ControlDestroy undoes this. Input arrives in SubclassMessage, which offers it to
 * the peer's operations and leaves the rest to the control's own procedure, while clicks and
 * selection changes arrive through ChildCommand and ChildNotify. A null control_ means there is no
 * window, and state set before creation is kept in fields that OpenControl reads. Handlers may
 * close the peer in mid-message, so the steps after them test for that first.
 */
#include "shell/windowing/native_controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include "shell/drag/drop_forward.h"
#include "shell/events/control_input.h"
#include "shell/keyboard/keyboard.h"
#include "shell/windowing/window_view.h"

namespace {
bool g_commonControls = false;

bool CommonControlsReady() {
  if (g_commonControls) return true;
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  // A failure leaves the flag false, so the next tab control tries again.
  g_commonControls = InitCommonControlsEx(&init) != FALSE;
  return g_commonControls;
}

// Room for the rows of a combo box's dropped list.
constexpr int kDroppedListHeight = 160;

// These three kinds share the BUTTON class, so one set of BM_ messages and BN_ codes fits them.
bool IsButton(int32_t kind) {
  return kind == kNativePushButton || kind == kNativeCheckBox || kind == kNativeRadioButton;
}

// The rich edit's window class: msftedit's when it loads, else riched20's;
// null when neither does. Loaded once and kept for the process.
const wchar_t* RichEditClass() {
  // The initializer runs on the first call alone, so a null result is kept too: later calls do not
  // try the libraries again.
  static const wchar_t* cls = [] () -> const wchar_t* {
    if (LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
    if (LoadLibraryW(L"riched20.dll")) return L"RichEdit20W";
    return nullptr;
  }();
  return cls;
}

// Any value: it only tells this subclass from others a control may get.
constexpr UINT_PTR kSubclassId = 0x53554243;

LRESULT CALLBACK ControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR reference) {
  auto* peer = reinterpret_cast<NativeControlPeer*>(reference);
  // Control() turns null as soon as ControlDestroy lets go of the handle, so a late message falls
  // through to the control's own procedure.
  if (!peer || peer->Control() != window) return DefSubclassProc(window, message, wParam, lParam);
  return peer->SubclassMessage(message, wParam, lParam);
}

int32_t MouseButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: return 2;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: return 3;
    default: return 1;
  }
}
}  // namespace

// After BaseFinish this finds control_ null and does nothing.
NativeControlPeer::~NativeControlPeer() { ControlDestroy(); }

bool NativeControlPeer::SubclassInstall() noexcept {
  // The peer's address travels as the reference data, so the subclass has to come off before the
  // peer is freed.
  subclassed_ = SetWindowSubclass(control_, &ControlSubclassProc, kSubclassId,
                                  reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  return subclassed_ != 0;
}

void NativeControlPeer::SubclassRemove() noexcept {
  // The platform finds the subclass by procedure and id together; both must match those given to
  // SubclassInstall.
  if (subclassed_ && control_) RemoveWindowSubclass(control_, &ControlSubclassProc, kSubclassId);
  subclassed_ = 0;
}

void NativeControlPeer::ControlDestroy() noexcept {
  HWND made = control_;
  if (!made) return;
  // Nothing of the control may reach the peer once it starts going: the
  // subclass goes first, and the handle is forgotten before the platform
  // sends the control its last messages.
  SubclassRemove();
  // Both calls work on the living window, so they precede DestroyWindow. With the target gone, a
  // notification sent during destruction finds no peer.
  NativeChildTargetSet(made, nullptr);
  DropForwardRevoke(made);
  control_ = nullptr;
  pressHeld_ = 0;
  DestroyWindow(made);
}

bool NativeControlPeer::OpenControl(const char16_t* caption) noexcept {
  HWND host = ParentHandle();
  // A second creation would overwrite the only handle to the first control.
  if (!host || control_) return false;
  const wchar_t* cls = nullptr;
  // EnabledSet and VisibleSet may have run before there was a window; what they recorded becomes
  // creation styles here.
  DWORD styles = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0) |
                 (enabled ? 0 : WS_DISABLED);
  switch (kind) {
    case kNativePushButton:
      cls = L"BUTTON";
      styles |= defaultButton_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    // With the AUTO styles the control changes its own check state on a click, so Clicked already
    // finds the new state through CheckGet.
    case kNativeCheckBox: cls = L"BUTTON"; styles |= BS_AUTO3STATE; break;
    case kNativeRadioButton: cls = L"BUTTON"; styles |= BS_AUTORADIOBUTTON; break;
    case kNativeTabControl:
      if (!CommonControlsReady()) return false;
      cls = WC_TABCONTROLW;
      styles |= WS_CLIPCHILDREN;
      break;
    // Without LBS_NOTIFY the list box sends no LBN_SELCHANGE, and SelectionChanged would not run.
    case kNativeListBox: cls = L"LISTBOX"; styles |= LBS_NOTIFY | WS_VSCROLL | WS_BORDER; break;
    case kNativeComboBox:
      cls = L"COMBOBOX";
      // The low bits are CBS_SIMPLE 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3. A style of 5 gives 5
      // & 3 = 1, a simple box; a style of 4 gives 0 and falls back to the drop-down list.
      styles |= ((style & 3) ? (style & 3) : CBS_DROPDOWNLIST) | WS_VSCROLL | CBS_AUTOHSCROLL;
      break;
    case kNativeEdit: cls = L"EDIT"; break;
    case kNativeRichEdit:
      cls = RichEditClass();
      if (!cls) return false;
      break;
    default: return false;
  }
  // The added styles are read only here, so ControlStyleAdd has no effect on a control that
  // already exists.
  styles |= controlStyles_;
  // The child is placed relative to this origin: with bounds.left 120 and origin.x 100 it lands at
  // x 20 of its parent.
  const POINT origin = NativeOrigin();
  const DWORD exStyles = kind == kNativeEdit || kind == kNativeRichEdit ? WS_EX_CLIENTEDGE : 0;
  control_ = CreateWindowExW(exStyles, cls, reinterpret_cast<LPCWSTR>(caption ? caption : u""), styles,
                             bounds.left - origin.x, bounds.top - origin.y, bounds.right - bounds.left,
                             NativeHeight(), host, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(host, GWLP_HINSTANCE)),
                             nullptr);
  if (!control_) return false;
  // A control whose focus and keys the peer cannot see would leave the
  // window's focus record behind the user's clicks.
  if (!SubclassInstall()) {
    // No child target is set yet, so destroying the window and clearing the handle undoes
    // everything done so far.
    DestroyWindow(control_);
    control_ = nullptr;
    return false;
  }
  // From here the parent's procedure can find the peer; notifications sent during creation found
  // no target.
  NativeChildTargetSet(control_, this);
  // A system control draws in the old system font until it is given another. A stock font needs no
  // deletion.
  SendMessageW(control_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return true;
}

void NativeControlPeer::CaptionSet(const char16_t* caption) noexcept {
  if (control_) SetWindowTextW(control_, reinterpret_cast<LPCWSTR>(caption ? caption : u""));
}

std::u16string NativeControlPeer::Caption() const {
  if (!control_) return {};
  const int n = GetWindowTextLengthW(control_);
  // One unit more than the length, for the terminator, then cut to what was copied: "OK" gives n
  // 2, a buffer of 3 and a final size of 2.
  std::u16string text(size_t(n) + 1, u'\0');
  const int got = GetWindowTextW(control_, reinterpret_cast<LPWSTR>(text.data()), n + 1);
  text.resize(size_t(got < 0 ? 0 : got));
  return text;
}

int32_t NativeControlPeer::CheckGet() const noexcept {
  if (!control_ || !IsButton(kind)) return 0;
  switch (SendMessageW(control_, BM_GETCHECK, 0, 0)) {
    case BST_CHECKED: return 1;
    case BST_INDETERMINATE: return 2;
    default: return 0;
  }
}

void NativeControlPeer::CheckSet(int32_t state) noexcept {
  if (!control_ || !IsButton(kind)) return;
  // Any state besides 1 and 2 unchecks. BM_SETCHECK sends no BN_CLICKED, so Clicked does not run.
  const WPARAM check = state == 1 ? BST_CHECKED : state == 2 ? BST_INDETERMINATE : BST_UNCHECKED;
  SendMessageW(control_, BM_SETCHECK, check, 0);
}

void NativeControlPeer::EnabledSet(bool on) noexcept {
  enabled = on ? 1 : 0;
  if (control_) EnableWindow(control_, on ? TRUE : FALSE);
}

void NativeControlPeer::VisibleSet(bool on) noexcept {
  visible = on ? 1 : 0;
  // SW_SHOWNA shows the control without activating it.
  if (control_) ShowWindow(control_, on ? SW_SHOWNA : SW_HIDE);
}

int32_t NativeControlPeer::ItemInsert(int32_t index, const char16_t* text) noexcept {
  if (!control_) return -1;
  const auto* units = reinterpret_cast<LPCWSTR>(text ? text : u"");
  LRESULT at = -1;
  switch (kind) {
    case kNativeTabControl: {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPWSTR>(units);
      // Only the list and combo messages read -1 as "append". For tabs the count stands in: with
      // three tabs, -1 becomes 3 and the new tab lands last.
      const int32_t where = index < 0 ? ItemCount() : index;
      at = SendMessageW(control_, TCM_INSERTITEMW, WPARAM(where), LPARAM(&item));
      break;
    }
    case kNativeListBox:
      at = SendMessageW(control_, LB_INSERTSTRING, WPARAM(index), LPARAM(units));
      break;
    case kNativeComboBox:
      at = SendMessageW(control_, CB_INSERTSTRING, WPARAM(index), LPARAM(units));
      break;
    default:
      return -1;
  }
  // The list classes report failure as -1 or, when out of memory, -2; callers see -1 for both.
  return at < 0 ? -1 : int32_t(at);
}

int32_t NativeControlPeer::ItemCount() const noexcept {
  if (!control_) return 0;
  LRESULT n = 0;
  switch (kind) {
    case kNativeTabControl: n = SendMessageW(control_, TCM_GETITEMCOUNT, 0, 0); break;
    case kNativeListBox: n = SendMessageW(control_, LB_GETCOUNT, 0, 0); break;
    case kNativeComboBox: n = SendMessageW(control_, CB_GETCOUNT, 0, 0); break;
    default: return 0;
  }
  // An error code becomes 0, so the result can bound a loop or an index check.
  return n < 0 ? 0 : int32_t(n);
}

int32_t NativeControlPeer::SelectionGet() const noexcept {
  if (!control_) return -1;
  LRESULT at = -1;
  switch (kind) {
    case kNativeTabControl: at = SendMessageW(control_, TCM_GETCURSEL, 0, 0); break;
    case kNativeListBox: at = SendMessageW(control_, LB_GETCURSEL, 0, 0); break;
    case kNativeComboBox: at = SendMessageW(control_, CB_GETCURSEL, 0, 0); break;
    default: return -1;
  }
  return at < 0 ? -1 : int32_t(at);
}

void NativeControlPeer::SelectionSet(int32_t index) noexcept {
  if (!control_) return;
  // In an empty control even index 0 fails this test and becomes -1, which clears the selection.
  if (index < 0 || index >= ItemCount()) index = -1;
  switch (kind) {
    case kNativeTabControl: SendMessageW(control_, TCM_SETCURSEL, WPARAM(index), 0); break;
    case kNativeListBox: SendMessageW(control_, LB_SETCURSEL, WPARAM(index), 0); break;
    case kNativeComboBox: SendMessageW(control_, CB_SETCURSEL, WPARAM(index), 0); break;
    default: break;
  }
}

int NativeControlPeer::NativeHeight() const noexcept {
  const int height = bounds.bottom - bounds.top;
  // Style bits of 0 count as dropping, in step with OpenControl's fallback. A drop-down box 24
  // high gets a window of 24 + 160 = 184; a simple box stays at 24.
  const bool drops = kind == kNativeComboBox && (style & 3) != CBS_SIMPLE;
  return drops ? height + kDroppedListHeight : height;
}

void NativeControlPeer::BoundsChanged(bool repaint) noexcept {
  if (!control_) return;
  // Origin and height must be worked out as in OpenControl, or a move would shift the control or
  // take away the room for the dropped list.
  const POINT origin = NativeOrigin();
  MoveWindow(control_, bounds.left - origin.x, bounds.top - origin.y, bounds.right - bounds.left,
             NativeHeight(), repaint ? TRUE : FALSE);
}

bool NativeControlPeer::SelectionCheckPost() noexcept {
  // True means queued, not handled: the message is lost if the control is destroyed first.
  return control_ && PostMessageW(control_, kNativeSelectionCheckMessage, 0, 0) != FALSE;
}

bool NativeControlPeer::BaseFinish() noexcept {
  ControlDestroy();
  return ControlPeer::BaseFinish();
}

bool NativeControlPeer::ChildCommand(uint32_t code) noexcept {
  // Codes have meaning only within a class (LBN_SELCHANGE and CBN_SELCHANGE are both 1, BN_CLICKED
  // is 0), so each is tested together with the kind.
  if (IsButton(kind) && code == BN_CLICKED) {
    Clicked();
    return true;
  }
  if ((kind == kNativeListBox && code == LBN_SELCHANGE) ||
      (kind == kNativeComboBox && code == CBN_SELCHANGE)) {
    SelectionChanged();
    return true;
  }
  return false;
}

bool NativeControlPeer::ChildNotify(const NMHDR* header, LRESULT* result) noexcept {
  // TCN_SELCHANGE comes after the switch, so SelectionGet already returns the new tab.
  if (kind == kNativeTabControl && header->code == UINT(TCN_SELCHANGE)) {
    SelectionChanged();
    *result = 0;
    return true;
  }
  return false;
}

void NativeControlPeer::StateApply(int32_t code) noexcept {
  switch (code) {
    case 5: case 6: EnabledSet(code == 5); break;
    case 7: case 8: VisibleSet(code == 7); break;
    default: break;
  }
}

// This reads the recorded flag, not the window: a control inside a hidden parent still counts as
// visible.
bool NativeControlPeer::VisibleQuery() noexcept { return visible != 0 && control_ != nullptr; }

// Only the question: whoever asked moves the keyboard focus, and only when
// its window is the active one.
bool NativeControlPeer::FocusTake() noexcept { return control_ && IsWindowEnabled(control_); }

void NativeControlPeer::Redraw(bool erase) noexcept {
  if (control_) InvalidateRect(control_, nullptr, erase ? TRUE : FALSE);
}

// ---- The control's own input ---------------------------------------------------------

LRESULT NativeControlPeer::SubclassMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // A handler may lead to control_ being cleared; the copy still serves the comparisons and
  // default calls below.
  HWND self = control_;
  // The signed macros matter under capture, when a point left of or above the control is negative.
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // Every operation below may run handlers that close the peer: the hold
  // (the peer's own bracket count) defers its deletion to the end of the
  // message, and a closed peer's control is gone, so nothing defaults then.
  auto hold = [this] { ControlPeer::EventBegin(); };
  // The leave may carry out the deletion that was put off, so after gone() the branches use locals
  // only.
  auto gone = [this] { return ControlPeer::EventLeave(); };
  switch (message) {
    case WM_SETFOCUS: case WM_KILLFOCUS: {
      // The control draws its focus first; the handlers then see it.
      const LRESULT result = DefSubclassProc(self, message, wParam, lParam);
      hold();
      NativeFocusChanged(message == WM_SETFOCUS);
      gone();
      return result;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: {
      EventModifiersCapture();
      // Saved and put back rather than cleared: a handler may run a message loop, and a press
      // nested there must leave the outer one marked.
      const uint8_t saved = MouseDownActive;
      MouseDownActive = 1;
      hold();
      const bool taken = MouseDown(x, y, MouseButtonOf(message));
      MouseDownActive = saved;
      if (gone() || taken) return 0;
      return DefSubclassProc(self, message, wParam, lParam);
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      EventModifiersCapture();
      hold();
      LRESULT result = 0;
      // Only a left press sets pressHeld_, so right and middle releases still reach the control.
      if (pressHeld_ && message == WM_LBUTTONUP) {
        // The peer took the press: the control never pressed.
        pressHeld_ = 0;
        if (GetCapture() == self) ReleaseCapture();
      } else {
        result = DefSubclassProc(self, message, wParam, lParam);
      }
      // The default handling above may have sent BN_CLICKED and run Clicked, which can close the
      // peer; the release then goes unreported.
      if (!closed) MouseUp(x, y, MouseButtonOf(message));
      gone();
      return result;
    }
    case WM_MOUSEMOVE: case WM_MOUSELEAVE: {
      if (message == WM_MOUSEMOVE) EventModifiersCapture();
      hold();
      if (message == WM_MOUSEMOVE)
        MouseMove(x, y);
      else
        MouseLeft();
      if (gone()) return 0;
      return DefSubclassProc(self, message, wParam, lParam);
    }
    // TranslateMessage posts the character before the key down is dispatched, so taking WM_KEYDOWN
    // does not stop its WM_CHAR; each is offered separately.
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_CHAR: case WM_KEYUP: {
      EventModifiersCapture();
      hold();
      bool taken = false;
      if (message == WM_CHAR)
        taken = CharTyped(uint32_t(wParam));
      else if (message == WM_KEYUP)
        taken = KeyReleased(uint32_t(wParam));
      else
        taken = KeyDown(uint32_t(wParam));
      if (gone() || taken) return 0;
      return DefSubclassProc(self, message, wParam, lParam);
    }
    case kNativeSelectionCheckMessage:
      hold();
      SelectionCheck();
      gone();
      // Kept from the control's own procedure, since numbers from WM_USER (1024) up have meanings
      // private to a window class.
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its parent's window, not by the peer: the peer lets
      // go of the handle.
      SubclassRemove();
      NativeChildTargetSet(self, nullptr);
      control_ = nullptr;
      pressHeld_ = 0;
      return DefSubclassProc(self, message, wParam, lParam);
    default:
      return DefSubclassProc(self, message, wParam, lParam);
  }
}

void NativeControlPeer::NativeFocusChanged(bool gained) noexcept {
  // The focus record follows the control's own focus, so the window's
  // focused peer is the one the user clicked or tabbed to.
  if (gained) {
    if (FocusedPeer() != this) ControlPeerTakeFocus(this);
    if (!closed && sink) sink->GotFocus(this);
  } else {
    // When another peer has already been recorded, the loss must not wipe that record.
    if (FocusedPeer() == this) ControlPeerTakeFocus(nullptr);
    if (!closed && sink) sink->LostFocus(this);
  }
}

POINT NativeControlPeer::WindowPoint(int32_t x, int32_t y) const noexcept {
  POINT p{x, y};
  // With both windows present the platform maps the point; otherwise the bounds stand in, so x 5
  // in a control at left 40 gives 45.
  WindowView* view = ControlPeerWindowGet(const_cast<NativeControlPeer*>(this));
  if (control_ && view && view->Handle())
    MapWindowPoints(control_, view->Handle(), &p, 1);
  else
    p = POINT{x + bounds.left, y + bounds.top};
  return p;
}

bool NativeControlPeer::MouseDown(int32_t x, int32_t y, int32_t button) noexcept {
  if (button != 1 || !sink || closed) return false;
  const POINT p = WindowPoint(x, y);
  const bool taken = sink->MousePressed(this, p.x, p.y);
  // The sink's handler may have closed the peer or destroyed the control, so both are tested again
  // before capturing.
  if (taken && !closed && control_) {
    pressHeld_ = 1;
    // Capture brings the release to this window even when the pointer has left it; SubclassMessage
    // ends the hold there.
    SetCapture(control_);
  }
  return taken;
}

bool NativeControlPeer::MouseUp(int32_t x, int32_t y, int32_t button) noexcept {
  if (button != 1 || !sink || closed) return false;
  const POINT p = WindowPoint(x, y);
  return sink->MouseReleased(this, p.x, p.y);
}

bool NativeControlPeer::KeyWanted(uint32_t code) noexcept {
  if (!control_) return false;
  // Any code but 9 and 13 is asked about as Escape, so callers must pass only 9, 13 or 27.
  const WPARAM key = code == 9 ? VK_TAB : code == 13 ? VK_RETURN : VK_ESCAPE;
  MSG msg{control_, WM_KEYDOWN, key, 0, 0, {0, 0}};
  // The control gets the key and a whole message, as a dialog would send them, because its answer
  // may depend on the key.
  const LRESULT wants = SendMessageW(control_, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
  if (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return true;
  return code == 9 && (wants & DLGC_WANTTAB) != 0;
}

bool NativeControlPeer::CharTyped(uint32_t code) noexcept {
  if (closed) return false;
  if (sink) {
    EventBegin();
    const bool taken = sink->KeyDown(this, KeyTextOfCharacter(code));
    // A true EventEnd stops the character just as a taken one does: neither the window nor the
    // control gets it.
    if (EventEnd() || taken) return true;
  }
  // The && below keeps KeyWanted from being asked about other characters, which it would mistake
  // for Escape.
  const bool windowsKey = code == 9 || code == 13 || code == 27;
  return WindowCharacterFromControl(this, code, windowsKey && !KeyWanted(code));
}

bool NativeControlPeer::KeyReleased(uint32_t virtualKey) noexcept {
  ControlPeer::KeyReleased(virtualKey);
  return false;
}

void NativeControlPeer::DefaultButtonSet(bool on) noexcept {
  defaultButton_ = on ? 1 : 0;
  // BM_SETSTYLE replaces the button's type, so on a check box it would produce a push button.
  if (control_ && kind == kNativePushButton)
    SendMessageW(control_, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void NativeControlPeer::CancelButtonSet(bool on) noexcept { cancelButton_ = on ? 1 : 0; }

void NativeControlPeer::PressByKey() noexcept {
  if (!control_ || kind != kNativePushButton) return;
  HWND parentWindow = GetParent(control_);
  if (!parentWindow) return;
  // The non-null lParam makes OnMessage treat this as a control's notification, find the peer
  // through its target and reach Clicked by way of ChildCommand.
  SendMessageW(parentWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control_), BN_CLICKED),
               reinterpret_cast<LPARAM>(control_));
}
