/*
 * Reads and changes a picture's pixels in place through a runtime object that holds the port's
 * pixel buffer from its creation to its destruction. PictureRGBSurface obtains the buffer and
 * hands it to the new object; the pixel functions unwrap that object with Data, which turns away
 * one without a buffer. Single writes and fills first convert the colour to the form the surface
 * stores, so the fill compares and writes stored values only. The fill and the channel maps report
 * their change to the port once, after their last write.
 */
#include "graphics/surface/pixel_surface.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/object.h"
#include "graphics/objects/picture_object.h"

namespace {

void SurfaceDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<PixelSurfaceData*>(privateData);
  // The buffer goes back before the picture is released, because the port is borrowed from the
  // picture and may not outlive it.
  if (data->port && data->bits) data->port->PixelBufferRelease();
  data->bits = nullptr;
  data->port = nullptr;
  RuntimeObject* picture = data->picture;
  data->picture = nullptr;
  ObjectRelease(picture);
}

const ClassDescriptorOperations kOperations = {nullptr, &SurfaceDestruct};

// The format kind whose 32-bit words Word32 writes with a zero top byte instead of 0xFF.
constexpr int32_t kFormatKindZeroTop = 4;

PixelSurfaceData* Data(RuntimeObject* surface) {
  if (!surface) return nullptr;
  auto* data = static_cast<PixelSurfaceData*>(ClassPrivateData(&RGBSurfaceDescriptor, surface));
  return data && data->bits ? data : nullptr;
}

// Does no bounds check: callers test Inside first or keep to the limits themselves. Rows advance
// by rowBytes, which may include padding; at 24 bits with rowBytes 12, (2, 1) lies at 12 + 6 = 18.
uint8_t* At(const PixelSurfaceData* data, int32_t x, int32_t y) {
  return data->bits + size_t(y) * size_t(data->rowBytes) + size_t(x) * size_t(data->depth / 8);
}

bool Inside(const PixelSurfaceData* data, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < data->width && y < data->height;
}

// The copies through memcpy in these helpers put no alignment demand on the pixel address.
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Keeps the top five bits of each channel: 0xFF8040 becomes 0x7C00 | 0x200 | 0x8 = 0x7E08.
uint16_t To555(uint32_t c) {
  return uint16_t(((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F));
}

// The 32-bit word a colour is stored as on this surface.
uint32_t Word32(const PixelSurfaceData* data, uint32_t colour) {
  const uint32_t rgb = colour & 0xFFFFFF;
  // The top byte of a framework colour runs opposite to alpha: 0x40112233 is stored as 0xBF112233.
  if (data->port->HasAlpha()) return rgb | (255u - (colour >> 24)) << 24;
  if (data->port->FormatKind() == kFormatKindZeroTop) return rgb;
  return rgb | 0xFF000000u;
}

// The value compared during a fill: what the pixel holds, as stored
// (low 24 bits at 32 bits, since the top byte is not part of the colour).
uint32_t RawGet(const PixelSurfaceData* data, int32_t x, int32_t y) {
  const uint8_t* p = At(data, x, y);
  switch (data->depth) {
    case 32: return Load32(p) & 0xFFFFFF;
    case 24: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case 16: return Load16(p);
    default: return 0;
  }
}

// `stored` is the surface's form of the colour (Word32 / BGR / 555).
void RawSet(const PixelSurfaceData* data, int32_t x, int32_t y, uint32_t stored) {
  uint8_t* p = At(data, x, y);
  switch (data->depth) {
    case 32: Store32(p, stored); break;
    case 24:
      p[0] = uint8_t(stored);
      p[1] = uint8_t(stored >> 8);
      p[2] = uint8_t(stored >> 16);
      break;
    case 16: Store16(p, uint16_t(stored)); break;
    default: break;
  }
}

uint32_t StoredForm(const PixelSurfaceData* data, uint32_t colour) {
  switch (data->depth) {
    case 32: return Word32(data, colour);
    case 24: return colour & 0xFFFFFF;
    case 16: return To555(colour);
    default: return 0;
  }
}

// What RawGet answers for a pixel holding `stored`.
uint32_t ReadBackForm(const PixelSurfaceData* data, uint32_t stored) {
  // Without the mask a stored 0xFF112233 would never equal the 0x112233 that RawGet answers, and
  // the fill could not tell that the colour is already there.
  return data->depth == 32 ? stored & 0xFFFFFF : stored;
}

// A span xl to xr on row y whose neighbour row y + dy is still to be examined; dy is 1 or -1.
struct Segment {
  int32_t y, xl, xr, dy;
};

// The low byte of each of a map's 256 integer elements; false when the map
// is not that.
bool MapBytes(RuntimeArray* map, uint8_t out[256]) {
  if (!map || !ArrayIsArray(&map->header) || ArrayDimensionCount(map) != 1 ||
      ArrayUBound(map) != 255)
    return false;
  switch (ArrayKindOf(map)) {
    case kArrayKindInt32: case kArrayKindUInt8: case kArrayKindInt8: case kArrayKindUInt16:
    case kArrayKindInt16: case kArrayKindUInt32: case kArrayKindUInt64: case kArrayKindInt64:
      break;
    default: return false;
  }
  // Stepping by the array's own element size lets one loop serve all integer widths. An element of
  // 300 (0x12C) gives 0x2C, that is 44.
  const int32_t size = ArrayElementSize(map);
  const auto* bytes = static_cast<const uint8_t*>(map->data);
  if (!bytes || size < 1) return false;
  // Elements are little-endian: the first byte is the low one.
  for (int32_t i = 0; i < 256; ++i) out[i] = bytes[size_t(i) * size_t(size)];
  return true;
}

void RaiseInvalid(const std::string& message) {
  RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, message.c_str());
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(RGBSurface, nullptr, nullptr, sizeof(RuntimeObject), PixelSurfaceData,
                        &kOperations);

RT_ENTRY ClassRef* PixelSurfaceClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "RGBSurface", nullptr, 0);
}

RT_ENTRY RuntimeObject* PictureRGBSurface(RuntimeObject* picture) noexcept {
  PicturePort* port = PicturePortOf(picture);
  if (!port) return nullptr;
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  if (!port->PixelBufferGet(&depth, &bits, &rowBytes)) return nullptr;
  RuntimeObject* surface = nullptr;
  // From here the buffer is held: either the surface takes over that hold, or the release at the
  // end gives it back.
  if (depth == 16 || depth == 24 || depth == 32) {
    surface = ClassRefNewInstance(PixelSurfaceClassRef());
    auto* data = surface && !ObjectIsStandIn(surface)
                     ? static_cast<PixelSurfaceData*>(
                           ClassPrivateData(&RGBSurfaceDescriptor, surface))
                     : nullptr;
    if (data) {
      // The reference keeps the picture alive for as long as the surface uses its port and bits.
      ObjectRetain(picture);
      data->picture = picture;
      data->width = port->Width();
      data->height = port->Height();
      data->bits = bits;
      data->rowBytes = rowBytes;
      data->depth = depth;
      data->port = port;
      return surface;
    }
    ObjectRelease(surface);
    surface = nullptr;
  }
  // Reached for an unsupported depth and when no usable surface object could be made.
  port->PixelBufferRelease();
  return surface;
}

RT_ENTRY uint32_t PixelGet(RuntimeObject* surface, int32_t x, int32_t y) noexcept {
  PixelSurfaceData* data = Data(surface);
  if (!data || !Inside(data, x, y)) return 0;
  const uint8_t* p = At(data, x, y);
  switch (data->depth) {
    case 32: {
      const uint32_t word = Load32(p);
      // Undoes Word32: 0xBF112233 reads as 0x40112233.
      if (data->port->HasAlpha()) return (255u - (word >> 24)) << 24 | (word & 0xFFFFFF);
      return word & 0xFFFFFF;
    }
    case 24: return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case 16: {
      const uint32_t v = Load16(p);
      // White, 0x7FFF, reads as 0xF8F8F8; setting that colour again stores 0x7FFF, so a read and
      // write back loses nothing more.
      return ((v >> 10) & 0x1F) << 19 | ((v >> 5) & 0x1F) << 11 | (v & 0x1F) << 3;
    }
    default: return 0;
  }
}

RT_ENTRY void PixelSet(RuntimeObject* surface, int32_t x, int32_t y, uint32_t colour) noexcept {
  PixelSurfaceData* data = Data(surface);
  if (!data || !Inside(data, x, y)) return;
  RawSet(data, x, y, StoredForm(data, colour));
  data->port->ChangeCountBump();
}

RT_ENTRY void PixelFloodFill(RuntimeObject* surface, int32_t x, int32_t y, uint32_t colour) noexcept {
  PixelSurfaceData* data = Data(surface);
  if (!data) return;
  if (!Inside(data, x, y)) {
    RaiseOutOfBounds();
    return;
  }
  const uint32_t stored = StoredForm(data, colour);
  const uint32_t old = RawGet(data, x, y);
  // The fill ends because a written pixel no longer reads as `old`. If both values were equal,
  // filled pixels would keep matching and spans would be pushed without end.
  if (old == ReadBackForm(data, stored)) return;

  const int32_t width = data->width, height = data->height;
  // A growable stack: an area of any complexity is filled whole.
  std::vector<Segment> stack;
  // The only check on rows: a span whose neighbour row lies outside is never stacked, so the loop
  // below needs to guard x alone.
  auto push = [&](int32_t sy, int32_t xl, int32_t xr, int32_t dy) {
    if (sy + dy >= 0 && sy + dy < height) stack.push_back({sy, xl, xr, dy});
  };
  try {
    stack.reserve(256);
    // The second span is popped first. It starts one row below the seed and points back up, so the
    // seed's own row is filled before the row beneath it is examined.
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
      const Segment s = stack.back();
      stack.pop_back();
      const int32_t dy = s.dy, x1 = s.xl, x2 = s.xr;
      const int32_t row = s.y + dy;
      int32_t px = x1;
      // Fills leftwards from the parent span's left end, and may run past it.
      for (; px >= 0 && RawGet(data, px, row) == old; --px) RawSet(data, px, row, stored);
      int32_t left = 0;
      // px has not moved, so the pixel at x1 does not match: there is no run to record yet, and
      // the loop starts by searching for one.
      bool skip = px >= x1;
      if (!skip) {
        left = px + 1;
        // The run reaches further left than its parent, so the row it came from may continue
        // there. With a parent of 5 to 8 and a run from 3, columns 3 to 4 are sent back the other
        // way.
        if (left < x1) push(row, left, x1 - 1, -dy);
        px = x1 + 1;
      }
      do {
        if (!skip) {
          // Extends the run to the right and passes the whole of it on in the same direction. If
          // it ends at 10 under a parent of 5 to 8, columns 9 to 10 also go back.
          for (; px < width && RawGet(data, px, row) == old; ++px) RawSet(data, px, row, stored);
          push(row, left, px - 1, dy);
          if (px > x2 + 1) push(row, x2 + 1, px - 1, -dy);
        }
        skip = false;
        // px stands on a pixel that ended the run, so the search for the next one begins after it
        // and stays under the parent span.
        for (++px; px <= x2 && RawGet(data, px, row) != old; ++px) {
        }
        left = px;
      } while (px <= x2);
    }
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  }
  // Also reached after running out of memory, since part of the area may have been written by
  // then.
  data->port->ChangeCountBump();
}

RT_ENTRY void ChannelMapApply(RuntimeObject* surface, RuntimeArray* redMap,
                              RuntimeArray* greenMap, RuntimeArray* blueMap) noexcept {
  PixelSurfaceData* data = Data(surface);
  if (!data) return;
  uint8_t red[256], green[256], blue[256];
  // All three maps are decoded and checked before the first pixel changes, so a bad one leaves the
  // picture as it was.
  if (!MapBytes(redMap, red) || !MapBytes(greenMap, green) || !MapBytes(blueMap, blue)) {
    RaiseInvalid("Channel maps must be arrays of 256 integers.");
    return;
  }
  if (data->depth != 24 && data->depth != 32) {
    RaiseInvalid("Channel maps need a 24- or 32-bit surface; depth " +
                 std::to_string(data->depth));
    return;
  }
  const int32_t step = data->depth / 8;
  for (int32_t y = 0; y < data->height; ++y) {
    uint8_t* p = data->bits + size_t(y) * size_t(data->rowBytes);
    for (int32_t x = 0; x < data->width; ++x, p += step) {
      // Pixels lie in memory as blue, green, red; at 32 bits the step of 4 passes over the fourth
      // byte untouched.
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
  data->port->ChangeCountBump();
}

RT_ENTRY void ChannelMapApplyAll(RuntimeObject* surface, RuntimeArray* map) noexcept {
  ChannelMapApply(surface, map, map, map);
}
