// Rotation by three shears: where a marker pixel lands about the centre,
// what the angle reduction and the flags do, and what is refused untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/rotation/picture_rotate.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

class PictureRotateTest : public LeakCheckedTest {};

void Fill(DibPicture* p, uint32_t colour) {
  GdiFlush();
  for (int32_t y = 0; y < p->Height(); ++y)
    for (int32_t x = 0; x < p->Width(); ++x)
      reinterpret_cast<uint32_t*>(p->Bits() + size_t(y) * size_t(p->RowBytes()))[x] = colour;
}
void Put(DibPicture* p, int32_t x, int32_t y, uint32_t colour) {
  reinterpret_cast<uint32_t*>(p->Bits() + size_t(y) * size_t(p->RowBytes()))[x] = colour;
}

// The brightness-weighted centre of a white marker on black.
void Centroid(const DibPicture* p, double* cx, double* cy) {
  double sum = 0, sx = 0, sy = 0;
  for (int32_t y = 0; y < p->Height(); ++y)
    for (int32_t x = 0; x < p->Width(); ++x) {
      const double v = double(PixelAt(p, x, y) & 0xFF);
      sum += v, sx += v * x, sy += v * y;
    }
  *cx = sum ? sx / sum : -1;
  *cy = sum ? sy / sum : -1;
}

TEST_F(PictureRotateTest, AMarkerTurnsAboutTheCentre) {
  const double pi = 3.14159265358979323846;
  struct Case {
    double angle;
    const char* why;
  } cases[] = {
      {pi / 2, "a quarter turn alone"},
      {pi / 6, "three shears only"},
      {-pi / 6, "the other way"},
      {2 * pi / 3, "a quarter turn, then shears"},
      {-pi, "a half turn"},
  };
  for (const Case& c : cases) {
    PicturePtr source = MakePicture(41, 41), destination = MakePicture(41, 41);
    Fill(source.get(), 0xFF000000);
    Fill(destination.get(), 0xFF000000);
    Put(source.get(), 30, 24, 0xFFFFFFFF);  // (10, 4) from the centre (20, 20)
    // Edge colour: the lines blend their own (black) ends in, not white.
    ASSERT_EQ(PictureRotate(destination.get(), source.get(), kRotateEdgeColour, c.angle), 0)
        << c.why;
    // Clockwise on screen (y down): (x, y) -> (x cos - y sin, x sin + y cos).
    const double wantX = 20 + 10 * std::cos(c.angle) - 4 * std::sin(c.angle);
    const double wantY = 20 + 10 * std::sin(c.angle) + 4 * std::cos(c.angle);
    double x = 0, y = 0;
    Centroid(destination.get(), &x, &y);
    EXPECT_NEAR(x, wantX, 1.0) << c.why;
    EXPECT_NEAR(y, wantY, 1.0) << c.why;
  }
}

TEST_F(PictureRotateTest, AngleZeroIsTheIdentityAndWholeTurnsDropOut) {
  auto pattern = [](DibPicture* p) {
    for (int32_t y = 0; y < p->Height(); ++y)
      for (int32_t x = 0; x < p->Width(); ++x)
        Put(p, x, y, 0xFF000000u | uint32_t(x * 9) << 16 | uint32_t(y * 7) << 8 | uint32_t(x ^ y));
  };
  PicturePtr source = MakePicture(23, 17), destination = MakePicture(23, 17);
  pattern(source.get());
  ASSERT_EQ(PictureRotate(destination.get(), source.get(), kRotateFill, 0.0), 0);
  PicturePtr original = MakePicture(23, 17);
  pattern(original.get());
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x)
      ASSERT_EQ(PixelAt(destination.get(), x, y), PixelAt(original.get(), x, y)) << x << "," << y;

  PicturePtr a = MakePicture(23, 17), b = MakePicture(23, 17);
  pattern(source.get());
  ASSERT_EQ(PictureRotate(a.get(), source.get(), 0, 0.1), 0);
  pattern(source.get());
  ASSERT_EQ(PictureRotate(b.get(), source.get(), 0, 2 * 3.14159265358979323846 + 0.1), 0);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x)
      ASSERT_EQ(PixelAt(a.get(), x, y), PixelAt(b.get(), x, y)) << x << "," << y;
}

TEST_F(PictureRotateTest, TheFillFlagWhitensUncoveredCorners) {
  for (const int32_t flags : {0, kRotateFill}) {
    PicturePtr source = MakePicture(40, 30), destination = MakePicture(40, 30);
    Fill(source.get(), 0xFF000000);
    Fill(destination.get(), 0xFF00FF00);  // old content: green
    ASSERT_EQ(PictureRotate(destination.get(), source.get(), flags, 3.14159265358979 / 6), 0);
    const uint32_t corner = PixelAt(destination.get(), 0, 0);
    // The centre stays black either way.
    EXPECT_EQ(PixelAt(destination.get(), 20, 15), 0u);
    if (flags & kRotateFill) EXPECT_EQ(corner, 0xFFFFFFu);
    else EXPECT_NE(corner, 0u);  // not the image: white edge blend or old content
  }
}

TEST_F(PictureRotateTest, RefusalsLeaveBothPicturesAlone) {
  PicturePtr a = MakePicture(8, 8), b = MakePicture(8, 9), eight = MakePicture(8, 8, 8);
  Fill(a.get(), 0xFF123456);
  Fill(b.get(), 0xFF654321);
  EXPECT_EQ(PictureRotate(a.get(), b.get(), 0, 1.0), 3);  // sizes differ: no fault
  EXPECT_EQ(ChecksSinceStart(), 0u);
  EXPECT_EQ(PictureRotate(a.get(), a.get(), 0, 1.0), 3);  // the same picture
  EXPECT_EQ(PictureRotate(a.get(), nullptr, 0, 1.0), 3);
  EXPECT_EQ(PictureRotate(eight.get(), a.get(), 0, 1.0), 3);  // 8 bits would be overrun
  EXPECT_EQ(PictureRotate(a.get(), eight.get(), 0, 1.0), 3);
  EXPECT_EQ(ChecksSinceStart(), 4u);
  ExpectChecks(4);
  EXPECT_EQ(PixelAt(a.get(), 3, 3), 0x123456u);
  EXPECT_EQ(PixelAt(b.get(), 3, 3), 0x654321u);
}

}  // namespace
