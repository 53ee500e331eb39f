// The control classes as compiled applications bring them (the control
// base with its events, the button family and the bounded control below
// it), registered once per test program and linked to the library's descriptors, and helpers that
// make controls and set their handlers.
#pragma once

#include "controls/buttons/buttons.h"
#include "controls/install/controls_install.h"
#include "controls/pattern/control_names.h"
#include "core/objects/class_descriptor.h"
#include "files/system/mouse_cursor.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

struct AppControlClasses {
  RuntimeClassBuilder control{"Control"};
  RuntimeClassBuilder pushButton{"PushButton", &control};
  RuntimeClassBuilder checkBox{"CheckBox", &control};
  RuntimeClassBuilder radioButton{"RadioButton", &control};
  RuntimeClassBuilder canvas{"Canvas", &control};
  RuntimeClassBuilder windowHost{"EmbeddedWindowControl", &canvas};
  RuntimeClassBuilder line{"Line", &control};
  RuntimeClassBuilder oval{"Oval", &control};
  RuntimeClassBuilder roundRect{"RoundRectangle", &control};
  RuntimeClassBuilder bevelRect{"Rectangle", &control};
  RuntimeClassBuilder textMouse{"TextItem", &control};
  RuntimeClassBuilder mouseArea{"MouseTarget", &control};
  // Controls with a rectangle of their own (plain peers of the library).
  RuntimeClassBuilder bounded{"BoundedControl", &control};
  AppControlClasses() {
    auto events = [](RuntimeClassBuilder& b, ControlClassId id) {
      for (int i = 1; i <= ControlClassEventCount(id); ++i) b.Event(ControlClassEventName(id, i));
    };
    events(control, kControlBase);
    events(pushButton, kPushButton);
    events(checkBox, kCheckBox);
    events(radioButton, kRadioButton);
    events(canvas, kPaintedControl);
    events(line, kLineShape);
    events(oval, kOvalShape);
    events(roundRect, kRoundRect);
    events(bevelRect, kBevelRect);
    events(textMouse, kTextMouse);
    events(mouseArea, kMouseArea);
    events(bounded, kBoundedControl);
    for (RuntimeClassBuilder* b : {&control, &pushButton, &checkBox, &radioButton, &canvas,
                                   &windowHost, &line, &oval, &roundRect, &bevelRect, &textMouse,
                                   &mouseArea, &bounded})
      ClassRegister(b->Build());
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
