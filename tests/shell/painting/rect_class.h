// The rectangle class as compiled applications bring it: four Integer
// fields set by its (left, top, width, height) constructor. Registered once
// per test program.
#pragma once

#include <string>

#include "core/objects/class_descriptor.h"
#include "shell/painting/update_rects.h"
#include "tests/support/runtime_class_builder.h"
#include "values/arrays/array.h"

struct AppRectFields {
  int32_t left, top, width, height;
};

inline AppRectFields* RectFieldsOf(RuntimeObject* rect) {
  return reinterpret_cast<AppRectFields*>(reinterpret_cast<uint8_t*>(rect) + sizeof(RuntimeObject));
}

inline void AppRectConstructor(RuntimeObject* self, int32_t left, int32_t top, int32_t width,
                               int32_t height) {
  *RectFieldsOf(self) = {left, top, width, height};
}

inline RuntimeClass* AppRectClass() {
  static RuntimeClassBuilder* builder = [] {
    auto* b = new RuntimeClassBuilder(kRectangleClassName);
    b->Size(uint32_t(sizeof(RuntimeObject) + sizeof(AppRectFields)));
    b->Method(kRectangleConstructorName, reinterpret_cast<void*>(&AppRectConstructor));
    RuntimeClass* cls = b->Build();
    cls->methods[0].signature = "Constructor|i4i4i4i4|";
    cls->methods[0].flags = kMethodFlagConstructor;
    ClassRegister(cls);
    ClassDescriptorsLink();
    UpdateRectsLookupReset();
    return b;
  }();
  return builder->Build();
}

// "(left,top,width,height)" per element, "nil" for a null one, of an object
// array of rectangles.
inline std::string DescribeRects(RuntimeArray* rects) {
  if (!rects) return "no array";
  std::string out;
  const int32_t ub = rects->upperBounds[0];
  auto get = ArraySlotAs<ArrayGet1Slot<RuntimeObject*>>(rects->table->get);
  for (int32_t i = 0; i <= ub; ++i) {
    RuntimeObject* r = get(rects, i);
    if (!r) {
      out += "nil,";
      continue;
    }
    const AppRectFields& f = *RectFieldsOf(r);
    out += "(" + std::to_string(f.left) + "," + std::to_string(f.top) + "," +
           std::to_string(f.width) + "," + std::to_string(f.height) + "),";
    ObjectRelease(r);
  }
  return out;
}
