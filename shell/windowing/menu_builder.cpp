/*
 * Turns trees of NativeMenuNode into native menus and maps chosen entries back to their nodes.
 * Building recurses between AppendItems and AppendOne, which takes ids from MenuCommandIdOf; a
 * later command or state sync goes from id to node through the same table. The table holds plain
 * pointers it doesn't own, so a node's id has to be released before the node is destroyed. The
 * table and the two callbacks are process-wide and used without a lock.
 */
#include "shell/windowing/menu_builder.h"

#include <vector>

namespace {
// Index i holds the node of id kFirstMenuCommandId + i (null when free).
std::vector<NativeMenuNode*> g_commands;
MenuActionDispatchFn g_dispatch = nullptr;

void AppendItems(HMENU menu, NativeMenuNode* node);

void AppendOne(HMENU menu, NativeMenuNode* child) {
  const std::u16string caption = child->Caption();
  // A separator takes no id: its entry keeps 0, for which MenuCommandNode answers null, so
  // MenuStatesSync passes it by.
  if (caption == u"-") {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  const auto* text = reinterpret_cast<LPCWSTR>(caption.c_str());
  if (child->ChildCount() > 0) {
    HMENU sub = CreatePopupMenu();
    if (!sub) return;
    AppendItems(sub, child);
    // The submenu's entry carries the item's id too, so that its caption and
    // state can be found and changed by command like any other entry.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_STATE | MIIM_ID;
    info.hSubMenu = sub;
    info.wID = MenuCommandIdOf(child);
    info.fState = child->Enabled() ? MFS_ENABLED : MFS_GRAYED;
    info.dwTypeData = const_cast<LPWSTR>(text);
    // Once inserted, the submenu belongs to menu and is destroyed with it; until then nothing else
    // owns it, so a failed insert must destroy it here.
    if (!InsertMenuItemW(menu, UINT(GetMenuItemCount(menu)), TRUE, &info)) DestroyMenu(sub);
    return;
  }
  const uint32_t id = MenuCommandIdOf(child);
  UINT flags = MF_STRING | (child->Enabled() ? MF_ENABLED : MF_GRAYED) |
               (child->Checked() ? MF_CHECKED : MF_UNCHECKED);
  AppendMenuW(menu, flags, id, text);
}

void AppendItems(HMENU menu, NativeMenuNode* node) {
  const int32_t n = node->ChildCount();
  for (int32_t i = 0; i < n; ++i)
    if (NativeMenuNode* child = node->ChildAt(i)) AppendOne(menu, child);
}
}  // namespace

bool NativeMenuRefill(HMENU menu, NativeMenuNode* node) noexcept {
  if (!menu || !node) return false;
  // Deleting an entry destroys its submenu: every submenu here was built
  // for this menu alone.
  while (GetMenuItemCount(menu) > 0)
    if (!DeleteMenu(menu, 0, MF_BYPOSITION)) return false;
  try {
    AppendItems(menu, node);
  } catch (...) {
    // Entries appended before the exception stay in the menu.
    return false;
  }
  return true;
}

HMENU NativeMenuSubmenuOf(HMENU menu, NativeMenuNode* node) noexcept {
  // This lookup assigns an id, and so takes a slot, when the node has none yet.
  const uint32_t id = MenuCommandIdOf(node);
  if (!menu || !id) return nullptr;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_SUBMENU;
  if (!GetMenuItemInfoW(menu, id, FALSE, &info)) return nullptr;
  return info.hSubMenu;
}

HMENU NativeMenuBarBuild(NativeMenuNode* bar) noexcept {
  if (!bar) return nullptr;
  HMENU menu = CreateMenu();
  if (!menu) return nullptr;
  try {
    AppendItems(menu, bar);
  } catch (...) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU NativeMenuPopupBuild(NativeMenuNode* node) noexcept {
  if (!node) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  try {
    AppendItems(menu, node);
  } catch (...) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

uint32_t MenuCommandIdOf(NativeMenuNode* node) noexcept {
  if (!node) return 0;
  // The table's size stands for "no free slot seen". The scan goes on past a hole because the node
  // may sit further along: with {A, null, B}, B gets 0x1002, while a new C fills slot 1 and gets
  // 0x1001.
  size_t freeSlot = g_commands.size();
  for (size_t i = 0; i < g_commands.size(); ++i) {
    if (g_commands[i] == node) return kFirstMenuCommandId + uint32_t(i);
    if (!g_commands[i] && freeSlot == g_commands.size()) freeSlot = i;
  }
  if (freeSlot == g_commands.size()) {
    // The last usable slot is 0xEFFF - 0x1000 = 0xDFFF, which makes 57344 ids at most.
    if (freeSlot > kLastMenuCommandId - kFirstMenuCommandId) return 0;
    try {
      g_commands.push_back(node);
    } catch (...) {
      return 0;
    }
  } else {
    g_commands[freeSlot] = node;
  }
  return kFirstMenuCommandId + uint32_t(freeSlot);
}

NativeMenuNode* MenuCommandNode(uint32_t id) noexcept {
  // Tested before the subtraction, which would wrap around for smaller ids.
  if (id < kFirstMenuCommandId) return nullptr;
  const size_t i = id - kFirstMenuCommandId;
  return i < g_commands.size() ? g_commands[i] : nullptr;
}

// Slots are cleared rather than erased, since a slot's index is its id and erasing would renumber
// the nodes behind it.
void MenuCommandIdRelease(NativeMenuNode* node) noexcept {
  for (auto& slot : g_commands)
    if (slot == node) slot = nullptr;
}

// Walks the live tree, so it must run while the children can still be reached; null children end
// at the first test.
void MenuCommandsForget(NativeMenuNode* node) noexcept {
  if (!node) return;
  for (auto& slot : g_commands)
    if (slot == node) slot = nullptr;
  const int32_t n = node->ChildCount();
  for (int32_t i = 0; i < n; ++i) MenuCommandsForget(node->ChildAt(i));
}

MenuActionDispatchFn MenuActionDispatchSet(MenuActionDispatchFn dispatch) noexcept {
  MenuActionDispatchFn previous = g_dispatch;
  g_dispatch = dispatch;
  return previous;
}

bool MenuCommandDispatch(uint32_t id, HWND window) noexcept {
  NativeMenuNode* node = MenuCommandNode(id);
  return node && g_dispatch && g_dispatch(node, window);
}

namespace {
MenuStateRefreshFn g_refresh = nullptr;
}

MenuStateRefreshFn MenuStateRefreshSet(MenuStateRefreshFn refresh) noexcept {
  MenuStateRefreshFn previous = g_refresh;
  g_refresh = refresh;
  return previous;
}

void MenuPopupOpening(HMENU menu) noexcept {
  // Runs first so that the sync reads the states it has just changed.
  if (g_refresh) g_refresh();
  MenuStatesSync(false, menu);
}

void MenuStatesSync(bool deep, HMENU menu) noexcept {
  if (!menu) return;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
    NativeMenuNode* node = MenuCommandNode(info.wID);
    // An entry with a submenu gets only its enabled state, no check mark; the descent happens even
    // when its own id is unknown.
    if (info.hSubMenu) {
      if (node)
        EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (node->Enabled() ? MF_ENABLED : MF_GRAYED));
      if (deep) MenuStatesSync(true, info.hSubMenu);
      continue;
    }
    if (!node) continue;
    EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (node->Enabled() ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, UINT(i), MF_BYPOSITION | (node->Checked() ? MF_CHECKED : MF_UNCHECKED));
  }
}
