/*
 * Converts between 32-bit pictures, packed DIBs in global memory and device bitmaps, and draws the
 * last two. Bytes coming in as a picture go through BmpDecode into 24-bit rows, which
 * RowsToPicture copies into a new picture. The paths that hand a packed DIB straight to GDI first
 * call PackedDibPixelOffset, which checks the header and finds the pixels. Global blocks are
 * locked only while their bytes are in use. Each DC that has a palette, mode or bitmap selected
 * gets the previous one back before it is released or returned to the caller.
 */
#include "graphics/bmp/dib_conversions.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "graphics/bmp/bmp_decode.h"

namespace {

const char* StatusText(BmpStatus status) {
  switch (status) {
    case BmpStatus::kOk: return "no fault";
    case BmpStatus::kNoData: return "no bytes";
    case BmpStatus::kTruncated: return "truncated";
    case BmpStatus::kBadSignature: return "not a BMP file";
    case BmpStatus::kBadHeader: return "unknown header size";
    case BmpStatus::kBadSize: return "size out of range";
    case BmpStatus::kBadDepth: return "unknown bit count";
    case BmpStatus::kBadCompression: return "unknown compression";
    case BmpStatus::kBadOffset: return "pixel offset out of range";
    case BmpStatus::kBadRle: return "RLE data past the end";
  }
  return "refused";
}

// Holds a global block locked for the life of the object, so early returns unlock it too. A null
// block or failed lock leaves `data` null and Size() 0, which callers test instead of the handle.
// Pointers into `data` end with the object, and a copy would unlock the block a second time.
struct BlockLock {
  explicit BlockLock(HGLOBAL block) : block(block), data(block ? GlobalLock(block) : nullptr) {}
  ~BlockLock() {
    if (data) GlobalUnlock(block);
  }
  size_t Size() const { return data ? GlobalSize(block) : 0; }
  HGLOBAL block;
  void* data;
};

// Where the pixels of a packed DIB start, after its header, masks and
// colour table; 0 when the block cannot hold them (or the rows they need).
size_t PackedDibPixelOffset(const uint8_t* data, size_t size) {
  // Twelve bytes are the shortest header, so the size field and a whole core header can be read
  // after this test.
  if (!data || size < 12) return 0;
  BITMAPINFOHEADER h{};
  uint32_t headerSize = 0;
  memcpy(&headerSize, data, 4);
  if (headerSize == 12) {
    BITMAPCOREHEADER core;
    memcpy(&core, data, 12);
    h.biSize = 12;
    h.biWidth = core.bcWidth;
    h.biHeight = core.bcHeight;
    h.biBitCount = core.bcBitCount;
  } else {
    // At least 40 bytes must be present for the copy below. Longer headers begin with the same 40
    // bytes, so their extra fields are only counted in the offset.
    if (headerSize < 40 || headerSize > size) return 0;
    memcpy(&h, data, 40);
  }
  uint64_t offset = uint64_t(headerSize) + uint64_t(DibPaletteBytes(&h));
  // With a 40-byte header the three 4-byte masks follow it and push the pixels back by 12. Longer
  // headers hold the masks inside their own size, so nothing is added for them.
  if (headerSize == 40 && h.biCompression == BI_BITFIELDS) offset += 12;
  if (headerSize == 40 && h.biCompression == 6) offset += 16;
  // Negated in 64 bits because -2^31 has no positive 32-bit counterpart.
  const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (h.biWidth < 1 || h.biWidth > kPictureSideMax || height < 1 || height > kPictureSideMax)
    return 0;
  // Rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  uint64_t rows = uint64_t((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4) * uint64_t(height);
  // RLE rows have no fixed length, so the size the header states is what must fit.
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) rows = h.biSizeImage;
  // The offset is compared first so that `size - offset` cannot wrap below zero.
  if (offset > size || rows > size - offset) return 0;
  return size_t(offset);
}

HGLOBAL BlockNew(size_t bytes) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes); }

}  // namespace

RT_ENTRY DibPicture* RowsToPicture(const uint8_t* rows, int32_t rowBytes, uint32_t first,
                                   uint32_t second) noexcept {
  if (!rows) return nullptr;
  const ShortRect bounds = ShortRectFromPacked(first, second);
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  // Compared in 64 bits; a width of 5 needs at least 15 bytes per row, and padding beyond that is
  // allowed.
  if (width < 1 || height < 1 || int64_t(rowBytes) < 3 * int64_t(width)) return nullptr;
  DibPicture* picture = DibPictureNew(32, first, second);
  if (!picture) return nullptr;
  // A picture object can exist without being usable, so its reference is given back here rather
  // than leaked.
  if (!picture->IsValid()) {
    PicturePortRelease(picture);
    return nullptr;
  }
  // GDI may still hold batched drawing calls; they are finished before pixel memory is written
  // directly.
  GdiFlush();
  // Source and picture each advance by their own row size, so the padding of either is skipped.
  // The fourth byte, which 24-bit rows lack, is set to 0xFF.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = rows + size_t(y) * size_t(rowBytes);
    uint8_t* d = picture->Bits() + size_t(y) * size_t(picture->RowBytes());
    for (int32_t x = 0; x < width; ++x, s += 3, d += 4) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0xFF;
    }
  }
  picture->ChangeCountBump();
  return picture;
}

RT_ENTRY DibPicture* BmpDecodeToRgb24(const void* data, uint32_t size,
                                      RtBool hasFileHeader) noexcept {
  if (!data) return nullptr;
  BmpImage image;
  const BmpStatus status =
      BmpDecode(static_cast<const uint8_t*>(data), size, hasFileHeader != 0, &image);
  if (status != BmpStatus::kOk) {
    CheckFailed(__FILE__, __LINE__, "bitmap data refused", StatusText(status), "");
    return nullptr;
  }
  // Each packed corner takes the vertical coordinate first, hence height before width. The
  // decoder's limit of 32767 per side keeps both casts to 16 bits exact. The rows are copied
  // before `image` frees them.
  return RowsToPicture(image.rows.data(), image.rowBytes, ShortRectPackFirst(0, 0),
                       ShortRectPackFirst(int16_t(image.height), int16_t(image.width)));
}

RT_ENTRY DibPicture* PackedDibToPicture(HGLOBAL block) noexcept {
  BlockLock lock(block);
  if (!lock.data) {
    RT_CHECK_FAILED("packed DIB cannot be locked");
    return nullptr;
  }
  // A plain cast would keep only the low 32 bits, turning a block of 2^32 + 10 bytes into one of
  // 10, so the size is capped instead. The lock outlives the decode because the picture gets its
  // own copy of the pixels.
  return BmpDecodeToRgb24(lock.data, uint32_t(std::min<size_t>(lock.Size(), 0xFFFFFFFFu)), 0);
}

RT_ENTRY HGLOBAL Rgb555ToPackedDib(int32_t width, int32_t height,
                                   const uint16_t* pixels) noexcept {
  const int32_t n = height < 0 ? -height : height;
  if (!pixels || width < 1 || width > kPictureSideMax || n < 1 || n > kPictureSideMax)
    return nullptr;
  const size_t rowBytes = size_t(BmpRgb24RowBytes(uint64_t(width)));
  // At the largest sides this is 98304 * 32767 + 40 bytes, which still fits in 32 bits, so the
  // product cannot wrap even with a 32-bit size_t.
  HGLOBAL block = BlockNew(40 + rowBytes * size_t(n));
  if (!block) return nullptr;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  if (!header) {
    GlobalFree(block);
    return nullptr;
  }
  *header = BITMAPINFOHEADER{40, width, n, 1, 24, BI_RGB, DWORD(rowBytes * size_t(n)),
                             2834, 2834, 0, 0};
  uint8_t* out = reinterpret_cast<uint8_t*>(header + 1);
  // Counted in pixels, not bytes: a width of 5 gives a stride of 6.
  const size_t sourceStride = size_t((width + 1) / 2 * 2);
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t* s = pixels + size_t(i) * sourceStride;
    // The output is bottom-up. Rows given bottom-up keep their order, while top-down ones are
    // mirrored: with 4 rows, source row 0 lands in row 3.
    uint8_t* d = out + size_t(height < 0 ? n - 1 - i : i) * rowBytes;
    for (int32_t x = 0; x < width; ++x, d += 3) {
      const uint32_t v = s[x];
      // Blue is in the low five bits and is written first. A channel of 31 becomes 255, and 16
      // becomes 4080 / 31 = 131, rounded down.
      d[0] = uint8_t((v & 31) * 255 / 31);
      d[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
      d[2] = uint8_t(((v >> 10) & 31) * 255 / 31);
    }
  }
  GlobalUnlock(block);
  return block;
}

RT_ENTRY int32_t DibPaletteBytes(const BITMAPINFOHEADER* header) noexcept {
  if (!header) return 0;
  // A core header has 16-bit sides and ends after 12 bytes, so its bit count sits elsewhere and no
  // more than those bytes may be read.
  if (header->biSize == 12) {
    BITMAPCOREHEADER core;
    memcpy(&core, header, 12);
    return BmpPaletteBytes(12, core.bcBitCount, 0);
  }
  return BmpPaletteBytes(header->biSize, header->biBitCount, header->biClrUsed);
}

RT_ENTRY HBITMAP PackedDibToBitmap(HGLOBAL block, HPALETTE palette) noexcept {
  if (!block) return nullptr;
  BlockLock lock(block);
  const auto* bytes = static_cast<const uint8_t*>(lock.data);
  // Zero can stand for failure because pixels never start before the end of a header. A failed
  // lock arrives as null data and ends here too.
  const size_t offset = PackedDibPixelOffset(bytes, lock.Size());
  if (!offset) return nullptr;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HPALETTE previous = nullptr;
  if (palette) {
    // Selected and realised before the bitmap is made, since the conversion to device colours uses
    // the DC's palette.
    previous = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
  }
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bytes + offset, info,
                                  DIB_RGB_COLORS);
  if (previous) SelectPalette(screen, previous, FALSE);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

RT_ENTRY HGLOBAL BitmapToPackedDib(HBITMAP bitmap, HPALETTE palette) noexcept {
  BITMAP description{};
  if (!bitmap || !GetObjectW(bitmap, sizeof description, &description)) return nullptr;
  if (!palette) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  const int32_t bits = description.bmPlanes * description.bmBitsPixel;
  // Planes times bits per plane gives the depth, rounded up to one the DIB can have: 4 planes of 1
  // bit give 4, while 16 and 32 bits both become 24.
  const WORD bitCount = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
  BITMAPINFOHEADER header{40, description.bmWidth, description.bmHeight, 1, bitCount, BI_RGB,
                          0, 0, 0, 0, 0};
  const size_t paletteBytes = size_t(DibPaletteBytes(&header));
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HPALETTE previous = SelectPalette(screen, palette, FALSE);
  RealizePalette(screen);
  HGLOBAL block = nullptr;
  bool ok = false;
  do {
    // Starts with header and colour table only, because the pixel size is not known until
    // GetDIBits has been asked without a pixel buffer.
    block = BlockNew(40 + paletteBytes);
    if (!block) break;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!h) break;
    *h = header;
    GetDIBits(screen, bitmap, 0, UINT(header.biHeight), nullptr,
              reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS);
    uint64_t imageSize = h->biSizeImage;
    // Used when the driver reports no size: 5 pixels of 24 bits give (120 + 31) >> 5 = 4 words, so
    // 16 bytes a row.
    if (imageSize == 0)
      imageSize = uint64_t((int64_t(bitCount) * header.biWidth + 31) >> 5) *
                  uint64_t(header.biHeight) * 4;
    // GetDIBits may change the header; the layout asked for is the one kept.
    *h = header;
    h->biSizeImage = DWORD(imageSize);
    // Unlocked before resizing so that the block is free to move; `h` is dead from here on.
    GlobalUnlock(block);
    if (imageSize > 0x7FFFFFFF) break;
    HGLOBAL grown = GlobalReAlloc(block, 40 + paletteBytes + size_t(imageSize), GMEM_MOVEABLE);
    // A failed resize leaves the old block valid, and `block` still names it, so the cleanup below
    // frees it.
    if (!grown) break;
    block = grown;
    auto* g = static_cast<uint8_t*>(GlobalLock(block));
    if (!g) break;
    ok = GetDIBits(screen, bitmap, 0, UINT(header.biHeight), g + 40 + paletteBytes,
                   reinterpret_cast<BITMAPINFO*>(g), DIB_RGB_COLORS) != 0;
    GlobalUnlock(block);
  } while (false);
  SelectPalette(screen, previous, FALSE);
  ReleaseDC(nullptr, screen);
  if (!ok && block) {
    GlobalFree(block);
    block = nullptr;
  }
  return block;
}

RT_ENTRY HPALETTE SystemPaletteCreate() noexcept {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  const int32_t bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  HPALETTE palette = nullptr;
  // Only palette devices have a system palette worth copying; above 8 bits
  // the logical palette (16-bit entry count) could not hold it anyway.
  if (bits >= 1 && bits <= 8) {
    const int32_t n = 1 << bits;
    // LOGPALETTE already contains one entry, so this leaves room for one more than `n`.
    const size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(n);
    auto* logical = static_cast<LOGPALETTE*>(RtCalloc(1, bytes));
    if (logical) {
      logical->palVersion = 0x300;
      logical->palNumEntries = WORD(n);
      GetSystemPaletteEntries(screen, 0, UINT(n), logical->palPalEntry);
      palette = CreatePalette(logical);
      // CreatePalette has copied the entries, so the buffer can go whether or not it succeeded.
      RtFree(logical);
    }
  }
  ReleaseDC(nullptr, screen);
  return palette;
}

RT_ENTRY void PackedDibDraw(HDC dc, const RECT* destination, HGLOBAL block, const RECT* source,
                            HPALETTE palette) noexcept {
  if (!dc || !destination || !block || !source) return;
  BlockLock lock(block);
  const auto* bytes = static_cast<const uint8_t*>(lock.data);
  const size_t offset = PackedDibPixelOffset(bytes, lock.Size());
  if (!offset) return;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
  int32_t dibWidth = info->bmiHeader.biWidth, dibHeight = info->bmiHeader.biHeight;
  if (info->bmiHeader.biSize == 12) {
    const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(bytes);
    dibWidth = core->bcWidth, dibHeight = core->bcHeight;
  }
  // The sign of the height gives the row order. In a bottom-up DIB of 100 rows, a source from 10
  // to 30 starts at row 100 - 30 = 70. The offset check has already bounded the height, so
  // negating it cannot overflow.
  const bool bottomUp = dibHeight > 0;
  const int32_t rows = bottomUp ? dibHeight : -dibHeight;
  RECT src = *source;
  src.left = std::max<LONG>(src.left, 0), src.top = std::max<LONG>(src.top, 0);
  src.right = std::min<LONG>(src.right, dibWidth), src.bottom = std::min<LONG>(src.bottom, rows);
  if (src.right <= src.left || src.bottom <= src.top) return;
  HPALETTE previous = nullptr;
  if (palette) {
    // TRUE selects it as a background palette, so drawing does not claim the system palette for
    // this window.
    previous = SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
  }
  const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
  // DIB source rectangles count rows from the bottom of a bottom-up DIB and
  // from the top of a top-down one.
  const int32_t sourceY = bottomUp ? rows - src.bottom : src.top;
  const int32_t dw = destination->right - destination->left;
  const int32_t dh = destination->bottom - destination->top;
  StretchDIBits(dc, destination->left, destination->top, dw, dh, src.left, sourceY,
                src.right - src.left, src.bottom - src.top, bytes + offset, info,
                DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, previousMode);
  if (previous) SelectPalette(dc, previous, TRUE);
}

RT_ENTRY int32_t BitmapBlitDraw(HDC dc, const RECT* destination, HBITMAP bitmap,
                                const RECT* source, HPALETTE palette) noexcept {
  if (!dc || !destination || !bitmap || !source) return 0;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return 0;
  HPALETTE previousMemory = nullptr, previous = nullptr;
  if (palette) {
    previousMemory = SelectPalette(memory, palette, TRUE);
    previous = SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
  }
  // GDI lets a bitmap be selected into one memory DC at a time, so this fails to take effect if
  // the caller has it selected elsewhere.
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
  const int32_t dw = destination->right - destination->left;
  const int32_t dh = destination->bottom - destination->top;
  const int32_t sw = source->right - source->left, sh = source->bottom - source->top;
  BOOL result;
  if (dw == sw && dh == sh)
    result = BitBlt(dc, destination->left, destination->top, dw, dh, memory, source->left,
                    source->top, SRCCOPY);
  else
    result = StretchBlt(dc, destination->left, destination->top, dw, dh, memory, source->left,
                        source->top, sw, sh, SRCCOPY);
  SetStretchBltMode(dc, previousMode);
  // The caller's bitmap must leave the memory DC before that DC is deleted, or it would still
  // count as selected.
  SelectObject(memory, previousBitmap);
  if (previousMemory) SelectPalette(memory, previousMemory, TRUE);
  if (previous) SelectPalette(dc, previous, TRUE);
  DeleteDC(memory);
  return result ? 1 : 0;
}
