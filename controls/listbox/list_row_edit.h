// Rows entering and leaving the multi-column list, and rows dragged out of
// it or within it (the members are MultiColumnListControl's, list_box.h).
//
// Removal is re-entrant: a handler run while a row is being removed may
// remove rows, the same one included, and close the list. The records
// whose removal is running are on one process-wide stack; a second removal
// of one of them is ignored, and whatever empties a list (remove all, the
// close) spares them, so each record is destroyed exactly once, by the
// removal that took it.
//
// A drag within the list (row reordering) is the list's own: while it runs
// the list takes the drag whatever the package carries (DragTakes), tracks
// the drop row and depth over it and reorders on the drop. The dragged
// indexes are checked again at the drop, after the handlers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/objects/object.h"

class MultiColumnListControl;
struct ListRow;

// Whether the pointer, pressed at `start` (screen), moves far enough to
// start a drag. The default asks the platform (DragDetect), which follows
// the physical mouse; tests install their own.
using ListDragStartTest = bool (*)(HWND window, POINT start);
ListDragStartTest ListDragStartTestSet(ListDragStartTest test) noexcept;

// What the application side answers for a row drag: fills the package and
// says whether the drag runs. The default puts the row's first cell on the
// package as its text and allows the drag when the list's row-drag option
// is set.
using ListRowDragOperation = bool (*)(MultiColumnListControl* list, RuntimeObject* package,
                                      int32_t row);
ListRowDragOperation ListRowDragOperationSet(ListRowDragOperation operation) noexcept;

// True when `row`'s removal is running (its record is on the stack).
bool ListRowRemovalRunning(const ListRow* row) noexcept;
