/*
 * Carries a menu choice from the popup or bar to the code that handles it. MenuItemPopup refreshes
 * item states, builds and tracks a Windows menu, turns the returned command id into an item and
 * passes that to MenuActionDispatch, which asks one handler after another until one returns
 * non-zero. Handlers come from per-window tables filled by WindowMenuHandlerAdd, from the
 * installed control hooks, from the application and from the item's own event. Handlers can run
 * arbitrary code, so windows, controls and the application are retained around the calls. The rest
 * ties a window's menu bar to its native view and forwards contextual clicks.
 */
#include "shell/menus/menu_dispatch.h"

#include <vector>

#include "core/base/check.h"
#include "core/containers/dyn_array.h"
#include "core/containers/string_hash_table.h"
#include "shell/app/application.h"
#include "shell/app/shell_names.h"
#include "shell/menus/menu_bar_hider.h"
#include "shell/menus/menu_item.h"
#include "shell/platform/platform_hooks.h"
#include "shell/windowing/control_peer.h"
#include "shell/windowing/native_peer.h"
#include "shell/windowing/window_view.h"
#include "shell/windows/retained_entries.h"
#include "shell/windows/user_window.h"

namespace {

constexpr int kAppEventEnableMenuItems = 7;
constexpr int kWindowEventEnableMenuItems = 21;

using MenuHandler = int32_t (*)(RuntimeObject* owner, int32_t index);
using ItemActionHandler = int32_t (*)(RuntimeObject* item);
using PlainHandler = int32_t (*)(RuntimeObject* owner);

MenuControlHooks g_controls{nullptr};
uint8_t g_popupShowing = 0;
RuntimeObject* g_lastChosen = nullptr;  // not counted: forgotten when the item goes

// Gives null alike for an object that is no window, a window without a table and a name that is
// not in it, so callers need a single test.
void* WindowHandlerFor(RuntimeObject* window, StringRecord* name) {
  UserWindowData* d = UserWindowOf(window);
  void* handler = nullptr;
  if (!d || !d->menuHandlers || !StringHashTableLookup(d->menuHandlers, name, &handler))
    return nullptr;
  return handler;
}

// The window's active containers, each held for the walk (a handler may
// close any of them).
void ActiveContainers(RuntimeObject* window, RetainedObjects* held) {
  DynArray collected{};
  ControlTreeCollectActive(window, &collected);
  held->Take(&collected);
}

// Walks the containers from the innermost (last) out; true when a handler
// took the item. `ran` is set for every call.
bool WalkContainers(RuntimeObject* window, StringRecord* name, int32_t index, bool* ran) {
  RetainedObjects containers;
  ActiveContainers(window, &containers);
  const std::vector<RuntimeObject*>& held = containers.list;
  bool handled = false;
  // Counts down from the end: with three containers it visits 2, 1, 0, and an empty list ends at
  // once. A handler that returns zero lets the walk go on outwards.
  for (size_t i = held.size(); i-- > 0 && !handled;) {
    auto handler = reinterpret_cast<MenuHandler>(WindowHandlerFor(held[i], name));
    if (!handler) continue;
    *ran = true;
    handled = handler(held[i], index) != 0;
  }
  return handled;
}

// The module the library's window classes are registered for (the DLL,
// not the application's executable).
HINSTANCE LibraryModule() {
  HMODULE module = nullptr;
  // The address of this very function identifies the module. The refcount flag leaves the module's
  // load count alone, so no FreeLibrary has to follow.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&LibraryModule), &module);
  return module;
}

bool Contains(const std::vector<RuntimeObject*>& list, RuntimeObject* object) {
  for (RuntimeObject* o : list)
    if (o == object) return true;
  return false;
}

}  // namespace

void MenuControlHooksSet(const MenuControlHooks* hooks) noexcept {
  g_controls = hooks ? *hooks : MenuControlHooks{nullptr};
}

RT_ENTRY RtBool MenuActionDispatch(RuntimeObject* item, HWND nativeWindow) noexcept {
  NativeMenuItem* native = MenuItemNative(item);
  if (!native) return 0;
  // The item, its name and its index are fixed here, so a handler that renames the item or drops
  // it does not change what the later handlers are asked.
  ObjectRetain(item);
  StringRecord* name = native->name;
  StringRetainRecord(name);
  const int32_t index = native->index;
  bool go = true, ran = false;

  if (!nativeWindow) {
    WindowView* front = FrontWindowView();
    nativeWindow = front ? front->Handle() : nullptr;
  }
  WindowView* view = nullptr;
  RuntimeObject* window = nullptr;
  // Without an open framework window the window steps are skipped, but the application's handlers
  // and the item's own event are still asked.
  if (NativeWindowIsView(nativeWindow, &view) && view && !view->closed && view->userWindow) {
    window = view->userWindow;
    ObjectRetain(window);
  }

  if (window) {
    ControlPeer* focused = FocusedPeer();
    RuntimeObject* control = focused ? focused->control : nullptr;
    bool peerTook = false;
    if (control) {
      ObjectRetain(control);
      RuntimeObject* hosted = WindowControlServicesGet().hostedWindow
                                  ? WindowControlServicesGet().hostedWindow(control)
                                  : nullptr;
      if (hosted) {
        // A hosted window already among its host window's containers is
        // asked with them (step 4); otherwise it is asked here.
        bool included = false;
        {
          RetainedObjects outer;
          ActiveContainers(window, &outer);
          // Being asked here and again in the walk of the outer window would run the same handlers
          // twice for one choice.
          included = Contains(outer.list, hosted);
        }
        if (!included && WalkContainers(hosted, name, index, &ran)) go = false;
      } else if (g_controls.menuHandlerFind) {
        if (auto handler = reinterpret_cast<MenuHandler>(g_controls.menuHandlerFind(control, name))) {
          ran = true;
          go = handler(control, index) == 0;
        }
      }
      ObjectRelease(control);
      // The peer may have gone with a handler: ask the focus again.
      ControlPeer* still = FocusedPeer();
      // Both the focus and `go` are tested again: a handler that moved the focus to another peer
      // keeps this peer from being asked.
      if (go && still && still == focused && still->MenuAction(item)) {
        go = false;
        ran = true;
        peerTook = true;
      }
    }
    if (go && !peerTook && WalkContainers(window, name, index, &ran)) go = false;
  }

  if (go && AppCurrent) {
    if (auto handler = reinterpret_cast<MenuHandler>(AppMenuHandlerFind(AppCurrent, name))) {
      RuntimeObject* app = AppCurrent;
      ObjectRetain(app);
      ran = true;
      go = handler(app, index) == 0;
      ObjectRelease(app);
    }
  }
  if (go) {
    if (auto handler = reinterpret_cast<ItemActionHandler>(
            MenuItemEventHandler(item, kMenuItemEventAction))) {
      ran = true;
      // Only the low byte counts, as the event returns a boolean: 0x100 reads as false and 0x101
      // as true. The (owner, index) handlers above are tested as full 32-bit integers.
      if ((handler(item) & 0xFF) != 0) go = false;
    }
  }
  // Runs only when a handler took the item. A handler that ran and returned zero still makes the
  // result 1, without this refresh.
  if (!go) MenuStateUpdate(0, nullptr);

  ObjectRelease(window);
  StringRelease(name);
  ObjectRelease(item);
  return ran ? 1 : 0;
}

bool MenuPopupShowing() noexcept { return g_popupShowing != 0; }
// Called from the item's destruct hook, since g_lastChosen holds no reference and would otherwise
// point at a destroyed item.
void MenuPopupChosenForget(RuntimeObject* item) noexcept {
  if (g_lastChosen == item) g_lastChosen = nullptr;
}
RuntimeObject* MenuPopupLastChosen() noexcept { return g_lastChosen; }

RT_ENTRY RuntimeObject* MenuItemPopup(RuntimeObject* item, int32_t x, int32_t y) noexcept {
  if (!MenuItemNative(item)) {
    RT_CHECK_FAILED("popup of a nil menu item");
    return nullptr;
  }
  // Held across the modal menu loop and the dispatch, during which other code may drop the
  // caller's reference.
  ObjectRetain(item);
  g_popupShowing = 1;
  g_lastChosen = nullptr;
  // Must come before MenuItemPopupBuild, so that the Windows menu is built from states the
  // handlers have already updated.
  MenuStateUpdate(0, item);

  HWND owner = nullptr;
  HWND active = GetActiveWindow();
  WindowView* activeView = nullptr;
  if (active && NativeWindowIsView(active, &activeView)) {
    // The popup position is in screen coordinates, while ChildWindowFromPointEx expects client
    // coordinates. It gives the active window itself when no child lies there, and null when the
    // point is outside its client area.
    POINT pt{x, y};
    ScreenToClient(active, &pt);
    owner = ChildWindowFromPointEx(active, pt, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
  }
  HWND hiddenOwner = nullptr;
  // TrackPopupMenu needs an owner window. When no window lies under the point, a 1 by 1 window
  // without the visible style stands in and is destroyed after the menu closes.
  if (!owner && NativeWindowClassesRegister()) {
    hiddenOwner = CreateWindowExW(0, kPeerWindowClassName, L"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                  LibraryModule(), nullptr);
    owner = hiddenOwner;
  }

  uint32_t command = 0;
  HMENU menu = MenuItemPopupBuild(item);
  if (menu) {
    MenuPopupShownSet(item, menu);
    // A popup whose owner is not in the foreground does not close when the user clicks elsewhere.
    if (owner) SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 means
    // that nothing was chosen.
    command = uint32_t(PlatformHooksCurrent().trackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, owner));
    // Unregistered before DestroyMenu, so that no later item change is applied to a destroyed
    // handle.
    MenuPopupShownSet(nullptr, menu);
    DestroyMenu(menu);
  }
  // Whatever was chosen, the popup's own state and window end here.
  if (hiddenOwner) DestroyWindow(hiddenOwner);
  g_popupShowing = 0;

  RuntimeObject* chosen = nullptr;
  if (command != 0) {
    NativeMenuItem* native = MenuItemNative(item);
    // The id is resolved against the tree as it stands now: an item that has left this popup's
    // tree while the menu was open counts as no choice.
    chosen = native ? native->ItemByCommand(command) : nullptr;
  }
  if (!chosen) {
    ObjectRelease(item);
    return nullptr;
  }
  g_lastChosen = chosen;
  // A popup may be opened from a submenu, but only a root is attached to a window. When that root
  // is no window's bar, the null window makes the dispatch use the front window.
  RuntimeObject* root = item;
  while (RuntimeObject* up = MenuItemParent(root)) root = up;
  HWND dispatchWindow = MenuBarWindowOf(root);
  const bool ran = MenuActionDispatch(chosen, dispatchWindow) != 0;
  ObjectRelease(item);
  if (ran) return nullptr;
  ObjectRetain(chosen);
  return chosen;
}

RT_ENTRY RuntimeObject* MenuItemPopupAtCursor(RuntimeObject* item) noexcept {
  POINT pt{0, 0};
  GetCursorPos(&pt);
  return MenuItemPopup(item, pt.x, pt.y);
}

// Runs the handlers from the narrowest scope to the widest: focused control, front window,
// application. A later handler can override an earlier one, so the order decides the final state.
RT_ENTRY void MenuStateUpdate(RtBool, RuntimeObject*) noexcept {
  // The focused control's own commands first (a text field's cut, copy,
  // paste), so the window's and the application's handlers can still
  // change them.
  if (ControlPeer* focused = FocusedPeer()) {
    focused->EventBegin();
    focused->MenuItemsEnable();
    focused->EventEnd();
  }
  WindowView* front = FrontWindowView();
  if (front && !front->closed && front->userWindow) {
    RuntimeObject* window = front->userWindow;
    ObjectRetain(window);
    if (auto handler =
            reinterpret_cast<PlainHandler>(WindowEventHandler(window, kWindowEventEnableMenuItems)))
      handler(window);
    ObjectRelease(window);
  }
  // AppCurrent is copied to a local so that the retain and the release hit the same object even if
  // the handler changes the global.
  if (RuntimeObject* app = AppCurrent) {
    ObjectRetain(app);
    if (auto handler = reinterpret_cast<PlainHandler>(AppEventHandler(app, kAppEventEnableMenuItems)))
      handler(app);
    ObjectRelease(app);
  }
}

// ---- Windows ---------------------------------------------------------------------

void WindowMenuBarAttach(RuntimeObject* window, HWND view) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !view) return;
  // A window without a menu bar is detached too, which takes off a bar left from an earlier
  // setting.
  if (d->menuBar)
    MenuBarAttach(view, d->menuBar);
  else
    MenuBarDetach(view);
}

void WindowMenuBarDetach(HWND view) noexcept {
  // The hider forgets the window first: MenuBarDetach destroys the menu, and a later Restore would
  // otherwise set a destroyed handle.
  MenuBarHiderWindowGone(view);
  MenuBarDetach(view);
}

RT_ENTRY RuntimeObject* WindowMenuBarGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return nullptr;
  ObjectRetain(d->menuBar);
  return d->menuBar;
}

RT_ENTRY void WindowMenuBarSet(RuntimeObject* window, int32_t, RuntimeObject* menu) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  // Retained before the old one is released: setting the same menu again could otherwise drop its
  // last reference in between.
  ObjectRetain(menu);
  ObjectRelease(d->menuBar);
  d->menuBar = menu;
  // For a window that is not open the menu is only stored; it is attached when the view is built.
  if (d->view && !d->view->closed && d->view->Handle())
    WindowMenuBarAttach(window, d->view->Handle());
}

RT_ENTRY RtBool WindowMenuBarVisibleGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d && d->menuBarVisible ? 1 : 0;
}

RT_ENTRY void WindowMenuBarVisibleSet(RuntimeObject* window, int32_t, RtBool value) noexcept {
  // Only records the flag. The bar itself comes or goes at the next MenuBarActivationStep for this
  // window.
  if (UserWindowData* d = UserWindowOf(window)) d->menuBarVisible = (value & 0xFF) ? 1 : 0;
}

RT_ENTRY void WindowMenuHandlerAdd(RuntimeObject* window, StringRecord** itemName,
                                   void* handler) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !itemName || !*itemName) {
    RT_CHECK_FAILED("window menu handler add: nil window or item name");
    return;
  }
  if (!handler) return;
  if (!d->menuHandlers) {
    // Made on the first handler, so a window that never gets one carries no table;
    // WindowHandlerFor reads a missing table as no handler.
    d->menuHandlers = StringHashTableNew(256, false);
    if (!d->menuHandlers) {
      RT_CHECK_FAILED("no memory for a window's menu handler table");
      return;
    }
  }
  StringHashTableInsert(d->menuHandlers, *itemName, handler);
}

// ---- Contextual clicks ----------------------------------------------------------------

namespace {
WindowContextualClickFn g_contextualClick = nullptr;
}

void WindowContextualClickSet(WindowContextualClickFn fn) noexcept { g_contextualClick = fn; }
WindowContextualClickFn WindowContextualClickGet() noexcept { return g_contextualClick; }

bool UserWindowView::ContextMenu(int32_t screenX, int32_t screenY) noexcept {
  // False means that the click was not handled here, which also covers a closed view and the time
  // before a callback is installed.
  if (closed || !g_contextualClick || !Handle()) return false;
  POINT pt{screenX, screenY};
  // From the keyboard (Shift+F10, the menu key) the point is (-1, -1): the
  // menu opens at the window's top-left corner.
  if (screenX == -1 && screenY == -1) {
    pt = {0, 0};
  } else {
    ScreenToClient(Handle(), &pt);
  }
  // The depth stays raised exactly while the callback runs, so code reached from it can tell that
  // this view is in the middle of a message.
  ++messageDepth;
  const bool handled = g_contextualClick(this, pt.x, pt.y);
  --messageDepth;
  return handled;
}
