// Drag packages and OLE data objects, both ways: the data object a drag
// hands to other applications, the package a drop from outside builds, and
// the drop target every window view registers.
//
// Formats: text as CF_UNICODETEXT, folder items as CF_HDROP (the items of
// every drag item, in order), pictures as CF_DIB, raw data under the
// clipboard format registered with its type text. Private raw data stays
// inside the application: it is never offered. Text, the picture and raw
// data travel from the first drag item that has them.
#pragma once

#include <cstdint>

#include "core/objects/object.h"

class UserWindowView;

// A new data object (an IDataObject*, one reference for the caller) with a
// copy of what `package` offers now (later changes to the package do not
// reach it). Null for a null package, no package, or no memory.
void* DragDataObjectCreate(RuntimeObject* package) noexcept;

// A new package (one reference for the caller) holding what the data
// object (an IDataObject*, borrowed) offers: its text, files (one drag item
// per file), picture and registered raw formats; `action` becomes the
// package's action word. Null when no package can be made.
RuntimeObject* DragPackageFromDataObject(void* dataObject, int32_t action) noexcept;

// The drop target of a view: a drag over the view's window builds a
// package from the dragged data and raises the window's drag enter, over,
// exit and drop events through the view (the package readable while the
// handlers run). Register makes it and registers it with OLE for the
// view's window (false when OLE refused; the target is kept all the same
// so that it can be driven directly); Revoke unregisters it and cuts it
// off from the view (a target still held by OLE then does nothing).
bool DropTargetRegister(UserWindowView* view) noexcept;
void DropTargetRevoke(UserWindowView* view) noexcept;
// The view's target (an IDropTarget*, borrowed), or null.
void* DropTargetOf(UserWindowView* view) noexcept;
