// The control classes as compiled applications bring them (every class of
// the library's table, control_names.h), registered once per test program
// and linked to the library's descriptors, and helpers that make controls
// and set their handlers.
#pragma once

#include <memory>

#include "controls/buttons/buttons.h"
#include "controls/install/controls_install.h"
#include "controls/pattern/control_names.h"
#include "core/objects/class_descriptor.h"
#include "files/system/mouse_cursor.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

// Every class of the library's control table, below the parent the table
// names, with the table's events.
struct AppControlClasses {
  std::unique_ptr<RuntimeClassBuilder> byId[kControlClassCount]{};
  // The builder of a class of the table (made, with its parents, on first use).
  RuntimeClassBuilder& Of(ControlClassId id) {
    if (!byId[id]) {
      const ControlClassNames& names = kControlClassNames[id];
      RuntimeClassBuilder* parent =
          names.parent == kNoParentClass ? nullptr : &Of(ControlClassId(names.parent));
      byId[id] = std::make_unique<RuntimeClassBuilder>(names.name, parent);
      for (int i = 1; i <= names.eventCount; ++i) byId[id]->Event(ControlClassEventName(id, i));
    }
    return *byId[id];
  }
  RuntimeClassBuilder& control = Of(kControlBase);
  RuntimeClassBuilder& pushButton = Of(kPushButton);
  RuntimeClassBuilder& checkBox = Of(kCheckBox);
  RuntimeClassBuilder& radioButton = Of(kRadioButton);
  RuntimeClassBuilder& canvas = Of(kPaintedControl);
  RuntimeClassBuilder& windowHost = Of(kWindowHostControl);
  RuntimeClassBuilder& line = Of(kLineShape);
  RuntimeClassBuilder& oval = Of(kOvalShape);
  RuntimeClassBuilder& roundRect = Of(kRoundRect);
  RuntimeClassBuilder& bevelRect = Of(kBevelRect);
  RuntimeClassBuilder& textMouse = Of(kTextMouse);
  RuntimeClassBuilder& mouseArea = Of(kMouseArea);
  RuntimeClassBuilder& tabPanel = Of(kTabPanel);
  RuntimeClassBuilder& pagedPanel = Of(kPagedPanel);
  // Controls with a rectangle of their own (plain peers of the library).
  RuntimeClassBuilder& bounded = Of(kBoundedControl);
  AppControlClasses() {
    // Parents stand before their subclasses in the table.
    for (int id = 0; id < kControlClassCount; ++id) ClassRegister(Of(ControlClassId(id)).Build());
    ClassDescriptorsLink();
  }
};

inline AppControlClasses& AppControls() {
  static AppControlClasses* classes = [] {
    auto* made = new AppControlClasses();
    AppWindowClass();
    // The class references keep their names for the process: made here,
    // before any test counts live strings.
    WindowClassRef();
    for (int id = 0; id < kControlClassCount; ++id) ControlClassRefOf(ControlClassId(id));
    MouseCursorClassRef();
    return made;
  }();
  return *classes;
}

// Sets the object's handler of event `number` of class `id`.
inline void SetControlHandler(RuntimeObject* control, ControlClassId id, int number, void* handler) {
  const int32_t slot = ControlEventSlot(id, number);
  ASSERT_GT(slot, 0) << ControlClassEventName(id, number);
  control->eventSlots[slot - 1].handler = handler;
}

// A new control of `cls` (one reference) named `name`, at (left, top,
// width, height), visible and enabled.
inline RuntimeObject* NewTestControl(RuntimeClass* cls, const char* name, int32_t left,
                                     int32_t top, int32_t width, int32_t height,
                                     int32_t arrayIndex = kNotInArray) {
  RuntimeObject* c = NewObject(cls);
  UserControlData* d = UserControlOf(c);
  d->name = NewAscii(name);
  d->arrayIndex = arrayIndex;
  d->visible = d->enabled = 1;
  d->bounds = {ShortClamp(top), ShortClamp(left), ShortClamp(top + height), ShortClamp(left + width)};
  return c;
}
