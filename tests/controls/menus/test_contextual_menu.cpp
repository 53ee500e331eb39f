// Contextual menus: the clicked control, the controls above it and its
// window are asked to add items, the menu shown is what they added (less a
// trailing separator), and the choice goes back up the same chain. The
// menu chain of a chosen item also asks the focused control first.
#include <windows.h>

#include <string>

#include "controls/container/control_container.h"
#include "controls/install/controls_install.h"
#include "controls/menus/contextual_menu.h"
#include "controls/pattern/user_control.h"
#include "core/objects/class_descriptor.h"
#include "shell/app/shell_install.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"
#include "shell/platform/platform_hooks.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// Builds contextual menus for one button in one window, through ContextualMenuShow and through a
// real WM_CONTEXTMENU message, and also follows a chosen menu item through its handlers. The
// construct handlers log their coordinates and add the captions a test lists; the action and menu
// handlers log the call and return what the test sets. Track takes the place of the popup, records
// the captions and returns the item named by g_choose. The classes built here give the button its
// event slots, so they must be registered and linked before a control is made.
struct Classes {
  RuntimeClassBuilder control{"Control"};
  RuntimeClassBuilder bounded{kBoundedControlClassName, &control};
  RuntimeClassBuilder pushButton{"PushButton", &bounded};
  RuntimeClassBuilder checkBox{"CheckBox", &bounded};
  RuntimeClassBuilder radioButton{"RadioButton", &bounded};
  // Events take their slots in the order they are added. The bounded class adds construct and then
  // action, which is why SetBoundedHandler calls them 1 and 2.
  Classes() {
    auto events = [](RuntimeClassBuilder& b, ControlClassId id) {
      for (int i = 1; i <= ControlClassEventCount(id); ++i) b.Event(ControlClassEventName(id, i));
    };
    events(control, kControlBase);
    bounded.Event(kControlContextualConstructEvent).Event(kControlContextualActionEvent);
    events(pushButton, kPushButton);
    events(checkBox, kCheckBox);
    events(radioButton, kRadioButton);
    // Parents come before the classes derived from them, and linking waits until all five are
    // registered.
    for (RuntimeClassBuilder* b : {&control, &bounded, &pushButton, &checkBox, &radioButton})
      ClassRegister(b->Build());
    ClassDescriptorsLink();
  }
};
// Built on first use and never deleted, so the registered classes stay valid for every test in the
// process.
Classes& TestClasses() {
  static Classes* classes = new Classes();
  return *classes;
}

// The bounded class's own events: 1 construct, 2 action.
void SetBoundedHandler(RuntimeObject* control, int which, void* handler) {
  // A class's own slots follow the inherited ones, so event 1 sits at index `inherited` and event
  // 2 at `inherited + 1`. The control must be of the bounded class or one derived from it. A null
  // handler empties the slot.
  RuntimeClass* bounded = TestClasses().bounded.Build();
  const uint32_t inherited = bounded->parent->eventSlotCount;
  control->eventSlots[inherited + uint32_t(which) - 1].handler = handler;
}

std::string g_log;
std::string g_shown;
// The caption Track is to pick. If no item has it, the popup returns 0, as when a person dismisses
// the menu.
std::string g_choose;
// The first two serve the construct handlers and the menu handlers alike; the last two serve the
// action handlers.
int32_t g_controlResult = 0, g_windowResult = 0, g_controlAction = 0, g_windowAction = 0;
// Captions are separated by "|", and "-" asks for a separator.
const char* g_controlAdds = "";
const char* g_windowAdds = "";

// For "Cut|Paste" the first pass takes 0..2 and moves start to 4. The second finds no bar, takes
// the rest and sets start to 10, past the end. An empty list adds nothing.
void AddItems(RuntimeObject* base, const char* list) {
  std::string all = list;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('|', start);
    if (end == std::string::npos) end = all.size();
    const std::string caption = all.substr(start, end - start);
    RuntimeObject* item = NewMenuItem(caption.c_str());
    MenuItemAppend(base, item);
    ObjectRelease(item);
    start = end + 1;
  }
}

// Coordinates are relative to the control: the button's corner is at (20, 20), so window point
// (30, 35) arrives as (10, 15). WindowConstruct gets the same point unchanged.
int32_t ControlConstruct(RuntimeObject*, RuntimeObject* base, int32_t x, int32_t y) {
  g_log += "control(" + std::to_string(x) + "," + std::to_string(y) + "),";
  AddItems(base, g_controlAdds);
  return g_controlResult;
}
int32_t WindowConstruct(RuntimeObject*, RuntimeObject* base, int32_t x, int32_t y) {
  g_log += "window(" + std::to_string(x) + "," + std::to_string(y) + "),";
  AddItems(base, g_windowAdds);
  return g_windowResult;
}
int32_t ControlAction(RuntimeObject*, RuntimeObject* item) {
  g_log += "control-action:" + BytesOf(NativeMenuItemText(item)) + ",";
  return g_controlAction;
}
int32_t WindowAction(RuntimeObject*, RuntimeObject* item) {
  g_log += "window-action:" + BytesOf(NativeMenuItemText(item)) + ",";
  return g_windowAction;
}
// The index is the number given to the item with MenuItemIndexSet, not its place in the menu. A
// nonzero result keeps the window from being asked.
int32_t ControlMenuHandler(RuntimeObject*, int32_t index) {
  g_log += "control-menu(" + std::to_string(index) + "),";
  return g_controlResult;
}
int32_t WindowMenuHandler(RuntimeObject*, int32_t index) {
  g_log += "window-menu(" + std::to_string(index) + "),";
  return g_windowResult;
}

// Stands in for the person: records the menu shown and picks g_choose.
int32_t Track(void* menu, uint32_t, int32_t, int32_t, void*) {
  HMENU m = static_cast<HMENU>(menu);
  g_shown.clear();
  uint32_t chosen = 0;
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    wchar_t text[32] = {};
    GetMenuStringW(m, UINT(i), text, 32, MF_BYPOSITION);
    std::string caption;
    for (const wchar_t* p = text; *p; ++p) caption += char(*p);
    // A separator is known by its state flag rather than its text, so it is written as "-" to be
    // visible in g_shown.
    if (GetMenuState(m, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) caption = "-";
    g_shown += (i ? "|" : "") + caption;
    if (caption == g_choose) chosen = GetMenuItemID(m, i);
  }
  return int32_t(chosen);
}

class ContextualMenuTest : public LeakCheckedTest {
 protected:
  // Installing and resolving the classes comes before LeakCheckedTest::SetUp, so these lasting
  // allocations are made before the test's own. The button is filled in and inserted before the
  // view is created, so its peer is made when the window opens.
  void SetUp() override {
    ShellInstall();
    ControlsInstall();
    TestClasses();
    AppMenus();
    AppWindowClass();
    WindowClassRef();
    for (int id = 0; id < kControlClassCount; ++id) ControlClassRefOf(ControlClassId(id));
    ContextualMenuBoundedClassRef();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_shown = "(not shown)";
    g_choose.clear();
    g_controlResult = g_windowResult = g_controlAction = g_windowAction = 0;
    g_controlAdds = g_windowAdds = "";
    window_ = NewTestWindow(true);
    button_ = NewObject(TestClasses().pushButton.Build());
    UserControlData* d = UserControlOf(button_);
    d->name = NewAscii("Go");
    d->arrayIndex = kNotInArray;
    d->visible = d->enabled = 1;
    d->bounds = {20, 20, 44, 120};  // top, left, bottom, right
    WindowControlInsert(window_, button_);
    SetBoundedHandler(button_, 1, reinterpret_cast<void*>(&ControlConstruct));
    SetBoundedHandler(button_, 2, reinterpret_cast<void*>(&ControlAction));
    // Events 24 and 25 are the window's construct and action events, the counterparts of the
    // button's 1 and 2.
    SetWindowHandler(window_, 24, reinterpret_cast<void*>(&WindowConstruct));
    SetWindowHandler(window_, 25, reinterpret_cast<void*>(&WindowAction));
    WindowCreateView(window_);
    hwnd_ = WindowViewOf(window_)->Handle();
    saved_ = PlatformHooksCurrent();
    PlatformHooks hooks = saved_;
    hooks.trackPopupMenu = &Track;
    PlatformHooksSet(hooks);
  }
  // The popup hook is restored first, then the native windows close, and only then are the button
  // and window released.
  void TearDown() override {
    PlatformHooksSet(saved_);
    NativeWindowsCloseAll();
    ObjectRelease(button_);
    ObjectRelease(window_);
    LeakCheckedTest::TearDown();
  }
  // A contextual click at client (x, y) of the window, as Windows sends it.
  LRESULT ClickAt(int x, int y) {
    // WM_CONTEXTMENU carries screen coordinates in its lParam, so the client point is converted
    // before it is packed.
    POINT pt{x, y};
    ClientToScreen(hwnd_, &pt);
    return SendMessageW(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_),
                        MAKELPARAM(pt.x, pt.y));
  }
  RuntimeObject* window_ = nullptr;
  RuntimeObject* button_ = nullptr;
  HWND hwnd_ = nullptr;
  PlatformHooks saved_;
};

TEST_F(ContextualMenuTest, TheClickedControlAndItsWindowBuildTheMenu) {
  struct Row {
    bool controlHandler;
    int32_t controlResult;
    const char* controlAdds;
    const char* windowAdds;
    const char* log;
    const char* shown;
    bool handled;
    const char* why;
  } rows[] = {
      {true, 1, "Cut", "Paste", "control(10,15),", "Cut", true,
       "true ends the asking: the window adds nothing"},
      {true, 0, "Cut", "Paste", "control(10,15),window(30,35),", "Cut|Paste", false,
       "false goes on to the window"},
      {false, 0, "", "Paste", "window(30,35),", "Paste", false, "no control handler"},
      {false, 0, "", "", "window(30,35),", "(not shown)", false, "an empty menu is not shown"},
      {true, 0, "Cut", "-", "control(10,15),window(30,35),", "Cut", false,
       "a trailing separator goes"},
      {false, 0, "", "-", "window(30,35),", "(not shown)", false,
       "nothing is left after the separator"},
  };
  for (const Row& r : rows) {
    SetBoundedHandler(button_, 1,
                      r.controlHandler ? reinterpret_cast<void*>(&ControlConstruct) : nullptr);
    g_controlResult = r.controlResult;
    g_controlAdds = r.controlAdds;
    g_windowAdds = r.windowAdds;
    g_log.clear();
    g_shown = "(not shown)";
    uint8_t handled = 0;
    // `handled` tells that a construct handler returned true, not that a menu was shown: the first
    // two rows both show one, but only the first is handled. No row names an item to pick, so
    // `took` stays 0.
    const RtBool took = ContextualMenuShow(button_, 30, 35, &handled);
    EXPECT_EQ(took, 0) << r.why << ": nothing chosen";
    EXPECT_EQ(g_log, r.log) << r.why;
    EXPECT_EQ(g_shown, r.shown) << r.why;
    EXPECT_EQ(handled != 0, r.handled) << r.why;
  }
}

// Both construct handlers return 0, so both captions are in the menu. "Paste" was added by the
// window, yet the control is told first: the order follows the chain, not who added the item.
TEST_F(ContextualMenuTest, TheChoiceGoesToTheControlFirstThenItsWindow) {
  g_controlAdds = "Cut";
  g_windowAdds = "Paste";
  g_choose = "Paste";
  struct Row {
    int32_t controlAction, windowAction;
    const char* log;
    bool took;
  } rows[] = {
      {0, 1, "control-action:Paste,window-action:Paste,", true},
      {1, 1, "control-action:Paste,", true},
      {0, 0, "control-action:Paste,window-action:Paste,", false},
  };
  for (const Row& r : rows) {
    g_controlAction = r.controlAction;
    g_windowAction = r.windowAction;
    g_log.clear();
    uint8_t handled = 0;
    EXPECT_EQ(ContextualMenuShow(button_, 30, 35, &handled) != 0, r.took);
    // The log begins with the construct entries, which are the same for each row, so the
    // comparison starts at the first action.
    EXPECT_EQ(g_log.substr(g_log.find("control-action")), r.log);
  }
}

TEST_F(ContextualMenuTest, AContextualClickFindsTheControlUnderThePoint) {
  g_controlAdds = "Cut";
  g_windowResult = 0;
  g_windowAdds = "Paste";
  g_choose = "Cut";
  g_controlAction = 1;
  // The button covers 20..120 across and 20..44 down, so (30, 25) hits it and reaches its handler
  // as (10, 5). The control takes the choice, so the window's action handler is not called.
  EXPECT_EQ(ClickAt(30, 25), 0) << "handled: nothing left to the default";
  EXPECT_EQ(g_log, "control(10,5),window(30,25),control-action:Cut,")
      << "the control gets its peer's coordinates";
  g_log.clear();
  // Here the menu holds only "Paste" while g_choose is still "Cut", so nothing is chosen and no
  // action is logged.
  ClickAt(200, 150);
  EXPECT_EQ(g_log, "window(200,150),") << "outside every control: the window alone";
  EXPECT_EQ(g_shown, "Paste");
}

TEST_F(ContextualMenuTest, TheFocusedControlIsAskedFirstInTheMenuChain) {
  RuntimeObject* bar = NewMenuItem("bar");
  RuntimeObject* save = AddChild(bar, "Save");
  MenuItemIndexSet(save, 0, 4);
  StringRecord* name = NewAscii("save");
  ControlMenuHandlerAdd(button_, &name, reinterpret_cast<void*>(&ControlMenuHandler));
  WindowMenuHandlerAdd(window_, &name, reinterpret_cast<void*>(&WindowMenuHandler));
  StringRelease(name);
  // The control is asked because it has the focus; the menu item itself has no tie to the button.
  ControlPeerTakeFocus(UserControlOf(button_)->peer);
  struct Row {
    int32_t controlResult;
    const char* log;
  } rows[] = {
      {0, "control-menu(4),window-menu(4),"},
      {1, "control-menu(4),"},
  };
  for (const Row& r : rows) {
    g_controlResult = r.controlResult;
    g_log.clear();
    // The result is 1 in both rows, even in the first, where both handlers return 0. It does not
    // tell whether a handler returned true.
    EXPECT_EQ(MenuActionDispatch(save, hwnd_), 1);
    EXPECT_EQ(g_log, r.log);
  }
  // The focus is dropped before TearDown releases the button, so it does not stay on a peer that
  // is going away.
  ControlPeerTakeFocus(nullptr);
  ObjectRelease(bar);
}

}  // namespace
