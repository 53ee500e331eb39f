#include "shell/windowing/native_controls.h"

#include <commctrl.h>

#include "shell/drag/drop_forward.h"
#include "shell/windowing/window_view.h"

namespace {
bool g_commonControls = false;

bool CommonControlsReady() {
  if (g_commonControls) return true;
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  g_commonControls = InitCommonControlsEx(&init) != FALSE;
  return g_commonControls;
}

bool IsButton(int32_t kind) {
  return kind == kNativePushButton || kind == kNativeCheckBox || kind == kNativeRadioButton;
}
}  // namespace

NativeControlPeer::~NativeControlPeer() {
  if (control_) {
    NativeChildTargetSet(control_, nullptr);
    DropForwardRevoke(control_);
    DestroyWindow(control_);
    control_ = nullptr;
  }
}

bool NativeControlPeer::OpenControl(const char16_t* caption) noexcept {
  HWND host = ParentHandle();
  if (!host || control_) return false;
  const wchar_t* cls = nullptr;
  DWORD styles = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0) |
                 (enabled ? 0 : WS_DISABLED);
  switch (kind) {
    case kNativePushButton: cls = L"BUTTON"; styles |= BS_PUSHBUTTON; break;
    case kNativeCheckBox: cls = L"BUTTON"; styles |= BS_AUTO3STATE; break;
    case kNativeRadioButton: cls = L"BUTTON"; styles |= BS_AUTORADIOBUTTON; break;
    case kNativeTabControl:
      if (!CommonControlsReady()) return false;
      cls = WC_TABCONTROLW;
      styles |= WS_CLIPCHILDREN;
      break;
    case kNativeListBox: cls = L"LISTBOX"; styles |= LBS_NOTIFY | WS_VSCROLL | WS_BORDER; break;
    case kNativeComboBox: cls = L"COMBOBOX"; styles |= CBS_DROPDOWNLIST | WS_VSCROLL; break;
    default: return false;
  }
  const POINT origin = NativeOrigin();
  control_ = CreateWindowExW(0, cls, reinterpret_cast<LPCWSTR>(caption ? caption : u""), styles,
                             bounds.left - origin.x, bounds.top - origin.y, bounds.right - bounds.left,
                             bounds.bottom - bounds.top, host, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(host, GWLP_HINSTANCE)),
                             nullptr);
  if (!control_) return false;
  NativeChildTargetSet(control_, this);
  SendMessageW(control_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return true;
}

void NativeControlPeer::CaptionSet(const char16_t* caption) noexcept {
  if (control_) SetWindowTextW(control_, reinterpret_cast<LPCWSTR>(caption ? caption : u""));
}

std::u16string NativeControlPeer::Caption() const {
  if (!control_) return {};
  const int n = GetWindowTextLengthW(control_);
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
  const WPARAM check = state == 1 ? BST_CHECKED : state == 2 ? BST_INDETERMINATE : BST_UNCHECKED;
  SendMessageW(control_, BM_SETCHECK, check, 0);
}

void NativeControlPeer::EnabledSet(bool on) noexcept {
  enabled = on ? 1 : 0;
  if (control_) EnableWindow(control_, on ? TRUE : FALSE);
}

void NativeControlPeer::VisibleSet(bool on) noexcept {
  visible = on ? 1 : 0;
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
  if (index < 0 || index >= ItemCount()) index = -1;
  switch (kind) {
    case kNativeTabControl: SendMessageW(control_, TCM_SETCURSEL, WPARAM(index), 0); break;
    case kNativeListBox: SendMessageW(control_, LB_SETCURSEL, WPARAM(index), 0); break;
    case kNativeComboBox: SendMessageW(control_, CB_SETCURSEL, WPARAM(index), 0); break;
    default: break;
  }
}

void NativeControlPeer::BoundsChanged(bool repaint) noexcept {
  if (!control_) return;
  const POINT origin = NativeOrigin();
  MoveWindow(control_, bounds.left - origin.x, bounds.top - origin.y, bounds.right - bounds.left,
             bounds.bottom - bounds.top, repaint ? TRUE : FALSE);
}

bool NativeControlPeer::BaseFinish() noexcept {
  if (control_) {
    NativeChildTargetSet(control_, nullptr);
    DropForwardRevoke(control_);
    DestroyWindow(control_);
    control_ = nullptr;
  }
  return ControlPeer::BaseFinish();
}

bool NativeControlPeer::ChildCommand(uint32_t code) noexcept {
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

bool NativeControlPeer::VisibleQuery() noexcept { return visible != 0 && control_ != nullptr; }

// Only the question: whoever asked moves the keyboard focus, and only when
// its window is the active one.
bool NativeControlPeer::FocusTake() noexcept { return control_ && IsWindowEnabled(control_); }

void NativeControlPeer::Redraw(bool erase) noexcept {
  if (control_) InvalidateRect(control_, nullptr, erase ? TRUE : FALSE);
}
