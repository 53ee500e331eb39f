// The alert record through the platform box: the classic value's decoding,
// the box's style word, the mapping of box results, and the button objects.
#include <windows.h>

#include <string>

#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/dialogs/alert_dialog.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"

namespace {

// Everything the latest platform call received, plus the result to hand back. The tests set
// `answer` before showing an alert and read the other fields afterwards.
struct Box {
  std::u16string text, caption;
  uint32_t style = 0;
  int calls = 0;
  int32_t answer = IDOK;
} g_box;

// Installed as the `messageBox` hook, so no real box opens and no test waits for a click. The
// strings are copied, because the checks run after the call has returned; a null text or caption
// is recorded as empty.
int32_t RecordingBox(void*, const char16_t* text, const char16_t* caption, uint32_t style) {
  g_box.text = text ? text : u"";
  g_box.caption = caption ? caption : u"";
  g_box.style = style;
  ++g_box.calls;
  return g_box.answer;
}

// Each test gets a freshly constructed dialog whose alerts end in `RecordingBox`. The hooks and
// the window runner are process-wide, so both are saved on the way in and put back on the way out.
class AlertDialogTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    // Clears what an earlier test recorded and puts `answer` back to IDOK.
    g_box = Box{};
    PlatformHooks hooks;
    hooks.messageBox = &RecordingBox;
    previous_ = PlatformHooksSet(hooks);
    // No alert window in this program: every alert takes the box.
    runner_ = AlertWindowRunnerSet(nullptr);
    AlertDialogConstruct(&dialog_);
    // Asks for the box explicitly, in addition to there being no window runner.
    dialog_.useMessageBox = 1;
  }
  void TearDown() override {
    // The dialog goes before the base class's teardown, so that its strings and button objects are
    // released by the time leaks are counted.
    AlertDialogDestroy(&dialog_);
    AlertWindowRunnerSet(runner_);
    PlatformHooksSet(previous_);
    LeakCheckedTest::TearDown();
  }
  AlertDialog dialog_;
  PlatformHooks previous_;
  AlertWindowRunner runner_ = nullptr;
};

// The caller owns the returned reference: it is either stored in a dialog field, which takes it
// over, or released by hand.
StringRecord* Ascii(const char* text) {
  return StringMake(text, uint32_t(strlen(text)), Encoding::ASCII);
}

// The low digit of a value picks the button set, the next the icon and the third the default by
// position. So 0x123 is Yes/No/Cancel with the question icon and the second button, No, which is
// the alternate button.
TEST_F(AlertDialogTest, ClassicValuesDecodeByEachSetsOwnOrderAndReachTheBoxUnchanged) {
  struct Row {
    int32_t value;
    // Win32 result ids, given even for buttons the set does not show: plain OK still reports 2 and
    // 5 for its hidden cancel and alternate.
    int32_t codes[3];  // action, cancel, alternate
    int32_t defaultButton, icon;
    // Null marks a button that must be hidden.
    const char16_t* captions[3];  // by AlertButton, as the window would show them
    const char* why;
  } rows[] = {
      {0x000, {1, 2, 5}, kAlertAction, kAlertIconNone, {nullptr, u"OK", nullptr}, "OK"},
      {0x101, {1, 2, 5}, kAlertCancel, kAlertIconNone, {u"Cancel", u"OK", nullptr},
       "OK/Cancel: the second button is Cancel"},
      {0x012, {4, 3, 5}, kAlertCancel, kAlertIconStop, {u"&Abort", u"&Retry", u"&Ignore"},
       "Abort/Retry/Ignore: Abort first, and Abort is the cancel button"},
      {0x122, {4, 3, 5}, kAlertAction, kAlertIconQuestion, {u"&Abort", u"&Retry", u"&Ignore"},
       "the second button is Retry, the action"},
      {0x232, {4, 3, 5}, kAlertAlternate, kAlertIconWarning, {u"&Abort", u"&Retry", u"&Ignore"},
       "the third is Ignore"},
      {0x123, {6, 2, 7}, kAlertAlternate, kAlertIconQuestion, {u"Cancel", u"&Yes", u"&No"},
       "Yes/No/Cancel: the second button is No, not Cancel"},
      {0x243, {6, 2, 7}, kAlertCancel, kAlertIconInformation, {u"Cancel", u"&Yes", u"&No"},
       "the third is Cancel"},
      {0x104, {6, 2, 7}, kAlertAlternate, kAlertIconNone, {nullptr, u"&Yes", u"&No"},
       "Yes/No: No is the second of two"},
      {0x105, {4, 2, 5}, kAlertCancel, kAlertIconNone, {u"Cancel", u"&Retry", nullptr},
       "Retry/Cancel"},
  };
  for (const Row& row : rows) {
    int32_t codes[3] = {0, 0, 0};
    // One dialog serves all rows, so each decoding must overwrite the last. Going from 0x243 to
    // 0x104, for example, has to hide Cancel again.
    AlertDialogSetButtons(&dialog_, row.value, &codes[0], &codes[1], &codes[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(codes[i], row.codes[i]) << row.why;
    EXPECT_EQ(dialog_.defaultButton, row.defaultButton) << row.why;
    EXPECT_EQ(dialog_.icon, row.icon) << row.why;
    for (int b = 0; b < 3; ++b) {
      // The action button has no visibility field, as it is shown in every set.
      const bool visible = b == kAlertAction || (b == kAlertCancel ? dialog_.cancelVisible
                                                                   : dialog_.alternateVisible);
      EXPECT_EQ(visible, row.captions[b] != nullptr) << row.why << ", button " << b;
      if (row.captions[b]) {
        EXPECT_EQ(AlertButtonCaption(dialog_, b), row.captions[b]) << row.why;
      }
    }
    AlertDialogShow(&dialog_, nullptr);
    // Only the modality bit is added: 0x123 reaches the box as 0x2123.
    EXPECT_EQ(g_box.style, uint32_t(row.value) | MB_TASKMODAL) << "the round trip: " << row.why;
  }
}

TEST_F(AlertDialogTest, DefaultsThatTheSetLacksAndUndefinedIconCodesGiveNone) {
  struct Row {
    int32_t value, defaultButton, icon;
    const char* why;
  } rows[] = {
      {0x204, kAlertNoButton, kAlertIconNone, "Yes/No has no third button"},
      {0x300, kAlertNoButton, kAlertIconNone, "0x300 names no button"},
      {0x053, kAlertAction, kAlertIconNone, "0x50 is no icon"},
      {0x073, kAlertAction, kAlertIconNone, "0x70 is no icon"},
      {0x019, kAlertAction, kAlertIconStop, "an unknown set shows OK"},
  };
  for (const Row& row : rows) {
    // Starts from a real icon, so a row expecting none proves that the decoding cleared it.
    dialog_.icon = kAlertIconWarning;
    // The three code outputs are optional and may be null.
    AlertDialogSetButtons(&dialog_, row.value, nullptr, nullptr, nullptr);
    EXPECT_EQ(dialog_.defaultButton, row.defaultButton) << row.why;
    EXPECT_EQ(dialog_.icon, row.icon) << row.why;
    AlertDialogShow(&dialog_, nullptr);
    // The default bits are built from the decoded button, not copied from the value: 0x204 asks
    // for a third button, yet its 0x200 does not reach the box.
    EXPECT_EQ(g_box.style & MB_DEFMASK, 0u) << "the box's first button: " << row.why;
  }
}

// The default is stored as a button but sent as a position, which depends on what else is visible.
// Cancel is second in OK/Cancel (0x100) but third in Yes/No/Cancel (0x200).
TEST_F(AlertDialogTest, FlagsFromIconVisibilityAndDefault) {
  struct Row {
    int32_t icon;
    uint8_t cancelVisible, alternateVisible;
    int32_t defaultButton;
    uint32_t flags;
    const char* why;
  } rows[] = {
      {kAlertIconInformation, 0, 0, kAlertAction, MB_ICONINFORMATION | MB_OK, "only the action"},
      {kAlertIconNone, 1, 0, kAlertCancel, MB_OKCANCEL | MB_DEFBUTTON2, "cancel only: OK/Cancel"},
      {kAlertIconStop, 0, 1, kAlertAlternate, MB_ICONSTOP | MB_YESNO | MB_DEFBUTTON2,
       "alternate only: Yes/No, No second"},
      {kAlertIconQuestion, 1, 1, kAlertCancel, MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON3,
       "both: Cancel is third"},
      {kAlertIconWarning, 1, 1, kAlertAlternate, MB_ICONWARNING | MB_YESNOCANCEL | MB_DEFBUTTON2,
       "both: No is second"},
      {kAlertIconNone, 0, 1, kAlertCancel, MB_YESNO, "a hidden default leaves the first"},
      {kAlertIconNone, 1, 1, kAlertNoButton, MB_YESNOCANCEL, "no default"},
  };
  // Makes the flags follow the two visibility fields instead of a decoded set.
  dialog_.buttonSet = kAlertSetFromVisibility;
  for (const Row& row : rows) {
    dialog_.icon = row.icon;
    dialog_.cancelVisible = row.cancelVisible;
    dialog_.alternateVisible = row.alternateVisible;
    dialog_.defaultButton = row.defaultButton;
    EXPECT_EQ(AlertMessageBoxFlags(dialog_), row.flags) << row.why;
  }
  // Both values are out of range. The last row left both extra buttons visible, so the bare
  // Yes/No/Cancel set is what remains.
  dialog_.icon = 9;
  dialog_.defaultButton = 4;
  ExpectChecks(2);
  EXPECT_EQ(AlertMessageBoxFlags(dialog_), uint32_t(MB_YESNOCANCEL)) << "bad values add nothing";
}

// Buttons number cancel 0, action 1 and alternate 2, with -1 for no button. The mapping looks only
// at the result: IDYES gives 1 although this dialog was never given a Yes/No set.
TEST_F(AlertDialogTest, BoxResultsMapToButtons) {
  struct Row {
    int32_t result, button;
  } rows[] = {{0, -1},        {IDOK, 1}, {IDCANCEL, 0}, {IDABORT, 0}, {IDRETRY, 1},
              {IDIGNORE, 2}, {IDYES, 1}, {IDNO, 2}};
  for (const Row& row : rows) {
    EXPECT_EQ(AlertButtonFromBoxResult(row.result), row.button) << row.result;
    g_box.answer = row.result;
    EXPECT_EQ(AlertDialogShow(&dialog_, nullptr), row.button) << row.result;
  }
  // Announced after the loop, so a result of 0 must give -1 without a failed check, while the
  // unknown 8 gives -1 with one.
  ExpectChecks(1);
  EXPECT_EQ(AlertButtonFromBoxResult(8), -1) << "IDCLOSE is no answer of these sets";
}

TEST_F(AlertDialogTest, TheBoxShowsMessageExplanationAndTitle) {
  struct Row {
    const char* message;
    const char* explanation;
    std::u16string text;
  } rows[] = {
      {"Save?", nullptr, u"Save?"},
      {"Save?", "", u"Save?"},
      {"Save?", "It changed.", u"Save?\r\n\r\nIt changed."},
  };
  dialog_.title = Ascii("Editor");
  for (const Row& row : rows) {
    // The dialog owns its strings, so the previous row's are released before being replaced. The
    // last row's are left for `AlertDialogDestroy`.
    StringRelease(dialog_.message);
    StringRelease(dialog_.explanation);
    dialog_.message = Ascii(row.message);
    dialog_.explanation = row.explanation ? Ascii(row.explanation) : nullptr;
    AlertDialogShow(&dialog_, nullptr);
    EXPECT_EQ(g_box.text, row.text);
    EXPECT_EQ(g_box.caption, u"Editor");
    EXPECT_EQ(g_box.style & MB_TASKMODAL, uint32_t(MB_TASKMODAL));
  }
}

// Flag 0 is visibility, 1 the default and 2 the cancel designation. The button objects store none
// of these themselves but read and write the dialog's fields.
TEST_F(AlertDialogTest, ButtonObjectsSetTheDialogAndOutliveIt) {
  RuntimeObject* cancel = dialog_.buttons[kAlertCancel];
  RuntimeObject* action = dialog_.buttons[kAlertAction];
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(AlertButtonFlagGet(action, 0), 1) << "the action button always shows";
  EXPECT_EQ(AlertButtonFlagGet(cancel, 0), 0);
  AlertButtonFlagSet(cancel, 0, 1);
  // Hiding the action button is ignored, as the check below shows.
  AlertButtonFlagSet(action, 0, 0);
  EXPECT_EQ(AlertButtonFlagGet(cancel, 0), 1);
  EXPECT_EQ(AlertButtonFlagGet(action, 0), 1);
  // The dialog holds a single default, so giving it to one button takes it from the others.
  AlertButtonFlagSet(cancel, 1, 1);
  EXPECT_EQ(dialog_.defaultButton, kAlertCancel);
  EXPECT_EQ(AlertButtonFlagGet(action, 1), 0);
  AlertButtonFlagSet(action, 1, 0);
  EXPECT_EQ(dialog_.defaultButton, kAlertCancel) << "clearing another's default changes nothing";
  AlertButtonFlagSet(cancel, 2, 0);
  EXPECT_EQ(dialog_.cancelDesignation, kAlertNoButton);

  StringRecord* caption = Ascii("Later");
  AlertButtonCaptionSet(cancel, caption);
  // The caption outlives the caller's reference, so the setter does not take that reference over.
  StringRelease(caption);
  EXPECT_EQ(AlertButtonCaption(dialog_, kAlertCancel), u"Later");

  // User code may hold a button past its dialog.
  ObjectRetain(cancel);
  // Destroying the dialog detaches its buttons. The retained one then reads as 0 or null and
  // ignores writes, rather than reaching into the dead dialog.
  AlertDialogDestroy(&dialog_);
  EXPECT_EQ(AlertButtonFlagGet(cancel, 0), 0);
  AlertButtonFlagSet(cancel, 1, 1);
  EXPECT_EQ(AlertButtonCaptionGet(cancel), nullptr);
  ObjectRelease(cancel);
  // `TearDown` destroys `dialog_` again, so it needs a constructed one.
  AlertDialogConstruct(&dialog_);
}

}  // namespace
