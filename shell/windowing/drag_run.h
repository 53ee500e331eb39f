// Running a drag: the data and the drop source go to the platform's modal
// drag loop through the platform-hook table (tests replace it; a real drag
// follows the physical mouse).
#pragma once

#include "core/base/api.h"

// Prepares OLE on the thread, then runs the drag of `dataObject`
// (IDataObject*) with `dropSource` (IDropSource*) allowing `okEffects`
// (DROPEFFECT bits). Returns the chosen effect (DROPEFFECT_NONE when the
// drag was cancelled, failed or the arguments are null).
uint32_t DragRun(void* dataObject, void* dropSource, uint32_t okEffects) noexcept;
