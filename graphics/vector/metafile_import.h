// Opening an enhanced metafile as editable vector content: its drawing
// records are replayed into a group of vector shapes that a picture object
// keeps as its vector content.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"

// Replays the metafile at `path` (a native path, UTF-8, borrowed) into a new
// group of vector shapes and stores the metafile's frame size in *width and
// *height. Gives null, with both left as they were, for a Windows metafile,
// for a path with neither metafile extension, and for a file that does not
// open or replay. The caller owns the group's one reference.
RT_ENTRY RuntimeObject* MetafileImport(StringRecord* path, int32_t* width, int32_t* height) noexcept;
