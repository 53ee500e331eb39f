// The update-rectangle array (rectangle objects made through the
// application's own class and constructor) and the window's paint event:
// the backdrop under the handler's drawing, the handler's arguments, and a
// real WM_PAINT reaching it.
#include <windows.h>

#include <string>

#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "shell/painting/window_paint.h"
#include "tests/shell/painting/rect_class.h"
#include "tests/support/harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/window_class.h"

namespace {

// Update rectangles are checked first in the arrays PaintedControlUpdateRects returns, then as the
// argument of a paint handler, reached by a direct WindowPaintRaise onto a picture and by a
// WM_PAINT sent to a real view. PaintHandler records its arguments in g_log and g_graphicsCount
// and fills a small red block, and the tests compare these with expected text and pixels. g_window
// has to be set before a paint, because the handler compares its first argument with it.
std::string g_log;
RuntimeObject* g_window = nullptr;
int32_t g_graphicsCount = 0;

int32_t PaintHandler(RuntimeObject* window, RuntimeObject* graphics, RuntimeArray* rects) {
  g_log += (window == g_window ? "window," : "other,") + DescribeRects(rects);
  // A missing graphics object is recorded as -1, which can't be confused with a real reference
  // count.
  g_graphicsCount = graphics ? graphics->count : -1;
  GraphicsColourSet(graphics, 0, 0xFF0000);
  // The fill covers x 4 to 6 and y 6 to 7; RectPixels names the same pixels as (4, 6, 7, 8), with
  // the right and bottom edges excluded.
  GraphicsFillRect(graphics, 4, 6, 3, 2);
  return 0;
}

class WindowPaintTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppWindowClass();
    AppRectClass();
    WindowClassRef();
    PictureClassRef();
    GraphicsClassRefGet();
    // The class lookup keeps the class's name for the process.
    const ShortRect r{0, 0, 1, 1};
    ObjectRelease(reinterpret_cast<RuntimeObject*>(PaintedControlUpdateRects(&r, 1)));
    LeakCheckedTest::SetUp();
    g_log.clear();
  }
};

TEST_F(WindowPaintTest, UpdateRectsAreRectangleObjectsOfTheApplicationsClass) {
  struct Row {
    std::vector<ShortRect> rects;
    std::string expected;
    int32_t upperBound;
    const char* why;
  } const rows[] = {
      {{}, "", -1, "no rectangles: an empty array"},
      {{ShortRect{2, 1, 12, 21}}, "(1,2,20,10),", 0, "left, top, width, height"},
      {{ShortRect{0, 0, 5, 5}, ShortRect{-3, -4, 7, 6}}, "(0,0,5,5),(-4,-3,10,10),", 1,
       "one element per rectangle, negative edges kept"},
  };
  for (const Row& row : rows) {
    // ShortRect holds top, left, bottom, right, so {-3, -4, 7, 6} becomes left -4, top -3, width 6
    // - (-4) = 10 and height 7 - (-3) = 10. With a count of 0 the result is still an array, with
    // upper bound -1, not null.
    RuntimeArray* a = PaintedControlUpdateRects(row.rects.data(), int32_t(row.rects.size()));
    ASSERT_NE(a, nullptr) << row.why;
    EXPECT_EQ(a->upperBounds[0], row.upperBound) << row.why;
    EXPECT_EQ(DescribeRects(a), row.expected) << row.why;
    ObjectRelease(reinterpret_cast<RuntimeObject*>(a));
  }
}

TEST_F(WindowPaintTest, AConstructorWithoutItsFlagLeavesTheElementsNilAndIsReportedOnce) {
  RuntimeClass* cls = AppRectClass();
  cls->methods[0].flags = 0;
  // The lookup result is kept between calls, so it has to be dropped before the changed flag is
  // noticed. The two calls below then share one lookup, which is why a single check is expected.
  UpdateRectsLookupReset();
  const ShortRect r{0, 0, 1, 1};
  ExpectChecks(1);
  for (int i = 0; i < 2; ++i) {
    RuntimeArray* a = PaintedControlUpdateRects(&r, 1);
    EXPECT_EQ(DescribeRects(a), "nil,");
    ObjectRelease(reinterpret_cast<RuntimeObject*>(a));
  }
  // The class is shared by the whole test program, so the flag is put back and the failed lookup
  // forgotten; otherwise later tests would get nil elements too.
  cls->methods[0].flags = kMethodFlagConstructor;
  UpdateRectsLookupReset();
}

TEST_F(WindowPaintTest, TheBackdropIsDrawnUnderThePaintHandlersDrawing) {
  RuntimeObject* window = NewTestWindow();
  g_window = window;
  SetWindowHandler(window, kWindowEventPaint, reinterpret_cast<void*>(&PaintHandler));
  RuntimeObject* backdrop = PictureNew(10, 10, 32);
  RuntimeObject* g = PictureGraphics(backdrop);
  GraphicsColourSet(g, 0, 0x0000FF);
  GraphicsFillRect(g, 0, 0, 10, 10);
  ObjectRelease(g);
  UserWindowOf(window)->backdrop = backdrop;  // the window's reference

  PicturePtr canvas = MakePicture(20, 20);
  ContextPtr ctx(canvas->PictureContextNew());
  const ShortRect update{1, 2, 9, 8};
  WindowPaintRaise(window, ctx.get(), &update, 1);
  ctx->DrawEnd();
  EXPECT_EQ(g_log, "window,(2,1,6,8),") << "the window first, then the update rectangles";
  EXPECT_EQ(g_graphicsCount, 1) << "the graphics object is the handler's to borrow";
  EXPECT_EQ(PixelsOf(canvas.get(), 0xFF0000), RectPixels(4, 6, 7, 8)) << "the handler's fill";
  // The update rectangle spans only x 2 to 7 and y 1 to 8, yet the whole 10 by 10 backdrop is
  // expected, less the 6 pixels of the handler's fill: 94 blue pixels.
  PixelSet blue = RectPixels(0, 0, 10, 10);
  for (const auto& p : RectPixels(4, 6, 7, 8)) blue.erase(p);
  EXPECT_EQ(PixelsOf(canvas.get(), 0x0000FF), blue) << "the backdrop, under the handler's fill";
  ObjectRelease(window);
}

TEST_F(WindowPaintTest, ARealPaintMessageReachesTheHandlerWithItsUpdateRectangle) {
  RuntimeObject* window = NewTestWindow(true);
  g_window = window;
  SetWindowHandler(window, kWindowEventPaint, reinterpret_cast<void*>(&PaintHandler));
  WindowCreateView(window);
  UserWindowView* view = UserWindowOf(window)->view;
  ASSERT_NE(view, nullptr);
  // Flushes a paint still pending from the view's creation, so that the log cleared next holds
  // just the invalidated area.
  UpdateWindow(view->Handle());
  g_log.clear();
  RECT r{10, 20, 30, 25};
  InvalidateRect(view->Handle(), &r, FALSE);
  UpdateWindow(view->Handle());
  EXPECT_EQ(g_log, "window,(10,20,20,5),");
  // Two areas apart: each is its own rectangle, not the box around both.
  g_log.clear();
  // RECT runs left, top, right, bottom, unlike ShortRect. One box around both areas would have
  // been logged as (10,10,100,60).
  RECT a{10, 10, 20, 20}, b{100, 60, 110, 70};
  InvalidateRect(view->Handle(), &a, FALSE);
  InvalidateRect(view->Handle(), &b, FALSE);
  UpdateWindow(view->Handle());
  EXPECT_EQ(g_log, "window,(10,10,10,10),(100,60,10,10),");
  WindowClose(window, 1);
  ObjectRelease(window);
}

}  // namespace
