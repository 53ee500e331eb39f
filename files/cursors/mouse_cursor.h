// Mouse cursors: the handle object behind a cursor, the MouseCursor class
// whose private data owns one, and cursors from the application's resources.
#pragma once

#include <cstdint>

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/objects/object.h"

// Owns one Windows cursor handle (destroyed with the object when the handle
// was made for it; cursors loaded from resources are shared and kept).
// Its second table slot is the deleting destructor.
class MouseCursorHandle {
 public:
  MouseCursorHandle(void* cursor, bool owned) noexcept : cursor_(cursor), owned_(owned) {}
  virtual ~MouseCursorHandle();
  MouseCursorHandle(const MouseCursorHandle&) = delete;
  MouseCursorHandle& operator=(const MouseCursorHandle&) = delete;
  void* cursor() const noexcept { return cursor_; }

 private:
  void* cursor_;  // HCURSOR, null when none could be loaded
  bool owned_;
};

RT_DECLARE_BUILTIN_CLASS(MouseCursor);
// The class reference of the cursor class.
RT_ENTRY ClassRef* MouseCursorClassRef() noexcept;
// The handle object a cursor object owns (borrowed), null for none.
MouseCursorHandle* MouseCursorHandleOf(RuntimeObject* cursor) noexcept;
// Gives the cursor object `handle` (taken over), ending the one it held; an
// object of another class ends `handle`.
void MouseCursorHandleSet(RuntimeObject* cursor, MouseCursorHandle* handle) noexcept;

// A new handle object (the caller's) for the application module's cursor
// resource `id`, at the system's default size; its handle is null when the
// resource cannot be loaded. Null only when memory is short.
RT_ENTRY MouseCursorHandle* CursorFromResource(uint16_t id) noexcept;
// Makes the cursor from a picture and hot spot (through the picture hook);
// null cursor or picture: nothing happens. No cursor made: raises
// OperationFailedException.
RT_ENTRY void MouseCursorConstruct(RuntimeObject* cursor, RuntimeObject* picture, int32_t x,
                                   int32_t y) noexcept;
// Ends the owned handle object; the cursor then holds none.
RT_ENTRY void MouseCursorDestroy(RuntimeObject* cursor) noexcept;

// The drawing layer's maker of a cursor handle from a picture object and a
// hot spot (a new handle object, or null when the picture gives none).
// Until it is installed no cursor is made from pictures.
using MouseCursorFromPictureHook = MouseCursorHandle* (*)(RuntimeObject* picture, int32_t x,
                                                          int32_t y);
// Installs the hook (null removes it) and returns the one it replaces.
MouseCursorFromPictureHook MouseCursorFromPictureHookSet(MouseCursorFromPictureHook hook) noexcept;
