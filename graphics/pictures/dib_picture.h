// Pictures held as DIB sections of 1, 4, 8, 16, 24 or 32 bits per pixel,
// with fixed palettes, top-down rows and a memory DC made while locked.
#pragma once

#include <windows.h>

#include "graphics/pictures/picture_port.h"

// The largest side a picture may have (bounds are 16-bit).
constexpr int32_t kPictureSideMax = 32767;

class DibPicture : public PicturePort {
 public:
  // DibPictureConstruct. Depth 2 is kept as 4. A size outside 1..32767, a
  // depth that is not 1, 2, 4, 8, 16, 24 or 32, or a DIB section that
  // cannot be made raises OutOfMemoryException (the Win32 error number
  // and its text) and leaves a picture whose IsValid is false; nothing is
  // allocated for a refused size or depth.
  DibPicture(int32_t depth, uint32_t first, uint32_t second) noexcept;
  // Frees the memory DC if a lock is still held, then the bitmaps and the
  // header.
  ~DibPicture() override;

  HDC PictureDcLock(int32_t* cookie) noexcept override;
  void PictureDcUnlock(int32_t cookie) noexcept override;
  bool NativeImageGet(NativeImageDescriptor* out, int32_t kind) noexcept override;
  void NativeImageRelease() noexcept override;
  PicturePort* MaskEnsure(int32_t depth) noexcept override;
  bool IsValid() const noexcept override { return bitmap_ != nullptr; }
  bool PixelBufferGet(int32_t* depth, uint8_t** bits, int32_t* rowBytes) noexcept override;
  bool IsBitmap() const noexcept override { return true; }
  void PictureDrawRect(DrawingContext* context, const ShortRect* source,
                       const ShortRect* destination, bool targetIsWindow,
                       bool whiteTransparent) noexcept override;

  // Builds (once per change count) the 1-bit mask of the white pixels and
  // the copy with those pixels made black. False when the picture has no
  // pixels or the bitmaps cannot be made.
  bool WhiteMaskBuild() noexcept;
  // A packed DIB (movable global memory: header, palette, top-down rows)
  // of the pixels; at 32 bits the fourth byte is 255, or 255 - mask when
  // `withMaskAlpha` and a mask is cached. Null when there are no pixels or
  // no memory. The caller frees it.
  HGLOBAL DibToPackedDib(bool withMaskAlpha) noexcept;

  HBITMAP Bitmap() const noexcept { return bitmap_; }
  uint8_t* Bits() const noexcept { return bits_; }
  int32_t RowBytes() const noexcept { return rowBytes_; }
  const BITMAPINFO* Header() const noexcept { return header_; }
  int32_t HeaderSize() const noexcept { return headerSize_; }
  int32_t PaletteEntries() const noexcept { return (headerSize_ - 40) / 4; }
  int32_t DcLockCount() const noexcept { return dcLockCount_; }
  HDC MemoryDc() const noexcept { return memoryDc_; }
  const uint8_t* WhiteMaskBits() const noexcept { return whiteMaskBits_; }
  const uint8_t* CopyBits() const noexcept { return copyBits_; }
  int32_t WhiteMaskChangeCount() const noexcept { return whiteMaskChangeCount_; }
  HGLOBAL ExportedBlock() const noexcept { return exportedBlock_; }
  int32_t Mark555() const noexcept { return mark555_; }

 private:
  void FillWhite() noexcept;

  int32_t mark555_ = 0;
  HBITMAP bitmap_ = nullptr;
  HBITMAP whiteMaskBitmap_ = nullptr;
  HBITMAP copyBitmap_ = nullptr;
  BITMAPINFO* header_ = nullptr;
  int32_t headerSize_ = 40;
  int32_t whiteMaskChangeCount_ = -1;
  uint8_t* copyBits_ = nullptr;
  uint8_t* whiteMaskBits_ = nullptr;
  uint8_t* bits_ = nullptr;
  int32_t rowBytes_ = 0;
  HDC memoryDc_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  int32_t dcLockCount_ = 0;
  HGLOBAL exportedBlock_ = nullptr;
};

// Raises OutOfMemoryException with the Win32 error `code` (0 counts as
// "not enough memory") and its system text: how every picture reports that
// it could not be made.
void PictureCreationFailureRaise(DWORD code) noexcept;

// Bytes per row of a DIB of that width and (stored) depth; 0 for an
// unknown depth.
int32_t DibRowBytes(int32_t width, int32_t depth) noexcept;

// A new DIB picture (one reference), null only when memory for the object
// runs out (then OutOfMemoryException is raised). See the constructor for
// what a refused size gives.
RT_ENTRY DibPicture* DibPictureNew(int32_t depth, uint32_t first, uint32_t second) noexcept;
// A DIB section with a picture's header, palette and row bytes (depth 2
// keeps a 4-entry grey palette here); *bits and *rowBytes receive its
// pixels and row size. Null for a refused size or depth (nothing made).
RT_ENTRY HBITMAP DibSectionCreate(int32_t width, int32_t height, int32_t depth, void** bits,
                                  int32_t* rowBytes) noexcept;
// Draws the source into the picture through a packed DIB (stretched when
// the sizes differ). Null arguments: nothing.
RT_ENTRY void DibPictureCopyFrom(DibPicture* picture, PicturePort* source) noexcept;
// Loads a packed DIB (global memory, GlobalSize bytes) of the picture's
// own width, height and bit count into its pixels; at 32 bits the alpha
// bytes become the cached mask (none when all are 255). A block that is
// too short for its header, palette, masks or rows, of another size or
// bit count, or compressed, copies nothing. True when pixels were copied.
RT_ENTRY RtBool DibPictureLoadPackedDib(DibPicture* picture, HGLOBAL block) noexcept;
