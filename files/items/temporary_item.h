// Fresh temporary files as framework file items.
#pragma once

#include "core/objects/object.h"

class NativeFileItem;

// A new FileSystemItemObject (one reference for the caller) for a new,
// empty file of a unique name in the user's temporary folder; null when the
// folder or the file cannot be made. The caller deletes the file when done.
RT_ENTRY RuntimeObject* TemporaryFileItemNew() noexcept;

// Whether the item's path exists (null: false).
RT_ENTRY RtBool NativeFileItemExists(NativeFileItem* item) noexcept;
