// Menu actions and popups: the chain that offers a chosen item to the code
// that handles it, popup menus at a point, the refresh of item states
// before a menu opens, and the menus of framework windows.
//
// The chain (MenuActionDispatch), first to last; each handler gets (owner,
// the item's index) and a non-zero result ends the chain:
//   the focused control's handlers (through a hosted window's containers
//   when the control hosts a window that does not take part in its host's
//   dispatch), then the focused peer's MenuAction, then the window's active
//   containers from the innermost out, then the application's handlers,
//   last the item's own Action event (a true result ends it).
#pragma once

#include <windows.h>

#include "core/objects/object.h"
#include "core/strings/string_record.h"

// What the chain needs of controls (filled by the controls layer): the
// handler a control's own table holds for an item name, or null.
struct MenuControlHooks {
  void* (*menuHandlerFind)(RuntimeObject* control, StringRecord* name);
};
// Installs the hooks (copied); null restores the neutral ones (no control
// has handlers).
void MenuControlHooksSet(const MenuControlHooks* hooks) noexcept;

// Offers the item to the chain for `window` (null: the front window). True
// when at least one handler was called, whatever it returned. When one
// handled the item, the menus' states are refreshed. A null item: false.
RT_ENTRY RtBool MenuActionDispatch(RuntimeObject* item, HWND window) noexcept;

// Shows the item's children as a popup at screen (x, y) and waits for the
// choice. Null when nothing was chosen or a handler ran for the choice;
// otherwise the chosen item (one reference), for the caller to act on. A
// null item is a failed check (null). The menu, and any owner window made
// for it, are gone when it returns.
RT_ENTRY RuntimeObject* MenuItemPopup(RuntimeObject* item, int32_t x, int32_t y) noexcept;
// MenuItemPopup at the cursor.
RT_ENTRY RuntimeObject* MenuItemPopupAtCursor(RuntimeObject* item) noexcept;
// True exactly while a popup's menu is shown; the item chosen in the last
// popup (not counted; null until one is chosen).
bool MenuPopupShowing() noexcept;
RuntimeObject* MenuPopupLastChosen() noexcept;
// An item goes: it is no longer the last chosen one.
void MenuPopupChosenForget(RuntimeObject* item) noexcept;

// Brings item states up to date before a menu shows or after an action:
// the front window's and the application's EnableMenuItems events run
// (what their handlers change reaches the Windows menus at once, through
// the items' setters). `flag` and `menu` keep the callers' shape and are
// not read: every open menu follows its items anyway.
RT_ENTRY void MenuStateUpdate(RtBool flag, RuntimeObject* menu) noexcept;

// Registers (item and menu) or forgets (null item) a popup being shown, so
// that changes made while it is open reach it (menu_item.cpp).
void MenuPopupShownSet(RuntimeObject* item, HMENU menu) noexcept;

// The window side: the window's own menu bar shows in its view while it is
// open. Attach when the view is built, detach before it is destroyed.
void WindowMenuBarAttach(RuntimeObject* window, HWND view) noexcept;
void WindowMenuBarDetach(HWND view) noexcept;

// ---- Exported entries of windows ------------------------------------------------

// The window's menu bar (one reference for the caller) and its setter (the
// window retains it; an open window shows it at once).
RT_ENTRY RuntimeObject* WindowMenuBarGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowMenuBarSet(RuntimeObject* window, int32_t, RuntimeObject* menu) noexcept;
// Whether the window shows its menu bar while in front (false: the menu
// bar hider takes it away while the window is in front).
RT_ENTRY RtBool WindowMenuBarVisibleGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowMenuBarVisibleSet(RuntimeObject* window, int32_t, RtBool value) noexcept;
// Maps an item name (ignoring case) to a handler (window, index) -> int32
// in the window's table (made on first use). A null window or name is a
// failed check; a null handler does nothing.
RT_ENTRY void WindowMenuHandlerAdd(RuntimeObject* window, StringRecord** itemName,
                                   void* handler) noexcept;

// ---- Contextual clicks ------------------------------------------------------------

class UserWindowView;
// What a contextual click on a view does (filled by the controls layer,
// which knows the controls under the point): (view, client x, y) -> true
// when handled. Null (the start): nothing.
using WindowContextualClickFn = bool (*)(UserWindowView* view, int32_t x, int32_t y);
void WindowContextualClickSet(WindowContextualClickFn fn) noexcept;
WindowContextualClickFn WindowContextualClickGet() noexcept;
