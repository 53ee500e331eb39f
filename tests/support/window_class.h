// The window class as compiled applications bring it (every event of the
// window class's table), registered once per test program, and a helper
// that makes a window and sets a handler on it.
#pragma once

#include "core/objects/class_descriptor.h"
#include "shell/app/shell_names.h"
#include "shell/windows/user_window.h"
#include "tests/support/runtime_class_builder.h"

inline RuntimeClass* AppWindowClass() {
  static RuntimeClassBuilder* builder = [] {
    auto* b = new RuntimeClassBuilder(kWindowClassName);
    for (const char* name : kWindowEventNames) b->Event(name);
    ClassRegister(b->Build());
    // As at start-up: the descriptor links to the application's class.
    ClassDescriptorsLink();
    return b;
  }();
  return builder->Build();
}

// A new window (one reference) with client bounds (left, top, width, height).
inline RuntimeObject* NewTestWindow(bool visible = false) {
  RuntimeObject* w = NewObject(AppWindowClass());
  WindowVisibleSet(w, 0, visible ? 1 : 0);
  WindowBoundsSet(w, 40, 40, 320, 200);
  return w;
}

// Sets the window's handler of event `event` (a WindowEvent number).
inline void SetWindowHandler(RuntimeObject* window, int event, void* handler) {
  WindowClassRef();
  window->eventSlots[event - 1].handler = handler;
}
