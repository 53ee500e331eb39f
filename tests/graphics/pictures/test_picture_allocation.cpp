// Lack of memory in pictures and drawing: a picture that cannot be made is
// null after OutOfMemoryException, a context that cannot be made is null,
// and a picture that was made draws whole and frees everything.
#include <windows.h>

#include "tests/support/allocation_sweep.h"
#include "tests/support/picture_pixels.h"

namespace {

using PictureSweep = AllocationSweepTest;

TEST_F(PictureSweep, APictureAndItsContextAreWholeOrAbsent) {
  Sweep("a picture, a context and a filled rectangle", [&](int32_t n) {
    RaiseCapture raised;
    PicturePtr picture;
    ContextPtr context;
    {
      FailingAllocation fail(n);
      picture = MakePicture(8, 8);
      if (picture) context = ContextPtr(DrawingContextCreate(picture.get()));
    }
    for (RuntimeObject* e : raised.all())
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
    if (!picture) {
      EXPECT_EQ(raised.count(), 1u) << "a refused picture raises";
      return;
    }
    ASSERT_TRUE(picture->IsValid());
    if (!context) context = ContextPtr(DrawingContextCreate(picture.get()));
    ASSERT_NE(context, nullptr) << "the picture takes a context afterwards";
    context->ColourSet(DrawColour{255, 0, 0, 0});
    const ShortRect all{0, 0, 8, 8};
    context->FillRect(&all);
    context->DrawEnd();
    EXPECT_EQ(PixelsOf(picture.get(), 0xFF0000).size(), 64u);
  });
}

}  // namespace
