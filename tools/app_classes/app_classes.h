// The framework's window and control classes as a compiled application
// brings them, for programs that drive the library without a code image
// (the demo, the benchmarks). Every built-in descriptor of the library links
// under these classes; a class the library knows but the application lacks
// would be a failed check at link time.
//
// Header-only and made of the name tables alone, so that programs linked
// only to the DLL's import library can use it.
//
// Use: make one AppClasses (static storage: the classes live for the
// process), set class-level handlers in the event tables if wanted, then
// Register() once.
#pragma once

#include <cstdint>

#include "controls/pattern/control_names.h"
#include "controls/pattern/user_control.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object.h"
#include "shell/app/shell_names.h"

namespace app_classes_detail {
// Class records end in a flexible array, so they live in an array of their
// own rather than as members.
inline constexpr int kWindow = 0, kContainer = 1, kFirstControl = 2;
inline constexpr int kClassCount = kFirstControl + int(kControlClassCount);
inline constexpr int kMaxEvents = 40;
inline RuntimeClass g_classes[kClassCount]{};
inline EventSlotEntry g_windowEvents[kWindowEventCount]{};
inline EventSlotEntry g_controlEvents[kControlClassCount][kMaxEvents]{};
}  // namespace app_classes_detail

class AppClasses {
 public:
  // Every control class of the library's table, each below the parent the
  // table names.
  AppClasses() {
    using namespace app_classes_detail;
    for (int i = 0; i < kWindowEventCount; ++i) g_windowEvents[i].name = kWindowEventNames[i];
    Make(window, nullptr, "Window", g_windowEvents, uint32_t(kWindowEventCount));
    Make(container, window, "EmbeddedContainer", g_windowEvents, uint32_t(kWindowEventCount));
    for (int id = 0; id < kControlClassCount; ++id) {
      const int parent = kControlClassNames[id].parent;
      MakeControl(ControlClassId(id), parent == kNoParentClass ? nullptr : Control(ControlClassId(parent)));
    }
  }
  AppClasses(const AppClasses&) = delete;
  AppClasses& operator=(const AppClasses&) = delete;

  // The class's event table (its parents' slots first, then its own), to
  // set class-level handlers before Register.
  EventSlotEntry* Events(RuntimeClass* cls) { return cls->eventSlots; }

  // Registers parents before their subclasses (the table's order).
  void Register() {
    ClassRegister(window);
    ClassRegister(container);
    for (int id = 0; id < kControlClassCount; ++id) ClassRegister(Control(ControlClassId(id)));
    ClassDescriptorsLink();
  }

  // The application's class of a control class of the table.
  static RuntimeClass* Control(ControlClassId id) {
    return &app_classes_detail::g_classes[app_classes_detail::kFirstControl + int(id)];
  }

  RuntimeClass* const window = &app_classes_detail::g_classes[app_classes_detail::kWindow];
  RuntimeClass* const container = &app_classes_detail::g_classes[app_classes_detail::kContainer];
  RuntimeClass* const control = Control(kControlBase);
  RuntimeClass* const bounded = Control(kBoundedControl);
  RuntimeClass* const pushButton = Control(kPushButton);
  RuntimeClass* const checkBox = Control(kCheckBox);
  RuntimeClass* const radioButton = Control(kRadioButton);
  RuntimeClass* const canvas = Control(kPaintedControl);
  RuntimeClass* const windowHost = Control(kWindowHostControl);
  RuntimeClass* const line = Control(kLineShape);
  RuntimeClass* const oval = Control(kOvalShape);
  RuntimeClass* const roundRect = Control(kRoundRect);
  RuntimeClass* const bevelRect = Control(kBevelRect);
  RuntimeClass* const textMouse = Control(kTextMouse);
  RuntimeClass* const mouseArea = Control(kMouseArea);
  RuntimeClass* const tabPanel = Control(kTabPanel);
  RuntimeClass* const pagedPanel = Control(kPagedPanel);

 private:
  static void Make(RuntimeClass* out, RuntimeClass* parent, const char* name,
                   EventSlotEntry* events, uint32_t count) {
    out->parent = parent;
    out->name = name;
    out->instanceSize = sizeof(RuntimeObject);
    out->eventSlotCount = count;
    out->eventSlots = events;
  }
  // A control class named as the library names it, with its parent's event
  // slots followed by its own.
  static void MakeControl(ControlClassId id, RuntimeClass* parent) {
    using namespace app_classes_detail;
    EventSlotEntry* events = g_controlEvents[id];
    uint32_t count = 0;
    if (parent)
      for (; count < parent->eventSlotCount; ++count) events[count] = parent->eventSlots[count];
    const ControlClassNames& names = kControlClassNames[id];
    for (int i = 0; i < names.eventCount && count < uint32_t(kMaxEvents); ++i)
      events[count++].name = names.events[i];
    Make(Control(id), parent, names.name, events, count);
  }
};
