// The colour model: constructors, channels, HSV and CMY forms and the alpha
// of a transparency byte at an opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/colours/colour_model.h"
#include "tests/support/dll_fixture.h"

namespace {

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so the cases that
// use these constants pin a definite result: NaN and minus infinity give channel 0, plus infinity
// gives 255, and a NaN hue counts as hue 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// `got` is computed while the table is built, so the conversions have all run before the first
// comparison. Colours read 0xTTRRGGBB with transparency, not alpha, in the top byte: ColourRGBA(1,
// 2, 3, -1) is 0x00010203, where 00 means opaque.
struct ConstructorCase {
  const char* why;
  Colour got;
  Colour expected;
};

// Unit channels scale by 255 and drop the fraction: 0.5 gives 127.5 and so 0x7F, 0.999 gives
// 254.745 and so 0xFE. Hue runs from 0 to 1 over six sectors; 3.5 / 6 is halfway through sector 3,
// where green has fallen to half under full blue, hence 0x00007FFF. Rounding instead of truncating
// would break several rows.
TEST(ColourModel, ConstructorsGiveTheirExactColours) {
  const ConstructorCase cases[] = {
      {"channels clamp both ways", ColourRGB(300, -5, 128), 0x00FF0080},
      {"negative transparency is opaque", ColourRGBA(1, 2, 3, -1), 0x00010203},
      {"transparency clamps at 255", ColourRGBA(1, 2, 3, 999), 0xFF010203},
      {"unit channels truncate", ColourFromUnitRgb(0.5, 1.0, 0.0, -1), 0x007FFF00},
      {"unit channels clamp", ColourFromUnitRgb(-3.0, 7.0, 0.999, 20), 0x1400FFFE},
      {"NaN and infinities never reach an integer", ColourFromUnitRgb(kNaN, kInf, -kInf, 0),
       0x0000FF00},
      {"huge unit values clamp", ColourFromUnitRgb(1e300, -1e300, 1e10, 0), 0x00FF00FF},
      {"HSV sector 0", HsvToRgb(0.0, 1.0, 1.0, 0), 0x00FF0000},
      {"HSV sector 1 (yellow-green)", HsvToRgb(1.5 / 6, 1.0, 1.0, 0), 0x007FFF00},
      {"HSV sector 2 (green)", HsvToRgb(2.0 / 6, 1.0, 1.0, 0), 0x0000FF00},
      {"HSV sector 3 (cyan-blue)", HsvToRgb(3.5 / 6, 1.0, 1.0, 0), 0x00007FFF},
      {"HSV sector 4 (blue)", HsvToRgb(4.0 / 6, 1.0, 1.0, 0), 0x000000FF},
      {"HSV sector 5 (magenta-red)", HsvToRgb(5.5 / 6, 1.0, 1.0, 0), 0x00FF007F},
      {"hue 1.0 is hue 0", HsvToRgb(1.0, 1.0, 1.0, 0), 0x00FF0000},
      {"NaN hue is hue 0", HsvToRgb(kNaN, 1.0, 1.0, 0), 0x00FF0000},
      {"negative hue is hue 0", HsvToRgb(-0.25, 1.0, 1.0, 0), 0x00FF0000},
      {"hue just below 1 stays in the last sector", HsvToRgb(std::nextafter(1.0, 0.0), 1.0, 1.0, 0),
       0x00FF0000},
      {"grey keeps its transparency", HsvToRgb(0.5, 0.0, 0.5, 10), 0x0A7F7F7F},
      {"HSV transparency clamps", HsvToRgb(0.0, 0.0, 1.0, 4000), 0xFFFFFFFF},
      {"black", ColourHSV(0.3, 1.0, 0.0), 0x00000000},
      {"CMY of nothing is white", ColourCMY(0.0, 0.0, 0.0), 0x00FFFFFF},
      {"CMY complements", ColourCMY(1.0, 0.5, 0.0), 0x00007FFF},
      {"CMYA carries transparency", ColourCMYA(0.0, 1.0, 1.0, 128), 0x80FF0000},
  };
  for (const ConstructorCase& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.why << ": got " << std::hex << c.got;
}

struct ComponentCase {
  const char* why;
  Colour colour;
  // All six are fractions from 0 to 1. For 0xFF0080 red is the largest channel and green minus
  // blue is -128/255, so the hue is -(128/255)/6 plus one turn, about 0.916; yellow is 1 - 128/255
  // = 127/255.
  double hue, saturation, value, cyan, magenta, yellow;
};

TEST(ColourModel, ComponentsOfColours) {
  const ComponentCase cases[] = {
      {"black has no hue or saturation", 0x000000, 0, 0, 0, 1, 1, 1},
      {"pure blue is hue 4/6", 0x0000FF, 4.0 / 6, 1, 1, 1, 1, 0},
      {"pure red", 0xFF0000, 0, 1, 1, 0, 1, 1},
      {"magenta-ish red wraps hue into 0..1", 0xFF0080, 1 - (128.0 / 255) / 6, 1, 1, 0, 1,
       127.0 / 255},
      {"transparency does not leak into components", 0x80FFFFFF, 0, 0, 1, 0, 0, 0},
  };
  // The getters return doubles built from divisions by 255 and 6, so they are compared within
  // 1e-12 and not for equality.
  for (const ComponentCase& c : cases) {
    EXPECT_NEAR(ColourHue(c.colour), c.hue, 1e-12) << c.why;
    EXPECT_NEAR(ColourSaturation(c.colour), c.saturation, 1e-12) << c.why;
    EXPECT_NEAR(ColourValue(c.colour), c.value, 1e-12) << c.why;
    EXPECT_NEAR(ColourCyan(c.colour), c.cyan, 1e-12) << c.why;
    EXPECT_NEAR(ColourMagenta(c.colour), c.magenta, 1e-12) << c.why;
    EXPECT_NEAR(ColourYellow(c.colour), c.yellow, 1e-12) << c.why;
  }
  // The transparency byte stays out of the channels.
  EXPECT_EQ(ColourRedGet(0x80FF1234), 255u);
  // Green is the second-lowest byte: 0x12 out of 0x80FF1234.
  EXPECT_EQ(ColourGreenGet(0x80FF1234), 0x12u);
  EXPECT_EQ(ColourBlueGet(0xFF0000FE), 0xFEu);
}

TEST(ColourModel, RgbSurvivesTheTripThroughHsv) {
  // The steps 17, 51 and 15 divide 255 exactly, so both ends of each channel are covered: 16 * 6 *
  // 18 = 1728 colours.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 15) {
        const Colour c = ColourRGB(r, g, b);
        double v, h, s;
        // The results come out in the order value, hue, saturation, while HsvToRgb takes hue,
        // saturation, value; swapping them would still compile.
        RgbToHsv(r / 255.0, g / 255.0, b / 255.0, &v, &h, &s);
        const Colour back = HsvToRgb(h, s, v, 0);
        // Truncation may lose one step per channel, never more.
        EXPECT_NEAR(int(ColourRedGet(back)), r, 1) << std::hex << c;
        EXPECT_NEAR(int(ColourGreenGet(back)), g, 1) << std::hex << c;
        EXPECT_NEAR(int(ColourBlueGet(back)), b, 1) << std::hex << c;
      }
}

// Alpha is (255 - transparency) * opacity with the fraction dropped: transparency 100 at opacity
// 0.5 gives 155 * 0.5 = 77.5, so 77.
TEST(ColourModel, AlphaOfTransparencyAndOpacity) {
  struct Case {
    const char* why;
    uint8_t transparency;
    float opacity;
    uint8_t alpha;
  } const cases[] = {
      {"opaque", 0, 1.0f, 255},
      {"transparency alone", 100, 1.0f, 155},
      {"half opacity", 0, 0.5f, 127},
      {"both", 100, 0.5f, 77},
      {"opacity 0", 0, 0.0f, 0},
      {"opacity above 1 clamps instead of wrapping", 0, 1.5f, 255},
      {"negative opacity clamps to nothing", 0, -0.5f, 0},
      {"infinite opacity clamps", 50, std::numeric_limits<float>::infinity(), 205},
      {"NaN opacity is the default opacity", 30, std::numeric_limits<float>::quiet_NaN(), 225},
      {"fully transparent", 255, 0.7f, 0},
  };
  // The casts to int make a failure print numbers; gtest would show a uint8_t as a character.
  for (const Case& c : cases)
    EXPECT_EQ(int(TransparencyToAlpha(c.transparency, c.opacity)), int(c.alpha)) << c.why;
}

// As compiled code calls them: the byte getters fill the whole word and
// unit values come back on the x87 stack.
class ColourExports : public DllFixture {};

TEST_F(ColourExports, ResultsCrossTheBoundaryInFullWordsAndST0) {
  using Getter = uint32_t(__cdecl*)(Colour);
  using Unit = double(__cdecl*)(Colour);
  using Hsv = Colour(__cdecl*)(double, double, double, int32_t);
  const auto red = Get<Getter>("ColourRedGet");
  const auto hue = Get<Unit>("ColourHue");
  const auto hsv = Get<Hsv>("HsvToRgb");
  // A failed lookup has to stop the test here, since the calls below go through these pointers.
  ASSERT_TRUE(red && hue && hsv);
  EXPECT_EQ(red(0x80FF1234), 0xFFu);
  EXPECT_DOUBLE_EQ(hue(0x0000FF), 4.0 / 6);
  // Transparency 300 follows three doubles in the argument list and must arrive intact to clamp to
  // 0xFF.
  EXPECT_EQ(hsv(0.0, 1.0, 1.0, 300), 0xFFFF0000u);
}

}  // namespace
