#include "graphics/rotation/picture_rotate.h"

#include <windows.h>

#include <cmath>
#include <cstring>

#include "core/base/check.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr double kPi = 3.14159265358979323846;
// A remainder this small after a quarter turn moves no pixel of a picture
// of 32767 pixels by a hundredth of a pixel.
constexpr double kZeroAngle = 1e-7;

// A 32-bit pixel buffer: `stride` pixels from one row to the next.
struct Surface {
  uint32_t* pixels;
  int32_t width, height, stride;
  uint32_t& At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(stride) + size_t(x)]; }
};

// The three colour channels of p scaled by f (0 < f < 1), truncated; each
// channel stays below 256, so packed sums of p - weight + carry never carry
// from one channel into the next.
uint32_t Weight(double f, uint32_t p) {
  if (f <= 0) return 0;
  if (f >= 1) return p & 0xFFFFFF;
  const uint32_t scale = uint32_t(f * 65536.0);
  const uint32_t r = (((p >> 16) & 0xFF) * scale) >> 16;
  const uint32_t g = (((p >> 8) & 0xFF) * scale) >> 16;
  const uint32_t b = ((p & 0xFF) * scale) >> 16;
  return r << 16 | g << 8 | b;
}

// One shear of `count` lines of `length` pixels: line i moves by
// (i - centre) * k along itself. `get`/`put` address pixel j of line i.
template <typename Get, typename Put>
void Shear(int32_t count, int32_t length, double k, int32_t flags, Get get, Put put) {
  const double centre = (count - 1) / 2.0;
  for (int32_t i = 0; i < count; ++i) {
    const double shift = (i - centre) * k;
    const double whole = std::floor(shift);
    if (whole > length || whole < -double(length) - 1) {
      if (flags & kRotateFill)
        for (int32_t j = 0; j < length; ++j) put(i, j, kWhite);
      continue;
    }
    const int32_t n = int32_t(whole);
    const double f = shift - whole;
    if (flags & kRotateFill) {
      for (int32_t j = 0; j < n && j < length; ++j) put(i, j, kWhite);
      for (int32_t j = length + n + 1; n < 0 && j < length; ++j) put(i, j, kWhite);
    }
    const uint32_t first = (flags & kRotateEdgeColour) ? get(i, 0) & 0xFFFFFF : kWhite;
    const uint32_t last = (flags & kRotateEdgeColour) ? get(i, length - 1) & 0xFFFFFF : kWhite;
    uint32_t carry = Weight(f, first);
    for (int32_t j = 0; j < length; ++j) {
      const uint32_t p = get(i, j) & 0xFFFFFF;
      const uint32_t part = Weight(f, p);
      const int32_t to = n + j;
      if (to >= 0 && to < length) put(i, to, p - part + carry);
      carry = part;
    }
    const int32_t to = n + length;
    if (to >= 0 && to < length) put(i, to, carry + last - Weight(f, last));
  }
}

void ShearRows(const Surface& from, const Surface& to, double k, int32_t flags) {
  Shear(from.height, from.width, k, flags,
        [&](int32_t i, int32_t j) { return from.At(j, i); },
        [&](int32_t i, int32_t j, uint32_t p) { to.At(j, i) = p | 0xFF000000u; });
}

void ShearColumns(const Surface& from, const Surface& to, double k, int32_t flags) {
  Shear(from.width, from.height, k, flags,
        [&](int32_t i, int32_t j) { return from.At(i, j); },
        [&](int32_t i, int32_t j, uint32_t p) { to.At(i, j) = p | 0xFF000000u; });
}

// A quarter turn about the centre (clockwise when `clockwise`), exact:
// pixels whose source falls outside become white with the fill flag and
// keep their content without it.
void QuarterTurn(const Surface& from, const Surface& to, bool clockwise, int32_t flags) {
  // Doubled coordinates keep the centre ((w - 1) / 2, (h - 1) / 2) whole.
  const int32_t cx2 = from.width - 1, cy2 = from.height - 1;
  for (int32_t y = 0; y < to.height; ++y)
    for (int32_t x = 0; x < to.width; ++x) {
      const int32_t dx2 = 2 * x - cx2, dy2 = 2 * y - cy2;
      const int32_t sx2 = clockwise ? cx2 + dy2 : cx2 - dy2;
      const int32_t sy2 = clockwise ? cy2 - dx2 : cy2 + dx2;
      const int32_t sx = sx2 >> 1, sy = sy2 >> 1;
      if (sx2 >= 0 && sy2 >= 0 && sx < from.width && sy < from.height)
        to.At(x, y) = from.At(sx, sy) | 0xFF000000u;
      else if (flags & kRotateFill)
        to.At(x, y) = kWhite | 0xFF000000u;
    }
}

void CopyPixels(const Surface& from, const Surface& to) {
  for (int32_t y = 0; y < from.height; ++y)
    memcpy(&to.At(0, y), &from.At(0, y), size_t(from.width) * 4);
}

bool SurfaceOf(PicturePort* picture, Surface* out) {
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  if (!picture->PixelBufferGet(&depth, &bits, &rowBytes)) return false;
  if (depth != 32 || !bits || rowBytes < 4 * picture->Width()) {
    picture->PixelBufferRelease();
    return false;
  }
  *out = Surface{reinterpret_cast<uint32_t*>(bits), picture->Width(), picture->Height(),
                 rowBytes / 4};
  return true;
}

}  // namespace

RT_ENTRY int32_t PictureRotate(PicturePort* destination, PicturePort* source, int32_t flags,
                               double angle) noexcept {
  if (!destination || !source || destination == source) {
    RT_CHECK_FAILED("rotation needs two different pictures");
    return 3;
  }
  if (destination->Width() != source->Width() || destination->Height() != source->Height())
    return 3;
  GdiFlush();
  Surface to{}, from{};
  if (!SurfaceOf(destination, &to)) {
    RT_CHECK_FAILED("rotation needs 32-bit pictures");
    return 3;
  }
  if (!SurfaceOf(source, &from)) {
    destination->PixelBufferRelease();
    RT_CHECK_FAILED("rotation needs 32-bit pictures");
    return 3;
  }
  if (!std::isfinite(angle)) angle = 0;
  angle = std::fmod(angle, 2 * kPi);
  if (angle > kPi) angle -= 2 * kPi;
  if (angle < -kPi) angle += 2 * kPi;
  bool done = false;
  if (std::fabs(angle) >= kPi / 2) {
    const bool clockwise = angle > 0;
    QuarterTurn(from, to, clockwise, flags);
    angle -= clockwise ? kPi / 2 : -kPi / 2;
    if (std::fabs(angle) < kZeroAngle) done = true;
    else CopyPixels(to, from);
  }
  if (!done) {
    const double d = -std::tan(angle / 2);
    const double s = -2 * d / (d * d + 1);
    ShearRows(from, to, d, flags);
    ShearColumns(to, from, s, flags);
    ShearRows(from, to, d, flags);
  }
  source->PixelBufferRelease();
  destination->PixelBufferRelease();
  source->ChangeCountBump();
  destination->ChangeCountBump();
  return 0;
}
