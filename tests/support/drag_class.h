// The drag-package class as compiled applications bring it, registered once
// per test program: packages made in tests then carry the application's
// class, as the drop target's packages do.
#pragma once

#include "core/objects/class_descriptor.h"
#include "shell/drag/drag_package.h"
#include "tests/support/runtime_class_builder.h"

inline RuntimeClass* AppDragClass() {
  static RuntimeClassBuilder* builder = [] {
    auto* b = new RuntimeClassBuilder(kDragPackageClassName);
    ClassRegister(b->Build());
    ClassDescriptorsLink();
    return b;
  }();
  return builder->Build();
}
