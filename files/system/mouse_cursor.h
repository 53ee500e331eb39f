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
