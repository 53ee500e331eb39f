#include "graphics/bmp/bmp_decode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/blob.h"

namespace {

constexpr int32_t kSideMax = 32767;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

struct Header {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;  // positive here; topDown says the order
  bool topDown = false;
  uint16_t bitCount = 0;
  uint32_t compression = kCompressionRgb;
  uint32_t coloursUsed = 0;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  bool core = false;
};

// One colour channel of a bit-field pixel: where it sits and how to widen
// it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint8_t Extract(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    const uint32_t top = (1u << bits) - 1;
    return uint8_t((v * 255 + top / 2) / top);
  }
};

Channel ChannelOf(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  int high = 31;
  while (!((mask >> high) & 1)) --high;
  c.bits = high - c.shift + 1;
  return c;
}

int32_t PaletteEntriesOf(const Header& h) {
  if (h.bitCount > 8) return 0;
  const uint32_t full = 1u << h.bitCount;
  // A core header has no colours-used field: its palette is always full.
  if (h.core || h.coloursUsed == 0) return int32_t(full);
  return int32_t(h.coloursUsed > 0xFFFF ? 0x10000 : h.coloursUsed);
}

BmpStatus ReadHeader(BlobReader& r, Header* h) {
  const size_t start = r.offset();
  if (!r.U32LE(&h->size)) return BmpStatus::kTruncated;
  if (h->size == 12) {
    uint16_t w = 0, ht = 0, planes = 0;
    if (!r.U16LE(&w) || !r.U16LE(&ht) || !r.U16LE(&planes) || !r.U16LE(&h->bitCount))
      return BmpStatus::kTruncated;
    h->core = true;
    h->width = int16_t(w);
    h->height = int16_t(ht);
  } else {
    switch (h->size) {
      case 40: case 52: case 56: case 64: case 108: case 124: break;
      default: return BmpStatus::kBadHeader;
    }
    uint32_t w = 0, ht = 0, imageSize = 0, ppmX = 0, ppmY = 0;
    uint16_t planes = 0;
    if (!r.U32LE(&w) || !r.U32LE(&ht) || !r.U16LE(&planes) || !r.U16LE(&h->bitCount) ||
        !r.U32LE(&h->compression) || !r.U32LE(&imageSize) || !r.U32LE(&ppmX) ||
        !r.U32LE(&ppmY) || !r.U32LE(&h->coloursUsed) || !r.Skip(4))
      return BmpStatus::kTruncated;
    h->width = int32_t(w);
    const int32_t signedHeight = int32_t(ht);
    if (signedHeight == INT32_MIN) return BmpStatus::kBadSize;
    h->topDown = signedHeight < 0;
    h->height = h->topDown ? -signedHeight : signedHeight;
    // Headers of 52 bytes and more carry the masks inside; OS/2's 64-byte
    // header does not and has no bit-field compression.
    if (h->size >= 52 && h->size != 64) {
      if (!r.U32LE(&h->masks[0]) || !r.U32LE(&h->masks[1]) || !r.U32LE(&h->masks[2]))
        return BmpStatus::kTruncated;
    }
  }
  if (!r.Seek(start) || !r.Skip(h->size)) return BmpStatus::kTruncated;
  if (h->width < 1 || h->width > kSideMax || h->height < 1 || h->height > kSideMax)
    return BmpStatus::kBadSize;
  switch (h->bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return BmpStatus::kBadDepth;
  }
  const uint32_t c = h->compression;
  const bool ok = c == kCompressionRgb ||
                  (c == kCompressionRle8 && h->bitCount == 8 && !h->topDown) ||
                  (c == kCompressionRle4 && h->bitCount == 4 && !h->topDown) ||
                  ((c == kCompressionBitFields || c == kCompressionAlphaBitFields) &&
                   (h->bitCount == 16 || h->bitCount == 32) && h->size != 64);
  if (!ok) return BmpStatus::kBadCompression;
  return BmpStatus::kOk;
}

// The decode once headers, palette and the pixel data's place are known.
class Decoder {
 public:
  Decoder(const Header& h, const uint32_t* palette, BmpImage* out)
      : h_(h), palette_(palette), out_(out) {}

  void Pixel(int32_t x, int32_t row, uint32_t bgr) {
    uint8_t* p = out_->rows.data() + size_t(OutRow(row)) * size_t(out_->rowBytes) + size_t(x) * 3;
    p[0] = uint8_t(bgr);
    p[1] = uint8_t(bgr >> 8);
    p[2] = uint8_t(bgr >> 16);
  }
  // Source row `row` (in file order) lands on this output row.
  int32_t OutRow(int32_t row) const { return h_.topDown ? row : h_.height - 1 - row; }
  uint32_t Entry(uint32_t index) const { return palette_[index & 0xFF]; }

  BmpStatus Uncompressed(BlobReader& r) {
    const uint64_t used = (uint64_t(h_.width) * h_.bitCount + 7) / 8;
    const uint64_t stride = (uint64_t(h_.width) * h_.bitCount + 31) / 32 * 4;
    // The last row needs no padding after it; every other row its whole stride.
    if (stride * uint64_t(h_.height - 1) + used > r.remaining()) return BmpStatus::kTruncated;
    Channel red, green, blue;
    if (h_.bitCount == 16 || h_.bitCount == 32) {
      uint32_t m[3] = {h_.masks[0], h_.masks[1], h_.masks[2]};
      if (h_.compression == kCompressionRgb) {
        if (h_.bitCount == 16) {
          m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
        } else {
          m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
        }
      }
      red = ChannelOf(m[0]), green = ChannelOf(m[1]), blue = ChannelOf(m[2]);
    }
    std::string_view bytes;
    for (int32_t row = 0; row < h_.height; ++row) {
      const size_t take = size_t(row + 1 < h_.height ? stride : used);
      if (!r.Bytes(take, &bytes)) return BmpStatus::kTruncated;
      const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
      for (int32_t x = 0; x < h_.width; ++x) {
        uint32_t bgr = 0;
        switch (h_.bitCount) {
          case 1: bgr = Entry((s[x >> 3] >> (7 - (x & 7))) & 1); break;
          case 4: bgr = Entry((s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF); break;
          case 8: bgr = Entry(s[x]); break;
          case 24: bgr = uint32_t(s[3 * x]) | uint32_t(s[3 * x + 1]) << 8 |
                         uint32_t(s[3 * x + 2]) << 16;
            break;
          case 16: case 32: {
            uint32_t v = h_.bitCount == 16 ? uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8
                                           : uint32_t(s[4 * x]) | uint32_t(s[4 * x + 1]) << 8 |
                                                 uint32_t(s[4 * x + 2]) << 16 |
                                                 uint32_t(s[4 * x + 3]) << 24;
            bgr = uint32_t(blue.Extract(v)) | uint32_t(green.Extract(v)) << 8 |
                  uint32_t(red.Extract(v)) << 16;
            break;
          }
        }
        Pixel(x, row, bgr);
      }
    }
    return BmpStatus::kOk;
  }

  // RLE8 and RLE4, rows bottom-up. Pixels the stream skips keep palette
  // entry 0. Runs that reach past a row's end are cut at it; a stream that
  // ends before its end-of-picture mark (and before its last row) is
  // refused, as is an absolute run past the data.
  BmpStatus Rle(BlobReader& r, bool four) {
    const uint32_t background = Entry(0);
    for (int32_t y = 0; y < h_.height; ++y)
      for (int32_t x = 0; x < h_.width; ++x) Pixel(x, y, background);
    int32_t x = 0, y = 0;
    auto put = [&](uint32_t index) {
      if (x < h_.width && y < h_.height) Pixel(x, y, Entry(index));
      ++x;
    };
    while (y < h_.height) {
      uint8_t count = 0, value = 0;
      if (!r.U8(&count) || !r.U8(&value)) return BmpStatus::kBadRle;
      if (count > 0) {
        for (int i = 0; i < count && x < h_.width; ++i)
          put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
        continue;
      }
      if (value == 0) {
        x = 0, ++y;
      } else if (value == 1) {
        return BmpStatus::kOk;
      } else if (value == 2) {
        uint8_t dx = 0, dy = 0;
        if (!r.U8(&dx) || !r.U8(&dy)) return BmpStatus::kBadRle;
        x += dx, y += dy;
      } else {
        const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
        std::string_view run;
        if (!r.Bytes(bytes, &run)) return BmpStatus::kBadRle;
        const auto* s = reinterpret_cast<const uint8_t*>(run.data());
        for (int i = 0; i < value && x < h_.width; ++i)
          put(four ? ((i & 1) ? s[i / 2] & 0xF : s[i / 2] >> 4) : s[i]);
        // Absolute runs end on a 16-bit boundary.
        if ((bytes & 1) && !r.Skip(1)) return BmpStatus::kBadRle;
      }
    }
    return BmpStatus::kOk;
  }

 private:
  const Header& h_;
  const uint32_t* palette_;
  BmpImage* out_;
};

}  // namespace

int32_t BmpPaletteBytes(uint32_t headerSize, uint16_t bitCount, uint32_t coloursUsed) noexcept {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) {
    if (headerSize == 12 || bitCount > 32) return 0;
    // Palettes may precede true-colour pixels too (an optimisation hint).
    return int32_t(coloursUsed & 0xFFFF) * 4;
  }
  if (headerSize == 12) return 3 << bitCount;
  const uint32_t used = coloursUsed & 0xFFFF;
  return int32_t(used ? used : 1u << bitCount) * 4;
}

BmpStatus BmpDecode(const uint8_t* data, size_t size, bool hasFileHeader, BmpImage* out,
                    uint64_t maxRowBytes) noexcept {
  if (!out) return BmpStatus::kNoData;
  *out = BmpImage{};
  if (!data || size == 0) return BmpStatus::kNoData;
  BlobReader r(data, size);
  uint32_t dataOffset = 0;
  if (hasFileHeader) {
    if (!r.Expect("BM")) return r.remaining() < 2 ? BmpStatus::kTruncated : BmpStatus::kBadSignature;
    if (!r.Skip(8) || !r.U32LE(&dataOffset)) return BmpStatus::kTruncated;
  }
  Header h;
  if (const BmpStatus s = ReadHeader(r, &h); s != BmpStatus::kOk) return s;
  // A 40-byte header keeps its masks right after it.
  if (h.size == 40 && (h.compression == kCompressionBitFields ||
                       h.compression == kCompressionAlphaBitFields)) {
    if (!r.U32LE(&h.masks[0]) || !r.U32LE(&h.masks[1]) || !r.U32LE(&h.masks[2]))
      return BmpStatus::kTruncated;
    if (h.compression == kCompressionAlphaBitFields && !r.Skip(4)) return BmpStatus::kTruncated;
  }
  const size_t paletteStart = r.offset();
  const size_t entryBytes = h.core ? 3 : 4;
  // The palette the pixels index: 256 entries, black where the data has none.
  uint32_t palette[256] = {};
  size_t entries = size_t(PaletteEntriesOf(h));
  if (hasFileHeader) {
    if (dataOffset < paletteStart || dataOffset > size) return BmpStatus::kBadOffset;
    // Some writers leave the palette shorter than they say: the bytes up to
    // the pixels hold what there is.
    entries = std::min(entries, (dataOffset - paletteStart) / entryBytes);
  } else {
    // Without a file header the pixels follow the whole palette (or the
    // optional colour table of a true-colour DIB).
    const uint64_t tableBytes =
        h.bitCount <= 8 ? uint64_t(entries) * entryBytes
                        : (h.core ? 0 : uint64_t(h.coloursUsed & 0xFFFF) * 4);
    if (tableBytes > r.remaining()) return BmpStatus::kTruncated;
    dataOffset = uint32_t(paletteStart + tableBytes);
  }
  for (size_t i = 0; i < std::min<size_t>(entries, 256); ++i) {
    uint8_t b = 0, g = 0, rd = 0;
    if (!r.U8(&b) || !r.U8(&g) || !r.U8(&rd) || (entryBytes == 4 && !r.Skip(1)))
      return BmpStatus::kTruncated;
    palette[i] = uint32_t(b) | uint32_t(g) << 8 | uint32_t(rd) << 16;
  }
  if (!r.Seek(dataOffset)) return BmpStatus::kBadOffset;

  const uint64_t rowBytes = BmpRgb24RowBytes(uint64_t(h.width));
  if (rowBytes * uint64_t(h.height) > maxRowBytes) return BmpStatus::kBadSize;
  // Uncompressed rows must be in the data before the buffer is made for them.
  if (h.compression != kCompressionRle8 && h.compression != kCompressionRle4) {
    const uint64_t stride = (uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
    const uint64_t used = (uint64_t(h.width) * h.bitCount + 7) / 8;
    if (stride * uint64_t(h.height - 1) + used > r.remaining()) return BmpStatus::kTruncated;
  }
  BmpImage image;
  image.width = h.width;
  image.height = h.height;
  image.rowBytes = int32_t(rowBytes);
  try {
    image.rows.assign(size_t(rowBytes * uint64_t(h.height)), 0);
  } catch (const std::bad_alloc&) {
    return BmpStatus::kBadSize;
  }
  Decoder decoder(h, palette, &image);
  BmpStatus status;
  if (h.compression == kCompressionRle8 || h.compression == kCompressionRle4)
    status = decoder.Rle(r, h.compression == kCompressionRle4);
  else
    status = decoder.Uncompressed(r);
  if (status != BmpStatus::kOk) return status;
  *out = std::move(image);
  return BmpStatus::kOk;
}
