// Presses on controls without a native window, through real messages to
// the window procedure: the topmost shown control under the point that
// takes the press gets the drags and the release wherever they fall, with
// the control-relative points (raw for the mouse area's down); a press no
// control takes reaches the window; handlers that close the window or
// their control mid-press end the press safely.
#include <windows.h>

#include <string>

#include "controls/container/control_container.h"
#include "controls/mouse/mouse_controls.h"
#include "controls/shapes/shape_controls.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/harness.h"

namespace {

std::string g_log;
bool g_downActive = true;  // MouseDownActive was set in every down handler
// Per-handler answers and victims, by control name ("" = none).
std::string g_refuse;       // the control whose down handler returns false
std::string g_closeAt;      // "down", "drag" or "up": when the victim closes
RuntimeObject* g_victimWindow = nullptr;
RuntimeObject* g_victimControl = nullptr;

std::string NameOf(RuntimeObject* c) { return BytesOf(UserControlOf(c)->name); }
std::string At(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

void CloseVictimsAt(const char* phase) {
  if (g_closeAt != phase) return;
  g_closeAt.clear();
  if (RuntimeObject* c = g_victimControl) {
    g_victimControl = nullptr;
    WindowChildControlsClose(c);
  }
  if (RuntimeObject* w = g_victimWindow) {
    g_victimWindow = nullptr;
    WindowClose(w, 0);
  }
}

int32_t Down(RuntimeObject* c, int32_t x, int32_t y) {
  if (!MouseDownActive) g_downActive = false;
  g_log += NameOf(c) + ".down" + At(x, y) + " ";
  CloseVictimsAt("down");
  return NameOf(c) == g_refuse ? 0 : 1;
}
int32_t Drag(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".drag" + At(x, y) + " ";
  CloseVictimsAt("drag");
  return 0;
}
int32_t Up(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".up" + At(x, y) + " ";
  CloseVictimsAt("up");
  return 0;
}
int32_t WindowDown(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.down" + At(x, y) + " ";
  return 1;
}
int32_t WindowDrag(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.drag" + At(x, y) + " ";
  return 0;
}
int32_t WindowUp(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.up" + At(x, y) + " ";
  return 0;
}
int32_t WindowMove(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.move" + At(x, y) + " ";
  return 0;
}

// The window: a bevelled panel (10,10)-(90,90) holding an oval
// (20,20)-(60,50); a line (100,10)-(160,70) beside it; a mouse area
// (200,10)-(260,50) and a caption (200,80)-(260,100).
class WindowlessPressTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    g_log.clear();
    g_downActive = true;
    g_refuse.clear();
    g_closeAt.clear();
    g_victimWindow = g_victimControl = nullptr;
    ControlWindowTest::SetUp();
    SetWindowHandler(window_, kWindowEventMouseDown, (void*)&WindowDown);
    SetWindowHandler(window_, kWindowEventMouseDrag, (void*)&WindowDrag);
    SetWindowHandler(window_, kWindowEventMouseUp, (void*)&WindowUp);
    SetWindowHandler(window_, kWindowEventMouseMove, (void*)&WindowMove);
    panel_ = Add(AppControls().bevelRect, kBevelRect, "panel", 10, 10, 80, 80);
    oval_ = Add(AppControls().oval, kOvalShape, "oval", 20, 20, 40, 30, panel_);
    line_ = Add(AppControls().line, kLineShape, "line", 0, 0, 0, 0);
    LineEndpointSet(line_, 0, 100);
    LineEndpointSet(line_, 1, 160);
    LineEndpointSet(line_, 2, 10);
    LineEndpointSet(line_, 3, 70);
    area_ = Add(AppControls().mouseArea, kMouseArea, "area", 200, 10, 60, 40);
    caption_ = Add(AppControls().textMouse, kTextMouse, "caption", 200, 80, 60, 20);
  }
  RuntimeObject* Add(RuntimeClass* cls, ControlClassId id, const char* name, int32_t left,
                     int32_t top, int32_t width, int32_t height, RuntimeObject* parent = nullptr) {
    RuntimeObject* c = NewTestControl(cls, name, left, top, width, height);
    UserControlOf(c)->parent = parent;
    SetControlHandler(c, id, kMouseEventDown, (void*)&Down);
    SetControlHandler(c, id, kMouseEventDrag, (void*)&Drag);
    SetControlHandler(c, id, kMouseEventUp, (void*)&Up);
    return Insert(c);
  }
  static ControlPeer* PeerOf(RuntimeObject* c) { return UserControlOf(c)->peer; }
  // Press at (x, y), drag to (300, 300) (outside every control), release at (5, 5).
  static void PressDragRelease(HWND hwnd, int32_t x, int32_t y) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 300));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  RuntimeObject *panel_ = nullptr, *oval_ = nullptr, *line_ = nullptr, *area_ = nullptr,
                *caption_ = nullptr;
};

TEST_F(WindowlessPressTest, ThePressReachesTheTopmostControlThatTakesItAndItKeepsTheRest) {
  enum Change { kNone, kOvalRefuses, kOvalDisabled, kOvalHidden, kLineDisabled };
  struct Row {
    Change change;
    int32_t x, y;
    const char* log;
    const char* why;
  } const rows[] = {
      {kNone, 30, 30, "oval.down(10,10) oval.drag(280,280) oval.up(-15,-15) ",
       "the nested oval is on top of its panel; drags and the release follow it outside"},
      {kOvalRefuses, 30, 30,
       "oval.down(10,10) panel.down(20,20) panel.drag(290,290) panel.up(-5,-5) ",
       "a refused press goes on to the control beneath"},
      {kOvalDisabled, 30, 30, "panel.down(20,20) panel.drag(290,290) panel.up(-5,-5) ",
       "a disabled oval is passed over"},
      {kOvalHidden, 30, 30, "panel.down(20,20) panel.drag(290,290) panel.up(-5,-5) ",
       "a hidden oval is passed over"},
      {kNone, 85, 85, "panel.down(75,75) panel.drag(290,290) panel.up(-5,-5) ",
       "the panel outside its oval"},
      {kNone, 130, 42, "line.down(30,32) line.drag(200,290) line.up(-95,-5) ",
       "near the line: squared distance 2"},
      {kLineDisabled, 130, 42, "line.down(30,32) line.drag(200,290) line.up(-95,-5) ",
       "a disabled line still takes its presses"},
      {kNone, 110, 65, "window.down(110,65) window.drag(300,300) window.up(5,5) ",
       "inside the line's bounds but far from it: the window's"},
      {kNone, 210, 25, "area.down(210,25) area.drag(100,290) area.up(-195,-5) ",
       "the area's down is raw, its drag and up relative"},
      {kNone, 205, 85, "caption.down(5,5) caption.drag(100,220) caption.up(-195,-75) ",
       "the caption's points are all relative"},
      {kNone, 300, 150, "window.down(300,150) window.drag(300,300) window.up(5,5) ",
       "outside every control"},
  };
  for (const Row& r : rows) {
    g_log.clear();
    g_refuse = r.change == kOvalRefuses ? "oval" : "";
    UserControlOf(oval_)->enabled = r.change != kOvalDisabled;
    UserControlOf(oval_)->visible = r.change != kOvalHidden;
    UserControlOf(line_)->enabled = r.change != kLineDisabled;
    HWND hwnd = Open();
    ASSERT_NE(hwnd, nullptr) << r.why;
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.x, r.y));
    EXPECT_EQ(GetCapture(), hwnd) << r.why << ": the view holds the mouse during the press";
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 300));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(g_log, r.log) << r.why;
    EXPECT_EQ(GetCapture(), nullptr) << r.why << ": released with the button";
    // The press is over: the next move is an ordinary one.
    g_log.clear();
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(300, 301));
    EXPECT_EQ(g_log, "window.move(300,301) ") << r.why;
    WindowClose(window_, 1);
  }
  EXPECT_TRUE(g_downActive) << "every down handler ran with MouseDownActive set";
  EXPECT_EQ(MouseDownActive, 0);
}

TEST_F(WindowlessPressTest, HandlersThatCloseTheWindowOrTheirControlMidPressEndItSafely) {
  struct Row {
    const char* phase;  // when the victim closes
    bool closeWindow;   // else the oval
    const char* log;
    const char* why;
  } const rows[] = {
      {"down", true, "oval.down(10,10) ", "the window goes in the down handler"},
      {"drag", true, "oval.down(10,10) oval.drag(280,280) ", "the window goes in a drag"},
      {"down", false, "oval.down(10,10) window.move(300,300) window.up(5,5) ",
       "the oval goes in its down handler: no press is held, the rest is the window's"},
      {"drag", false, "oval.down(10,10) oval.drag(280,280) ",
       "the oval goes in its drag: the release still ends the press"},
      {"up", false, "oval.down(10,10) oval.drag(280,280) oval.up(-15,-15) ",
       "the oval goes in its release"},
  };
  for (const Row& r : rows) {
    g_log.clear();
    HWND hwnd = Open();
    ASSERT_NE(hwnd, nullptr) << r.why;
    g_closeAt = r.phase;
    (r.closeWindow ? g_victimWindow : g_victimControl) = r.closeWindow ? window_ : oval_;
    PressDragRelease(hwnd, 30, 30);
    EXPECT_EQ(g_log, r.log) << r.why;
    EXPECT_EQ(GetCapture(), nullptr) << r.why;
    EXPECT_EQ(IsWindow(hwnd) != FALSE, !r.closeWindow) << r.why;
    if (!r.closeWindow) {
      EXPECT_EQ(PeerOf(oval_), nullptr) << r.why;
      // The press is over and the oval gone: the panel takes the next one.
      g_log.clear();
      PressDragRelease(hwnd, 30, 30);
      EXPECT_EQ(g_log, "panel.down(20,20) panel.drag(290,290) panel.up(-5,-5) ") << r.why;
    }
    WindowClose(window_, 1);
    // Closing a control takes it out of its window: it comes back for the next row.
    if (!r.closeWindow) WindowControlInsert(window_, oval_);
  }
}

}  // namespace
