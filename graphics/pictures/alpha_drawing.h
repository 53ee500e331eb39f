// Drawing pictures with masks and alpha: the manual compositing of screen
// drawing, the per-pixel-alpha bitmaps of printing, and the GDI+ path of
// DIB pictures.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "graphics/pictures/dib_picture.h"

// Blends `source` (a rectangle of 24- or 32-bit top-down rows, of a picture
// `sourceWidth` x `sourceHeight`) into `destination` of the DC, scaled
// nearest-neighbour, weighted per pixel by a 32-bit mask of the same
// picture size (red byte m: 0 opaque, 255 transparent):
// new = old * m / 255 + source * (255 - m) / 255 per channel, each term
// truncated. The source rectangle is clipped to the picture first (the
// destination shrinks in proportion). Missing bits are a failed check and
// draw nothing.
RT_ENTRY void AlphaCompositeToDc(HDC dc, const ShortRect* destination, const uint8_t* sourceBits,
                                 int32_t depth, int32_t sourceRowBytes, const ShortRect* source,
                                 const uint8_t* maskBits, int32_t maskRowBytes,
                                 int32_t sourceWidth, int32_t sourceHeight) noexcept;
// A bottom-up 32-bit DIB section of the picture with per-pixel alpha (the
// caller deletes it): alpha = 255 - mask red byte with a mask (32-bit, the
// picture's size); without one, white pixels ((b + g + r) / 3 == 255) get
// alpha 0 when `whiteTransparent`, all others 255. `premultiply` scales the
// colours by the alpha; `zeroTransparent` makes fully transparent pixels
// all 0. Pictures of other depths are converted first. Null when the
// picture has no pixels or memory runs out.
RT_ENTRY HBITMAP AlphaBitmapMake(DibPicture* picture, PicturePort* mask, RtBool whiteTransparent,
                                 RtBool premultiply, RtBool zeroTransparent) noexcept;

// Clips a source rectangle to a picture of width x height and shrinks the
// destination in proportion. False when nothing of either is left.
bool PictureRectsClip(const ShortRect& source, const ShortRect& destination, int32_t width,
                      int32_t height, ShortRect* clippedSource,
                      ShortRect* clippedDestination) noexcept;
// The picture's cached mask when it can weigh its pixels (a 32-bit DIB
// picture of the same size), else null. Borrowed.
DibPicture* DrawingMaskOf(const DibPicture* picture) noexcept;
// The GDI+ path of a DIB picture (a GDI+ context, with opacity below 1 or
// an alpha target): alpha made from the mask or the white rule where
// needed, the opacity through a colour matrix. Rectangles already clipped.
void DibPictureDrawGdiplus(DibPicture* picture, DrawingContext* context, void* graphics,
                           const ShortRect& source, const ShortRect& destination,
                           bool whiteTransparent) noexcept;
// Image attributes (GpImageAttributes*) that scale alpha by `opacity`;
// null when opacity is 1 or they cannot be made. The caller disposes them.
void* OpacityAttributesNew(float opacity) noexcept;
