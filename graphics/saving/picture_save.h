// Saving pictures to files: the GDI+ encoders by MIME type first, then the
// library's own writers for Windows metafiles, enhanced metafiles and BMP.
// A save that does not reach the disk whole answers false.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"

// Index of the first GDI+ encoder whose MIME type equals `mime` exactly
// (its class id into *classId), or -1 when there is none (or GDI+ cannot
// start).
RT_ENTRY int32_t ImageEncoderFind(const wchar_t* mime, CLSID* classId) noexcept;
// Saves through the GDI+ encoder of `code` (0, 4, 350 BMP; 150 PNG; 151
// JPEG, `quality` 0..100 or -1 for the encoder's default; 402 GIF; 403
// TIFF) to the item's native path as it is. False for other codes, for a
// picture without pixels, when no encoder is found or the encoder fails.
RT_ENTRY RtBool PictureSaveGdiplus(RuntimeObject* item, RuntimeObject* picture, int32_t code,
                                   int32_t quality) noexcept;
// GDI+ first; when that fails, the library's writer of `kind` (300 Windows
// metafile, 301 enhanced metafile, 350 BMP): the item's path gets the
// format's extension and the item follows it. A null picture raises
// NilObjectException. True only when the whole file was written.
RT_ENTRY RtBool PictureExportToFile(RuntimeObject* item, RuntimeObject* picture, int32_t kind,
                                    int32_t value) noexcept;
// Saves by format code: 0, 4, 350 BMP; 1, 3, 301 enhanced metafile; 2 an
// enhanced metafile for vector content, else BMP; 300 Windows metafile;
// 150 PNG, 151 JPEG (value = quality), 402 GIF, 403 TIFF. A non-native
// item raises OperationFailedException; another code is tried once and,
// when that fails, raises InvalidArgumentException naming the code.
RT_ENTRY RtBool PictureSave(RuntimeObject* item, RuntimeObject* picture, int32_t code,
                            int32_t value) noexcept;
// PictureSave with code 151 and the default quality; a failure raises
// NilObjectException (null picture) or OperationFailedException.
RT_ENTRY RtBool PictureSaveDefault(RuntimeObject* item, RuntimeObject* picture) noexcept;
// Asks for a file name with the save dialog (BMP files offered) and saves
// the picture there as BMP (PictureSave code 0). False when the dialog was
// cancelled or the save failed; a null picture raises NilObjectException
// and shows no dialog.
RT_ENTRY RtBool PictureSaveWithDialog(RuntimeObject* picture) noexcept;
// A bitmap of the picture (the caller deletes it): a DIB picture through
// its mask or white rule with per-pixel alpha, an ARGB picture's own
// export. Null (a failed check) for pictures without pixels.
RT_ENTRY HBITMAP PictureNativeBitmap(RuntimeObject* picture, RtBool premultiply,
                                     RtBool zeroTransparent) noexcept;

// Test seam: while set, ImageEncoderFind finds nothing, so saves take the
// library's own writers.
void PictureSaveEncodersDisable(bool disabled) noexcept;
