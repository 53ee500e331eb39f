// Pictures for plug-ins with each allocation failing in turn: the whole
// picture or null, nothing leaked, and a packed DIB handed over freed once.
#include <windows.h>

#include <cstring>
#include <vector>

#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"
#include "plugins/controls/plugin_controls.h"
#include "tests/support/allocation_sweep.h"

namespace {

// Makes pictures while one allocation fails, with Sweep giving each run the number n of the
// allocation to fail. The failure is confined to the call under test, so preparation and checks
// allocate normally. Afterwards only out-of-memory exceptions may have been raised, and a picture
// that was returned has to be usable.
class PluginPictureSweep : public AllocationSweepTest {
 protected:
  static void SetUpTestSuite() { PictureClassRef(); }
  static void ExpectOnlyOutOfMemory(const RaiseCapture& raised) {
    // A null object or one without a class compares as an empty name, which fails the check
    // instead of crashing it.
    for (RuntimeObject* e : raised.all())
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
  }
};

TEST_F(PluginPictureSweep, PixelsMakeTheWholePictureOrNull) {
  // Two rows of 7 bytes: two 3-byte pixels and one padding byte each.
  const uint8_t rgb[2 * 7] = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
  Sweep("a picture from pixels", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* picture;
    {
      FailingAllocation fail(n);
      picture = PluginPictureFromPixels(2, 2, PLUGIN_PIXELS_RGB, rgb, 7);
    }
    ExpectOnlyOutOfMemory(raised);
    if (!picture) return;
    auto* dib = dynamic_cast<DibPicture*>(PicturePortOf(picture));
    ASSERT_NE(dib, nullptr);
    // The bottom row is stored first when the height is positive and second otherwise; 4 more
    // bytes reach its second pixel. The source's 10, 11, 12 comes back as 12, 11, 10.
    const uint8_t* last = dib->Bits() + (dib->Header()->bmiHeader.biHeight > 0 ? 0 : dib->RowBytes()) + 4;
    EXPECT_TRUE(last[0] == 12 && last[1] == 11 && last[2] == 10) << "the bottom-right pixel";
    ObjectRelease(picture);
  });
}

TEST_F(PluginPictureSweep, AHandedOverPackedDibIsFreedOnceWhateverHappens) {
  Sweep("a picture from a packed DIB", [&](int32_t n) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 44);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    std::memset(header, 0, 44);
    header->biSize = 40;
    header->biWidth = header->biHeight = 1;
    header->biPlanes = 1;
    header->biBitCount = 24;
    GlobalUnlock(block);
    RaiseCapture raised;
    RuntimeObject* picture;
    {
      FailingAllocation fail(n);
      picture = PluginPictureFromPackedDib(block, 1);
    }
    ExpectOnlyOutOfMemory(raised);
    // The heap checks report a block freed twice; a leaked one stays
    // lockable.
    EXPECT_EQ(GlobalLock(block), nullptr) << "freed";
    if (picture) {
      EXPECT_EQ(PictureWidth(picture), 1);
    }
    ObjectRelease(picture);
  });
}

}  // namespace
