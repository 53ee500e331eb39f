// The framework colour 0xTTRRGGBB (transparency on top: 0 opaque, 255 fully
// transparent) and its RGB, HSV and CMY forms. Every function is pure.
//
// Unit values (hue, saturation, value, cyan, magenta, yellow, unit red,
// green, blue) are doubles in 0..1; a unit value becomes a channel as
// trunc(x * 255) clamped to 0..255, worked out in double so that NaN (0),
// infinities and huge values never reach an integer conversion.
#pragma once

#include <cstdint>

#include "core/base/api.h"

using Colour = uint32_t;

// Channels clamped to 0..255; top byte 0.
RT_ENTRY Colour ColourRGB(int32_t red, int32_t green, int32_t blue) noexcept;
// Channels clamped; transparency below 0 gives 0, above 255 gives 255.
RT_ENTRY Colour ColourRGBA(int32_t red, int32_t green, int32_t blue,
                           int32_t transparency) noexcept;
// Unit channels; transparency as ColourRGBA.
RT_ENTRY Colour ColourFromUnitRgb(double red, double green, double blue,
                                  int32_t transparency) noexcept;
// Bits 16-23, 8-15 and 0-7, zero-extended to the full word.
RT_ENTRY uint32_t ColourRedGet(Colour colour) noexcept;
RT_ENTRY uint32_t ColourGreenGet(Colour colour) noexcept;
RT_ENTRY uint32_t ColourBlueGet(Colour colour) noexcept;
// Components of RgbToHsv of the unit channels.
RT_ENTRY double ColourHue(Colour colour) noexcept;
RT_ENTRY double ColourSaturation(Colour colour) noexcept;
RT_ENTRY double ColourValue(Colour colour) noexcept;
// (255 - channel) / 255.
RT_ENTRY double ColourCyan(Colour colour) noexcept;
RT_ENTRY double ColourMagenta(Colour colour) noexcept;
RT_ENTRY double ColourYellow(Colour colour) noexcept;
// HsvToRgb with transparency 0.
RT_ENTRY Colour ColourHSV(double hue, double saturation, double value) noexcept;
// Hue outside [0, 1) (NaN included) counts as 0; transparency clamped to
// 0..255.
RT_ENTRY Colour HsvToRgb(double hue, double saturation, double value,
                         int32_t transparency) noexcept;
// ColourFromUnitRgb of the complements, transparency 0 or as given.
RT_ENTRY Colour ColourCMY(double cyan, double magenta, double yellow) noexcept;
RT_ENTRY Colour ColourCMYA(double cyan, double magenta, double yellow,
                           int32_t transparency) noexcept;
// value = max; saturation = (max - min) / max (0 for black); hue in [0, 1)
// (0 for greys). Null outs are skipped.
RT_ENTRY void RgbToHsv(double r, double g, double b, double* value, double* hue,
                       double* saturation) noexcept;

// The alpha that drawing uses for a transparency byte and an opacity
// factor: 255 - t at opacity 1, else trunc(opacity * (255 - t)). The
// opacity is clamped to 0..1 first and NaN counts as 1 (the default
// opacity), so the result never wraps.
uint8_t TransparencyToAlpha(uint8_t transparency, float opacity) noexcept;

// trunc(x * 255) clamped to 0..255 (NaN: 0).
uint8_t UnitToChannel(double x) noexcept;
