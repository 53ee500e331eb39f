// The embeddable-container class as compiled applications bring it, and
// the paged panel, registered once per test program.
#pragma once

#include "controls/embedding/embedded_container.h"
#include "controls/pattern/control_names.h"
#include "tests/controls/control_classes.h"
#include "tests/support/window_class.h"

// The container class as compiled applications bring it: below the
// window class, with the window's events in the window's slots.
struct AppContainerClasses {
  RuntimeClassBuilder container{kEmbeddedContainerClassName};
  // The application brings the paged panel with the other control classes.
  RuntimeClassBuilder& pagePanel = AppControls().pagedPanel;
  AppContainerClasses() {
    for (const char* name : kWindowEventNames) container.Event(name);
    container.Build()->parent = AppWindowClass();
    ClassRegister(container.Build());
    ClassDescriptorsLink();
    PagedPanelClassRef();
  }
};

inline AppContainerClasses& AppContainers() {
  static AppContainerClasses* classes = new AppContainerClasses();
  return *classes;
}

