// The drawing context's own behaviour: pattern alignment, point pairs, the
// back-end choice and the one-active-context rule.
#include <vector>

#include "core/strings/string_core.h"
#include "graphics/context/backend_choice.h"
#include "graphics/context/drawing_context.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "values/arrays/array.h"

namespace {

// A context with only the base behaviour, recording what reaches it.
class RecordingContext final : public DrawingContext {
 public:
  explicit RecordingContext(DrawingTarget* target = nullptr) : DrawingContext(target) {}
  void PolygonDraw(RuntimeArray* points, bool) noexcept override {
    // The count decides everything here: an array that yields no points leaves the record empty,
    // because assign drops what an earlier call stored. The read is skipped at zero, when data()
    // of the empty vector may be null.
    const int32_t n = PolygonPointCount(points);
    recorded.assign(size_t(n), POINT{});
    if (n) PolygonPointsRead(points, recorded.data(), n);
  }
  void DrawEnd() noexcept override {
    ++drawEnds;
    DrawingContext::DrawEnd();
  }
  std::vector<POINT> recorded;
  int32_t drawEnds = 0;
};

TEST(DrawingContextPattern, TypesAndOriginGiveTheAlignedRows) {
  using Rows = std::vector<int>;
  // Each row gives a pattern type, an origin and a phase, then the eight bytes expected, one per
  // pixel row from the top. Columns rotate the bits in a byte and rows rotate the list: type 2
  // with origin y 1 starts at its second byte, so it begins 0, 0xFF.
  const struct {
    int32_t type, originX, originY, phaseX, phaseY;
    Rows aligned;
    const char* why;
  } rows[] = {
      {0, 0, 0, 0, 0, Rows(8, 0xFF), "type 0 is solid"},
      {7, 0, 0, 0, 0, Rows(8, 0xFF), "unknown types are solid"},
      {1, 0, 0, 0, 0, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, "checkerboard"},
      {2, 0, 0, 0, 0, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, "stripes start solid"},
      {3, 0, 0, 0, 0, Rows(8, 0xAA), "vertical stripes"},
      {3, 3, 0, 0, 0, Rows(8, 0x55), "0xAA rotated left by 3 is 0x55"},
      {3, 8, 8, 0, 0, Rows(8, 0xAA), "a whole tile of origin changes nothing"},
      {2, 0, 1, 0, 0, {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}, "rows shift with origin y"},
      {2, 0, 0, 0, 3, {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}, "the phase adds to the origin"},
      {1, 1, 0, 0, 0, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, "one pixel right"},
  };
  for (const auto& row : rows) {
    // A fresh context per row keeps the origin and phase of one case out of the next.
    RecordingContext c;
    c.OriginSet(row.originX, row.originY);
    c.PatternPhaseSet(row.phaseX, row.phaseY);
    c.PatternSet(row.type);
    // The two calls form one range, so both must return the same buffer of eight bytes. Copying
    // into ints makes the rows comparable with the table.
    Rows got(c.AlignedPattern(), c.AlignedPattern() + 8);
    EXPECT_EQ(got, row.aligned) << row.why;
  }
}

class DrawingContextTest : public LeakCheckedTest {};

// The upper bound is the last index, and pairs start at element 1, so element 0 is no coordinate.
// With upper bound 5 the pairs are (1,2) and (3,4), and element 5 is left over, which gives two
// points.
TEST_F(DrawingContextTest, PolygonUsesWholePairsOnly) {
  const struct {
    int32_t upperBound;
    size_t points;
  } rows[] = {{-1, 0}, {1, 0}, {2, 1}, {5, 2}, {6, 3}};
  for (const auto& row : rows) {
    RuntimeArray* a = ArrayNew1(kArrayKindInt32, row.upperBound);
    for (int32_t i = 1; i <= row.upperBound; ++i) static_cast<int32_t*>(a->data)[i] = i * 10;
    RecordingContext c;
    c.PolygonDraw(a, false);
    ASSERT_EQ(c.recorded.size(), row.points) << "upper bound " << row.upperBound;
    // Element i holds i * 10, so point k comes from elements 2k+1 and 2k+2. For k = 1 those are
    // elements 3 and 4, giving x 30 and y 40.
    for (size_t k = 0; k < row.points; ++k) {
      EXPECT_EQ(c.recorded[k].x, int32_t(20 * k + 10));
      EXPECT_EQ(c.recorded[k].y, int32_t(20 * k + 20));
    }
    ArrayRelease(a);
  }
  RecordingContext c;
  c.PolygonDraw(nullptr, true);
  EXPECT_TRUE(c.recorded.empty());
  RuntimeArray* doubles = ArrayNew1(kArrayKindDouble, 4);
  c.PolygonDraw(doubles, true);
  EXPECT_TRUE(c.recorded.empty()) << "only int32 arrays are point arrays";
  ArrayRelease(doubles);
}

TEST_F(DrawingContextTest, ReadingOrderOfTheBase) {
  RecordingContext c;
  EXPECT_EQ(c.ReadingOrderOf(OwnedString()), c.ReadingOrderDefault());
  StringRecord* text = nullptr;
  StringFromCString(&text, "abc", Encoding::ASCII);
  // Adopt takes over the reference made by StringFromCString, so no separate release follows. For
  // this text the base answers -1, where an empty string gets the default order.
  EXPECT_EQ(c.ReadingOrderOf(OwnedString::Adopt(text)), -1);
}

// Matches the factory signature: it returns a new context that the caller owns. The stub differs
// from the base just in its gdiplus_ flag, which is enough for IsGdiplus to tell the back ends
// apart.
DrawingContext* MakeStubGdiPlus(DrawingTarget* target) {
  class Stub final : public DrawingContext {
   public:
    explicit Stub(DrawingTarget* t) : DrawingContext(t) { gdiplus_ = true; }
  };
  return new Stub(target);
}

TEST_F(DrawingContextTest, CreateFollowsTheFlagAndContextsKeepTheirBackEnd) {
  DrawingGdiPlusFactorySet(&MakeStubGdiPlus);
  DrawingGdiPlusPreferredSet(true);
  ContextPtr plus(DrawingContextCreate(nullptr));
  // The preference changes while the first context is alive, so the later checks can show that an
  // existing context keeps its back end.
  DrawingGdiPlusPreferredSet(false);
  ContextPtr gdi(DrawingContextCreate(nullptr));
  EXPECT_TRUE(plus->IsGdiplus());
  EXPECT_FALSE(gdi->IsGdiplus());
  EXPECT_TRUE(plus->IsGdiplus()) << "the flag is read when a context is made";
  DrawingGdiPlusFactorySet(nullptr);
  DrawingGdiPlusPreferredSet(true);
  ContextPtr fallback(DrawingContextCreate(nullptr));
  EXPECT_FALSE(fallback->IsGdiplus()) << "no GDI+ back end installed: GDI";
  // The factory and the preference outlive this test. The factory was already cleared above;
  // clearing the preference too keeps later tests on GDI.
  DrawingGdiPlusPreferredSet(false);
}

TEST_F(DrawingContextTest, DrawingWithOneContextEndsTheOther) {
  // Declared before the contexts, the pictures are destroyed after them, so each context's target
  // is still there when the context goes.
  PicturePtr a = MakePicture(8, 8), b = MakePicture(8, 8);
  ContextPtr ca(DrawingContextCreate(a.get())), cb(DrawingContextCreate(b.get()));
  const ShortRect r{0, 0, 2, 2};
  ca->FillRect(&r);
  EXPECT_EQ(DrawingActiveContext(), ca.get());
  EXPECT_EQ(a->DcLockCount(), 1) << "the DC is borrowed once per activation";
  ca->FillRect(&r);
  EXPECT_EQ(a->DcLockCount(), 1);
  // Drawing through cb ends ca first, which returns a's DC: a's lock count falls from 1 to 0 while
  // b's rises to 1.
  cb->FillRect(&r);
  EXPECT_EQ(DrawingActiveContext(), cb.get());
  EXPECT_EQ(DrawingActiveTarget(), b.get());
  EXPECT_EQ(a->DcLockCount(), 0);
  EXPECT_EQ(a->MemoryDc(), nullptr) << "the memory DC lives only while locked";
  EXPECT_EQ(b->DcLockCount(), 1);
  // The reset also ends the active context, so b's DC is given back without an explicit DrawEnd.
  ActivePeerStateReset();
  EXPECT_EQ(DrawingActiveContext(), nullptr);
  EXPECT_EQ(DrawingActiveTarget(), nullptr);
  EXPECT_EQ(b->DcLockCount(), 0);
}

TEST_F(DrawingContextTest, DestroyingTheActiveContextClearsItWithoutDrawEnd) {
  // -1 means the context has not been destroyed yet. The destructor overwrites it with the number
  // of DrawEnd calls, so 0 proves both that it ran and that no DrawEnd came before it.
  int32_t ends = -1;
  class Watched final : public DrawingContext {
   public:
    explicit Watched(int32_t* ends) : DrawingContext(nullptr), ends_(ends) {}
    ~Watched() override { *ends_ = drawEnds_; }
    void DrawEnd() noexcept override {
      ++drawEnds_;
      DrawingContext::DrawEnd();
    }

   private:
    int32_t* ends_;
    int32_t drawEnds_ = 0;
  };
  auto* c = new Watched(&ends);
  c->DrawBegin();
  ASSERT_EQ(DrawingActiveContext(), c);
  // The count goes from 1 to 2, so the first release leaves one use and the second destroys the
  // context. After that c dangles, and the result is read through ends alone.
  c->Retain();
  DrawingContextRelease(c);
  EXPECT_EQ(c->Count(), 1) << "a release that is not the last keeps the context";
  EXPECT_EQ(ends, -1);
  DrawingContextRelease(c);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(DrawingActiveContext(), nullptr);
}

TEST_F(DrawingContextTest, TextStyleApplyGoesThroughTheSetters) {
  StringRecord* name = nullptr;
  StringFromCString(&name, "Courier New", Encoding::ASCII);
  // The first and third of the three flags are set, which must come out as bold plus underline in
  // the style bits.
  const TextStyleRecord style{name, 17.5f, 1, 0, 1, kTextUnitPoint};
  RecordingContext c;
  c.TextStyleApply(&style);
  EXPECT_EQ(c.FontName(), name);
  EXPECT_EQ(c.FontSize(), 17.5f);
  EXPECT_EQ(c.Style(), kStyleBold | kStyleUnderline);
  EXPECT_EQ(c.TextUnit(), kTextUnitPoint);
  c.FontStyleSet(0x102);
  EXPECT_EQ(c.Style(), 2) << "only the low byte is kept";
  StringRelease(name);
}

}  // namespace
