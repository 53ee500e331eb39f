// The GDI back end drawing into offscreen pictures: pixels read back, not
// calls recorded.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/strings/string_core.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/gdi/gdi_context.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "values/arrays/array.h"

namespace {

// Pixels are compared as 0xRRGGBB, with red in the high byte. A COLORREF has red in the low byte,
// so the two forms must not be mixed.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr DrawColour kRedColour{255, 0, 0, 0};

OwnedString Text(const char* s) {
  StringRecord* r = nullptr;
  StringFromCString(&r, s, Encoding::ASCII);
  return OwnedString::Adopt(r);
}

// A surface of its own: a DIB section in a DC that lives as long as the
// surface, so that state set on the DC before a context draws (a clip
// region) is still there after the context ends. Acts as a window surface
// when asked, with or without a custom background.
class FakeSurface final : public DrawingTarget {
 public:
  FakeSurface(int32_t width, int32_t height, bool window) : width_(width), height_(height),
                                                             window_(window) {
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so row 0 comes first in memory as Pixel
    // expects. At 32 bits per pixel the rows need no padding, and the stride is exactly the width.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                               nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    // The surface starts black, so an untouched pixel reads 0 here, where an untouched picture
    // pixel reads white.
    std::memset(bits_, 0, size_t(width) * size_t(height) * 4);
  }
  ~FakeSurface() override {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  ShortRect TargetBounds() const noexcept override {
    // ShortRect is ordered top, left, bottom, right, which is why the height comes before the
    // width.
    return ShortRect{0, 0, int16_t(height_), int16_t(width_)};
  }
  bool IsWindowSurface() const noexcept override { return window_; }
  // A surface that is not a window offers no DC of its own, so a context has to borrow one through
  // PictureDcLock.
  HDC OwnDc() noexcept override { return window_ ? dc_ : nullptr; }
  // The colour is written just when the answer is true; otherwise the caller's variable stays as
  // it was.
  bool CustomBackground(uint32_t* colour) const noexcept override {
    if (!hasBackground) return false;
    *colour = background;
    return true;
  }
  // Hands out the same DC each time with a fixed cookie, which the unlock checks. The locks
  // counter returns to 0 when each borrow has been given back.
  HDC PictureDcLock(int32_t* cookie) noexcept override {
    *cookie = 7;
    ++locks;
    return dc_;
  }
  void PictureDcUnlock(int32_t cookie) noexcept override {
    EXPECT_EQ(cookie, 7);
    --locks;
  }
  void OwnedTargetDestroy() noexcept override {}
  uint32_t Pixel(int32_t x, int32_t y) const {
    // GDI may batch its calls, so they are flushed before the bitmap memory is read directly. The
    // mask drops the unused high byte.
    GdiFlush();
    return bits_[size_t(y) * size_t(width_) + size_t(x)] & 0xFFFFFF;
  }
  HDC Dc() const { return dc_; }

  bool hasBackground = false;
  uint32_t background = 0;  // COLORREF
  int32_t locks = 0;

 private:
  int32_t width_, height_;
  bool window_;
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

class GdiContextTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    picture = MakePicture(20, 20);
    context = ContextPtr(DrawingContextCreate(picture.get()));
    context->ColourSet(kRedColour);
  }
  void TearDown() override {
    // The context goes before the picture it draws into, and both go before the base TearDown, so
    // neither is still alive when the base finishes the test.
    context.reset();
    picture.reset();
    LeakCheckedTest::TearDown();
  }
  PicturePtr picture;
  ContextPtr context;
};

struct ShapeCase {
  const char* why;
  std::function<void(DrawingContext*)> draw;
  PixelSet red;  // exactly the pixels that must be red; all others white
};

// Both ends are included: Diagonal(5) holds six pixels, from (0,0) to (5,5).
PixelSet Diagonal(int32_t n) {
  PixelSet s;
  for (int32_t i = 0; i <= n; ++i) s.insert({i, i});
  return s;
}

// Takes the full box and removes the box one pixel further in. Right and bottom are exclusive, so
// Outline(2, 2, 8, 6) is 24 pixels less the inner 8, which leaves 16.
PixelSet Outline(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PixelSet s = RectPixels(left, top, right, bottom);
  for (auto p : RectPixels(left + 1, top + 1, right - 1, bottom - 1)) s.erase(p);
  return s;
}

// These are the set bits of pattern 1's first row, 0x55, counted from the left: columns 1, 3, 5
// and 7 of each tile. From 0 to 15 that makes eight pixels.
PixelSet OddColumns(int32_t from, int32_t to, int32_t row) {
  PixelSet s;
  for (int32_t x = from; x <= to; ++x)
    if (x % 2) s.insert({x, row});
  return s;
}

auto Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t pen = 1) {
  // The captures are by value because the closure runs after Line has returned.
  return [=](DrawingContext* c) {
    c->PenSizeSet(pen, pen);
    c->PenMove(x1, y1);
    c->LineDraw(x2, y2);
  };
}

TEST_F(GdiContextTest, ShapesSetExactlyTheirPixels) {
  // A thick pen hangs right of and below the line's points. With a 3x3 pen from (0,0) to (10,0)
  // the last position covers columns 10 to 12, so the exclusive right edge is 13 and the bottom 3.
  // Drawing in the other direction must give the same box.
  const ShapeCase cases[] = {
      {"a line to its own start is one pixel", Line(10, 10, 10, 10), {{10, 10}}},
      {"the end pixel of a thin line is drawn", Line(0, 0, 10, 0), RectPixels(0, 0, 11, 1)},
      {"a thin line drawn backwards covers the same pixels", Line(10, 0, 0, 0),
       RectPixels(0, 0, 11, 1)},
      {"vertical thin line", Line(3, 2, 3, 8), RectPixels(3, 2, 4, 9)},
      {"vertical thin line upwards", Line(3, 8, 3, 2), RectPixels(3, 2, 4, 9)},
      {"diagonal thin line includes both ends", Line(0, 0, 5, 5), Diagonal(5)},
      {"3x3 pen horizontal fills to end + pen", Line(0, 0, 10, 0, 3), RectPixels(0, 0, 13, 3)},
      {"3x3 pen drawn backwards is not lost", Line(10, 0, 0, 0, 3), RectPixels(0, 0, 13, 3)},
      {"3x3 pen drawn upwards is not lost", Line(5, 10, 5, 0, 3), RectPixels(5, 0, 8, 13)},
      {"fill rect is right/bottom exclusive",
       [](DrawingContext* c) {
         // The order is top 3, left 2, bottom 9, right 7, while RectPixels takes left, top, right,
         // bottom. The same rectangle is therefore written (2, 3, 7, 9) there.
         const ShortRect r{3, 2, 9, 7};
         c->FillRect(&r);
       },
       RectPixels(2, 3, 7, 9)},
      {"frame rect is its one-pixel outline",
       [](DrawingContext* c) {
         const ShortRect r{2, 2, 6, 8};
         c->FrameRect(&r);
       },
       Outline(2, 2, 8, 6)},
      {"the origin is subtracted",
       [](DrawingContext* c) {
         // Subtracting the origin moves the rectangle from 5..10 to 0..5 on both axes.
         c->OriginSet(5, 5);
         const ShortRect r{5, 5, 10, 10};
         c->FillRect(&r);
       },
       RectPixels(0, 0, 5, 5)},
      {"pattern 1 draws its set bits in the context colour",
       [](DrawingContext* c) {
         c->PatternSet(1);
         c->PenMove(0, 0);
         c->LineDraw(15, 0);
       },
       OddColumns(0, 15, 0)},
      {"patterned line backwards covers the same pixels",
       [](DrawingContext* c) {
         // The pattern is anchored to the surface and not to the start of the line, so starting at
         // column 15 still colours the odd columns.
         c->PatternSet(1);
         c->PenMove(15, 0);
         c->LineDraw(0, 0);
       },
       OddColumns(0, 15, 0)},
      {"point set", [](DrawingContext* c) { c->PointSet(4, 7, kRedColour); }, {{4, 7}}},
  };
  for (const ShapeCase& row : cases) {
    SCOPED_TRACE(row.why);
    PicturePtr p = MakePicture(20, 20);
    ContextPtr c(DrawingContextCreate(p.get()));
    c->ColourSet(kRedColour);
    row.draw(c.get());
    // Ending the drawing gives the picture's DC back before its pixels are read.
    c->DrawEnd();
    EXPECT_EQ(Describe(PixelsOf(p.get(), kRed)), Describe(row.red));
    // The picture has 20 x 20 = 400 pixels. Red and white together must account for them all,
    // which also catches a stray third colour, such as a pattern's clear bits painted in something
    // else.
    EXPECT_EQ(PixelsOf(p.get(), kRed).size() + PixelsOf(p.get(), kWhite).size(), 400u)
        << "every other pixel stays white";
  }
}

// Curved edges are tested at chosen pixels well inside or outside the shape, or at its extremes,
// rather than against a full pixel set.
struct AreaCase {
  const char* why;
  std::function<void(DrawingContext*)> draw;
  PixelSet inside;   // must be red
  PixelSet outside;  // must stay white
};

RuntimeArray* Points(std::initializer_list<int32_t> xy) {
  // Values start at element 1, so the upper bound equals their count and element 0 stays outside
  // the points. Three points are six values with upper bound 6.
  RuntimeArray* a = ArrayNew1(kArrayKindInt32, int32_t(xy.size()));
  int32_t* d = static_cast<int32_t*>(a->data);
  int32_t i = 1;
  for (int32_t v : xy) d[i++] = v;
  return a;
}

TEST_F(GdiContextTest, CurvedAndPolygonShapesStayInTheirBox) {
  const AreaCase cases[] = {
      {"filled oval covers its centre, not its corners",
       [](DrawingContext* c) {
         // Right and bottom are exclusive, so the oval spans 2 to 17. That is why (18,10) must
         // stay white although it lies level with the centre.
         const ShortRect r{2, 2, 18, 18};
         c->FillOval(&r);
       },
       {{10, 10}, {3, 10}, {10, 3}},
       {{2, 2}, {17, 17}, {2, 17}, {17, 2}, {18, 10}}},
      {"an oval given corner to corner backwards is the same oval",
       [](DrawingContext* c) {
         // Top and left are larger than bottom and right here. The corners have to be put in
         // order, or the oval would be lost.
         const ShortRect r{18, 18, 2, 2};
         c->FillOval(&r);
       },
       {{10, 10}},
       {{2, 2}, {18, 10}}},
      {"framed oval leaves its inside",
       [](DrawingContext* c) {
         const ShortRect r{2, 2, 18, 18};
         c->FrameOval(&r);
       },
       {{2, 10}, {10, 2}},
       {{10, 10}, {2, 2}}},
      {"filled round rect covers the middle of each edge, not the corner",
       [](DrawingContext* c) {
         // The middle of an edge, such as (2,10), belongs to the straight part, while the corner
         // pixel (2,2) is cut off by the rounding.
         const ShortRect r{2, 2, 18, 18};
         c->FillRoundRect(&r, 8, 8);
       },
       {{2, 10}, {10, 2}, {10, 10}},
       {{2, 2}, {18, 18}}},
      {"filled triangle",
       [](DrawingContext* c) {
         // The slanted side runs from (16,2) to (2,16), where x + y is 18. The point (8,4) sums to
         // 12 and is inside; (15,15) sums to 30 and is outside.
         RuntimeArray* pts = Points({2, 2, 16, 2, 2, 16});
         c->PolygonDraw(pts, true);
         // The array is released before DrawEnd, so PolygonDraw must be finished with the points
         // when it returns.
         ArrayRelease(pts);
       },
       {{3, 3}, {8, 4}},
       {{15, 15}, {17, 3}}},
      {"filled polygon follows the origin like its outline",
       [](DrawingContext* c) {
         // The square from 4 to 14 moves to 2 to 12. The outline includes its end coordinate, so
         // (12,12) is red; (13,13) or (1,1) would be red if the fill and the outline were shifted
         // differently.
         c->OriginSet(2, 2);
         RuntimeArray* pts = Points({4, 4, 14, 4, 14, 14, 4, 14});
         c->PolygonDraw(pts, true);
         c->PolygonDraw(pts, false);
         ArrayRelease(pts);
       },
       {{2, 2}, {12, 12}, {7, 7}},
       {{13, 13}, {1, 1}, {14, 14}}},
  };
  for (const AreaCase& row : cases) {
    SCOPED_TRACE(row.why);
    PicturePtr p = MakePicture(20, 20);
    ContextPtr c(DrawingContextCreate(p.get()));
    c->ColourSet(kRedColour);
    row.draw(c.get());
    c->DrawEnd();
    for (auto [x, y] : row.inside) EXPECT_EQ(PixelAt(p.get(), x, y), kRed) << x << "," << y;
    for (auto [x, y] : row.outside) EXPECT_EQ(PixelAt(p.get(), x, y), kWhite) << x << "," << y;
  }
}

TEST_F(GdiContextTest, PolygonOutlineJoinsTheLastPointToTheFirst) {
  // Three points are given and the first is not repeated, so the edge from (10,10) back to (2,2)
  // has to come from the drawing itself.
  RuntimeArray* pts = Points({2, 2, 10, 2, 10, 10});
  context->PolygonDraw(pts, false);
  ArrayRelease(pts);
  context->DrawEnd();
  EXPECT_EQ(PixelAt(picture.get(), 6, 2), kRed);   // first edge
  EXPECT_EQ(PixelAt(picture.get(), 10, 6), kRed);  // second edge
  EXPECT_EQ(PixelAt(picture.get(), 6, 6), kRed);   // closing edge, the diagonal
  EXPECT_EQ(PixelAt(picture.get(), 3, 8), kWhite);
}

TEST_F(GdiContextTest, ColourBytesAreRedGreenBlue) {
  const struct {
    DrawColour colour;
    uint32_t pixel;
  } rows[] = {
      {{0x12, 0x34, 0x56, 0}, 0x123456},
      {{0xFF, 0, 0, 0}, 0xFF0000},
      {{0, 0, 0xFF, 0}, 0x0000FF},
      {DrawColour::FromFrameworkColour(0x00ABCDEF), 0xABCDEF},
  };
  for (const auto& row : rows) {
    context->ColourSet(row.colour);
    const ShortRect r{0, 0, 1, 1};
    context->FillRect(&r);
    context->DrawEnd();
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), row.pixel);
    DrawColour back{};
    // The context was ended just above, so this read has to activate it again. The next round's
    // drawing then continues in the same activation.
    context->PointGet(&back, 0, 0);
    // ColorRef compares red, green and blue; the transparency byte is checked separately and must
    // read back as 0.
    EXPECT_EQ(back.ColorRef(), row.colour.ColorRef());
    EXPECT_EQ(back.transparency, 0);
  }
}

TEST_F(GdiContextTest, ClipRectClampsAtTheSurfaceAndFollowsTheOrigin) {
  context->OriginSet(3, 3);
  const ShortRect clip{0, -10, 8, 8};  // converted: (-13, -3) .. (5, 5), clamped to 0
  context->ClipRectSet(&clip);
  // Reaches past the picture on all sides even after the origin is subtracted, so the red area is
  // set by the clip alone.
  const ShortRect all{-100, -100, 100, 100};
  context->FillRect(&all);
  context->DrawEnd();
  EXPECT_EQ(Describe(PixelsOf(picture.get(), kRed)), Describe(RectPixels(0, 0, 5, 5)));
}

TEST_F(GdiContextTest, ClipRegionOfTheDcIsKeptAndGivenBack) {
  FakeSurface surface(20, 20, false);
  HRGN own = CreateRectRgn(0, 0, 10, 10);
  // Windows copies the region into the DC, so the handle still belongs to the test and is deleted
  // at the end.
  SelectClipRgn(surface.Dc(), own);
  {
    ContextPtr c(DrawingContextCreate(&surface));
    c->ColourSet(kRedColour);
    // Combined with the DC's own 0..10 region this leaves 5..10 on both axes. Replacing the DC's
    // region instead of intersecting with it would colour (10,9).
    const ShortRect clip{5, 5, 20, 20};
    c->ClipRectSet(&clip);
    const ShortRect all{0, 0, 20, 20};
    c->FillRect(&all);
    // Asked before DrawEnd, because the answer concerns the DC that is active now.
    EXPECT_TRUE(GdiActiveDcHadOwnClip());
    c->DrawEnd();
    EXPECT_EQ(surface.locks, 0);
  }
  EXPECT_EQ(surface.Pixel(5, 5), kRed);
  EXPECT_EQ(surface.Pixel(9, 9), kRed);
  EXPECT_EQ(surface.Pixel(10, 9), 0u) << "outside the DC's own clip";
  EXPECT_EQ(surface.Pixel(4, 4), 0u) << "outside the context's clip";
  // GetClipRgn fills an existing region, so an empty one is made first. Its result 1 means the DC
  // has a clip region; 0 would mean that none was left.
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(surface.Dc(), after), 1);
  RECT box{};
  GetRgnBox(after, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 10);
  DeleteObject(after);
  DeleteObject(own);
}

TEST_F(GdiContextTest, ClearRectUsesTheTargetsBackground) {
  const ShortRect all{0, 0, 20, 20};
  // Painting everything red first makes the cleared part visible on a picture that starts out
  // white.
  context->FillRect(&all);
  const ShortRect part{0, 0, 5, 5};
  context->ClearRect(&part);
  context->DrawEnd();
  EXPECT_EQ(PixelAt(picture.get(), 2, 2), kWhite);
  EXPECT_EQ(PixelAt(picture.get(), 6, 6), kRed);

  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // GetSysColor returns red in the low byte, so the channels are reassembled in the order Pixel
  // returns them.
  const uint32_t faceRgb = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
  const struct {
    bool custom;
    uint32_t expected;
  } rows[] = {{true, 0x00FF00}, {false, faceRgb}};
  for (const auto& row : rows) {
    // As a window surface it takes its custom colour when it has one, and otherwise the system's
    // button face colour.
    FakeSurface surface(8, 8, true);
    surface.hasBackground = row.custom;
    surface.background = RGB(0, 255, 0);
    ContextPtr c(DrawingContextCreate(&surface));
    const ShortRect r{0, 0, 8, 8};
    c->ClearRect(&r);
    c->DrawEnd();
    EXPECT_EQ(surface.Pixel(3, 3), row.expected) << "custom " << row.custom;
  }
}

TEST_F(GdiContextTest, TextMeasuresAndDrawsInTheColour) {
  // Empty text has no height at all, not the height of one empty line.
  EXPECT_EQ(context->TextHeightForWidth(Text(""), 100), 0);
  const int32_t line = context->LineHeight();
  EXPECT_GT(line, 0);
  EXPECT_EQ(context->TextHeightForWidth(Text("Hi"), 1000), line);
  EXPECT_GT(context->TextHeightForWidth(Text("one two three four five six"), 30), line)
      << "wraps to more lines";

  const double shortWidth = context->StringWidth(Text("a"), true);
  const double longWidth = context->StringWidth(Text("longer text"), true);
  EXPECT_GT(longWidth, shortWidth);
  // The carriage return splits the text in multi-line mode, so the width is the larger of "a" and
  // "longer text". In single-line mode both pieces add to one width.
  EXPECT_EQ(context->StringWidth(Text("a\rlonger text"), true), longWidth)
      << "multi-line: the widest piece";
  EXPECT_GT(context->StringWidth(Text("a\rlonger text"), false), longWidth)
      << "single line: measured whole";
  EXPECT_EQ(context->StringWidth(Text(""), true), 0.0);

  PicturePtr p = MakePicture(60, 30);
  ContextPtr c(DrawingContextCreate(p.get()));
  c->ColourSet(kRedColour);
  c->FontSizeSet(16);
  // Read after the size is set, so the metrics belong to the font that draws the text.
  const int32_t ascent = c->FontAscent(), descent = c->FontDescent();
  c->StringDraw(Text("HH"), 5, 20, 0);
  c->DrawEnd();
  const PixelSet ink = PixelsOf(p.get(), kRed);
  // Without ink the loop below would pass with nothing tested.
  ASSERT_FALSE(ink.empty());
  for (auto [x, y] : ink) {
    // The y passed to StringDraw is the baseline. Ink may begin the ascent above 20 and must end
    // before 20 plus the descent.
    EXPECT_GE(y, 20 - ascent);
    EXPECT_LT(y, 20 + descent);
    EXPECT_GE(x, 5);
  }
}

TEST_F(GdiContextTest, FontAndMetricsAreCachedUntilAFontSetterRuns) {
  // Differences are used because requests made before this point are counted too.
  const int32_t before = FontCacheRequestCount();
  const int32_t small = context->LineHeight();
  context->FontAscent();
  context->FontDescent();
  context->StringWidth(Text("x"), false);
  // Line height, ascent, descent and string width share a single font request. Each setter below
  // drops that font, and the next measurement makes one new request.
  EXPECT_EQ(FontCacheRequestCount() - before, 1);
  context->FontSizeSet(30);
  EXPECT_GT(context->LineHeight(), small);
  EXPECT_EQ(FontCacheRequestCount() - before, 2);
  context->FontStyleSet(kStyleBold);
  context->LineHeight();
  EXPECT_EQ(FontCacheRequestCount() - before, 3);
  context->FontNameSet(Text("Courier New"));
  context->LineHeight();
  context->TextUnitSet(kTextUnitInch);
  // A size of 30 inches at 72 dots per inch is 2160 pixels, well above the limit of 1500. This is
  // the fifth request: first use, size, style, name and unit.
  EXPECT_GT(context->LineHeight(), 30 * 50) << "inches at 72 dpi";
  EXPECT_EQ(FontCacheRequestCount() - before, 5);
}

TEST_F(GdiContextTest, TextOperationsPlaceTheirInkByAlignment) {
  struct Box {
    // The start values lie outside the picture, so the first ink pixel replaces them. If nothing
    // is drawn, right stays -1, which the assertion on left.right catches.
    int32_t left = 1000, right = -1, top = 1000, bottom = -1;
  };
  auto inkOf = [](std::function<void(DrawingContext*)> draw) {
    // Each call draws into a new picture, so one box cannot include ink from another.
    PicturePtr p = MakePicture(100, 40);
    ContextPtr c(DrawingContextCreate(p.get()));
    c->ColourSet(kRedColour);
    draw(c.get());
    c->DrawEnd();
    Box b;
    for (auto [x, y] : PixelsOf(p.get(), kRed)) {
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
    return b;
  };
  const ShortRect r{0, 0, 40, 100};
  // The last argument is the alignment: 0 left, 1 centre, 2 right. The limits 10, 30 and 70 leave
  // room for glyph widths within the 100 pixel rectangle.
  const Box left = inkOf([&](DrawingContext* c) { c->TextDrawLine(Text("Hi"), &r, false, 0); });
  const Box centre = inkOf([&](DrawingContext* c) { c->TextDrawLine(Text("Hi"), &r, false, 1); });
  const Box right = inkOf([&](DrawingContext* c) { c->TextDrawLine(Text("Hi"), &r, false, 2); });
  ASSERT_GE(left.right, 0) << "text was drawn";
  EXPECT_LT(left.left, 10);
  EXPECT_GT(centre.left, 30);
  EXPECT_LT(centre.right, 70);
  EXPECT_GT(right.left, 70);
  const Box top = inkOf([&](DrawingContext* c) { c->TextDrawInRect(Text("Hi"), &r, false, false); });
  const Box middle = inkOf([&](DrawingContext* c) { c->TextDrawInRect(Text("Hi"), &r, true, false); });
  EXPECT_GT(middle.top, top.top + 5) << "centred vertically";
  const Box wrapped = inkOf([&](DrawingContext* c) {
    // The right edge is 30, too narrow for the four words, so the text must break and its ink must
    // end before column 30.
    const ShortRect narrow{0, 0, 40, 30};
    c->TextDrawWrapped(Text("Hi Hi Hi Hi"), &narrow, 0);
  });
  EXPECT_LT(wrapped.right, 30);
  EXPECT_GT(wrapped.bottom, top.bottom) << "wrapped onto more lines";
  // Ampersands mark mnemonics only where prefixes are on.
  const Box plain = inkOf([&](DrawingContext* c) { c->TextDrawLine(Text("&&&&"), &r, false, 0); });
  // With prefixes on, a doubled ampersand draws as one, so four characters give two glyphs and a
  // narrower box than the plain text.
  const Box prefixed = inkOf([&](DrawingContext* c) { c->TextDrawLine(Text("&&&&"), &r, true, 0); });
  EXPECT_GT(plain.right, prefixed.right);
}

TEST_F(GdiContextTest, TwoClipRegionsIntersect) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 20, 20);
  context->ClipRegionSet(a);
  // Adding intersects with the region already set and does not extend it: 0..10 and 5..20 leave
  // 5..10. A union would also colour (0,0).
  context->ClipRegionAdd(b);
  DeleteObject(a);  // the context keeps copies
  DeleteObject(b);
  EXPECT_TRUE(context->ClipRegionHas());
  const ShortRect all{0, 0, 20, 20};
  context->FillRect(&all);
  context->DrawEnd();
  EXPECT_EQ(Describe(PixelsOf(picture.get(), kRed)), Describe(RectPixels(5, 5, 10, 10)));
  // Passing null removes both regions at once.
  context->ClipRegionSet(nullptr);
  EXPECT_FALSE(context->ClipRegionHas());
}

TEST_F(GdiContextTest, SystemCursorsDrawAtThePoint) {
  context->CursorDraw(2, 4, 4, 0, 0);
  context->DrawEnd();
  // Counts what is still white instead of looking for red, since a system cursor brings its own
  // colours.
  const size_t white = PixelsOf(picture.get(), kWhite).size();
  EXPECT_LT(white, 400u) << "the cross cursor left pixels";
  EXPECT_EQ(PixelAt(picture.get(), 0, 0), kWhite) << "nothing above and left of the point";
}

TEST_F(GdiContextTest, CursorKindsOutsideTheTableDrawNothing) {
  context->CursorDraw(4, 2, 2, 0, 0);
  // One kind lies above the table and one below it; both must be turned away before any lookup.
  context->CursorDraw(-1, 2, 2, 0, 0);
  context->DrawEnd();
  EXPECT_EQ(PixelsOf(picture.get(), kWhite).size(), 400u);
}

TEST_F(GdiContextTest, FocusRectangleDrawnTwiceDisappears) {
  const ShortRect r{2, 2, 12, 12};
  context->FocusRectDraw(&r);
  context->DrawEnd();
  EXPECT_LT(PixelsOf(picture.get(), kWhite).size(), 400u);
  // Windows draws the focus rectangle by inverting pixels, so a second drawing at the same place
  // restores them. The DrawEnd between the two lets the pixels be read while the rectangle is
  // visible.
  context->FocusRectDraw(&r);
  context->DrawEnd();
  EXPECT_EQ(PixelsOf(picture.get(), kWhite).size(), 400u);
}

TEST_F(GdiContextTest, WithoutATargetNothingIsDrawnAndThePenStays) {
  ContextPtr c(DrawingContextCreate(nullptr));
  c->PenMove(1, 1);
  c->LineDraw(5, 5);
  // A drawn line would have moved the pen to 5; without a target it stays where PenMove put it.
  EXPECT_EQ(c->PenX(), 1);
  const ShortRect r{0, 0, 5, 5};
  c->FillOval(&r);
  c->ClearRect(&r);
  ExpectChecks(1);  // text metrics without a target are a failed check
  c->LineHeight();
}

TEST_F(GdiContextTest, ExternalDcIsDrawnIntoAndNeverBorrowedOrReleased) {
  FakeSurface surface(10, 10, false);
  {
    // The context gets the DC directly and no target, so it has nothing to borrow from. The inner
    // block ends the context's life while the surface and its DC still exist.
    GdiDrawingContext c(nullptr, surface.Dc());
    c.ColourSet(kRedColour);
    const ShortRect r{0, 0, 3, 3};
    c.FillRect(&r);
    c.DrawEnd();
  }
  EXPECT_EQ(surface.Pixel(1, 1), kRed);
  EXPECT_EQ(surface.locks, 0);
}

TEST_F(GdiContextTest, WindowSurfaceDrawsThroughItsOwnDcShiftedByItsBounds) {
  class OffsetSurface final : public DrawingTarget {
   public:
    explicit OffsetSurface(FakeSurface* s) : s_(s) {}
    // Top is 4 and left is 3, so the point (3,4) is the surface's corner. Subtracting the bounds
    // gives (0,0) in the DC, the pixel checked below.
    ShortRect TargetBounds() const noexcept override { return ShortRect{4, 3, 10, 9}; }
    bool IsWindowSurface() const noexcept override { return true; }
    HDC OwnDc() noexcept override { return s_->Dc(); }
    void OwnedTargetDestroy() noexcept override {}

   private:
    FakeSurface* s_;
  };
  FakeSurface backing(20, 20, false);
  OffsetSurface surface(&backing);
  ContextPtr c(DrawingContextCreate(&surface));
  c->ColourSet(kRedColour);
  c->PointSet(3, 4, kRedColour);  // the surface's own top-left
  c->DrawEnd();
  SetViewportOrgEx(backing.Dc(), 0, 0, nullptr);
  EXPECT_EQ(backing.Pixel(0, 0), kRed);
  EXPECT_EQ(backing.locks, 0) << "a window surface's own DC is not borrowed";
}

}  // namespace
