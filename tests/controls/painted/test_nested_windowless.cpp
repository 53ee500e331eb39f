// Controls without a native window of their own nested in a custom-drawn
// control lie under its window: its paint draws them (clipped to it, over
// its own drawing) and the window's paint does not; presses on its window
// reach them first, topmost first, as presses on the window reach the
// window's own; a change repaints them on the control's window; a handler
// that closes the control in the middle of a press is safe.
#include <windows.h>

#include <string>

#include "controls/container/control_container.h"
#include "controls/mouse/mouse_controls.h"
#include "controls/painted/painted_control.h"
#include "controls/shapes/shape_controls.h"
#include "graphics/objects/graphics_object.h"
#include "shell/painting/window_paint.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/shell/painting/rect_class.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

// Sends paints and real mouse messages to a canvas with controls nested in it, then checks pixels,
// update rectangles or a text log. The fixture builds the same controls for each test, and
// OpenNested gives them their peers; the fills differ, so a pixel's colour tells which control
// drew it. The event handlers are plain functions that see just their arguments, so they share the
// globals below: they append to g_log, and a test sets g_refuse or g_closeAt to change how they
// behave. Three of the tests close the window after each row, so the same controls get new peers
// for the next.
constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kYellow = 0xFFFF00,
                   kMagenta = 0xFF00FF, kWhite = 0xFFFFFF;

std::string g_log;
std::string g_refuse;      // the control whose down handler returns false
std::string g_closeAt;     // "down" or "drag": when the canvas closes
RuntimeObject* g_canvas = nullptr;

std::string NameOf(RuntimeObject* c) { return BytesOf(UserControlOf(c)->name); }
// The trailing space separates log entries, so an expected log ends with a space too.
std::string At(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
}
// Called from the handlers, so the canvas and the controls nested in it lose their peers while the
// code that raised the event is still on the stack. The phase is cleared before closing, so one
// setting closes the canvas once.
void CloseCanvasAt(const char* phase) {
  if (g_closeAt != phase) return;
  g_closeAt.clear();
  ControlPeerClose(g_canvas);
}
// The entry is logged before the possible close, so the log shows the handler ran even when it
// ends the press. The result 1 takes the press; 0 refuses it, and the next control under the point
// is tried.
int32_t Down(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".down" + At(x, y);
  CloseCanvasAt("down");
  return NameOf(c) == g_refuse ? 0 : 1;
}
int32_t Drag(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".drag" + At(x, y);
  CloseCanvasAt("drag");
  return 0;
}
int32_t Up(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".up" + At(x, y);
  return 0;
}
// Returns 1 so that the window takes the press and goes on to get its drag and up; the control
// handlers log a name in the same form, which lets one string show who got what.
int32_t WindowDown(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.down" + At(x, y);
  return 1;
}
int32_t WindowDrag(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.drag" + At(x, y);
  return 0;
}
int32_t WindowUp(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "window.up" + At(x, y);
  return 0;
}
// Fills the whole 80 x 60 canvas in its own coordinates. Since this covers the places of the
// nested controls, their colours survive only if they are drawn after this handler has run.
int32_t CanvasPaint(RuntimeObject*, RuntimeObject* g, RuntimeArray*) {
  GraphicsColourSet(g, 0, kBlue);
  GraphicsFillRect(g, 0, 0, 80, 60);
  return 0;
}

// Window coordinates: the canvas (20,30)-(100,90); in it a panel
// (30,40)-(70,70) holding an oval (40,45)-(60,65), a mouse area
// (75,35)-(95,45), a caption (30,75)-(60,85) and a square (90,80)-(120,110)
// that runs over the canvas's edge; on the window itself, beside the
// canvas, a square (130,30)-(150,50).
class NestedWindowlessTest : public ControlWindowTest {
 protected:
  // The class getters and the throwaway array of update rectangles come before the base set-up, so
  // whatever they create once and keep exists before the base class starts. The globals are
  // cleared as well, because they outlive a test and would carry a refusal or a close into the
  // next.
  void SetUp() override {
    AppControls();
    AppRectClass();
    GraphicsClassRefGet();
    const ShortRect r{0, 0, 1, 1};
    ObjectRelease(reinterpret_cast<RuntimeObject*>(PaintedControlUpdateRects(&r, 1)));
    g_log.clear();
    g_refuse.clear();
    g_closeAt.clear();
    ControlWindowTest::SetUp();
    SetWindowHandler(window_, kWindowEventMouseDown, (void*)&WindowDown);
    SetWindowHandler(window_, kWindowEventMouseDrag, (void*)&WindowDrag);
    SetWindowHandler(window_, kWindowEventMouseUp, (void*)&WindowUp);
    // The canvas comes first because the shapes below name it as their parent; the panel in turn
    // comes before the oval nested in it.
    canvas_ = NewTestControl(AppControls().canvas, "canvas", 20, 30, 80, 60);
    SetControlHandler(canvas_, kPaintedControl, kPaintedEventPaint, (void*)&CanvasPaint);
    SetControlHandler(canvas_, kPaintedControl, kPaintedEventMouseDown, (void*)&Down);
    SetControlHandler(canvas_, kPaintedControl, kPaintedEventMouseDrag, (void*)&Drag);
    SetControlHandler(canvas_, kPaintedControl, kPaintedEventMouseUp, (void*)&Up);
    Insert(canvas_);
    g_canvas = canvas_;
    panel_ = Shape(AppControls().bevelRect, kBevelRect, "panel", 30, 40, 40, 30, canvas_, kRed);
    oval_ = Shape(AppControls().oval, kOvalShape, "oval", 40, 45, 20, 20, panel_, kGreen);
    area_ = Shape(AppControls().mouseArea, kMouseArea, "area", 75, 35, 20, 10, canvas_, 0);
    caption_ = Shape(AppControls().textMouse, kTextMouse, "caption", 30, 75, 30, 10, canvas_, 0);
    edge_ = Shape(AppControls().bevelRect, kBevelRect, "edge", 90, 80, 30, 30, canvas_, kYellow);
    beside_ = Shape(AppControls().bevelRect, kBevelRect, "beside", 130, 30, 20, 20, nullptr,
                    kMagenta);
  }
  // A press that a failed check cut short may still hold the mouse, so the capture is dropped
  // first. The window closes before the base tears down what the fixture made.
  void TearDown() override {
    CapturePeerSet(nullptr);
    WindowClose(window_, 1);
    g_canvas = nullptr;
    ControlWindowTest::TearDown();
  }
  // Makes, wires and inserts one control. A null parent leaves it directly on the window. The
  // handlers are set under the control's own class id, and the fill is used just for ovals and
  // bevel rectangles, so the 0 passed for the mouse area and the caption has no effect.
  RuntimeObject* Shape(RuntimeClass* cls, ControlClassId id, const char* name, int32_t left,
                       int32_t top, int32_t width, int32_t height, RuntimeObject* parent,
                       uint32_t fill) {
    RuntimeObject* c = NewTestControl(cls, name, left, top, width, height);
    // The parent is set before the window opens, since the peers take their nesting from it:
    // OpenNested checks that the oval's peer has the panel's peer as its parent.
    UserControlOf(c)->parent = parent;
    if (id == kOvalShape) OvalFillColourSet(c, 0, fill);
    if (id == kBevelRect) BevelRectFillColourSet(c, 0, fill);
    SetControlHandler(c, id, kMouseEventDown, (void*)&Down);
    SetControlHandler(c, id, kMouseEventDrag, (void*)&Drag);
    SetControlHandler(c, id, kMouseEventUp, (void*)&Up);
    return Insert(c);
  }
  static ControlPeer* PeerOf(RuntimeObject* c) { return UserControlOf(c)->peer; }
  // Null both for a closed control and for a peer of another type, so callers check the result or
  // have opened the window first.
  static PaintedControlView* CanvasPeer(RuntimeObject* c) {
    return dynamic_cast<PaintedControlView*>(PeerOf(c));
  }
  // Opens the window and checks the nesting the tests rely on; the
  // canvas's native window, or null.
  HWND OpenNested() {
    // The checks here are EXPECTs followed by a plain return, because an ASSERT cannot leave a
    // function that returns a value. Callers assert on the handle instead.
    if (!Open()) return nullptr;
    PaintedControlView* canvas = CanvasPeer(canvas_);
    EXPECT_NE(canvas, nullptr);
    if (!canvas || !canvas->Handle()) return nullptr;
    EXPECT_EQ(PeerOf(panel_)->parent, canvas);
    EXPECT_EQ(PeerOf(oval_)->parent, PeerOf(panel_));
    EXPECT_EQ(PeerOf(beside_)->parent, nullptr);
    return canvas->Handle();
  }
  RuntimeObject *canvas_ = nullptr, *panel_ = nullptr, *oval_ = nullptr, *area_ = nullptr,
                *caption_ = nullptr, *edge_ = nullptr, *beside_ = nullptr;
};

TEST_F(NestedWindowlessTest, TheCanvasDrawsItsNestedControlsClippedOverItsOwnAndTheWindowDoesNot) {
  struct Row {
    bool transparent;
    const char* why;
  } const rows[] = {
      {false, "opaque: through the offscreen picture"},
      {true, "transparent: straight onto the surface"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Set before opening, while the control has no peer. The erased background stays on in both
    // rows, so transparency alone picks the path.
    PaintedControlOf(canvas_)->transparent = row.transparent;
    PaintedControlOf(canvas_)->eraseBackground = 1;
    HWND native = OpenNested();
    ASSERT_NE(native, nullptr);

    PicturePtr surface = MakePicture(160, 120);
    ContextPtr ctx(surface->PictureContextNew());
    // The update rectangle is in window coordinates, like the peer's bounds: (20,30)-(100,90). The
    // picture stands for the window's surface, so the points checked below are window points as
    // well.
    const ShortRect update = CanvasPeer(canvas_)->bounds;
    CanvasPeer(canvas_)->PaintInto(ctx.get(), &update, 1);
    ctx->DrawEnd();
    EXPECT_EQ(PixelAt(surface.get(), 25, 35), kBlue) << "the canvas's own drawing under them";
    EXPECT_EQ(PixelAt(surface.get(), 32, 42), kRed) << "the panel at its place";
    EXPECT_EQ(PixelAt(surface.get(), 50, 55), kGreen) << "the oval nested in the panel, over it";
    // The yellow square spans (90,80)-(120,110), but the canvas ends at (100,90), which leaves 10
    // x 10 pixels. Comparing the full pixel set also catches yellow drawn elsewhere.
    EXPECT_EQ(PixelsOf(surface.get(), kYellow), RectPixels(90, 80, 100, 90))
        << "clipped to the canvas";
    EXPECT_EQ(PixelsOf(surface.get(), kWhite).size(), size_t(160 * 120 - 80 * 60))
        << "nothing outside the canvas: the square beside it is the window's";

    PicturePtr window = MakePicture(160, 120);
    ContextPtr windowCtx(window->PictureContextNew());
    // A fresh picture that gets the window's own pass alone. Of 160 x 120 pixels only the 20 x 20
    // square beside the canvas may lose its white; a panel or oval drawn here would lower the
    // count.
    WindowlessControlsDraw(window_, windowCtx.get());
    windowCtx->DrawEnd();
    EXPECT_EQ(PixelsOf(window.get(), kMagenta), RectPixels(130, 30, 150, 50))
        << "the window draws its own";
    EXPECT_EQ(PixelsOf(window.get(), kWhite).size(), size_t(160 * 120 - 20 * 20))
        << "but not a second time those under the canvas's window";

    // The real message: the oval's centre on the canvas's own window.
    InvalidateRect(native, nullptr, FALSE);
    // UpdateWindow sends the paint message at once instead of leaving it to the queue, so the
    // pixels can be read on the next lines.
    UpdateWindow(native);
    HDC probe = GetDC(native);
    // Client points now: (30,25) plus the canvas's origin (20,30) is window point (50,55), the
    // oval's centre. Point (5,5) lies left of and above the panel, where the canvas's own blue
    // shows.
    EXPECT_EQ(GetPixel(probe, 30, 25), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(probe, 5, 5), RGB(0, 0, 255));
    ReleaseDC(native, probe);
    WindowClose(window_, 1);
  }
}

TEST_F(NestedWindowlessTest, PressesOnTheCanvasReachItsTopmostNestedControlThatTakesThem) {
  struct Row {
    bool onView;  // else the messages go to the canvas's window
    const char* refuse;
    int32_t x, y;  // client point of the window the messages go to
    const char* log;
    const char* why;
  } const rows[] = {
      {false, "", 30, 25, "oval.down(10,10) oval.drag(180,185) oval.up(-20,-15) ",
       "the oval, two levels down, lies on top; the rest of the press follows it"},
      {false, "oval", 30, 25,
       "oval.down(10,10) panel.down(20,15) panel.drag(190,190) panel.up(-10,-10) ",
       "refused: on to the panel beneath"},
      {false, "", 12, 12, "panel.down(2,2) panel.drag(190,190) panel.up(-10,-10) ",
       "the panel beside its oval"},
      {false, "", 60, 8, "area.down(80,38) area.drag(145,195) area.up(-55,-5) ",
       "a mouse area: its down as delivered, in window coordinates"},
      {false, "", 75, 55, "edge.down(5,5) edge.drag(130,150) edge.up(-70,-50) ",
       "the part of the square inside the canvas"},
      {false, "", 5, 5, "canvas.down(5,5) canvas.drag(200,200) canvas.up(0,0) ",
       "beside them: the canvas's own press, in its coordinates"},
      {false, "edge", 75, 55,
       "edge.down(5,5) canvas.down(75,55) canvas.drag(200,200) canvas.up(0,0) ",
       "refused by the only control under the point: the canvas's own"},
      {true, "", 50, 55, "window.down(50,55) window.drag(200,200) window.up(0,0) ",
       "a press the window itself gets never reaches the controls under the canvas's window"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    g_log.clear();
    g_refuse = row.refuse;
    HWND canvas = OpenNested();
    ASSERT_NE(canvas, nullptr);
    HWND target = row.onView ? WindowViewOf(window_)->Handle() : canvas;
    // For the first row the client point (30,25) is window point (50,55), and less the oval's
    // corner (40,45) that gives oval.down(10,10).
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, row.y));
    EXPECT_EQ(GetCapture(), target) << "the window pressed holds the mouse";
    // Far outside the 80 x 60 canvas, so the drag must follow the control that took the press and
    // not whatever lies under the pointer. For the oval, 200+20-40 is 180 and 200+30-45 is 185.
    SendMessageW(target, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 200));
    SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    EXPECT_EQ(g_log, row.log);
    EXPECT_EQ(GetCapture(), nullptr) << "released with the button";
    g_log.clear();
    // A move without the button after the release: an entry here would mean that the control still
    // tracks the mouse.
    SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(g_log, "") << "the press is over";
    WindowClose(window_, 1);
  }
}

TEST_F(NestedWindowlessTest, ANestedHandlerThatClosesTheCanvasMidPressEndsThePressSafely) {
  struct Row {
    const char* phase;
    const char* log;
  } const rows[] = {
      {"down", "oval.down(10,10) "},
      {"drag", "oval.down(10,10) oval.drag(180,185) "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phase);
    g_log.clear();
    HWND canvas = OpenNested();
    ASSERT_NE(canvas, nullptr);
    // Armed after opening, just before the press, so the close happens inside the oval's handler
    // while the canvas's window is still handling the message.
    g_closeAt = row.phase;
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 25));
    // If the down handler closed the canvas, its window handle is dead by now and Windows delivers
    // neither this message nor the next. In the drag row this one closes it, and the up is lost.
    SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 200));
    SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    EXPECT_EQ(g_log, row.log);
    // Control objects outlive their peers, so the closed state is read through the control and not
    // through a peer pointer kept from before.
    EXPECT_EQ(PeerOf(canvas_), nullptr);
    EXPECT_FALSE(IsWindow(canvas));
    EXPECT_EQ(GetCapture(), nullptr);
    WindowClose(window_, 1);
  }
}

TEST_F(NestedWindowlessTest, AChangeToANestedControlRepaintsItOnTheCanvasWindow) {
  HWND canvas = OpenNested();
  ASSERT_NE(canvas, nullptr);
  HWND view = WindowViewOf(window_)->Handle();
  struct Row {
    void (*change)(RuntimeObject*);
    RuntimeObject* control;
    // A RECT lists left, top, right, bottom, while the ShortRects elsewhere start with top. The
    // oval at window (40,45)-(60,65) less the canvas's origin (20,30) gives (20,15)-(40,35).
    RECT expected;  // in the canvas's client coordinates
    const char* why;
  } const rows[] = {
      {[](RuntimeObject* c) { OvalFillColourSet(c, 0, kBlue); }, oval_, {20, 15, 40, 35},
       "a shape"},
      {[](RuntimeObject* c) {
         Str text(NewAscii("x"));
         TextMouseCaptionSet(c, 0, text.get());
       },
       caption_, {10, 45, 40, 55}, "a caption"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Clears what opening or the previous row left to repaint in both windows, so the rectangle
    // read below comes from this change alone.
    ValidateRect(canvas, nullptr);
    ValidateRect(view, nullptr);
    row.change(row.control);
    RECT got{};
    // No message is dispatched between the change and this call, so the invalid area is still
    // pending and can be read without painting.
    EXPECT_TRUE(GetUpdateRect(canvas, &got, FALSE));
    EXPECT_EQ(got.left, row.expected.left);
    EXPECT_EQ(got.top, row.expected.top);
    EXPECT_EQ(got.right, row.expected.right);
    EXPECT_EQ(got.bottom, row.expected.bottom);
    EXPECT_FALSE(GetUpdateRect(view, nullptr, FALSE)) << "not the window beneath";
  }
}

}  // namespace
