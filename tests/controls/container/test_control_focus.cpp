// The keyboard focus given to controls, through the control's own setter
// and through the window services' setter, which must decide alike.
// test-alone: its checks follow the keyboard focus and the active window
#include <windows.h>

#include "controls/container/control_container.h"
#include "controls/painted/painted_control.h"
#include "shell/windowing/control_peer.h"
#include "shell/windowing/window_list_services.h"
#include "tests/controls/control_window_test.h"

namespace {

class ControlFocusTest : public ControlWindowTest {
 protected:
  // Opens the window with a shape (no window of its own, takes no focus),
  // a push button (a system control) and a canvas (a window of the
  // library's own), and makes it the active window.
  HWND OpenWithControls() {
    shape_ = Insert(NewTestControl(AppControls().oval, "shape", 10, 10, 30, 30));
    button_ = Insert(NewTestControl(AppControls().pushButton, "button", 50, 10, 60, 24));
    canvas_ = Insert(NewTestControl(AppControls().canvas, "canvas", 120, 10, 60, 40));
    PaintedControlOf(canvas_)->acceptFocus = 1;
    HWND hwnd = Open();
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    return hwnd;
  }
  static HWND NativeOf(RuntimeObject* control) {
    return static_cast<HWND>(UserControlOf(control)->peer->WindowViewHandleGet());
  }

  RuntimeObject* shape_ = nullptr;
  RuntimeObject* button_ = nullptr;
  RuntimeObject* canvas_ = nullptr;
};

TEST_F(ControlFocusTest, BothSettersGiveTheFocusOnlyToAPeerThatTakesIt) {
  HWND hwnd = OpenWithControls();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_EQ(GetActiveWindow(), hwnd);
  using Setter = void (*)(RuntimeObject*);
  const struct {
    Setter set;
    const char* setter;
  } setters[] = {{&ControlFocusSet, "ControlFocusSet"}, {&WindowFocusSet, "WindowFocusSet"}};
  for (const auto& s : setters) {
    SCOPED_TRACE(s.setter);
    ControlPeerTakeFocus(nullptr);
    SetFocus(hwnd);
    UserWindowView* view = WindowViewOf(window_);
    view->focusedPeer = nullptr;

    s.set(shape_);
    EXPECT_EQ(GetFocus(), hwnd) << "a windowless shape takes no focus: the window keeps the keys";
    EXPECT_EQ(FocusedPeer(), nullptr);
    EXPECT_EQ(view->focusedPeer, nullptr);

    s.set(button_);
    EXPECT_EQ(GetFocus(), NativeOf(button_)) << "a system control takes the keyboard itself";
    EXPECT_EQ(FocusedPeer(), UserControlOf(button_)->peer);
    EXPECT_EQ(view->focusedPeer, UserControlOf(button_)->peer);

    s.set(canvas_);
    EXPECT_EQ(GetFocus(), NativeOf(canvas_));
    EXPECT_EQ(FocusedPeer(), UserControlOf(canvas_)->peer);

    s.set(shape_);
    EXPECT_EQ(GetFocus(), NativeOf(canvas_)) << "refused: nothing moves";
  }
}

TEST_F(ControlFocusTest, InAnInactiveWindowTheFocusIsOnlyRemembered) {
  HWND hwnd = OpenWithControls();
  ASSERT_NE(hwnd, nullptr);
  // Another top-level window of the thread becomes the active one.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  SetFocus(other);
  ASSERT_NE(GetActiveWindow(), hwnd);
  ControlPeerTakeFocus(nullptr);
  WindowFocusSet(button_);
  EXPECT_EQ(WindowViewOf(window_)->focusedPeer, UserControlOf(button_)->peer)
      << "kept for the window's next activation";
  EXPECT_EQ(GetFocus(), other) << "the active window keeps the keyboard";
  EXPECT_EQ(FocusedPeer(), nullptr);
  DestroyWindow(other);
}

}  // namespace

namespace {

TEST_F(ControlFocusTest, AControlOfAStyleNineWindowMarksTheProcessWideByte) {
  // Frame type 7 opens with style code 9; the byte stays set once set.
  WindowFrameTypeSet(window_, 0, 7);
  const bool before = StyleNineFocusWasSet();
  HWND hwnd = OpenWithControls();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_EQ(WindowViewOf(window_)->styleCode, 9);
  EXPECT_FALSE(before) << "no control of such a window had the focus yet";
  ControlFocusSet(button_);
  EXPECT_TRUE(StyleNineFocusWasSet());
}

}  // namespace
