// Mouse cursors: the framework's cursor object and its native holder.
#pragma once

#include "core/base/memory.h"
#include "core/objects/class_ref.h"

// Holds one cursor handle; Handle is its first operation (the one the
// application object and the peers ask).
class MouseCursorHandle {
 public:
  RT_HEAP_ALLOCATED
  // `cursor` (HCURSOR); `owned`: destroyed with the holder (cursors loaded
  // from files); shared system cursors are not.
  MouseCursorHandle(void* cursor, bool owned) noexcept : cursor_(cursor), owned_(owned) {}
  virtual void* Handle() noexcept { return cursor_; }
  virtual ~MouseCursorHandle();
  MouseCursorHandle(const MouseCursorHandle&) = delete;
  MouseCursorHandle& operator=(const MouseCursorHandle&) = delete;

 private:
  void* cursor_;
  bool owned_;
};

// Private data of the cursor class: the holder, owned.
struct MouseCursorPrivate {
  MouseCursorHandle* holder;
};
static_assert(sizeof(MouseCursorPrivate) == 4);

RT_DECLARE_BUILTIN_CLASS(MouseCursor);
// The class reference of the cursor class (11-character name).
RT_ENTRY ClassRef* MouseCursorClassRef() noexcept;
// A new cursor object (the caller's reference) holding the cursor loaded
// from the library's resources at the default size; null when the library
// has no such cursor.
RT_ENTRY RuntimeObject* CursorFromResource(int32_t resourceId) noexcept;
// A new cursor object holding `cursor` (HCURSOR; `owned` as above); null
// for a null cursor.
RuntimeObject* MouseCursorObjectNew(void* cursor, bool owned) noexcept;
// The HCURSOR a cursor object holds, or null for null or another class.
void* MouseCursorNativeHandle(RuntimeObject* cursor) noexcept;

// The holder a cursor object owns (borrowed), null for none or another class.
MouseCursorHandle* MouseCursorHandleOf(RuntimeObject* cursor) noexcept;
// Gives the cursor object `holder` (taken over), ending the one it held; an
// object of another class ends `holder`.
void MouseCursorHandleSet(RuntimeObject* cursor, MouseCursorHandle* holder) noexcept;

// Makes the cursor from a picture and hot spot (through the picture hook);
// a null cursor or picture: nothing happens. No cursor made: raises
// OperationFailedException.
RT_ENTRY void MouseCursorConstruct(RuntimeObject* cursor, RuntimeObject* picture, int32_t x,
                                   int32_t y) noexcept;
// Ends the owned holder; the cursor then holds none.
RT_ENTRY void MouseCursorDestroy(RuntimeObject* cursor) noexcept;

// The drawing layer's maker of a cursor holder from a picture object and a
// hot spot (a new holder, or null when the picture gives none). Until it is
// installed no cursor is made from pictures.
using MouseCursorFromPictureHook = MouseCursorHandle* (*)(RuntimeObject* picture, int32_t x,
                                                          int32_t y);
// Installs the hook (null removes it) and returns the one it replaces.
MouseCursorFromPictureHook MouseCursorFromPictureHookSet(MouseCursorFromPictureHook hook) noexcept;
