// The shape controls: the line's bounds and hit test (a zero-length line
// included), presses by shape and enabled state, and their pixels (a thin
// line's inclusive end, the walk of squares of a thick one, a bevel whose
// negative width draws as its absolute value).
#include <windows.h>

#include <cmath>
#include <string>

#include "controls/container/control_container.h"
#include "controls/shapes/shape_controls.h"
#include "graphics/objects/graphics_object.h"
#include "shell/painting/window_paint.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

// Drives line, oval and bevel shapes the way a running program would and checks what they report
// and paint. A test adds controls to a window, sets their properties, and opens the window with
// WindowCreateView; from then on PeerOf finds the peer that takes presses, new bounds and drawing.
// Presses go through the Down handler into this log, which is shared by the whole program and so
// is cleared before use. Painting goes into a picture in memory, whose pixels are read back once
// DrawEnd has been called on its context.
std::string g_log;
// Each entry ends in a comma, so a press reported twice shows as two entries and fails the
// comparison. The coordinates are the ones the control passes on, relative to its corner: a press
// at (15, 15) on an oval placed at (10, 10) logs "down(5,5),".
int32_t Down(RuntimeObject*, int32_t x, int32_t y) {
  g_log += "down(" + std::to_string(x) + "," + std::to_string(y) + "),";
  return 1;
}

class ShapeControlsTest : public ControlWindowTest {
 protected:
  // The control classes are built before the base SetUp for the same reason as the graphics class:
  // what outlives a test must not appear as its leftover. The log is global, so text from an
  // earlier test has to go as well.
  void SetUp() override {
    AppControls();
    GraphicsClassRefGet();  // resolved once per program, before the counts
    g_log.clear();
    ControlWindowTest::SetUp();
  }
  void TearDown() override {
    // No press is left held, and the window closes as when quitting (no
    // refusal), before the common teardown.
    CapturePeerSet(nullptr);
    WindowClose(window_, 1);
    ControlWindowTest::TearDown();
  }
  // The name is numbered by how many controls the fixture holds already, "s0" when there are none,
  // which keeps names within one window apart.
  RuntimeObject* Add(RuntimeClass* cls, ControlClassId id, int32_t left, int32_t top,
                     int32_t width, int32_t height) {
    RuntimeObject* c = NewTestControl(cls, ("s" + std::to_string(controls_.size())).c_str(), left,
                                      top, width, height);
    // The cast removes the compiler's check of the signature: Down must keep the parameters and
    // return type with which the mouse-down event is called.
    SetControlHandler(c, id, kMouseEventDown, reinterpret_cast<void*>(&Down));
    return Insert(c);
  }
  // The arguments come as two points, but the endpoint indices run x1, x2, y1, y2, so index 1 is
  // the second x and index 2 the first y. The control is added with an empty rectangle because a
  // line gets its place from its endpoints and border width.
  RuntimeObject* Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) {
    RuntimeObject* c = Add(AppControls().line, kLineShape, 0, 0, 0, 0);
    LineBorderWidthSet(c, 0, w);
    LineEndpointSet(c, 0, x1);
    LineEndpointSet(c, 1, x2);
    LineEndpointSet(c, 2, y1);
    LineEndpointSet(c, 3, y2);
    return c;
  }
  // Null until the window has been opened, and also when the peer is not a shape's, so call it
  // only after WindowCreateView.
  static ShapePeer* PeerOf(RuntimeObject* c) { return dynamic_cast<ShapePeer*>(UserControlOf(c)->peer); }
  // Paints one control by itself, without the window's own paint. The control keeps its window
  // coordinates in the picture, so width and height must reach past its right and bottom edges,
  // not just match its size.
  PicturePtr Draw(RuntimeObject* c, int32_t width, int32_t height) {
    PicturePtr p = MakePicture(width, height);
    ContextPtr ctx(p->PictureContextNew());
    PeerOf(c)->Draw(ctx.get());
    ctx->DrawEnd();
    return p;
  }
};

TEST_F(ShapeControlsTest, LineBoundsHoldTheLineAndItsBorderInEveryDirection) {
  // The smaller coordinate moves back by w / 2 in whole numbers and the larger one forward by the
  // rest of w. For w 3 over x 10 to 50, that is 10 - 1 = 9 and 50 + 2 = 52. The right and bottom
  // edges are exclusive, which is why w 1 already ends at 51.
  struct Row {
    int32_t x1, x2, y1, y2, w;
    ShortRect bounds;  // top, left, bottom, right
    const char* why;
  } const rows[] = {
      {10, 50, 20, 30, 1, {20, 10, 31, 51}, "w 1: one past the far corner"},
      {50, 10, 30, 20, 1, {20, 10, 31, 51}, "the other direction, the same bounds"},
      {10, 50, 20, 30, 2, {19, 9, 31, 51}, "w 2: half before, half after"},
      {10, 50, 30, 20, 3, {19, 9, 32, 52}, "w 3: 1 before, 2 after"},
      {5, 5, 5, 5, 0, {5, 5, 5, 5}, "w 0 around a point"},
  };
  for (const Row& r : rows) {
    const ShortRect b = LineBoundsFromEndpoints(r.x1, r.x2, r.y1, r.y2, r.w);
    EXPECT_EQ(b.top, r.bounds.top) << r.why;
    EXPECT_EQ(b.left, r.bounds.left) << r.why;
    EXPECT_EQ(b.bottom, r.bounds.bottom) << r.why;
    EXPECT_EQ(b.right, r.bounds.right) << r.why;
  }
}

TEST_F(ShapeControlsTest, PressesAreTakenByHitTestAndEnabledStateAsEachShapeSays) {
  enum Kind { kDiagonal, kZeroLength, kOval, kBevel };
  // The rows close in on the reach of a line from both sides. (24, 17) is 7 / sqrt 2, about 4.95,
  // from the diagonal and (25, 15) is about 7.07; around the single point, 5 is still taken and 6
  // is not. Enabled state matters to the oval and the bevel but not to the line.
  struct Row {
    Kind kind;
    bool enabled;
    int32_t x, y;
    bool taken;
    const char* log;
    const char* why;
  } const rows[] = {
      // The diagonal runs (0, 0) to (40, 40); (x, y) off it by d is d / sqrt 2 on each axis.
      {kDiagonal, true, 20 + 4, 20 - 3, true, "down(24,17),", "5 pixels from the line: taken"},
      {kDiagonal, true, 20 + 5, 20 - 5, false, "", "7 pixels from the line: not taken"},
      {kDiagonal, false, 20, 20, true, "down(20,20),", "a disabled line still reports presses"},
      {kZeroLength, true, 30, 30, true, "down(0,0),", "a line of no length: on its point"},
      {kZeroLength, true, 35, 30, true, "down(5,0),", "5 pixels from its point"},
      {kZeroLength, true, 36, 30, false, "", "6 pixels from its point: not taken"},
      {kOval, true, 15, 15, true, "down(5,5),", "an oval: relative to its corner"},
      {kOval, false, 15, 15, false, "", "a disabled oval ignores presses"},
      {kBevel, false, 15, 15, false, "", "a disabled bevel too"},
  };
  // The same window is opened and closed once per row. The press is handed directly to this row's
  // peer, so shapes added by earlier rows cannot take it.
  for (const Row& row : rows) {
    g_log.clear();
    RuntimeObject* c = nullptr;
    switch (row.kind) {
      case kDiagonal: c = Line(0, 0, 40, 40, 1); break;
      case kZeroLength: c = Line(30, 30, 30, 30, 1); break;
      case kOval: c = Add(AppControls().oval, kOvalShape, 10, 10, 30, 20); break;
      case kBevel: c = Add(AppControls().bevelRect, kBevelRect, 10, 10, 30, 20); break;
    }
    WindowCreateView(window_);
    ShapePeer* peer = PeerOf(c);
    ASSERT_NE(peer, nullptr) << row.why;
    // The state is applied to the peer, so this has to follow the opening of the window; 5 is used
    // for the enabled rows and 6 for the disabled ones.
    peer->StateApply(row.enabled ? 5 : 6);
    EXPECT_EQ(peer->MouseDownAt(row.x, row.y, 0), row.taken) << row.why;
    EXPECT_EQ(g_log, row.log) << row.why;
    // Checked in both directions: a refused press must leave the capture alone, which works
    // because the previous row ended with none.
    EXPECT_EQ(CapturePeer() == peer, row.taken) << row.why << ": a taken press tracks";
    // The capture must be dropped before the window closes, or it would still name a peer of a
    // closed window and spoil the next row's check.
    CapturePeerSet(nullptr);
    WindowClose(window_, 1);
  }
  // Projecting onto a line of no length divides by its squared length, 0 / 0 here, which is NaN.
  // Comparisons such as "less than" are false for NaN, so the hit test would go wrong without any
  // sign of it.
  EXPECT_FALSE(std::isnan(LineSquaredDistance(3, 3, 3, 3, 3, 3)));
}

TEST_F(ShapeControlsTest, LinesDrawTheirPixelsThinAndAsAWalkOfSquares) {
  RuntimeObject* vertical = Line(10, 10, 10, 50, 1);
  LineColourSet(vertical, 0, 0xFF0000);
  RuntimeObject* thick = Line(0, 0, 100, 10, 3);
  LineColourSet(thick, 0, 0x0000FF);
  WindowCreateView(window_);

  // The expected rectangle has exclusive right and bottom edges: one pixel wide and 51 - 10 = 41
  // high, one more than the difference of the endpoints.
  PicturePtr thin = Draw(vertical, 30, 60);
  EXPECT_EQ(PixelsOf(thin.get(), 0xFF0000), RectPixels(10, 10, 11, 51))
      << "(10,10) to (10,50), both ends included";

  PicturePtr walk = Draw(thick, 110, 20);
  PixelSet squares;
  // Squares of side 3 start at each third x up to 100, so k runs from 0 to 33. The last one starts
  // at x 99 and y int(9.9) = 9 and covers x 99 to 101, past the endpoint; the picture is 110 wide
  // to hold it.
  for (int k = 0; k * 3 <= 100; ++k) {
    // The line rises 10 over 100, hence 0.3 for a step of 3. The tiny addition keeps a product
    // that rounding left just under a whole number from being cut to the one below, so k 10 gives
    // 3.
    const int32_t x = 3 * k, y = int32_t(0.3 * k + 1e-9);
    for (const auto& p : RectPixels(x, y, x + 3, y + 3)) squares.insert(p);
  }
  // The two difference sets only feed the failure message; the equality of the whole sets decides.
  PixelSet got = PixelsOf(walk.get(), 0x0000FF), missing, extra;
  for (const auto& p : squares) if (!got.count(p)) missing.insert(p);
  for (const auto& p : got) if (!squares.count(p)) extra.insert(p);
  EXPECT_EQ(got, squares) << "x by 3, y by 0.3 per square; missing " << Describe(missing)
                          << " extra " << Describe(extra);
}

TEST_F(ShapeControlsTest, ABevelOfNegativeWidthDrawsAsItsAbsoluteValue) {
  RuntimeObject* a = Add(AppControls().bevelRect, kBevelRect, 2, 2, 20, 14);
  RuntimeObject* b = Add(AppControls().bevelRect, kBevelRect, 2, 2, 20, 14);
  // Both get the same place and colours, so the sign of the bevel width is the only difference
  // left between them.
  for (RuntimeObject* c : {a, b}) {
    BevelRectFillColourSet(c, 0, 0x00FF00);
    BevelRectHighlightColourSet(c, 0, 0xFFFF00);
    BevelRectShadowColourSet(c, 0, 0x000080);
  }
  BevelRectBevelWidthSet(a, 0, 2);
  BevelRectBevelWidthSet(b, 0, -2);
  WindowCreateView(window_);
  PicturePtr pa = Draw(a, 30, 20), pb = Draw(b, 30, 20);
  // The rectangle spans (2, 2) to (22, 16), and 2 off each side leaves (4, 4) to (20, 14). This
  // and the two corner checks below are needed because the comparison of a with b would also hold
  // if neither drew anything.
  EXPECT_EQ(PixelsOf(pa.get(), 0x00FF00), RectPixels(4, 4, 20, 14)) << "fill inset by 2";
  for (uint32_t colour : {0x00FF00u, 0xFFFF00u, 0x000080u})
    EXPECT_EQ(PixelsOf(pa.get(), colour), PixelsOf(pb.get(), colour)) << std::hex << colour;
  EXPECT_TRUE(PixelsOf(pa.get(), 0xFFFF00).count({2, 2})) << "highlight at the top-left";
  EXPECT_TRUE(PixelsOf(pa.get(), 0x000080).count({21, 15})) << "shadow at the bottom-right";
}

TEST_F(ShapeControlsTest, TheLinesEndpointsFollowNewBoundsInTheirDirection) {
  RuntimeObject* c = Line(50, 10, 30, 20, 1);  // from the top right down to the left
  WindowCreateView(window_);
  // The order is top, left, bottom, right: x from 200 to 260 and y from 100 to 140. The rectangle
  // is the span of the endpoints, and the peer's own bounds then add the border, so 260 becomes
  // 261.
  const ShortRect r{100, 200, 140, 260};
  PeerOf(c)->BoundsSet(&r);
  EXPECT_EQ(LineEndpointGet(c, 0), 260) << "x1 was the right end";
  EXPECT_EQ(LineEndpointGet(c, 1), 200);
  EXPECT_EQ(LineEndpointGet(c, 2), 100) << "y1 was the top end";
  EXPECT_EQ(LineEndpointGet(c, 3), 140);
  EXPECT_EQ(PeerOf(c)->bounds.right, 261) << "grown by one at right and bottom";
  EXPECT_EQ(PeerOf(c)->bounds.bottom, 141);
}

TEST_F(ShapeControlsTest, TheWindowDrawsItsShapesOverItsOwnPaint) {
  RuntimeObject* oval = Add(AppControls().oval, kOvalShape, 10, 10, 20, 20);
  OvalFillColourSet(oval, 0, 0x00FF00);
  RuntimeObject* hidden = Add(AppControls().bevelRect, kBevelRect, 0, 0, 40, 40);
  BevelRectFillColourSet(hidden, 0, 0xFF0000);
  WindowCreateView(window_);
  HWND view = UserWindowOf(window_)->view->Handle();
  // Opening may leave the view waiting for a paint. Clearing that first makes the update rectangle
  // read below the result of the hiding alone.
  ValidateRect(view, nullptr);
  // State 8 hides the shape. It covers (0, 0) to (40, 40) while the oval ends at 30, so an update
  // rectangle reaching 40 can only come from the hidden one.
  PeerOf(hidden)->StateApply(8);
  RECT dirty{};
  GetUpdateRect(view, &dirty, FALSE);
  EXPECT_EQ(dirty.right, 40) << "hiding a shape repaints where it was";
  EXPECT_EQ(dirty.bottom, 40);
  PicturePtr surface = MakePicture(40, 40);
  ContextPtr ctx(surface->PictureContextNew());
  WindowPaintRaise(window_, ctx.get(), nullptr, 0);
  ctx->DrawEnd();
  EXPECT_EQ(PixelAt(surface.get(), 20, 20), 0x00FF00u) << "the oval's fill at its centre";
  // (10, 10) is inside the oval's rectangle but outside its curve. White there also shows that the
  // hidden bevel, which would cover this point, left no paint.
  EXPECT_EQ(PixelAt(surface.get(), 10, 10), 0xFFFFFFu) << "its corner is not its figure";
  EXPECT_TRUE(PixelsOf(surface.get(), 0xFF0000).empty()) << "a hidden shape is not drawn";
}

TEST_F(ShapeControlsTest, AControlDrawsIntoAGraphicsObjectAtThePointWhateverTheObjectsOrigin) {
  RuntimeObject* oval = Add(AppControls().oval, kOvalShape, 100, 100, 10, 10);
  OvalFillColourSet(oval, 0, 0x00FF00);
  RuntimeObject* empty = Add(AppControls().oval, kOvalShape, 0, 0, 0, 10);
  OvalFillColourSet(empty, 0, 0xFF0000);
  WindowCreateView(window_);
  // The oval is 10 wide and high, so drawn at (5, 7) its centre is (10, 12). An origin left
  // uncorrected would move it 10 across, to either side, and (10, 12) would then lie outside it.
  struct Row {
    int32_t originX, originY, x, y;
    int32_t centreX, centreY;  // in the picture
    const char* why;
  } const rows[] = {
      {0, 0, 5, 7, 10, 12, "at the caller's point, not the control's place"},
      {-10, -4, 5, 7, 10, 12, "the graphics object's origin is made up for: still there"},
  };
  for (const Row& r : rows) {
    PicturePtr picture = MakePicture(40, 40);
    SCOPED_TRACE(r.why);
    ContextPtr ctx(picture->PictureContextNew());
    ctx->OriginSet(r.originX, r.originY);
    RuntimeObject* graphics = GraphicsObjectNew(ctx.get());
    ASSERT_NE(graphics, nullptr);
    ControlDrawInto(oval, graphics, r.x, r.y);
    ControlDrawInto(empty, graphics, 0, 0);  // no width: nothing
    // A null control must be accepted and leave the picture as it is; there is no separate
    // expectation for it.
    ControlDrawInto(nullptr, graphics, 0, 0);
    ctx->DrawEnd();
    EXPECT_EQ(PixelAt(picture.get(), r.centreX, r.centreY), 0x00FF00u) << r.why;
    // The oval ends before x 15, so 6 right of the centre, x 16, must be free of its colour.
    EXPECT_FALSE(PixelsOf(picture.get(), 0x00FF00).count({r.centreX + 6, r.centreY})) << r.why;
    EXPECT_TRUE(PixelsOf(picture.get(), 0xFF0000).empty()) << r.why << ": an empty control";
    // The graphics object was made on the context, so it is released while the context and picture
    // still exist.
    ObjectRelease(graphics);
  }
  EXPECT_EQ(UserControlOf(oval)->bounds.left, 100) << "the control stays where it is";
}

TEST_F(ShapeControlsTest, AShapeNestedInAnotherIsDrawnOverItWhateverTheTableOrder) {
  // The walk's order says nothing of nesting: both orders of two names.
  const char* const names[][2] = {{"a", "b"}, {"b", "a"}};
  for (const auto& pair : names) {
    SCOPED_TRACE(std::string(pair[0]) + " holds " + pair[1]);
    RuntimeObject* panel = NewTestControl(AppControls().bevelRect, pair[0], 0, 0, 40, 40);
    BevelRectFillColourSet(panel, 0, 0xFF0000);
    RuntimeObject* oval = NewTestControl(AppControls().oval, pair[1], 10, 10, 20, 20);
    OvalFillColourSet(oval, 0, 0x00FF00);
    // Both controls are inserted into the window side by side, panel first in both passes; this
    // link is what says that the oval lies in the panel. It is set before the window opens.
    UserControlOf(oval)->parent = panel;
    // A window of its own for each pass, because the names "a" and "b" change roles and controls
    // from the other pass must not be in its table.
    RuntimeObject* window = NewTestWindow(true);
    WindowControlInsert(window, panel);
    WindowControlInsert(window, oval);
    WindowCreateView(window);
    PicturePtr surface = MakePicture(40, 40);
    ContextPtr ctx(surface->PictureContextNew());
    WindowlessControlsDraw(window, ctx.get());
    ctx->DrawEnd();
    EXPECT_EQ(PixelAt(surface.get(), 20, 20), 0x00FF00u) << "the oval over its panel";
    EXPECT_EQ(PixelAt(surface.get(), 5, 5), 0xFF0000u) << "the panel around it";
    // The window is closed before the test gives up its own references, so no open view is left
    // with controls being released under it.
    WindowClose(window, 1);
    ObjectRelease(oval);
    ObjectRelease(panel);
    ObjectRelease(window);
  }
}

}  // namespace
