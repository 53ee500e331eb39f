// The GDI+ back end drawing into offscreen pictures beside the GDI back
// end: where the two must agree pixel for pixel, and the channel values
// where transparency makes them differ.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "graphics/context/backend_choice.h"
#include "graphics/gdiplus/gdiplus_context.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/vector/vector_shapes.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/strings.h"
#include "values/arrays/array.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The fourth field is transparency, not alpha: 0 is opaque and larger values let more of the
// target through, so 128 here becomes an alpha of 127.
constexpr DrawColour kRed{255, 0, 0, 0};
// ShortRect fields run top, left, bottom, right, with the last two exclusive: {4, 6, 20, 30}
// covers x 6 to 29 and y 4 to 19.
constexpr ShortRect kSomewhere{0, 0, 2, 2};

// A picture with a real alpha channel: a 32-bit ARGB GDI+ bitmap over a
// buffer of its own, created fully transparent.
class AlphaPicture final : public PicturePort {
 public:
  // The base class takes the bounds as two packed halves, top-left and then bottom-right, which is
  // why height comes before width in the second one.
  AlphaPicture(int32_t width, int32_t height)
      : PicturePort(true, ShortRectPackFirst(0, 0),
                    ShortRectPackFirst(int16_t(height), int16_t(width))),
        pixels_(size_t(width) * size_t(height), 0) {
    formatKind_ = kFormatKindArgb;
    depth_ = 32;
    // GDI+ does not copy this buffer but draws straight into it, with rows of 4 x width bytes.
    // pixels_ must therefore keep its storage for as long as bitmap_ exists. If the call fails,
    // bitmap_ stays null and IsValid reports it.
    GdipCreateBitmapFromScan0(width, height, 4 * width, PixelFormat32bppARGB,
                              reinterpret_cast<BYTE*>(pixels_.data()), &bitmap_);
  }
  ~AlphaPicture() override {
    // The bitmap goes in the destructor's body, before the members are destroyed, so GDI+ lets go
    // of the buffer while it is still allocated.
    if (bitmap_) GdipDisposeImage(bitmap_);
  }
  bool IsValid() const noexcept override { return bitmap_ != nullptr; }
  // Hands out a new graphics on every call and keeps no pointer to it. The counter goes up even
  // when GDI+ refuses, so it counts requests; the blit test uses it to see how often a context
  // asks again.
  void* GraphicsOfPicture() noexcept override {
    GpGraphics* g = nullptr;
    ++graphicsMade;
    return GdipGetImageGraphicsContext(bitmap_, &g) == Ok ? g : nullptr;
  }
  void* GdiplusBitmapGet() noexcept override { return bitmap_; }
  // Nothing to do here: the bitmap belongs to this object and its destructor disposes of it, so
  // doing it here too would free it twice.
  void OwnedTargetDestroy() noexcept override {}
  // 0xAARRGGBB.
  uint32_t Argb(int32_t x, int32_t y) {
    // The bitmap's format is not premultiplied, so the colour bytes come back at full strength
    // whatever the alpha. If the read fails, the result is 0, the same as a transparent pixel.
    ARGB argb = 0;
    GdipBitmapGetPixel(bitmap_, x, y, &argb);
    return argb;
  }
  int32_t graphicsMade = 0;

 private:
  std::vector<uint32_t> pixels_;
  GpBitmap* bitmap_ = nullptr;
};

// Shift 16 picks red, 8 green and 0 blue; 24 would pick alpha in an ARGB word.
int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

class GdiplusContextTest : public LeakCheckedTest {
 protected:
  // GDI+ has to be running before a test makes an AlphaPicture or a GDI+ context, so it is started
  // once for the whole suite.
  static void SetUpTestSuite() { ASSERT_TRUE(GdiplusStartupEnsure()); }
  // The reset comes before the base class's TearDown, so that what it lets go of is already gone
  // when that runs.
  void TearDown() override {
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
};

ContextPtr Plus(DrawingTarget* target) { return ContextPtr(new GdiplusDrawingContext(target)); }
ContextPtr Gdi(DrawingTarget* target) { return ContextPtr(new GdiDrawingContext(target)); }

// GDI batches its calls, so without the flush the bitmap's memory could lag behind what was drawn.
// The loop takes its bounds from the first picture, so the second must be at least as large.
bool SamePixels(const DibPicture* a, const DibPicture* b) {
  GdiFlush();
  for (int32_t y = 0; y < a->Height(); ++y)
    for (int32_t x = 0; x < a->Width(); ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}

// Builds a flat list of x, y pairs that starts at element 1; element 0 is not set. Four corners
// give eight numbers in elements 1 to 8, hence an upper bound equal to the count. The caller
// releases the array.
RuntimeArray* Points(std::initializer_list<int32_t> xy) {
  RuntimeArray* a = ArrayNew1(kArrayKindInt32, int32_t(xy.size()));
  int32_t* d = static_cast<int32_t*>(a->data);
  int32_t i = 1;
  for (int32_t v : xy) d[i++] = v;
  return a;
}

struct Drawing {
  const char* why;
  std::function<void(DrawingContext*)> draw;
  bool identical;  // the two back ends must agree on every pixel
  // Interior pixels and the 0xRRGGBB each back end must give there.
  std::vector<std::pair<int32_t, int32_t>> probes;
  // The GDI colour must match exactly, while the GDI+ one may be off by 2 in each channel, because
  // blending rounds. Entries without probes leave both at 0 and they are not looked at.
  uint32_t gdiColour, plusColour;
};

TEST_F(GdiplusContextTest, TheSameDrawingThroughBothBackEnds) {
  const ShortRect box{4, 6, 20, 30};
  // Each entry runs once on a GDI context and once on a GDI+ one, so its function must depend on
  // nothing but the context it is given. The functions hold box by reference, which is fine as
  // they run inside this test.
  const Drawing drawings[] = {
      {"opaque filled rectangle", [&](DrawingContext* c) { c->FillRect(&box); }, true,
       {{6, 4}, {29, 19}, {15, 10}}, 0xFF0000, 0xFF0000},
      {"opaque text falls back to GDI",
       [](DrawingContext* c) { c->StringDraw(OwnedString::Adopt(NewAscii("Hello")), 3, 20, 0); },
       true, {}, 0, 0},
      {"opaque wrapped text too",
       [&](DrawingContext* c) {
         c->TextDrawWrapped(OwnedString::Adopt(NewAscii("wrapped words here")), &box, 1);
       },
       true, {}, 0, 0},
      {"opaque round rectangle without antialiasing is the GDI shape",
       [&](DrawingContext* c) {
         c->AntialiasSet(false);
         c->FillRoundRect(&box, 6, 6);
       },
       true, {}, 0, 0},
      {"patterned line is the GDI line",
       [](DrawingContext* c) {
         c->PatternSet(1);
         c->PenMove(2, 2);
         c->LineDraw(30, 2);
       },
       true, {}, 0, 0},
      {"transparency 128 blends on GDI+ and is ignored by GDI",
       [&](DrawingContext* c) {
         // Transparency 128 leaves alpha 127, so over white the green and blue channels become 255
         // x 128 / 255 = 128, or 0x80, while red stays at 255. GDI paints solid red.
         c->ColourSet(DrawColour{255, 0, 0, 128});
         c->FillRect(&box);
       },
       false, {{10, 10}, {20, 15}}, 0xFF0000, 0xFF8080},
      {"opacity 0.5 blends the same way",
       [&](DrawingContext* c) {
         // Half opacity on an opaque colour gives about the same alpha as transparency 128, so the
         // expected blend is again 0xFF8080.
         c->OpacitySet(0.5f);
         c->FillOval(&box);
       },
       false, {{18, 12}}, 0xFF0000, 0xFF8080},
      {"filled polygon interior",
       [](DrawingContext* c) {
         // The outline spans x 2 to 30 and y 2 to 25. The probes stay well inside it because
         // antialiased edges may differ between the back ends.
         RuntimeArray* p = Points({2, 2, 30, 2, 30, 25, 2, 25});
         c->PolygonDraw(p, true);
         ArrayRelease(p);
       },
       false, {{15, 12}, {5, 5}}, 0xFF0000, 0xFF0000},
      {"thick line interior",
       [](DrawingContext* c) {
         // The probes sit two and three rows below the line's own row 10, so they are red only if
         // the pen's height of 6 is honoured.
         c->PenSizeSet(6, 6);
         c->PenMove(2, 10);
         c->LineDraw(30, 10);
       },
       false, {{15, 12}, {10, 13}}, 0xFF0000, 0xFF0000},
      {"clearing is white on both",
       [&](DrawingContext* c) {
         // The whole picture is painted red first; on a picture that was still white, a ClearRect
         // that did nothing would pass as well.
         const ShortRect all{0, 0, 32, 40};
         c->FillRect(&all);
         c->ClearRect(&box);
       },
       true, {{10, 10}}, 0xFFFFFF, 0xFFFFFF},
  };
  for (const Drawing& d : drawings) {
    PicturePtr gdiPicture = MakePicture(40, 32), plusPicture = MakePicture(40, 32);
    ContextPtr gdi = Gdi(gdiPicture.get()), plus = Plus(plusPicture.get());
    for (DrawingContext* c : {gdi.get(), plus.get()}) {
      // Red is set before the entry runs, so that an entry can replace it with a colour of its
      // own.
      c->ColourSet(kRed);
      d.draw(c);
      // Drawing has to be ended before the pictures are read, since a context may still hold its
      // target or have output pending.
      c->DrawEnd();
    }
    // Fails only when the GDI+ picture is still entirely white (40 x 32 = 1280 white pixels) while
    // the GDI picture is not. This catches a GDI+ path that silently does nothing in entries that
    // have no probes.
    EXPECT_FALSE(PixelsOf(plusPicture.get(), 0xFFFFFF).size() == 40u * 32u &&
                 PixelsOf(gdiPicture.get(), 0xFFFFFF).size() != 40u * 32u)
        << d.why << ": GDI+ drew nothing";
    if (d.identical) {
      EXPECT_TRUE(SamePixels(gdiPicture.get(), plusPicture.get())) << d.why;
    }
    for (auto [x, y] : d.probes) {
      const uint32_t g = PixelAt(gdiPicture.get(), x, y), p = PixelAt(plusPicture.get(), x, y);
      EXPECT_EQ(g, d.gdiColour) << d.why << " at " << x << "," << y;
      // Channels are compared one at a time, as a small difference in red would be a huge one in
      // the whole word.
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(Channel(p, shift), Channel(d.plusColour, shift), 2)
            << d.why << " at " << x << "," << y << ": got " << std::hex << p;
    }
  }
}

// Shows which path text takes by watching the static counter of GDI-mode entries around a single
// StringDraw. Even a transparency of 1 or an opacity below 1 must keep the text off GDI, which
// would ignore both.
TEST_F(GdiplusContextTest, TextUsesGdiOnlyWhenNothingIsTransparent) {
  struct Case {
    const char* why;
    DrawColour colour;
    float opacity;
    bool gdi;
  } const cases[] = {
      {"opaque red", kRed, 1.0f, true},
      {"transparency 1", DrawColour{255, 0, 0, 1}, 1.0f, false},
      {"opacity 0.5", kRed, 0.5f, false},
  };
  for (const Case& c : cases) {
    PicturePtr picture = MakePicture(60, 24);
    ContextPtr plus = Plus(picture.get());
    plus->ColourSet(c.colour);
    plus->OpacitySet(c.opacity);
    // The counter is shared by all GDI+ contexts and is not reset here, so only its growth across
    // this one call means anything.
    const int32_t before = GdiplusDrawingContext::GdiModeEnterCount();
    plus->StringDraw(OwnedString::Adopt(NewAscii("WWW")), 2, 18, 0);
    plus->DrawEnd();
    EXPECT_EQ(GdiplusDrawingContext::GdiModeEnterCount() > before, c.gdi) << c.why;
    size_t red = 0, blended = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        // Exact red is counted apart from red blended with white. A half-strength stroke is near
        // 0xFF8080: its red channel is still at least 0xF0, so it counts as blended.
        const uint32_t p = PixelAt(picture.get(), x, y);
        if (p == 0xFF0000) ++red;
        else if (p != 0xFFFFFF && Channel(p, 16) >= 0xF0) ++blended;
      }
    EXPECT_GT(red + blended, 10u) << c.why << ": the text is there";
    // At opacity 0.5 white always shows through, so a pixel of exact red would mean that the
    // opacity was dropped.
    if (c.opacity < 1.0f) {
      EXPECT_EQ(red, 0u) << c.why << ": nothing reaches full red at half opacity";
    }
  }
}

// Runs of GDI-mode calls keep one GDI activation; a GDI+ call after them
// must still get a graphics of its own, and GDI calls after that the DC.
TEST_F(GdiplusContextTest, SwitchingBetweenGdiAndGdiplusCallsKeepsBothWorking) {
  PicturePtr picture = MakePicture(60, 30), reference = MakePicture(60, 30);
  ContextPtr plus = Plus(picture.get()), gdi = Gdi(reference.get());
  // The band covers x 0 to 19 and the texts start at x 25, so the blended fill and the text never
  // share a column.
  const ShortRect band{0, 0, 30, 20};
  for (DrawingContext* c : {plus.get(), gdi.get()}) {
    c->ColourSet(kRed);
    c->StringDraw(OwnedString::Adopt(NewAscii("ab")), 25, 20, 0);
    c->StringDraw(OwnedString::Adopt(NewAscii("cd")), 40, 20, 0);
    // The transparent colour makes the fill a GDI+ call between two runs of GDI text; going back
    // to kRed below makes the last string a GDI call again.
    c->ColourSet(DrawColour{0, 0, 255, 128});
    c->FillRect(&band);
    c->ColourSet(kRed);
    c->StringDraw(OwnedString::Adopt(NewAscii("ef")), 25, 28, 0);
    c->DrawEnd();
  }
  // Half-transparent blue over white keeps blue at 255 and leaves red at 255 x 128 / 255 = 128.
  // The reference picture holds solid blue here, so the comparison below begins at column 20.
  const uint32_t blended = PixelAt(picture.get(), 5, 5);
  EXPECT_NEAR(Channel(blended, 16), 128, 2) << std::hex << blended;
  EXPECT_NEAR(Channel(blended, 0), 255, 2) << std::hex << blended;
  // The texts outside the band are the GDI texts, pixel for pixel.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 20; x < 60; ++x)
      ASSERT_EQ(PixelAt(picture.get(), x, y), PixelAt(reference.get(), x, y)) << x << "," << y;
}

TEST_F(GdiplusContextTest, AlphaTargetsGetTheAlphaOfColourAndOpacity) {
  struct Case {
    const char* why;
    DrawColour colour;
    float opacity;
    // The expected alpha is (255 - transparency) x opacity. For the last case that is 155 x 0.5 =
    // 77.5, taken as 77, and the checks allow 1 either way for rounding.
    uint32_t alpha;
  } const cases[] = {
      {"opaque", kRed, 1.0f, 255},
      {"transparency 128", DrawColour{255, 0, 0, 128}, 1.0f, 127},
      {"opacity 0.5", kRed, 0.5f, 127},
      {"both", DrawColour{255, 0, 0, 100}, 0.5f, 77},
  };
  for (const Case& c : cases) {
    AlphaPicture picture(20, 20);
    ContextPtr plus = Plus(&picture);
    plus->ColourSet(c.colour);
    plus->OpacitySet(c.opacity);
    const ShortRect box{2, 2, 18, 18};
    plus->FillRect(&box);
    plus->DrawEnd();
    EXPECT_NEAR(int(picture.Argb(10, 10) >> 24), int(c.alpha), 1) << c.why;
    // The colour must still be full red at a low alpha. A premultiplied result would show a red of
    // about 77 in the last case.
    EXPECT_EQ(picture.Argb(10, 10) & 0xFFFFFF, 0xFF0000u) << c.why << ": straight alpha";
    EXPECT_EQ(picture.Argb(0, 0), 0u) << c.why << ": outside stays transparent";
    DrawColour got{};
    // PointGet turns alpha back into transparency, so a stored alpha of 127 has to read as 128.
    plus->PointGet(&got, 10, 10);
    EXPECT_NEAR(int(got.transparency), 255 - int(c.alpha), 1) << c.why;
  }
}

TEST_F(GdiplusContextTest, AlphaTargetsClearAndDrawShapesWithoutGdi) {
  AlphaPicture picture(20, 20);
  ContextPtr plus = Plus(&picture);
  plus->ColourSet(kRed);
  // The hole covers 5 to 9 both ways, so pixel 7 lies inside it, and 4 and 12 lie on either side.
  const ShortRect all{0, 0, 20, 20}, hole{5, 5, 10, 10};
  plus->FillRect(&all);
  // On a picture with alpha, clearing means writing transparent pixels with all four bytes 0,
  // where an opaque picture gets white. Blending a transparent colour over the red would change
  // nothing, so the old pixels have to be replaced.
  plus->ClearRect(&hole);
  EXPECT_EQ(picture.Argb(7, 7), 0u) << "the rectangle is fully transparent";
  EXPECT_EQ(picture.Argb(12, 12), 0xFFFF0000u) << "outside it nothing changes";
  EXPECT_EQ(picture.Argb(4, 4), 0xFFFF0000u);

  // Without antialiasing a round rectangle still reaches a picture with
  // alpha (GDI would lose it there).
  AlphaPicture round(20, 20);
  ContextPtr roundContext = Plus(&round);
  roundContext->ColourSet(DrawColour{0, 0, 255, 0});
  roundContext->AntialiasSet(false);
  roundContext->FillRoundRect(&all, 6, 6);
  EXPECT_EQ(round.Argb(10, 10), 0xFF0000FFu);

  // Text on an alpha target is always GDI+, whatever the colour.
  const int32_t before = GdiplusDrawingContext::GdiModeEnterCount();
  plus->StringDraw(OwnedString::Adopt(NewAscii("x")), 0, 15, 0);
  EXPECT_EQ(GdiplusDrawingContext::GdiModeEnterCount(), before);
  DrawColour set{1, 2, 3, 55};
  // Transparency 55 is stored as alpha 200 and must read back as exactly 55, with the small colour
  // values 1 and 3 unharmed.
  plus->PointSet(1, 1, set);
  DrawColour got{};
  plus->PointGet(&got, 1, 1);
  EXPECT_EQ(got.red, 1);
  EXPECT_EQ(got.blue, 3);
  EXPECT_EQ(got.transparency, 55);
}

// The round-rectangle shapes freed while it lives, as they were drawn.
class RoundRectShapes {
 public:
  // The hook is a plain function without a context argument, so the shapes go into one static
  // list, which is emptied here. Only one recorder should live at a time; the hook that was set
  // before is put back by the destructor and is not called meanwhile.
  RoundRectShapes() : previous_(ObjectFreedHookSet(&Freed)) { seen().clear(); }
  ~RoundRectShapes() { ObjectFreedHookSet(previous_); }
  const std::vector<VectorShapeData>& all() const { return seen(); }

 private:
  static std::vector<VectorShapeData>& seen() {
    static std::vector<VectorShapeData> shapes;
    return shapes;
  }
  // Runs for each object as it is freed and ignores those that are not round-rectangle shapes. The
  // data is copied because the object is about to disappear.
  static void Freed(RuntimeObject* object) {
    const VectorShapeData* d = VectorShapeDataOf(object);
    if (d && d->kind == int32_t(VectorShapeKind::kRoundRect)) seen().push_back(*d);
  }
  ObjectFreedHook previous_;
};

TEST_F(GdiplusContextTest, AntialiasedRoundRectanglesAreOneShapeOfTheirBox) {
  // The box is 24 by 16 pixels but the shape spans one less each way, 23 by 15. Its centre is
  // therefore 6 + 23 / 2 = 17.5 across and 4 + 15 / 2 = 11.5 down. The second rectangle has the
  // corners swapped and must give the same numbers.
  const ShortRect box{4, 6, 20, 30}, backwards{20, 30, 4, 6};
  struct Case {
    const char* why;
    bool fill;
    int32_t pen, originX, originY;
    DrawColour colour;
    float opacity;
    ShortRect rect;
    double centreX, centreY;  // width 23, height 15 in every row
    bool border;
    double borderOpacity, fillOpacity;
    // The word is 0xTTRRGGBB with transparency on top, so opaque red is 0x00FF0000 and not
    // 0xFFFF0000.
    uint32_t colourWord;
  } const cases[] = {
      {"filled, thin pen: the fill's edge is the border", true, 1, 0, 0, kRed, 1.0f, box, 17.5,
       11.5, false, 0.0, 1.0, 0x00FF0000},
      {"filled, pen 3: the border is drawn over the fill", true, 3, 0, 0, kRed, 1.0f, box, 17.5,
       11.5, true, 1.0, 1.0, 0x00FF0000},
      {"framed: nothing filled; the origin is taken off the centre", false, 2, 2, 1, kRed, 1.0f,
       box, 15.5, 10.5, true, 1.0, 0.0, 0x00FF0000},
      {"transparency travels in the colour's top byte, opacity as the shape's", true, 1, 0, 0,
       DrawColour{255, 0, 0, 0x80}, 0.5f, box, 17.5, 11.5, false, 0.0, 0.5, 0x80FF0000},
      {"given corner to corner backwards: the same shape", true, 1, 0, 0, kRed, 1.0f, backwards,
       17.5, 11.5, false, 0.0, 1.0, 0x00FF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PicturePtr picture = MakePicture(40, 32);
    ContextPtr plus = Plus(picture.get());
    plus->ColourSet(c.colour);
    plus->OpacitySet(c.opacity);
    plus->PenSizeSet(c.pen, c.pen);
    // With the origin at 2, 1 the shape's centre moves from 17.5, 11.5 to 15.5, 10.5.
    plus->OriginSet(c.originX, c.originY);
    // The recorder is installed just before the one drawing call, so that shapes freed earlier do
    // not count. It sees a shape only when that shape is freed, which has to happen by DrawEnd.
    RoundRectShapes shapes;
    if (c.fill) plus->FillRoundRect(&c.rect, 8, 6);
    else plus->FrameRoundRect(&c.rect, 8, 6);
    plus->DrawEnd();
    // One shape: the shape's own round rectangle is the context's
    // primitive, not a shape again.
    ASSERT_EQ(shapes.all().size(), 1u);
    const VectorShapeData& d = shapes.all()[0];
    EXPECT_EQ(d.width, 23.0);
    EXPECT_EQ(d.height, 15.0);
    EXPECT_EQ(d.cornerWidth, 8.0);
    EXPECT_EQ(d.cornerHeight, 6.0);
    EXPECT_EQ(d.borderWidth, double(c.pen));
    EXPECT_EQ(d.centreX, c.centreX);
    EXPECT_EQ(d.centreY, c.centreY);
    EXPECT_EQ(bool(d.fill), c.fill);
    EXPECT_EQ(bool(d.border), c.border);
    EXPECT_EQ(d.borderOpacity, c.borderOpacity);
    EXPECT_DOUBLE_EQ(d.fillOpacity, c.fillOpacity);
    // The border colour is set even in the cases whose border is switched off, so it is checked
    // for every case, unlike the fill colour.
    EXPECT_EQ(d.borderColour, c.colourWord);
    if (c.fill) {
      EXPECT_EQ(d.fillColour, c.colourWord);
    }
    // Drawing through a shape uses this same context, so the colour and pen it sets on the way
    // must be put back afterwards.
    EXPECT_EQ(plus->Colour().FrameworkColour(), c.colour.FrameworkColour())
        << "the context's own state is as it was";
    EXPECT_EQ(plus->PenWidth(), c.pen);
    EXPECT_NE(PixelsOf(picture.get(), 0xFFFFFF).size(), 40u * 32u) << "something was drawn";
  }
}

bool NearlyRed(uint32_t rgb) {
  return Channel(rgb, 16) >= 253 && Channel(rgb, 8) <= 2 && Channel(rgb, 0) <= 2;
}
// At least a quarter covered in red: antialiased edges blend with white.
bool Touched(uint32_t rgb) {
  // With a quarter covered, green and blue fall to 255 x 3 / 4 = 191 (0xBF), just under the limit
  // of 0xC0, and red stays at 255.
  return Channel(rgb, 16) >= 0xF0 && Channel(rgb, 8) <= 0xC0 && Channel(rgb, 0) <= 0xC0;
}

TEST_F(GdiplusContextTest, RoundRectanglesCoverTheirBoxWithRoundedCorners) {
  // The box is 2..17 both ways with corners of radius 4: its corner pixels
  // lie outside the arcs, the middles of its edges inside.
  const ShortRect rect{2, 2, 18, 18};
  using Probes = std::vector<std::pair<int32_t, int32_t>>;
  const Probes corners = {{2, 2}, {17, 17}, {17, 2}, {2, 17}};
  const Probes outside = {{1, 10}, {18, 10}, {10, 1}, {10, 18}};
  // Each edge is drawn on one of its pixels: the far ones land on 17 in GDI
  // and may land on 16 in GDI+, whose shapes span one pixel less (as its
  // ovals do) and blend where an edge falls between pixels.
  const std::vector<Probes> edges = {
      {{2, 10}}, {{10, 2}}, {{16, 10}, {17, 10}}, {{10, 16}, {10, 17}}};
  // These points keep two pixels or more away from the outermost rows and columns, so one list
  // serves both fills, where they must be red, and frames, where they must stay white.
  const Probes inside = {{10, 10}, {4, 10}, {15, 10}, {10, 4}, {10, 15}, {5, 5}};
  struct Path {
    const char* why;
    bool gdiplus, antialias;
    size_t shapes;
  } const paths[] = {
      {"GDI", false, false, 0},
      {"GDI+ without antialiasing: the GDI shape", true, false, 0},
      {"GDI+ antialiased: through the round-rectangle shape", true, true, 1},
  };
  for (const Path& path : paths)
    for (bool fill : {true, false}) {
      SCOPED_TRACE(std::string(path.why) + (fill ? ", filled" : ", framed"));
      PicturePtr picture = MakePicture(20, 20);
      ContextPtr c = path.gdiplus ? Plus(picture.get()) : Gdi(picture.get());
      c->ColourSet(kRed);
      c->AntialiasSet(path.antialias);
      // Installed for the GDI paths too, where the expected count of 0 proves that no shape was
      // made.
      RoundRectShapes shapes;
      if (fill) c->FillRoundRect(&rect, 8, 8);
      else c->FrameRoundRect(&rect, 8, 8);
      c->DrawEnd();
      EXPECT_EQ(shapes.all().size(), path.shapes);
      for (auto [x, y] : corners)
        EXPECT_EQ(PixelAt(picture.get(), x, y), 0xFFFFFFu) << "corner " << x << "," << y;
      for (auto [x, y] : outside)
        EXPECT_EQ(PixelAt(picture.get(), x, y), 0xFFFFFFu) << "outside " << x << "," << y;
      for (const Probes& edge : edges) {
        // One touched pixel among an edge's candidates is enough, because the back ends may put
        // the far edges on different pixels.
        bool drawn = false;
        for (auto [x, y] : edge) drawn = drawn || Touched(PixelAt(picture.get(), x, y));
        EXPECT_TRUE(drawn) << "edge at " << edge[0].first << "," << edge[0].second;
      }
      for (auto [x, y] : inside) {
        const uint32_t p = PixelAt(picture.get(), x, y);
        if (fill) {
          EXPECT_TRUE(NearlyRed(p)) << "inside " << x << "," << y << std::hex << ": " << p;
        } else {
          EXPECT_EQ(p, 0xFFFFFFu) << "a frame leaves " << x << "," << y;
        }
      }
    }
}

TEST_F(GdiplusContextTest, WithoutMemoryForTheShapeTheGdiShapeIsDrawn) {
  const ShortRect rect{2, 2, 18, 18};
  PicturePtr picture = MakePicture(20, 20), reference = MakePicture(20, 20);
  ContextPtr plus = Plus(picture.get()), gdi = Gdi(reference.get());
  for (DrawingContext* c : {plus.get(), gdi.get()}) c->ColourSet(kRed);
  RaiseCapture raised;
  RoundRectShapes shapes;
  // With 0 the very next object allocation fails, so the shape cannot be made. Colours and
  // contexts are set up before this, and -1 switches the failure off straight after the call, so
  // that nothing else runs into it.
  ObjectAllocationFailAfter(0);
  plus->FillRoundRect(&rect, 8, 8);
  ObjectAllocationFailAfter(-1);
  plus->DrawEnd();
  gdi->FillRoundRect(&rect, 8, 8);
  gdi->DrawEnd();
  EXPECT_TRUE(shapes.all().empty());
  // The failure is still raised as an exception, yet the call draws: both this and the comparison
  // with the GDI picture must hold.
  EXPECT_EQ(raised.lastClassName(), "OutOfMemoryException");
  EXPECT_TRUE(SamePixels(picture.get(), reference.get()));
  EXPECT_EQ(PixelAt(picture.get(), 10, 10), 0xFF0000u);
}

TEST_F(GdiplusContextTest, GdiModeIsDepthCounted) {
  PicturePtr picture = MakePicture(8, 8);
  // The raw pointer is kept because the GDI-mode methods are called on the concrete class; the
  // ContextPtr below owns the object and releases it.
  auto* plus = new GdiplusDrawingContext(picture.get());
  ContextPtr owner(plus);
  plus->GdiModeEnter();
  plus->GdiModeEnter();
  EXPECT_EQ(plus->GdiModeDepth(), 2);
  plus->GdiModeLeave();
  plus->GdiModeLeave();
  EXPECT_EQ(plus->GdiModeDepth(), 0);
  // Announces the one failed check that the unmatched leave below causes on purpose.
  ExpectChecks(1);
  const size_t before = CheckCount();
  plus->GdiModeLeave();
  EXPECT_EQ(CheckCount(), before + 1) << "a third leave is a failed check";
  // The refused leave must not push the depth to -1, or the next enter would only bring it back to
  // 0.
  EXPECT_EQ(plus->GdiModeDepth(), 0);
}

TEST_F(GdiplusContextTest, BlitDcGetAndReleaseAreAPairOnEveryTarget) {
  AlphaPicture alpha(8, 8);
  auto* onAlpha = new GdiplusDrawingContext(&alpha);
  ContextPtr ownerA(onAlpha);
  const ShortRect box{0, 0, 4, 4};
  onAlpha->FillRect(&box);
  // Taken after a fill, so the context has already asked for a graphics; whatever is added from
  // here on comes from the blit pair and the second fill.
  const int32_t made = alpha.graphicsMade;
  onAlpha->BlitDcGet();
  onAlpha->BlitDcRelease();
  EXPECT_EQ(onAlpha->LockCount(), 0) << "the lock the get took is given back";
  // Filling again after the release shows that the context can still draw once the DC has been
  // given back.
  onAlpha->FillRect(&box);
  EXPECT_LE(alpha.graphicsMade, made + 1) << "at most one graphics per activation, none leaked";

  PicturePtr dib = MakePicture(8, 8);
  auto* onDib = new GdiplusDrawingContext(dib.get());
  ContextPtr ownerB(onDib);
  EXPECT_NE(onDib->BlitDcGet(), nullptr);
  EXPECT_EQ(onDib->GdiModeDepth(), 1);
  onDib->BlitDcRelease();
  EXPECT_EQ(onDib->GdiModeDepth(), 0);

  // A picture drawn into a GDI+ context goes through that pair.
  PicturePtr source = MakePicture(4, 4);
  {
    // The inner scope releases this context, and so finishes its drawing, before the picture
    // serves as a source.
    ContextPtr c = Gdi(source.get());
    c->ColourSet(kRed);
    const ShortRect all{0, 0, 4, 4};
    c->FillRect(&all);
  }
  // The 4 by 4 source lands at 2, 2, so exactly the pixels from 2 to 5 both ways turn red.
  onDib->PictureDrawAt(2, 2, source.get(), 0, 0, 4, 4, false);
  onDib->DrawEnd();
  EXPECT_EQ(PixelsOf(dib.get(), 0xFF0000), RectPixels(2, 2, 6, 6));
}

TEST_F(GdiplusContextTest, MeasuringOnTheGdiplusPathTakesEveryEncoding) {
  PicturePtr picture = MakePicture(8, 8);
  ContextPtr plus = Plus(picture.get());
  plus->ColourSet(DrawColour{0, 0, 0, 10});  // transparent: the GDI+ path
  const int32_t utf16 =
      plus->TextHeightForWidth(OwnedString::Adopt(NewBytes(U16(u"two words"), Encoding::UTF16)), 500);
  const int32_t utf8 = plus->TextHeightForWidth(OwnedString::Adopt(NewUtf8("two words")), 500);
  EXPECT_GT(utf16, 0);
  EXPECT_EQ(utf8, utf16) << "UTF-8 measures like UTF-16, without a failed check";
  EXPECT_EQ(plus->TextHeightForWidth(OwnedString(), 500), 0);
  EXPECT_GT(plus->StringWidth(OwnedString::Adopt(NewAscii("abc")), false), 0.0);
  EXPECT_GT(plus->LineHeight(), 0);
  // Line height is ascent plus descent, and leading is not part of it.
  EXPECT_EQ(plus->FontAscent() + plus->FontDescent(), plus->LineHeight());

  // The leading is the context's font's on either path, as on GDI.
  PicturePtr other = MakePicture(8, 8);
  ContextPtr gdi = Gdi(other.get());
  for (DrawingContext* c : {plus.get(), gdi.get()}) {
    c->FontNameSet(OwnedString::Adopt(NewAscii("Tahoma")));
    c->FontSizeSet(40);
  }
  plus->FillRect(&kSomewhere);  // a GDI+ activation first
  EXPECT_EQ(plus->FontLeading(), gdi->FontLeading());
  EXPECT_EQ(plus->ReadingOrderOf(OwnedString::Adopt(NewAscii("abc"))), 0);
}

TEST_F(GdiplusContextTest, AnUnknownFamilyFallsBackAndIsNeverDeletedTwice) {
  PicturePtr picture = MakePicture(40, 20);
  // One context would hardly show a family deleted twice, so a thousand are made and released on
  // the same picture.
  for (int i = 0; i < 1000; ++i) {
    auto* plus = new GdiplusDrawingContext(picture.get());
    plus->FontNameSet(OwnedString::Adopt(NewAscii("No Such Family 7f3a")));
    // A transparency of 1 is enough to send the text through GDI+, where the font family is looked
    // up.
    plus->ColourSet(DrawColour{0, 0, 0, 1});
    plus->StringDraw(OwnedString::Adopt(NewAscii("x")), 2, 15, 0);
    if (i == 0) {
      EXPECT_NE(plus->FontFamily(), nullptr);
      // The context uses the fallback family's own pointer and not a copy. Its clean-up therefore
      // has to tell the two apart, or it would delete one family twice.
      EXPECT_EQ(plus->FontFamily(), plus->FallbackFamily());
    }
    // Sizes go from 10 to 14 in turn, so a font made for the first string may have to be replaced
    // before the second is drawn.
    plus->FontSizeSet(float(10 + i % 5));
    plus->StringDraw(OwnedString::Adopt(NewAscii("y")), 2, 15, 0);
    DrawingContextRelease(plus);
  }
  EXPECT_NE(PixelsOf(picture.get(), 0xFFFFFF).size(), 40u * 20u) << "the fallback family draws";
}

TEST_F(GdiplusContextTest, NewContextsFollowTheApplicationsChoice) {
  // The preference is one setting for the application and is read when a context is made: the
  // first context stays GDI+ after the setting goes back to false. The test leaves it at false.
  DrawingGdiPlusPreferredSet(true);
  ContextPtr plus(DrawingContextCreate(nullptr));
  DrawingGdiPlusPreferredSet(false);
  ContextPtr gdi(DrawingContextCreate(nullptr));
  ASSERT_NE(plus, nullptr);
  EXPECT_TRUE(plus->IsGdiplus());
  EXPECT_NE(dynamic_cast<GdiplusDrawingContext*>(plus.get()), nullptr);
  EXPECT_FALSE(gdi->IsGdiplus());
}

}  // namespace
