#include "shell/windowing/menu_builder.h"

#include <vector>

namespace {
// Index i holds the node of id kFirstMenuCommandId + i (null when free).
std::vector<NativeMenuNode*> g_commands;
MenuActionDispatchFn g_dispatch = nullptr;

void AppendItems(HMENU menu, NativeMenuNode* node);

void AppendOne(HMENU menu, NativeMenuNode* child) {
  const std::u16string caption = child->Caption();
  if (caption == u"-") {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  const auto* text = reinterpret_cast<LPCWSTR>(caption.c_str());
  if (child->ChildCount() > 0) {
    HMENU sub = CreatePopupMenu();
    if (!sub) return;
    AppendItems(sub, child);
    UINT flags = MF_POPUP | MF_STRING | (child->Enabled() ? MF_ENABLED : MF_GRAYED);
    AppendMenuW(menu, flags, reinterpret_cast<UINT_PTR>(sub), text);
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
  size_t freeSlot = g_commands.size();
  for (size_t i = 0; i < g_commands.size(); ++i) {
    if (g_commands[i] == node) return kFirstMenuCommandId + uint32_t(i);
    if (!g_commands[i] && freeSlot == g_commands.size()) freeSlot = i;
  }
  if (freeSlot == g_commands.size()) {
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
  if (id < kFirstMenuCommandId) return nullptr;
  const size_t i = id - kFirstMenuCommandId;
  return i < g_commands.size() ? g_commands[i] : nullptr;
}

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

bool MenuCommandDispatch(uint32_t id) noexcept {
  NativeMenuNode* node = MenuCommandNode(id);
  return node && g_dispatch && g_dispatch(node);
}

void MenuStateUpdate(bool deep, HMENU menu) noexcept {
  if (!menu) return;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
    if (info.hSubMenu) {
      if (deep) MenuStateUpdate(true, info.hSubMenu);
      continue;
    }
    NativeMenuNode* node = MenuCommandNode(info.wID);
    if (!node) continue;
    EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (node->Enabled() ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, UINT(i), MF_BYPOSITION | (node->Checked() ? MF_CHECKED : MF_UNCHECKED));
  }
}
