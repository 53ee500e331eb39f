// The picture object: construction at each depth, its cached graphics and
// mask objects and the mask setters (including on pictures without pixels
// or with alpha), transparency, sub-images and the pixel string.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "core/strings/string_core.h"
#include "graphics/context/backend_choice.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/argb_picture.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/strings.h"

namespace {

// Exercises picture objects through their public calls and compares the results with the port, the
// pixel store behind each object. Pictures made with depth 0 have a size but no port, and they
// serve to check what each call does when there are no pixels. Graphics and mask objects are
// cached by the picture, so several tests compare addresses to tell a shared object from a copy.
// Calls that return an object give the caller a reference, held here in an owning pointer.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

class PictureObjectTest : public LeakCheckedTest {
 protected:
  // The class reference and the default font name are made once per
  // process, on first use: not leaks of the first test.
  static void SetUpTestSuite() {
    RuntimeObject* picture = PictureNew(1, 1, 32);
    // PictureGraphics returns a reference even though the picture keeps the object, so it is
    // released separately from the picture.
    ObjectRelease(PictureGraphics(picture));
    ObjectRelease(picture);
    ActivePeerStateReset();
  }
  void TearDown() override {
    // The preference outlives the test that sets it. Resetting it here also covers a test that
    // stops early at a failed assertion.
    DrawingGdiPlusPreferredSet(false);
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
};

// The cast is unchecked: use it only on pictures whose port is known to be a DibPicture. A picture
// without a port gives null.
DibPicture* Dib(RuntimeObject* picture) { return static_cast<DibPicture*>(PicturePortOf(picture)); }

TEST_F(PictureObjectTest, NewPicturesOfEachDepth) {
  struct Case {
    int32_t width, height, depth;
    bool made, port;
    int32_t wantDepth;
    const char* why;
  } cases[] = {
      {10, 10, 0, true, false, 0, "depth 0: no pixels, the size kept"},
      {10, 10, 2, true, true, 4, "depth 2 is stored as 4"},
      {7, 3, 8, true, true, 8, "8 bits"},
      {7, 3, 32, true, true, 32, "32 bits"},
      {0, 10, 8, false, false, 0, "width 0"},
      {40000, 1, 8, false, false, 0, "beyond the 16-bit bounds"},
      {5, 5, 7, false, false, 0, "no such depth"},
  };
  for (const Case& c : cases) {
    RaiseCapture raises;
    ObjectPtr picture(PictureNew(c.width, c.height, c.depth));
    // Stops the test on a mismatch, because the calls below need a picture when one was expected.
    ASSERT_EQ(picture != nullptr, c.made) << c.why;
    if (!c.made) {
      // Every refusal raises this one class, whether the size or the depth was at fault.
      EXPECT_EQ(raises.lastClassName(), "OutOfMemoryException") << c.why;
      continue;
    }
    EXPECT_EQ(PicturePortOf(picture.get()) != nullptr, c.port) << c.why;
    // The depth reported is the one stored, which can differ from the one asked for: 2 becomes 4.
    EXPECT_EQ(PictureDepth(picture.get()), c.wantDepth) << c.why;
    EXPECT_EQ(PictureWidth(picture.get()), c.width) << c.why;
    EXPECT_EQ(PictureHeight(picture.get()), c.height) << c.why;
    EXPECT_EQ(PictureHorizontalResolution(picture.get()), 72) << c.why;
    EXPECT_EQ(PictureVerticalResolution(picture.get()), 72) << c.why;
    // Asking a picture without pixels for alpha fails a check, so that case is left to the end of
    // the test, where the failed check is expected.
    if (c.port) {
      EXPECT_EQ(PictureHasAlpha(picture.get()), 0) << c.why;
    }
  }
  // Alpha of a picture without pixels is a failed check answering false.
  ObjectPtr vector(PictureNew(4, 4, 0));
  EXPECT_EQ(PictureHasAlpha(vector.get()), 0);
  // Accounts for the single failed check made by the call above.
  ExpectChecks(1);
}

TEST_F(PictureObjectTest, GraphicsAndMaskAreMadeOnceAndKept) {
  ObjectPtr picture(PictureNew(6, 4, 32));
  ObjectPtr g1(PictureGraphics(picture.get())), g2(PictureGraphics(picture.get()));
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(g1.get(), g2.get());
  // With 0 the call only looks for a mask; with 1 it makes one if there is none.
  EXPECT_EQ(PictureMask(picture.get(), 0), nullptr);  // no mask and none asked for
  ObjectPtr m1(PictureMask(picture.get(), 1)), m2(PictureMask(picture.get(), 1));
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1.get(), m2.get());
  EXPECT_EQ(PictureDepth(m1.get()), 32);
  // 6 * 4 = 24 pixels, so the new mask is black throughout and the picture looks unchanged after
  // gaining it.
  EXPECT_EQ(PixelsOf(Dib(m1.get()), 0x000000).size(), 24u);  // all black: opaque
  // Drawing through the graphics object reaches the port.
  GraphicsColourSet(g1.get(), 0, 0x00FF0000);
  GraphicsFillRect(g1.get(), 0, 0, 2, 2);
  EXPECT_EQ(PixelAt(Dib(picture.get()), 1, 1), 0xFF0000u);
}

TEST_F(PictureObjectTest, AnExistingMaskKeepsItsTransparency) {
  ObjectPtr picture(PictureNew(3, 1, 32));
  // A mask that came with the picture (as a loaded file brings one).
  PicturePtr loaded = MakePicture(3, 1, 32);
  // The mask is attached to the port directly, so the picture object has no cached mask object for
  // it yet.
  Dib(picture.get())->MaskAttach(loaded.get());  // white: fully transparent
  ObjectPtr mask(PictureMask(picture.get(), 1));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(PicturePortOf(mask.get()), loaded.get());
  // Still white: the black fill belongs to newly made masks, and applying it here would turn a
  // transparent picture opaque.
  EXPECT_EQ(PixelAt(loaded.get(), 1, 0), 0xFFFFFFu);
}

TEST_F(PictureObjectTest, MaskSettersCopyShareAndRefuse) {
  ObjectPtr picture(PictureNew(4, 4, 24));
  ObjectPtr source(PictureNew(4, 4, 32));
  // Holding the old mask object through the change keeps its address from being reused, so the
  // comparison of addresses below means something.
  ObjectPtr before(PictureMask(picture.get(), 1));
  PictureMaskSet(picture.get(), source.get());
  ObjectPtr after(PictureMask(picture.get(), 0));
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after.get(), before.get());  // the cached object follows the new mask
  // The cached mask object and the port must agree on the mask, whichever setter changed it.
  EXPECT_EQ(PicturePortOf(after.get()), Dib(picture.get())->Mask());
  EXPECT_NE(PicturePortOf(after.get()), PicturePortOf(source.get()));  // a copy

  // Set copied the pixels; Assign shares. The picture now returns the source object itself, and
  // later drawing into the source changes the mask.
  PictureMaskAssign(picture.get(), source.get());
  ObjectPtr shared(PictureMask(picture.get(), 0));
  EXPECT_EQ(shared.get(), source.get());
  EXPECT_EQ(Dib(picture.get())->Mask(), PicturePortOf(source.get()));

  RaiseCapture raises;
  ObjectPtr other(PictureNew(5, 4, 32));
  // 5 by 4 against 4 by 4: a mask must have the picture's size. Depth may differ, as the 24-bit
  // picture with a 32-bit mask shows.
  PictureMaskAssign(picture.get(), other.get());
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException");
  // Null is refused by Assign, while Set takes it as a request to remove the mask, as the end of
  // this test shows.
  PictureMaskAssign(picture.get(), nullptr);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  EXPECT_EQ(Dib(picture.get())->Mask(), PicturePortOf(source.get()));  // unchanged

  // Pictures without pixels on either side: nothing happens.
  ObjectPtr vector(PictureNew(4, 4, 0));
  raises.clear();
  PictureMaskSet(vector.get(), source.get());
  PictureMaskAssign(vector.get(), source.get());
  PictureMaskSet(picture.get(), vector.get());
  PictureMaskAssign(picture.get(), vector.get());
  // Even a request to make a mask gives null when there are no pixels to mask.
  EXPECT_EQ(PictureMask(vector.get(), 1), nullptr);
  EXPECT_EQ(raises.count(), 0u);
  PictureMaskSet(picture.get(), nullptr);  // removes it
  EXPECT_EQ(Dib(picture.get())->Mask(), nullptr);
  EXPECT_EQ(PictureMask(picture.get(), 0), nullptr);
}

TEST_F(PictureObjectTest, ArgbPicturesNeedGdiplusAndTakeNoMask) {
  // Depth 0 gives an object without a port, which PictureInitArgb then fills in.
  ObjectPtr picture(PictureNew(4, 4, 0));
  {
    RaiseCapture raises;
    PictureInitArgb(picture.get(), 4, 4);
    EXPECT_EQ(raises.lastClassName(), "UnsupportedOperationException");
    // The failed call left the picture as it was, so the same object can be used for the second
    // attempt.
    EXPECT_EQ(PicturePortOf(picture.get()), nullptr);
  }
  ASSERT_TRUE(GdiplusStartupEnsure());
  // The second attempt is made with GDI+ started and also preferred.
  DrawingGdiPlusPreferredSet(true);
  PictureInitArgb(picture.get(), 4, 4);
  ASSERT_NE(PicturePortOf(picture.get()), nullptr);
  EXPECT_EQ(PictureHasAlpha(picture.get()), 1);
  // Null although a mask was asked for: the picture carries its transparency in its own alpha.
  EXPECT_EQ(PictureMask(picture.get(), 1), nullptr);
  RaiseCapture raises;
  ObjectPtr mask(PictureNew(4, 4, 32));
  PictureMaskSet(picture.get(), mask.get());
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException");
  raises.clear();
  PictureTransparentSet(picture.get(), 1);
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException");
}

TEST_F(PictureObjectTest, TransparencyTakesOnlyZeroOrOne) {
  struct Case {
    int32_t value;
    bool raises;
    int32_t stored;
  } cases[] = {{1, false, 1}, {0, false, 0}, {2, true, 0}, {-1, true, 0}};
  // One picture goes through all the rows, so their order matters: the 0 stored by the second row
  // is what the refused 2 and -1 must leave in place.
  ObjectPtr picture(PictureNew(2, 2, 8));
  for (const Case& c : cases) {
    RaiseCapture raises;
    PictureTransparentSet(picture.get(), c.value);
    EXPECT_EQ(raises.count() == 1, c.raises) << c.value;
    EXPECT_EQ(PictureTransparentGet(picture.get()), c.stored) << c.value;
  }
}

TEST_F(PictureObjectTest, PixelStringHoldsSizeThenRows) {
  ObjectPtr picture(PictureNew(2, 1, 24));
  ObjectPtr graphics(PictureGraphics(picture.get()));
  GraphicsColourSet(graphics.get(), 0, 0x00123456);
  GraphicsFillRect(graphics.get(), 1, 0, 1, 1);
  StringRecord* s = PicturePixelString(picture.get());
  ASSERT_NE(s, nullptr);
  // Two 4-byte numbers for width and height, then 4 bytes for each pixel: 8 + 2 * 1 * 4 = 16, even
  // though the picture is 24-bit.
  ASSERT_EQ(StringByteLength(s), 16u);
  int32_t words[4];
  memcpy(words, StringBytes(s), 16);
  EXPECT_EQ(words[0], 2);
  EXPECT_EQ(words[1], 1);
  // The first pixel was never drawn on and reads as white with a zero top byte.
  EXPECT_EQ(uint32_t(words[2]), 0xFFFFFFu);
  EXPECT_EQ(uint32_t(words[3]), 0x123456u);
  StringRelease(s);
  // With a mask, the pixels read as drawn over white: transparent is white.
  ObjectPtr mask(PictureMask(picture.get(), 1));
  // The memory DC is used only between lock and unlock, and the pixel string is read after the
  // unlock.
  Dib(mask.get())->PictureDcLock(nullptr);
  SetPixel(Dib(mask.get())->MemoryDc(), 1, 0, RGB(255, 255, 255));
  Dib(mask.get())->PictureDcUnlock(0);
  s = PicturePixelString(picture.get());
  ASSERT_NE(s, nullptr);
  memcpy(words, StringBytes(s), 16);
  // The colour 0x123456 is still in the picture, but its mask pixel is now white, so white shows
  // instead. The left pixel's mask stays black.
  EXPECT_EQ(uint32_t(words[3]), 0xFFFFFFu);
  StringRelease(s);
  EXPECT_EQ(PicturePixelString(nullptr), nullptr);
}

TEST_F(PictureObjectTest, SubImagesWithoutAProviderShareThePort) {
  ObjectPtr picture(PictureNew(3, 3, 8));
  EXPECT_EQ(PictureSubImageCount(picture.get()), 1);
  ObjectPtr sub(PictureSubImageGet(picture.get(), 0));
  ASSERT_NE(sub, nullptr);
  // The sub-image is a separate object over the same port, so drawing into one changes both.
  EXPECT_EQ(PicturePortOf(sub.get()), PicturePortOf(picture.get()));
  ObjectPtr vector(PictureNew(3, 3, 0));
  // Without pixels there is not even the picture itself to count, and index 0 gives null.
  EXPECT_EQ(PictureSubImageCount(vector.get()), 0);
  EXPECT_EQ(PictureSubImageGet(vector.get(), 0), nullptr);
}

TEST_F(PictureObjectTest, FormatNamesAreExact) {
  for (const char* name : {"image/bmp", "image/png", "image/jpeg", "image/gif", "image/tiff"}) {
    Str s(NewAscii(name));
    EXPECT_EQ(PictureFormatNameKnown(s.h()), 1) << name;
  }
  // Different case, a cut name, an empty name and a missing prefix all fail, so the whole name has
  // to match.
  for (const char* name : {"image/BMP", "image/bm", "", "bmp"}) {
    Str s(NewAscii(name));
    EXPECT_EQ(PictureFormatNameKnown(s.h()), 0) << name;
  }
  EXPECT_EQ(PictureFormatNameKnown(nullptr), 0);
}

TEST_F(PictureObjectTest, GraphicsDrawPictureFindsThePort) {
  ObjectPtr source(PictureNew(2, 2, 32));
  ObjectPtr sg(PictureGraphics(source.get()));
  GraphicsColourSet(sg.get(), 0, 0x0000FF00);
  GraphicsFillRect(sg.get(), 0, 0, 2, 2);
  ObjectPtr target(PictureNew(4, 4, 32));
  ObjectPtr tg(PictureGraphics(target.get()));
  GraphicsDrawPicture(tg.get(), source.get(), 1, 1, 2, 2, 0, 0, 2, 2);
  // The 2 by 2 source lands on columns and rows 1 to 2, so (2, 2) is its last pixel and (0, 0)
  // lies just outside and stays white.
  EXPECT_EQ(PixelAt(Dib(target.get()), 2, 2), 0x00FF00u);
  EXPECT_EQ(PixelAt(Dib(target.get()), 0, 0), 0xFFFFFFu);
}

}  // namespace
