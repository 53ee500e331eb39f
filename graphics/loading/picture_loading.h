// Reading picture files: files go through GDI+ and, when GDI+ cannot read
// them, through OLE picture loading; encoded bytes in memory go through the
// imaging component. Alpha is split off into a mask (colour bytes 255 -
// alpha), because pictures keep their transparency as a mask; a picture
// whose pixels are all opaque gets none.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "graphics/pictures/dib_picture.h"

class FileSystemItem;

// A new 32-bit DIB picture (one reference, the caller's) of the file at
// `path` (a native path, UTF-8, borrowed), with its mask attached when the
// file has transparent pixels and its resolutions from the file. GDI+
// first; when GDI+ cannot read the file, OLE picture loading (then the
// picture has the depth of the bitmap OLE gives; icons and metafiles are
// drawn into a 32-bit picture). A file of several images through GDI+ (the
// frames of an animation, the pages of a TIFF) gives its first, which
// carries the others as sub-images, each read from the file when first
// asked for. Null for a null path, a file neither reads, a side outside
// 1..32767, or a picture that cannot be made (which has raised
// OutOfMemoryException).
RT_ENTRY DibPicture* PictureLoadGdiplus(StringRecordRef path) noexcept;

// A new picture object (one reference) decoded by the imaging component
// from `count` encoded bytes (borrowed), with a mask object when some pixel
// is not opaque. Null for null bytes, a count of 0 or less (a block of
// unknown size is never handed over), bytes no decoder reads, or a side
// outside 1..32767.
RT_ENTRY RuntimeObject* PictureDecodeWic(const void* bytes, int32_t count) noexcept;

// A new picture object (one reference) from a file item. With `asVector`,
// an enhanced metafile is first imported as vector shapes (the picture then
// has no pixels, the metafile's size and the shapes as its vector
// content); otherwise, or when the import gives nothing, the file is read
// as pixels (PictureLoadGdiplus), with a mask object when it has a mask.
// An item that is not a file on a disk raises OperationFailedException;
// null when nothing reads the file.
RT_ENTRY RuntimeObject* PictureOpen(RuntimeObject* item, RtBool asVector) noexcept;
// The same without the vector import: the picture object holds the port
// alone (its mask, when the file has one, is the port's, and the mask
// object is made on first use).
RT_ENTRY RuntimeObject* PictureOpenRaster(RuntimeObject* item) noexcept;
// PictureOpenRaster over the item itself (borrowed): what the item services
// serve as the picture of a file item.
RuntimeObject* PictureOpenRasterItem(FileSystemItem* item) noexcept;

// A new picture object (one reference) holding `port` (its reference
// passes), with a mask object over the port's mask when it has one. Null
// for null (and the port released when no object can be made).
RuntimeObject* PictureObjectWithMask(DibPicture* port) noexcept;

// The item (borrowed) of a file item object that is a plain file on a
// disk; raises OperationFailedException and gives null for any other item
// (a volume entry, an object without an item, null). What every reader of
// files by item checks first.
FileSystemItem* DiskFileItemOf(RuntimeObject* item) noexcept;
// The same for the item itself.
FileSystemItem* DiskFileItemCheck(FileSystemItem* item) noexcept;

// Test seam: while set, GDI+ reads no file, so every file takes the OLE
// fallback.
void PictureLoadGdiplusDisable(bool disabled) noexcept;
