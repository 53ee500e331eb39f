// The loaded code image's symbols as a text file, for debugging: one line
// per symbol in table order, "XXXXXXXX  name" with the symbol's absolute
// address (code base + offset) in eight upper-case hexadecimal digits.
#pragma once

#include "core/image/code_image.h"
#include "files/items/file_system_item.h"

// The two characters between an address and a name.
constexpr char kSymbolMapSeparator[] = "  ";

// Writes the symbol map of `image` to a new file through the item's
// CreateStream (empty type), lines ended by StreamWriteLine. An image
// without symbols opens no stream; when no stream can be made nothing is
// written. Both arguments are borrowed; null does nothing.
RT_ENTRY void CodeImageWriteSymbolMap(CodeImage* image, FileSystemItem* item) noexcept;
