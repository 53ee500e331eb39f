/*
 * Ties Windows cursors to runtime cursor objects. A cursor object's private data holds one
 * MouseCursorHandle, which is made either from a module resource or, through an installable hook,
 * from a picture. Replacing, clearing or destructing the object's data deletes that handle, and
 * the handle in turn destroys the Windows cursor if it owns it.
 */
#include "files/cursors/mouse_cursor.h"

#include <windows.h>

#include <new>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/startup/startup.h"

MouseCursorHandle::~MouseCursorHandle() {
  if (cursor_ && owned_) DestroyCursor(static_cast<HCURSOR>(cursor_));
}

namespace {
struct CursorPrivate {
  MouseCursorHandle* handle;
};
void CursorPrivateDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<CursorPrivate*>(data);
  delete p->handle;
  p->handle = nullptr;
}
const ClassDescriptorOperations kCursorOperations = {nullptr, CursorPrivateDestruct};

MouseCursorFromPictureHook g_fromPicture = nullptr;
}  // namespace

RT_DEFINE_BUILTIN_CLASS(MouseCursor, nullptr, nullptr, sizeof(RuntimeObject), CursorPrivate,
                        &kCursorOperations);

namespace {
CursorPrivate* PrivateOf(RuntimeObject* cursor) {
  if (!cursor || ObjectIsStandIn(cursor) || !MouseCursorDescriptor.linkedClass ||
      !ObjectIsA(cursor, MouseCursorDescriptor.linkedClass))
    return nullptr;
  return static_cast<CursorPrivate*>(ClassPrivateData(&MouseCursorDescriptor, cursor));
}
}  // namespace

RT_ENTRY ClassRef* MouseCursorClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "MouseCursor", nullptr, 0);
}

MouseCursorHandle* MouseCursorHandleOf(RuntimeObject* cursor) noexcept {
  CursorPrivate* p = PrivateOf(cursor);
  return p ? p->handle : nullptr;
}

void MouseCursorHandleSet(RuntimeObject* cursor, MouseCursorHandle* handle) noexcept {
  CursorPrivate* p = PrivateOf(cursor);
  // Ownership of the handle passes in on every path, so without a place to keep it, it is deleted
  // here rather than leaked.
  if (!p) {
    delete handle;
    return;
  }
  // Setting the handle already held must do nothing: the delete below would leave the object
  // pointing at freed memory.
  if (p->handle == handle) return;
  delete p->handle;
  p->handle = handle;
}

MouseCursorFromPictureHook MouseCursorFromPictureHookSet(MouseCursorFromPictureHook hook) noexcept {
  MouseCursorFromPictureHook old = g_fromPicture;
  g_fromPicture = hook;
  return old;
}

RT_ENTRY MouseCursorHandle* CursorFromResource(uint16_t id) noexcept {
  // LR_SHARED is not asked for, so the loaded cursor is the handle object's own.
  // Before start-up the process's executable stands for the application module.
  HINSTANCE module = static_cast<HINSTANCE>(AppModuleHandle());
  if (!module) module = GetModuleHandleW(nullptr);
  HANDLE cursor = LoadImageW(module, MAKEINTRESOURCEW(id),
                             IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
  auto* handle = new (std::nothrow) MouseCursorHandle(cursor, true);
  // Without a handle object nothing owns the loaded cursor, so it is destroyed here before null is
  // returned.
  if (!handle && cursor) DestroyCursor(static_cast<HCURSOR>(cursor));
  return handle;
}

RT_ENTRY void MouseCursorConstruct(RuntimeObject* cursor, RuntimeObject* picture, int32_t x,
                                   int32_t y) noexcept {
  if (!cursor || !picture) return;
  MouseCursorHandle* handle = g_fromPicture ? g_fromPicture(picture, x, y) : nullptr;
  // The exception is raised before the cursor is touched, so a failed construction leaves the
  // handle it held in place.
  if (!handle) {
    RaiseNewException(&OperationFailedExceptionDescriptor);
    return;
  }
  MouseCursorHandleSet(cursor, handle);
}

RT_ENTRY void MouseCursorDestroy(RuntimeObject* cursor) noexcept {
  MouseCursorHandleSet(cursor, nullptr);
}
