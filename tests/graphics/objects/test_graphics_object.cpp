// The graphics object's entry points, as an application calls them.
#include <functional>

#include "core/strings/string_core.h"
#include "graphics/objects/graphics_object.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"
#include "values/arrays/array.h"

namespace {

// Calls the graphics object's entry points on a white 40 by 40 picture and checks the results
// through getters, the drawing context behind the object, or the picture's pixels. The fixture
// builds the chain from picture to context to graphics object and gives up its own hold on the
// context, so the object alone keeps it alive. Strings and arrays passed in are borrowed by the
// calls, so the tests release them afterwards. Tests that read pixels back from the picture call
// DrawEnd on the context first.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

class GraphicsObjectTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    GraphicsClassRefGet();  // its class name lives for the whole run
    LeakCheckedTest::SetUp();
    picture = MakePicture(40, 40);
    // This reference ends with SetUp. The graphics object has taken its own by then, which is why
    // the first test finds a count of 1.
    ContextPtr context(DrawingContextCreate(picture.get()));
    graphics = ObjectPtr(GraphicsObjectNew(context.get()));
  }
  void TearDown() override {
    // The graphics object goes before the picture its context draws into, and both go before the
    // base class's tear-down, so that neither looks like a leak.
    graphics.reset();
    ActivePeerStateReset();
    picture.reset();
    LeakCheckedTest::TearDown();
  }
  // Borrowed: the fixture keeps the reference, so callers must not release it.
  RuntimeObject* g() { return graphics.get(); }
  PicturePtr picture;
  ObjectPtr graphics;
};

// The caller owns the string returned and has to release it.
StringRecord* Text(const char* s) {
  StringRecord* r = nullptr;
  StringFromCString(&r, s, Encoding::ASCII);
  return r;
}

TEST_F(GraphicsObjectTest, TheClassResolvesAndOwnsItsContext) {
  ClassRef* ref = GraphicsClassRefGet();
  EXPECT_EQ(ClassRefResolve(ref), &GraphicsObjectClass);
  EXPECT_TRUE(ClassRefIsInstance(g(), ref));
  DrawingContext* context = GraphicsObjectContext(g());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->Count(), 1) << "the object holds the only reference left";
  EXPECT_EQ(GraphicsWidthGet(g(), 0), 40);
  EXPECT_EQ(GraphicsHeightGet(g(), 0), 40);
  // A second reference keeps the context alive while the object goes, so its count can still be
  // read: 2 before the reset, 1 after it. The release at the end drops the last one.
  context->Retain();
  graphics.reset();
  EXPECT_EQ(context->Count(), 1) << "the object's reference goes with it";
  DrawingContextRelease(context);
}

TEST_F(GraphicsObjectTest, PropertiesRoundTrip) {
  // The top byte is transparency and the rest is red, green and blue: 0x20123456 splits into 0x20,
  // 0x12, 0x34 and 0x56. Four different bytes make any swap visible.
  GraphicsColourSet(g(), 0, 0x20123456);
  EXPECT_EQ(GraphicsColourGet(g(), 0), 0x20123456u);
  const DrawColour c = GraphicsObjectContext(g())->Colour();
  EXPECT_EQ(c.red, 0x12);
  EXPECT_EQ(c.green, 0x34);
  EXPECT_EQ(c.blue, 0x56);
  EXPECT_EQ(c.transparency, 0x20);

  // Width and height differ so that a setter or getter reaching the wrong one is noticed.
  GraphicsPenWidthSet(g(), 0, 3);
  GraphicsPenHeightSet(g(), 0, 5);
  EXPECT_EQ(GraphicsPenWidthGet(g(), 0), 3);
  EXPECT_EQ(GraphicsPenHeightGet(g(), 0), 5);

  GraphicsBoldSet(g(), 0, 1);
  GraphicsUnderlineSet(g(), 0, 1);
  // Turning bold off again while underline is on shows that clearing one style leaves the others
  // alone.
  GraphicsBoldSet(g(), 0, 0);
  EXPECT_FALSE(GraphicsBoldGet(g(), 0));
  EXPECT_TRUE(GraphicsUnderlineGet(g(), 0));
  EXPECT_FALSE(GraphicsItalicGet(g(), 0));

  StringRecord* name = Text("Courier New");
  GraphicsFontNameSet(g(), 0, &name);
  // The getter hands over a reference of its own, released below separately from the name passed
  // in.
  StringRecord* back = GraphicsFontNameGet(g(), 0);
  EXPECT_TRUE(StringEquals(&back, &name));
  StringRelease(back);
  StringRelease(name);  // borrowed by the setter: the caller's reference is still its own

  GraphicsFontSizeSet(g(), 0, 18.0);
  EXPECT_EQ(GraphicsFontSizeGet(g(), 0), 18.0);
  GraphicsTextUnitSet(g(), 0, kTextUnitPixel);
  EXPECT_EQ(GraphicsTextUnitGet(g(), 0), kTextUnitPixel);
  EXPECT_GT(GraphicsTextHeightGet(g(), 0), GraphicsTextAscentGet(g(), 0));
}

TEST_F(GraphicsObjectTest, RefusedValuesAndNilObjectsRaise) {
  const struct {
    std::function<void(RuntimeObject*)> call;
    const char* exception;
  } rows[] = {
      {[](RuntimeObject* o) { GraphicsFontSizeSet(o, 0, -1.0); }, "InvalidArgumentException"},
      {[](RuntimeObject* o) { GraphicsFontSizeSet(o, 0, 1e300); }, "InvalidArgumentException"},
      {[](RuntimeObject* o) { GraphicsTextUnitSet(o, 0, 5); }, "InvalidArgumentException"},
      {[](RuntimeObject*) { GraphicsFillRect(nullptr, 0, 0, 1, 1); }, "NilObjectException"},
      {[](RuntimeObject*) { GraphicsColourGet(nullptr, 0); }, "NilObjectException"},
      {[](RuntimeObject* o) { GraphicsDrawPicture(o, nullptr, 0, 0, 1, 1, 0, 0, 1, 1); },
       "NilObjectException"},
  };
  for (const auto& row : rows) {
    // A new capture for each row keeps an exception from an earlier row from satisfying this one.
    RaiseCapture raises;
    row.call(g());
    EXPECT_EQ(raises.lastClassName(), row.exception);
  }
  // Checked after all the rows: neither -1.0 nor 1e300 was stored before being refused.
  EXPECT_EQ(GraphicsFontSizeGet(g(), 0), double(kDefaultContextFontSize)) << "left as it was";
}

TEST_F(GraphicsObjectTest, HugeCoordinatesSaturateInsteadOfWrapping) {
  GraphicsColourSet(g(), 0, 0xFF0000);
  // 70000 wide would wrap to a negative 16-bit width and draw nothing.
  GraphicsFillRect(g(), -100, -100, 70000, 70000);
  GraphicsObjectContext(g())->DrawEnd();
  // All 40 * 40 = 1600 pixels are red, so the rectangle was clipped to the picture and not lost.
  EXPECT_EQ(PixelsOf(picture.get(), 0xFF0000).size(), 1600u);
}

TEST_F(GraphicsObjectTest, ADetachedGraphicsObjectDoesNothing) {
  // An object without a context is not the same as a nil object: its calls do nothing or answer
  // zero, where a nil object raises.
  GraphicsObjectContextSet(g(), nullptr);
  GraphicsFillRect(g(), 0, 0, 10, 10);
  EXPECT_EQ(GraphicsColourGet(g(), 0), 0u);
  EXPECT_EQ(GraphicsStringWidth(g(), nullptr), 0.0);
}

// One figure of every kind, drawn at (x, y) into a graphics object.
using Figure = std::function<void(RuntimeObject*, int32_t x, int32_t y)>;

// Coordinates start at element 1 and element 0 is left alone, so the 6 given to ArrayNew1 is the
// last index, not the number of elements. For (10, 10) the corners are (10, 10), (22, 10) and (10,
// 22). The caller releases the array.
RuntimeArray* Triangle(int32_t x, int32_t y) {
  RuntimeArray* a = ArrayNew1(kArrayKindInt32, 6);
  int32_t* d = static_cast<int32_t*>(a->data);
  const int32_t v[] = {x, y, x + 12, y, x, y + 12};
  for (int i = 0; i < 6; ++i) d[i + 1] = v[i];
  return a;
}

// Draws each figure twice, at (10, 10) with origin (0, 0) and at (17, 15) with origin (7, 5). The
// origin is subtracted from the coordinates, so both must cover the same pixels. A kind of drawing
// that ignored the origin would land 7 right and 5 down.
TEST_F(GraphicsObjectTest, EveryKindOfDrawingMovesWithTheOrigin) {
  PicturePtr source = MakePicture(3, 3);
  {
    // The inner scope lets this context go before the picture is used as a source.
    ContextPtr c(DrawingContextCreate(source.get()));
    c->ColourSet(DrawColour{0, 0, 255, 0});
    const ShortRect dot{1, 1, 2, 2};
    c->FillRect(&dot);
  }
  const struct {
    const char* kind;
    Figure draw;
  } rows[] = {
      {"line", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsDrawLine(o, x, y, x + 9, y + 4); }},
      {"thick line", [](RuntimeObject* o, int32_t x, int32_t y) {
         GraphicsPenWidthSet(o, 0, 3);
         GraphicsPenHeightSet(o, 0, 3);
         GraphicsDrawLine(o, x + 9, y, x, y);
       }},
      {"rect", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsDrawRect(o, x, y, 9, 7); }},
      {"filled rect", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsFillRect(o, x, y, 9, 7); }},
      {"oval", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsDrawOval(o, x, y, 12, 9); }},
      {"filled oval", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsFillOval(o, x, y, 12, 9); }},
      {"round rect", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsDrawRoundRect(o, x, y, 12, 9, 4, 4); }},
      {"filled round rect", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsFillRoundRect(o, x, y, 12, 9, 4, 4); }},
      {"polygon", [](RuntimeObject* o, int32_t x, int32_t y) {
         RuntimeArray* t = Triangle(x, y);
         GraphicsDrawPolygon(o, t);
         ArrayRelease(t);
       }},
      {"filled polygon", [](RuntimeObject* o, int32_t x, int32_t y) {
         RuntimeArray* t = Triangle(x, y);
         GraphicsFillPolygon(o, t);
         ArrayRelease(t);
       }},
      {"text", [](RuntimeObject* o, int32_t x, int32_t y) {
         StringRecord* s = Text("Hi");
         GraphicsDrawString(o, &s, x, y + 12, 0);
         StringRelease(s);
       }},
      {"wrapped text", [](RuntimeObject* o, int32_t x, int32_t y) {
         StringRecord* s = Text("Hi there");
         GraphicsDrawString(o, &s, x, y + 12, 20);
         StringRelease(s);
       }},
      {"pixel", [](RuntimeObject* o, int32_t x, int32_t y) { GraphicsPixelSet(o, x + 2, y + 3, 0xFF0000); }},
      {"picture", [&](RuntimeObject* o, int32_t x, int32_t y) {
         GraphicsDrawPort(o, source.get(), x, y, 6, 6, 0, 0, 3, 3);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    PixelSet at[2];
    for (int shifted = 0; shifted < 2; ++shifted) {
      // Everything is made anew for each pass, so a pen size set by one row cannot reach the next.
      PicturePtr p = MakePicture(40, 40);
      ContextPtr c(DrawingContextCreate(p.get()));
      ObjectPtr o(GraphicsObjectNew(c.get()));
      GraphicsColourSet(o.get(), 0, 0xFF0000);
      const int32_t ox = shifted ? 7 : 0, oy = shifted ? 5 : 0;
      c->OriginSet(ox, oy);
      row.draw(o.get(), 10 + ox, 10 + oy);
      c->DrawEnd();
      // Collects the pixels still white, not the drawn ones. Fewer than 1600 of them therefore
      // means that something was drawn.
      at[shifted] = PixelsOf(p.get(), 0xFFFFFF);
    }
    EXPECT_LT(at[0].size(), 1600u) << "something was drawn";
    EXPECT_EQ(Describe(at[0]), Describe(at[1]));
  }
}

TEST_F(GraphicsObjectTest, TextMeasurement) {
  StringRecord* empty = nullptr;
  StringRecord* word = Text("Hello");
  StringRecord* lines = Text("Hi\rHello");
  // A null string is empty text and has height 0, not the height of one line.
  EXPECT_EQ(GraphicsStringHeight(g(), &empty, 100), 0.0);
  EXPECT_EQ(GraphicsStringHeight(g(), &word, 1000), double(GraphicsTextHeightGet(g(), 0)));
  EXPECT_GT(GraphicsStringWidth(g(), &word), 0.0);
  // The carriage return breaks the line, and the width is that of the widest line, here Hello.
  EXPECT_EQ(GraphicsStringWidth(g(), &lines), GraphicsStringWidth(g(), &word));
  EXPECT_EQ(word->count, 1) << "the text is borrowed";
  StringRelease(word);
  StringRelease(lines);
}

TEST_F(GraphicsObjectTest, PixelsReadBackAsFrameworkColours) {
  GraphicsPixelSet(g(), 3, 4, 0x00ABCDEF);
  // A Windows COLORREF keeps red in its lowest byte, so this pixel would read 0x00EFCDAB if the
  // bytes were not swapped back.
  EXPECT_EQ(GraphicsPixelGet(g(), 3, 4), 0x00ABCDEFu);
  EXPECT_EQ(GraphicsPixelGet(g(), 0, 0), 0x00FFFFFFu);
}

}  // namespace
