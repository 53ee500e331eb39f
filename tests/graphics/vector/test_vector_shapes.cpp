// The vector-shape model: classes and kinds, groups and what they accept,
// drawing each kind into a context (scaled, and through the back ends'
// callback with its origin), a depth-0 picture's group, and vector content
// saved as an enhanced metafile and imported back.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "files/items/file_item_object.h"
#include "graphics/context/drawing_context.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/saving/picture_save.h"
#include "graphics/vector/metafile_import.h"
#include "graphics/vector/vector_draw.h"
#include "graphics/vector/vector_shapes.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/strings.h"

namespace {

// Builds shapes by writing their data records directly, draws them into small in-memory pictures
// and compares sets of pixels by exact colour. ObjectPtr gives back the one reference a test
// holds, so a shape that was also put in a group stays alive for as long as the group holds it.
// Drawing goes either straight through a context, with DrawEnd before the pixels are read, or
// through a runtime picture's graphics object, which is released and followed by a peer state
// reset first. The fixture makes long-lived objects ahead of the tests.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Takes over the new shape's reference. A null from VectorShapeNew gives an empty pointer, for
// which the releaser is not run.
ObjectPtr NewShape(VectorShapeKind kind) { return ObjectPtr(VectorShapeNew(kind)); }

// A box shape over (left, top, right, bottom).
ObjectPtr BoxShape(VectorShapeKind kind, double l, double t, double r, double b, bool fill,
                   uint32_t fillColour, bool border, uint32_t borderColour) {
  ObjectPtr s = NewShape(kind);
  VectorShapeData* d = VectorShapeDataOf(s.get());
  // The size has to be set before the centre, which is derived from it. The box (2, 3, 12, 9)
  // becomes 10 x 6 centred on (7, 6).
  d->width = r - l, d->height = b - t;
  d->centreX = l + d->width * 0.5, d->centreY = t + d->height * 0.5;
  d->fill = fill, d->fillColour = fillColour;
  d->border = border, d->borderColour = borderColour, d->borderWidth = 1;
  return s;
}

class VectorShapesTest : public LeakCheckedTest {
 protected:
  // Runs once before the suite's first test, so what stays alive after its first use is not met
  // for the first time inside a test.
  static void SetUpTestSuite() {
    // The default font record and the text machinery are made once.
    PicturePtr p = MakePicture(4, 4);
    ContextPtr c(PictureDrawingContextNew(p.get()));
    c->StringDraw(OwnedString::Adopt(StringMake("x", 1, Encoding::ASCII)), 0, 10, 0);
    c->DrawEnd();
    // So are the picture and graphics classes' names.
    RuntimeObject* picture = PictureNew(2, 2, 32);
    // PictureGraphics hands out a reference of its own, so it is released apart from the
    // picture's.
    ObjectRelease(PictureGraphics(picture));
    ObjectRelease(picture);
    ActivePeerStateReset();
  }
  void TearDown() override {
    // The reset comes before the base TearDown, so state left behind by a test's graphics calls is
    // gone when the base class ends the test.
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(VectorShapesTest, EachKindHasItsClassAndGroupsHoldShapesOnly) {
  const struct {
    VectorShapeKind kind;
    const char* className;
  } kinds[] = {
      {VectorShapeKind::kGroup, "VectorGroup"},     {VectorShapeKind::kLine, "VectorLine"},
      {VectorShapeKind::kRectangle, "VectorRect"},  {VectorShapeKind::kOval, "VectorOval"},
      {VectorShapeKind::kRoundRect, "VectorRoundRect"}, {VectorShapeKind::kArc, "VectorArc"},
      {VectorShapeKind::kPolygon, "VectorPolygon"}, {VectorShapeKind::kText, "VectorText"},
      {VectorShapeKind::kPicture, "VectorPicture"},
  };
  for (const auto& k : kinds) {
    ObjectPtr s = NewShape(k.kind);
    // An assertion rather than an expectation, because the checks after it dereference the shape.
    ASSERT_NE(s, nullptr) << k.className;
    EXPECT_STREQ(s->cls->name, k.className);
    EXPECT_EQ(VectorShapeDataOf(s.get())->kind, int32_t(k.kind)) << k.className;
    EXPECT_EQ(VectorShapeDataOf(s.get())->borderOpacity, 1) << k.className;
  }
  // A number outside the kinds gives null, not a shape of some default class.
  EXPECT_EQ(VectorShapeNew(VectorShapeKind(42)), nullptr);

  // Made through the class references, as pictures and back ends make them.
  ObjectPtr group(ClassRefNewInstance(VectorGroupClassRefGet()));
  ObjectPtr round(ClassRefNewInstance(RoundRectShapeClassRefGet(nullptr)));
  EXPECT_EQ(VectorShapeDataOf(group.get())->kind, int32_t(VectorShapeKind::kGroup));
  EXPECT_EQ(VectorShapeDataOf(round.get())->kind, int32_t(VectorShapeKind::kRoundRect));

  ObjectPtr picture(PictureNew(2, 2, 32));
  ObjectPtr line = NewShape(VectorShapeKind::kLine);
  struct Case {
    RuntimeObject* container;
    RuntimeObject* shape;
    bool appended;
    const char* why;
  } cases[] = {
      {group.get(), round.get(), true, "a shape into a group"},
      {group.get(), round.get(), true, "the same shape twice"},
      {group.get(), group.get(), false, "a group into itself"},
      {group.get(), picture.get(), false, "an object that is no shape"},
      {round.get(), line.get(), false, "a shape that holds nothing"},
      {picture.get(), line.get(), false, "a container that is no shape"},
      {group.get(), nullptr, false, "nothing"},
  };
  // The rows run in order on shared objects. Only the first two are accepted, and the refused ones
  // must leave the group as it was, so it ends with two entries.
  for (const Case& c : cases)
    EXPECT_EQ(VectorGroupAppend(c.container, c.shape), c.appended) << c.why;
  EXPECT_EQ(VectorGroupCount(group.get()), 2u);
  EXPECT_EQ(VectorGroupAt(group.get(), 1), round.get());
  // Indexes start at 0, so 2 is just past the end and gives null instead of a fault.
  EXPECT_EQ(VectorGroupAt(group.get(), 2), nullptr);
  // One reference is held by the test's own pointer and two by the group's entries for the same
  // shape, which makes 3.
  EXPECT_EQ(round->count, 3) << "the group holds a reference per entry";
  EXPECT_EQ(VectorShapeDataOf(picture.get()), nullptr) << "no failed check for other objects";
}

TEST_F(VectorShapesTest, ShapesDrawWhereTheirBoxesAre) {
  using K = VectorShapeKind;
  PicturePtr p = MakePicture(40, 30);
  ContextPtr c(PictureDrawingContextNew(p.get()));
  // A colour and a pen size that no shape here uses, so the checks at the end can tell whether
  // drawing the group put the context's state back.
  c->ColourSet(DrawColour{1, 2, 3, 0});
  c->PenSizeSet(5, 5);

  ObjectPtr group = NewShape(K::kGroup);
  ObjectPtr filled = BoxShape(K::kRectangle, 2, 3, 12, 9, true, kRed, false, 0);
  ObjectPtr framed = BoxShape(K::kRectangle, 20, 3, 30, 9, true, kBlue, true, kRed);
  ObjectPtr line = NewShape(K::kLine);
  VectorShapeData* l = VectorShapeDataOf(line.get());
  // A line is placed by its two end points, not by a centre and a size, which is why BoxShape is
  // not used for it.
  l->x1 = 2, l->y1 = 20, l->x2 = 12, l->y2 = 20;
  l->border = 1, l->borderColour = kBlue, l->borderWidth = 1;
  ObjectPtr hidden = BoxShape(K::kOval, 30, 20, 38, 28, false, 0, false, 0);
  for (RuntimeObject* s : {filled.get(), framed.get(), line.get(), hidden.get()})
    ASSERT_TRUE(VectorGroupAppend(group.get(), s));
  // The default transform leaves coordinates alone, so the pixels expected below are the shapes'
  // own numbers.
  VectorShapeDrawInto(c.get(), group.get(), VectorTransform{});
  c->DrawEnd();

  PixelSet red = RectPixels(2, 3, 12, 9);
  // Right and bottom are exclusive, so the frame's last column is 29 and its last row is 8. The
  // corners are inserted twice but count once in the set: 2 x 10 + 2 x 4 = 28 pixels.
  for (int32_t x = 20; x < 30; ++x) red.insert({x, 3}), red.insert({x, 8});
  for (int32_t y = 3; y < 9; ++y) red.insert({20, y}), red.insert({29, y});
  EXPECT_EQ(PixelsOf(p.get(), kRed), red)
      << "a fill over its box; a border of width 1 along the box's inside edge";
  // The frame leaves 8 x 4 = 32 blue pixels inside it. The line covers both of its end points, x =
  // 2 to 12, which adds 11.
  EXPECT_EQ(PixelsOf(p.get(), kBlue).size(), 4u * 8 + 11) << "the framed fill and the line";
  // What remains of the 1200 pixels after the red fill (60), the frame (28), the framed interior
  // (32) and the line (11) is 1069. A single stray pixel from the hidden oval would change it.
  EXPECT_EQ(PixelsOf(p.get(), kWhite).size(), 40u * 30 - 60 - 28 - 32 - 11)
      << "a shape without fill or border draws nothing";
  // The context's own state is as it was.
  EXPECT_EQ(c->Colour().FrameworkColour(), 0x010203u);
  EXPECT_EQ(c->PenWidth(), 5);
}

TEST_F(VectorShapesTest, ContentScalesIntoTheDestination) {
  // A 10 x 10 drawing with a filled square over its left half, drawn into
  // 40 x 20 at (4, 2): the square becomes 20 x 20.
  ObjectPtr vector(PictureNew(10, 10, 0));
  ObjectPtr group(PictureVectorGet(vector.get()));
  ASSERT_NE(group, nullptr) << "a depth-0 picture starts with an empty group";
  EXPECT_EQ(VectorShapeDataOf(group.get())->kind, int32_t(VectorShapeKind::kGroup));
  ObjectPtr square = BoxShape(VectorShapeKind::kRectangle, 0, 0, 5, 10, true, kRed, false, 0);
  // The group fetched from the picture is the picture's own content, so appending here changes
  // what GraphicsDrawPicture draws later.
  VectorGroupAppend(group.get(), square.get());
  ObjectPtr target(PictureNew(50, 30, 32));
  {
    // The inner scope releases the graphics object before the peer state is reset and the target's
    // pixels are read.
    ObjectPtr graphics(PictureGraphics(target.get()));
    GraphicsDrawPicture(graphics.get(), vector.get(), 4, 2, 40, 20, 0, 0, 10, 10);
  }
  ActivePeerStateReset();
  const DibPicture* dib = static_cast<DibPicture*>(PicturePortOf(target.get()));
  // The scale is 40 / 10 = 4 across and 20 / 10 = 2 down, so the 5 x 10 box becomes 20 x 20 and,
  // moved by (4, 2), ends at (24, 22).
  EXPECT_EQ(PixelsOf(dib, kRed), RectPixels(4, 2, 24, 22));
}

TEST_F(VectorShapesTest, TheCallbackAddsOriginAndTargetBack) {
  // What a back end hands over: shape coordinates less the context's
  // origin and the target's left and top. The round rectangle lands where
  // the context's own round rectangle does.
  PicturePtr viaShape = MakePicture(30, 30), direct = MakePicture(30, 30);
  ContextPtr a(PictureDrawingContextNew(viaShape.get())), b(PictureDrawingContextNew(direct.get()));
  // Both contexts get the same origin, so the two pictures can differ only in how the shape's
  // coordinates were turned back.
  a->OriginSet(-5, -3);
  b->OriginSet(-5, -3);
  ObjectPtr round(ClassRefNewInstance(RoundRectShapeClassRefGet(a.get())));
  VectorShapeData* d = VectorShapeDataOf(round.get());
  d->width = 16, d->height = 12, d->cornerWidth = 6, d->cornerHeight = 6;
  d->fill = 1, d->fillColour = kBlue, d->border = 1, d->borderColour = kRed, d->borderWidth = 1;
  // User box (2, 4) - (18, 16): centre less the origin.
  d->centreX = 2 - (-5) + 8, d->centreY = 4 - (-3) + 6;
  // Left and top of the target are 0 here, so the origin is the only offset at work.
  VectorDrawCallback callback{a.get(), 0, 0};
  VectorShapeDraw(&callback, round.get());
  a->DrawEnd();
  // The arguments run top, left, bottom, right, so this is the same user box.
  const ShortRect r = ShortRectMake(4, 2, 16, 18);
  b->ColourSet(DrawColour::FromFrameworkColour(kBlue));
  // The fill goes first and the frame over it; the other way round the fill would cover the red
  // edge.
  b->FillRoundRect(&r, 6, 6);
  b->ColourSet(DrawColour::FromFrameworkColour(kRed));
  b->FrameRoundRect(&r, 6, 6);
  b->DrawEnd();
  EXPECT_EQ(PixelsOf(viaShape.get(), kRed), PixelsOf(direct.get(), kRed));
  EXPECT_EQ(PixelsOf(viaShape.get(), kBlue), PixelsOf(direct.get(), kBlue));
  // Two blank pictures would also compare equal, so this makes sure something was drawn.
  EXPECT_FALSE(PixelsOf(viaShape.get(), kBlue).empty());
  VectorShapeDraw(nullptr, round.get());  // nothing, no crash
}

TEST_F(VectorShapesTest, ArcsTextsAndPicturesDraw) {
  using K = VectorShapeKind;
  PicturePtr p = MakePicture(60, 40);
  ContextPtr c(PictureDrawingContextNew(p.get()));
  // A quarter pie: east round to north (counter-clockwise as seen).
  ObjectPtr pie = BoxShape(K::kArc, 0, 0, 40, 40, true, kRed, false, 0);
  VectorShapeDataOf(pie.get())->startAngle = 0;
  // Angle 0 points east and a negative sweep turns counter-clockwise on screen, so -pi/2 ends at
  // north.
  VectorShapeDataOf(pie.get())->arcAngle = -3.14159265358979 / 2;
  ObjectPtr text = NewShape(K::kText);
  VectorShapeData* t = VectorShapeDataOf(text.get());
  // The new record is handed to the shape and not released here.
  t->text = StringMake("Hi", 2, Encoding::UTF8);
  t->textColour = kBlue;
  t->fontSize = 14;
  t->x1 = 42, t->y1 = 2;
  ObjectPtr picture = BoxShape(K::kPicture, 44, 30, 48, 34, false, 0, false, 0);
  {
    ObjectPtr pixels(PictureNew(2, 2, 32));
    ObjectPtr g(PictureGraphics(pixels.get()));
    GraphicsColourSet(g.get(), 0, 0x00FF00);
    GraphicsFillRect(g.get(), 0, 0, 2, 2);
    VectorShapeData* d = VectorShapeDataOf(picture.get());
    // The shape takes over the picture's reference, so release() keeps the local pointer from
    // giving it back a second time.
    d->picture = pixels.release();
    d->sourceWidth = 2, d->sourceHeight = 2;
  }
  ActivePeerStateReset();
  for (RuntimeObject* s : {pie.get(), text.get(), picture.get()})
    VectorShapeDrawInto(c.get(), s, VectorTransform{});
  c->DrawEnd();
  // The three points lie equally far from the centre (20, 20), about 14 of the radius 20. Only the
  // angle decides which of them is filled.
  EXPECT_EQ(PixelAt(p.get(), 30, 10), kRed) << "inside the north-east quarter";
  EXPECT_EQ(PixelAt(p.get(), 10, 10), kWhite) << "the north-west quarter is not the pie's";
  EXPECT_EQ(PixelAt(p.get(), 30, 30), kWhite) << "nor the south-east one";
  // Counts rows holding at least one pixel of exactly the text colour; the break makes a row count
  // once. The height of the glyphs depends on the font, hence only a lower bound.
  int32_t blueRows = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 42; x < 60; ++x)
      if (PixelAt(p.get(), x, y) == kBlue) {
        EXPECT_GE(y, 2) << "the reference point is the text's top";
        ++blueRows;
        break;
      }
  EXPECT_GT(blueRows, 5);
  // The 2 x 2 source fills a 4 x 4 box, so each source pixel covers 2 x 2.
  EXPECT_EQ(PixelsOf(p.get(), 0x00FF00), RectPixels(44, 30, 48, 34)) << "scaled into its box";
}

TEST_F(VectorShapesTest, VectorContentIsSavedAsAMetafileAndImportsBack) {
  ObjectPtr vector(PictureNew(50, 40, 0));
  ObjectPtr group(PictureVectorGet(vector.get()));
  ObjectPtr rect = BoxShape(VectorShapeKind::kRectangle, 5, 5, 25, 20, true, kRed, true, kBlue);
  // Overlaps the rectangle's lower right corner, so the order of the shapes must survive the round
  // trip as well.
  ObjectPtr oval = BoxShape(VectorShapeKind::kOval, 20, 10, 45, 35, true, kBlue, false, 0);
  VectorGroupAppend(group.get(), rect.get());
  VectorGroupAppend(group.get(), oval.get());
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // The process id keeps runs that go on at the same time from sharing a file.
  const std::wstring stem =
      std::wstring(base) + L"vsave-" + std::to_wstring(GetCurrentProcessId());
  ObjectPtr item(ItemObjectFromText(3, NewUtf8(UTF8FromWide(stem + L".bmp"))));
  ASSERT_EQ(PictureSave(item.get(), vector.get(), 2, -1), 1) << "code 2 on vector content";
  // The item is named .bmp, but the metafile is looked for under the same stem with .emf.
  const std::wstring saved = stem + L".emf";
  Str path(UTF8FromWide(saved), Encoding::UTF8);
  int32_t width = 0, height = 0;
  ObjectPtr back(MetafileImport(path.get(), &width, &height));
  // Deleted before the import is checked, so a failed import does not leave the file behind.
  DeleteFileW(saved.c_str());
  ASSERT_NE(back, nullptr);
  // A filled rectangle with a border is recorded as its fill and its frame.
  const struct {
    VectorShapeKind kind;
    bool fill, border;
    uint32_t colour;
  } want[] = {
      {VectorShapeKind::kRectangle, true, false, kRed},
      {VectorShapeKind::kRectangle, false, true, kBlue},
      {VectorShapeKind::kOval, true, true, kBlue},
  };
  ASSERT_EQ(VectorGroupCount(back.get()), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const VectorShapeData* d = VectorShapeDataOf(VectorGroupAt(back.get(), i));
    EXPECT_EQ(d->kind, int32_t(want[i].kind)) << i;
    EXPECT_EQ(d->fill, want[i].fill) << i;
    EXPECT_EQ(d->border, want[i].border) << i;
    // The oval went out without a border and comes back with one. As its fill is on, only its fill
    // colour is compared here; the pixel comparison below covers its look.
    EXPECT_EQ(want[i].fill ? d->fillColour : d->borderColour, want[i].colour) << i;
  }
  // The shapes together span x 5 to 45 and y 5 to 35, so 40 x 30; one pixel less is accepted.
  EXPECT_GE(width, 39);
  EXPECT_GE(height, 29);
  // And the two draw the same pixels.
  PicturePtr before = MakePicture(50, 40), after = MakePicture(50, 40);
  ContextPtr a(PictureDrawingContextNew(before.get())), b(PictureDrawingContextNew(after.get()));
  VectorShapeDrawInto(a.get(), group.get(), VectorTransform{});
  a->DrawEnd();
  VectorShapeDrawInto(b.get(), back.get(), VectorTransform{});
  b->DrawEnd();
  for (uint32_t colour : {kRed, kBlue, kWhite})
    EXPECT_EQ(PixelsOf(after.get(), colour), PixelsOf(before.get(), colour)) << colour;
}

}  // namespace
