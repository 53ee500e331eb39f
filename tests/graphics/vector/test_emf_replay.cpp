// The metafile replay over record streams written byte by byte: which
// records make which shapes with which values, how pens, brushes, stock
// and null objects style them, every edge of a polygon, and records whose
// fields lie about their sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graphics/vector/emf_replay.h"
#include "tests/support/emf_builder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// High bit that marks a select index as a stock object number rather than a table slot; the low
// bits hold the number, so `kStock | 5` is NULL_BRUSH and `kStock | 8` is NULL_PEN.
constexpr int32_t kStock = int32_t(0x80000000);
// COLORREFs (0x00BBGGRR) and the framework colours they give.
constexpr int32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000;
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function returning void. A refused stream
// is therefore reported, but the caller still goes on with whatever the result holds, so callers
// assert the shape count before indexing.
EmfReplayResult Replay(const std::vector<uint8_t>& bytes) {
  EmfReplayResult result;
  EXPECT_TRUE(EmfReplay(bytes.data(), bytes.size(), &result));
  return result;
}

// What a box shape is expected to hold.
struct BoxExpect {
  // Position is the centre of the box, not its corner. The colours and the border width count only
  // when their flag is set, so rows without a border or fill put 0 there.
  VectorShapeKind kind;
  double centreX, centreY, width, height;
  bool border;
  uint32_t borderColour;
  double borderWidth;
  bool fill;
  uint32_t fillColour;
};

void ExpectBox(const EmfShape& s, const BoxExpect& e, const std::string& why) {
  EXPECT_EQ(s.kind, e.kind) << why;
  EXPECT_DOUBLE_EQ(s.centreX, e.centreX) << why;
  EXPECT_DOUBLE_EQ(s.centreY, e.centreY) << why;
  EXPECT_DOUBLE_EQ(s.width, e.width) << why;
  EXPECT_DOUBLE_EQ(s.height, e.height) << why;
  EXPECT_EQ(s.style.border, e.border) << why;
  // A shape without a border may hold any colour and width, so these are compared only when a
  // border is expected; the fill below follows the same rule.
  if (e.border) {
    EXPECT_EQ(s.style.borderColour, e.borderColour) << why;
    EXPECT_DOUBLE_EQ(s.style.borderWidth, e.borderWidth) << why;
  }
  EXPECT_EQ(s.style.fill, e.fill) << why;
  if (e.fill) {
    EXPECT_EQ(s.style.fillColour, e.fillColour) << why;
  }
}

TEST(EmfReplay, BoxShapesAndTheirStyle) {
  using K = VectorShapeKind;
  // One row per rule. In the saturation row, -40000 becomes -32768 and 70000 becomes 32767, giving
  // a width of 65535 and not 65536: the limit holds for the right edge after the inclusive one is
  // added.
  struct Case {
    const char* why;
    std::function<void(EmfBuilder&)> records;
    std::vector<BoxExpect> shapes;
  } cases[] = {
      {"a new device context's pen and brush: black border 1, white fill, in record order; "
       "the record's box is inclusive",
       [](EmfBuilder& b) {
         // Both edges belong to the box: the width is 49 - 10 + 1 = 40 and the height 39 - 20 + 1
         // = 20, so the centre is (10 + 20, 20 + 10) = (30, 30).
         b.Record(kEmrRectangle, {10, 20, 49, 39});
         b.Record(kEmrEllipse, {0, 0, 29, 9});
       },
       {{K::kRectangle, 30, 30, 40, 20, true, 0, 1, true, kWhite},
        {K::kOval, 15, 5, 30, 10, true, 0, 1, true, kWhite}}},
      {"pen width (3, 0) gives 3; (3, 5) gives their mean 4",
       [](EmfBuilder& b) {
         // The words are slot, style, width x, width y and colour. A y of 0 leaves x as the width;
         // otherwise the two are averaged, (3 + 5) / 2 = 4 for the second pen.
         b.Record(kEmrCreatePen, {1, 0, 3, 0, kRedRef});
         b.Record(kEmrCreatePen, {2, 0, 3, 5, kBlueRef});
         b.Record(kEmrSelectObject, {1});
         b.Record(kEmrRectangle, {0, 0, 9, 9});
         b.Record(kEmrSelectObject, {2});
         b.Record(kEmrRectangle, {0, 0, 9, 9});
       },
       {{K::kRectangle, 5, 5, 10, 10, true, kRed, 3, true, kWhite},
        {K::kRectangle, 5, 5, 10, 10, true, kBlue, 4, true, kWhite}}},
      {"a solid brush's colour fills; a BS_NULL brush and the NULL_BRUSH stock object do not",
       [](EmfBuilder& b) {
         // The words are slot, style, colour and hatch; style 0 is solid and 1 is BS_NULL, whose
         // red must not show up as a fill.
         b.Record(kEmrCreateBrushIndirect, {3, 0, kBlueRef, 0});
         b.Record(kEmrCreateBrushIndirect, {4, 1, kRedRef, 0});
         b.Record(kEmrSelectObject, {3});
         b.Record(kEmrRectangle, {0, 0, 3, 3});
         b.Record(kEmrSelectObject, {4});
         b.Record(kEmrRectangle, {0, 0, 3, 3});
         // Puts the blue brush back first. Otherwise the null brush of slot 4 would still be
         // selected and the last rectangle would be unfilled even if the stock select did nothing.
         b.Record(kEmrSelectObject, {3});
         b.Record(kEmrSelectObject, {kStock | 5});
         b.Record(kEmrRectangle, {0, 0, 3, 3});
       },
       {{K::kRectangle, 2, 2, 4, 4, true, 0, 1, true, kBlue},
        {K::kRectangle, 2, 2, 4, 4, true, 0, 1, false, 0},
        {K::kRectangle, 2, 2, 4, 4, true, 0, 1, false, 0}}},
      {"a PS_NULL pen and the NULL_PEN stock object leave no border (and the fill ends where "
       "the outline would start); WHITE_PEN is white",
       [](EmfBuilder& b) {
         // Style 5 is PS_NULL. Without a border the box loses its inclusive one: {0, 0, 7, 7} is 7
         // wide around 3.5, while the same record under WHITE_PEN below is 8 wide around 4.
         b.Record(kEmrCreatePen, {1, 5, 2, 0, kRedRef});
         b.Record(kEmrSelectObject, {1});
         b.Record(kEmrEllipse, {0, 0, 7, 7});
         // Selecting a visible pen between the two null pens shows that the NULL_PEN select that
         // follows takes effect by itself.
         b.Record(kEmrSelectObject, {kStock | 6});
         b.Record(kEmrEllipse, {0, 0, 7, 7});
         b.Record(kEmrSelectObject, {kStock | 8});
         b.Record(kEmrEllipse, {0, 0, 7, 7});
         b.Record(kEmrSelectObject, {kStock | 4});  // BLACK_BRUSH
         b.Record(kEmrEllipse, {0, 0, 7, 7});
       },
       {{K::kOval, 3.5, 3.5, 7, 7, false, 0, 0, true, kWhite},
        {K::kOval, 4, 4, 8, 8, true, kWhite, 1, true, kWhite},
        {K::kOval, 3.5, 3.5, 7, 7, false, 0, 0, true, kWhite},
        {K::kOval, 3.5, 3.5, 7, 7, false, 0, 0, true, 0}}},
      {"indexes at or past the table size (8) neither create nor select anything",
       [](EmfBuilder& b) {
         // The first index past a table of 8. If this pen were created and selected, the rectangle
         // would have a red border of 7 instead of the black one of 1.
         b.Record(kEmrCreatePen, {8, 0, 7, 0, kRedRef});
         b.Record(kEmrSelectObject, {8});
         // The stock bit is set here, but the remaining bits, 0x7FFFFFFE, name no stock object, so
         // the selection must stay as it was.
         b.Record(kEmrSelectObject, {-2});  // 0xFFFFFFFE: not a stock number either
         b.Record(kEmrRectangle, {0, 0, 1, 1});
       },
       {{K::kRectangle, 1, 1, 2, 2, true, 0, 1, true, kWhite}}},
      {"a deleted slot selects nothing; what was selected stays",
       [](EmfBuilder& b) {
         b.Record(kEmrCreateBrushIndirect, {2, 0, kBlueRef, 0});
         b.Record(kEmrSelectObject, {2});
         // Deletes the brush while it is selected: the rectangle is still filled blue, so the
         // selection must outlive its slot.
         b.Record(kEmrDeleteObject, {2});
         b.Record(kEmrCreatePen, {3, 0, 1, 0, kRedRef});
         b.Record(kEmrDeleteObject, {3});
         // Slot 3 is empty by now, so the black default pen stays; a red border here would mean
         // that the deleted pen was found.
         b.Record(kEmrSelectObject, {3});
         b.Record(kEmrRectangle, {0, 0, 1, 1});
       },
       {{K::kRectangle, 1, 1, 2, 2, true, 0, 1, true, kBlue}}},
      {"coordinates saturate at the 16-bit range instead of wrapping",
       [](EmfBuilder& b) { b.Record(kEmrRectangle, {-40000, 0, 70000, 2}); },
       {{K::kRectangle, (-32768 + 32767) * 0.5, 1.5, 65535, 3, true, 0, 1, true, kWhite}}},
      {"a round rectangle keeps its corner size",
       [](EmfBuilder& b) { b.Record(kEmrRoundRect, {0, 0, 19, 9, 6, 4}); },
       {{K::kRoundRect, 10, 5, 20, 10, true, 0, 1, true, kWhite}}},
  };
  for (const Case& c : cases) {
    // A new builder for each row, so no pens, brushes or selections carry over from the row
    // before.
    EmfBuilder b;
    c.records(b);
    const EmfReplayResult r = Replay(b.Finish());
    // Must be an ASSERT, as the loop below indexes r.shapes by the expected count. A wrong count
    // ends the whole test, so the later rows do not run.
    ASSERT_EQ(r.shapes.size(), c.shapes.size()) << c.why;
    for (size_t i = 0; i < c.shapes.size(); ++i)
      ExpectBox(r.shapes[i], c.shapes[i], std::string(c.why) + " #" + std::to_string(i));
  }
  // BoxExpect has no corner fields, so the corner size is checked apart from the table. The last
  // row has already asserted that this same record gives one shape, which is why shapes[0] is read
  // without a check.
  EmfBuilder round;
  round.Record(kEmrRoundRect, {0, 0, 19, 9, 6, 4});
  const EmfReplayResult r = Replay(round.Finish());
  EXPECT_EQ(r.shapes[0].cornerWidth, 6);
  EXPECT_EQ(r.shapes[0].cornerHeight, 4);
}

TEST(EmfReplay, PieAnglesFollowTheRadialPoints) {
  struct Case {
    // Angles are in radians from east, growing clockwise on screen because y points down. The arc
    // is the end angle minus the start angle: north is -pi/2 in the first row, and west less south
    // is pi - pi/2 in the second.
    int32_t box[4], start[2], end[2];
    double startAngle, arcAngle;
    const char* why;
  } cases[] = {
      {{0, 0, 100, 100}, {100, 50}, {50, 0}, 0, -kPi / 2, "east to north on a circle"},
      {{0, 0, 200, 100}, {100, 100}, {0, 50}, kPi / 2, kPi / 2,
       "south to west: y is scaled by width / height"},
      {{0, 10, 40, 10}, {40, 10}, {0, 10}, 0, kPi, "a box of height 0 still gives angles"},
  };
  for (const Case& c : cases) {
    EmfBuilder b;
    // The box goes in as it stands: the first row's centre is (50, 50), so (100, 50) lies at
    // exactly 0. An inclusive one would move the centre to 50.5 and the angle off by about 0.01,
    // far beyond the tolerance.
    b.Record(kEmrPie, {c.box[0], c.box[1], c.box[2], c.box[3], c.start[0], c.start[1], c.end[0],
                       c.end[1]});
    const EmfReplayResult r = Replay(b.Finish());
    ASSERT_EQ(r.shapes.size(), 1u) << c.why;
    EXPECT_EQ(r.shapes[0].kind, VectorShapeKind::kArc) << c.why;
    EXPECT_NEAR(r.shapes[0].startAngle, c.startAngle, 1e-9) << c.why;
    EXPECT_NEAR(r.shapes[0].arcAngle, c.arcAngle, 1e-9) << c.why;
  }
}

TEST(EmfReplay, PolygonsHaveEveryEdge) {
  struct Case {
    bool shortPoints;
    std::vector<int32_t> points;  // x, y, ...
    int32_t pen;                  // pen width, 0 for the null pen
    const char* why;
  } cases[] = {
      {false, {0, 0, 10, 0, 10, 10, 0, 10}, 1, "a square: four edges, not two parallel lines"},
      {true, {0, 0, 10, 0, 10, 10, 5, 15, 0, 10}, 1, "five points of 16 bits: five edges"},
      {false, {2, 2, 8, 2, 5, 9}, 3, "a triangle drawn with a pen of 3: offset 1.5"},
      {false, {2, 2, 8, 2, 5, 9}, 0, "without a pen the offset is 0.5"},
  };
  for (const Case& c : cases) {
    const size_t n = c.points.size() / 2;
    std::vector<uint8_t> body;
    // These bounds, not the points, decide the expected centre: (0 + 10) / 2 = 5 and (0 + 15) / 2
    // = 7.5 in every row, although the square's own points are centred on (5, 5).
    for (int32_t w : {0, 0, 10, 15}) EmfBuilder::Append(&body, uint32_t(w));  // bounds
    EmfBuilder::Append(&body, uint32_t(n));
    for (size_t i = 0; i < c.points.size(); i += 2) {
      if (c.shortPoints) {
        // Packs a point into one word, x low and y high: (5, 15) becomes 0x000F0005. Narrowing x
        // to 16 bits first keeps the sign bits of a negative x out of the y half.
        EmfBuilder::Append(&body, uint32_t(uint16_t(c.points[i])) | uint32_t(c.points[i + 1]) << 16);
      } else {
        EmfBuilder::Append(&body, uint32_t(c.points[i]));
        EmfBuilder::Append(&body, uint32_t(c.points[i + 1]));
      }
    }
    EmfBuilder b;
    if (c.pen > 0) {
      b.Record(kEmrCreatePen, {1, 0, c.pen, 0, kRedRef});
      b.Record(kEmrSelectObject, {1});
    } else {
      // With the null pen the edges are still expected as children, only without a border.
      b.Record(kEmrSelectObject, {kStock | 8});
    }
    b.Raw(c.shortPoints ? kEmrPolygon16 : kEmrPolygon, body);
    const EmfReplayResult r = Replay(b.Finish());
    ASSERT_EQ(r.shapes.size(), 1u) << c.why;
    const EmfShape& g = r.shapes[0];
    EXPECT_EQ(g.kind, VectorShapeKind::kPolygon) << c.why;
    EXPECT_DOUBLE_EQ(g.centreX, 5) << c.why;
    EXPECT_DOUBLE_EQ(g.centreY, 7.5) << c.why;
    EXPECT_TRUE(g.style.fill) << c.why;
    ASSERT_EQ(g.children.size(), n) << c.why;
    // Half the pen width, or 0.5 with no pen: the triangle's first vertex (2, 2) is expected at
    // (3.5, 3.5) with the pen of 3 and at (2.5, 2.5) without one.
    const double offset = c.pen > 0 ? c.pen * 0.5 : 0.5;
    for (size_t i = 0; i < n; ++i) {
      // The modulo closes the figure. For the square, edge 3 runs from point 3 back to point 0,
      // that is from (0.5, 10.5) to (0.5, 0.5).
      const size_t j = (i + 1) % n;
      const EmfShape& e = g.children[i];
      const std::string why = std::string(c.why) + " edge " + std::to_string(i);
      EXPECT_EQ(e.kind, VectorShapeKind::kLine) << why;
      EXPECT_FALSE(e.style.fill) << why;
      EXPECT_EQ(e.style.border, c.pen > 0) << why;
      EXPECT_DOUBLE_EQ(e.x1, c.points[2 * i] + offset) << why;
      EXPECT_DOUBLE_EQ(e.y1, c.points[2 * i + 1] + offset) << why;
      EXPECT_DOUBLE_EQ(e.x2, c.points[2 * j] + offset) << why;
      EXPECT_DOUBLE_EQ(e.y2, c.points[2 * j + 1] + offset) << why;
    }
  }
}

TEST(EmfReplay, LinesRunFromTheCurrentPosition) {
  EmfBuilder b;
  b.Record(kEmrCreatePen, {1, 0, 2, 0, kBlueRef});
  b.Record(kEmrSelectObject, {1});
  b.Record(kEmrLineTo, {10, 5});  // from (0, 0), the header's position
  b.Record(kEmrMoveToEx, {20, 20});
  b.Record(kEmrLineTo, {30, 25});
  b.Record(kEmrLineTo, {40, 20});
  const EmfReplayResult r = Replay(b.Finish());
  // The third line starts at (30, 25), where the second ended, because a LineTo also moves the
  // current position. The ends are the recorded coordinates: the half pen width added to polygon
  // edges is not added here.
  const double want[][4] = {{0, 0, 10, 5}, {20, 20, 30, 25}, {30, 25, 40, 20}};
  ASSERT_EQ(r.shapes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const EmfShape& s = r.shapes[i];
    EXPECT_EQ(s.kind, VectorShapeKind::kLine);
    EXPECT_EQ(s.x1, want[i][0]);
    EXPECT_EQ(s.y1, want[i][1]);
    EXPECT_EQ(s.x2, want[i][2]);
    EXPECT_EQ(s.y2, want[i][3]);
    EXPECT_TRUE(s.style.border);
    EXPECT_EQ(s.style.borderColour, kBlue);
    EXPECT_EQ(s.style.borderWidth, 2);
    EXPECT_FALSE(s.style.fill) << "a line is styled by the pen only";
  }
}

TEST(EmfReplay, TextTakesTheColourAndFont) {
  EmfBuilder b;
  // Comes before any colour or font record, so it shows the defaults: black text and no font.
  b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(3, 4, u"before", true));
  b.Record(kEmrSetTextColor, {kRedRef});
  b.Raw(kEmrExtCreateFontIndirectW, EmfBuilder::FontBody(2, -12, 700, true, false, u"Arial"));
  b.Record(kEmrSelectObject, {2});
  b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(5, 6, u"h\u00e9", true));
  // Weight 699 is one below the 700 used for the bold font above, so the two fonts fix the
  // threshold from both sides.
  b.Raw(kEmrExtCreateFontIndirectW, EmfBuilder::FontBody(3, 15, 699, false, true, u"Courier New"));
  b.Record(kEmrSelectObject, {3});
  b.Raw(kEmrExtTextOutA, EmfBuilder::TextBody(7, 8, u"ab", false));
  // Courier New is selected at this point, so the last text proves that a stock font clears
  // hasFont. Its empty string must still make a shape.
  b.Record(kEmrSelectObject, {kStock | 13});  // SYSTEM_FONT
  b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(0, 0, u"", true));
  const EmfReplayResult r = Replay(b.Finish());
  ASSERT_EQ(r.shapes.size(), 4u);
  const EmfShape& plain = r.shapes[0];
  EXPECT_EQ(plain.textColour, 0u);
  EXPECT_FALSE(plain.hasFont) << "no font selected: the default";
  // The text is kept as the record's raw UTF-16 bytes, low byte first. The length is passed
  // because a plain literal would stop at the first zero byte: 6 characters make 12 bytes.
  EXPECT_EQ(plain.text, std::string("b\0e\0f\0o\0r\0e\0", 12));

  const EmfShape& bold = r.shapes[1];
  EXPECT_EQ(bold.kind, VectorShapeKind::kText);
  EXPECT_EQ(bold.x1, 5);
  EXPECT_EQ(bold.y1, 6);
  EXPECT_EQ(bold.textColour, kRed);
  EXPECT_FALSE(bold.ansi);
  EXPECT_EQ(bold.text, std::string("h\0\xe9\0", 4));
  EXPECT_TRUE(bold.hasFont);
  EXPECT_EQ(bold.fontSize, 12) << "lfHeight -12";
  EXPECT_TRUE(bold.bold) << "weight 700";
  EXPECT_TRUE(bold.italic);
  EXPECT_FALSE(bold.underline);
  EXPECT_EQ(bold.fontName, u"Arial");

  const EmfShape& ansi = r.shapes[2];
  EXPECT_TRUE(ansi.ansi);
  EXPECT_EQ(ansi.text, "ab");
  EXPECT_EQ(ansi.fontSize, 15) << "a positive height is the cell height";
  EXPECT_FALSE(ansi.bold) << "weight 699";
  EXPECT_TRUE(ansi.underline);
  EXPECT_EQ(ansi.fontName, u"Courier New");

  EXPECT_FALSE(r.shapes[3].hasFont) << "a stock font means the default face";
  EXPECT_TRUE(r.shapes[3].text.empty());
}

TEST(EmfReplay, PicturesCarryTheirPackedDib) {
  EmfBuilder b;
  b.Raw(kEmrStretchDiBits, EmfBuilder::StretchBody(5, 6, 3, 2, 0x112233));
  const EmfReplayResult r = Replay(b.Finish());
  ASSERT_EQ(r.shapes.size(), 1u);
  const EmfShape& p = r.shapes[0];
  EXPECT_EQ(p.kind, VectorShapeKind::kPicture);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  // The box starts at (5, 6) and is 3 by 2, with no inclusive one since the record holds extents:
  // 5 + 3 / 2 = 6.5 and 6 + 2 / 2 = 7.
  EXPECT_EQ(p.centreX, 6.5) << "the centre of the destination box, not of the bitmap";
  EXPECT_EQ(p.centreY, 7);
  // A packed DIB is the 40-byte header followed directly by the bits, here two rows of 12 bytes.
  ASSERT_EQ(p.dib.size(), 40u + 2 * 12);
  EXPECT_EQ(p.dib[0], 40);
  // The first byte of the first pixel is blue, the low byte of 0x112233, since DIB pixels are
  // stored blue first.
  EXPECT_EQ(p.dib[40], 0x33);
}

TEST(EmfReplay, BrushBlitsFillRectangles) {
  // A blit without a bitmap: the brush painted over the destination when
  // the raster operation copies the pattern; nothing otherwise.
  const auto blit = [](uint32_t rop) {
    // Four words of bounds, then the destination x, y, width and height, the raster operation and
    // the source position.
    std::vector<int32_t> w = {0, 0, 0, 0, 4, 6, 10, 5, int32_t(rop), 0, 0};
    // Fills the record up to its 23 fixed words. The zeros include the bitmap's offsets and sizes,
    // which is what makes this a blit without a source.
    w.resize(23, 0);
    std::vector<uint8_t> body;
    for (int32_t v : w) EmfBuilder::Append(&body, uint32_t(v));
    return body;
  };
  EmfBuilder b;
  b.Record(kEmrCreateBrushIndirect, {1, 0, kBlueRef, 0});
  b.Record(kEmrSelectObject, {1});
  b.Raw(kEmrBitBlt, blit(0x00F00021));  // PATCOPY
  b.Raw(kEmrBitBlt, blit(0x00CC0020));  // SRCCOPY without a source
  b.Record(kEmrSelectObject, {kStock | 5});
  b.Raw(kEmrBitBlt, blit(0x00F00021));  // the null brush paints nothing
  const EmfReplayResult r = Replay(b.Finish());
  ASSERT_EQ(r.shapes.size(), 1u);
  // Width and height are extents, so the centre is (4 + 10 / 2, 6 + 5 / 2) = (9, 8.5). There is no
  // border although the default black pen is still selected: a blit paints with the brush only.
  ExpectBox(r.shapes[0], {VectorShapeKind::kRectangle, 9, 8.5, 10, 5, false, 0, 0, true, kBlue},
            "a pattern blit");
}

TEST(EmfReplay, HeaderGivesTheSizeAndTheTable) {
  EmfBuilder b(3, 10, 20, 110, 70);
  const EmfReplayResult r = Replay(b.Finish());
  // The size is the plain difference of the bounds, 110 - 10 and 70 - 20, without the inclusive
  // one that rectangle records get.
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 50);
  EXPECT_EQ(r.handleCount, 3u);
  EXPECT_TRUE(r.shapes.empty());
  EXPECT_EQ(r.recordsRead, 2u) << "header and end of file";
}

// Records whose sizes, counts and offsets lie: never read past their bytes
// (the suite's heap checks and the fuzzer watch for that), and dropped.
TEST(EmfReplay, LyingRecordsAreDropped) {
  // `count` is what the record claims and `stored` is how many 32-bit points it really holds, so
  // any pair with count above stored lies.
  const auto polygon = [](uint32_t count, uint32_t stored) {
    std::vector<uint8_t> body;
    for (int i = 0; i < 4; ++i) EmfBuilder::Append(&body, 0);
    EmfBuilder::Append(&body, count);
    for (uint32_t i = 0; i < 2 * stored; ++i) EmfBuilder::Append(&body, 1);
    return body;
  };
  // A dropped record is counted and the walk goes on past it. A bad record size ends the walk and
  // counts nothing as dropped. Replay expects success for both.
  struct Case {
    const char* why;
    std::function<void(EmfBuilder&)> records;
    size_t shapes;
    uint32_t dropped;
  } cases[] = {
      {"nChars past the record", [](EmfBuilder& b) {
         b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(0, 0, u"abc", true, 5));
       }, 0, 1},
      {"nChars so large that a 32-bit product would wrap", [](EmfBuilder& b) {
         // Two bytes for each character make 0x100000002, which is 2 in 32 bits and would seem to
         // fit the record.
         b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(0, 0, u"abc", true, 0x80000001));
       }, 0, 1},
      {"the string offset past the record", [](EmfBuilder& b) {
         b.Raw(kEmrExtTextOutA, EmfBuilder::TextBody(0, 0, u"abcd", false, -1, 81));
       }, 0, 1},
      {"the string offset inside the record's fixed fields", [](EmfBuilder& b) {
         // Offset 8 is within the record, so a check against its end alone would accept it and
         // read the fixed fields as text.
         b.Raw(kEmrExtTextOutA, EmfBuilder::TextBody(0, 0, u"abcd", false, -1, 8));
       }, 0, 1},
      {"a text record cut short", [](EmfBuilder& b) { b.Record(kEmrExtTextOutW, {0, 0, 0}); }, 0, 1},
      {"cptl past the record", [&](EmfBuilder& b) { b.Raw(kEmrPolygon, polygon(4, 3)); }, 0, 1},
      {"cptl that wraps 32 bits times 8", [&](EmfBuilder& b) {
         // 0x20000001 * 8 is 0x100000008, which wraps to 8: exactly the size of the one point
         // stored.
         b.Raw(kEmrPolygon, polygon(0x20000001, 1));
       }, 0, 1},
      {"cpts of 16-bit points past the record", [&](EmfBuilder& b) {
         // Seven 16-bit points need 28 bytes, while the one 32-bit point stored gives only 8.
         b.Raw(kEmrPolygon16, polygon(7, 1));
       }, 0, 1},
      {"bitmap header offset past the record", [](EmfBuilder& b) {
         b.Raw(kEmrStretchDiBits, EmfBuilder::StretchBody(0, 0, 2, 2, 0, 200));
       }, 0, 1},
      {"bitmap bits larger than the record", [](EmfBuilder& b) {
         // A claimed size this close to 2^32 wraps to a small number once an offset of 16 or more
         // is added in 32 bits.
         b.Raw(kEmrStretchDiBits, EmfBuilder::StretchBody(0, 0, 2, 2, 0, -1, 0xFFFFFFF0));
       }, 0, 1},
      {"a blit record shorter than its fixed fields", [](EmfBuilder& b) {
         b.Record(kEmrBitBlt, {0, 0, 0, 0, 1, 1, 5, 5});
       }, 0, 1},
      {"a select without its index", [](EmfBuilder& b) { b.Record(kEmrSelectObject, {}); }, 0, 1},
      {"a font record cut inside its face name", [](EmfBuilder& b) {
         std::vector<uint8_t> body = EmfBuilder::FontBody(1, -10, 400, false, false, u"Arial");
         // The slot index and the font fields before the face name take 4 + 28 = 32 bytes, so 40
         // leaves four characters of the name.
         body.resize(40);
         b.Raw(kEmrExtCreateFontIndirectW, body);
       }, 0, 1},
      {"a record claiming more bytes than the file has ends the walk", [](EmfBuilder& b) {
         b.Record(kEmrRectangle, {0, 0, 1, 1});
         // The third argument replaces the record's true size. The rectangle before this one must
         // survive, hence one shape in this row.
         b.Record(kEmrRectangle, {0, 0, 1, 1}, 4000);
       }, 1, 0},
      {"a record size that is not a multiple of 4 ends the walk", [](EmfBuilder& b) {
         // The true size is 24, the 8 bytes of type and size plus four words; 26 breaks the
         // alignment to 4.
         b.Record(kEmrRectangle, {0, 0, 1, 1}, 26);
       }, 0, 0},
      {"a record size below 8 ends the walk", [](EmfBuilder& b) {
         b.Record(kEmrRectangle, {0, 0, 1, 1}, 4);
       }, 0, 0},
  };
  for (const Case& c : cases) {
    EmfBuilder b;
    c.records(b);
    const EmfReplayResult r = Replay(b.Finish());
    EXPECT_EQ(r.shapes.size(), c.shapes) << c.why;
    EXPECT_EQ(r.recordsDropped, c.dropped) << c.why;
  }
}

TEST(EmfReplay, WhatIsNotAMetafileIsRefused) {
  std::vector<uint8_t> good = EmfBuilder().Finish();
  struct Case {
    // Each row overwrites one byte of a good file. A `keep` of 0 means the full length; the last
    // row writes the value 1 that the header's type already has, so only the cut to 60 bytes
    // matters there.
    size_t offset;
    uint8_t value;
    size_t keep;
    const char* why;
  } cases[] = {
      {0, 2, 0, "not a header record"},
      {40, 'X', 0, "no signature"},
      {4, 20, 0, "a header size below the header's fields"},
      {5, 0x10, 0, "a header size past the bytes"},
      {0, 1, 60, "the bytes end inside the header"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The header size is a little-endian word at offset 4, so 0x10 at offset 5 makes it at least
    // 4096, more than the bytes present.
    bytes[c.offset] = c.value;
    if (c.keep) bytes.resize(c.keep);
    EmfReplayResult r;
    EXPECT_FALSE(EmfReplay(bytes.data(), bytes.size(), &r)) << c.why;
  }
  // No bytes at all: the call must refuse before it reads through the null pointer.
  EmfReplayResult r;
  EXPECT_FALSE(EmfReplay(nullptr, 0, &r));
}

}  // namespace
