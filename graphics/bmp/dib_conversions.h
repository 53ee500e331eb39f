// Pictures to and from BMP data, packed DIBs and device-dependent bitmaps,
// the system palette, and the blits that draw packed DIBs and bitmaps.
// A packed DIB is movable, zeroed global memory (header, colour table,
// pixel rows): the clipboard form and native image kind 5.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "graphics/pictures/dib_picture.h"

// A new 32-bit picture (one reference, the caller's) of `size` bytes of
// BMP data: a BMP file when `hasFileHeader`, else a packed DIB (see
// BmpDecode for the forms read). Null for null data and for data that is
// refused (truncated, lying sizes or offsets, unknown forms): a refusal is
// reported as a failed check and nothing past `size` is read.
RT_ENTRY DibPicture* BmpDecodeToRgb24(const void* data, uint32_t size,
                                      RtBool hasFileHeader) noexcept;
// A new 32-bit picture of the bounds (first = top | left << 16, second =
// bottom | right << 16) from top-down 24-bit rows of `rowBytes` bytes
// (blue, green, red). Null rows, rows shorter than the width, or a picture
// that cannot be made (which raises OutOfMemoryException) give null.
RT_ENTRY DibPicture* RowsToPicture(const uint8_t* rows, int32_t rowBytes, uint32_t first,
                                   uint32_t second) noexcept;
// The picture of a packed DIB: the block's GlobalSize bytes decoded as
// BmpDecodeToRgb24 without a file header. A null block or a failed lock is
// a failed check and gives null.
RT_ENTRY DibPicture* PackedDibToPicture(HGLOBAL block) noexcept;
// A bottom-up 24-bit packed DIB of 5-5-5 pixels (rows of an even number of
// 16-bit pixels, top-down when `height` is negative); each channel c
// becomes c * 255 / 31. Null for a side outside 1..32767, null pixels or
// no memory. The caller frees it.
RT_ENTRY HGLOBAL Rgb555ToPackedDib(int32_t width, int32_t height, const uint16_t* pixels) noexcept;
// Bytes of the colour table after a DIB header (core headers, 12 bytes:
// 3-byte entries; every other size: 4-byte entries, biClrUsed when set).
// Null: 0.
RT_ENTRY int32_t DibPaletteBytes(const BITMAPINFOHEADER* header) noexcept;
// A device-dependent bitmap of the screen made from a packed DIB (with the
// palette selected and realised when given). Null for a null or
// malformed block or when the bitmap cannot be made. The caller deletes it.
RT_ENTRY HBITMAP PackedDibToBitmap(HGLOBAL block, HPALETTE palette) noexcept;
// A bottom-up packed DIB (1, 4, 8 or 24 bits as the bitmap's depth needs)
// of a bitmap, read through the palette (the default palette when null).
// Null when the bitmap cannot be read or memory runs out. The caller
// frees it.
RT_ENTRY HGLOBAL BitmapToPackedDib(HBITMAP bitmap, HPALETTE palette) noexcept;
// The system palette as a logical palette, only on palette devices (8 bits
// per pixel or fewer): null elsewhere, or when the screen DC cannot be
// had. The caller deletes it.
RT_ENTRY HPALETTE SystemPaletteCreate() noexcept;
// Draws the `source` rectangle of a packed DIB into `destination` of the
// DC (stretched when the sizes differ), through the palette when given.
// Source rectangles are clipped to the DIB. A null or malformed block
// draws nothing.
RT_ENTRY void PackedDibDraw(HDC dc, const RECT* destination, HGLOBAL block, const RECT* source,
                            HPALETTE palette) noexcept;
// Blits the `source` rectangle of a bitmap into `destination` of the DC
// (stretched when the sizes differ). The blit's result; 0 when the memory
// DC cannot be made or an argument is null.
RT_ENTRY int32_t BitmapBlitDraw(HDC dc, const RECT* destination, HBITMAP bitmap,
                                const RECT* source, HPALETTE palette) noexcept;
