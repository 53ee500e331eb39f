// Menu items: the framework menu item (built-in class "MenuItem"), its
// native item, the platform item that keeps the Windows menus, and the
// exported entry points through which user code builds, searches, clones
// and changes menu trees.
//
// Design
// - A menu is a tree of framework items. Each item owns one NativeMenuItem
//   (its state and its children, each child counted once); an item knows
//   its parent without a reference, so a parent that goes clears it.
// - The platform item (PlatformMenuItem, the class the builder makes) gets
//   a command id when it is made and keeps it until it is destroyed, so an
//   id never names a second item while the first lives; WM_COMMAND brings
//   the item back through the id.
// - The Windows menus follow the items: when the children of an item of a
//   root attached to a window (its menu bar) change, the one menu that
//   shows them is filled again (the item's submenu, its parent's menu when
//   the entry must turn into a submenu or back, the bar for the root), and
//   a change of a caption, enabled or checked state is written into every
//   attached menu at once by command id. Popups are built when shown,
//   registered while they are open (so states changed as they open reach
//   them) and destroyed after.
// - A tree never holds an item inside itself: appending or inserting an
//   item below itself or below one of its own descendants is refused with
//   InvalidArgumentException. An item that has another parent moves: it
//   leaves that parent first (every occurrence), so its parent link stays
//   true. The same parent may hold an item twice.
#pragma once

#include <windows.h>

#include "core/base/memory.h"
#include "core/containers/dyn_array.h"
#include "core/objects/class_ref.h"
#include "shell/windowing/menu_builder.h"

class NativeMenuItem;

// Private data of the menu item class.
struct UserMenuItemData {
  NativeMenuItem* native;  // owned
  RuntimeObject* parent;   // not counted
};
static_assert(sizeof(UserMenuItemData) == 8);

RT_DECLARE_BUILTIN_CLASS(MenuItem);

inline constexpr char kMenuItemClassName[] = "MenuItem";  // 8
// The class's two events, in slot order.
inline constexpr const char* kMenuItemEventNames[2] = {"Action", "EnableMenu"};
enum MenuItemEvent : int { kMenuItemEventAction = 1, kMenuItemEventEnable = 2 };
// The caption that makes a separator.
inline constexpr char kMenuSeparatorText[] = "-";
// What identifies the copy constructor among a class's methods: its name,
// and its parameter text (the class's own name, then these two).
inline constexpr char kMenuItemConstructorName[] = "Constructor";
inline constexpr char kMenuItemCopyParameterSpace[] = " ";    // 1
inline constexpr char kMenuItemCopyParameterWord[] = "copy";  // 4

// The native side of one item (base behaviour; the platform item derives).
class NativeMenuItem : public NativeMenuNode {
 public:
  RT_HEAP_ALLOCATED
  explicit NativeMenuItem(RuntimeObject* ownerItem) noexcept;
  // Clears every child's parent, then releases children, objects, strings.
  ~NativeMenuItem() override;

  // The item of a command id in this tree (platform items only).
  virtual RuntimeObject* ItemByCommand(uint32_t id) noexcept;
  // Base: *handled = false, 0.
  virtual int32_t NativeOperation(int32_t value, bool* handled) noexcept;
  virtual void Enable() noexcept;
  virtual void Disable() noexcept;
  // Setters store the value; strings and objects are retained and the old
  // value released.
  virtual void TextSet(StringRecord* text) noexcept;
  virtual void NameSet(StringRecord* name) noexcept;
  virtual void IndexSet(int32_t index) noexcept;
  virtual void ValueObjectSet(RuntimeObject* value) noexcept;
  virtual void StateBSet(bool value) noexcept;
  virtual void StateCSet(bool value) noexcept;
  virtual void ShortcutSet(StringRecord* shortcut) noexcept;
  virtual void StateDSet(bool value) noexcept;
  virtual void ObjectBSet(RuntimeObject* value) noexcept;
  virtual void ObjectCSet(RuntimeObject* value) noexcept;
  // The child must be a menu item (a failed check otherwise); its parent
  // becomes the owner. False when memory was short (nothing changed).
  virtual bool ChildAppend(RuntimeObject* child) noexcept;
  virtual bool ChildInsert(RuntimeObject* child, int32_t index) noexcept;
  // A bad index raises OutOfBoundsException and changes nothing.
  virtual void ChildRemoveAt(int32_t index) noexcept;
  // Removes every occurrence, the last first.
  virtual void ChildRemove(RuntimeObject* child) noexcept;

  // What the menu builder reads.
  int32_t ChildCount() noexcept override { return int32_t(children.count); }
  NativeMenuNode* ChildAt(int32_t index) noexcept override;
  std::u16string Caption() noexcept override;
  bool Enabled() noexcept override { return enabled != 0; }
  bool Checked() noexcept override { return stateB != 0; }

  RuntimeObject* Child(uint32_t index) const noexcept {
    return index < children.count
               ? reinterpret_cast<RuntimeObject*>(static_cast<uint32_t*>(children.items)[index])
               : nullptr;
  }

  DynArray children{};          // UserMenuItem pointers, one reference each
  int32_t index = int32_t(0x80000000u);
  StringRecord* text = nullptr;
  StringRecord* name = nullptr;
  StringRecord* shortcut = nullptr;
  RuntimeObject* valueObject = nullptr;
  uint8_t enabled = 1, stateB = 0, stateC = 1, stateD = 1;
  RuntimeObject* objectB = nullptr;
  RuntimeObject* objectC = nullptr;
  RuntimeObject* owner;         // the framework item this belongs to

 protected:
  // A change of the tree's shape (children) or of this item's look; the
  // platform item follows it in the Windows menus.
  virtual void ShapeChanged() noexcept {}
  // `caption`: the caption changed too (otherwise only the states).
  virtual void LookChanged(bool caption) noexcept { (void)caption; }
};

// The native item of an item, or null (null, another class, none).
NativeMenuItem* MenuItemNative(RuntimeObject* item) noexcept;
// The parent item (not counted), or null.
RuntimeObject* MenuItemParent(RuntimeObject* item) noexcept;
// The item class's reference, its two events resolved.
RT_ENTRY ClassRef* MenuItemClassRef() noexcept;
// The handler of the item's event (MenuItemEvent), or null.
void* MenuItemEventHandler(RuntimeObject* item, int event) noexcept;
// The item's caption and name (borrowed; null is empty).
RT_ENTRY StringRecord* NativeMenuItemText(RuntimeObject* item) noexcept;
RT_ENTRY StringRecord* NativeMenuItemName(RuntimeObject* item) noexcept;
// The command id the item keeps for its life (0 without a native item).
uint32_t MenuItemCommandId(RuntimeObject* item) noexcept;
// The item of a command id (not counted), or null.
RuntimeObject* MenuItemByCommand(uint32_t id) noexcept;

// ---- Windows menus of items -------------------------------------------------------

// Shows the children of `root` as the menu bar of `window` (replacing what
// the window showed; null removes it). The window keeps following the
// tree until it is detached. False when the platform refused.
bool MenuBarAttach(HWND window, RuntimeObject* root) noexcept;
// Takes the menu off the window and destroys it (before the window goes:
// Windows would destroy the menu with the window).
void MenuBarDetach(HWND window) noexcept;
// The root attached to the window (not counted), or null.
RuntimeObject* MenuBarAttachedRoot(HWND window) noexcept;
// The window a root item's menu bar shows in (the first), or null.
HWND MenuBarWindowOf(RuntimeObject* root) noexcept;
// A popup menu of the item's children, for the caller to destroy.
HMENU MenuItemPopupBuild(RuntimeObject* item) noexcept;

// ---- Exported entries ---------------------------------------------------------------
// Item first; a null item raises NilObjectException and gives a neutral
// value; an item without a native item is a failed check. Setters take
// (item, ignored word, value).

RT_ENTRY RuntimeObject* MenuItemAt(RuntimeObject* item, int32_t index) noexcept;
RT_ENTRY int32_t MenuItemCount(RuntimeObject* item) noexcept;
// The first child whose name, else caption, equals `name` ignoring case
// (one reference), or null.
RT_ENTRY RuntimeObject* MenuItemChild(RuntimeObject* item, StringRecord** name) noexcept;
RT_ENTRY void MenuItemAppend(RuntimeObject* item, RuntimeObject* child) noexcept;
RT_ENTRY void MenuItemInsert(RuntimeObject* item, int32_t index, RuntimeObject* child) noexcept;
RT_ENTRY void MenuItemRemoveAt(RuntimeObject* item, int32_t index) noexcept;
RT_ENTRY void MenuItemRemove(RuntimeObject* item, RuntimeObject* child) noexcept;
RT_ENTRY void MenuItemRemoveByName(RuntimeObject* item, StringRecord** name) noexcept;
RT_ENTRY void MenuItemReplaceByName(RuntimeObject* item, StringRecord** name,
                                    RuntimeObject* replacement) noexcept;
// Depth-first below the item: the first descendant whose name equals
// (ignoring case) and whose index equals, one reference; or null.
RT_ENTRY RuntimeObject* MenuItemFind(RuntimeObject* item, StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* MenuItemFindIndexed(RuntimeObject* item, StringRecord** name,
                                            int32_t index) noexcept;

// Property getters (strings and objects with one reference for the caller).
RT_ENTRY StringRecord* MenuItemNameGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemNameSet(RuntimeObject* item, int32_t, StringRecordRef name) noexcept;
RT_ENTRY int32_t MenuItemIndexGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemIndexSet(RuntimeObject* item, int32_t, int32_t index) noexcept;
RT_ENTRY RuntimeObject* MenuItemValueGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemValueSet(RuntimeObject* item, int32_t, RuntimeObject* value) noexcept;
RT_ENTRY StringRecord* MenuItemTextGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemTextSet(RuntimeObject* item, int32_t, StringRecordRef text) noexcept;
// StateB: the check mark.
RT_ENTRY RtBool MenuItemCheckedGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemCheckedSet(RuntimeObject* item, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MenuItemStateGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemStateSet(RuntimeObject* item, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MenuItemStateCGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemStateCSet(RuntimeObject* item, int32_t, RtBool value) noexcept;
RT_ENTRY StringRecord* MenuItemShortcutGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemShortcutSet(RuntimeObject* item, int32_t, StringRecordRef shortcut) noexcept;
RT_ENTRY RtBool MenuItemStateDGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemStateDSet(RuntimeObject* item, int32_t, RtBool value) noexcept;
RT_ENTRY RuntimeObject* MenuItemObjectCGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemObjectCSet(RuntimeObject* item, int32_t, RuntimeObject* value) noexcept;
RT_ENTRY RuntimeObject* MenuItemObjectBGet(RuntimeObject* item, int32_t) noexcept;
RT_ENTRY void MenuItemObjectBSet(RuntimeObject* item, int32_t, RuntimeObject* value) noexcept;

RT_ENTRY void MenuItemEnable(RuntimeObject* item) noexcept;
// The native operation; one the platform does not offer raises
// UnsupportedOperationException. The platform item offers value 0: its
// command id (what WM_COMMAND carries for it).
RT_ENTRY int32_t MenuItemNativeOperation(RuntimeObject* item, int32_t value) noexcept;
// Sets the caption (borrowed), then the value object.
RT_ENTRY void MenuItemConstruct(RuntimeObject* item, StringRecord** text,
                                RuntimeObject* value) noexcept;
// Replaces the native item by a fresh one of the second variant (the item
// loses its children and state).
RT_ENTRY void MenuItemNativeRenew(RuntimeObject* item) noexcept;
// A new item of the item's class, made by the class's copy constructor
// (new, source), with clones of the children in order (one reference).
// Null when memory ran out on the way (nothing of the clone is left).
RT_ENTRY RuntimeObject* MenuItemClone(RuntimeObject* item) noexcept;
// Enters `item` into the first run of items of its name in `menu`
// (breadth first) with the next free index.
RT_ENTRY void MenuItemAddToArray(RuntimeObject* menu, RuntimeObject* item) noexcept;
// Removes the item from every menu of the application's menu bar.
RT_ENTRY void MenuBarRemoveEverywhere(RuntimeObject* item) noexcept;
// The displayed text of a shortcut (taken over) into *out; a null or empty
// shortcut leaves *out as it was.
RT_ENTRY void MenuAcceleratorText(StringByValue shortcut, StringRecord** out) noexcept;
