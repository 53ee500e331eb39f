// The message-box entry points: the split at the first blank line, the
// classic buttons value and result codes, and one real box closed by a
// helper thread as a user would close it.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/strings/string_core.h"
#include "shell/dialogs/alert_dialog.h"
#include "shell/dialogs/message_box_entries.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {

// The last box the recorder saw and the platform result it gives back.
struct Recorded {
  std::u16string text, caption;
  // A null caption and an empty one both leave caption empty; this flag tells them apart.
  bool hasCaption = false;
  uint32_t style = 0;
  int calls = 0;
  int32_t answer = IDOK;
};
Recorded g_box;

// Answers at once instead of waiting for a click. The strings are copied because the pointers
// belong to the caller and need not outlive the call.
int32_t RecordingBox(void*, const char16_t* text, const char16_t* caption, uint32_t style) {
  g_box.text = text ? text : u"";
  g_box.hasCaption = caption != nullptr;
  g_box.caption = caption ? caption : u"";
  g_box.style = style;
  ++g_box.calls;
  return g_box.answer;
}

// Every test of this fixture runs with the recorder in place of the platform's box, so no window
// opens. TearDown puts the earlier table back, so later tests do not meet the recorder.
class MessageBoxTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    // The record is global, so it starts afresh here; otherwise an answer or call count from one
    // test would carry over into the next.
    g_box = Recorded{};
    PlatformHooks hooks;
    hooks.messageBox = &RecordingBox;
    previous_ = PlatformHooksSet(hooks);
  }
  void TearDown() override {
    PlatformHooksSet(previous_);
    LeakCheckedTest::TearDown();
  }
  PlatformHooks previous_;
};

StringRecord* Make(const std::string& bytes, TextEncoding encoding) {
  return StringMake(bytes.data(), uint32_t(bytes.size()), encoding);
}

// Null gives the marker "(none)", so a missing part differs from an empty one. The units are
// copied out before the converted record is released, and the caller still owns s.
std::u16string UnitsOf(StringRecord* s) {
  if (!s) return u"(none)";
  StringRecord* wide = nullptr;
  StringToUTF16(&s, &wide);
  std::u16string units(StringUTF16Pointer(&wide));
  StringRelease(wide);
  return units;
}

// The bytes keep their order in memory, low byte first on Windows. Five units such as "Teile" give
// ten bytes, zeros included, so the length has to travel with them.
std::string Utf16Bytes(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// Each row is checked twice: once by calling the split directly, and once by showing the same text
// and looking at what reaches the platform.
TEST_F(MessageBoxTest, TheTextSplitsAtItsFirstBlankLine) {
  struct Row {
    std::string bytes;
    TextEncoding encoding;
    std::u16string message, explanation;
    const char* why;
  } rows[] = {
      {"Saved.\r\n\r\nAll done.", Encoding::ASCII, u"Saved.", u"All done.", "ASCII"},
      {"One line\r\nTwo", Encoding::ASCII, u"One line\r\nTwo", u"(none)", "no blank line"},
      {"\r\n\r\nLater", Encoding::ASCII, u"\r\n\r\nLater", u"(none)", "a blank line first"},
      {"A\r\n\r\nB\r\n\r\nC", Encoding::ASCII, u"A", u"B\r\n\r\nC", "only the first blank line"},
      {"Gr\xC3\xBC\xC3\x9F" "e\r\n\r\nD\xC3\xA9tails", Encoding::UTF8, u"Grüße", u"Détails",
       "multibyte characters before the separator"},
      {Utf16Bytes(u"Zwei\r\n\r\nTeile"), Encoding::UTF16, u"Zwei", u"Teile", "UTF-16 text"},
  };
  for (const Row& row : rows) {
    StringRecord* text = Make(row.bytes, row.encoding);
    StringRecord* message = nullptr;
    StringRecord* explanation = nullptr;
    // Both parts are released below while the text lives on, because the box call still needs it.
    MessageBoxSplit(text, &message, &explanation);
    EXPECT_EQ(UnitsOf(message), row.message) << row.why;
    EXPECT_EQ(UnitsOf(explanation), row.explanation) << row.why;
    StringRelease(message);
    StringRelease(explanation);

    g_box.calls = 0;
    MessageBoxEntry(&text);
    ASSERT_EQ(g_box.calls, 1) << row.why;
    // The box gets the two parts joined by one blank line, so the shown text equals the original:
    // "A" and "B\r\n\r\nC" become "A\r\n\r\nB\r\n\r\nC" again.
    const std::u16string shown =
        row.explanation == u"(none)" ? row.message : row.message + u"\r\n\r\n" + row.explanation;
    EXPECT_EQ(g_box.text, shown) << row.why;
    EXPECT_EQ(g_box.style & MB_TASKMODAL, uint32_t(MB_TASKMODAL)) << "task-modal";
    StringRelease(text);
  }
}

// The returned codes equal the platform's button ids in every row but the last, where the
// platform's 0 turns into 2, the code of Cancel.
TEST_F(MessageBoxTest, ButtonsValueAndResultCodes) {
  struct Row {
    int32_t buttons;
    int32_t platformAnswer;
    int32_t code;
    const char* why;
  } rows[] = {
      {0, IDOK, 1, "OK"},
      {1, IDOK, 1, "OK of OK/Cancel"},
      {1, IDCANCEL, 2, "Cancel"},
      {2, IDRETRY, 4, "Retry is the action"},
      {2, IDABORT, 3, "Abort is the cancel button"},
      {2, IDIGNORE, 5, "Ignore the alternate"},
      {3, IDYES, 6, "Yes"},
      {3, IDCANCEL, 2, "Cancel of Yes/No/Cancel"},
      {3, IDNO, 7, "No is the alternate"},
      {4, IDYES, 6, "Yes of Yes/No"},
      {4, IDNO, 7, "No of Yes/No"},
      {5, IDRETRY, 4, "Retry of Retry/Cancel"},
      {5, IDCANCEL, 2, "Cancel of Retry/Cancel"},
      {0, 0, 2, "a box that cannot be shown counts as cancel"},
  };
  StringRecord* text = Make("Question?", Encoding::ASCII);
  StringRecord* title = Make("Title", Encoding::ASCII);
  for (const Row& row : rows) {
    g_box.answer = row.platformAnswer;
    EXPECT_EQ(MessageBoxWithButtonsEntry(&text, row.buttons, &title), row.code) << row.why;
    // The low four bits of the style hold the button set; the mask leaves out flags such as the
    // task-modal one.
    EXPECT_EQ(g_box.style & 0xF, uint32_t(row.buttons)) << row.why;
    EXPECT_EQ(g_box.caption, u"Title");
  }
  g_box.answer = IDNO;
  StringRecord* noTitle = nullptr;
  // The value is 0x124: Yes/No in the low bits, the question icon 0x20 and the second button as
  // default 0x100. The mask 0x0370 covers icon and default button, so 0x120 has to remain.
  EXPECT_EQ(MessageBoxWithButtonsEntry(&text, 4 | 0x20 | 0x100, &noTitle), 7);
  EXPECT_EQ(g_box.style & 0x0370, 0x120u) << "icon and default button reach the box";
  EXPECT_FALSE(g_box.hasCaption) << "a null title gives none";
  StringRelease(text);
  StringRelease(title);
}

TEST_F(MessageBoxTest, SetButtonsWritesTheDefaultsFirst) {
  AlertDialog dialog;
  AlertDialogConstruct(&dialog);
  // Starting from 0 shows that the call wrote all three codes, even for the set 9, which it does
  // not know.
  int32_t action = 0, cancel = 0, alternate = 0;
  AlertDialogSetButtons(&dialog, 9, &action, &cancel, &alternate);
  EXPECT_EQ(action, 1);
  EXPECT_EQ(cancel, 2);
  EXPECT_EQ(alternate, 5);
  EXPECT_EQ(dialog.buttonSet, kAlertOk) << "an unknown set shows OK";
  AlertDialogSetButtons(&dialog, 4, &action, &cancel, &alternate);
  EXPECT_EQ(cancel, 2) << "Yes/No keeps the default cancel code";
  EXPECT_EQ(alternate, 7);
  AlertDialogDestroy(&dialog);
}

// Clicks `button` of the first standard dialog box of this process.
void ClickWhenShown(int button, std::atomic<bool>* clicked) {
  // Window classes are shared by the whole desktop, so the process id tells this test's box from
  // another program's dialog.
  const DWORD self = GetCurrentProcessId();
  // At most 500 rounds with 20 ms of sleep, about ten seconds. If no box turns up, the thread ends
  // with the flag still false.
  for (int attempt = 0; attempt < 500 && !*clicked; ++attempt) {
    HWND box = nullptr;
    // Passing the last window found makes the search go on behind it; passing null each time would
    // return the same window for ever.
    while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(box, &owner);
      if (owner != self) continue;
      // A dialog of this process without the wanted button is passed over and the search goes on.
      if (HWND control = GetDlgItem(box, button)) {
        // Posting returns at once, whereas sending would hold this thread until the box's own
        // thread had handled the click.
        PostMessageW(control, BM_CLICK, 0, 0);
        *clicked = true;
        return;
      }
    }
    Sleep(20);
  }
}

class MessageBoxDll : public DllFixture {};

TEST_F(MessageBoxDll, ARealBoxReturnsTheButtonClicked) {
  // Called as generated code calls it: the borrowed holders by address.
  auto entry = Get<int32_t (*)(StringRecord**, int32_t, StringRecord**)>("MessageBoxWithButtonsEntry");
  ASSERT_NE(entry, nullptr);
  StringRecord* text = Make("Keep the changes?\r\n\r\nThey are not saved yet.", Encoding::ASCII);
  StringRecord* title = Make("Test", Encoding::ASCII);
  std::atomic<bool> clicked{false};
  // The clicker has to run before the entry is called, since that call blocks until a button is
  // pressed.
  std::thread clicker(ClickWhenShown, IDNO, &clicked);
  const int32_t code = entry(&text, 4, &title);
  // Joining comes before the flag is read and before it goes out of scope, because the thread
  // writes to it through a pointer.
  clicker.join();
  EXPECT_TRUE(clicked.load());
  EXPECT_EQ(code, 7) << "No";
  StringRelease(text);
  StringRelease(title);
}

}  // namespace
