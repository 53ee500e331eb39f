// The picture-like drawing targets: their shared base (text defaults, one
// destruction path, destroy listeners) and the picture port, the native
// image behind a framework picture.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/strings/owned_string.h"
#include "graphics/context/drawing_context.h"
#include "graphics/context/drawing_target.h"
#include "core/base/memory.h"

class PictureBase;
class PicturePort;
RT_ENTRY void PicturePortRelease(PicturePort* port) noexcept;

// Told when a picture-like target goes away, before its font name is let go.
class PictureDestroyListener {
 public:
  virtual ~PictureDestroyListener() = default;
  virtual void PictureDestroyed(PictureBase* picture) noexcept = 0;
};
// Appends a listener (borrowed; it must be removed before it dies). Null
// is ignored.
void PictureDestroyListenerAdd(PictureDestroyListener* listener) noexcept;
// Removes the first registration of the listener; safe while listeners are
// being told (the others are still told, each once).
void PictureDestroyListenerRemove(PictureDestroyListener* listener) noexcept;

// What picture ports, export targets and printer pages share.
class PictureBase : public DrawingTarget {
 public:
  RT_HEAP_ALLOCATED
  explicit PictureBase(ShortRect bounds) noexcept : bounds_(bounds) {}
  // Runs PictureBaseDestroy.
  ~PictureBase() override;

  ShortRect TargetBounds() const noexcept override { return bounds_; }
  // A query for which pictures have no value: *out = 0, answers 0.
  virtual int32_t CurrentValueGet(int32_t* out) noexcept {
    if (out) *out = 0;
    return 0;
  }

  ShortRect Bounds() const noexcept { return bounds_; }
  // Text defaults applied to the contexts PictureDrawingContextNew makes.
  float FontSize() const noexcept { return fontSize_; }
  StringRecord* FontName() const noexcept { return fontName_.get(); }
  int32_t StyleBits() const noexcept { return style_; }
  int16_t TextUnit() const noexcept { return textUnit_; }
  void TextDefaultsSet(OwnedString fontName, float size, int32_t style, int16_t unit) noexcept {
    fontName_ = std::move(fontName);
    fontSize_ = size;
    style_ = style;
    textUnit_ = unit;
  }

 protected:
  float fontSize_ = kDefaultContextFontSize;
  ShortRect bounds_;
  OwnedString fontName_;
  int32_t style_ = 0;
  int16_t textUnit_ = 0;
};

// Native image descriptor handed to plug-ins: kind 5 packed DIB in movable
// global memory, 7 DIB section, 11 GDI+ bitmap.
struct NativeImageDescriptor {
  int32_t kind;
  int32_t handle;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(NativeImageDescriptor) == 16);
static_assert(offsetof(NativeImageDescriptor, handle) == 4);
static_assert(offsetof(NativeImageDescriptor, height) == 12);

// What a port of a picture file with several images (the frames of an
// animation, the pages of a document) carries beside its own first image:
// the number of images and each of them. Owned by the port that carries it.
class PictureSubImageProvider {
 public:
  RT_HEAP_ALLOCATED
  virtual ~PictureSubImageProvider() = default;
  virtual int32_t SubImageCount() noexcept = 0;
  // The image at `index` with one reference for the caller; null outside
  // 0 .. count - 1 or when it cannot be had.
  virtual PicturePort* SubImageAt(int32_t index) noexcept = 0;
};

constexpr int32_t kFormatKindBase = 0;
constexpr int32_t kFormatKindDib = 1;
constexpr int32_t kFormatKindArgb = 2;

// A picture port: reference counted (16 bits), bounds from two packed
// words, 72 dpi, an optional cached mask (same size; colour bytes hold
// 255 - alpha) and operations to draw it and to draw into it.
class PicturePort : public PictureBase {
 public:
  // PicturePortConstruct. Bounds: first = top | left << 16, second =
  // bottom | right << 16.
  PicturePort(bool hasAlpha, uint32_t first, uint32_t second) noexcept;
  // Releases the cached mask and destroys the sub-image provider; the base
  // then runs the common teardown.
  ~PicturePort() override;

  int32_t TargetFormatKind() const noexcept override { return formatKind_; }
  void TargetPixelsChanged() noexcept override { ChangeCountBump(); }
  void OwnedTargetDestroy() noexcept override;

  // DrawingContextCreate (this), one reference for the caller.
  virtual DrawingContext* PictureContextNew() noexcept { return DrawingContextCreate(this); }
  virtual PicturePort* MaskFromAlpha() noexcept { return nullptr; }
  virtual void MaskToAlpha(PicturePort* mask) noexcept { (void)mask; }
  // Fills *out; true and one more reference on this picture on success
  // (given back by NativeImageRelease). The base has no native image: it
  // fills width and height, answers false and takes no reference.
  virtual bool NativeImageGet(NativeImageDescriptor* out, int32_t kind) noexcept;
  virtual bool NativeImageGetDefault(NativeImageDescriptor* out) noexcept {
    return NativeImageGet(out, 5);
  }
  // Ends a successful NativeImageGet.
  virtual void NativeImageRelease() noexcept;
  // Runs just before the destructor when the last reference goes, while
  // the whole picture still exists: ends the active context when this
  // picture is the active target.
  virtual void ReleasePrepare() noexcept;
  virtual void PicturePortNotify() noexcept {}
  // Draws the picture into `rect` (device coordinates) of the context.
  virtual void PictureDrawInto(DrawingContext* context, const ShortRect* rect,
                               bool whiteTransparent) noexcept;
  // The cached mask, made (white: fully transparent) when there is none.
  // Borrowed.
  virtual PicturePort* MaskEnsure(int32_t depth) noexcept;
  // Replaces the mask by a 32-bit copy of `picture` drawn over black;
  // null removes it.
  virtual void MaskSet(PicturePort* picture) noexcept;
  // The cached mask with one more reference, or null.
  PicturePort* MaskGet() noexcept;
  // `mask` becomes the cached mask, with a reference of its own.
  void MaskAttach(PicturePort* mask) noexcept;
  // The cached mask, borrowed.
  PicturePort* Mask() const noexcept { return mask_; }
  virtual bool IsValid() const noexcept { return false; }
  // The pixels as they are; false when there are none.
  virtual bool PixelBufferGet(int32_t* depth, uint8_t** bits, int32_t* rowBytes) noexcept {
    (void)depth, (void)bits, (void)rowBytes;
    return false;
  }
  virtual void PixelBufferRelease() noexcept {}
  void SizeGet(int32_t* width, int32_t* height) const noexcept {
    if (width) *width = width_;
    if (height) *height = height_;
  }
  virtual bool IsBitmap() const noexcept { return false; }
  int32_t HorizontalResolutionGet() const noexcept { return horizontalResolution_; }
  int32_t VerticalResolutionGet() const noexcept { return verticalResolution_; }
  void HorizontalResolutionSet(int32_t dpi) noexcept { horizontalResolution_ = dpi; }
  void VerticalResolutionSet(int32_t dpi) noexcept { verticalResolution_ = dpi; }
  // The whole picture scaled into the rectangle.
  virtual void PictureDrawPlain(DrawingContext* context, const ShortRect* rect,
                                bool whiteTransparent) noexcept;
  // Draws `source` (picture pixels) into `destination` (device coordinates
  // of the context's DC). The base draws nothing.
  virtual void PictureDrawRect(DrawingContext* context, const ShortRect* source,
                               const ShortRect* destination, bool targetIsWindow,
                               bool whiteTransparent) noexcept {
    (void)context, (void)source, (void)destination, (void)targetIsWindow, (void)whiteTransparent;
  }
  // Pictures with alpha: a new GDI+ graphics (GpGraphics*) on the
  // picture's bitmap that the caller deletes; null for the others.
  virtual void* GraphicsOfPicture() noexcept { return nullptr; }
  // Pictures with alpha: the picture's own GDI+ bitmap (GpBitmap*,
  // borrowed); null for the others.
  virtual void* GdiplusBitmapGet() noexcept { return nullptr; }
  // Pixels changed: caches derived from them are rebuilt on next use.
  virtual void ChangeCountBump() noexcept { ++changeCount_; }

  // Adds a reference. The count saturates: a port whose count reached the
  // top is never freed (a leak instead of a use after free).
  void Retain() noexcept;
  int32_t Count() const noexcept { return count_; }
  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  int32_t FormatKind() const noexcept { return formatKind_; }
  int32_t Depth() const noexcept { return depth_; }
  bool HasAlpha() const noexcept { return hasAlpha_; }
  int32_t ChangeCount() const noexcept { return changeCount_; }
  // Borrowed; null when the port is its file's only image.
  PictureSubImageProvider* SubImageProvider() const noexcept { return subImageProvider_; }
  // The port takes `provider` over (destroying the one it had).
  void SubImageProviderSet(PictureSubImageProvider* provider) noexcept;

 protected:
  friend void ::PicturePortRelease(PicturePort* port) noexcept;
  ShortRect boundsCopy_;
  int32_t width_, height_;
  int16_t count_ = 1;
  int32_t horizontalResolution_ = 72, verticalResolution_ = 72;
  int32_t formatKind_ = kFormatKindBase;
  int32_t depth_ = 0;
  bool hasAlpha_;
  int32_t changeCount_ = 0;
  PicturePort* mask_ = nullptr;
  PictureSubImageProvider* subImageProvider_ = nullptr;
};

// Drops one reference; at the last one ReleasePrepare and then the
// destructor run. Null: nothing.
RT_ENTRY void PicturePortRelease(PicturePort* port) noexcept;
// The common teardown: ends the active context when the picture is the
// active target (and clears the active context and target), tells every
// destroy listener in order (one added meanwhile is told too), releases
// the font name. Runs from the base destructor; callable once before it.
RT_ENTRY void PictureBaseDestroy(PictureBase* picture) noexcept;
// A new context on the picture (one reference for the caller) with the
// picture's text defaults applied: font name (when it has one), size,
// style bits, text unit. Null picture or no memory: null.
RT_ENTRY DrawingContext* PictureDrawingContextNew(PictureBase* picture) noexcept;
// Erases the picture's bounds through a context of its own (white on DIB
// pictures).
RT_ENTRY void PictureClear(PictureBase* picture) noexcept;
// Adds 1 to the picture's change count. Null: nothing.
RT_ENTRY void ChangeCountBump(PicturePort* picture) noexcept;
// The cached mask as a picture of its own (one reference), null when none.
RT_ENTRY PicturePort* MaskCopyGet(PicturePort* picture) noexcept;
// Draws `source` into the picture's mask (made when missing).
RT_ENTRY void MaskDrawFrom(PicturePort* picture, PicturePort* source) noexcept;
