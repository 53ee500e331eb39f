// The alert's own window: its measured layout with a fixed text measure,
// and one real window, run modally by the framework object, closed by a
// click that a timer inside its modal loop posts.
#include <windows.h>

#include <algorithm>
#include <string>

#include "controls/dialogs/alert_window.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"

namespace {

// Every unit is 10 pixels wide; wrapped texts are one 16-pixel line per
// started wrap width.
SIZE TenPerUnit(const std::u16string& text, int32_t, int32_t wrap) {
  // Without a wrap width the text stays on one line, so "abcd" measures 40 x 16. With one, the
  // line count rounds up: 90 units at a wrap of 300 give 900 pixels, cut to 300 wide and (900 +
  // 299) / 300 = 3 lines, 48 high.
  const LONG width = LONG(text.size() * 10);
  if (wrap <= 0) return SIZE{width, 16};
  return SIZE{std::min<LONG>(width, wrap), LONG(16 * ((width + wrap - 1) / wrap))};
}

// The caller owns the new record and either stores it in a dialog field or releases it after
// handing it to a setter.
StringRecord* Ascii(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::ASCII);
}

// The record is constructed after the base's SetUp and destroyed before its TearDown, so every
// string a test leaves in it falls under the leak check.
class AlertWindowTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    AlertDialogConstruct(&dialog_);
  }
  void TearDown() override {
    AlertDialogDestroy(&dialog_);
    LeakCheckedTest::TearDown();
  }
  AlertDialog dialog_;
};

// With this measure "abcd" needs 40 + 28 = 68 pixels and is raised to 69. The window is 68 pixels
// wider than its widest content: 69 + 68 = 137 for the button, 300 + 68 = 368 for the long
// message.
TEST_F(AlertWindowTest, ButtonWidthsWindowWidthAndRows) {
  struct Row {
    std::string caption;  // of the action button
    std::string message;
    int32_t buttonWidth, windowWidth;
    const char* why;
  } rows[] = {
      {"abcd", "Hi", 69, 137, "a narrow caption gets the minimum"},
      {"abcdefgh", "Hi", 108, 176, "caption width + 28"},
      {"OK", std::string(30, 'm'), 69, 368, "the message decides"},
      {"OK", std::string(90, 'm'), 69, 512, "capped"},
  };
  for (const Row& row : rows) {
    // The dialog owns both strings, so the old ones are released before being replaced; the last
    // pair is left to AlertDialogDestroy.
    StringRelease(dialog_.captions[kAlertAction]);
    StringRelease(dialog_.message);
    dialog_.captions[kAlertAction] = Ascii(row.caption);
    dialog_.message = Ascii(row.message);
    const AlertWindowLayout layout = AlertWindowLayoutCompute(dialog_, 4000, &TenPerUnit);
    const RECT& b = layout.buttons[kAlertAction];
    EXPECT_EQ(b.right - b.left, row.buttonWidth) << row.why;
    EXPECT_EQ(layout.width, row.windowWidth) << row.why;
    // The action button ends 12 pixels above the window's lower edge and is 23 high.
    EXPECT_EQ(b.bottom, layout.height - 12) << row.why;
    EXPECT_EQ(b.top, layout.height - 35) << row.why;
  }
  EXPECT_EQ(AlertCaptionShown(u"&Save && Quit"), u"Save & Quit");
}

TEST_F(AlertWindowTest, ButtonPlacesByStyle) {
  dialog_.cancelVisible = dialog_.alternateVisible = 1;
  dialog_.message = Ascii(std::string(30, 'm'));
  dialog_.dialogStyle = 1;
  AlertWindowLayout centred = AlertWindowLayoutCompute(dialog_, 4000, &TenPerUnit);
  // Centred, in the order action, alternate, cancel.
  EXPECT_LT(centred.buttons[kAlertAction].right, centred.buttons[kAlertAlternate].left);
  EXPECT_EQ(centred.buttons[kAlertCancel].left - centred.buttons[kAlertAlternate].right, 8);
  // The margins may differ by one pixel, because an odd remainder cannot be halved.
  EXPECT_NEAR(centred.buttons[kAlertAction].left,
              centred.width - centred.buttons[kAlertCancel].right, 1);
  dialog_.dialogStyle = 0;
  AlertWindowLayout right = AlertWindowLayoutCompute(dialog_, 4000, &TenPerUnit);
  EXPECT_EQ(right.buttons[kAlertAction].right, right.width - 10);
  EXPECT_EQ(right.buttons[kAlertAction].left - right.buttons[kAlertCancel].right, 8);
  EXPECT_EQ(right.buttons[kAlertAlternate].left, 58);
  EXPECT_EQ(right.message.left, 58);
}

UINT_PTR g_timer = 0;
int g_clicks = 0;
// The thread timer has no window, so the alert's modal loop dispatches it. Until the alert exists
// the callback returns with the timer still running, and a later tick tries again.
void CALLBACK ClickAlternate(HWND, UINT, UINT_PTR, DWORD) {
  HWND window = AlertWindowCurrent();
  if (!window) return;
  KillTimer(nullptr, g_timer);
  // The alternate button: the one captioned "Later".
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[32] = {};
    GetWindowTextW(child, text, 32);
    if (std::wstring(text) == L"Later") {
      // Posted, not sent: the modal loop handles the click after this callback has returned.
      PostMessageW(child, BM_CLICK, 0, 0);
      ++g_clicks;
    }
  }
}

TEST_F(AlertWindowTest, ARealWindowReturnsTheClickedButtonObject) {
  RuntimeObject* alert = nullptr;
  ClassNewInstance(&AlertDialogDescriptor, &alert);
  ASSERT_NE(alert, nullptr);
  AlertDialog* d = AlertDialogRecordOf(alert);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->useMessageBox, 0) << "the object shows its own window";
  StringRecord* text = Ascii("Close the document?");
  AlertDialogMessageSet(alert, 0, text);
  StringRelease(text);
  RuntimeObject* alternate = AlertDialogButtonGet(alert, kAlertAlternate);
  AlertButtonFlagSet(alternate, 0, 1);
  StringRecord* caption = Ascii("&Later");
  AlertButtonCaptionSet(alternate, caption);
  StringRelease(caption);

  g_clicks = 0;
  // For a timer without a window the system chooses the id, so the returned value is the one
  // KillTimer needs.
  g_timer = SetTimer(nullptr, 0, 50, &ClickAlternate);
  RuntimeObject* pressed = AlertDialogShowModal(alert);
  EXPECT_EQ(g_clicks, 1);
  // The very object fetched before the alert ran comes back, with a reference of its own; both are
  // released below.
  EXPECT_EQ(pressed, alternate);
  EXPECT_EQ(AlertWindowCurrent(), nullptr);
  ObjectRelease(pressed);
  ObjectRelease(alternate);

  {
    RaiseCapture capture;
    AlertDialogIconSet(alert, 0, 4);
    EXPECT_EQ(capture.count(), 1u) << "icon 4 raises";
  }
  // The refused icon was not stored.
  EXPECT_EQ(AlertDialogIconGet(alert, 0), kAlertIconInformation);
  ObjectRelease(alert);
}

}  // namespace
