/*
 * Keeps trees of menu items and mirrors them into Windows menus. Each item object has private data
 * with an uncounted parent link and an owned NativeMenuItem, which holds the texts, states and
 * counted children. Changes go through the native's setters, which call ShapeChanged or
 * LookChanged when a menu must follow; PlatformMenuItem then looks up the item's root in
 * g_attached, the list of window bars and open popups, and refills or patches the menus found
 * there. Command ids lead back from a Windows menu choice to the item. The exported entries at the
 * end check their arguments and forward to the natives.
 */
#include "shell/menus/menu_item.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/app/application.h"
#include "shell/menus/menu_bar_hider.h"
#include "shell/menus/menu_dispatch.h"

namespace {

// The slots start at 0, which MenuItemEventHandler reads as no handler; the pairs are handed to
// ClassRefGetterEnsure with the class name.
EventIndexPair g_pairs[2] = {{kMenuItemEventNames[0], 0}, {kMenuItemEventNames[1], 0}};

// The new value is retained before the old one is released, so storing the record already in the
// slot cannot free it.
void RetainString(StringRecord** slot, StringRecord* value) {
  StringRetainRecord(value);
  StringRelease(*slot);
  *slot = value;
}

void RetainObject(RuntimeObject** slot, RuntimeObject* value) {
  ObjectRetain(value);
  ObjectRelease(*slot);
  *slot = value;
}

// The gate for all access to an item's data: null for a null object, for an object of another
// class and while the class is not linked yet. MenuItemNative and MenuItemParent inherit this,
// which lets tree walks end on a null.
UserMenuItemData* DataOf(RuntimeObject* item) {
  if (!item || !MenuItemDescriptor.linkedClass || !ObjectIsA(item, MenuItemDescriptor.linkedClass))
    return nullptr;
  return static_cast<UserMenuItemData*>(ClassPrivateData(&MenuItemDescriptor, item));
}

bool NamesEqual(StringRecord* a, StringRecord* b) {
  return StringCompare(&a, &b) == 0;
}

// ---- Windows menus that follow their trees ---------------------------------------

struct Attachment {
  HWND window;         // null for a popup being shown
  RuntimeObject* root; // counted
  // Null until a first build succeeds. Rebuild and MenuBarDetach destroy a bar's menu; a popup's
  // menu is destroyed by MenuItemPopup.
  HMENU menu;
};
// At most one entry per window, as MenuBarAttach detaches first, while one root may serve several
// windows. Each entry holds a reference to its root.
std::vector<Attachment> g_attached;

RuntimeObject* RootOf(RuntimeObject* item) {
  // Parents never form a cycle (appending refuses one), so this ends.
  while (UserMenuItemData* d = DataOf(item)) {
    if (!d->parent) break;
    item = d->parent;
  }
  return item;
}

// Replaces a bar's whole menu. The new menu is built first, so a failed build leaves the old one
// in place and in use. Popups have no window and are left alone.
void Rebuild(Attachment& a) {
  NativeMenuItem* native = MenuItemNative(a.root);
  if (!a.window || !native) return;
  HMENU fresh = NativeMenuBarBuild(native);
  if (!fresh) return;
  HMENU old = a.menu;
  // While the hider keeps the menu off the window, the new menu waits with
  // the hider instead of showing.
  const bool shown = !old || GetMenu(a.window) == old;
  if (shown) {
    SetMenu(a.window, fresh);
    DrawMenuBar(a.window);
  } else {
    MenuBarHiderMenuReplaced(old, fresh);
  }
  a.menu = fresh;
  // Destroyed last, when neither the window nor the hider refers to it any more.
  if (old) DestroyMenu(old);
}

// The platform item: the command id for its life, the Windows menus kept
// up to date with every change.
class PlatformMenuItem final : public NativeMenuItem {
 public:
  PlatformMenuItem(RuntimeObject* ownerItem, int32_t variantCode) noexcept
      : NativeMenuItem(ownerItem), variant(variantCode) {
    commandId = MenuCommandIdOf(this);
  }
  ~PlatformMenuItem() override { MenuCommandIdRelease(this); }

  // Accepts only an item that is this owner or lies below it, by climbing from the id's item
  // upwards. If the popup shows A and the id belongs to an item under its sibling B, the climb
  // reaches the root without meeting A and gives null.
  RuntimeObject* ItemByCommand(uint32_t id) noexcept override {
    auto* node = static_cast<NativeMenuItem*>(MenuCommandNode(id));
    if (!node) return nullptr;
    for (RuntimeObject* at = node->owner; at; at = MenuItemParent(at))
      if (at == owner) return node->owner;
    return nullptr;
  }

  // Operation 0 returns the command id. Any other value is reported as unhandled, which
  // MenuItemNativeOperation turns into an exception.
  int32_t NativeOperation(int32_t value, bool* handled) noexcept override {
    *handled = value == 0;
    return value == 0 ? int32_t(commandId) : 0;
  }

  uint32_t commandId = 0;
  int32_t variant;

 protected:
  // Only the menu that shows the changed children is filled again: the
  // item's own submenu, or, when its entry has to turn into a submenu or
  // back, its parent's; the bar itself when the root changed.
  void ShapeChanged() noexcept override {
    RuntimeObject* root = RootOf(owner);
    for (Attachment& a : g_attached) {
      if (a.root != root) continue;
      // An earlier build failed for this entry, so the change is a chance to try again.
      if (!a.menu) {
        Rebuild(a);
        continue;
      }
      // Climbs until a Windows menu is found that can be refilled. When an item gets its first
      // child, its entry is not a submenu yet, so no handle is found and the parent's menu is
      // refilled, which turns the entry into a submenu. When the last child goes, the count of 0
      // leads to the parent in the same way.
      RuntimeObject* at = owner;
      bool done = false;
      while (at && !done) {
        NativeMenuItem* n = MenuItemNative(at);
        if (at == root) {
          done = NativeMenuRefill(a.menu, n);
          if (done && a.window) DrawMenuBar(a.window);
          break;
        }
        HMENU sub = n && n->ChildCount() > 0 ? NativeMenuSubmenuOf(a.menu, n) : nullptr;
        if (sub) {
          done = NativeMenuRefill(sub, n);
          break;
        }
        at = MenuItemParent(at);
      }
      // The fallback when refilling failed or no menu was found: a bar is built anew, while a
      // popup stays as it is because its menu is being tracked.
      if (!done && a.window) Rebuild(a);
    }
  }

  // Patches the item's entry in place, without refilling any menu. The check mark follows stateB
  // and the greying follows enabled; the text is sent only when it changed, since the state alone
  // needs no string.
  void LookChanged(bool captionChanged) noexcept override {
    if (!commandId) return;
    RuntimeObject* root = RootOf(owner);
    if (root == owner) return;  // a root is not an entry of its own menu
    // Only the bar's own entries are drawn at once; submenus are drawn
    // when they open, and redrawing the bar costs more than the change.
    const bool onBar = MenuItemParent(owner) == root;
    std::u16string caption;
    // Converted once before the loop and kept alive through it, because dwTypeData points into
    // this string.
    if (captionChanged) caption = Caption();
    for (const Attachment& a : g_attached) {
      if (a.root != root || !a.menu) continue;
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE;
      info.fState = (enabled ? MFS_ENABLED : MFS_GRAYED) | (stateB ? MFS_CHECKED : MFS_UNCHECKED);
      if (captionChanged) {
        info.fMask |= MIIM_STRING;
        info.dwTypeData = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(caption.c_str()));
      }
      // FALSE selects the entry by command id instead of position, so an entry in a nested submenu
      // is found from the top menu as well.
      SetMenuItemInfoW(a.menu, commandId, FALSE, &info);
      if (a.window && onBar) DrawMenuBar(a.window);
    }
  }
};

NativeMenuItem* NativeMake(RuntimeObject* owner, int32_t variant) {
  return new PlatformMenuItem(owner, variant);
}

// Runs for every new item object, so an item has a native, with empty text and name, before its
// constructor sets anything.
void MenuItemConstructHook(void* privateData, RuntimeObject* object) {
  auto* d = static_cast<UserMenuItemData*>(privateData);
  d->parent = nullptr;
  d->native = NativeMake(object, 0);
  if (!d->native) RT_CHECK_FAILED("no memory for a native menu item");
}

// The chosen-item pointer is cleared first because it is not counted. Deleting the native then
// unlinks the children and releases them.
void MenuItemDestructHook(void* privateData, RuntimeObject* object) {
  auto* d = static_cast<UserMenuItemData*>(privateData);
  MenuPopupChosenForget(object);
  delete d->native;
  d->native = nullptr;
}

const ClassDescriptorOperations kMenuItemOperations = {&MenuItemConstructHook,
                                                       &MenuItemDestructHook};

// True when `candidate` is `item` or lies above it (so that making
// `candidate` a child of `item` would close a loop).
bool WouldCycle(RuntimeObject* item, RuntimeObject* candidate) {
  for (RuntimeObject* at = item; at; at = MenuItemParent(at))
    if (at == candidate) return true;
  return false;
}

// Callers return at once after this, leaving the menu unchanged.
void RaiseInvalid(const char* message) {
  RaiseWithMessage(&InvalidArgumentExceptionDescriptor, 0,
                   StringMake(message, uint32_t(std::strlen(message)), Encoding::ASCII));
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(MenuItem, nullptr, nullptr, sizeof(RuntimeObject), UserMenuItemData,
                        &kMenuItemOperations);
// These pin the literals' lengths at compile time; the last two are the parts from which
// MenuItemClone puts together a copy constructor's signature.
static_assert(sizeof(kMenuItemClassName) - 1 == 8);
static_assert(sizeof(kMenuItemCopyParameterSpace) - 1 == 1 &&
              sizeof(kMenuItemCopyParameterWord) - 1 == 4);

// ---- NativeMenuItem ------------------------------------------------------------------

NativeMenuItem::NativeMenuItem(RuntimeObject* ownerItem) noexcept : owner(ownerItem) {
  text = StringMakeEmpty();
  name = StringMakeEmpty();
}

NativeMenuItem::~NativeMenuItem() {
  // Clears only links that point here: a child whose parent link already names another item keeps
  // it.
  for (uint32_t i = 0; i < children.count; ++i)
    if (UserMenuItemData* d = DataOf(Child(i)))
      if (d->parent == owner) d->parent = nullptr;
  // Released after every parent link is cleared: a child that goes now must
  // not find this half-destroyed item above it.
  for (uint32_t i = 0; i < children.count; ++i) ObjectRelease(Child(i));
  RtFree(children.items);
  children = DynArray{};
  ObjectRelease(valueObject);
  ObjectRelease(objectB);
  ObjectRelease(objectC);
  StringRelease(text);
  StringRelease(name);
  StringRelease(shortcut);
}

RuntimeObject* NativeMenuItem::ItemByCommand(uint32_t) noexcept { return nullptr; }

int32_t NativeMenuItem::NativeOperation(int32_t, bool* handled) noexcept {
  *handled = false;
  return 0;
}

void NativeMenuItem::Enable() noexcept {
  // Leaving early when nothing changes saves an update of each attached menu.
  if (enabled == 1) return;
  enabled = 1;
  LookChanged(false);
}
void NativeMenuItem::Disable() noexcept {
  if (enabled == 0) return;
  enabled = 0;
  LookChanged(false);
}
// A text that is the single separator character makes the entry a different kind. Going from a
// caption to the separator, or back, therefore changes the shape and refills the menu, while one
// caption replacing another only patches the entry's string.
void NativeMenuItem::TextSet(StringRecord* value) noexcept {
  StringRecord* was = text;
  const auto isSeparator = [](StringRecord* s) {
    return StringByteLength(s) == 1 && StringBytes(s)[0] == uint8_t(kMenuSeparatorText[0]);
  };
  // Must be worked out before RetainString, which may free the old record.
  const bool shape = isSeparator(was) != isSeparator(value);
  RetainString(&text, value);
  if (shape)
    ShapeChanged();
  else
    LookChanged(true);
}
// Stored without an update of the Windows menus: names serve lookups such as FindBelow and the
// handler search in MenuActionDispatch.
void NativeMenuItem::NameSet(StringRecord* value) noexcept { RetainString(&name, value); }
void NativeMenuItem::IndexSet(int32_t value) noexcept { index = value; }
void NativeMenuItem::ValueObjectSet(RuntimeObject* value) noexcept {
  RetainObject(&valueObject, value);
}
// stateB is the check mark: LookChanged maps it to MFS_CHECKED, and the MenuItemChecked entries
// set it.
void NativeMenuItem::StateBSet(bool value) noexcept {
  if (stateB == (value ? 1 : 0)) return;
  stateB = value ? 1 : 0;
  LookChanged(false);
}
void NativeMenuItem::StateCSet(bool value) noexcept { stateC = value ? 1 : 0; }
void NativeMenuItem::ShortcutSet(StringRecord* value) noexcept { RetainString(&shortcut, value); }
void NativeMenuItem::StateDSet(bool value) noexcept { stateD = value ? 1 : 0; }
void NativeMenuItem::ObjectBSet(RuntimeObject* value) noexcept { RetainObject(&objectB, value); }
void NativeMenuItem::ObjectCSet(RuntimeObject* value) noexcept { RetainObject(&objectC, value); }

bool NativeMenuItem::ChildAppend(RuntimeObject* child) noexcept {
  // An index equal to the count is valid in ChildInsert and means the end.
  return ChildInsert(child, int32_t(children.count));
}

// Checks everything before it changes anything, so a refused child stays with its old parent. The
// child is retained, taken out of another parent, appended to the list and then moved to its
// place. A child already in this list is not removed first; it then stands there twice, with one
// reference for each entry.
bool NativeMenuItem::ChildInsert(RuntimeObject* child, int32_t at) noexcept {
  UserMenuItemData* cd = DataOf(child);
  if (!cd || !cd->native) {
    RT_CHECK_FAILED("menu child without a native item");
    return false;
  }
  if (WouldCycle(owner, child)) {
    RaiseInvalid("a menu item cannot hold itself or an item that holds it");
    return false;
  }
  if (at < 0 || uint32_t(at) > children.count) {
    RaiseOutOfBounds();
    return false;
  }
  // Held across the move: leaving the old parent may drop its last count.
  ObjectRetain(child);
  if (cd->parent && cd->parent != owner) {
    if (NativeMenuItem* old = MenuItemNative(cd->parent)) old->ChildRemove(child);
  }
  const uint32_t before = children.count;
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(child));
  DynArrayAppend(&children, &word);
  // The append reports failure only through an unchanged count; the reference taken for the list
  // is then given back.
  if (children.count == before) {
    ObjectRelease(child);
    return false;
  }
  // Read after the append, which may have moved the array.
  auto* items = static_cast<uint32_t*>(children.items);
  // Opens the gap at `at` by shifting the tail over the appended slot. With 3 children and `at` 1,
  // two words move from slot 1 to slot 2 and the child goes into slot 1. With `at` equal to the
  // old count nothing moves.
  std::memmove(items + at + 1, items + at, (before - uint32_t(at)) * sizeof(uint32_t));
  items[at] = word;
  cd->parent = owner;  // the reference taken above is the list's
  ShapeChanged();
  return true;
}

void NativeMenuItem::ChildRemoveAt(int32_t at) noexcept {
  if (at < 0 || uint32_t(at) >= children.count) {
    RaiseOutOfBounds();
    return;
  }
  // Read before the removal. The reference the list held now belongs to this function until the
  // release at its end.
  RuntimeObject* child = Child(uint32_t(at));
  DynArrayRemoveAt(&children, uint32_t(at));
  // The same child may be listed more than once, so the parent link is cleared only when its last
  // entry here is gone.
  bool stillHere = false;
  for (uint32_t i = 0; i < children.count; ++i) stillHere |= Child(i) == child;
  if (UserMenuItemData* cd = DataOf(child))
    if (!stillHere && cd->parent == owner) cd->parent = nullptr;
  // The menus are refilled while the child is still alive; releasing it may destroy it.
  ShapeChanged();
  ObjectRelease(child);
}

void NativeMenuItem::ChildRemove(RuntimeObject* child) noexcept {
  // Runs backwards, so removing an entry does not shift those still to be visited, and takes out
  // every duplicate. The bound is tested again because a removal may run code that shortens the
  // list further.
  for (uint32_t i = children.count; i-- > 0;)
    if (i < children.count && Child(i) == child) ChildRemoveAt(int32_t(i));
}

NativeMenuNode* NativeMenuItem::ChildAt(int32_t at) noexcept {
  return at >= 0 ? MenuItemNative(Child(uint32_t(at))) : nullptr;
}

std::u16string NativeMenuItem::Caption() noexcept {
  if (!text || !text->length) return {};
  StringRecord* source = text;
  StringRecord* wide = nullptr;
  StringToUTF16(&source, &wide);
  if (!wide) return {};
  std::u16string units;
  // The function is noexcept, so a failed allocation has to be caught here; the result is then an
  // empty caption.
  try {
    // The record's length is in bytes and a UTF-16 unit takes two: 8 bytes give 4 units.
    units.assign(reinterpret_cast<const char16_t*>(StringBytes(wide)), wide->length / 2);
  } catch (...) {
  }
  StringRelease(wide);
  return units;
}

// ---- Services ------------------------------------------------------------------------

NativeMenuItem* MenuItemNative(RuntimeObject* item) noexcept {
  UserMenuItemData* d = DataOf(item);
  return d ? d->native : nullptr;
}

// The parent is not counted: a child does not keep its parent alive, and a parent that is
// destroyed clears the link.
RuntimeObject* MenuItemParent(RuntimeObject* item) noexcept {
  UserMenuItemData* d = DataOf(item);
  return d ? d->parent : nullptr;
}

RT_ENTRY ClassRef* MenuItemClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kMenuItemClassName, g_pairs, 2);
}

void* MenuItemEventHandler(RuntimeObject* item, int event) noexcept {
  // Events are numbered from 1, so events 1 and 2 use pairs 0 and 1.
  if (!item || event < 1 || event > 2) return nullptr;
  // Called before the slot is read, as this is the call that passes the pairs on for setup.
  MenuItemClassRef();
  const int32_t slot = g_pairs[event - 1].slot;
  return slot > 0 ? EventHandlerGet(item, slot) : nullptr;
}

// Borrowed: the record is returned without a new reference, unlike the one from the
// MenuItemTextGet entry. A null item gives null instead of an exception.
RT_ENTRY StringRecord* NativeMenuItemText(RuntimeObject* item) noexcept {
  NativeMenuItem* n = MenuItemNative(item);
  return n ? n->text : nullptr;
}

RT_ENTRY StringRecord* NativeMenuItemName(RuntimeObject* item) noexcept {
  NativeMenuItem* n = MenuItemNative(item);
  return n ? n->name : nullptr;
}

uint32_t MenuItemCommandId(RuntimeObject* item) noexcept {
  // The cast holds because NativeMake creates each item's native as a PlatformMenuItem.
  auto* n = static_cast<PlatformMenuItem*>(MenuItemNative(item));
  return n ? n->commandId : 0;
}

// Resolves an id from any tree, where ItemByCommand accepts only items at or below its owner.
RuntimeObject* MenuItemByCommand(uint32_t id) noexcept {
  auto* node = static_cast<NativeMenuItem*>(MenuCommandNode(id));
  return node ? node->owner : nullptr;
}

// Replaces whatever was attached to the window. A null root succeeds, as the window is then meant
// to have no bar; an object without a native fails. When only the build fails the result is false,
// but the entry stays, and a later ShapeChanged tries again.
bool MenuBarAttach(HWND window, RuntimeObject* root) noexcept {
  if (!window) return false;
  MenuBarDetach(window);
  if (!MenuItemNative(root)) return root == nullptr;
  try {
    g_attached.push_back({window, root, nullptr});
  } catch (...) {
    return false;
  }
  // Retained only once the entry exists, so a failed push_back has no reference to undo.
  ObjectRetain(root);
  Rebuild(g_attached.back());
  return g_attached.back().menu != nullptr;
}

void MenuBarDetach(HWND window) noexcept {
  for (size_t i = 0; i < g_attached.size(); ++i) {
    if (g_attached[i].window != window || !window) continue;
    // A copy, because erasing invalidates the element. The entry leaves the list before the root
    // is released, so code run by that release no longer finds it.
    Attachment a = g_attached[i];
    g_attached.erase(g_attached.begin() + ptrdiff_t(i));
    // Taken off only if the window still shows this very menu; while the hider holds it, the
    // window shows none. DestroyMenu is needed either way, as SetMenu does not free the menu it
    // removes.
    if (IsWindow(window) && GetMenu(window) == a.menu) SetMenu(window, nullptr);
    if (a.menu) DestroyMenu(a.menu);
    ObjectRelease(a.root);
    return;
  }
}

RuntimeObject* MenuBarAttachedRoot(HWND window) noexcept {
  for (const Attachment& a : g_attached)
    if (a.window && a.window == window) return a.root;
  return nullptr;
}

// Gives the first window when several share the root, and null for a root known only from a popup.
HWND MenuBarWindowOf(RuntimeObject* root) noexcept {
  for (const Attachment& a : g_attached)
    if (a.window && a.root == root) return a.window;
  return nullptr;
}

HMENU MenuItemPopupBuild(RuntimeObject* item) noexcept {
  return NativeMenuPopupBuild(MenuItemNative(item));
}

// Popups register while they are shown, so that states changed while the
// menu opens reach it; see menu_popup.cpp.
void MenuPopupShownSet(RuntimeObject* item, HMENU menu) noexcept {
  // Looks the popup up by its menu handle. Registering a handle twice changes nothing, and a null
  // item removes the entry and its reference but leaves the menu for the caller to destroy.
  for (size_t i = 0; i < g_attached.size(); ++i) {
    if (g_attached[i].window || g_attached[i].menu != menu) continue;
    if (item) return;
    ObjectRelease(g_attached[i].root);
    g_attached.erase(g_attached.begin() + ptrdiff_t(i));
    return;
  }
  if (!item || !menu) return;
  try {
    g_attached.push_back({nullptr, item, menu});
  } catch (...) {
    return;
  }
  ObjectRetain(item);
}

// ---- Exported entries ----------------------------------------------------------------

namespace {

// The native item of an entry's item: a null item raises NilObjectException,
// an item without one is a failed check; both give null.
NativeMenuItem* NativeOf(RuntimeObject* item) {
  if (!item) {
    RaiseNilObject();
    return nullptr;
  }
  NativeMenuItem* n = MenuItemNative(item);
  if (!n) RT_CHECK_FAILED("menu item without a native item");
  return n;
}

// Turns a borrowed pointer into the counted reference that an exported entry hands out; a null,
// such as a failed search, passes through.
RuntimeObject* Retained(RuntimeObject* object) {
  ObjectRetain(object);
  return object;
}

StringRecord* RetainedString(StringRecord* record) {
  StringRetainRecord(record);
  return record;
}

// Searches depth first, and both name and index must match. A match deep under the first child
// therefore wins over one that is a direct second child. The item that starts the search is not
// tested, and the result is not counted.
RuntimeObject* FindBelow(NativeMenuItem* n, StringRecord* name, int32_t index) {
  for (uint32_t i = 0; i < n->children.count; ++i) {
    RuntimeObject* child = n->Child(i);
    NativeMenuItem* cn = MenuItemNative(child);
    if (!cn) continue;
    if (cn->index == index && NamesEqual(cn->name, name)) return child;
    if (RuntimeObject* found = FindBelow(cn, name, index)) return found;
  }
  return nullptr;
}

// Looks at direct children only and gives the position of the first match, or -1.
int32_t FirstNamed(NativeMenuItem* n, StringRecord* name) {
  for (uint32_t i = 0; i < n->children.count; ++i) {
    NativeMenuItem* cn = MenuItemNative(n->Child(i));
    if (cn && NamesEqual(cn->name, name)) return int32_t(i);
  }
  return -1;
}

}  // namespace

RT_ENTRY RuntimeObject* MenuItemAt(RuntimeObject* item, int32_t index) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return nullptr;
  if (index < 0 || uint32_t(index) >= n->children.count || !n->Child(uint32_t(index))) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return Retained(n->Child(uint32_t(index)));
}

RT_ENTRY int32_t MenuItemCount(RuntimeObject* item) noexcept {
  NativeMenuItem* n = NativeOf(item);
  return n ? int32_t(n->children.count) : 0;
}

RT_ENTRY RuntimeObject* MenuItemChild(RuntimeObject* item, StringRecord** name) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return nullptr;
  StringRecord* wanted = name ? *name : nullptr;
  for (uint32_t i = 0; i < n->children.count; ++i) {
    NativeMenuItem* cn = MenuItemNative(n->Child(i));
    // The first child that matches by either name or text wins: a first child with the text Open
    // is returned before a second one named Open.
    if (cn && (NamesEqual(cn->name, wanted) || NamesEqual(cn->text, wanted)))
      return Retained(n->Child(i));
  }
  return nullptr;
}

RT_ENTRY void MenuItemAppend(RuntimeObject* item, RuntimeObject* child) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return;
  if (!child) {
    RaiseNilObject();
    return;
  }
  n->ChildAppend(child);
}

RT_ENTRY void MenuItemInsert(RuntimeObject* item, int32_t index, RuntimeObject* child) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return;
  if (!child) {
    RaiseNilObject();
    return;
  }
  if (index < 0 || uint32_t(index) > n->children.count) {
    RaiseOutOfBounds();
    return;
  }
  n->ChildInsert(child, index);
}

RT_ENTRY void MenuItemRemoveAt(RuntimeObject* item, int32_t index) noexcept {
  if (NativeMenuItem* n = NativeOf(item)) n->ChildRemoveAt(index);
}

RT_ENTRY void MenuItemRemove(RuntimeObject* item, RuntimeObject* child) noexcept {
  NativeMenuItem* n = NativeOf(item);
  // A null child is ignored here, whereas appending or inserting one raises an exception.
  if (n && child) n->ChildRemove(child);
}

RT_ENTRY void MenuItemRemoveByName(RuntimeObject* item, StringRecord** name) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return;
  const int32_t at = FirstNamed(n, name ? *name : nullptr);
  // A name that no direct child has is no error; nothing is removed.
  if (at >= 0) n->ChildRemoveAt(at);
}

RT_ENTRY void MenuItemReplaceByName(RuntimeObject* item, StringRecord** name,
                                    RuntimeObject* replacement) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return;
  const int32_t at = FirstNamed(n, name ? *name : nullptr);
  // Tested before the replacement, so an unknown name does nothing even when the replacement is
  // null.
  if (at < 0) return;
  if (!replacement) {
    RaiseNilObject();
    return;
  }
  // Judged before anything changes, so a refused replacement leaves the
  // menu as it was.
  if (WouldCycle(item, replacement)) {
    RaiseInvalid("a menu item cannot hold itself or an item that holds it");
    return;
  }
  // The replacement may be the very child being replaced, whose only reference could be the
  // list's; this one keeps it alive between removal and insertion.
  ObjectRetain(replacement);
  n->ChildRemoveAt(at);
  // Limited to the current count, because releasing the old child may have run code that shortened
  // the list.
  n->ChildInsert(replacement, at <= int32_t(n->children.count) ? at : int32_t(n->children.count));
  ObjectRelease(replacement);
}

RT_ENTRY RuntimeObject* MenuItemFind(RuntimeObject* item, StringRecord** name) noexcept {
  // The most negative 32-bit integer is the value for no index, so this finds items that are not
  // part of an indexed array. An item of the same name with index 0 is passed over.
  return MenuItemFindIndexed(item, name, int32_t(0x80000000u));
}

RT_ENTRY RuntimeObject* MenuItemFindIndexed(RuntimeObject* item, StringRecord** name,
                                            int32_t index) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return nullptr;
  return Retained(FindBelow(n, name ? *name : nullptr, index));
}

// Makes the Get and Set entries of a string property. The getter returns a reference the caller
// must release; the setter goes through the native's method, not the field, so that the Windows
// menus can follow. The unnamed integer parameter is not read.
#define MENU_STRING_PROPERTY(Entry, field, setter)                                         \
  RT_ENTRY StringRecord* Entry##Get(RuntimeObject* item, int32_t) noexcept {               \
    NativeMenuItem* n = NativeOf(item);                                                    \
    return n ? RetainedString(n->field) : nullptr;                                         \
  }                                                                                        \
  RT_ENTRY void Entry##Set(RuntimeObject* item, int32_t, StringRecordRef value) noexcept { \
    if (NativeMenuItem* n = NativeOf(item)) n->setter(value);                              \
  }
#define MENU_OBJECT_PROPERTY(Entry, field, setter)                                        \
  RT_ENTRY RuntimeObject* Entry##Get(RuntimeObject* item, int32_t) noexcept {            \
    NativeMenuItem* n = NativeOf(item);                                                   \
    return n ? Retained(n->field) : nullptr;                                              \
  }                                                                                       \
  RT_ENTRY void Entry##Set(RuntimeObject* item, int32_t, RuntimeObject* value) noexcept { \
    if (NativeMenuItem* n = NativeOf(item)) n->setter(value);                             \
  }
// Setters read only the low byte of the boolean: 0x100 counts as false.
#define MENU_BOOL_PROPERTY(Entry, field, setter)                                   \
  RT_ENTRY RtBool Entry##Get(RuntimeObject* item, int32_t) noexcept {              \
    NativeMenuItem* n = NativeOf(item);                                            \
    return n && n->field ? 1 : 0;                                                  \
  }                                                                                \
  RT_ENTRY void Entry##Set(RuntimeObject* item, int32_t, RtBool value) noexcept {  \
    if (NativeMenuItem* n = NativeOf(item)) n->setter((value & 0xFF) != 0);        \
  }

MENU_STRING_PROPERTY(MenuItemName, name, NameSet)
MENU_OBJECT_PROPERTY(MenuItemValue, valueObject, ValueObjectSet)
MENU_STRING_PROPERTY(MenuItemText, text, TextSet)
MENU_BOOL_PROPERTY(MenuItemChecked, stateB, StateBSet)
MENU_BOOL_PROPERTY(MenuItemStateC, stateC, StateCSet)
MENU_STRING_PROPERTY(MenuItemShortcut, shortcut, ShortcutSet)
MENU_BOOL_PROPERTY(MenuItemStateD, stateD, StateDSet)
MENU_OBJECT_PROPERTY(MenuItemObjectC, objectC, ObjectCSet)
MENU_OBJECT_PROPERTY(MenuItemObjectB, objectB, ObjectBSet)

RT_ENTRY int32_t MenuItemIndexGet(RuntimeObject* item, int32_t) noexcept {
  NativeMenuItem* n = NativeOf(item);
  return n ? n->index : 0;
}
RT_ENTRY void MenuItemIndexSet(RuntimeObject* item, int32_t, int32_t index) noexcept {
  if (NativeMenuItem* n = NativeOf(item)) n->IndexSet(index);
}

RT_ENTRY RtBool MenuItemStateGet(RuntimeObject* item, int32_t) noexcept {
  NativeMenuItem* n = NativeOf(item);
  return n && n->enabled ? 1 : 0;
}
RT_ENTRY void MenuItemStateSet(RuntimeObject* item, int32_t, RtBool value) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return;
  if (value & 0xFF)
    n->Enable();
  else
    n->Disable();
}

RT_ENTRY void MenuItemEnable(RuntimeObject* item) noexcept {
  if (NativeMenuItem* n = NativeOf(item)) n->Enable();
}

RT_ENTRY int32_t MenuItemNativeOperation(RuntimeObject* item, int32_t value) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return 0;
  bool handled = false;
  const int32_t result = n->NativeOperation(value, &handled);
  if (!handled) {
    static constexpr char kMessage[] =
        "This native menu operation is not available on this platform yet.";
    static_assert(sizeof(kMessage) - 1 == 65);
    RaiseWithMessage(&UnsupportedOperationExceptionDescriptor, 0,
                     StringMake(kMessage, sizeof(kMessage) - 1, Encoding::ASCII));
    return 0;
  }
  return result;
}

// Sets only text and value; name, index and states keep what the construct hook gave them.
RT_ENTRY void MenuItemConstruct(RuntimeObject* item, StringRecord** text,
                                RuntimeObject* value) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return;
  n->TextSet(text ? *text : nullptr);
  n->ValueObjectSet(value);
}

// Gives the item a new native with variant 1. The old one takes its children, texts, states and
// command id with it. The parent link survives because it is stored in the item's data beside the
// native.
RT_ENTRY void MenuItemNativeRenew(RuntimeObject* item) noexcept {
  if (!item) {
    RaiseNilObject();
    return;
  }
  UserMenuItemData* d = DataOf(item);
  if (!d) {
    RT_CHECK_FAILED("menu item without a native item");
    return;
  }
  delete d->native;
  d->native = NativeMake(item, 1);
  if (!d->native) RT_CHECK_FAILED("no memory for a native menu item");
}

// Makes an object of the same class, runs a copy constructor on it and then clones the children
// recursively. The result carries one reference for the caller.
RT_ENTRY RuntimeObject* MenuItemClone(RuntimeObject* item) noexcept {
  NativeMenuItem* n = NativeOf(item);
  if (!n) return nullptr;
  RuntimeObject* copy = NewObject(item->cls);
  if (!copy || ObjectIsStandIn(copy)) return nullptr;
  bool called = false;
  // Climbs from the item's own class towards the base and runs the first copy constructor found,
  // so a subclass without one is copied by its nearest ancestor that has one.
  for (RuntimeClass* c = item->cls; c && !called; c = c->parent) {
    std::string params;
    try {
      // The signature looked for is the class's own name plus the two literals: for a name of 8
      // characters that makes 8 + 1 + 4 = 13.
      params = std::string(c->name ? c->name : "") + kMenuItemCopyParameterSpace +
               kMenuItemCopyParameterWord;
    } catch (...) {
      break;
    }
    for (uint32_t m = 0; m < c->methodCount; ++m) {
      const NamedMethodEntry& e = c->methods[m];
      if (!e.name || std::strcmp(e.name, kMenuItemConstructorName) != 0 || !e.signature ||
          !e.function)
        continue;
      // The lengths are compared first, so a constructor with further parameters is not taken for
      // the copy constructor; case does not matter.
      if (std::strlen(e.signature) != params.size() ||
          ByteCompareIgnoringCase(e.signature, uint32_t(params.size()), params.data(),
                                  uint32_t(params.size())) != 0)
        continue;
      reinterpret_cast<void (*)(RuntimeObject*, RuntimeObject*)>(e.function)(copy, item);
      called = true;
      break;
    }
  }
  if (!called) RT_CHECK_FAILED("menu item clone: the class has no copy constructor");
  // All or nothing: a clone that lost a child to a lack of memory is not
  // handed out as if it were whole.
  NativeMenuItem* cn = MenuItemNative(copy);
  bool whole = cn != nullptr;
  for (uint32_t i = 0; whole && i < n->children.count; ++i) {
    RuntimeObject* child = MenuItemClone(n->Child(i));
    // ChildAppend takes its own reference, so the one from the clone is released right after,
    // whether or not the append worked.
    whole = child && cn->ChildAppend(child);
    ObjectRelease(child);
  }
  if (!whole) {
    ObjectRelease(copy);
    return nullptr;
  }
  return copy;
}

// Adds an item to a run of children that share its name, giving it the next free index. With two
// children of that name at indexes 0 and 1 and then another item, the new one gets index 2 and
// goes in at position 2. A lone match without an index leaves `next` at 0. When no menu in the
// tree holds the name, nothing is added.
RT_ENTRY void MenuItemAddToArray(RuntimeObject* menu, RuntimeObject* item) noexcept {
  NativeMenuItem* itemNative = MenuItemNative(item);
  if (!MenuItemNative(menu) || !itemNative) {
    RT_CHECK_FAILED("menu array add: nil menu or item");
    return;
  }
  std::vector<RuntimeObject*> queue;
  try {
    queue.push_back(menu);
  } catch (...) {
    return;
  }
  // The queue makes the search go level by level, so a run in the bar itself is preferred to one
  // in a submenu.
  for (size_t q = 0; q < queue.size(); ++q) {
    NativeMenuItem* n = MenuItemNative(queue[q]);
    if (!n) continue;
    bool inRun = false;
    int32_t next = 0;
    for (uint32_t i = 0; i < n->children.count; ++i) {
      RuntimeObject* child = n->Child(i);
      NativeMenuItem* cn = MenuItemNative(child);
      if (!cn) continue;
      if (NamesEqual(cn->name, itemNative->name)) {
        inRun = true;
        // The no-index value is the most negative one, so it never raises.
        if (cn->index >= next) next = cn->index + 1;
      } else if (inRun) {
        itemNative->IndexSet(next);
        n->ChildInsert(item, int32_t(i));
        return;
      }
      if (cn->ChildCount() > 0) {
        try {
          queue.push_back(child);
        } catch (...) {
          return;
        }
      }
    }
    // The run reached the end of the list, so there was no other child to end it.
    if (inRun) {
      itemNative->IndexSet(next);
      n->ChildAppend(item);
      return;
    }
  }
}

RT_ENTRY void MenuBarRemoveEverywhere(RuntimeObject* item) noexcept {
  if (!AppCurrent) {
    RT_CHECK_FAILED("menu bar remove: no application object");
    return;
  }
  ApplicationPrivate* app = AppPrivate(AppCurrent);
  // A missing menu bar or a null item is no error, as there is nothing to take out.
  if (!app || !app->menuBar || !item) return;
  std::vector<RuntimeObject*> queue;
  try {
    queue.push_back(app->menuBar);
  } catch (...) {
    return;
  }
  // The item is held while it leaves its menus: the last one may hold its
  // last count.
  ObjectRetain(item);
  for (size_t q = 0; q < queue.size(); ++q) {
    NativeMenuItem* n = MenuItemNative(queue[q]);
    if (!n) continue;
    // Removed before the children are queued, so the item's own submenus are not searched.
    n->ChildRemove(item);
    for (uint32_t i = 0; i < n->children.count; ++i) {
      RuntimeObject* child = n->Child(i);
      NativeMenuItem* cn = MenuItemNative(child);
      // An item without children cannot hold the one being removed, so only submenus are queued.
      if (cn && cn->ChildCount() > 0) {
        try {
          queue.push_back(child);
        } catch (...) {
          break;
        }
      }
    }
  }
  ObjectRelease(item);
}
