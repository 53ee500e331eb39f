// Menus: what keeping the Windows menus in step with their items costs.
// A change of an item's state is written into the attached menu bar by
// command id; it is timed against the bare EnableMenuItem call on the same
// menu, and against a change of the tree's shape, which fills the one
// submenu that shows the changed children again. The menu action chain (a window with no handler, the
// application's handler table) is timed against calling the handler
// directly. Best of runs; ratios above 1 are slower.
#include <windows.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "library/library_install.h"
#include "shell/app/application.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"
#include "shell/windows/user_window.h"
#include "core/strings/string_core.h"

namespace {

volatile int32_t g_calls = 0;
__attribute__((noinline)) int32_t Handler(RuntimeObject*, int32_t) {
  g_calls = g_calls + 1;
  return 1;
}

RuntimeObject* Item(const char* caption) {
  RuntimeObject* item = NewObject(&MenuItemClass);
  StringRecord* text = StringMake(caption, uint32_t(std::char_traits<char>::length(caption)),
                                  0x0600);
  MenuItemTextSet(item, 0, text);
  MenuItemNameSet(item, 0, text);
  StringRelease(text);
  return item;
}

}  // namespace

int main() {
  LibraryInstall();
  // A bar of 8 menus of 20 items each.
  RuntimeObject* bar = Item("bar");
  RuntimeObject* target = nullptr;
  for (int m = 0; m < 8; ++m) {
    RuntimeObject* menu = Item("Menu");
    for (int i = 0; i < 20; ++i) {
      RuntimeObject* leaf = Item("Item");
      MenuItemAppend(menu, leaf);
      if (m == 7 && i == 19) target = leaf;
      ObjectRelease(leaf);
    }
    MenuItemAppend(bar, menu);
    ObjectRelease(menu);
  }
  RuntimeObject* window = NewObject(&WindowClass);
  WindowBoundsSet(window, 40, 40, 320, 200);
  WindowMenuBarSet(window, 0, bar);
  WindowCreateView(window);
  HWND hwnd = WindowViewOf(window)->Handle();
  const uint32_t id = MenuItemCommandId(target);

  constexpr int kChanges = 2000;
  const double inPlace = BestSeconds(5, [&] {
    for (int i = 0; i < kChanges; ++i) MenuItemStateSet(target, 0, i & 1);
  }) / kChanges;
  const double bare = BestSeconds(5, [&] {
    HMENU menu = GetMenu(hwnd);
    for (int i = 0; i < kChanges; ++i)
      EnableMenuItem(menu, id, MF_BYCOMMAND | ((i & 1) ? MF_ENABLED : MF_GRAYED));
  }) / kChanges;
  constexpr int kShapes = 100;
  RuntimeObject* lastMenu = MenuItemAt(bar, 7);
  const double shape = BestSeconds(3, [&] {
    for (int i = 0; i < kShapes; ++i) {
      ObjectRetain(target);
      MenuItemRemove(lastMenu, target);
      MenuItemAppend(lastMenu, target);
      ObjectRelease(target);
    }
  }) / (2 * kShapes);
  std::printf("state change written in place: %.2f us, bare EnableMenuItem: %.2f us, ratio %.2f\n",
              inPlace * 1e6, bare * 1e6, inPlace / bare);
  BenchRecord("menu state change in place / bare EnableMenuItem", inPlace / bare);
  std::printf("shape change (a submenu of 20 items filled again): %.1f us, "
              "%.0f times a state change\n",
              shape * 1e6, shape / inPlace);
  BenchRecord("menu shape change / state change", shape / inPlace);

  RuntimeObject* app = ClassRefNewInstance(ApplicationClassRef());
  StringRecord* name = StringMake("Item", 4, 0x0600);
  AppMenuHandlerAdd(app, &name, reinterpret_cast<void*>(&Handler));
  StringRelease(name);
  constexpr int kActions = 100000;
  const double chain = BestSeconds(5, [&] {
    for (int i = 0; i < kActions; ++i) MenuActionDispatch(target, hwnd);
  }) / kActions;
  int32_t (*volatile call)(RuntimeObject*, int32_t) = &Handler;
  const double direct = BestSeconds(5, [&] {
    for (int i = 0; i < kActions; ++i) call(app, i);
  }) / kActions;
  std::printf("menu action through the chain: %.2f us, direct handler call: %.3f us\n",
              chain * 1e6, direct * 1e6);
  BenchRecord("menu action through the chain / direct call", chain / direct);
  ObjectRelease(lastMenu);
  ObjectRelease(app);
  NativeWindowsCloseAll();
  ObjectRelease(window);
  ObjectRelease(bar);
  return 0;
}
