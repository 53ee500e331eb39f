// Pictures for plug-ins: made from packed DIBs and from pixels in the
// plug-in formats, and their pixel buffers, masks and drawing.
#include "graphics/bmp/dib_conversions.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"
#include "plugins/controls/plugin_controls.h"

namespace {

// A GDI context on the caller's DC, which it never releases.
class CallerDcTarget final : public DrawingTarget {
 public:
  explicit CallerDcTarget(HDC dc) noexcept : dc_(dc) {}
  ShortRect TargetBounds() const noexcept override { return ShortRect{}; }
  bool IsWindowSurface() const noexcept override { return true; }
  HDC OwnDc() noexcept override { return dc_; }

 private:
  HDC dc_;
};

// 0 marks an unknown format, which PluginPictureFromPixels refuses; PixelCopy can therefore take
// its default case as the native format.
int32_t BytesPerPixel(int32_t format) {
  switch (format) {
    case PLUGIN_PIXELS_RGB:
    case PLUGIN_PIXELS_BGR:
      return 3;
    case PLUGIN_PIXELS_ARGB:
    case PLUGIN_PIXELS_NATIVE:
      return 4;
    default:
      return 0;
  }
}

// One source pixel into a destination pixel of blue, green, red, 0.
void PixelCopy(int32_t format, const uint8_t* from, uint8_t* to) {
  switch (format) {
    case PLUGIN_PIXELS_RGB:
      // The source bytes 10 20 30 become 30 20 10 0.
      to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = 0;
      break;
    case PLUGIN_PIXELS_BGR:
      to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 0;
      break;
    case PLUGIN_PIXELS_ARGB:
      // The leading alpha byte, from[0], is dropped: 255 10 20 30 becomes 30 20 10 0.
      to[0] = from[3], to[1] = from[2], to[2] = from[1], to[3] = 0;
      break;
    default:
      // Native pixels are already in the destination's order, and this is the one case that keeps
      // the fourth byte.
      to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = from[3];
      break;
  }
}

// With `useKind` the port is asked for that kind of image, otherwise for its default one and
// `kind` is ignored. A false result can mean two things: no port or no `out`, with nothing
// written, or no image, with the fields still filled in.
bool InfoFill(RuntimeObject* picture, PluginPixelInfo* out, bool useKind, int32_t kind) {
  PictureObjectData* data = PictureDataOf(picture);
  PicturePort* port = data ? data->port : nullptr;
  if (!port || !out) return false;
  // Zeroed, so image fields that the port does not set are reported as 0.
  NativeImageDescriptor image{};
  const bool given = useKind ? port->NativeImageGet(&image, kind) : port->NativeImageGetDefault(&image);
  out->kind = image.kind;
  out->handle = image.handle;
  out->width = image.width;
  out->height = image.height;
  // Depth and transparency do not depend on the native image, so they are filled in even when none
  // was given.
  out->depth = port->Depth();
  out->transparent = data->transparent;
  return given;
}

}  // namespace

RT_ENTRY RuntimeObject* PluginPictureFromPackedDib(HGLOBAL block, RtBool freeHandle) noexcept {
  if (!block) return nullptr;
  DibPicture* dib = PackedDibToPicture(block);
  // The conversion copies the block and never frees it, so it is freed here
  // exactly once, made or not.
  if (freeHandle & 0xFF) GlobalFree(block);
  if (dib && !dib->IsValid()) {
    // The caller will only see null, so an unusable picture has to be released here.
    PicturePortRelease(dib);
    dib = nullptr;
  }
  return dib ? PictureObjectWrap(dib) : nullptr;
}

RT_ENTRY RuntimeObject* PluginPictureFromPixels(int32_t width, int32_t height, int32_t format,
                                                const uint8_t* pixels, int32_t rowBytes) noexcept {
  // Also sets the least row size: 10 pixels of a 3-byte format need a `rowBytes` of 30. A larger
  // value skips padding, and a negative one is refused.
  const int32_t bytesPerPixel = BytesPerPixel(format);
  if (!pixels || !bytesPerPixel || width <= 0 || height <= 0 || width > kPictureSideMax ||
      height > kPictureSideMax)
    return nullptr;
  // In 64 bits: a width near the top would wrap the row size round in 32.
  if (int64_t(rowBytes) < int64_t(width) * bytesPerPixel) return nullptr;
  // The picture has 32 bits a pixel whatever the source format. The limit checked above lets both
  // sides fit int16_t.
  DibPicture* dib = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                  ShortRectPackFirst(int16_t(height), int16_t(width)));
  if (!dib) return nullptr;
  uint8_t* bits = dib->Bits();
  const BITMAPINFO* header = dib->Header();
  // The picture object can exist without usable pixels, so its bits and header are tested before
  // anything is written.
  if (!dib->IsValid() || !bits || !header) {
    PicturePortRelease(dib);
    return nullptr;
  }
  // A positive biHeight means that the bottom row comes first in memory, while `pixels` is read
  // from the top row down.
  const bool bottomUp = header->bmiHeader.biHeight > 0;
  for (int32_t y = 0; y < height; ++y) {
    // In 64 bits, because row 30000 at 100000 bytes a row lies 3000000000 bytes in, past what
    // int32_t holds.
    const uint8_t* from = pixels + int64_t(y) * rowBytes;
    // For a bottom-up picture of height 3, source row 0 goes to row 2 and source row 2 to row 0.
    // The destination steps by its own row size, which may differ from `rowBytes`.
    uint8_t* to = bits + int64_t(bottomUp ? height - 1 - y : y) * dib->RowBytes();
    for (int32_t x = 0; x < width; ++x, from += bytesPerPixel, to += 4) PixelCopy(format, from, to);
  }
  // The pixels were written directly into the buffer, so the picture has to be told that its
  // contents changed.
  dib->ChangeCountBump();
  return PictureObjectWrap(dib);
}

RT_ENTRY RuntimeObject* PluginPictureMaskGet(RuntimeObject* picture, RtBool make) noexcept {
  if (!picture) return nullptr;
  return PictureMask(picture, (make & 0xFF) ? 1 : 0);
}

RT_ENTRY RtBool PluginPixelInfoGet(RuntimeObject* picture, PluginPixelInfo* out) noexcept {
  return InfoFill(picture, out, false, 0) ? 1 : 0;
}

RT_ENTRY RtBool PluginPixelInfoGetEx(RuntimeObject* picture, PluginPixelInfo* out,
                                     int32_t kind) noexcept {
  // Needed because kind 0 turns a false from InfoFill into success; a null `out` would otherwise
  // be reported as filled.
  if (!PictureDataOf(picture) || !out) return 0;
  // InfoFill stands on the left so that it also runs for kind 0; the other way round, || would
  // skip it and leave `out` untouched.
  return InfoFill(picture, out, true, kind) || kind == 0 ? 1 : 0;
}

RT_ENTRY void PluginPictureNativeImageRelease(RuntimeObject* picture) noexcept {
  if (PicturePort* port = picture ? PicturePortOf(picture) : nullptr) port->NativeImageRelease();
}

RT_ENTRY void PluginPictureNotify(RuntimeObject* picture) noexcept {
  if (PicturePort* port = picture ? PicturePortOf(picture) : nullptr) port->PicturePortNotify();
}

RT_ENTRY RtBool PluginPictureDrawToDC(HDC dc, RuntimeObject* picture, const ShortRect* rect,
                                      RtBool whiteTransparent) noexcept {
  PicturePort* port = picture ? PicturePortOf(picture) : nullptr;
  if (!dc || !port || !rect) return 0;
  auto* target = new (std::nothrow) CallerDcTarget(dc);
  if (!target) return 0;
  DrawingContext* context = DrawingContextCreate(target);
  if (!context) {
    delete target;
    return 0;
  }
  // From here the release of the context deletes the target as well, while the DC stays open for
  // the caller.
  context->OwnsTargetSet(true);
  // No origin is set on this context, unlike those made for controls, so `rect` is taken in the
  // DC's own coordinates.
  port->PictureDrawPlain(context, rect, (whiteTransparent & 0xFF) != 0);
  DrawingContextRelease(context);
  return 1;
}
