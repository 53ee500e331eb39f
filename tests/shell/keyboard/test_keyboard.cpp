// Key codes both ways, modifier tests at the event and now, key names and
// the keyboard object.
#include "shell/keyboard/keyboard.h"

#include <windows.h>

#include <set>

#include "shell/windowing/native_peer.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// Checks the keyboard functions against a pretend keyboard: g_down holds the virtual keys that
// count as pressed, and the fixture installs FakeKeyState as the reader for them. Modifiers at the
// event come from a separate value set with EventModifiersSet, so the two sources can disagree and
// the tests can see which one was asked. The later tests cover key names, the keyboard object and
// the string ownership of its native base.
std::set<int32_t> g_down;
// 0x8000 is the top bit, which Windows sets in the asynchronous key state while a key is down.
int16_t FakeKeyState(int32_t virtualKey) { return g_down.count(virtualKey) ? int16_t(0x8000) : 0; }

class KeyboardTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // Built and registered once per process and never freed, since the registered class must
    // outlast the single test.
    static RuntimeClassBuilder* builder = [] {
      auto* b = new RuntimeClassBuilder(kKeyboardClassName);
      ClassRegister(b->Build());
      return b;
    }();
    (void)builder;
    KeyboardClassRef();  // its name lives for the run
    LeakCheckedTest::SetUp();
    g_down.clear();
    previous_ = AsyncKeyStateReaderSet(FakeKeyState);
    EventModifiersSet(0);
  }
  void TearDown() override {
    AsyncKeyStateReaderSet(previous_);
    EventModifiersSet(0);
    LeakCheckedTest::TearDown();
  }
  AsyncKeyStateReader previous_ = nullptr;
};

TEST_F(KeyboardTest, MacKeyCodesMapToVirtualKeys) {
  struct Row { int32_t code, vk; const char* why; } rows[] = {
      {0, 'A', "first entry"},
      {10, 0, "no Windows key"},
      {52, 0, "keypad enter of portables: none"},
      {127, 0, "last entry"},
      {81, -1, "the one -1 entry"},
      {36, VK_RETURN, "return"},
      {76, VK_RETURN, "keypad enter is return too"},
      {22, '6', "6 and 5 are swapped against the digit order"},
      {23, '5', ""},
      {55, VK_LWIN, "command"},
      {111, VK_F12, ""},
      {126, VK_UP, ""},
      {(66 << 16) | 200, 65, "upper half carries VK + 1"},
      {128, -1, "upper half 0"},
      {65535, -1, "upper half still 0"},
      {-1, 0, "negative: neutral, no read before the table"},
      {INT32_MIN, 0, "most negative"},
  };
  // Codes up to 127 are looked up in the table. Above that the upper 16 bits hold the virtual key
  // plus one: (66 << 16) | 200 gives 66 - 1 = 65. With an upper half of 0 the same step gives -1,
  // as for 128.
  for (const Row& r : rows) EXPECT_EQ(MacKeyCodeToVirtualKey(r.code), r.vk) << r.code << ": " << r.why;
}

TEST_F(KeyboardTest, ModifierMasksAtTheEventAndNow) {
  struct Row {
    uint32_t eventBits;
    std::set<int32_t> down;
    int32_t mask;
    bool atEvent, now;
    const char* why;
  } rows[] = {
      {4096, {VK_CONTROL}, 4096, true, true, "control"},
      {4096, {VK_CONTROL}, -1, true, true, "shortcut pseudo-mask is control"},
      {512, {VK_SHIFT}, -2, true, true, "extend pseudo-mask is shift"},
      {2048, {VK_MENU}, 2048, true, true, "option is alt"},
      {512, {}, 4096, false, false, "other bit"},
      {4096 | 512, {}, 512 | 256, true, false, "any common bit counts at the event"},
      {0, {VK_LWIN}, 256, false, true, "command: left Windows key"},
      {0, {VK_RWIN}, 256, false, true, "command: right Windows key when the left is up"},
      {0xFFFF, {VK_SHIFT, VK_CONTROL}, 1024, true, false, "1024 is no modifier now"},
      {0, {VK_SHIFT}, 0, false, false, "empty mask"},
  };
  for (const Row& r : rows) {
    // Both sources are set for each row. With event bits 4096 | 512 and mask 512 | 256 the shared
    // bit 512 is enough at the event, while nothing is held now.
    EventModifiersSet(r.eventBits);
    g_down = r.down;
    EXPECT_EQ(ModifierKeyDownAtEvent(0, r.mask), r.atEvent ? 1 : 0) << r.why;
    EXPECT_EQ(ModifierKeyDownNow(0, r.mask), r.now ? 1 : 0) << r.why;
  }
}

TEST_F(KeyboardTest, ControlAndShiftHelpersPickEventOrNow) {
  // Control is set at the event alone and shift is held now alone, so mixing up the sources would
  // turn each of the four answers round.
  EventModifiersSet(4096);
  g_down = {VK_SHIFT};
  EXPECT_EQ(ControlKeyDown(0), 1);
  EXPECT_EQ(ControlKeyDown(1), 0);
  EXPECT_EQ(ShiftKeyDown(0), 0);
  EXPECT_EQ(ShiftKeyDown(1), 1);
}

TEST_F(KeyboardTest, KeyDownNowReadsTheMappedKeyAndRejectsNegatives) {
  // Code 0 maps to 'A' and code 76 to VK_RETURN, so both read as pressed.
  g_down = {'A', VK_RETURN};
  EXPECT_EQ(KeyDownNow(0, 0), 1);
  EXPECT_EQ(KeyDownNow(0, 76), 1) << "keypad enter reads return";
  EXPECT_EQ(KeyDownNow(0, 1), 0);
  EXPECT_EQ(KeyDownNow(0, 81), 0) << "-1 names no key";
  // Created just before the negative code, which is the one call here that must raise as well as
  // return 0.
  RaiseCapture raises;
  EXPECT_EQ(KeyDownNow(0, -5), 0);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
}

TEST_F(KeyboardTest, KeyNames) {
  struct Row { int32_t code; const char* name; } fixed[] = {
      {53, "Esc"}, {48, "Tab"}, {58, "Alt"}, {55, "Win"}, {119, "End"}, {109, "F10"},
      {103, "F11"}, {111, "F12"}, {75, "KP/"}, {67, "KP*"}, {82, "KP0"}, {92, "KP9"},
      {78, "KP-"}, {69, "KP+"}, {65, "KP."}, {81, ""},
  };
  for (const Row& r : fixed) {
    StringRecord* name = KeyNameLookup(r.code);
    ASSERT_NE(name, nullptr) << r.code;
    EXPECT_EQ(name->encoding, Encoding::ASCII);
    EXPECT_EQ(Take(name), r.name) << r.code;
    EXPECT_EQ(Take(KeyNameGet(0, r.code)), r.name) << r.code;
  }
  // Null means no fixed name, unlike code 81 above, which has one that is empty.
  EXPECT_EQ(KeyNameLookup(0), nullptr) << "letters have no fixed name";
  EXPECT_EQ(KeyNameLookup(-3), nullptr);
  // The letter A: the system layout names it, whatever its exact text.
  StringRecord* system = KeyNameGet(0, 0);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->encoding, Encoding::UTF8);
  // The name depends on the installed keyboard layout, so only its presence is checked.
  EXPECT_FALSE(Take(system).empty());
  EXPECT_EQ(Take(KeyNameGet(0, 10)), "") << "no Windows key: no system name";
}

TEST_F(KeyboardTest, KeyboardObjectOfItsClassAndNamedBase) {
  RuntimeObject* keyboard = KeyboardObjectNew();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(ClassRefIsInstance(keyboard, KeyboardClassRef()), 1);
  ObjectRelease(keyboard);

  StringRecord* first = NewAscii("one");
  {
    // The inner scope ends the base before the test gives up `first`.
    NamedNativeBase base;
    base.NameSet(first);
    base.NameSet(first);  // the same record again must survive
    EXPECT_EQ(BytesOf(base.name), "one");
    StringRecord* second = NewAscii("two");
    base.NameSet(second);
    // The test's own reference goes before the name is read, so the text is there only if the base
    // holds a reference of its own.
    StringRelease(second);
    EXPECT_EQ(BytesOf(base.name), "two");
  }
  StringRelease(first);
}

}  // namespace
