// Small value types of drawing: 16-bit rectangles, the context colour and
// the native-side text style.
#pragma once

#include <cstdint>

#include "core/strings/string_record.h"

// Four signed 16-bit edges; right and bottom are exclusive.
struct ShortRect {
  int16_t top, left, bottom, right;
};
static_assert(sizeof(ShortRect) == 8);
static_assert(offsetof(ShortRect, top) == 0);
static_assert(offsetof(ShortRect, left) == 2);
static_assert(offsetof(ShortRect, bottom) == 4);
static_assert(offsetof(ShortRect, right) == 6);

// Saturates an int32 coordinate to the 16-bit range, so that coordinates
// from callers never wrap round to the other side of the surface.
constexpr int16_t ShortClamp(int64_t v) {
  return v < -32768 ? int16_t(-32768) : v > 32767 ? int16_t(32767) : int16_t(v);
}
// {top, left, bottom, right} from int32 edges, each saturated.
constexpr ShortRect ShortRectMake(int64_t top, int64_t left, int64_t bottom, int64_t right) {
  return ShortRect{ShortClamp(top), ShortClamp(left), ShortClamp(bottom), ShortClamp(right)};
}
// The rectangle of the origin-based box (x, y, width, height), saturated.
constexpr ShortRect ShortRectOfBox(int32_t x, int32_t y, int32_t width, int32_t height) {
  return ShortRectMake(y, x, int64_t(y) + height, int64_t(x) + width);
}
// Two packed words: first = top | left << 16, second = bottom | right << 16.
inline ShortRect ShortRectFromPacked(uint32_t first, uint32_t second) {
  return ShortRect{int16_t(first & 0xFFFF), int16_t(first >> 16), int16_t(second & 0xFFFF),
                   int16_t(second >> 16)};
}
inline uint32_t ShortRectPackFirst(int16_t top, int16_t left) {
  return uint32_t(uint16_t(top)) | uint32_t(uint16_t(left)) << 16;
}

// The colour of a context: bytes red, green, blue, transparency (0 opaque).
// As one little-endian word it is a COLORREF with the transparency on top.
struct DrawColour {
  uint8_t red, green, blue, transparency;

  // Framework colours are 0xTTRRGGBB.
  static constexpr DrawColour FromFrameworkColour(uint32_t c) {
    return DrawColour{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
  }
  constexpr uint32_t FrameworkColour() const {
    return uint32_t(transparency) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
  }
  // 0x00BBGGRR.
  constexpr uint32_t ColorRef() const {
    return uint32_t(blue) << 16 | uint32_t(green) << 8 | red;
  }
};
static_assert(sizeof(DrawColour) == 4);
static_assert(offsetof(DrawColour, red) == 0);
static_assert(offsetof(DrawColour, transparency) == 3);

// Text units of fonts: 0 default, 1 pixel, 2 point, 3 inch, 4 millimetre.
enum TextUnit : uint8_t {
  kTextUnitDefault = 0,
  kTextUnitPixel = 1,
  kTextUnitPoint = 2,
  kTextUnitInch = 3,
  kTextUnitMillimetre = 4,
};

// Style bits of a context: 1 bold, 2 italic, 4 underline.
constexpr int32_t kStyleBold = 1;
constexpr int32_t kStyleItalic = 2;
constexpr int32_t kStyleUnderline = 4;

// The native-side text style {font name (owned), size, bold, italic,
// underline, text unit}; lists and controls read the process default.
struct TextStyleRecord {
  StringRecord* fontName;
  float size;
  uint8_t bold, italic, underline, textUnit;
};
static_assert(sizeof(TextStyleRecord) == 12);
