// Contextual menus through embedded containers: a container whose handler
// does not end the asking passes it to the control it was embedded into
// (and on up to that control's window), or, embedded into a window, to that
// window; the choice travels the same way back.
#include <windows.h>

#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/embedding/embedded_container.h"
#include "controls/menus/contextual_menu.h"
#include "shell/menus/menu_item.h"
#include "shell/platform/platform_hooks.h"
#include "tests/controls/container_classes.h"
#include "tests/controls/control_classes.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/harness.h"

namespace {

// Shows a contextual menu for a control inside an embedded container and records who is asked and
// who is told of the choice. The construct handlers log their owner's name and add an item with
// that name, so the menu's captions also give the order of asking. Track replaces the popup call
// and picks the last item, so the choice comes from the last owner asked. The handlers are plain
// functions, so they share their log and their orders through these globals, which are reset for
// each row.
std::string g_log;
std::string g_shown;
std::string g_endsAsking;  // the owner whose construct handler returns true
std::string g_takesChoice;  // the owner whose action handler returns true

constexpr int kConstructEvent = 24, kActionEvent = 25;

// Controls go by their own name. An embedded container counts as "inControl" only when it has both
// embeddedInto and a targetName, otherwise as "inWindow"; a window that is not embedded is
// "window".
std::string OwnerName(RuntimeObject* owner) {
  if (UserControlData* d = UserControlOf(owner)) return BytesOf(d->name);
  return UserWindowOf(owner) && EmbeddedContainerOf(owner)
             ? (UserWindowOf(owner)->embeddedInto && EmbeddedContainerOf(owner)->targetName
                    ? "inControl"
                    : "inWindow")
             : "window";
}

// The release gives up the reference from NewMenuItem, so from here on the item lives through the
// menu it was appended to.
void AddItem(RuntimeObject* base, const std::string& caption) {
  RuntimeObject* item = NewMenuItem(caption.c_str());
  MenuItemAppend(base, item);
  ObjectRelease(item);
}

// The position is left out of the log, so the expected logs check coordinates for the windows and
// containers only. A nonzero result ends the asking.
int32_t ControlConstruct(RuntimeObject* owner, RuntimeObject* base, int32_t, int32_t) {
  const std::string name = OwnerName(owner);
  g_log += name + ",";
  AddItem(base, name);
  return name == g_endsAsking;
}
int32_t WindowConstruct(RuntimeObject* owner, RuntimeObject* base, int32_t x, int32_t y) {
  const std::string name = OwnerName(owner);
  g_log += name + "(" + std::to_string(x) + "," + std::to_string(y) + "),";
  AddItem(base, name);
  return name == g_endsAsking;
}
// Serves controls and windows alike, as both events pass an owner and the chosen item. The text
// after "-action:" is therefore the same in all entries of one choice, and only the owner changes.
int32_t Action(RuntimeObject* owner, RuntimeObject* item) {
  const std::string name = OwnerName(owner);
  g_log += name + "-action:" + BytesOf(NativeMenuItemText(item)) + ",";
  return name == g_takesChoice;
}

// Stands in for the person: records the menu and picks its last item.
int32_t Track(void* menu, uint32_t, int32_t, int32_t, void*) {
  HMENU m = static_cast<HMENU>(menu);
  // Cleared only when a menu really comes up; otherwise the "(not shown)" set beforehand stays and
  // the test can tell.
  g_shown.clear();
  const int count = GetMenuItemCount(m);
  for (int i = 0; i < count; ++i) {
    wchar_t text[32] = {};
    GetMenuStringW(m, UINT(i), text, 32, MF_BYPOSITION);
    std::string caption;
    for (const wchar_t* p = text; *p; ++p) caption += char(*p);
    g_shown += (i ? "|" : "") + caption;
  }
  // The command id stands for the choice, and 0 means that nothing was chosen.
  return count > 0 ? int32_t(GetMenuItemID(m, count - 1)) : 0;
}

// The window holds a control "target" at (30, 40) into which the container
// "inControl" is embedded at (5, 6) with its control "field" at (5, 5); the
// container "inWindow" is embedded into the window itself at (150, 10)
// with its control "other" at (5, 5).
class ContextualContainersTest : public LeakCheckedTest {
 protected:
  // The classes are fetched before LeakCheckedTest::SetUp, so what they allocate on first use is
  // already there when the test's own setup begins.
  void SetUp() override {
    AppControls();
    AppContainers();
    AppMenus();
    ContextualMenuBoundedClassRef();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_shown = "(not shown)";
    g_endsAsking.clear();
    g_takesChoice.clear();
    window_ = NewTestWindow(true);
    Handlers(window_);
    WindowCreateView(window_);
    target_ = Control(window_, "target", 30, 40, 200, 100);
    inControl_ = Container("field");
    // This puts "field" at 30+5+5 = 40 across and 40+6+5 = 51 down, 20 by 10, so the click at (45,
    // 55) falls inside it. In the same way "other" starts at (155, 15) and holds (160, 20).
    ContainerEmbedInControl(inControl_, target_, 5, 6, 100, 50);
    inWindow_ = Container("other");
    ContainerEmbedInWindow(inWindow_, window_, 150, 10, 100, 50);
    saved_ = PlatformHooksCurrent();
    // Working on a copy of the current hooks changes the popup call alone and keeps the saved set
    // intact for TearDown.
    PlatformHooks hooks = saved_;
    hooks.trackPopupMenu = &Track;
    PlatformHooksSet(hooks);
  }
  // Native windows close while the objects behind them still exist; the releases come after. The
  // hooks go back first, so Track does not outlast the test.
  void TearDown() override {
    PlatformHooksSet(saved_);
    NativeWindowsCloseAll();
    for (RuntimeObject* o : owned_) ObjectRelease(o);
    owned_.clear();
    ObjectRelease(window_);
    LeakCheckedTest::TearDown();
  }
  static void Handlers(RuntimeObject* window) {
    SetWindowHandler(window, kConstructEvent, (void*)&WindowConstruct);
    SetWindowHandler(window, kActionEvent, (void*)&Action);
  }
  RuntimeObject* Control(RuntimeObject* window, const char* name, int32_t left, int32_t top,
                         int32_t width, int32_t height) {
    RuntimeObject* c = NewTestControl(AppControls().bounded, name, left, top, width, height);
    SetControlHandler(c, kBoundedControl, kBoundedEventContextualMenuConstruct,
                      (void*)&ControlConstruct);
    SetControlHandler(c, kBoundedControl, kBoundedEventContextualMenuAction, (void*)&Action);
    WindowControlInsert(window, c);
    owned_.push_back(c);
    return c;
  }
  // A container is handled as a window too: it takes the window handlers and holds a control of
  // its own. The requested size matches the 100 by 50 it is embedded with.
  RuntimeObject* Container(const char* controlName) {
    RuntimeObject* c = NewObject(AppContainers().container);
    owned_.push_back(c);
    UserWindowOf(c)->requested = ShortRectOfBox(0, 0, 100, 50);
    Handlers(c);
    Control(c, controlName, 5, 5, 20, 10);
    return c;
  }
  RuntimeObject* Named(RuntimeObject* window, const char* name) {
    StringRecord* key = NewAscii(name);
    RuntimeObject* c = WindowControlByName(window, &key);
    StringRelease(key);
    return c;
  }
  RuntimeObject* window_ = nullptr;
  RuntimeObject *target_ = nullptr, *inControl_ = nullptr, *inWindow_ = nullptr;
  std::vector<RuntimeObject*> owned_;
  PlatformHooks saved_;
};

// In the second row the container ends the asking, so the menu holds just "field" and "inControl".
// The choice still goes past the container to "target", which takes it, so the window hears
// nothing. Ending the asking thus shortens the menu but not the way of the choice.
TEST_F(ContextualContainersTest, TheQuestionAndTheChoiceTravelThroughWhatAContainerIsShownIn) {
  struct Row {
    const char* clicked;
    int32_t x, y;  // client coordinates of the window's view
    const char* endsAsking;
    const char* takesChoice;
    const char* log;
    const char* shown;
    const char* why;
  } const rows[] = {
      {"field", 45, 55, "", "",
       "field,inControl(45,55),target,window(45,55),"
       "field-action:window,inControl-action:window,target-action:window,"
       "window-action:window,",
       "field|inControl|target|window",
       "in a control: its container, the control it is embedded into, that control's window"},
      {"field", 45, 55, "inControl", "target",
       "field,inControl(45,55),field-action:inControl,inControl-action:inControl,"
       "target-action:inControl,",
       "field|inControl", "the container ends the asking; the control beyond it takes the choice"},
      {"other", 160, 20, "", "inWindow",
       "other,inWindow(160,20),window(160,20),other-action:window,inWindow-action:window,",
       "other|inWindow|window",
       "in a window: straight to that window, and the container takes the choice"},
  };
  for (const Row& r : rows) {
    g_log.clear();
    g_shown = "(not shown)";
    g_endsAsking = r.endsAsking;
    g_takesChoice = r.takesChoice;
    RuntimeObject* clicked =
        Named(std::string(r.clicked) == "field" ? inControl_ : inWindow_, r.clicked);
    ASSERT_NE(clicked, nullptr) << r.why;
    uint8_t handled = 0;
    const RtBool took = ContextualMenuShow(clicked, r.x, r.y, &handled);
    EXPECT_EQ(g_log, r.log) << r.why;
    EXPECT_EQ(g_shown, r.shown) << r.why;
    // The two results are independent: `took` tells that an action handler accepted the choice,
    // `handled` that a construct handler ended the asking. The second row has both, the first
    // neither, the third only `took`.
    EXPECT_EQ(took != 0, *r.takesChoice != 0) << r.why;
    EXPECT_EQ(handled != 0, *r.endsAsking != 0) << r.why;
  }
}

}  // namespace
