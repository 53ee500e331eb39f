/*
 * Ties a runtime cursor object to a native Windows cursor through a heap-allocated holder. The
 * object's private data owns the holder, and the holder destroys the native cursor only when it
 * was told it owns it. Replacing, clearing and destructing all delete the holder, so a pointer
 * borrowed from MouseCursorHandleOf lasts only until the next of these. Cursors made from pictures
 * come from an installable hook.
 */
#include "files/system/mouse_cursor.h"

#include <windows.h>

#include <new>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"

namespace {
// Runs for objects whose holder was already cleared too; deleting null does nothing.
void CursorDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<MouseCursorPrivate*>(privateData);
  delete data->holder;
  data->holder = nullptr;
}
const ClassDescriptorOperations kCursorOperations = {nullptr, &CursorDestruct};

// Finds the module containing this very function, which need not be the program's executable; the
// cursor resources are looked up there. The reference count is left unchanged, so the handle must
// not be freed.
HMODULE LibraryModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&LibraryModule), &module);
  return module;
}
}  // namespace

RT_DEFINE_BUILTIN_CLASS(MouseCursor, nullptr, nullptr, sizeof(RuntimeObject), MouseCursorPrivate,
                        &kCursorOperations);

MouseCursorHandle::~MouseCursorHandle() {
  if (owned_ && cursor_) DestroyCursor(static_cast<HCURSOR>(cursor_));
}

RT_ENTRY ClassRef* MouseCursorClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "MouseCursor", nullptr, 0);
}

// An owned cursor is taken over even when creation fails, so the caller must not destroy it
// afterwards.
RuntimeObject* MouseCursorObjectNew(void* cursor, bool owned) noexcept {
  if (!cursor) return nullptr;
  auto* holder = new (std::nothrow) MouseCursorHandle(cursor, owned);
  if (!holder) {
    // No holder exists yet to do this, so the cursor is destroyed directly.
    if (owned) DestroyCursor(static_cast<HCURSOR>(cursor));
    return nullptr;
  }
  RuntimeObject* object = nullptr;
  ClassNewInstance(&MouseCursorDescriptor, &object);
  auto* data = static_cast<MouseCursorPrivate*>(ClassPrivateData(&MouseCursorDescriptor, object));
  if (!data || ObjectIsStandIn(object)) {
    // Also destroys the native cursor if the holder owns it.
    delete holder;
    return object && !ObjectIsStandIn(object) ? object : nullptr;
  }
  data->holder = holder;
  return object;
}

RT_ENTRY RuntimeObject* CursorFromResource(int32_t resourceId) noexcept {
  // LR_SHARED: resource cursors stay with the module; nothing to destroy.
  HANDLE cursor = LoadImageW(LibraryModule(), MAKEINTRESOURCEW(resourceId), IMAGE_CURSOR, 0, 0,
                             LR_DEFAULTSIZE | LR_SHARED);
  // A failed load gives a null handle, which MouseCursorObjectNew turns into a null object.
  return MouseCursorObjectNew(cursor, false);
}

void* MouseCursorNativeHandle(RuntimeObject* cursor) noexcept {
  if (!cursor || !ObjectIsA(cursor, MouseCursorDescriptor.linkedClass)) return nullptr;
  auto* data = static_cast<MouseCursorPrivate*>(ClassPrivateData(&MouseCursorDescriptor, cursor));
  return data && data->holder ? data->holder->Handle() : nullptr;
}

namespace {
// Null until the drawing layer installs its maker; MouseCursorConstruct reads it at each call.
MouseCursorFromPictureHook g_fromPicture = nullptr;

MouseCursorPrivate* PrivateOf(RuntimeObject* cursor) {
  return ClassPrivateDataIfInstance<MouseCursorPrivate>(MouseCursorDescriptor, cursor);
}
}  // namespace

MouseCursorHandle* MouseCursorHandleOf(RuntimeObject* cursor) noexcept {
  MouseCursorPrivate* data = PrivateOf(cursor);
  return data ? data->holder : nullptr;
}

void MouseCursorHandleSet(RuntimeObject* cursor, MouseCursorHandle* holder) noexcept {
  MouseCursorPrivate* data = PrivateOf(cursor);
  if (!data) {
    delete holder;
    return;
  }
  // Setting the holder already held must change nothing: the delete below would leave the object
  // pointing at freed memory.
  if (data->holder == holder) return;
  delete data->holder;
  data->holder = holder;
}

MouseCursorFromPictureHook MouseCursorFromPictureHookSet(MouseCursorFromPictureHook hook) noexcept {
  MouseCursorFromPictureHook old = g_fromPicture;
  g_fromPicture = hook;
  return old;
}

RT_ENTRY void MouseCursorConstruct(RuntimeObject* cursor, RuntimeObject* picture, int32_t x,
                                   int32_t y) noexcept {
  if (!cursor || !picture) return;
  MouseCursorHandle* holder = g_fromPicture ? g_fromPicture(picture, x, y) : nullptr;
  if (!holder) {
    // Raised before anything is replaced, so a cursor object that already had a holder keeps it.
    RaiseNewException(&OperationFailedExceptionDescriptor);
    return;
  }
  MouseCursorHandleSet(cursor, holder);
}

RT_ENTRY void MouseCursorDestroy(RuntimeObject* cursor) noexcept {
  // A second call finds null already stored and returns early, so repeating it is harmless.
  MouseCursorHandleSet(cursor, nullptr);
}
