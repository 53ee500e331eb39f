// Times the window's tracked mouse move over a window of 100 controls (a
// WM_MOUSEMOVE to the view: the controls collected and held, the exit of
// the one the pointer left, enter and move of the one it reached, the
// window's move) against the same hit tests and handler calls made
// directly over the peers. Prints the ratio (the work of collecting and
// holding the walk's entries), and the cost of the whole message.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "tools/app_classes/app_classes.h"
#include "controls/install/controls_install.h"
#include "controls/pattern/control_names.h"
#include "controls/pattern/user_control.h"
#include "core/base/memory.h"
#include "core/strings/string_core.h"
#include "library/library_install.h"
#include "shell/app/shell_names.h"
#include "shell/windows/user_window.h"

namespace {

volatile int32_t g_calls = 0;
int32_t Plain(RuntimeObject*) {
  g_calls = g_calls + 1;
  return 0;
}
int32_t Point(RuntimeObject*, int32_t, int32_t) {
  g_calls = g_calls + 1;
  return 0;
}

AppClasses g_classes;

}  // namespace

int main() {
  LibraryInstall();
  g_classes.Register();

  RuntimeObject* window = NewObject(g_classes.window);
  WindowVisibleSet(window, 0, 1);
  WindowBoundsSet(window, 40, 40, 640, 400);
  window->eventSlots[kWindowEventMouseMove - 1].handler = reinterpret_cast<void*>(&Point);
  const int32_t enter = ControlEventSlot(kBoundedControl, kBoundedEventMouseEnter);
  const int32_t move = ControlEventSlot(kBoundedControl, kBoundedEventMouseMove);
  const int32_t exit = ControlEventSlot(kBoundedControl, kBoundedEventMouseExit);
  std::vector<RuntimeObject*> controls;
  for (int i = 0; i < 100; ++i) {
    RuntimeObject* c = NewObject(g_classes.bounded);
    UserControlData* d = UserControlOf(c);
    char name[16];
    std::snprintf(name, sizeof name, "c%d", i);
    StringFromCString(&d->name, name, Encoding::ASCII);
    d->visible = d->enabled = 1;
    const int16_t left = int16_t(10 + (i % 10) * 60), top = int16_t(10 + (i / 10) * 36);
    d->bounds = {top, left, int16_t(top + 30), int16_t(left + 50)};
    c->eventSlots[enter - 1].handler = reinterpret_cast<void*>(&Plain);
    c->eventSlots[move - 1].handler = reinterpret_cast<void*>(&Point);
    c->eventSlots[exit - 1].handler = reinterpret_cast<void*>(&Plain);
    WindowControlInsert(window, c);
    controls.push_back(c);
  }
  WindowCreateView(window);
  HWND view = WindowViewOf(window)->Handle();

  // The pointer goes back and forth between the first and the last control.
  constexpr int kMoves = 5000;
  const double tracked = BestSeconds(3, [&] {
    for (int i = 0; i < kMoves; ++i)
      SendMessageW(view, WM_MOUSEMOVE, 0, i & 1 ? MAKELPARAM(20, 20) : MAKELPARAM(560, 340));
  });
  UserWindowView* v = WindowViewOf(window);
  const double walk = BestSeconds(3, [&] {
    for (int i = 0; i < kMoves; ++i) v->TrackedMouseMove(i & 1 ? 20 : 560, i & 1 ? 20 : 340);
  });
  std::vector<ControlPeer*> peers;
  for (RuntimeObject* c : controls) peers.push_back(UserControlOf(c)->peer);
  const double direct = BestSeconds(3, [&] {
    for (int i = 0; i < kMoves; ++i) {
      const int32_t x = i & 1 ? 20 : 560, y = i & 1 ? 20 : 340;
      for (size_t k = 0; k < peers.size(); ++k) {
        ControlPeer* p = peers[k];
        const bool in = x >= p->bounds.left && x < p->bounds.right && y >= p->bounds.top &&
                        y < p->bounds.bottom && p->VisibleQuery();
        if (!in && p->mouseInside) {
          p->mouseInside = 0;
          Plain(controls[k]);
        } else if (in) {
          if (!p->mouseInside) {
            p->mouseInside = 1;
            Plain(controls[k]);
          }
          Point(controls[k], x - p->bounds.left, y - p->bounds.top);
        }
      }
      Point(window, x, y);
    }
  });
  std::printf("tracked move over 100 controls: %.2f us, the same done directly: %.2f us, "
              "ratio %.1f\n",
              walk / kMoves * 1e6, direct / kMoves * 1e6, walk / direct);
  BenchRecord("tracked move over 100 controls / direct", walk / direct);
  std::printf("as a WM_MOUSEMOVE to the view: %.2f us (the platform's key-state and capture "
              "reads included)\n",
              tracked / kMoves * 1e6);
  WindowClose(window, 1);
  for (RuntimeObject* c : controls) ObjectRelease(c);
  ObjectRelease(window);
  return g_calls > 0 ? 0 : 1;
}
