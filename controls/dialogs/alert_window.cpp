/*
 * Lays out an alert, opens it as a modal window and reports the button that ended it.
 * AlertWindowRun computes the layout from the dialog's texts, then has an AlertWindowView build
 * the window and its buttons and run until End stores a result. Measuring and drawing share the
 * font tables and draw flags, so a change to one must be made to the other or texts no longer fit
 * their rectangles. The view owns its buttons and fonts but only borrows the dialog, which must
 * outlive the run.
 */
#include "controls/dialogs/alert_window.h"

#include <algorithm>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/strings/string_services.h"
#include "shell/windowing/native_controls.h"
#include "shell/windowing/window_view.h"

namespace {

constexpr int32_t kIconX = 10, kIconY = 12;
constexpr int32_t kButtonGap = 8;
// The widest a text block may make the window, as a share of the screen.
constexpr double kScreenWidthShare = 0.6;
// The three tables are indexed by text role: 0 message, 1 explanation, 2 button captions.
constexpr const wchar_t* kFontNames[3] = {L"Tahoma", L"Tahoma", L"Tahoma"};
// Negative heights ask CreateFontW for a character height instead of a cell height.
constexpr int kFontHeights[3] = {-13, -11, -11};
constexpr int kFontWeights[3] = {FW_BOLD, FW_NORMAL, FW_NORMAL};

// The buttons in the order the centred row shows them.
constexpr int32_t kCentredOrder[3] = {kAlertAction, kAlertAlternate, kAlertCancel};

// The action button cannot be hidden; the other two follow their flags.
bool Visible(const AlertDialog& d, int32_t button) {
  return button == kAlertAction || (button == kAlertCancel ? d.cancelVisible : d.alternateVisible);
}

RECT Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return RECT{left, top, right, bottom};
}

}  // namespace

// Drops each '&' that marks a following character and keeps that character: "&Save" gives "Save",
// "A && B" gives "A & B". A '&' at the very end stays.
std::u16string AlertCaptionShown(const std::u16string& caption) {
  std::u16string shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

AlertWindowLayout AlertWindowLayoutCompute(const AlertDialog& d, int32_t screenWidth,
                                           AlertTextMeasure measure) noexcept {
  AlertWindowLayout out;
  out.icon = Rect(kIconX, kIconY, kIconX + kAlertIconSize, kIconY + kAlertIconSize);
  // A width of 0 marks a hidden button in the placement below; a visible one is at least 28 wide.
  int32_t widths[3] = {0, 0, 0};
  int32_t rowWidth = 0, shown = 0;
  try {
    for (int32_t b = 0; b < 3; ++b) {
      if (!Visible(d, b)) continue;
      const SIZE caption = measure(AlertCaptionShown(AlertButtonCaption(d, b)), 2, 0);
      widths[b] = std::max<int32_t>(caption.cx + 28, kAlertMinimumButtonWidth);
      // The gap is added from the second visible button on: three buttons of 80 make 240 + 2 * 8 =
      // 256.
      rowWidth += widths[b] + (shown++ ? kButtonGap : 0);
    }
    const std::u16string message = StringUnitsOf(d.message);
    const std::u16string explanation = StringUnitsOf(d.explanation);
    // A wrap of 0 asks for the width on a single line.
    const int32_t unwrapped = std::max<int32_t>(measure(message, 0, 0).cx,
                                                explanation.empty() ? 0 : measure(explanation, 1, 0).cx);
    const int32_t content =
        std::min<int32_t>(unwrapped + 68, int32_t(screenWidth * kScreenWidthShare));
    // A wide button row may exceed the text's share of the screen, but the maximum is applied last
    // and wins over both.
    out.width = std::min(std::max(rowWidth + kAlertIconSize + 36, content), kAlertMaximumWidth);

    // 36 is the left margin 10, the gap 16 after the icon and the right margin 10, so this equals
    // the width of the text rectangles below. If they differed, the measured heights would be
    // wrong.
    const int32_t wrap = out.width - kAlertIconSize - 36;
    const int32_t messageHeight = message.empty() ? 0 : measure(message, 0, wrap).cy;
    const int32_t explanationHeight = explanation.empty() ? 0 : measure(explanation, 1, wrap).cy;
    const int32_t block = messageHeight + (explanation.empty() ? 0 : 8 + explanationHeight);
    // Text shorter than the icon is centred beside it: a block 20 shorter starts 10 lower.
    const int32_t offset = block < kAlertIconSize ? (kAlertIconSize - block) / 2 : 0;
    // A short text still leaves the icon clear of the buttons.
    out.height = std::max(block, kAlertIconSize) + 62;
    const int32_t textLeft = kIconX + kAlertIconSize + 16;
    out.message = Rect(textLeft, kIconY + offset, out.width - 10, kIconY + offset + messageHeight);
    out.explanation = Rect(textLeft, out.message.bottom + 8, out.width - 10,
                           out.message.bottom + 8 + explanationHeight);
  } catch (...) {
    return out;
  }

  // With the 62 added to the height, the row starts 15 below the taller of icon and text, is 23
  // high and leaves 12 beneath it.
  const int32_t top = out.height - 35, bottom = out.height - 12;
  auto place = [&](int32_t b, int32_t left) { out.buttons[b] = Rect(left, top, left + widths[b], bottom); };
  if (d.dialogStyle == 0) {
    const int32_t actionLeft = out.width - 10 - widths[kAlertAction];
    place(kAlertAction, actionLeft);
    if (widths[kAlertCancel]) place(kAlertCancel, actionLeft - kButtonGap - widths[kAlertCancel]);
    // This left edge is the same as textLeft, so the alternate button lines up with the message.
    if (widths[kAlertAlternate]) place(kAlertAlternate, kAlertIconSize + 26);
  } else if (d.dialogStyle == 1) {
    // For a width of 400 and a row of 256 the first button starts at 72, and after a width of 80
    // the next starts at 160.
    int32_t x = (out.width - rowWidth) / 2;
    for (int32_t b : kCentredOrder) {
      if (!widths[b]) continue;
      place(b, x);
      x += widths[b] + kButtonGap;
    }
  } else {
    CheckFailedFormat(__FILE__, __LINE__, "bad alert dialog style", "", "%d", int(d.dialogStyle));
    for (int32_t b = 0; b < 3; ++b)
      if (widths[b]) place(b, 0);
  }
  return out;
}

namespace {

// The window of the innermost running alert, or null. AlertWindowRun saves and restores it around
// each run, so nested alerts unwind correctly.
HWND g_current = nullptr;

class AlertWindowView;

// One button of the window: a system push button whose click ends the run.
class AlertButtonPeer final : public NativeControlPeer {
 public:
  RT_HEAP_ALLOCATED
  AlertButtonPeer(AlertWindowView* view, int32_t meaning, const RECT& r) noexcept;
  void Clicked() noexcept override;
  bool CharTyped(uint32_t code) noexcept override;
  int32_t meaning;

 private:
  AlertWindowView* view_;
};

class AlertWindowView final : public WindowView {
 public:
  RT_HEAP_ALLOCATED
  AlertWindowView(AlertDialog* dialog, const AlertWindowLayout& layout) noexcept
      : dialog_(dialog), layout_(layout) {}
  // Buttons go before fonts: WM_SETFONT does not hand the font over, so a control must not outlive
  // the font it uses.
  ~AlertWindowView() override {
    for (AlertButtonPeer*& b : buttons_) {
      delete b;
      b = nullptr;
    }
    for (HFONT& f : fonts_)
      if (f) DeleteObject(f), f = nullptr;
  }

  void NativeStyles(int32_t, DWORD* style, DWORD* exStyle) const noexcept override {
    *style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    *exStyle = WS_EX_DLGMODALFRAME;
  }

  // A false return may leave some buttons and fonts made; the destructor frees what exists.
  bool Build(const char16_t* title, int32_t code, HWND owner) noexcept {
    const int32_t screen = GetSystemMetrics(SM_CXSCREEN), tall = GetSystemMetrics(SM_CYSCREEN);
    RECT client = Rect(0, 0, layout_.width, layout_.height);
    // Centred across, with a third of the spare height above: 900 spare puts the top at 300. The
    // lower limit of 0 keeps the top-left corner on the screen.
    OffsetRect(&client, std::max(0, (screen - layout_.width) / 2),
               std::max(0, (tall - layout_.height) / 3));
    if (!Open(title, code, client, owner, false)) return false;
    for (int i = 0; i < 3; ++i)
      fonts_[i] = CreateFontW(kFontHeights[i], 0, 0, 0, kFontWeights[i], 0, 0, 0, DEFAULT_CHARSET,
                              0, 0, CLEARTYPE_QUALITY, 0, kFontNames[i]);
    for (int32_t b = 0; b < 3; ++b) {
      if (IsRectEmpty(&layout_.buttons[b])) continue;
      auto* peer = new (std::nothrow) AlertButtonPeer(this, b, layout_.buttons[b]);
      if (!peer) return false;
      // Stored before the control is opened, so the destructor also deletes a peer whose opening
      // fails.
      buttons_[b] = peer;
      peer->DefaultButtonSet(dialog_->defaultButton == b);
      peer->CancelButtonSet(dialog_->cancelDesignation == b);
      const std::u16string caption = AlertCaptionShown(AlertButtonCaption(*dialog_, b));
      if (!peer->OpenControl(caption.c_str())) return false;
      SendMessageW(peer->Control(), WM_SETFONT, WPARAM(fonts_[2]), FALSE);
    }
    if (dialog_->cancelDesignation < -1 || dialog_->cancelDesignation > 2)
      CheckFailedFormat(__FILE__, __LINE__, "bad alert cancel button", "", "%d",
                        int(dialog_->cancelDesignation));
    return true;
  }

  // The run: shown, modal until a button or the close box ends it.
  int32_t Run() noexcept {
    result_ = kAlertNoButton;
    ShowWindow(Handle(), SW_SHOWNORMAL);
    if (dialog_->defaultButton >= 0 && dialog_->defaultButton <= 2 && buttons_[dialog_->defaultButton])
      SetFocus(buttons_[dialog_->defaultButton]->Control());
    RunModal();
    return result_;
  }

  // Only hides the window and ends the loop. It may be called from a button's own click, so the
  // view and its buttons must not be deleted here; AlertWindowRun does that after Run returns.
  void End(int32_t result) noexcept {
    result_ = result;
    ShowWindow(Handle(), SW_HIDE);
    modalDone_ = true;
  }

  // Enter and Escape: the default and the cancel button, as their click.
  bool PressMeaning(bool cancel) noexcept {
    const int32_t b = cancel ? dialog_->cancelDesignation : dialog_->defaultButton;
    // The designated button may be none or hidden; the key then presses nothing.
    if (b < 0 || b > 2 || !buttons_[b]) return false;
    End(b);
    return true;
  }

  bool CharTyped(uint32_t code) noexcept override {
    if (code == 13 || code == 27) return PressMeaning(code == 27);
    return WindowView::CharTyped(code);
  }
  // The close box counts as cancel even when the cancel button is hidden, whereas Escape follows
  // cancelDesignation.
  bool CloseRequested() noexcept override {
    End(kAlertCancel);
    return true;
  }

  bool Paint(HDC dc, const RECT&) noexcept override {
    // In the order of the icon numbers 0 to 3. LoadIconW returns shared system icons, which must
    // not be destroyed.
    static const LPCWSTR kIcons[4] = {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_QUESTION};
    if (dialog_->icon >= 0 && dialog_->icon <= 3)
      if (HICON icon = LoadIconW(nullptr, kIcons[dialog_->icon]))
        DrawIconEx(dc, layout_.icon.left, layout_.icon.top, icon, kAlertIconSize, kAlertIconSize, 0,
                   nullptr, DI_NORMAL);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawBlock(dc, StringUnitsOf(dialog_->message), 0, layout_.message);
    DrawBlock(dc, StringUnitsOf(dialog_->explanation), 1, layout_.explanation);
    return true;
  }

 private:
  void DrawBlock(HDC dc, const std::u16string& text, int role, RECT r) noexcept {
    if (text.empty()) return;
    HGDIOBJ old = SelectObject(dc, fonts_[role]);
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &r,
              DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
  }

  AlertDialog* dialog_;
  AlertWindowLayout layout_;
  AlertButtonPeer* buttons_[3] = {nullptr, nullptr, nullptr};
  HFONT fonts_[3] = {nullptr, nullptr, nullptr};
  int32_t result_ = kAlertNoButton;
};

// Puts two 16-bit coordinates in one word: low 20 and high 10 give 0x000A0014. The mask keeps a
// negative low half from spilling into the high one.
uint32_t Packed(int32_t low, int32_t high) { return uint32_t(low & 0xFFFF) | uint32_t(high) << 16; }

AlertButtonPeer::AlertButtonPeer(AlertWindowView* view, int32_t b, const RECT& r) noexcept
    : NativeControlPeer(nullptr, view, -1, nullptr, kNativePushButton, 0, true,
                        Packed(r.top, r.left), Packed(r.bottom, r.right)),
      meaning(b),
      view_(view) {}

void AlertButtonPeer::Clicked() noexcept { view_->End(meaning); }

// A focused button handles the keys as the window does, so Enter presses the default button even
// while another has the focus.
bool AlertButtonPeer::CharTyped(uint32_t code) noexcept {
  if ((code == 13 || code == 27) && view_->PressMeaning(code == 27)) return true;
  return NativeControlPeer::CharTyped(code);
}

// The platform's own measure, in the window's fonts.
SIZE MeasureWithGdi(const std::u16string& text, int32_t role, int32_t wrap) {
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return size;
  HFONT font = CreateFontW(kFontHeights[role], 0, 0, 0, kFontWeights[role], 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, kFontNames[role]);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = Rect(0, 0, wrap > 0 ? wrap : 32767, 0);
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | (wrap > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  size.cx = r.right - r.left;
  size.cy = r.bottom - r.top;
  // The font must be out of the context before it is deleted, as GDI does not delete a selected
  // font.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

}  // namespace

HWND AlertWindowCurrent() noexcept { return g_current; }

int32_t AlertWindowRun(AlertDialog* dialog, void* parent) noexcept {
  if (!dialog) return kAlertNoButton;
  const AlertWindowLayout layout =
      AlertWindowLayoutCompute(*dialog, GetSystemMetrics(SM_CXSCREEN), &MeasureWithGdi);
  std::u16string title;
  if (dialog->dialogStyle != 0) title = StringUnitsOf(dialog->title);
  HWND owner = static_cast<HWND>(parent);
  int32_t code = owner ? 10 : 3;
  // The owner takes no input while its alert is up.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  // An owner that was already disabled is left alone, so the end of this run does not enable a
  // window something else had disabled.
  if (disableOwner) code = 8;
  auto* view = new (std::nothrow) AlertWindowView(dialog, layout);
  if (!view) return kAlertNoButton;
  int32_t result = kAlertNoButton;
  HWND previous = g_current;
  if (view->Build(title.c_str(), code, owner)) {
    g_current = view->Handle();
    if (disableOwner) EnableWindow(owner, FALSE);
    result = view->Run();
    if (disableOwner) {
      // Enabled first, since a disabled owner cannot take the activation.
      EnableWindow(owner, TRUE);
      SetActiveWindow(owner);
    }
  }
  g_current = previous;
  delete view;
  return result;
}

// AlertWindowRun takes the same record and parent handle that the modal entries pass to
// AlertDialogShow.
void AlertWindowInstall() noexcept { AlertWindowRunnerSet(&AlertWindowRun); }
