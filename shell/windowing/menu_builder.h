// The menu builder: native menus for menu trees, and the command ids that
// bring a chosen item back.
//
// The menu items of the framework answer NativeMenuNode; the builder asks
// each node for its caption and state and gives every leaf a command id
// from a process-wide table (ids kFirstMenuCommandId and up). WM_COMMAND
// with such an id hands the node to the menu dispatch (MenuActionDispatchSet).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr uint32_t kFirstMenuCommandId = 0x1000;
constexpr uint32_t kLastMenuCommandId = 0xEFFF;  // below the system command range

// What the builder reads of a menu item.
class NativeMenuNode {
 public:
  virtual ~NativeMenuNode() = default;
  virtual int32_t ChildCount() noexcept = 0;
  virtual NativeMenuNode* ChildAt(int32_t index) noexcept = 0;
  // The caption (an '&' marks the access key); "-" makes a separator.
  virtual std::u16string Caption() noexcept = 0;
  virtual bool Enabled() noexcept { return true; }
  virtual bool Checked() noexcept { return false; }
};

// A menu bar for a frame window: one popup per child of `bar` (their own
// children as items, nested). Null when the platform refused. The caller
// owns the menu (DestroyMenu, or the window destroys it); MenuCommandsForget
// frees its ids.
HMENU NativeMenuBarBuild(NativeMenuNode* bar) noexcept;
// Empties `menu` (its submenus are destroyed) and fills it again with the
// children of `node`. False when the platform refused.
bool NativeMenuRefill(HMENU menu, NativeMenuNode* node) noexcept;
// The submenu that the entry of `node` opens in `menu` or below it (found
// by the node's command id), or null when its entry opens none.
HMENU NativeMenuSubmenuOf(HMENU menu, NativeMenuNode* node) noexcept;
// A popup menu of the children of `node`.
HMENU NativeMenuPopupBuild(NativeMenuNode* node) noexcept;

// The command id of a node (one is assigned on first use; 0 when the table
// is full) and the node of an id (null for ids the builder did not give).
uint32_t MenuCommandIdOf(NativeMenuNode* node) noexcept;
NativeMenuNode* MenuCommandNode(uint32_t id) noexcept;
// Frees the ids of every node in the tree under `node` (itself included).
void MenuCommandsForget(NativeMenuNode* node) noexcept;
// Frees the id of `node` only (a node that goes while its children live on).
void MenuCommandIdRelease(NativeMenuNode* node) noexcept;

// Where a chosen item goes (the menu action chain), with the window whose
// menu it was chosen in (null: none known). Returns true when the item was
// handled. Null (the start): nothing handles it.
using MenuActionDispatchFn = bool (*)(NativeMenuNode* node, HWND window);
MenuActionDispatchFn MenuActionDispatchSet(MenuActionDispatchFn dispatch) noexcept;
// WM_COMMAND from a menu of `window`: hands the id's node to the dispatch.
// False for an unknown id or an unhandled item.
bool MenuCommandDispatch(uint32_t id, HWND window) noexcept;

// What runs before a menu opens (WM_INITMENUPOPUP), so that user code can
// bring the items' states up to date. Null (the start): nothing.
using MenuStateRefreshFn = void (*)();
MenuStateRefreshFn MenuStateRefreshSet(MenuStateRefreshFn refresh) noexcept;
// A menu is about to open: the refresh, then MenuStatesSync (false, menu).
void MenuPopupOpening(HMENU menu) noexcept;

// Refreshes the enabled and checked states of the items of `menu` (its own
// items; with `deep` those of its submenus too). The nodes come from the
// command table; items of unknown ids keep their state.
void MenuStatesSync(bool deep, HMENU menu) noexcept;
