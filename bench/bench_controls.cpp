// Times raising a control's event through the raiser (handler lookup in the
// event slot, the control held, the peer's begin and end brackets) against
// calling the same handler directly, the same raise as a button makes it
// (the slot looked up by the event's name, through the sink), and a whole
// native click (a BM_CLICK to the button, through the window procedures to
// the handler). Prints the ratios to the direct call (below 1 is faster).
// Best of runs.
#include <windows.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "tools/app_classes/app_classes.h"
#include "controls/buttons/buttons.h"
#include "controls/install/controls_install.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/pattern/control_names.h"
#include "library/library_install.h"
#include "shell/windows/user_window.h"

namespace {

volatile int32_t g_calls = 0;
int32_t Handler(RuntimeObject*) {
  g_calls = g_calls + 1;
  return 0;
}

AppClasses g_classes;

}  // namespace

int main() {
  LibraryInstall();
  g_classes.Register();
  // The slot as the library resolves it by name, so that the handler sits
  // where the raiser looks whatever events the base classes gain.
  const int32_t slot = ControlEventSlot(kPushButton, kButtonEventAction);
  if (slot < 1) return 1;
  g_classes.Events(g_classes.pushButton)[slot - 1].handler = reinterpret_cast<void*>(&Handler);

  RuntimeObject* window = NewObject(g_classes.window);
  RuntimeObject* button = NewObject(g_classes.pushButton);
  UserControlData* d = UserControlOf(button);
  d->name = nullptr;
  StringFromCString(&d->name, "B", Encoding::ASCII);
  d->visible = d->enabled = 1;
  d->bounds = {10, 10, 40, 110};
  WindowControlInsert(window, button);
  WindowCreateView(window);

  constexpr int kN = 1000000;
  ControlPeer bare(nullptr, nullptr, 0, nullptr, 0, 0, true, 0, 0);
  const double raised = BestSeconds(5, [&] {
    for (int i = 0; i < kN; ++i) RaiseBracketed(button, slot, &bare);
  });
  // As a button raises its action: the slot looked up by the event's name,
  // through the sink.
  ControlEventSink sink(button);
  const double named = BestSeconds(5, [&] {
    for (int i = 0; i < kN; ++i)
      sink.Bracketed(&bare, ControlEventSlot(kPushButton, kButtonEventAction));
  });
  const double direct = BestSeconds(5, [&] {
    auto h = reinterpret_cast<int32_t (*)(RuntimeObject*)>(button->eventSlots[slot - 1].handler);
    for (int i = 0; i < kN; ++i) {
      ObjectRetain(button);
      h(button);
      ObjectRelease(button);
    }
  });
  std::printf("raise through the raiser: %.1f ns, direct call: %.1f ns, ratio %.2f\n",
              raised / kN * 1e9, direct / kN * 1e9, raised / direct);
  BenchRecord("a raise through the control raiser / direct call", raised / direct, 1.5);
  std::printf("the same by event name through the sink: %.1f ns, ratio %.2f\n", named / kN * 1e9,
              named / direct);
  BenchRecord("a raise by event name through the sink / direct call", named / direct);
  std::fflush(stdout);
  // A click costs milliseconds under Wine: a thousand say enough.
  constexpr int kClicks = 1000;
  HWND native = dynamic_cast<ButtonPeer*>(d->peer)->Control();
  const double clicks = BestSeconds(3, [&] {
    for (int i = 0; i < kClicks; ++i) SendMessageW(native, BM_CLICK, 0, 0);
  });
  std::printf("a whole native click to the handler: %.2f us\n", clicks / kClicks * 1e6);
  WindowClose(window, 1);
  ObjectRelease(button);
  ObjectRelease(window);
  return g_calls > 0 ? 0 : 1;
}
