// The process's executable file as a framework file item.
#pragma once

#include "core/objects/object.h"

// A new FileSystemItemObject (one reference, owned by the caller) for the
// executable file of the process, or null when none can be made. The word
// a caller may push is ignored.
RT_ENTRY RuntimeObject* AppExecutableFile(int32_t ignored) noexcept;
