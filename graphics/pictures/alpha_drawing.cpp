/*
 * Blends picture pixels with what lies beneath them, weighted by a mask's red byte (0 opaque, 255
 * transparent) or by the rule that white is transparent. AlphaCompositeToDc does the arithmetic
 * itself on a copy of the destination, AlphaBitmapMake stores the weights as alpha in a new
 * bitmap, and DibPictureDrawGdiplus builds an ARGB image and leaves blending and scaling to GDI+.
 * Nothing is kept between calls. GDI queues its work, so pixel memory is touched directly only
 * after GdiFlush.
 */
#include "graphics/pictures/alpha_drawing.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/check.h"
#include "graphics/gdiplus/gdiplus_context.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// v / 255 truncated, exact for every product of two bytes.
inline uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

// Integer division makes this true for pure white alone: 255 + 255 + 254 = 764, and 764 / 3 is
// 254.
bool WhiteOf(const uint8_t* bgr) { return (bgr[0] + bgr[1] + bgr[2]) / 3 == 255; }

// A negative height asks GDI for top-down rows, a positive one for bottom-up. `bits` points into
// the section and is valid only as long as the bitmap lives.
HBITMAP Dib32(int32_t width, int32_t height, bool bottomUp, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = bottomUp ? height : -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

// Example: source columns -10 to 90 of a picture 50 wide, drawn to 0 to 200, give kx = 2. The
// source becomes 0 to 50 and the destination 20 to 120, so the visible part lands where it would
// have without clipping. The outputs are written only once some source is left.
bool PictureRectsClip(const ShortRect& source, const ShortRect& destination, int32_t width,
                      int32_t height, ShortRect* cs, ShortRect* cd) noexcept {
  const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  // Refuses empty and reversed sources, and keeps sw and sh from being zero divisors below.
  if (sw <= 0 || sh <= 0) return false;
  const int32_t x0 = std::max<int32_t>(source.left, 0), y0 = std::max<int32_t>(source.top, 0);
  const int32_t x1 = std::min<int32_t>(source.right, width);
  const int32_t y1 = std::min<int32_t>(source.bottom, height);
  if (x1 <= x0 || y1 <= y0) return false;
  // The scale comes from the unclipped rectangles. It is negative for a mirrored destination,
  // which therefore stays mirrored after clipping.
  const double kx = double(destination.right - destination.left) / sw;
  const double ky = double(destination.bottom - destination.top) / sh;
  *cs = ShortRect{int16_t(y0), int16_t(x0), int16_t(y1), int16_t(x1)};
  *cd = ShortRect{int16_t(destination.top + std::lround((y0 - source.top) * ky)),
                  int16_t(destination.left + std::lround((x0 - source.left) * kx)),
                  int16_t(destination.top + std::lround((y1 - source.top) * ky)),
                  int16_t(destination.left + std::lround((x1 - source.left) * kx))};
  // Rounding can shrink a thin destination to nothing. Testing for inequality rather than order
  // lets mirrored rectangles through.
  return cd->right != cd->left && cd->bottom != cd->top;
}

// The kind is checked before the cast to DibPicture, and the equal size lets callers use one x and
// y for both picture and mask.
DibPicture* DrawingMaskOf(const DibPicture* picture) noexcept {
  PicturePort* mask = picture ? picture->Mask() : nullptr;
  if (!mask || mask->FormatKind() != kFormatKindDib || mask->Depth() != 32 ||
      mask->Width() != picture->Width() || mask->Height() != picture->Height())
    return nullptr;
  auto* dib = static_cast<DibPicture*>(mask);
  return dib->Bits() ? dib : nullptr;
}

RT_ENTRY void AlphaCompositeToDc(HDC dc, const ShortRect* destination, const uint8_t* sourceBits,
                                 int32_t depth, int32_t sourceRowBytes, const ShortRect* source,
                                 const uint8_t* maskBits, int32_t maskRowBytes,
                                 int32_t sourceWidth, int32_t sourceHeight) noexcept {
  // Tested before the other arguments, so missing pixels are reported even when the DC is null
  // too. Other unusable arguments end the call silently.
  if (!sourceBits || !maskBits) {
    RT_CHECK_FAILED("alpha compositing without source or mask pixels");
    return;
  }
  if (!dc || !destination || !source || (depth != 24 && depth != 32)) return;
  ShortRect s, d;
  if (!PictureRectsClip(*source, *destination, sourceWidth, sourceHeight, &s, &d)) return;
  // Mirrored destinations composite their normalised rectangle.
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  // With the edges in order and PictureRectsClip having refused equal ones, dw and h are at least
  // 1 and can be divisors below.
  const int32_t dw = d.right - d.left, h = d.bottom - d.top;
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  // DIB rows are padded to 4 bytes. A width that is a multiple of 4 needs no padding at 3 bytes a
  // pixel, so bufferRow is exact: dw = 5 gives 8 pixels, 24 bytes.
  const int32_t bufferWidth = (dw + 3) / 4 * 4;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bufferWidth;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP buffer = memory ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!buffer) {
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ previous = SelectObject(memory, buffer);
  // The blend needs the old destination pixels, so they are fetched first. The flush makes sure
  // they have arrived before the loop reads and writes the buffer.
  BitBlt(memory, 0, 0, dw, h, dc, d.left, d.top, SRCCOPY);
  GdiFlush();
  const size_t bufferRow = size_t(bufferWidth) * 3;
  const int32_t step = depth / 8;
  // The source column of every destination column, once per call.
  std::vector<int32_t> columns(static_cast<size_t>(dw));
  // Truncation picks the nearest column to the left and never reaches sw: for sw = 3 and dw = 6
  // the offsets are 0, 0, 1, 1, 2, 2. The product is 64-bit so it cannot overflow.
  for (int32_t x = 0; x < dw; ++x) columns[size_t(x)] = s.left + int32_t(int64_t(x) * sw / dw);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t sy = s.top + int32_t(int64_t(sh) * y / h);
    // The buffer is bottom-up while source and mask rows run from the top, so row y goes to h - 1
    // - y.
    uint8_t* out = static_cast<uint8_t*>(bits) + size_t(h - 1 - y) * bufferRow;
    const uint8_t* sourceRow = sourceBits + size_t(sy) * size_t(sourceRowBytes);
    const uint8_t* maskRow = maskBits + size_t(sy) * size_t(maskRowBytes);
    for (int32_t x = 0; x < dw; ++x, out += 3) {
      const size_t sx = size_t(columns[size_t(x)]);
      // Mask pixels are 4 bytes in blue, green, red order whatever the source depth, hence the
      // fixed factor and offset 2.
      const uint32_t m = maskRow[sx * 4 + 2];
      if (m == 255) continue;  // transparent: the destination stays
      const uint8_t* p = sourceRow + sx * size_t(step);
      // A shortcut only: the formula below gives the same bytes for m = 0.
      if (m == 0) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        continue;
      }
      // With old 200, source 100 and m = 128 the terms are 25600 / 255 = 100 and 12700 / 255 = 49,
      // so 149 is stored. The weights add up to 255, so the sum fits a byte.
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(Div255(out[c] * m) + Div255(p[c] * (255 - m)));
    }
  }
  BitBlt(dc, d.left, d.top, dw, h, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while selected into a DC, so the previous one goes back first.
  SelectObject(memory, previous);
  DeleteObject(buffer);
  DeleteDC(memory);
}

// A mask of another kind, depth or size is ignored, and the white rule then applies if asked for.
// A usable mask switches the white rule off.
RT_ENTRY HBITMAP AlphaBitmapMake(DibPicture* picture, PicturePort* mask, RtBool whiteTransparent,
                                 RtBool premultiply, RtBool zeroTransparent) noexcept {
  if (!picture || !picture->IsValid()) return nullptr;
  const int32_t width = picture->Width(), height = picture->Height();
  DibPicture* converted = nullptr;
  DibPicture* from = picture;
  // The loop below reads 4 bytes per pixel, so other depths go through a temporary copy.
  if (picture->Depth() != 32) {
    // Converted by blitting, not through a drawing context: the caller's
    // active context stays as it is.
    converted = DibPictureNew(32, ShortRectPackFirst(0, 0),
                              ShortRectPackFirst(int16_t(height), int16_t(width)));
    if (!converted || !converted->IsValid()) {
      PicturePortRelease(converted);
      return nullptr;
    }
    DibPictureCopyFrom(converted, picture);
    from = converted;
  }
  const DibPicture* maskDib = nullptr;
  if (mask && mask->FormatKind() == kFormatKindDib && mask->Depth() == 32 &&
      mask->Width() == width && mask->Height() == height)
    maskDib = static_cast<const DibPicture*>(mask);
  void* bits = nullptr;
  HBITMAP out = Dib32(width, height, true, &bits);
  if (out) {
    // Drawing still queued for the picture must reach its memory before the rows are read.
    GdiFlush();
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = from->Bits() + size_t(y) * size_t(from->RowBytes());
      const uint8_t* maskRow =
          maskDib ? maskDib->Bits() + size_t(y) * size_t(maskDib->RowBytes()) : nullptr;
      // Bottom-up: the picture's first row is the section's last.
      uint8_t* o = static_cast<uint8_t*>(bits) + size_t(height - 1 - y) * size_t(width) * 4;
      for (int32_t x = 0; x < width; ++x, o += 4) {
        const uint8_t* p = row + 4 * size_t(x);
        o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
        uint32_t m = 0;
        if (maskRow) m = maskRow[4 * size_t(x) + 2];
        else if (whiteTransparent && WhiteOf(p)) m = 255;
        // Without this flag or `premultiply`, a fully transparent pixel keeps its colour beside
        // alpha 0.
        if (m == 255 && zeroTransparent) {
          std::memset(o, 0, 4);
          continue;
        }
        if (premultiply && m != 0)
          for (int c = 0; c < 3; ++c) o[c] = uint8_t(o[c] * (255 - m) / 255);
        // The alpha is set after the colours are scaled. With `premultiply`, a colour of 200 at m
        // = 155 becomes 200 * 100 / 255 = 78 with alpha 100.
        o[3] = uint8_t(255 - m);
      }
    }
  }
  PicturePortRelease(converted);
  return out;
}

// The negated test also returns null for NaN. Callers pass null on to GDI+, which then draws
// unchanged.
void* OpacityAttributesNew(float opacity) noexcept {
  if (!(opacity < 1.0f)) return nullptr;
  GpImageAttributes* attributes = nullptr;
  if (GdipCreateImageAttributes(&attributes) != Ok) return nullptr;
  // An identity matrix but for the alpha factor at [3][3]; colours pass through and a negative
  // opacity counts as 0.
  ColorMatrix matrix{};
  for (int i : {0, 1, 2, 4}) matrix.m[i][i] = 1.0f;
  matrix.m[3][3] = opacity < 0 ? 0.0f : opacity;
  if (GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &matrix,
                                        nullptr, ColorMatrixFlagsDefault) != Ok) {
    // Drawn without the opacity factor rather than not at all.
    GdipDisposeImageAttributes(attributes);
    return nullptr;
  }
  return attributes;
}

// Draws nothing unless the context is a GDI+ one and a graphics handle is given.
void DibPictureDrawGdiplus(DibPicture* picture, DrawingContext* context, void* graphicsHandle,
                           const ShortRect& source, const ShortRect& destination,
                           bool whiteTransparent) noexcept {
  auto* graphics = static_cast<GpGraphics*>(graphicsHandle);
  auto* plus = dynamic_cast<GdiplusDrawingContext*>(context);
  if (!graphics || !plus) return;
  const int32_t width = picture->Width(), height = picture->Height(), depth = picture->Depth();
  const DibPicture* mask = DrawingMaskOf(picture);
  const bool needsAlpha = mask || whiteTransparent || context->Opacity() < 1.0f;
  std::vector<uint32_t> buffer;
  GpBitmap* image = nullptr;
  GdiFlush();
  // The loop reads whole colour bytes, so it needs 24 or 32 bits. Otherwise GDI+ gets the
  // picture's own bitmap.
  if (needsAlpha && (depth == 32 || depth == 24)) {
    buffer.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = picture->Bits() + size_t(y) * size_t(picture->RowBytes());
      const uint8_t* maskRow = mask ? mask->Bits() + size_t(y) * size_t(mask->RowBytes()) : nullptr;
      uint32_t* out = buffer.data() + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + size_t(x) * size_t(depth / 8);
        uint32_t alpha = 255;
        if (maskRow) alpha = 255u - maskRow[4 * size_t(x) + 2];
        else if (whiteTransparent && WhiteOf(p)) alpha = 0;
        out[x] = alpha == 0 ? 0 : alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
    }
    // GDI+ uses this memory in place, so `buffer` must outlive `image`. The colours are not
    // premultiplied, as this pixel format expects.
    GdipCreateBitmapFromScan0(width, height, 4 * width, PixelFormat32bppARGB,
                              reinterpret_cast<BYTE*>(buffer.data()), &image);
  } else {
    GdipCreateBitmapFromHBITMAP(picture->Bitmap(), nullptr, &image);
  }
  if (!image) return;
  auto* attributes = static_cast<GpImageAttributes*>(OpacityAttributesNew(context->Opacity()));
  plus->GdiplusContextLock();
  plus->DrawBegin();
  // The context's own graphics object is asked for after DrawBegin and under the lock; the handle
  // passed in serves only when there is none.
  GdipDrawImageRectRectI(plus->Graphics() ? plus->Graphics() : graphics, image, destination.left,
                         destination.top, destination.right - destination.left,
                         destination.bottom - destination.top, source.left, source.top,
                         source.right - source.left, source.bottom - source.top, UnitPixel,
                         attributes, nullptr, nullptr);
  GdipDisposeImage(image);
  if (attributes) GdipDisposeImageAttributes(attributes);
  plus->GdiplusContextUnlock();
}
