// Menu actions: the chain a chosen item runs through (windows, the
// application, the item's own event), popups through the platform table
// and one real popup ended by a message, WM_COMMAND and WM_INITMENUPOPUP
// from a window's menu bar, and the menu bar hider.
// test-alone: its checks follow the keyboard focus and the active window
#include <windows.h>

#include <string>

#include "core/containers/string_hash_table.h"
#include "core/startup/exit_cleanup.h"
#include "shell/app/application.h"
#include "shell/app/handler_record.h"
#include "shell/app/shell_install.h"
#include "shell/app/shell_names.h"
#include "shell/menus/menu_bar_hider.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"
#include "shell/platform/platform_hooks.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/application_class.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/thread_windows.h"
#include "tests/support/window_class.h"

namespace {

std::string g_log;
int32_t g_windowResult = 0, g_appResult = 0, g_itemResult = 0;
RuntimeObject* g_window = nullptr;
RuntimeObject* g_app = nullptr;

// An owner other than the expected one is logged as "?(", so a handler called with the wrong
// object fails the log comparison.
int32_t WindowHandler(RuntimeObject* owner, int32_t index) {
  g_log += (owner == g_window ? "window(" : "?(") + std::to_string(index) + "),";
  return g_windowResult;
}
int32_t AppHandler(RuntimeObject* owner, int32_t index) {
  g_log += (owner == g_app ? "app(" : "?(") + std::to_string(index) + "),";
  return g_appResult;
}
int32_t ItemAction(RuntimeObject*) {
  g_log += "item,";
  return g_itemResult;
}
int32_t WindowEnable(RuntimeObject*) {
  g_log += "enable-window,";
  return 0;
}
int32_t AppEnable(RuntimeObject*) {
  g_log += "enable-app,";
  return 0;
}

// The command id that FakeTrack gives back as the user's choice; 0 stands for a dismissed menu.
uint32_t g_answer = 0;
int g_tracked = 0;
uint32_t g_flags = 0;
// Runs in the middle of MenuItemPopup, which makes it the place to check what holds while the menu
// is up: the showing flag and a native menu that has items.
int32_t FakeTrack(void* menu, uint32_t flags, int32_t, int32_t, void*) {
  ++g_tracked;
  g_flags = flags;
  EXPECT_TRUE(MenuPopupShowing()) << "the byte is set while the menu shows";
  EXPECT_GT(GetMenuItemCount(static_cast<HMENU>(menu)), 0);
  return int32_t(g_answer);
}

HWND g_owner = nullptr;
// Notes the owner window handed to the popup and answers as if the menu had been dismissed.
int32_t OwnerTrack(void*, uint32_t, int32_t, int32_t, void* owner) {
  g_owner = static_cast<HWND>(owner);
  return 0;
}

class MenuActionTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    ShellInstall();
    AppMenus();
    AppApplicationClass();
    ApplicationClassRef();
    HandlerClassRef();
    AppWindowClass();
    WindowClassRef();
    // A throwaway application, so that g_app below is not the first one the process makes.
    ObjectRelease(NewObject(AppApplicationClass()));
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_windowResult = g_appResult = g_itemResult = 0;
    g_answer = 0;
    g_tracked = 0;
    g_app = NewObject(AppApplicationClass());
    g_window = NewTestWindow(true);
    root_ = NewMenuItem("root");
    file_ = AddChild(root_, "File");
    save_ = AddChild(file_, "Save");
    // The index that appears as "(3)" in the expected logs.
    MenuItemIndexSet(save_, 0, 3);
    // The bar is set before the view is created, and the tests count on the native window having
    // its menu from the start.
    WindowMenuBarSet(g_window, 0, root_);
    WindowCreateView(g_window);
    hwnd_ = WindowViewOf(g_window)->Handle();
    PlatformHooks hooks = PlatformHooksCurrent();
    // A full copy from before the change, for TearDown and for the test that needs the real popup.
    saved_ = hooks;
    hooks.trackPopupMenu = &FakeTrack;
    PlatformHooksSet(hooks);
  }
  void TearDown() override {
    // The hooks go back first, and the windows close while the objects they show are still held.
    // The final restore ends a hiding that a test may have left on when an assertion stopped it
    // early.
    PlatformHooksSet(saved_);
    NativeWindowsCloseAll();
    ObjectRelease(g_window);
    ObjectRelease(root_);
    ObjectRelease(g_app);
    MenuBarRestoreOnClose();
    LeakCheckedTest::TearDown();
  }
  // Sets up who will handle Save. The window and application handlers are added by name, while the
  // item's event slot is written either way, so a handler from an earlier row cannot linger.
  void Handlers(bool window, bool app, bool item) {
    StringRecord* name = NewAscii("SAVE");  // names match without regard to case
    if (window) WindowMenuHandlerAdd(g_window, &name, reinterpret_cast<void*>(&WindowHandler));
    if (app) AppMenuHandlerAdd(g_app, &name, reinterpret_cast<void*>(&AppHandler));
    StringRelease(name);
    MenuItemClassRef();
    save_->eventSlots[0].handler = item ? reinterpret_cast<void*>(&ItemAction) : nullptr;
  }
  RuntimeObject* root_ = nullptr;
  RuntimeObject* file_ = nullptr;
  RuntimeObject* save_ = nullptr;
  HWND hwnd_ = nullptr;
  PlatformHooks saved_;
};

TEST_F(MenuActionTest, TheChainStopsAtTheFirstHandlerThatTakesTheItem) {
  struct Row {
    bool window, app, item;
    int32_t windowResult, appResult, itemResult;
    const char* log;
    bool ran;
    const char* why;
  } rows[] = {
      {false, false, false, 0, 0, 0, "", false, "nobody handles it"},
      {true, true, true, 0, 0, 0, "window(3),app(3),item,", true, "all asked, in order"},
      {true, true, true, 1, 0, 0, "window(3),", true, "the window takes it"},
      {true, true, true, 0, 7, 0, "window(3),app(3),", true, "any non-zero result takes it"},
      {false, true, true, 0, 0, 1, "app(3),item,", true, "the item's own event is last"},
      {false, false, true, 0, 0, 0x100, "item,", true, "the event's result counts by its low byte"},
  };
  for (const Row& r : rows) {
    // A fresh window table each row: tables are kept while the window is open.
    UserWindowData* d = UserWindowOf(g_window);
    // The window's table may not exist yet, hence the test; the plain delete further down accepts
    // null. Both pointers are cleared so that the next handler added starts a new table.
    if (d->menuHandlers) StringHashTableDelete(d->menuHandlers, 1);
    d->menuHandlers = nullptr;
    ApplicationPrivate* a = AppPrivate(g_app);
    delete a->menuHandlers;
    a->menuHandlers = nullptr;
    Handlers(r.window, r.app, r.item);
    g_windowResult = r.windowResult;
    g_appResult = r.appResult;
    g_itemResult = r.itemResult;
    g_log.clear();
    // The return value tells whether a handler was called, not whether one took the item: in the
    // second row all three return 0 and the result is still 1.
    EXPECT_EQ(MenuActionDispatch(save_, hwnd_), r.ran ? 1 : 0) << r.why;
    EXPECT_EQ(g_log, r.log) << r.why;
  }
}

TEST_F(MenuActionTest, AnItemLeavesEveryMenuOfTheApplicationsBar) {
  RuntimeObject* edit = AddChild(root_, "Edit");
  RuntimeObject* deeper = AddChild(edit, "More");
  MenuItemAppend(deeper, save_);  // moves from File
  MenuItemAppend(deeper, save_);  // twice in the same menu
  RuntimeObject* other = NewMenuItem("Save");
  MenuItemAppend(file_, other);
  ObjectRelease(other);
  // Makes the tree the application's bar, which is where the removal looks.
  AppMenuBarSet(g_app, root_);
  // The fixture's save_ is a borrowed pointer kept alive by its parent menus. Removing it from all
  // of them would free it before the checks below without this extra reference.
  ObjectRetain(save_);
  MenuBarRemoveEverywhere(save_);
  EXPECT_EQ(MenuItemCount(deeper), 0);
  EXPECT_EQ(Captions(file_), "Save") << "another item of the same name stays";
  EXPECT_EQ(MenuItemParent(save_), nullptr);
  ObjectRelease(save_);
  // The application lets go of the bar before TearDown releases it.
  AppMenuBarSet(g_app, nullptr);
}

TEST_F(MenuActionTest, AnItemWithoutIndexPassesTheNoIndexValue) {
  Handlers(true, false, false);
  // 0x80000000 read as a signed number is -2147483648. The popup test sees the same value for an
  // item that was never given an index.
  MenuItemIndexSet(save_, 0, int32_t(0x80000000u));
  MenuActionDispatch(save_, nullptr);  // the front window
  EXPECT_EQ(g_log, "window(-2147483648),");
}

TEST_F(MenuActionTest, TheMenuBarsCommandsReachTheChain) {
  Handlers(true, true, false);
  SetWindowHandler(g_window, 21, reinterpret_cast<void*>(&WindowEnable));
  AppApplicationClass();
  g_app->eventSlots[6].handler = reinterpret_cast<void*>(&AppEnable);
  // Position 0 is the File menu, the root's first child.
  HMENU fileMenu = GetSubMenu(GetMenu(hwnd_), 0);
  ASSERT_NE(fileMenu, nullptr);
  // The message Windows sends just before a drop-down opens, which is the last chance to update
  // its items.
  SendMessageW(hwnd_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(fileMenu), 0);
  EXPECT_EQ(g_log, "enable-window,enable-app,") << "user code brings the states up to date";
  g_log.clear();
  // The low word carries the command id, and a high word of 0 marks a menu choice. Both handlers
  // return 0 here, so the item counts as not taken and no refresh follows.
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(MenuItemCommandId(save_), 0), 0);
  EXPECT_EQ(g_log, "window(3),app(3),");
  g_log.clear();
  // Now the window takes the item: the application is no longer asked, and the enable events
  // follow.
  g_windowResult = 1;
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(MenuItemCommandId(save_), 0), 0);
  EXPECT_EQ(g_log, "window(3),enable-window,enable-app,") << "a handled item refreshes the states";
}

TEST_F(MenuActionTest, APopupGivesTheUnhandledChoiceBack) {
  RuntimeObject* popup = NewMenuItem("popup");
  RuntimeObject* copy = AddChild(popup, "Copy");
  RuntimeObject* paste = AddChild(popup, "Paste");
  StringRecord* name = NewAscii("Paste");
  // Paste alone gets a handler, and the fixture left its result at 0. That makes it the row where
  // a handler ran without taking the item, which is already enough for the popup to return null.
  AppMenuHandlerAdd(g_app, &name, reinterpret_cast<void*>(&AppHandler));
  StringRelease(name);
  struct Row {
    uint32_t answer;
    RuntimeObject* returned;
    const char* log;
    const char* why;
  } rows[] = {
      {0, nullptr, "", "dismissed: null, nothing dispatched"},
      {MenuItemCommandId(copy), copy, "", "nobody handled it: the caller gets it"},
      {MenuItemCommandId(paste), nullptr, "app(-2147483648),", "a handler ran (result 0): null"},
      {MenuItemCommandId(save_), nullptr, "", "an id of another tree is no choice"},
  };
  for (const Row& r : rows) {
    g_log.clear();
    g_answer = r.answer;
    RuntimeObject* got = MenuItemPopup(popup, 100, 100);
    EXPECT_EQ(got, r.returned) << r.why;
    EXPECT_EQ(g_log, r.log) << r.why;
    EXPECT_FALSE(MenuPopupShowing()) << r.why;
    // TPM_RETURNCMD makes the chosen id the call's return value, and TPM_NONOTIFY keeps the owner
    // window from being notified, so the choice is dispatched once.
    EXPECT_EQ(g_flags, uint32_t(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON));
    // The returned item carries a reference that the caller has to release.
    ObjectRelease(got);
  }
  EXPECT_EQ(g_tracked, 4);

  // With no window of the library active, the popup gets an owner of its
  // own, which is gone afterwards whatever was chosen.
  PlatformHooks hooks = PlatformHooksCurrent();
  hooks.trackPopupMenu = &OwnerTrack;
  PlatformHooksSet(hooks);
  // With no active window there is no owner to borrow. The thread's window count is taken after
  // this and compared again once the popup is over.
  SetActiveWindow(nullptr);
  const int windows = ThreadWindows();
  EXPECT_EQ(MenuItemPopup(popup, 10, 10), nullptr);
  EXPECT_NE(g_owner, nullptr);
  EXPECT_NE(g_owner, hwnd_);
  EXPECT_FALSE(IsWindow(g_owner)) << "the popup's own owner is destroyed";
  EXPECT_EQ(ThreadWindows(), windows);
  // The null menu below is a failed check as well as a null result.
  ExpectChecks(1);
  EXPECT_EQ(MenuItemPopup(nullptr, 0, 0), nullptr);
  ObjectRelease(popup);
}

// The real popup: a timer ends the menu's modal loop, as a person's Escape
// would.
void CALLBACK EndTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer without a window repeats until it is killed. The id comes from the callback, because
  // SetTimer ignores the one passed in when the window is null.
  KillTimer(nullptr, id);
  EndMenu();
}

TEST_F(MenuActionTest, ARealPopupEndedByAMessageGivesNothing) {
  PlatformHooksSet(saved_);  // the platform's own TrackPopupMenuEx
  RuntimeObject* popup = NewMenuItem("popup");
  AddChild(popup, "One");
  AddChild(popup, "Two");
  // Set before the popup because that call blocks. The menu's own modal loop delivers the timer
  // message, which then ends the loop from inside.
  SetTimer(nullptr, 0, 50, &EndTheMenu);
  const DWORD start = GetTickCount();
  RuntimeObject* got = MenuItemPopup(popup, 50, 50);
  EXPECT_EQ(got, nullptr);
  EXPECT_FALSE(MenuPopupShowing());
  // Unsigned subtraction stays right even if the tick count wraps between the two readings.
  EXPECT_LT(GetTickCount() - start, 5000u) << "the loop ended with the message";
  ObjectRelease(popup);
}

// ---- The menu bar hider ---------------------------------------------------------

class FakeTaskbar {
 public:
  FakeTaskbar() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTaskbarWindowClassName;
    // The class stays registered after the first test that uses it, so later calls fail here
    // without harm: the window below is created by class name.
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kTaskbarWindowClassName, L"", WS_POPUP | WS_VISIBLE,
                           0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~FakeTaskbar() { DestroyWindow(hwnd); }
  HWND hwnd;
};

// The outer height, menu row included, in which the hider's resizing shows.
int WindowHeight(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.bottom - r.top;
}

TEST_F(MenuActionTest, HidingTakesTheMenuAndRestoringGivesItBackToItsWindow) {
  FakeTaskbar taskbar;
  ASSERT_NE(taskbar.hwnd, nullptr);
  const int menuHeight = GetSystemMetrics(SM_CYMENU);
  HMENU menu = GetMenu(hwnd_);
  ASSERT_NE(menu, nullptr);
  // The hider works on the active window, so the test makes sure which one that is before
  // measuring.
  SetActiveWindow(hwnd_);
  ASSERT_EQ(GetActiveWindow(), hwnd_);
  const int before = WindowHeight(hwnd_);

  MenuBarHide();
  EXPECT_TRUE(MenuBarHiderActive());
  EXPECT_FALSE(IsWindowVisible(taskbar.hwnd));
  EXPECT_EQ(GetMenu(hwnd_), nullptr);
  // Hiding grows the window by one menu row and restoring by another: with a 20-pixel row, a
  // height of 300 becomes 320 and then 340.
  EXPECT_EQ(WindowHeight(hwnd_), before + menuHeight);

  // A second hide while active keeps the first window's menu.
  RuntimeObject* other = NewTestWindow(true);
  WindowCreateView(other);
  HWND otherHwnd = WindowViewOf(other)->Handle();
  SetActiveWindow(otherHwnd);
  MenuBarHide();
  EXPECT_EQ(MenuBarHiderSavedWindow(), hwnd_);

  // Restored while another window is active: the menu still goes home.
  MenuBarRestoreOnClose();
  EXPECT_FALSE(MenuBarHiderActive());
  EXPECT_TRUE(IsWindowVisible(taskbar.hwnd));
  // The very same menu handle comes back, not one built anew.
  EXPECT_EQ(GetMenu(hwnd_), menu);
  EXPECT_EQ(WindowHeight(hwnd_), before + 2 * menuHeight) << "restoring grows the window";
  EXPECT_EQ(MenuBarHiderSavedWindow(), nullptr) << "forgotten once given back";

  // Hiding for another window afterwards works.
  RuntimeObject* bar = NewMenuItem("bar");
  AddChild(bar, "Other");
  WindowMenuBarSet(other, 0, bar);
  // The second window is still active from above, so it is the one whose menu goes this time.
  MenuBarHide();
  EXPECT_EQ(MenuBarHiderSavedWindow(), otherHwnd);
  EXPECT_EQ(GetMenu(otherHwnd), nullptr);
  EXPECT_EQ(GetMenu(hwnd_), menu);
  // Restored before the window closes, so that its menu can be seen to return.
  MenuBarRestoreOnClose();
  EXPECT_NE(GetMenu(otherHwnd), nullptr);
  WindowClose(other, 0);
  ObjectRelease(other);
  ObjectRelease(bar);
}

TEST_F(MenuActionTest, ActivationAndClosingDriveTheHider) {
  FakeTaskbar taskbar;
  RuntimeObject* full = NewTestWindow(true);
  // Set before the view exists, so the first activation already finds a window that wants no menu
  // bar.
  WindowMenuBarVisibleSet(full, 0, 0);
  WindowCreateView(full);
  HWND fullHwnd = WindowViewOf(full)->Handle();
  // Sent by hand rather than by activating the window, so the outcome does not depend on which
  // window Windows lets come to the front.
  SendMessageW(fullHwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(MenuBarHiddenMarked());
  EXPECT_TRUE(MenuBarHiderActive());
  EXPECT_FALSE(IsWindowVisible(taskbar.hwnd));

  SendMessageW(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(MenuBarHiderActive()) << "a window that shows its menu bar restores";
  EXPECT_TRUE(IsWindowVisible(taskbar.hwnd));

  SendMessageW(fullHwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(MenuBarHiderActive());
  // The hidden window goes: the hider forgets it; closing the others ends it.
  WindowClose(full, 0);
  EXPECT_EQ(MenuBarHiderSavedWindow(), nullptr);
  ObjectRelease(full);
  WindowClose(g_window, 0);
  EXPECT_FALSE(MenuBarHiderActive());
  EXPECT_TRUE(IsWindowVisible(taskbar.hwnd)) << "closing the last window shows the taskbar";
}

TEST_F(MenuActionTest, TheExitCleanupListRestoresEverything) {
  FakeTaskbar taskbar;
  SetActiveWindow(hwnd_);
  HMENU menu = GetMenu(hwnd_);
  MenuBarHide();
  ASSERT_EQ(GetMenu(hwnd_), nullptr);
  // Runs the list as the process would at its end, with the menu still hidden.
  ExitCleanupRun();
  EXPECT_EQ(GetMenu(hwnd_), menu);
  EXPECT_TRUE(IsWindowVisible(taskbar.hwnd));
  EXPECT_FALSE(MenuBarHiderActive());

  // The node's own end does the same; another node is not the hider's.
  MenuBarHide();
  // The node returned is the one at the head of the cleanup list, and the hider accepts it as its
  // own.
  ExitCleanupNode* node = MenuBarHiderNodeNew();
  EXPECT_EQ(ExitCleanupHead(), node);
  // A null node is not the hider's, so the menu has to stay hidden until the right one is passed.
  MenuBarHiderRestore(nullptr);
  EXPECT_EQ(GetMenu(hwnd_), nullptr);
  MenuBarHiderRestore(node);
  EXPECT_EQ(GetMenu(hwnd_), menu);
  // Restoring through the node also takes it off the head of the list.
  EXPECT_NE(ExitCleanupHead(), node);
}

}  // namespace
