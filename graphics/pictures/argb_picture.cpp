/*
 * Keeps a picture as one block of 32-bit ARGB pixels wrapped by a GDI+ bitmap, so direct writes
 * and GDI+ drawing work on the same memory. Plain GDI does not maintain alpha, so it draws on a
 * temporary layer: the first PictureDcLock fills it with the picture's colours and the last
 * PictureDcUnlock merges the changed pixels back. MaskFromAlpha and MaskToAlpha convert between
 * alpha and the inverse mask scale. A picture whose construction failed has no pixels, and the
 * methods test for that before they work.
 */
#include "graphics/pictures/argb_picture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "graphics/gdiplus/gdiplus_context.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/pictures/alpha_drawing.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The alpha GDI leaves untouched in the layer; GDI writes 0 where it draws.
constexpr uint32_t kLayerSentinel = 1;

GpBitmap* AsBitmap(void* b) { return static_cast<GpBitmap*>(b); }

// The negative height puts the top row first, so index i means the same pixel in the layer and in
// pixels_.
HBITMAP TopDown32(int32_t width, int32_t height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

// A constructor cannot return failure, so it raises the error and leaves the picture without
// pixels or bitmap; creators must check IsValid.
ArgbPicture::ArgbPicture(uint32_t first, uint32_t second) noexcept
    : PicturePort(true, first, second) {
  formatKind_ = kFormatKindArgb;
  depth_ = 32;
  // The product is taken in 64 bits, because byte counts are handed out as int32. A picture of
  // 30000 x 20000 would need 2,400,000,000 bytes, more than INT32_MAX.
  if (width_ < 1 || width_ > kPictureSideMax || height_ < 1 || height_ > kPictureSideMax ||
      int64_t(width_) * height_ * 4 > INT32_MAX) {
    PictureCreationFailureRaise(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  // GDI+ must be running before a bitmap can be made. Asking before the allocation leaves nothing
  // to free on failure.
  if (!GdiplusStartupEnsure()) {
    PictureCreationFailureRaise(ERROR_DLL_INIT_FAILED);
    return;
  }
  pixels_ = static_cast<uint32_t*>(RtCalloc(size_t(width_) * size_t(height_), 4));
  if (!pixels_) {
    PictureCreationFailureRaise(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  GpBitmap* bitmap = nullptr;
  // GDI+ does not copy the pixels, so pixels_ must stay in place until the bitmap is disposed.
  if (GdipCreateBitmapFromScan0(width_, height_, 4 * width_, PixelFormat32bppARGB,
                                reinterpret_cast<BYTE*>(pixels_), &bitmap) != Ok) {
    RtFree(pixels_);
    pixels_ = nullptr;
    PictureCreationFailureRaise(GetLastError());
    return;
  }
  bitmap_ = bitmap;
}

// The GDI+ bitmap goes before the pixels it uses. A layer still locked is thrown away without
// being merged.
ArgbPicture::~ArgbPicture() {
  if (bitmap_) GdipDisposeImage(AsBitmap(bitmap_));
  if (layerDc_) {
    SelectObject(layerDc_, previousBitmap_);
    DeleteDC(layerDc_);
  }
  if (layerBitmap_) DeleteObject(layerBitmap_);
  RtFree(pixels_);
}

// Lends the live pixels, not a copy: top row first, without padding. Each output may be null.
bool ArgbPicture::PixelBufferGet(int32_t* depth, uint8_t** bits, int32_t* rowBytes) noexcept {
  if (!pixels_) return false;
  if (depth) *depth = 32;
  if (bits) *bits = reinterpret_cast<uint8_t*>(pixels_);
  if (rowBytes) *rowBytes = 4 * width_;
  return true;
}

// Locks nest: the first one builds the layer, later ones get the same DC and only raise the count.
// The cookie is set to 0 and PictureDcUnlock ignores it.
HDC ArgbPicture::PictureDcLock(int32_t* cookie) noexcept {
  if (cookie) *cookie = 0;
  if (!pixels_) return nullptr;
  if (layerLockCount_ == 0) {
    void* bits = nullptr;
    layerBitmap_ = TopDown32(width_, height_, &bits);
    if (!layerBitmap_) {
      PictureCreationFailureRaise(GetLastError());
      return nullptr;
    }
    layerDc_ = CreateCompatibleDC(nullptr);
    if (!layerDc_) {
      // Undone so that the count stays 0 with no layer left, and a later lock starts afresh.
      DeleteObject(layerBitmap_);
      layerBitmap_ = nullptr;
      PictureCreationFailureRaise(GetLastError());
      return nullptr;
    }
    layerBits_ = static_cast<uint32_t*>(bits);
    const size_t n = size_t(width_) * size_t(height_);
    // GDI drawing blends against what is there: the layer holds the
    // picture's colours, marked with the sentinel alpha.
    for (size_t i = 0; i < n; ++i) layerBits_[i] = (pixels_[i] & 0xFFFFFF) | kLayerSentinel << 24;
    previousBitmap_ = SelectObject(layerDc_, layerBitmap_);
  }
  ++layerLockCount_;
  return layerDc_;
}

// Only the unlock that brings the count to 0 merges and frees the layer; until then pixels_ does
// not show what GDI drew.
void ArgbPicture::PictureDcUnlock(int32_t) noexcept {
  if (layerLockCount_ == 0) {
    RT_CHECK_FAILED("picture layer unlocked without a lock");
    return;
  }
  if (--layerLockCount_ > 0) return;
  // Queued GDI drawing must be in the layer before its pixels are read.
  GdiFlush();
  const size_t n = size_t(width_) * size_t(height_);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = layerBits_[i];
    const uint32_t alpha = p >> 24;
    // The alpha byte tells who wrote the pixel. For 0x80FF0000 the layer holds 0x01FF0000; if
    // untouched, the picture keeps alpha 0x80. If GDI paints it blue, the layer holds 0x000000FF
    // and the picture gets 0xFF0000FF.
    if (alpha == kLayerSentinel) continue;
    // GDI wrote the pixel (alpha 0): opaque. Anything else wrote its alpha.
    pixels_[i] = alpha == 0 ? p | 0xFF000000u : p;
  }
  SelectObject(layerDc_, previousBitmap_);
  DeleteDC(layerDc_);
  DeleteObject(layerBitmap_);
  // Cleared so that the destructor does not free the layer again.
  layerDc_ = nullptr;
  layerBitmap_ = nullptr;
  layerBits_ = nullptr;
  previousBitmap_ = nullptr;
  ChangeCountBump();
}

// The size is filled in even when the kind is refused. On success the handle is the live bitmap,
// so the picture is retained for the receiver, who owes a release.
bool ArgbPicture::NativeImageGet(NativeImageDescriptor* out, int32_t kind) noexcept {
  if (!out) return false;
  out->width = width_;
  out->height = height_;
  if (kind != 11 || !bitmap_) return false;
  out->kind = 11;
  out->handle = int32_t(reinterpret_cast<intptr_t>(bitmap_));
  Retain();
  return true;
}

// Returns a new picture of the same bounds, owned by the caller, or null. Alpha 255 gives black,
// and alpha 64 gives 191, stored as 0xFFBFBFBF.
PicturePort* ArgbPicture::MaskFromAlpha() noexcept {
  if (!pixels_) return nullptr;
  ArgbPicture* mask = ArgbPictureNew(ShortRectPackFirst(bounds_.top, bounds_.left),
                                     ShortRectPackFirst(bounds_.bottom, bounds_.right));
  if (!mask) return nullptr;
  if (!mask->IsValid()) {
    PicturePortRelease(mask);
    return nullptr;
  }
  const size_t n = size_t(width_) * size_t(height_);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = 255 - (pixels_[i] >> 24);
    mask->pixels_[i] = 0xFF000000u | m << 16 | m << 8 | m;
  }
  return mask;
}

// Replaces the alpha and keeps the colours; a null mask changes nothing.
void ArgbPicture::MaskToAlpha(PicturePort* mask) noexcept {
  if (!mask || !pixels_) return;
  // The mask's red bytes, at this picture's size: its own pixels when they
  // fit, else a 32-bit copy drawn at this size.
  PicturePort* source = nullptr;
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  if (mask->Width() == width_ && mask->Height() == height_ &&
      mask->PixelBufferGet(&depth, &bits, &rowBytes) && depth == 32) {
    // This extra reference lets the release at the end serve both branches, whether `source` is
    // the mask or the copy.
    mask->Retain();
    source = mask;
  } else {
    // Non-null bits here mean the buffer was obtained but had another depth, so it is given back.
    // With a size mismatch it was never asked for.
    if (bits) mask->PixelBufferRelease();
    DibPicture* copy = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                     ShortRectPackFirst(int16_t(height_), int16_t(width_)));
    if (!copy) return;
    if (copy->IsValid() && mask->FormatKind() == kFormatKindDib)
      DibPictureCopyFrom(copy, mask);
    source = copy;
    // Clears a pointer that may remain from the mask's buffer, already given back, so the loop
    // cannot read it.
    if (!source->PixelBufferGet(&depth, &bits, &rowBytes)) bits = nullptr;
  }
  if (bits) {
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = bits + size_t(y) * size_t(rowBytes);
      uint32_t* out = pixels_ + size_t(y) * size_t(width_);
      for (int32_t x = 0; x < width_; ++x)
        out[x] = (out[x] & 0xFFFFFF) | uint32_t(255 - row[4 * x + 2]) << 24;
    }
    source->PixelBufferRelease();
  }
  PicturePortRelease(source);
  ChangeCountBump();
}

// Makes a new GDI+ graphics object that draws straight into pixels_; the caller must delete it.
void* ArgbPicture::GraphicsOfPicture() noexcept {
  GpGraphics* graphics = nullptr;
  if (!bitmap_ || GdipGetImageGraphicsContext(AsBitmap(bitmap_), &graphics) != Ok) return nullptr;
  return graphics;
}

// Both flags are ignored, since the pixels' own alpha decides what shows through. A GDI+ context
// draws with its own graphics object, any other through a temporary one on its DC.
void ArgbPicture::PictureDrawRect(DrawingContext* context, const ShortRect* source,
                                  const ShortRect* destination, bool, bool) noexcept {
  if (!context || !source || !destination || !bitmap_) return;
  ShortRect cs, cd;
  if (!PictureRectsClip(*source, *destination, width_, height_, &cs, &cd)) return;
  auto* graphics = static_cast<GpGraphics*>(context->NativeHandleGet(6));
  auto* plus = graphics ? dynamic_cast<GdiplusDrawingContext*>(context) : nullptr;
  HDC dc = nullptr;
  if (plus) {
    plus->GdiplusContextLock();
    plus->DrawBegin();
  } else {
    // Drops a handle that came from a context of another class, so only an object made here is
    // deleted at the end.
    graphics = nullptr;
    dc = context->BlitDcGet();
    if (!dc || GdipCreateFromHDC(dc, &graphics) != Ok) {
      if (dc) context->BlitDcRelease();
      return;
    }
  }
  auto* attributes = static_cast<GpImageAttributes*>(OpacityAttributesNew(context->Opacity()));
  GdipDrawImageRectRectI(graphics, AsBitmap(bitmap_), cd.left, cd.top, cd.right - cd.left,
                         cd.bottom - cd.top, cs.left, cs.top, cs.right - cs.left,
                         cs.bottom - cs.top, UnitPixel, attributes, nullptr, nullptr);
  if (attributes) GdipDisposeImageAttributes(attributes);
  if (plus) {
    plus->GdiplusContextUnlock();
  } else {
    // The graphics object draws on the DC, so it is deleted before the DC is given back.
    GdipDeleteGraphics(graphics);
    context->BlitDcRelease();
  }
}

// The last argument of the GDI+ call is the background colour, here with alpha 0. The caller
// deletes the bitmap.
HBITMAP ArgbPicture::HBitmapExport() noexcept {
  HBITMAP out = nullptr;
  if (!bitmap_ || GdipCreateHBITMAPFromBitmap(AsBitmap(bitmap_), &out, 0) != Ok) return nullptr;
  return out;
}

// Lays out a header followed directly by the rows in one movable global block, which the caller
// owns. The alpha bytes are copied along with the colours.
HGLOBAL ArgbPicture::ToPackedDib() const noexcept {
  if (!pixels_ || width_ <= 0 || height_ <= 0) return nullptr;
  const size_t row = size_t(width_) * 4;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + row * size_t(height_));
  if (!block) return nullptr;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  if (!header) {
    GlobalFree(block);
    return nullptr;
  }
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width_;
  header->biHeight = height_;  // bottom-up, as readers of packed DIBs expect
  header->biPlanes = 1;
  header->biBitCount = 32;
  header->biCompression = BI_RGB;
  header->biSizeImage = DWORD(row * size_t(height_));
  auto* bits = reinterpret_cast<uint8_t*>(header + 1);
  // Reverses the row order: with 3 rows, the top one is written at offset 2 * row.
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(bits + size_t(height_ - 1 - y) * row, pixels_ + size_t(y) * size_t(width_), row);
  GlobalUnlock(block);
  return block;
}

// Colours stay as stored, so a pixel of 0 turns into opaque black.
void ArgbPicture::AlphaOpaque() noexcept {
  if (!pixels_) return;
  const size_t n = size_t(width_) * size_t(height_);
  for (size_t i = 0; i < n; ++i) pixels_[i] |= 0xFF000000u;
  ChangeCountBump();
}

// Null means only that the object itself could not be allocated. Other failures return a picture
// that fails IsValid and must still be released, as MaskFromAlpha does.
RT_ENTRY ArgbPicture* ArgbPictureNew(uint32_t first, uint32_t second) noexcept {
  auto* picture = new (std::nothrow) ArgbPicture(first, second);
  if (!picture) PictureCreationFailureRaise(ERROR_NOT_ENOUGH_MEMORY);
  return picture;
}

// The kind check guards the cast; null and pictures of other kinds are left alone.
RT_ENTRY void AlphaOpaque(PicturePort* picture) noexcept {
  if (picture && picture->FormatKind() == kFormatKindArgb)
    static_cast<ArgbPicture*>(picture)->AlphaOpaque();
}

// Each call makes a new bitmap, which the caller deletes. Null is returned for pictures of other
// kinds.
RT_ENTRY HBITMAP ArgbPictureHBitmapGet(PicturePort* picture) noexcept {
  if (!picture || picture->FormatKind() != kFormatKindArgb) return nullptr;
  return static_cast<ArgbPicture*>(picture)->HBitmapExport();
}
