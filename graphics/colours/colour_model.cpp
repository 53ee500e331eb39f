/*
 * Builds packed colours from integer or unit channels and takes them apart again. Integer channels
 * are clamped and packed directly, while unit values pass through UnitToChannel. The CMY forms are
 * complements of the unit RGB ones. HSV goes through a six-sector hue circle, split up in RgbToHsv
 * and put back together in HsvToRgb. Nothing is stored between calls.
 */
#include "graphics/colours/colour_model.h"

#include <cmath>

namespace {

uint32_t ClampByte(int32_t v) { return v < 0 ? 0u : v > 255 ? 255u : uint32_t(v); }

uint32_t TransparencyByte(int32_t t) { return t < 0 ? 0u : t > 255 ? 255u : uint32_t(t); }

// Parts must already be in 0..255: nothing is masked, so a larger one would spill into its
// neighbour.
Colour Pack(uint32_t t, uint32_t r, uint32_t g, uint32_t b) {
  return t << 24 | r << 16 | g << 8 | b;
}

double Unit(Colour c, int shift) { return double((c >> shift) & 0xFF) / 255.0; }

}  // namespace

// Truncates rather than rounds, so 0.5 becomes 127 and 0.999 becomes 254; 255 needs a full 1.0.
uint8_t UnitToChannel(double x) noexcept {
  const double scaled = std::trunc(x * 255.0);
  // The comparisons are false for NaN, which therefore lands on 0.
  if (!(scaled > 0.0)) return 0;
  // Catches infinity and large values before the cast, which is undefined for values that do not
  // fit.
  if (scaled >= 255.0) return 255;
  return uint8_t(scaled);
}

RT_ENTRY Colour ColourRGB(int32_t red, int32_t green, int32_t blue) noexcept {
  return Pack(0, ClampByte(red), ClampByte(green), ClampByte(blue));
}

RT_ENTRY Colour ColourRGBA(int32_t red, int32_t green, int32_t blue,
                           int32_t transparency) noexcept {
  return Pack(TransparencyByte(transparency), ClampByte(red), ClampByte(green), ClampByte(blue));
}

RT_ENTRY Colour ColourFromUnitRgb(double red, double green, double blue,
                                  int32_t transparency) noexcept {
  return Pack(TransparencyByte(transparency), UnitToChannel(red), UnitToChannel(green),
              UnitToChannel(blue));
}

RT_ENTRY uint32_t ColourRedGet(Colour colour) noexcept { return (colour >> 16) & 0xFF; }
RT_ENTRY uint32_t ColourGreenGet(Colour colour) noexcept { return (colour >> 8) & 0xFF; }
RT_ENTRY uint32_t ColourBlueGet(Colour colour) noexcept { return colour & 0xFF; }

RT_ENTRY void RgbToHsv(double r, double g, double b, double* value, double* hue,
                       double* saturation) noexcept {
  const double max = std::fmax(r, std::fmax(g, b));
  const double min = std::fmin(r, std::fmin(g, b));
  double h = 0.0, s = 0.0;
  // Black would divide by zero here, and a grey would do so in the hue below; both keep hue 0.
  if (max != 0.0) {
    s = (max - min) / max;
    if (s != 0.0) {
      const double d = max - min;
      // The largest channel picks a third of the circle and the other two the place within it.
      // Exact comparison works because `max` is a copy of one of them. For (1, 0, 0.5) this gives
      // -0.5, then -0.083, which wraps to 0.917.
      if (r == max) h = (g - b) / d;
      else if (g == max) h = (b - r) / d + 2.0;
      else h = (r - g) / d + 4.0;
      h /= 6.0;
      if (h < 0.0) h += 1.0;
    }
  }
  if (value) *value = max;
  if (hue) *hue = h;
  if (saturation) *saturation = s;
}

RT_ENTRY double ColourHue(Colour colour) noexcept {
  double h = 0;
  RgbToHsv(Unit(colour, 16), Unit(colour, 8), Unit(colour, 0), nullptr, &h, nullptr);
  return h;
}
RT_ENTRY double ColourSaturation(Colour colour) noexcept {
  double s = 0;
  RgbToHsv(Unit(colour, 16), Unit(colour, 8), Unit(colour, 0), nullptr, nullptr, &s);
  return s;
}
RT_ENTRY double ColourValue(Colour colour) noexcept {
  double v = 0;
  RgbToHsv(Unit(colour, 16), Unit(colour, 8), Unit(colour, 0), &v, nullptr, nullptr);
  return v;
}

RT_ENTRY double ColourCyan(Colour colour) noexcept { return 1.0 - Unit(colour, 16); }
RT_ENTRY double ColourMagenta(Colour colour) noexcept { return 1.0 - Unit(colour, 8); }
RT_ENTRY double ColourYellow(Colour colour) noexcept { return 1.0 - Unit(colour, 0); }

RT_ENTRY Colour HsvToRgb(double h, double s, double v, int32_t transparency) noexcept {
  // Already in 0..255 here, so the second clamp in ColourFromUnitRgb leaves it unchanged.
  const int32_t t = int32_t(TransparencyByte(transparency));
  // Without saturation the hue has no effect, so all three channels are the value.
  if (s == 0.0) {
    const uint32_t grey = UnitToChannel(v);
    return Pack(uint32_t(t), grey, grey, grey);
  }
  // Written so that NaN fails the test and counts as 0 too.
  if (!(h >= 0.0 && h < 1.0)) h = 0.0;
  const double x = h * 6.0;
  double sector = std::trunc(x);
  // h just below 1 can round x up to 6.
  if (sector > 5.0) sector = 5.0;
  // `f` is the position within the sector; `q` falls and `u` rises as it grows. Hue 0.25 with full
  // saturation and value gives x = 1.5, sector 1 and q = 0.5, hence 0x007FFF00. When x has rounded
  // to 6, f is 1 and q equals p, the same colour as hue 0.
  const double f = x - sector;
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), u = v * (1.0 - s * (1.0 - f));
  double r = v, g = u, b = p;
  switch (int(sector)) {
    case 0: r = v, g = u, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = u; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = u, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return ColourFromUnitRgb(r, g, b, t);
}

RT_ENTRY Colour ColourHSV(double hue, double saturation, double value) noexcept {
  return HsvToRgb(hue, saturation, value, 0);
}

RT_ENTRY Colour ColourCMY(double cyan, double magenta, double yellow) noexcept {
  return ColourFromUnitRgb(1.0 - cyan, 1.0 - magenta, 1.0 - yellow, 0);
}

RT_ENTRY Colour ColourCMYA(double cyan, double magenta, double yellow,
                           int32_t transparency) noexcept {
  return ColourFromUnitRgb(1.0 - cyan, 1.0 - magenta, 1.0 - yellow, transparency);
}

uint8_t TransparencyToAlpha(uint8_t transparency, float opacity) noexcept {
  const int32_t opaque = 255 - transparency;
  // NaN must leave here: it would pass both comparisons of the clamp below and reach the integer
  // cast.
  if (opacity == 1.0f || std::isnan(opacity)) return uint8_t(opaque);
  const double o = opacity < 0.0f ? 0.0 : opacity > 1.0f ? 1.0 : double(opacity);
  // Transparency 55 leaves 200, and an opacity of 0.5 makes that 100.
  return uint8_t(std::trunc(o * opaque));
}
