// Pictures to and from memory blocks of picture-file bytes.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "files/blocks/byte_block.h"

// A new picture object (one reference) decoded from the block's bytes
// (borrowed) by the item services. A null block raises NilObjectException;
// an empty block, and a block that only wraps an address (its size is
// unknown, so its bytes cannot be bounded), raise OperationFailedException;
// each gives null. Bytes that decode to nothing give null.
RT_ENTRY RuntimeObject* PictureFromByteBlock(ByteBlock* block) noexcept;
// A new block (one reference) of the picture's file in the format named by
// `format` (a borrowed holder: "image/bmp", "image/png", "image/jpeg" with
// `value` as the quality, "image/gif", "image/tiff"), written through a
// temporary file that is deleted afterwards. Another name raises
// InvalidArgumentException; a null picture raises NilObjectException; a
// save or read that fails gives null.
RT_ENTRY ByteBlock* PictureToByteBlock(RuntimeObject* picture, StringRecord** format,
                                       int32_t value) noexcept;
