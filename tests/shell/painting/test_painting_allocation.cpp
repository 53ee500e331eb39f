// Lack of memory while the update rectangles are made: the whole array or
// none (with the out-of-memory exception), and a paint whose rectangles
// could not be made raises no event.
#include "graphics/objects/graphics_object.h"
#include "shell/painting/window_paint.h"
#include "tests/shell/painting/rect_class.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/window_class.h"

namespace {

// Two sweeps make an allocation chosen by n fail while update rectangles are built, once directly
// and once through a window's paint event. RaiseCapture counts the exceptions raised, and the
// outcome is judged against that count: a raise with no array or no event, or complete rectangles.
// The paint handler counts its calls in g_paints and checks the array it is given.
int g_paints = 0;
int32_t Paint(RuntimeObject*, RuntimeObject*, RuntimeArray* rects) {
  ++g_paints;
  EXPECT_EQ(DescribeRects(rects), "(1,2,3,4),(5,6,7,8),") << "a handler sees whole rectangles";
  return 0;
}

class PaintingSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    AppWindowClass();
    AppRectClass();
    WindowClassRef();
    GraphicsClassRefGet();
    const ShortRect r{0, 0, 1, 1};
    // Building one array before the base SetUp gets the lookup of the rectangle class done, so its
    // lasting allocations stay out of the sweep.
    ObjectRelease(reinterpret_cast<RuntimeObject*>(PaintedControlUpdateRects(&r, 1)));
    AllocationSweepTest::SetUp();
  }
};

// The fields run top, left, bottom, right: {2, 1, 6, 4} gives left 1, top 2, width 4 - 1 = 3 and
// height 6 - 2 = 4.
const ShortRect kRects[2] = {{2, 1, 6, 4}, {6, 5, 14, 12}};

TEST_F(PaintingSweep, UpdateRectsAreWholeOrAbsent) {
  Sweep("two update rectangles", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeArray* a = nullptr;
    {
      // The inner scope ends the failure before DescribeRects and the checks allocate.
      FailingAllocation fail(n);
      a = PaintedControlUpdateRects(kRects, 2);
    }
    if (!a) {
      EXPECT_EQ(raised.count(), 1u) << "the lack of memory is raised";
      return;
    }
    EXPECT_EQ(DescribeRects(a), "(1,2,3,4),(5,6,7,8),");
    ObjectRelease(reinterpret_cast<RuntimeObject*>(a));
  });
}

TEST_F(PaintingSweep, APaintWithoutItsRectanglesRaisesNoEvent) {
  Sweep("the window's paint event", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* window = NewTestWindow();
    SetWindowHandler(window, kWindowEventPaint, reinterpret_cast<void*>(&Paint));
    PicturePtr surface = MakePicture(4, 4);
    ContextPtr ctx(surface->PictureContextNew());
    g_paints = 0;
    {
      FailingAllocation fail(n);
      WindowPaintRaise(window, ctx.get(), kRects, 2);
    }
    EXPECT_EQ(g_paints, raised.count() ? 0 : 1);
    ctx->DrawEnd();
    ObjectRelease(window);
  });
}

}  // namespace
