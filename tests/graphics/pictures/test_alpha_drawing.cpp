// Pictures drawn through masks and alpha: exact compositing on screens,
// the printing path and the GDI+ path agreeing with it, ARGB pictures and
// their GDI layer, and masks turned into alpha and back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "graphics/gdi/gdi_context.h"
#include "graphics/gdiplus/gdiplus_context.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/pictures/alpha_drawing.h"
#include "graphics/pictures/argb_picture.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

// GDI+ is started once for the whole suite, since two of the drawing paths depend on it. The
// active peer state is reset before the base teardown runs, so the base class sees the state
// already reset; keep that order.
class AlphaDrawingTest : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(GdiplusStartupEnsure()); }
  void TearDown() override {
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
};

struct ArgbReleaser {
  void operator()(ArgbPicture* p) const { PicturePortRelease(p); }
};
using ArgbPtr = std::unique_ptr<ArgbPicture, ArgbReleaser>;
// The rectangle corners are packed vertical value first, so height goes before width. The int16_t
// casts limit both to 32767. The returned pointer owns the picture and releases it through
// PicturePortRelease.
ArgbPtr MakeArgb(int32_t width, int32_t height) {
  return ArgbPtr(ArgbPictureNew(ShortRectPackFirst(0, 0),
                                ShortRectPackFirst(int16_t(height), int16_t(width))));
}

// Works only at whole-byte depths: Depth() / 8 is 3 at 24 bits and 4 at 32, but 0 at 1 or 4 bits,
// where every x would give the start of the row. Nothing checks x and y, so the caller keeps them
// inside the picture.
uint8_t* PixelPtr(DibPicture* p, int32_t x, int32_t y) {
  return p->Bits() + size_t(y) * size_t(p->RowBytes()) + size_t(x) * size_t(p->Depth() / 8);
}
// GDI may batch its drawing, so it is flushed before the pixel memory is written directly;
// otherwise a pending call could land on top of the new value. Only blue, green and red are set,
// and the fourth byte of a 32-bit pixel keeps its value.
void PutGrey(DibPicture* p, int32_t x, int32_t y, uint8_t v) {
  GdiFlush();
  uint8_t* q = PixelPtr(p, x, y);
  q[0] = q[1] = q[2] = v;
}
// Red byte of a 24-bit picture's pixel.
uint8_t Red24(DibPicture* p, int32_t x, int32_t y) {
  GdiFlush();
  return PixelPtr(p, x, y)[2];
}
// The values fill the mask row by row: at width 6, value 7 goes to x = 7 % 6 = 1, y = 7 / 6 = 1.
// There must be no more than width * height of them, because PutGrey does not check its position.
// In these masks 0 is opaque and 255 transparent.
PicturePtr MaskOf(int32_t width, int32_t height, std::initializer_list<uint8_t> values) {
  PicturePtr mask = MakePicture(width, height, 32);
  int32_t i = 0;
  for (uint8_t v : values) PutGrey(mask.get(), i % width, i / width, v), ++i;
  return mask;
}

TEST_F(AlphaDrawingTest, ScreenCompositingIsExactPerPixel) {
  // One row per case: mask m, destination d, source s -> d*m/255 + s*(255-m)/255.
  struct Case {
    // All four are grey levels, written to the three colour bytes alike, so checking one channel
    // of the result is enough.
    uint8_t mask, destination, source, expect;
    const char* why;
  } cases[] = {
      {0, 0, 255, 255, "opaque: the source"},
      {0, 255, 0, 0, "opaque: the source"},
      {255, 0, 255, 0, "transparent: the destination"},
      {255, 255, 0, 255, "transparent: the destination"},
      {128, 255, 0, 128, "half: 255*128/255"},
      {128, 0, 255, 127, "half: 255*127/255"},
      {128, 100, 100, 99, "each term truncated: 50 + 49"},
      {128, 0, 0, 0, "black stays black"},
  };
  const int32_t n = int32_t(std::size(cases));
  PicturePtr source = MakePicture(n, 1, 32), mask = MakePicture(n, 1, 32);
  // The target is 24-bit because Red24 steps three bytes per pixel.
  PicturePtr target = MakePicture(n, 1, 24);
  for (int32_t i = 0; i < n; ++i) {
    PutGrey(source.get(), i, 0, cases[i].source);
    PutGrey(mask.get(), i, 0, cases[i].mask);
    PutGrey(target.get(), i, 0, cases[i].destination);
  }
  source->MaskAttach(mask.get());
  ContextPtr context(new GdiDrawingContext(target.get()));
  // ShortRect is ordered top, left, bottom, right, so this is one row of n columns.
  const ShortRect all{0, 0, 1, int16_t(n)};
  context->DrawBegin();
  source->PictureDrawInto(context.get(), &all, false);
  context->DrawEnd();
  // The comparison is exact because rounding is part of what is checked. For 100 over 100 at mask
  // 128 the terms are 12800 / 255 = 50 and 12700 / 255 = 49, giving 99; adding before dividing
  // would give 25500 / 255 = 100.
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(Red24(target.get(), i, 0), cases[i].expect) << cases[i].why;
}

// Draws a masked 32-bit picture (grey levels over a mask of 0, 128, 255)
// onto a patterned target through `make`'s context; returns the target.
template <class Make>
PicturePtr DrawMasked(Make make) {
  // The context is declared after the target, so it is destroyed first. On return the picture's
  // ownership moves to the caller and the object itself stays put, so the pointer held by the
  // context remains good until then.
  const int32_t w = 6, h = 2;
  PicturePtr source = MakePicture(w, h, 32);
  // Each of the three mask levels meets several columns, in a different order on the second row,
  // so an upside-down or shifted mask changes the result.
  PicturePtr mask = MaskOf(w, h, {0, 128, 255, 0, 128, 255, 255, 128, 0, 255, 128, 0});
  PicturePtr target = MakePicture(w, h, 32);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The source runs 20, 60, ... 220 while the target runs 200, 170, ... 50. They differ in
      // every column, so a pixel shows which of the two it came from.
      PutGrey(source.get(), x, y, uint8_t(40 * x + 20));
      PutGrey(target.get(), x, y, uint8_t(200 - 30 * x));
    }
  source->MaskAttach(mask.get());
  ContextPtr context = make(target.get());
  const ShortRect all{0, 0, int16_t(h), int16_t(w)};
  context->DrawBegin();
  source->PictureDrawInto(context.get(), &all, false);
  context->DrawEnd();
  return target;
}

TEST_F(AlphaDrawingTest, ScreenPrinterAndGdiplusPathsAgree) {
  // The plain GDI context is the reference for the other two, whose results are compared with it
  // pixel by pixel.
  PicturePtr screen = DrawMasked([](DibPicture* t) { return ContextPtr(new GdiDrawingContext(t)); });
  PicturePtr printer = DrawMasked([](DibPicture* t) {
    ContextPtr c(new GdiDrawingContext(t));
    // The target is still a picture in memory; this switch alone selects the printing path, so its
    // pixels can be read back like the others.
    c->PrintingSet(true);
    return c;
  });
  PicturePtr plus = DrawMasked([](DibPicture* t) {
    ContextPtr c(new GdiplusDrawingContext(t));
    c->OpacitySet(0.9999f);  // takes the GDI+ path on an opaque target
    return c;
  });
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // The pixels are grey, so the lowest byte stands for all three channels. At (1, 0) the mask
      // is 128, the source 60 and the target 170: 170 * 128 / 255 = 85 plus 60 * 127 / 255 = 29
      // gives 114. The other paths may round differently, hence the tolerance of 1.
      const int want = int(PixelAt(screen.get(), x, y) & 0xFF);
      EXPECT_NEAR(int(PixelAt(printer.get(), x, y) & 0xFF), want, 1) << "printer " << x << "," << y;
      EXPECT_NEAR(int(PixelAt(plus.get(), x, y) & 0xFF), want, 1) << "GDI+ " << x << "," << y;
    }
  // A fully transparent pixel leaves the target as it was on every path.
  EXPECT_EQ(PixelAt(printer.get(), 2, 0) & 0xFF, uint32_t(200 - 60));
}

TEST_F(AlphaDrawingTest, AMaskedPictureEndingAtAPageEndDrawsLarger) {
  // 32 x 32 x 4 bytes: the section's bits fill one page exactly.
  PicturePtr source = MakePicture(32, 32, 32);
  PicturePtr mask = MakePicture(32, 32, 32);
  // Mask 0 everywhere makes the whole source opaque. The call clears 128 * 32 = 4096 bytes, the
  // fourth byte of each pixel included.
  std::memset(mask->Bits(), 0, size_t(mask->RowBytes()) * 32);
  source->MaskAttach(mask.get());
  PicturePtr target = MakePicture(64, 64, 24);
  ContextPtr context(new GdiDrawingContext(target.get()));
  // The picture is drawn unscaled, so this rectangle asks for 32 columns and 32 rows more than the
  // source has. Without clipping, the compositing would read beyond the end of the bits.
  const ShortRect big{0, 0, 64, 64};
  context->DrawBegin();
  source->PictureDrawInto(context.get(), &big, false);  // source rectangle 64 x 64: clipped
  context->DrawEnd();
  EXPECT_EQ(Red24(target.get(), 10, 10), 255);  // the white source, opaque
}

TEST_F(AlphaDrawingTest, GdiDrawingIntoAnArgbPictureShows) {
  ArgbPtr picture = MakeArgb(8, 8);
  ASSERT_TRUE(picture->IsValid());
  // This pixel lies outside the box filled below. It must come back unchanged, alpha included,
  // which shows that the layer is not simply copied over the whole picture.
  picture->Pixels()[0] = 0x80112233;  // a half-transparent pixel GDI does not touch
  ContextPtr context(new GdiDrawingContext(picture.get()));
  context->ColourSet(DrawColour{255, 0, 0, 0});
  // Top 2, left 2, bottom 5, right 6: columns 2 to 5 and rows 2 to 4, as the right and bottom
  // edges are exclusive.
  const ShortRect box{2, 2, 5, 6};
  context->DrawBegin();
  context->FillRect(&box);
  context->DrawEnd();
  // Ending the drawing must give back the layer lock; the pixels are read only after that.
  EXPECT_EQ(picture->LayerLockCount(), 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t p = picture->Pixels()[y * 8 + x];
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
      // Pixels that GDI filled come out with alpha 255, although a plain GDI fill carries no alpha
      // of its own.
      if (inside) EXPECT_EQ(p, 0xFFFF0000u) << x << "," << y;
      else EXPECT_EQ(p, x == 0 && y == 0 ? 0x80112233u : 0u) << x << "," << y;
    }
  // An unlock without a matching lock reports one check and leaves the count at 0 instead of
  // taking it to -1.
  picture->PictureDcUnlock(0);
  EXPECT_EQ(ChecksSinceStart(), 1u);  // unlocked without a lock
  ExpectChecks(1);
  EXPECT_EQ(picture->LayerLockCount(), 0);
}

TEST_F(AlphaDrawingTest, MaskAndAlphaConvertBothWays) {
  const uint8_t alphas[] = {0, 1, 127, 128, 254, 255};
  const int32_t n = int32_t(std::size(alphas));
  ArgbPtr picture = MakeArgb(n, 1);
  // The colour bits are the same in every pixel, so only the alpha tells them apart.
  for (int32_t i = 0; i < n; ++i) picture->Pixels()[i] = uint32_t(alphas[i]) << 24 | 0x123456;
  // The returned mask belongs to the caller and is released below, after its last use.
  PicturePort* mask = picture->MaskFromAlpha();
  ASSERT_NE(mask, nullptr);
  ArgbPtr other = MakeArgb(n, 1);
  // Starting at alpha 255 means that all but the last pixel must really change. The colour differs
  // from the first picture's, so a conversion that copied colour as well would show.
  for (int32_t i = 0; i < n; ++i) other->Pixels()[i] = 0xFF654321;
  other->MaskToAlpha(mask);
  for (int32_t i = 0; i < n; ++i) {
    // A mask counts the opposite way to alpha: alpha 1 becomes mask 254. The conversion back
    // subtracts from 255 again, so the round trip loses nothing, and the second picture keeps its
    // own colour.
    EXPECT_EQ(static_cast<ArgbPicture*>(mask)->Pixels()[i] & 0xFF, 255u - alphas[i]);
    EXPECT_EQ(other->Pixels()[i], uint32_t(alphas[i]) << 24 | 0x654321) << int(alphas[i]);
  }
  PicturePortRelease(mask);
  // A DIB mask (no alpha of its own) gives its red bytes too.
  PicturePtr dibMask = MaskOf(n, 1, {255, 0, 10, 20, 30, 40});
  // The previous alphas are replaced, not combined: mask 255 gives alpha 0 and mask 10 gives 245.
  other->MaskToAlpha(dibMask.get());
  EXPECT_EQ(other->Pixels()[0] >> 24, 0u);
  EXPECT_EQ(other->Pixels()[2] >> 24, 245u);
}

TEST_F(AlphaDrawingTest, ArgbPicturesDrawWithTheirAlphaAndTheOpacity) {
  ArgbPtr picture = MakeArgb(2, 1);
  picture->Pixels()[0] = 0xFFFF0000;  // opaque red
  picture->Pixels()[1] = 0x00FF0000;  // transparent
  struct Case {
    float opacity;
    bool plus;
    uint32_t first;
    const char* why;
  } cases[] = {
      {1.0f, false, 0xFF0000, "GDI context: through a graphics on its DC"},
      {1.0f, true, 0xFF0000, "GDI+ context"},
      {0.5f, true, 0xFF7F7F, "opacity 0.5 halves the alpha"},
  };
  for (const Case& c : cases) {
    PicturePtr target = MakePicture(2, 1, 32);
    // The two context types need a cast to their common base, because the conditional operator
    // cannot find one type for two different derived pointers.
    ContextPtr context(c.plus ? static_cast<DrawingContext*>(new GdiplusDrawingContext(target.get()))
                              : new GdiDrawingContext(target.get()));
    context->OpacitySet(c.opacity);
    const ShortRect all{0, 0, 1, 2};
    context->DrawBegin();
    picture->PictureDrawInto(context.get(), &all, false);
    context->DrawEnd();
    const uint32_t got = PixelAt(target.get(), 0, 0);
    // Red is 255 in both the picture and the white target, so no blend can change it and it is
    // compared exactly. Green falls from 255 to about 127 at opacity 0.5, where rounding may
    // differ by 1.
    EXPECT_EQ(got >> 16, c.first >> 16) << c.why;
    EXPECT_NEAR(int((got >> 8) & 0xFF), int((c.first >> 8) & 0xFF), 1) << c.why;
    EXPECT_EQ(PixelAt(target.get(), 1, 0), 0xFFFFFFu) << c.why;
  }
}

TEST_F(AlphaDrawingTest, AlphaBitmapsKeepOrientationAndZeroTheirTransparentPixels) {
  PicturePtr picture = MakePicture(1, 2, 24);
  PutGrey(picture.get(), 0, 0, 100);
  PutGrey(picture.get(), 0, 1, 200);
  // Mask 51 means alpha 255 - 51 = 204, and mask 255 means alpha 0.
  PicturePtr mask = MaskOf(1, 2, {51, 255});
  HBITMAP bitmap = AlphaBitmapMake(picture.get(), mask.get(), 0, 1, 1);
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION section{};
  // GetObjectW fills the whole DIBSECTION only for a bitmap made as a section, so the header and
  // bits read next depend on that.
  ASSERT_TRUE(GetObjectW(bitmap, sizeof section, &section));
  EXPECT_GT(section.dsBmih.biHeight, 0);  // bottom-up
  const auto* rows = static_cast<const uint8_t*>(section.dsBm.bmBits);
  // The picture's first row is the section's last: 100 * 204 / 255 = 80.
  EXPECT_EQ(rows[4 + 0], 80);
  // Each row is one 32-bit pixel of 4 bytes, so offset 4 is the second row in memory and offset 7
  // its alpha. The colour is already multiplied by that alpha.
  EXPECT_EQ(rows[4 + 3], 204);
  EXPECT_EQ(rows[0] | rows[1] | rows[2] | rows[3], 0);  // m = 255: all 0
  // The bitmap belongs to the caller, who has to delete it.
  DeleteObject(bitmap);
}

TEST_F(AlphaDrawingTest, TheGdiplusPathMakesAlphaOnlyWhereItMust) {
  // A 24-bit picture: white, almost white, black; drawn white-transparent
  // at opacity 0.5 over a grey (100) target.
  PicturePtr picture = MakePicture(3, 1, 24);
  PutGrey(picture.get(), 0, 0, 255);
  GdiFlush();
  uint8_t* almost = PixelPtr(picture.get(), 1, 0);
  // (254 + 255 + 255) / 3 is 764 / 3, which truncates to 254, so one step in a single channel is
  // enough to keep the pixel.
  almost[0] = 254, almost[1] = 255, almost[2] = 255;  // (B+G+R)/3 is 254: stays
  PutGrey(picture.get(), 2, 0, 0);
  PicturePtr target = MakePicture(3, 1, 32);
  for (int32_t x = 0; x < 3; ++x) PutGrey(target.get(), x, 0, 100);
  ContextPtr context(new GdiplusDrawingContext(target.get()));
  context->OpacitySet(0.5f);
  const ShortRect all{0, 0, 1, 3};
  context->DrawBegin();
  // The last argument asks for white to be transparent, on top of the context's opacity.
  picture->PictureDrawInto(context.get(), &all, true);
  context->DrawEnd();
  EXPECT_EQ(PixelAt(target.get(), 0, 0), 0x646464u);              // removed
  // 0.5 * 255 + 0.5 * 100 = 177.5, so either rounding fits the tolerance.
  EXPECT_NEAR(int(PixelAt(target.get(), 1, 0) >> 16), 177, 2);    // half of 255 over 100
  EXPECT_NEAR(int(PixelAt(target.get(), 2, 0) & 0xFF), 50, 2);    // half of 0 over 100

  // A 1-bit picture is wrapped from its section: no white rule, only the
  // opacity (its white pixel blends too).
  PicturePtr bits = MakePicture(1, 1, 1);  // white
  PicturePtr under = MakePicture(1, 1, 32);
  PutGrey(under.get(), 0, 0, 0);
  ContextPtr second(new GdiplusDrawingContext(under.get()));
  second->OpacitySet(0.5f);
  const ShortRect one{0, 0, 1, 1};
  second->DrawBegin();
  bits->PictureDrawInto(second.get(), &one, true);
  second->DrawEnd();
  // White at opacity 0.5 over black gives 127.5. Had the white been removed, this would still be
  // 0.
  EXPECT_NEAR(int(PixelAt(under.get(), 0, 0) & 0xFF), 128, 2);
}

}  // namespace
