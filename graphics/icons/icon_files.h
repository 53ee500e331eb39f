// Icon and cursor files: reading icon files into pictures with masks,
// loading cursor files, and turning a picture into an icon handle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"
#include "values/arrays/array.h"

// One image of an icon file. The pointers lead into the file's bytes, which
// the IconFile owns.
struct IconImage {
  int32_t width;                 // biWidth (or the PNG's)
  int32_t height;                // biHeight / 2 (or the PNG's)
  int32_t depth;                 // biPlanes x biBitCount (32 for PNG)
  const uint8_t* bytes;          // the image's bytesInRes bytes
  uint32_t byteCount;
  const BITMAPINFOHEADER* header;  // = bytes; null for a PNG image
  const uint8_t* xorBits;        // colour bits (null for PNG)
  const uint8_t* andBits;        // AND bits (null for PNG)
  bool png() const noexcept { return header == nullptr; }
};
static_assert(sizeof(void*) != 4 || sizeof(IconImage) == 32);

// The reader's result: the path (UTF-8, cut to fit, NUL-terminated), an
// empty second name, the images that can be used, and the file's bytes.
struct IconFile {
  char path[260];
  char secondName[260];
  int32_t count;
  IconImage* images;
  uint8_t* fileBytes;
};

// Reads the icon file at `path` (UTF-8; any characters) and parses its
// directory. Null when the file cannot be opened or read, is larger than
// 64 MiB, or its header or directory is refused (not an icon file, a
// directory or image past the end of the file). Images whose own headers
// do not fit their bytes are left out. Free the result with IconFileFree.
RT_ENTRY IconFile* IconFileRead(const char* path) noexcept;
RT_ENTRY void IconFileFree(IconFile* file) noexcept;
// An icon (the caller destroys it) from one image, or null for a null
// record, one without bytes, or one Windows refuses.
RT_ENTRY HICON IconImageCreate(const IconImage* image) noexcept;
// The images of the icon file behind a file item as picture objects with
// masks (a new kind-4 array, the caller's reference). A non-native item
// raises OperationFailedException and gives null; an item that does not
// exist, or a file that is refused, gives an empty array. Images Windows
// refuses are left out.
RT_ENTRY RuntimeArray* IconFileToPictures(RuntimeObject* item) noexcept;
// A new cursor object (the caller's reference) for the cursor file behind
// a file item; null when the item does not exist or the file is not a
// cursor. A non-native item raises OperationFailedException.
RT_ENTRY RuntimeObject* CursorFileLoad(RuntimeObject* item) noexcept;
// An icon (the caller destroys it) of a picture object, or null. Alpha is
// set for every pixel: from the picture's alpha channel, else from its
// mask (alpha = 255 - red byte of the mask), else 0 for white and 255 for
// the rest when the picture's transparent setting is on, else 255. With
// `premultiply`, colours are scaled by alpha (c x a / 255); with
// `clearTransparent`, fully transparent pixels become 0 in all four bytes.
RT_ENTRY HICON IconFromPicture(RuntimeObject* picture, RtBool premultiply,
                               RtBool clearTransparent) noexcept;
