// A window's properties read back: bounds and limits, the frame's
// resizeability, the full-screen state (requested while closed, entered by
// the build, left back to the window's own place) and the mouse position.
#include <windows.h>

#include "shell/windows/user_window.h"
#include "tests/support/harness.h"
#include "tests/support/window_class.h"

namespace {

// Compares the window getters with values set through the library and with what Win32 reports.
// Properties are read on the bare window object and again once WindowCreateView has given it a
// view, since a getter has to answer in both states. The tests then change the native side, by
// moving the window, leaving full screen or placing the cursor, and expect the getters to follow.
// Leftover windows are closed before the leak check.
class WindowPropertiesTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppWindowClass();
    WindowClassRef();
    LeakCheckedTest::SetUp();
  }
  void TearDown() override {
    NativeWindowsCloseAll();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(WindowPropertiesTest, BoundsAndLimitsReadBackClosedAndOpen) {
  RuntimeObject* w = NewTestWindow();
  // The order is left, top, width, height.
  WindowBoundsSet(w, 60, 70, 300, 150);
  UserWindowData* d = UserWindowOf(w);
  d->sizeLimits[0] = 100;
  d->sizeLimits[1] = 50;
  d->sizeLimits[3] = 600;
  // The window is built in the second pass only and stays open after the loop. Both passes expect
  // the same numbers, so opening the window must not shift or resize what was requested.
  for (bool open : {false, true}) {
    if (open) WindowCreateView(w);
    SCOPED_TRACE(open ? "open" : "closed");
    EXPECT_EQ(WindowLeftGet(w, 0), 60);
    EXPECT_EQ(WindowTopGet(w, 0), 70);
    EXPECT_EQ(WindowWidthGet(w, 0), 300);
    EXPECT_EQ(WindowHeightGet(w, 0), 150);
    EXPECT_EQ(WindowMinWidthGet(w, 0), 100);
    EXPECT_EQ(WindowMinHeightGet(w, 0), 50);
    EXPECT_EQ(WindowMaxWidthGet(w, 0), 0);
    EXPECT_EQ(WindowMaxHeightGet(w, 0), 600);
    EXPECT_EQ(WindowResizeableGet(w, 0), 1) << "a document window";
    EXPECT_EQ(WindowControlCountGet(w, 0), 0);
    EXPECT_EQ(WindowFocusGet(w, 0), nullptr);
  }
  // A moved window reports where it went.
  HWND h = WindowViewOf(w)->Handle();
  RECT frame;
  GetWindowRect(h, &frame);
  // The outer frame is moved by an offset, and the client area moves with it: 60 + 25 = 85 and 70
  // + 5 = 75. The border widths therefore do not enter the sum.
  SetWindowPos(h, nullptr, frame.left + 25, frame.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(WindowLeftGet(w, 0), 85);
  EXPECT_EQ(WindowTopGet(w, 0), 75);
  WindowClose(w, 0);
  ObjectRelease(w);
}

TEST_F(WindowPropertiesTest, FramesWithoutAThickBorderAreNotResizeable) {
  struct Row {
    int32_t frameType;
    RtBool resizeable;
  } const rows[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {7, 1}};
  for (const Row& row : rows) {
    RuntimeObject* w = NewTestWindow();
    WindowFrameTypeSet(w, 0, row.frameType);
    // Without a view there is no native style to inspect, so the answer has to come from the frame
    // type and still match the one given after the build.
    EXPECT_EQ(WindowResizeableGet(w, 0), row.resizeable) << "closed, frame " << row.frameType;
    WindowCreateView(w);
    EXPECT_EQ(WindowResizeableGet(w, 0), row.resizeable) << "open, frame " << row.frameType;
    WindowClose(w, 0);
    ObjectRelease(w);
  }
}

TEST_F(WindowPropertiesTest, FullScreenIsRequestedEnteredAndLeft) {
  RuntimeObject* w = NewTestWindow();
  // With no view yet, the request can only be remembered; WindowCreateView acts on it.
  WindowFullScreenSet(w, 0, 1);
  EXPECT_EQ(WindowFullScreenGet(w, 0), 1) << "requested while closed";
  WindowCreateView(w);
  ASSERT_EQ(WindowFullScreenGet(w, 0), 1) << "entered by the build";
  HWND h = WindowViewOf(w)->Handle();
  RECT r;
  GetWindowRect(h, &r);
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the structure's size is filled in first.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_TRUE(EqualRect(&r, &monitor.rcMonitor));
  EXPECT_EQ(GetWindowLongW(h, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_EQ(WindowResizeableGet(w, 0), 0) << "no frame to drag while full screen";

  WindowFullScreenSet(w, 0, 0);
  EXPECT_EQ(WindowFullScreenGet(w, 0), 0);
  EXPECT_NE(GetWindowLongW(h, GWL_STYLE) & WS_CAPTION, 0);
  // This test sets no bounds, so 40, 40, 320 and 200 are those NewTestWindow starts with. They
  // must survive the build going straight to full screen.
  EXPECT_EQ(WindowLeftGet(w, 0), 40) << "back where it was";
  EXPECT_EQ(WindowTopGet(w, 0), 40);
  EXPECT_EQ(WindowWidthGet(w, 0), 320);
  EXPECT_EQ(WindowHeightGet(w, 0), 200);
  WindowClose(w, 0);
  EXPECT_EQ(WindowFullScreenGet(w, 0), 0);
  ObjectRelease(w);
}

TEST_F(WindowPropertiesTest, TheMouseIsReadInClientCoordinates) {
  RuntimeObject* w = NewTestWindow();
  EXPECT_EQ(WindowMouseXGet(w, 0), 0) << "closed";
  WindowCreateView(w);
  // The cursor is shared by the whole desktop, so its position is saved here and put back after
  // the checks.
  POINT saved;
  GetCursorPos(&saved);
  // The client area starts at 40, 40 on the screen, so the cursor at 57, 49 reads as 17, 9 inside
  // the window.
  ASSERT_TRUE(SetCursorPos(40 + 17, 40 + 9));
  EXPECT_EQ(WindowMouseXGet(w, 0), 17);
  EXPECT_EQ(WindowMouseYGet(w, 0), 9);
  SetCursorPos(saved.x, saved.y);
  WindowClose(w, 0);
  ObjectRelease(w);
}

}  // namespace
