// The pixel surface: pixels by depth (alpha-aware), flood fills of shapes
// that need every kind of push, a fill larger than any fixed stack, and the
// checked channel maps.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/strings/string_core.h"
#include "graphics/context/backend_choice.h"
#include "graphics/objects/picture_object.h"
#include "graphics/surface/pixel_surface.h"
#include "tests/support/harness.h"

namespace {

// Exercises the pixel surface of a picture: single pixels at each depth, flood fills and channel
// maps. Pictures are mostly built from rows of characters through PixelSet and read back with
// PixelGet, so a failed fill prints as a small drawing. A surface is obtained from its picture and
// both are released separately. The preference for GDI+ is process-wide and is put back in
// TearDown.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;
struct ArrayReleaser {
  void operator()(RuntimeArray* a) const { ArrayRelease(a); }
};
using ArrayPtr = std::unique_ptr<RuntimeArray, ArrayReleaser>;

class PixelSurfaceTest : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    // Class references are made once per process: not leaks of the first test.
    RuntimeObject* picture = PictureNew(1, 1, 32);
    ObjectRelease(PictureRGBSurface(picture));
    ObjectRelease(picture);
  }
  // One test turns GDI+ on; it is turned off here so that this also happens when that test stops
  // early.
  void TearDown() override {
    DrawingGdiPlusPreferredSet(false);
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
};

ObjectPtr Picture(int32_t w, int32_t h, int32_t depth) { return ObjectPtr(PictureNew(w, h, depth)); }

// A picture drawn from rows of '#' (black) and '.' (white), and its surface.
struct Drawn {
  // Members are destroyed in reverse order, so the surface is released before its picture.
  ObjectPtr picture, surface;
};
// The width comes from the first row, so all rows must be equally long. Any character other than
// '#' becomes white.
Drawn FromArt(const std::vector<std::string>& art, int32_t depth = 24) {
  Drawn d{Picture(int32_t(art[0].size()), int32_t(art.size()), depth), nullptr};
  d.surface.reset(PictureRGBSurface(d.picture.get()));
  for (size_t y = 0; y < art.size(); ++y)
    for (size_t x = 0; x < art[y].size(); ++x)
      PixelSet(d.surface.get(), int32_t(x), int32_t(y), art[y][x] == '#' ? 0x000000 : 0xFFFFFF);
  return d;
}
std::vector<std::string> ToArt(RuntimeObject* surface, int32_t w, int32_t h) {
  std::vector<std::string> art;
  for (int32_t y = 0; y < h; ++y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = PixelGet(surface, x, y);
      // Matches exact colours only. Green at 16 bits reads back as 00F800 and would come out as
      // '?', so this serves 24 and 32 bits.
      row += c == 0 ? '#' : c == 0xFFFFFF ? '.' : c == 0x00FF00 ? 'o' : '?';
    }
    art.push_back(row);
  }
  return art;
}

TEST_F(PixelSurfaceTest, PixelsByDepth) {
  DrawingGdiPlusPreferredSet(true);
  ObjectPtr argb(ClassRefNewInstance(PictureClassRef()));
  PictureInitArgb(argb.get(), 4, 4);
  struct Case {
    RuntimeObject* picture;
    // The colour written and the one expected back. At 16 bits FF loses its low three bits and
    // returns as F8, while 80 and 40 have none to lose. The top byte is transparency, which only
    // the alpha picture keeps.
    uint32_t set, get;
    const char* why;
  };
  ObjectPtr p16 = Picture(4, 4, 16), p24 = Picture(4, 4, 24), p32 = Picture(4, 4, 32);
  const Case cases[] = {
      {p32.get(), 0x80123456, 0x123456, "32 bits without alpha: the transparency is dropped"},
      {p24.get(), 0x80123456, 0x123456, "24 bits: three bytes"},
      {p16.get(), 0x00FF8040, 0xF88040, "16 bits: five bits a channel, widened by a shift"},
      {argb.get(), 0x80FF0000, 0x80FF0000, "alpha: transparency 128 is stored as alpha 127"},
      {argb.get(), 0x00000000, 0x00000000, "alpha: opaque black"},
  };
  for (const Case& c : cases) {
    ObjectPtr surface(PictureRGBSurface(c.picture));
    ASSERT_NE(surface, nullptr) << c.why;
    PixelSet(surface.get(), 1, 2, c.set);
    EXPECT_EQ(PixelGet(surface.get(), 1, 2), c.get) << c.why;
    // Outside positions read 0 and write nothing.
    for (const auto& [x, y] : {std::pair{4, 0}, {0, 4}, {-1, 0}, {0, -1}}) {
      // Covers one step beyond each of the four edges; here nothing is raised, unlike a flood fill
      // that starts outside.
      PixelSet(surface.get(), x, y, 0x123456);
      EXPECT_EQ(PixelGet(surface.get(), x, y), 0u) << c.why << " at " << x << "," << y;
    }
    EXPECT_EQ(PixelGet(surface.get(), 3, 0), PixelGet(surface.get(), 0, 3)) << c.why;
  }
  // The stored alpha byte itself.
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  PicturePort* port = PicturePortOf(argb.get());
  // The pointer is valid between this call and the matching release, so the stored byte is read
  // inside that span.
  ASSERT_TRUE(port->PixelBufferGet(&depth, &bits, &rowBytes));
  ObjectPtr surface(PictureRGBSurface(argb.get()));
  PixelSet(surface.get(), 0, 0, 0x80FF0000);
  // Pixel (0, 0) lies as blue, green, red, alpha, so its fourth byte is the alpha. Transparency
  // 0x80 is 128, and 255 - 128 = 127.
  EXPECT_EQ(bits[3], 127);
  port->PixelBufferRelease();

  ObjectPtr p8 = Picture(4, 4, 8);
  EXPECT_EQ(PictureRGBSurface(p8.get()), nullptr) << "8 bits has no surface";
  EXPECT_EQ(PixelGet(nullptr, 0, 0), 0u);
}

TEST_F(PixelSurfaceTest, WritesInvalidateTheWhiteMask) {
  ObjectPtr picture = Picture(3, 3, 32);
  PicturePort* port = PicturePortOf(picture.get());
  ObjectPtr surface(PictureRGBSurface(picture.get()));
  // Compared for being different only, so the size of the step does not matter.
  const int32_t before = port->ChangeCount();
  PixelSet(surface.get(), 0, 0, 0);
  EXPECT_NE(port->ChangeCount(), before) << "PixelSet";
  // Read again after PixelSet, so the second check sees the change made by the fill and not the
  // earlier one.
  const int32_t afterSet = port->ChangeCount();
  PixelFloodFill(surface.get(), 2, 2, 0x00FF00);
  EXPECT_NE(port->ChangeCount(), afterSet) << "PixelFloodFill";
}

// A filled pixel spreads to its four direct neighbours and not across corners; the diamond would
// leak otherwise. In the U the seed goes down the left arm to the third row, along it, and then
// has to climb the right arm, which the seed's own column never touches.
TEST_F(PixelSurfaceTest, FloodFillShapes) {
  struct Case {
    std::vector<std::string> art;
    int32_t x, y;
    std::vector<std::string> want;
    const char* why;
  } const cases[] = {
      {{"#####", "#...#", "#...#", "#...#", "#####"}, 2, 2,
       {"#####", "#ooo#", "#ooo#", "#ooo#", "#####"}, "a 3x3 square inside a frame"},
      {{"..#..", ".#.#.", "#...#", ".#.#.", "..#.."}, 2, 2,
       {"..#..", ".#o#.", "#ooo#", ".#o#.", "..#.."}, "no leak through diagonal corners"},
      {{"#.#.#", "#.#.#", "#...#", "#####"}, 1, 0,
       {"#o#o#", "#o#o#", "#ooo#", "#####"}, "a U: the far arm needs the leak push"},
      {{".....", ".###.", ".#.#.", "...#."}, 4, 0,
       {"ooooo", "o###o", "o#o#o", "ooo#o"}, "a hook: the inside is reached from below"},
      {{"#.#.#", "#...#", "#.#.#"}, 1, 1,
       {"#o#o#", "#ooo#", "#o#o#"}, "upward and downward arms from a middle row"},
  };
  for (const Case& c : cases) {
    const int32_t w = int32_t(c.art[0].size()), h = int32_t(c.art.size());
    for (int32_t depth : {16, 24, 32}) {
      // Drawn anew for each depth, because the fill alters the picture.
      Drawn d = FromArt(c.art, depth);
      PixelFloodFill(d.surface.get(), c.x, c.y, 0x00FF00);
      // 16-bit green widens to F8; compare by kind of pixel.
      std::vector<std::string> got;
      for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t p = PixelGet(d.surface.get(), x, y);
          // Black reads 0 at every depth. Of the other two colours only white has red in it, F8 or
          // FF, so a pixel that is neither black nor reddish is green, whether it reads 00F800 or
          // 00FF00.
          row += p == 0 ? '#' : (p & 0xFF0000) ? '.' : 'o';
        }
        got.push_back(row);
      }
      EXPECT_EQ(got, c.want) << c.why << " at depth " << depth;
    }
  }
}

TEST_F(PixelSurfaceTest, FloodFillSameColourAndOutsideSeed) {
  Drawn d = FromArt({"#..", "...", "..#"});
  const auto before = ToArt(d.surface.get(), 3, 3);
  // Filling with the colour already there cannot mark a pixel as done by its colour, so it has to
  // end without changing anything.
  PixelFloodFill(d.surface.get(), 1, 1, 0xFFFFFF);
  EXPECT_EQ(ToArt(d.surface.get(), 3, 3), before) << "the seed's own colour";
  // At 32 bits the top byte is no part of the compared colour.
  Drawn d32 = FromArt({"..", ".."}, 32);
  // White with a top byte of 40 equals the white already there once that byte is ignored.
  PixelFloodFill(d32.surface.get(), 0, 0, 0x40FFFFFF);
  EXPECT_EQ(ToArt(d32.surface.get(), 2, 2), (std::vector<std::string>{"..", ".."}));

  RaiseCapture raises;
  // The picture is 3 wide, so column 3 is the first one outside.
  PixelFloodFill(d.surface.get(), 3, 0, 0x00FF00);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  // Without this the second check could be met by the exception of the first fill.
  raises.clear();
  PixelFloodFill(d.surface.get(), 0, -1, 0x00FF00);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  EXPECT_EQ(ToArt(d.surface.get(), 3, 3), before);
}

TEST_F(PixelSurfaceTest, FloodFillOfAnAreaBeyondAnyFixedStack) {
  // Pillars at every odd (x, y): each pillar row splits into hundreds of
  // segments, so pending segments run far past ten thousand.
  const int32_t n = 1201;
  ObjectPtr picture = Picture(n, n, 24);
  ObjectPtr surface(PictureRGBSurface(picture.get()));
  // Even rows and even columns stay free of pillars, so all the white is one connected area that a
  // single fill has to reach.
  for (int32_t y = 1; y < n; y += 2)
    for (int32_t x = 1; x < n; x += 2) PixelSet(surface.get(), x, y, 0);
  // The seed is (601, 600). Its row is even, so it lies beside the pillars and not on one.
  PixelFloodFill(surface.get(), n / 2 + 1, n / 2 + 1 - 1, 0x00FF00);
  int64_t unfilled = 0, pillars = 0;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      const uint32_t p = PixelGet(surface.get(), x, y);
      if (p == 0xFFFFFF) ++unfilled;
      if (p == 0) ++pillars;
    }
  EXPECT_EQ(unfilled, 0);
  // There are 1201 / 2 = 600 odd positions each way, so 360000 pillars must still be black.
  EXPECT_EQ(pillars, int64_t(n / 2) * (n / 2));
}

// The second argument is the highest index, not the count: 255 makes the 256 elements that a map
// needs.
ArrayPtr Map(int32_t kind, int32_t upper, int (*f)(int)) {
  ArrayPtr a(ArrayNew1(kind, upper));
  const int32_t size = ArrayElementSize(a.get());
  auto* bytes = static_cast<uint8_t*>(a->data);
  // String elements are references and not numbers, so that array keeps the contents it was
  // created with.
  if (kind != kArrayKindString)
    for (int32_t i = 0; i <= upper; ++i) {
      const int64_t v = f(i);
      // Copies the low bytes of the value, as many as the element has; this relies on the
      // little-endian order of the platform.
      std::memcpy(bytes + size_t(i) * size_t(size), &v, size_t(size));
    }
  return a;
}

TEST_F(PixelSurfaceTest, ChannelMaps) {
  auto identity = [](int i) { return i; };
  auto invert = [](int i) { return 255 - i; };
  auto wide = [](int i) { return 0x100 + i; };  // only the low byte counts
  ObjectPtr picture = Picture(2, 1, 32);
  ObjectPtr surface(PictureRGBSurface(picture.get()));
  PixelSet(surface.get(), 0, 0, 0x102030);
  PixelSet(surface.get(), 1, 0, 0xFFFFFF);

  ArrayPtr id = Map(kArrayKindInt32, 255, identity);
  ChannelMapApplyAll(surface.get(), id.get());
  EXPECT_EQ(PixelGet(surface.get(), 0, 0), 0x102030u) << "identity";
  ArrayPtr inv = Map(kArrayKindUInt8, 255, invert);
  ArrayPtr wid = Map(kArrayKindInt64, 255, wide);
  // The maps are red, green, blue. For 0x102030 red 10 becomes EF, green 20 becomes 0x120 of which
  // the byte 20 remains, and blue stays 30.
  ChannelMapApply(surface.get(), inv.get(), wid.get(), id.get());
  EXPECT_EQ(PixelGet(surface.get(), 0, 0), 0xEF2030u) << "red inverted, others kept";
  // White shows the other end of the inversion: red FF becomes 00.
  EXPECT_EQ(PixelGet(surface.get(), 1, 0), 0x00FFFFu);

  ArrayPtr short255 = Map(kArrayKindInt32, 254, identity);
  ArrayPtr strings = Map(kArrayKindString, 255, identity);
  ArrayPtr doubles(ArrayNew1(kArrayKindDouble, 255));
  // 256 by 1 elements, so the total is right and the second dimension is the only reason to refuse
  // it.
  ArrayPtr twoD(ArrayNew(2, kArrayKindInt32, 255, 0));
  struct Case {
    RuntimeArray* map;
    const char* why;
  } const bad[] = {
      {short255.get(), "255 elements"},
      {strings.get(), "256 strings are not integers"},
      {doubles.get(), "256 doubles are not integers"},
      {twoD.get(), "two dimensions"},
      {nullptr, "no map"},
  };
  for (const Case& c : bad) {
    RaiseCapture raises;
    // The bad map stands in the green place between two valid ones, so checking the first map
    // alone would not be enough.
    ChannelMapApply(surface.get(), id.get(), c.map, id.get());
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException") << c.why;
    EXPECT_EQ(PixelGet(surface.get(), 0, 0), 0xEF2030u) << c.why << ": nothing changed";
  }
  ObjectPtr p16 = Picture(2, 2, 16);
  ObjectPtr s16(PictureRGBSurface(p16.get()));
  RaiseCapture raises;
  // The map is valid here, so the refusal is due to the depth, and the message must name it.
  ChannelMapApplyAll(s16.get(), id.get());
  ASSERT_EQ(raises.lastClassName(), "InvalidArgumentException");
  StringRecord* message = ExceptionMessage(raises.last());  // borrowed
  ASSERT_NE(message, nullptr);
  // Built from the byte count of the record, so it does not depend on an ending NUL.
  const std::string text(reinterpret_cast<const char*>(StringBytes(message)),
                         StringByteLength(message));
  EXPECT_NE(text.find("16"), std::string::npos) << text;
}

}  // namespace
