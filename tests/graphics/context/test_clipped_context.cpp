// The clipped context: what its parent sees during each call, what the
// parent keeps afterwards, pen positions, polygon offsets, and drawing on a
// real picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "graphics/context/clipped_context.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/gdiplus/gdiplus_context.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/strings.h"
#include "values/arrays/array.h"

namespace {

// Prints top, left, bottom, right, the field order of ShortRect. The expected strings in the tests
// use this order, so {1, 2, 3, 4} has its left edge at 2, not 1.
std::string R(const ShortRect* r) {
  return r ? std::to_string(r->top) + "," + std::to_string(r->left) + "," +
                 std::to_string(r->bottom) + "," + std::to_string(r->right)
           : "null";
}

// A target that is nothing but a fixed rectangle. It lives on the test's stack, so destroying it
// is a no-op, and it must be declared before the contexts that point to it.
class Bounds final : public DrawingTarget {
 public:
  explicit Bounds(ShortRect r) : r_(r) {}
  ShortRect TargetBounds() const noexcept override { return r_; }
  void OwnedTargetDestroy() noexcept override {}

 private:
  ShortRect r_;
};

// Writes down every call that matters, with the state it was made in.
class RecordingParent final : public DrawingContext {
 public:
  // `destroyed`, when given, is a counter that the destructor raises, which lets a test see the
  // moment the last reference goes. The counter must outlive the context.
  explicit RecordingParent(DrawingTarget* target, int* destroyed = nullptr)
      : DrawingContext(target), destroyed_(destroyed) {}
  ~RecordingParent() override {
    if (region_) DeleteObject(region_);
    if (destroyed_) ++*destroyed_;
  }
  // Replaces the region as well as the box, so ClipRegionHas and ClipRegionGet agree with the last
  // call. Null leaves no region and an all-zero `clip`.
  void ClipRectSet(const ShortRect* rect) noexcept override {
    clip = rect ? *rect : ShortRect{0, 0, 0, 0};
    if (region_) DeleteObject(region_);
    region_ = rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
    log.push_back("clip " + R(rect));
  }
  bool ClipRegionHas() const noexcept override { return region_ != nullptr; }
  // Hands out the handle itself, not a copy. The next ClipRectSet or ClipRegionSet deletes it, so
  // a caller that wants to put this clip back later must copy it first.
  HRGN ClipRegionGet() noexcept override { return region_; }
  // Keeps a copy, so the caller still owns `region`. The old region is deleted before the copy is
  // made, so the argument must not be the handle that ClipRegionGet returned.
  void ClipRegionSet(HRGN region) noexcept override {
    if (region_) DeleteObject(region_);
    region_ = nullptr;
    if (region) {
      // CombineRgn writes into an existing region, so an empty one is made first.
      region_ = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(region_, region, nullptr, RGN_COPY);
      RECT box;
      GetRgnBox(region_, &box);
      // RECT starts with left and ShortRect with top, so the fields are reordered here.
      clip = ShortRect{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
    }
    // The words "clip region" set this apart from a ClipRectSet entry, so the log shows which of
    // the two calls was made.
    log.push_back(region ? "clip region " + R(&clip) : "clip none");
  }
  void FillRect(const ShortRect* rect) noexcept override { Op("FillRect " + R(rect)); }
  void FrameOval(const ShortRect* rect) noexcept override { Op("FrameOval " + R(rect)); }
  void FillRoundRect(const ShortRect* rect, int32_t w, int32_t h) noexcept override {
    Op("FillRoundRect " + R(rect) + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  // Logs the pen before moving it, so the entry shows where the line starts. The move leaves this
  // context's pen at the line's end, which is what a cell has to undo afterwards.
  void LineDraw(int32_t x, int32_t y) noexcept override {
    Op("LineDraw " + std::to_string(PenX()) + "," + std::to_string(PenY()) + "->" +
       std::to_string(x) + "," + std::to_string(y));
    PenMove(x, y);
  }
  // Coordinates are read from index 1 up to the upper bound, as x, y, x, y; element 0 is skipped.
  void PolygonDraw(RuntimeArray* points, bool fill) noexcept override {
    std::string s = fill ? "FillPolygon" : "FramePolygon";
    const auto* d = static_cast<const int32_t*>(points->data);
    for (int32_t i = 1; i <= points->upperBounds[0]; ++i) s += " " + std::to_string(d[i]);
    Op(s);
  }
  void StringDraw(OwnedString text, int32_t x, int32_t y, int32_t) noexcept override {
    Op("StringDraw " + std::string(text.bytes()) + " " + std::to_string(x) + "," +
       std::to_string(y));
  }
  double StringWidth(OwnedString text, bool) noexcept override {
    Op("StringWidth " + std::string(text.bytes()));
    // 42.5 here and 17 in LineHeight are arbitrary, recognisable answers: seeing them come out of
    // the cell proves that the parent's result was passed back.
    return 42.5;
  }
  int32_t LineHeight() noexcept override {
    Op("LineHeight");
    return 17;
  }
  void TextDrawLine(OwnedString text, const ShortRect* rect, bool, int32_t) noexcept override {
    Op("TextDrawLine " + std::string(text.bytes()) + " " + R(rect));
  }
  void PointSet(int32_t x, int32_t y, DrawColour) noexcept override {
    Op("PointSet " + std::to_string(x) + "," + std::to_string(y));
  }
  DrawColour* PointGet(DrawColour* out, int32_t x, int32_t y) noexcept override {
    // Logged without Op and so without the state suffix, which lets the pass-through check compare
    // the whole entry.
    log.push_back("PointGet " + std::to_string(x) + "," + std::to_string(y));
    *out = DrawColour{1, 2, 3, 0};
    return out;
  }

  // The state each operation ran with.
  void Op(const std::string& what) {
    // Fractions are cut so that the text stays stable: opacity 0.5 prints as 50 and font size 20.0
    // as 20. The `during` string in the first test spells out this exact format, so the two must
    // change together.
    log.push_back(what + " | colour " + std::to_string(Colour().red) + " origin " +
                  std::to_string(OriginX()) + "," + std::to_string(OriginY()) + " pen " +
                  std::to_string(PenWidth()) + "x" + std::to_string(PenHeight()) + " font " +
                  std::string(OwnedString::Share(FontName()).bytes()) + " " +
                  std::to_string(int(FontSize())) + " style " + std::to_string(Style()) +
                  " opacity " + std::to_string(int(Opacity() * 100)) + " clip " + R(&clip));
  }

  std::vector<std::string> log;
  // The box of the last clip set, kept beside the region because Op prints it.
  ShortRect clip{0, 0, 0, 0};

 private:
  // Owned here: each replacement and the destructor delete it. Null means unclipped.
  HRGN region_ = nullptr;
  int* destroyed_;
};

// Fills the array from index 1, where PolygonDraw starts to read. The caller owns the result and
// must call ArrayRelease.
RuntimeArray* Points(std::initializer_list<int32_t> xy) {
  RuntimeArray* a = ArrayNew1(kArrayKindInt32, int32_t(xy.size()));
  int32_t* d = static_cast<int32_t*>(a->data);
  int32_t i = 1;
  for (int32_t v : xy) d[i++] = v;
  return a;
}

class ClippedContextTest : public LeakCheckedTest {};

TEST_F(ClippedContextTest, EachCallRunsOnTheParentInsideTheCellAndLeavesItAsItWas) {
  Bounds target(ShortRect{100, 200, 400, 600});
  RecordingParent parent(&target);
  parent.ColourSet(DrawColour{9, 0, 0, 0});
  parent.OriginSet(5, 6);
  parent.PenSizeSet(3, 3);
  parent.FontSizeSet(20);
  parent.FontStyleSet(kStyleBold);
  const ShortRect parentClip{1, 2, 3, 4};
  parent.ClipRectSet(&parentClip);
  // Drops the entry that ClipRectSet above has just written.
  parent.log.clear();

  // The arguments are left, top, width and height relative to the target's corner. With the target
  // at left 200 and top 100 this cell covers left 210 to 240 and top 120 to 160. The parent is on
  // the stack, so the cell is declared after it and goes away first.
  ClippedDrawingContext cell(&parent, 10, 20, 30, 40);
  EXPECT_EQ(cell.Target(), &target);
  EXPECT_EQ(cell.Colour().red, 9) << "the cell starts from the parent's colour";
  EXPECT_EQ(cell.PenWidth(), 3);
  EXPECT_EQ(cell.OriginX(), 0) << "but not from its origin";
  cell.ColourSet(DrawColour{77, 0, 0, 0});
  cell.FontStyleSet(kStyleItalic);
  cell.OpacitySet(0.5f);
  cell.OriginSet(1, 2);

  const ShortRect box{11, 12, 13, 14};
  // The cell at (10, 20) of a target at (200, 100): top 120, left 210.
  const std::string during =
      " | colour 77 origin 1,2 pen 3x3 font Tahoma 20 style 2 opacity 50 clip 120,210,160,240";
  // The calls are stored as functions, not made in the table, so that the log can be emptied
  // before each one runs.
  struct Case {
    const char* why;
    std::function<void()> call;
    std::string seen;
  } const cases[] = {
      {"rectangle unshifted", [&] { cell.FillRect(&box); }, "FillRect 11,12,13,14"},
      {"oval", [&] { cell.FrameOval(&box); }, "FrameOval 11,12,13,14"},
      {"round rectangle with its corners", [&] { cell.FillRoundRect(&box, 4, 5); },
       "FillRoundRect 11,12,13,14 4x5"},
      {"text at its point", [&] { cell.StringDraw(OwnedString::Adopt(NewAscii("hi")), 7, 8, 0); },
       "StringDraw hi 7,8"},
      {"a measure passes its answer back",
       [&] { EXPECT_EQ(cell.StringWidth(OwnedString::Adopt(NewAscii("w")), false), 42.5); },
       "StringWidth w"},
      {"a metric too", [&] { EXPECT_EQ(cell.LineHeight(), 17); }, "LineHeight"},
      {"a line of text in a box",
       [&] { cell.TextDrawLine(OwnedString::Adopt(NewAscii("t")), &box, false, 0); },
       "TextDrawLine t 11,12,13,14"},
      {"a point", [&] { cell.PointSet(3, 4, DrawColour{}); }, "PointSet 3,4"},
      {"polygon points shift by the cell's offsets",
       [&] {
         // The numbers pair up as (1,2) and (3,4), which the cell at (10, 20) turns into 11 22 13
         // 24. The fifth has no partner and does not reach the parent.
         RuntimeArray* p = Points({1, 2, 3, 4, 5});
         cell.PolygonDraw(p, true);
         ArrayRelease(p);
       },
       "FillPolygon 11 22 13 24"},
  };
  for (const Case& c : cases) {
    parent.log.clear();
    c.call();
    // The least a forwarded call writes is three entries: the cell's clip, the operation, and the
    // parent's clip put back. Stopping here keeps the index below within the log.
    ASSERT_GE(parent.log.size(), 3u) << c.why;
    EXPECT_EQ(parent.log.front(), "clip 120,210,160,240") << c.why;
    EXPECT_EQ(parent.log[1], c.seen + during) << c.why;
    // The clip was set as a rectangle but returns through ClipRegionSet, hence "clip region"; its
    // box is still 1,2,3,4.
    EXPECT_EQ(parent.log.back(), "clip region 1,2,3,4") << c.why << ": the parent's clip goes back";
    EXPECT_EQ(parent.Colour().red, 9) << c.why;
    EXPECT_EQ(parent.OriginX(), 5) << c.why;
    EXPECT_EQ(parent.OriginY(), 6) << c.why;
    EXPECT_EQ(parent.PenWidth(), 3) << c.why;
    EXPECT_EQ(parent.FontSize(), 20.0f) << c.why;
    EXPECT_EQ(parent.Style(), kStyleBold) << c.why;
    EXPECT_EQ(parent.Opacity(), 1.0f) << c.why;
  }

  // Queries that go straight through take neither the cell nor the state.
  parent.log.clear();
  DrawColour got{};
  cell.PointGet(&got, 5, 6);
  // Comparing the whole log also proves that no clip was set before or after the query.
  EXPECT_EQ(parent.log, std::vector<std::string>{"PointGet 5,6"});
  EXPECT_EQ(got.red, 1);
}

TEST_F(ClippedContextTest, LinesStartFromTheCellsOwnPen) {
  Bounds target(ShortRect{0, 0, 100, 100});
  RecordingParent parent(&target);
  parent.PenMove(50, 60);
  ClippedDrawingContext cell(&parent, 0, 0, 100, 100);
  cell.PenMove(1, 2);
  EXPECT_EQ(parent.PenX(), 50) << "moving the cell's pen leaves the parent's";
  parent.log.clear();
  cell.LineDraw(7, 8);
  cell.LineDraw(9, 10);
  // Two lines make three entries each, so the drawing entries sit at indices 1 and 4.
  ASSERT_EQ(parent.log.size(), 6u);
  // The cut compares the start point and the first digits of the end, and leaves out the state
  // suffix.
  EXPECT_EQ(parent.log[1].substr(0, 16), "LineDraw 1,2->7,");
  EXPECT_EQ(parent.log[4].substr(0, 17), "LineDraw 7,8->9,1");
  EXPECT_EQ(cell.PenX(), 9);
  // LineDraw in the parent moved its pen to 9,10, so 50 here can only come from putting it back.
  EXPECT_EQ(parent.PenX(), 50) << "the parent's pen comes back after each line";
  EXPECT_EQ(parent.PenY(), 60);
}

TEST_F(ClippedContextTest, TheCellKeepsItsParentAlive) {
  Bounds target(ShortRect{0, 0, 10, 10});
  int destroyed = 0;
  auto* parent = new RecordingParent(&target, &destroyed);
  auto* cell = new ClippedDrawingContext(parent, 0, 0, 5, 5);
  // Gives up the test's own reference. From here `parent` may be used only while the cell is
  // alive, because the cell holds the remaining one.
  DrawingContextRelease(parent);
  EXPECT_EQ(destroyed, 0) << "user code may keep the cell after the parent's owner let go";
  const ShortRect box{0, 0, 1, 1};
  cell->FillRect(&box);
  EXPECT_EQ(parent->log.size(), 3u);
  DrawingContextRelease(cell);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ClippedContextTest, TextReferencesBalanceOverEveryTextCall) {
  Bounds target(ShortRect{0, 0, 10, 10});
  RecordingParent parent(&target);
  ClippedDrawingContext cell(&parent, 0, 0, 5, 5);
  Str text(NewAscii("balanced"));
  // Taken after `text` exists, so its record is part of the baseline and any string left behind by
  // the calls would raise the count.
  const int32_t live = StringLiveRecordCount();
  const ShortRect box{0, 0, 5, 5};
  cell.StringDraw(OwnedString::Share(text.get()), 0, 0, 0);
  cell.StringWidth(OwnedString::Share(text.get()), true);
  cell.TextDrawLine(OwnedString::Share(text.get()), &box, true, 1);
  // RecordingParent does not override this call or ReadingOrderOf, so the text also travels
  // through code other than the recorder's.
  cell.TextHeightForWidth(OwnedString::Share(text.get()), 3);
  cell.ReadingOrderOf(OwnedString::Share(text.get()));
  // A reference kept by any of the five calls would leave the count above 1.
  EXPECT_EQ(text.get()->count, 1);
  EXPECT_EQ(StringLiveRecordCount(), live);
}

// A real parent on a picture: only the cell changes, and the parent's own
// clip regions (both of them) are its own again afterwards.
TEST_F(ClippedContextTest, DrawingOnAPictureStaysInTheCell) {
  PicturePtr picture = MakePicture(40, 30);
  ContextPtr parent(new GdiDrawingContext(picture.get()));
  HRGN second = CreateRectRgn(0, 0, 35, 30);
  // Limits the parent to columns 0 to 34; the right edge of a GDI region is exclusive.
  parent->ClipRegionAdd(second);
  {
    ClippedDrawingContext cell(parent.get(), 5, 6, 10, 8);
    cell.ColourSet(DrawColour{255, 0, 0, 0});
    const ShortRect all{0, 0, 30, 40};
    cell.FillRect(&all);
    // Reaches from column 0 to 7, so its overlap with the cell, which starts at column 5, is
    // columns 5 to 7.
    HRGN own = CreateRectRgn(0, 0, 8, 30);
    cell.ClipRegionAdd(own);
    // Deleted before the fill that must still obey it, so the cell cannot rely on the caller's
    // handle.
    DeleteObject(own);
    cell.ColourSet(DrawColour{0, 0, 255, 0});
    cell.FillRect(&all);
  }
  // Red filled the whole cell, columns 5 to 14 and rows 6 to 13; blue then covered columns 5 to 7,
  // which leaves red from column 8.
  EXPECT_EQ(PixelsOf(picture.get(), 0xFF0000), RectPixels(8, 6, 15, 14));
  EXPECT_EQ(PixelsOf(picture.get(), 0x0000FF), RectPixels(5, 6, 8, 14))
      << "the cell's second region narrows only the cell's drawing";
  // The parent draws with its own second region again, not the cell's.
  parent->ColourSet(DrawColour{0, 255, 0, 0});
  const ShortRect all{0, 0, 30, 40};
  parent->FillRect(&all);
  parent->DrawEnd();
  EXPECT_EQ(PixelsOf(picture.get(), 0x00FF00), RectPixels(0, 0, 35, 30));
  // The last five columns stay white: neither the cell nor the parent may paint beyond the
  // parent's second region.
  EXPECT_EQ(PixelsOf(picture.get(), 0xFFFFFF), RectPixels(35, 0, 40, 30));
  DeleteObject(second);
}

// A cell that shares its parent's font leaves the parent's font as it
// was: after the first text no call asks the font cache again.
TEST_F(ClippedContextTest, ASharedFontIsNotMadeAgainForEachCall) {
  PicturePtr picture = MakePicture(40, 30);
  ContextPtr parent(new GdiDrawingContext(picture.get()));
  ClippedDrawingContext cell(parent.get(), 0, 0, 40, 30);
  cell.StringDraw(OwnedString::Adopt(NewAscii("a")), 0, 20, 0);
  // The baseline follows a first text call, because that one may have to ask the cache for the
  // font.
  const int32_t requests = FontCacheRequestCount();
  for (int i = 0; i < 5; ++i) {
    cell.StringDraw(OwnedString::Adopt(NewAscii("b")), 0, 20, 0);
    // Switching between cell and parent in the loop would expose a font that is dropped and
    // requested again at each change of context.
    EXPECT_EQ(cell.LineHeight(), parent->LineHeight());
  }
  EXPECT_EQ(FontCacheRequestCount(), requests);
  cell.FontSizeSet(30);
  EXPECT_GT(cell.LineHeight(), parent->LineHeight()) << "a font of its own still reaches the parent";
  parent->DrawEnd();
}

// The same cell over a GDI+ parent: the cell's clip reaches the GDI+
// graphics and leaves it again.
TEST_F(ClippedContextTest, DrawingThroughAGdiplusParentStaysInTheCell) {
  // GDI+ has to be running before a context is built on it, so a failed start ends the test.
  ASSERT_TRUE(GdiplusStartupEnsure());
  PicturePtr picture = MakePicture(40, 30);
  ContextPtr parent(new GdiplusDrawingContext(picture.get()));
  const ShortRect all{0, 0, 30, 40};
  {
    ClippedDrawingContext cell(parent.get(), 5, 6, 10, 8);
    cell.ColourSet(DrawColour{255, 0, 0, 0});
    cell.FillRect(&all);
    cell.ColourSet(DrawColour{0, 0, 255, 0});
    // Eight wide letters starting at x 0, left of the cell, so text that escaped the clip would
    // mark pixels outside it.
    cell.StringDraw(OwnedString::Adopt(NewAscii("WWWWWWWW")), 0, 20, 0);
  }
  parent->DrawEnd();
  PixelSet touched;
  // Collects whatever is no longer white instead of looking for one colour, since smoothed text
  // can blend into shades between red and blue.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (PixelAt(picture.get(), x, y) != 0xFFFFFF) touched.insert({x, y});
  // Equality checks both directions: the red fill must reach all of the cell's 10 by 8 pixels, and
  // nothing may land outside them.
  EXPECT_EQ(touched, RectPixels(5, 6, 15, 14)) << Describe(touched);
  parent->ColourSet(DrawColour{0, 255, 0, 0});
  parent->FillRect(&all);
  parent->DrawEnd();
  // All 1200 pixels must be green; a clip left behind by the cell would lower the number.
  EXPECT_EQ(PixelsOf(picture.get(), 0x00FF00).size(), 40u * 30u) << "the parent is unclipped again";
}

}  // namespace
