// Offscreen pictures for drawing tests: make a 32-bit DIB picture, read its
// pixels back as 0xRRGGBB, and describe which pixels hold a colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "graphics/pictures/dib_picture.h"

struct PortReleaser {
  void operator()(PicturePort* p) const { PicturePortRelease(p); }
};
using PicturePtr = std::unique_ptr<DibPicture, PortReleaser>;
struct ContextReleaser {
  void operator()(DrawingContext* c) const { DrawingContextRelease(c); }
};
using ContextPtr = std::unique_ptr<DrawingContext, ContextReleaser>;

inline PicturePtr MakePicture(int32_t width, int32_t height, int32_t depth = 32) {
  return PicturePtr(DibPictureNew(depth, ShortRectPackFirst(0, 0),
                                  ShortRectPackFirst(int16_t(height), int16_t(width))));
}

// 0xRRGGBB of a 32-bit picture's pixel (the fourth byte is ignored).
inline uint32_t PixelAt(const DibPicture* p, int32_t x, int32_t y) {
  GdiFlush();
  const uint8_t* q = p->Bits() + size_t(y) * size_t(p->RowBytes()) + 4 * size_t(x);
  return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
}

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// Every pixel of the picture whose colour is `colour`.
inline PixelSet PixelsOf(const DibPicture* p, uint32_t colour) {
  PixelSet out;
  for (int32_t y = 0; y < p->Height(); ++y)
    for (int32_t x = 0; x < p->Width(); ++x)
      if (PixelAt(p, x, y) == colour) out.insert({x, y});
  return out;
}

// The pixels of the rectangle [left, right) x [top, bottom).
inline PixelSet RectPixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PixelSet out;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) out.insert({x, y});
  return out;
}

inline std::string Describe(const PixelSet& s) {
  std::string out;
  int n = 0;
  for (auto [x, y] : s) {
    if (n++ == 40) {
      out += " ...";
      break;
    }
    out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  }
  return out + " [" + std::to_string(s.size()) + "]";
}
