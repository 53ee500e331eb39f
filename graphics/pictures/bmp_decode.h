// BMP bytes (as embedded bitmap resources hold them) into a new 24-bit DIB
// picture.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "graphics/pictures/dib_picture.h"

// A new 24-bit picture (one reference, the caller's) of the `size` bytes,
// which start with the 14-byte file header when `fileHeader` is set. Null
// for truncated, malformed or unsupported bytes; a header size that is
// neither 12 nor 40 or more is also reported as one failed check.
RT_ENTRY DibPicture* BmpDecodeToRgb24(const uint8_t* bytes, uint32_t size, RtBool fileHeader) noexcept;
