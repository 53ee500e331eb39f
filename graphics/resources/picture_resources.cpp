/*
 * Turns picture bytes, embedded bitmaps and file items into picture objects, and picture objects
 * into cursors. BMP data goes to the library's decoder and other file formats to the imaging
 * component. DrawingItemServices offers the same loading through the ItemServices interface.
 * CursorFromPicture works the other way, copying a picture's pixels into system bitmaps and
 * handing the finished cursor to a holder.
 */
#include "graphics/resources/picture_resources.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "files/items/item_services.h"
#include "files/resources/resource_readers.h"
#include "files/system/mouse_cursor.h"
#include "graphics/bmp/dib_conversions.h"
#include "graphics/loading/picture_loading.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"

RuntimeObject* PictureFromFileBytes(const uint8_t* bytes, uint32_t size) noexcept {
  // The upper limit keeps the cast to int32_t for PictureDecodeWic from turning negative.
  if (!bytes || size == 0 || size > uint32_t(INT32_MAX)) return nullptr;
  // BMP files keep the library's own decoder (its checks and its reports);
  // every other format goes to the imaging component.
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    DibPicture* port = BmpDecodeToRgb24(bytes, size, 1);
    return port ? PictureObjectWrap(port) : nullptr;
  }
  return PictureDecodeWic(bytes, int32_t(size));
}

RuntimeObject* ResourceBitmapGet(ResourceTable* table, int32_t id) noexcept {
  ResourceRecord record;
  if (!ResourceRecordById(table, ResourceType::Bitmap, id, &record)) return nullptr;
  // No signature test here: a bitmap record goes to the BMP decoder whatever its first bytes are.
  DibPicture* port = BmpDecodeToRgb24(record.data, record.size, 1);
  return port ? PictureObjectWrap(port) : nullptr;
}

RT_ENTRY RuntimeObject* AppResourceBitmap(int32_t id) noexcept {
  return ResourceBitmapGet(ResourceTableGet(), id);
}

namespace {

class DrawingItemServices final : public ItemServices {
 public:
  RuntimeObject* PictureFromBytes(const uint8_t* bytes, uint32_t size) noexcept override {
    return PictureFromFileBytes(bytes, size);
  }
  RuntimeObject* PictureFromItem(FileSystemItem* item) noexcept override {
    return PictureOpenRasterItem(item);
  }
};

}  // namespace

ItemServices* PictureItemServices() noexcept {
  // Built on the first call and shared by later ones, so callers must not delete it.
  static DrawingItemServices services;
  return &services;
}

MouseCursorHandle* CursorFromPicture(RuntimeObject* picture, int32_t x, int32_t y) noexcept {
  PicturePort* port = picture ? PicturePortOf(picture) : nullptr;
  if (!port) return nullptr;
  const int32_t width = port->Width(), height = port->Height();
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  if (width < 1 || height < 1 || !port->PixelBufferGet(&depth, &bits, &rowBytes)) return nullptr;
  // The cursor's colour bitmap takes 32-bit top-down rows without padding.
  std::vector<uint32_t> pixels;
  // From here to PixelBufferRelease failures are only noted in ok, so that every path gives the
  // pixel buffer back.
  bool ok = depth == 24 || depth == 32;
  if (ok) {
    try {
      pixels.resize(size_t(width) * size_t(height));
    } catch (...) {
      ok = false;
    }
  }
  if (ok) {
    for (int32_t row = 0; row < height; ++row) {
      // Steps by rowBytes because source rows may be padded: five 24-bit pixels use 15 bytes, but
      // a DIB row takes 16.
      const uint8_t* from = bits + size_t(row) * size_t(rowBytes);
      uint32_t* to = pixels.data() + size_t(row) * size_t(width);
      for (int32_t column = 0; column < width; ++column) {
        const uint8_t* p = from + size_t(column) * size_t(depth / 8);
        // Bytes 10 20 30 (hex) become 0x00302010. The top byte stays 0, so the fourth byte of a
        // 32-bit pixel is dropped.
        to[column] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      }
    }
  }
  port->PixelBufferRelease();
  if (!ok) return nullptr;
  HBITMAP colour = CreateBitmap(width, height, 1, 32, pixels.data());
  // An AND mask of zeros: every pixel shows its colour.
  std::vector<uint8_t> zeros;
  try {
    // Monochrome rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes. If
    // the allocation fails, zeros stays empty and no mask is made.
    zeros.assign(size_t((width + 15) / 16 * 2) * size_t(height), 0);
  } catch (...) {
  }
  HBITMAP mask = zeros.empty() ? nullptr : CreateBitmap(width, height, 1, 1, zeros.data());
  HCURSOR cursor = nullptr;
  if (colour && mask) {
    ICONINFO info{};
    info.fIcon = FALSE;
    // Width and height are at least 1 here, so the clamp range is valid; x = 40 in a picture 32
    // wide becomes 31.
    info.xHotspot = DWORD(std::clamp(x, 0, width - 1));
    info.yHotspot = DWORD(std::clamp(y, 0, height - 1));
    info.hbmMask = mask;
    info.hbmColor = colour;
    cursor = reinterpret_cast<HCURSOR>(CreateIconIndirect(&info));
  }
  // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
  if (colour) DeleteObject(colour);
  if (mask) DeleteObject(mask);
  if (!cursor) return nullptr;
  MouseCursorHandle* holder = new (std::nothrow) MouseCursorHandle(cursor, true);
  // Without a holder nothing else owns the cursor, so it is destroyed here.
  if (!holder) DestroyCursor(cursor);
  return holder;
}
