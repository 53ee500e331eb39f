// The pixel surface: direct access to the pixels of a 16-, 24- or 32-bit
// picture, as framework colours (0xTTRRGGBB, T = 255 - alpha). Every write
// bumps the picture's change count so that masks derived from its pixels
// (white transparency) are rebuilt before the next drawing.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "graphics/pictures/picture_port.h"
#include "values/arrays/array.h"

// The private data. The buffer stays the port's own (held through
// PixelBufferGet) until the surface is destroyed.
struct PixelSurfaceData {
  RuntimeObject* picture;  // one reference
  int32_t width, height;
  uint8_t* bits;           // top-down rows
  int32_t rowBytes;
  int32_t depth;           // 16, 24 or 32
  PicturePort* port;       // borrowed from the picture
};
static_assert(sizeof(void*) != 4 || sizeof(PixelSurfaceData) == 28);
static_assert(sizeof(void*) != 4 || offsetof(PixelSurfaceData, depth) == 20);
RT_DECLARE_BUILTIN_CLASS(RGBSurface);

RT_ENTRY ClassRef* PixelSurfaceClassRef() noexcept;
// A new surface (one reference) over a picture object's pixels; null for a
// null picture, one without pixels, or a depth other than 16, 24 and 32.
RT_ENTRY RuntimeObject* PictureRGBSurface(RuntimeObject* picture) noexcept;
// The colour at (x, y); 0 outside the surface or for a null surface. With
// an alpha channel the top byte is 255 - alpha; 16-bit pixels widen each
// 5-bit channel by a shift of 3.
RT_ENTRY uint32_t PixelGet(RuntimeObject* surface, int32_t x, int32_t y) noexcept;
// Stores `colour` at (x, y); outside the surface nothing changes.
RT_ENTRY void PixelSet(RuntimeObject* surface, int32_t x, int32_t y, uint32_t colour) noexcept;
// (Named apart from the GDI function of the same short name.)
// Fills the 4-connected area of the seed's colour (the low 24 bits at 32
// bits) with `colour`. A seed outside raises OutOfBoundsException; a fill
// with the colour already there changes nothing. Areas of any shape are
// filled whole.
RT_ENTRY void PixelFloodFill(RuntimeObject* surface, int32_t x, int32_t y, uint32_t colour) noexcept;
// Maps every pixel's blue, green and red through 256-entry integer arrays
// (the low byte of each element); a 32-bit pixel's top byte is kept. A map
// that is not a one-dimensional integer array of exactly 256 elements, or
// a depth other than 24 and 32, raises InvalidArgumentException.
RT_ENTRY void ChannelMapApply(RuntimeObject* surface, RuntimeArray* redMap,
                              RuntimeArray* greenMap, RuntimeArray* blueMap) noexcept;
RT_ENTRY void ChannelMapApplyAll(RuntimeObject* surface, RuntimeArray* map) noexcept;
