// A fixture for tests of controls in a shown window: the window, the
// controls a test enters into its table, and the teardown that closes every
// native window before releasing them (so no view outlives its objects and
// the leak check sees only what the test itself lost).
#pragma once

#include <vector>

#include "shell/windows/user_window.h"
#include "tests/controls/control_classes.h"
#include "tests/support/harness.h"
#include "tests/support/window_class.h"

class ControlWindowTest : public LeakCheckedTest {
 protected:
  // Derived fixtures make what must outlive the counts before calling this.
  void SetUp() override {
    AppControls();
    LeakCheckedTest::SetUp();
    window_ = NewTestWindow(true);
  }
  void TearDown() override {
    NativeWindowsCloseAll();
    for (RuntimeObject* c : controls_) ObjectRelease(c);
    controls_.clear();
    ObjectRelease(window_);
    window_ = nullptr;
    LeakCheckedTest::TearDown();
  }
  // Enters `control` (whose reference the fixture takes) into the table of
  // `window`, or of the fixture's window when null; returns it.
  RuntimeObject* Insert(RuntimeObject* control, RuntimeObject* window = nullptr) {
    WindowControlInsert(window ? window : window_, control);
    controls_.push_back(control);
    return control;
  }
  // Opens the window's view; its native handle, or null (a failure).
  HWND Open() {
    WindowCreateView(window_);
    UserWindowView* view = WindowViewOf(window_);
    EXPECT_NE(view, nullptr);
    return view ? view->Handle() : nullptr;
  }

  RuntimeObject* window_ = nullptr;
  std::vector<RuntimeObject*> controls_;
};
