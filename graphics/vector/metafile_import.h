// Opening an enhanced metafile as editable vector content: its drawing
// records are replayed into a group of vector shapes that a picture object
// keeps as its vector content.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"

// Replays the enhanced metafile at `path` (a native path, UTF-8, borrowed;
// it must end in ".emf", letter case aside) into a new group of vector
// shapes in record order, and stores the extent of the metafile's bounds in
// *width and *height (either may be null). Gives null, with both left as
// they were, for a Windows metafile (".wmf"), for a path with neither
// extension, for a file that Windows does not open as an enhanced metafile
// or whose header is refused, and when memory runs out (never a part of
// the drawing). Records whose fields do not fit their size are left out.
// The caller owns the group's one reference.
RT_ENTRY RuntimeObject* MetafileImport(StringRecordRef path, int32_t* width,
                                       int32_t* height) noexcept;
