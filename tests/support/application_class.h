// The application's class as compiled code brings it (every event of the
// application class's table), registered once per test program.
#pragma once

#include "core/objects/class_descriptor.h"
#include "shell/app/shell_names.h"
#include "tests/support/runtime_class_builder.h"

inline RuntimeClass* AppApplicationClass() {
  static RuntimeClassBuilder* builder = [] {
    auto* b = new RuntimeClassBuilder(kApplicationClassName);
    for (const char* name : kApplicationEventNames) b->Event(name);
    ClassRegister(b->Build());
    return b;
  }();
  return builder->Build();
}
