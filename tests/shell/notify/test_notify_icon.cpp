// The notification icon through the platform-hook table: what each shell
// call carries, the tooltip cut, the list's order across a re-add, the
// close-all, and a handler that hides its own icon.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/objects/class_descriptor.h"
#include "core/strings/string_core.h"
#include "shell/notify/notify_icon.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// Holds the data by value, so each recorded call keeps what it carried even if the sender fills
// the same structure again for the next one.
struct Call {
  uint32_t message;
  NOTIFYICONDATAW data;
};
// The hooks are plain functions with no context argument, so what they record and what they answer
// lives in globals, which SetUp resets for each test.
std::vector<Call> g_calls;
uint32_t g_version = 0x60000;
bool g_refuseAdd = false;

// Stands in for the shell. Refused adds are recorded too, and g_refuseAdd affects NIM_ADD alone:
// changes and deletes succeed regardless.
int32_t RecordingNotify(uint32_t message, void* data) {
  g_calls.push_back({message, *static_cast<NOTIFYICONDATAW*>(data)});
  return message == NIM_ADD && g_refuseAdd ? 0 : 1;
}
uint32_t FixedVersion() { return g_version; }

int g_raised = 0;
int32_t HidingHandler(RuntimeObject* icon) {
  ++g_raised;
  NotifyIconHide(0, icon);  // the list's reference goes here
  return 7;
}

// Built and registered once, on the first call, and never freed. The event must be added before
// the class is built and registered, and linking comes last because it looks for the registered
// class.
RuntimeClass* IconClass() {
  static RuntimeClassBuilder* builder = [] {
    auto* b = new RuntimeClassBuilder(kNotifyIconClassName);
    b->Event(kNotifyIconEventName, reinterpret_cast<void*>(&HidingHandler));
    ClassRegister(b->Build());
    // As at start-up: the descriptor links to the application's class.
    ClassDescriptorsLink();
    return b;
  }();
  return builder->Build();
}

class NotifyIconTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    IconClass();
    NotifyIconClassRef();  // its name lives for the process
    LeakCheckedTest::SetUp();
    g_calls.clear();
    g_version = 0x60000;
    g_refuseAdd = false;
    PlatformHooks hooks;
    hooks.shellNotifyIcon = &RecordingNotify;
    hooks.shellVersion = &FixedVersion;
    // The old table is kept so that TearDown can put it back; otherwise later tests would go on
    // calling these recorders.
    previous_ = PlatformHooksSet(hooks);
  }
  void TearDown() override {
    // The order matters. Icons still listed are removed while the recording hook is in place, so
    // their deletes do not reach the real shell; then the test's references go, then the old hooks
    // return, and the leak check comes last.
    NotifyIconsRemoveAll();
    for (RuntimeObject* icon : icons_) ObjectRelease(icon);
    PlatformHooksSet(previous_);
    LeakCheckedTest::TearDown();
  }
  // The fixture keeps the creating reference and releases it in TearDown, so tests do not release
  // these icons. A hidden icon thus has a count of 1, and a listed one 2.
  RuntimeObject* NewIcon() {
    RuntimeObject* icon = NewObject(IconClass());
    icons_.push_back(icon);
    return icon;
  }
  std::vector<RuntimeObject*> icons_;
  PlatformHooks previous_;
};

StringRecord* Utf16(const std::u16string& units) {
  // The length is given in bytes, two for each unit: a tooltip of 63 units passes 126.
  return StringMake(reinterpret_cast<const char*>(units.data()), uint32_t(units.size() * 2),
                    Encoding::UTF16);
}

TEST_F(NotifyIconTest, ShowSendsTheIconAndTheTooltipCutToTheShellsLimit) {
  struct Row {
    uint32_t version;
    size_t length;
    size_t sent;
    const char* why;
  } rows[] = {
      {0x40047, 63, 63, "4.x: 64 with the terminator"},
      {0x40047, 64, 63, "4.x cuts one short of its limit"},
      {0x40047, 200, 63, "4.x"},
      {0x50000, 127, 127, "5.0 fits 127"},
      {0x50000, 128, 127, "5.0 cuts at 127"},
      {0x50000, 200, 127, "5.0"},
      {0x60000, 64, 64, "6.0 keeps what 4.x cuts"},
      {0x60000, 200, 127, "6.0"},
      {0, 64, 63, "no version entry counts as before 5.0"},
      {0, 200, 63, "no version entry"},
  };
  for (const Row& row : rows) {
    g_version = row.version;
    g_calls.clear();
    RuntimeObject* icon = NewIcon();
    StringRecord* tip = Utf16(std::u16string(row.length, u'x'));
    NotifyIconTooltipSet(icon, 0, tip);
    StringRelease(tip);
    EXPECT_TRUE(g_calls.empty()) << "a hidden icon sends nothing: " << row.why;
    ASSERT_EQ(NotifyIconShow(0, icon), 1) << row.why;
    // Showing takes two calls: an add with the icon and the callback message, then a modify that
    // carries just the tooltip, under the same id.
    ASSERT_EQ(g_calls.size(), 2u) << row.why;
    const NOTIFYICONDATAW& add = g_calls[0].data;
    EXPECT_EQ(g_calls[0].message, uint32_t(NIM_ADD));
    // The size is the same in each row, so the shell version changes the length of the tooltip but
    // not the size of the structure sent.
    EXPECT_EQ(add.cbSize, 956u);
    EXPECT_EQ(add.uFlags, UINT(NIF_MESSAGE | NIF_ICON));
    EXPECT_EQ(add.uCallbackMessage, 1139u);
    EXPECT_NE(add.uID, 0u);
    EXPECT_NE(add.hWnd, nullptr);
    EXPECT_EQ(add.hIcon, LoadIconW(nullptr, IDI_APPLICATION)) << "no picture: the application icon";
    const NOTIFYICONDATAW& tipCall = g_calls[1].data;
    EXPECT_EQ(g_calls[1].message, uint32_t(NIM_MODIFY));
    EXPECT_EQ(tipCall.uFlags, UINT(NIF_TIP));
    EXPECT_EQ(tipCall.uID, add.uID);
    EXPECT_EQ(wcslen(tipCall.szTip), row.sent) << row.why;
    // The delete this sends is dropped by the clear at the top of the next row, and the next icon
    // starts with an empty list.
    NotifyIconHide(0, icon);
  }
}

TEST_F(NotifyIconTest, TheCutNeverSplitsASurrogatePair) {
  // One character outside the basic plane, so it takes two UTF-16 units.
  const std::u16string pair = u"\U0001F600";
  struct Row {
    std::u16string text;
    size_t limit, sent;
    const char* why;
  } rows[] = {
      {std::u16string(62, u'a') + pair, 64, 62, "the pair would end past unit 63"},
      {std::u16string(61, u'a') + pair + u"b", 64, 63, "the pair ends at the cut"},
      {std::u16string(126, u'a') + pair, 128, 126, "the same at the newer limit"},
      {std::u16string(10, u'a') + pair, 64, 12, "short texts are whole"},
  };
  // The limit counts the terminator, so 64 leaves 63 units. In the first row the pair fills units
  // 62 and 63 counted from zero; a cut at 63 would keep its first half, so the length drops to 62.
  // In the second row the pair ends exactly at 63 and just the b is lost.
  for (const Row& row : rows)
    EXPECT_EQ(NotifyIconTipLength(row.text.data(), row.text.size(), row.limit), row.sent) << row.why;

  g_version = 0x40000;
  RuntimeObject* icon = NewIcon();
  ASSERT_EQ(NotifyIconShow(0, icon), 1);
  StringRecord* tip = Utf16(rows[0].text);
  // The icon is already shown, so the new tooltip is sent at once and is the last call recorded.
  NotifyIconTooltipSet(icon, 0, tip);
  StringRelease(tip);
  const std::u16string sent(reinterpret_cast<const char16_t*>(g_calls.back().data.szTip));
  EXPECT_EQ(sent, std::u16string(62, u'a')) << "no lone high surrogate reaches the shell";
}

TEST_F(NotifyIconTest, HiddenIconsSendNothingAndShownOnesModify) {
  RuntimeObject* icon = NewIcon();
  ASSERT_EQ(NotifyIconShow(0, icon), 1);
  const UINT id = g_calls[0].data.uID;
  g_calls.clear();
  EXPECT_EQ(NotifyIconShow(0, icon), 1) << "showing twice keeps the one shell icon";
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(NotifyIconListCount(), 1);

  // Setting no picture on a shown icon still sends a modify, which carries the icon and leaves the
  // tooltip alone.
  NotifyIconPictureSet(icon, 0, nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].message, uint32_t(NIM_MODIFY));
  EXPECT_EQ(g_calls[0].data.uFlags, UINT(NIF_ICON));
  EXPECT_EQ(g_calls[0].data.uID, id);

  g_calls.clear();
  NotifyIconHide(0, icon);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].message, uint32_t(NIM_DELETE));
  EXPECT_EQ(g_calls[0].data.uID, id);
  g_calls.clear();
  StringRecord* tip = Utf16(u"later");
  NotifyIconTooltipSet(icon, 0, tip);
  StringRelease(tip);
  NotifyIconPictureSet(icon, 0, nullptr);
  EXPECT_TRUE(g_calls.empty()) << "after hide nothing is sent";
  NotifyIconHide(0, icon);
  // The one reference left is the fixture's. A second release by the list would destroy the icon
  // before TearDown reaches it.
  EXPECT_EQ(icon->count, 1) << "hiding an icon that is not listed releases nothing";
}

TEST_F(NotifyIconTest, AFailedAddLeavesTheIconUnlistedAndTheWindowStanding) {
  RuntimeObject* first = NewIcon();
  ASSERT_EQ(NotifyIconShow(0, first), 1);
  const HWND window = NotifyIconHandleGet(first);
  ASSERT_NE(window, nullptr);
  g_refuseAdd = true;
  RuntimeObject* second = NewIcon();
  EXPECT_EQ(NotifyIconShow(0, second), 0);
  EXPECT_EQ(NotifyIconListCount(), 1);
  EXPECT_EQ(second->count, 1) << "the list keeps no reference to a refused icon";
  EXPECT_TRUE(IsWindow(window)) << "the shared window serves the other icons still";
  // The first recorded call is the add of the first icon, so its id must still lead to that icon
  // after the refusal.
  EXPECT_EQ(NotifyIconFindById(int32_t(g_calls[0].data.uID)), first);
}

TEST_F(NotifyIconTest, ReaddKeepsTheOrderWithNewIdsAndCloseAllRemovesEveryIcon) {
  RuntimeObject* icons[3] = {NewIcon(), NewIcon(), NewIcon()};
  UINT oldIds[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(NotifyIconShow(0, icons[i]), 1);
    // Each show ends with an add and then a modify, so the add is the last call but one.
    oldIds[i] = g_calls[g_calls.size() - 2].data.uID;
  }
  g_calls.clear();
  NotifyIconReaddAll();
  std::vector<UINT> deleted, added;
  for (const Call& c : g_calls) {
    if (c.message == NIM_DELETE) deleted.push_back(c.data.uID);
    if (c.message == NIM_ADD) added.push_back(c.data.uID);
  }
  // Deletes run from the end of the list, while the adds are matched with the icons from the front
  // in the loop below.
  EXPECT_EQ(deleted, (std::vector<UINT>{oldIds[2], oldIds[1], oldIds[0]})) << "last first";
  ASSERT_EQ(added.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(NotifyIconListAt(i), icons[i]) << "the order of the list stays";
    EXPECT_NE(added[i], 0u);
    for (UINT old : oldIds) EXPECT_NE(added[i], old) << "a re-added icon gets a new id";
    EXPECT_EQ(NotifyIconFindById(int32_t(added[i])), icons[i]);
    EXPECT_EQ(icons[i]->count, 2) << "ours and the list's";
  }
  g_calls.clear();
  NotifyIconsRemoveAll();
  EXPECT_EQ(NotifyIconListCount(), 0);
  // One delete for each icon and nothing more.
  EXPECT_EQ(g_calls.size(), 3u);
  for (RuntimeObject* icon : icons) EXPECT_EQ(icon->count, 1);
}

TEST_F(NotifyIconTest, AHandlerMayHideItsIconWhileRaised) {
  RuntimeObject* icon = NewIcon();
  ASSERT_EQ(NotifyIconShow(0, icon), 1);
  const UINT id = g_calls[0].data.uID;
  // Our reference goes too: only the raise's own hold keeps the icon.
  icons_.clear();
  ObjectRelease(icon);
  g_raised = 0;
  // SendMessageW returns after the handler has run, so the results can be checked at once. The
  // message number is the one registered with the add, and the id and the mouse message travel as
  // its two parameters. The icon may be gone afterwards, so the checks below use its id and not
  // the pointer.
  SendMessageW(NotifyIconHandleGet(icon), 1139, id, WM_LBUTTONUP);
  EXPECT_EQ(g_raised, 1);
  EXPECT_EQ(NotifyIconListCount(), 0);
  EXPECT_EQ(NotifyIconFindById(int32_t(id)), nullptr);
}

}  // namespace
