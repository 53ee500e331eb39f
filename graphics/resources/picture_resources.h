// Pictures from the application's embedded resources and from picture-file
// bytes, and cursors from picture objects: what the drawing layer serves to
// the files layer's readers, item services and cursor objects.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/image/resource_table.h"
#include "core/objects/object.h"

class ItemServices;
class MouseCursorHandle;

// A new picture object (one reference, the caller's) of the 'BMP ' record
// `id` of `table`, decoded as a BMP file. Null when there is no such record
// or its bytes do not decode (a refused header is reported as a failed
// check by the decoder).
RuntimeObject* ResourceBitmapGet(ResourceTable* table, int32_t id) noexcept;
// The same over the process's table.
RT_ENTRY RuntimeObject* AppResourceBitmap(int32_t id) noexcept;

// A new picture object from picture-file bytes (borrowed), or null. BMP
// files go through the library's decoder (bytes signed as BMP that do not
// decode give null and one failed check), the others through the imaging
// component (bytes it does not read give null quietly).
RuntimeObject* PictureFromFileBytes(const uint8_t* bytes, uint32_t size) noexcept;

// The item services the drawing layer installs (lives for the process).
ItemServices* PictureItemServices() noexcept;

// A new cursor holder (owning its HCURSOR) from a picture object
// (borrowed) with its hot spot at (x, y), clamped into the picture. Null
// for null, a picture without pixels, or when the system makes no cursor.
// The whole picture is opaque: masks are not applied yet.
MouseCursorHandle* CursorFromPicture(RuntimeObject* picture, int32_t x, int32_t y) noexcept;
