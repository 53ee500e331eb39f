// Pictures with a real alpha channel: a 32-bit straight-alpha GDI+ bitmap
// over a buffer of their own, with a GDI layer so that GDI code can draw
// into them too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "graphics/pictures/picture_port.h"

class ArgbPicture : public PicturePort {
 public:
  // ArgbPictureConstruct: pixels all 0 (transparent black). A size outside
  // 1..32767, or a bitmap that cannot be made, raises OutOfMemoryException
  // and leaves a picture whose IsValid is false.
  ArgbPicture(uint32_t first, uint32_t second) noexcept;
  ~ArgbPicture() override;

  bool IsValid() const noexcept override { return bitmap_ != nullptr; }
  bool PixelBufferGet(int32_t* depth, uint8_t** bits, int32_t* rowBytes) noexcept override;
  // The GDI layer: a 32-bit DIB section that holds the picture's colours
  // with alpha 1 from the first lock to the last unlock. GDI writes alpha 0
  // where it draws, so at the last unlock exactly the pixels GDI drew
  // become the picture's (opaque); the others stay as they were. An unlock
  // without a lock is a failed check.
  HDC PictureDcLock(int32_t* cookie) noexcept override;
  void PictureDcUnlock(int32_t cookie) noexcept override;
  // Kind 11 only: the GDI+ bitmap, one more reference on the picture.
  bool NativeImageGet(NativeImageDescriptor* out, int32_t kind) noexcept override;
  bool NativeImageGetDefault(NativeImageDescriptor* out) noexcept override {
    return NativeImageGet(out, 11);
  }
  // A new picture (one reference) whose colour bytes are 255 - alpha.
  PicturePort* MaskFromAlpha() noexcept override;
  // Every alpha byte becomes 255 - the red byte of the mask (drawn into a
  // picture of this size first when it has no alpha). Null: nothing.
  void MaskToAlpha(PicturePort* mask) noexcept override;
  void* GraphicsOfPicture() noexcept override;
  void* GdiplusBitmapGet() noexcept override { return bitmap_; }
  // Draws the source rectangle (clipped to the picture) into the
  // destination through GDI+ at the context's opacity; the white flag and
  // the cached mask do not apply.
  void PictureDrawRect(DrawingContext* context, const ShortRect* source,
                       const ShortRect* destination, bool targetIsWindow,
                       bool whiteTransparent) noexcept override;
  // A mask has no meaning beside a real alpha channel.
  PicturePort* MaskEnsure(int32_t) noexcept override { return nullptr; }

  // A new DIB section of the picture over a background of 0 (the caller
  // deletes it); null when it cannot be made.
  HBITMAP HBitmapExport() noexcept;
  // A packed DIB of the picture (a movable global block the caller frees):
  // 32 bits per pixel, bottom-up, each pixel's straight alpha in its fourth
  // byte, as other applications read alpha from the clipboard's DIBs. Null
  // when memory runs out.
  HGLOBAL ToPackedDib() const noexcept;
  // Makes every pixel opaque.
  void AlphaOpaque() noexcept;
  uint32_t* Pixels() const noexcept { return pixels_; }
  int32_t LayerLockCount() const noexcept { return layerLockCount_; }

 private:
  void* bitmap_ = nullptr;  // GpBitmap*
  uint32_t* pixels_ = nullptr;
  HDC layerDc_ = nullptr;
  uint32_t* layerBits_ = nullptr;
  int32_t layerLockCount_ = 0;
  HBITMAP layerBitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
};

// A new ARGB picture (one reference); null only when memory for the object
// runs out (OutOfMemoryException). See the constructor for refused sizes.
RT_ENTRY ArgbPicture* ArgbPictureNew(uint32_t first, uint32_t second) noexcept;
// Makes every pixel of an ARGB picture opaque. Null or another kind: nothing.
RT_ENTRY void AlphaOpaque(PicturePort* picture) noexcept;
// ArgbPicture::HBitmapExport; null for null or another kind of picture.
RT_ENTRY HBITMAP ArgbPictureHBitmapGet(PicturePort* picture) noexcept;
