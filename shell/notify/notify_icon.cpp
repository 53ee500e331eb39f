/*
 * Shows, updates and hides taskbar notification icons for runtime objects and turns clicks on them
 * into an event. Showing an icon puts the object on the process-wide list, then its record gets an
 * id and is added to the shell; hiding undoes both. Callbacks come back to the shared window with
 * that id, which is looked up in the list to find the object whose handler runs. The list, the id
 * counter and the window are plain globals with no locking here. A nonzero id marks an icon as
 * shown, and the tooltip and picture updates depend on it.
 */
#include "shell/notify/notify_icon.h"

#include <shellapi.h>

#include "core/base/check.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "graphics/icons/icon_files.h"
#include "shell/platform/platform_hooks.h"

static_assert(sizeof(NOTIFYICONDATAW) == kNotifyIconDataSize);

namespace {

void IconConstruct(void* data, RuntimeObject*) {
  static_cast<NotifyIconData*>(data)->record = new NotifyIconRecord();
}
// The record's destructor frees the icon handle but sends nothing to the shell. Hiding must come
// first, and normally does, because the list's reference keeps a shown object alive.
void IconDestruct(void* data, RuntimeObject*) {
  auto* d = static_cast<NotifyIconData*>(data);
  delete d->record;
  d->record = nullptr;
}
const ClassDescriptorOperations kIconOperations = {&IconConstruct, &IconDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(TrayIcon, nullptr, nullptr, sizeof(RuntimeObject), NotifyIconData,
                        &kIconOperations);

namespace {

constexpr wchar_t kWindowClass[] = L"AppRtNotifyIcons";

// The slot starts at 0, which NotifyIconEventRaise treats as no event; it calls NotifyIconClassRef
// before reading it.
EventIndexPair g_pairs[1] = {{kNotifyIconEventName, 0}};

// The listed icons, each holding one reference, in the order shown.
RuntimeObject** g_list = nullptr;
int32_t g_count = 0, g_capacity = 0;
int32_t g_nextId = 1;
HWND g_window = nullptr;
UINT g_taskbarCreated = 0;

// Finds the module that contains this very function, so the window class is registered for the
// right module whether the code sits in an executable or a DLL. The reference count is left
// unchanged, so no FreeLibrary is owed.
HINSTANCE LibraryInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&LibraryInstance), &module);
  return module;
}

// Ids run from 1 to INT32_MAX and then start again at 1, which keeps them clear of 0, the mark of
// a hidden icon, and of negative values.
int32_t NextId() {
  const int32_t id = g_nextId;
  g_nextId = g_nextId == INT32_MAX ? 1 : g_nextId + 1;
  return id;
}

// Capacity goes 8, 16, 32 and so on. When growing fails, the old block, the count and the icon's
// references are as before, so the caller has nothing to undo.
bool Append(RuntimeObject* icon) {
  if (g_count == g_capacity) {
    const int32_t capacity = g_capacity ? g_capacity * 2 : 8;
    auto* grown = static_cast<RuntimeObject**>(RtRealloc(g_list, sizeof(*g_list) * capacity));
    if (!grown) return false;
    g_list = grown;
    g_capacity = capacity;
  }
  ObjectRetain(icon);
  g_list[g_count++] = icon;
  return true;
}

// Takes the first occurrence off the list; true when it was there (the
// list's reference then passes to the caller).
bool Unlist(RuntimeObject* icon) {
  for (int32_t i = 0; i < g_count; ++i) {
    if (g_list[i] != icon) continue;
    // Closing the gap keeps the display order: taking B from A, B, C leaves A, C.
    for (int32_t j = i + 1; j < g_count; ++j) g_list[j - 1] = g_list[j];
    if (--g_count == 0) {
      // An empty list holds no memory, so a quiet process shows no block.
      RtFree(g_list);
      g_list = nullptr;
      g_capacity = 0;
    }
    return true;
  }
  return false;
}

LRESULT CALLBACK NotifyWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNotifyIconMessage) {
    // The low word of lParam carries the mouse message. The event is raised on the release of the
    // left or right button; other mouse messages are swallowed.
    const UINT mouse = UINT(lParam & 0xFFFF);
    if (mouse == WM_LBUTTONUP || mouse == WM_RBUTTONUP)
      if (RuntimeObject* icon = NotifyIconFindById(int32_t(wParam))) NotifyIconEventRaise(icon);
    return 0;
  }
  // Registration gives 0 on failure, and 0 is also WM_NULL, so without the first test a plain
  // WM_NULL could set off a re-add.
  if (g_taskbarCreated && message == g_taskbarCreated) {
    NotifyIconReaddAll();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND SharedWindow() {
  // The handle is tested as well as the pointer, so a window that has been destroyed is replaced
  // at the next add.
  if (g_window && IsWindow(g_window)) return g_window;
  const HINSTANCE instance = LibraryInstance();
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &NotifyWindowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassW(&windowClass);  // fails harmlessly when registered already
  if (!g_taskbarCreated) g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  // A top-level window (not message-only): the taskbar's broadcast of its
  // re-creation reaches only those.
  g_window = CreateWindowExW(0, kWindowClass, L"AppRt notification icons", 0, 0, 0, 1, 1,
                             nullptr, nullptr, instance, nullptr);
  return g_window;
}

// The shell identifies an icon by window and id together, so both must be set in the record before
// this is called. The flags tell the shell which of the other fields to read.
NOTIFYICONDATAW DataFor(const NotifyIconRecord& r, UINT flags) {
  NOTIFYICONDATAW data = {};
  data.cbSize = kNotifyIconDataSize;
  data.hWnd = r.messageWindow;
  data.uID = UINT(r.iconId);
  data.uFlags = flags;
  return data;
}

int32_t Notify(uint32_t message, NOTIFYICONDATAW* data) {
  return PlatformHooksCurrent().shellNotifyIcon(message, data);
}

}  // namespace

// ---- The record -------------------------------------------------------------------

size_t NotifyIconTipLength(const char16_t* units, size_t count, size_t limit) noexcept {
  // With a limit of 128 and 200 units the cut is at 127, leaving room for the terminator. If unit
  // 126 is a high surrogate the cut moves back to 126. Text of 127 units or fewer is kept whole.
  if (limit == 0) return 0;
  if (count <= limit - 1) return count;
  size_t cut = limit - 1;
  // The unit before the cut opens a pair whose second half would be lost.
  if (cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
  return cut;
}

// Falls back to the application icon when there is no picture or no icon can be made from it.
// ownIcon_ records which case applied, because the system's shared icon must not be passed to
// DestroyIcon.
HICON NotifyIconRecord::IconMake() noexcept {
  if (picture)
    if (HICON icon = IconFromPicture(picture, 0, 1)) {
      ownIcon_ = true;
      return icon;
    }
  ownIcon_ = false;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

void NotifyIconRecord::IconDestroy() noexcept {
  if (iconHandle && ownIcon_) DestroyIcon(iconHandle);
  iconHandle = nullptr;
  ownIcon_ = false;
}

// An empty, missing or undecodable tooltip still sends an empty text, which clears whatever the
// shell showed before.
void NotifyIconRecord::UpdateTip() noexcept {
  if (iconId == 0) return;
  std::u16string units;
  if (tooltip && tooltip->length && !StringDecodeToUTF16(tooltip, units)) {
    RT_CHECK_FAILED("tooltip text cannot be read as UTF-16");
    units.clear();
  }
  // The version is compared as one number with the major part above the low 16 bits, so 0x50000 is
  // the first value that gets the longer limit.
  const size_t limit = PlatformHooksCurrent().shellVersion() > 0x4FFFF ? 128 : 64;
  const size_t length = NotifyIconTipLength(units.data(), units.size(), limit);
  NOTIFYICONDATAW data = DataFor(*this, NIF_TIP);
  for (size_t i = 0; i < length; ++i) data.szTip[i] = wchar_t(units[i]);
  data.szTip[length] = 0;
  Notify(NIM_MODIFY, &data);
}

void NotifyIconRecord::UpdateIcon() noexcept {
  if (iconId == 0) return;
  IconDestroy();
  iconHandle = IconMake();
  NOTIFYICONDATAW data = DataFor(*this, NIF_ICON);
  data.hIcon = iconHandle;
  Notify(NIM_MODIFY, &data);
}

NotifyIconRecord::~NotifyIconRecord() {
  IconDestroy();
  StringRelease(tooltip);
  ObjectRelease(picture);
}

// The window and the id are set before DataFor reads them. The tooltip goes out last because
// NIM_MODIFY needs an icon the shell already knows; its outcome does not affect the result.
bool NotifyIconRecord::Add() noexcept {
  messageWindow = SharedWindow();
  if (!messageWindow) return false;
  iconId = NextId();
  iconHandle = IconMake();
  NOTIFYICONDATAW data = DataFor(*this, NIF_MESSAGE | NIF_ICON);
  data.uCallbackMessage = kNotifyIconMessage;
  data.hIcon = iconHandle;
  if (!Notify(NIM_ADD, &data)) {
    // Only this icon's own handle goes: the window serves every icon.
    IconDestroy();
    iconId = 0;
    return false;
  }
  UpdateTip();
  return true;
}

bool NotifyIconRecord::Remove() noexcept {
  // The data must be built before the id is cleared, since DataFor copies it. The id becomes 0
  // even when the shell refuses, so a later show adds the icon afresh.
  NOTIFYICONDATAW data = DataFor(*this, 0);
  const bool removed = Notify(NIM_DELETE, &data) != 0;
  iconId = 0;
  return removed;
}

// ---- The framework object ------------------------------------------------------------

RT_ENTRY ClassRef* NotifyIconClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kNotifyIconClassName, g_pairs, 1);
}

NotifyIconRecord* NotifyIconRecordOf(RuntimeObject* icon) noexcept {
  auto* data = ClassPrivateDataIfInstance<NotifyIconData>(TrayIconDescriptor, icon);
  return data ? data->record : nullptr;
}

RT_ENTRY StringRecord* NotifyIconTooltipGet(RuntimeObject* icon, int32_t) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  if (!r) return nullptr;
  StringRetainRecord(r->tooltip);
  return r->tooltip;
}

RT_ENTRY void NotifyIconTooltipSet(RuntimeObject* icon, int32_t, StringRecordRef text) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  if (!r) return;
  // The new text is retained before the old one is released, so setting the same string again
  // cannot free it in between. The picture setter follows the same order.
  StringRetainRecord(text);
  StringRecord* old = r->tooltip;
  r->tooltip = text;
  StringRelease(old);
  r->UpdateTip();
}

RT_ENTRY RuntimeObject* NotifyIconPictureGet(RuntimeObject* icon, int32_t) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  if (!r) return nullptr;
  ObjectRetain(r->picture);
  return r->picture;
}

RT_ENTRY void NotifyIconPictureSet(RuntimeObject* icon, int32_t, RuntimeObject* picture) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  if (!r) return;
  ObjectRetain(picture);
  RuntimeObject* old = r->picture;
  r->picture = picture;
  ObjectRelease(old);
  r->UpdateIcon();
}

RT_ENTRY HWND NotifyIconHandleGet(RuntimeObject* icon) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  return r ? r->HandleQuery() : nullptr;
}

RT_ENTRY RtBool NotifyIconShow(int32_t, RuntimeObject* icon) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  if (!r) return 0;
  // A second add would leave the first shell icon with nobody to remove it.
  if (r->iconId != 0) return 1;
  // Listing comes before adding: if memory runs out here, no shell icon exists that the list does
  // not know. If the shell then refuses, the listing is undone and its reference released.
  if (!Append(icon)) return 0;
  if (r->Add()) return 1;
  if (Unlist(icon)) ObjectRelease(icon);
  return 0;
}

RT_ENTRY void NotifyIconListRemove(RuntimeObject* icon) noexcept {
  NotifyIconRecord* r = NotifyIconRecordOf(icon);
  if (!r) return;
  // The list's reference may be the last one. This hold keeps the object and its record valid
  // until the function ends.
  ObjectHold hold(icon);
  if (r->iconId != 0) r->Remove();
  if (Unlist(icon)) ObjectRelease(icon);
}

RT_ENTRY void NotifyIconHide(int32_t, RuntimeObject* icon) noexcept { NotifyIconListRemove(icon); }

RT_ENTRY RuntimeObject* NotifyIconFindById(int32_t id) noexcept {
  for (int32_t i = 0; i < g_count; ++i) {
    NotifyIconRecord* r = NotifyIconRecordOf(g_list[i]);
    if (r && r->iconId == id) return g_list[i];
  }
  return nullptr;
}

RT_ENTRY void NotifyIconReaddAll() noexcept {
  if (g_count == 0) return;
  // The copy holds each icon while it is off the list.
  const int32_t n = g_count;
  auto* copy = static_cast<RuntimeObject**>(RtAlloc(sizeof(RuntimeObject*) * n));
  // Without the copy nothing has been touched yet, so the list stays as it was.
  if (!copy) return;
  for (int32_t i = 0; i < n; ++i) {
    copy[i] = g_list[i];
    ObjectRetain(copy[i]);
  }
  // Each icon must be hidden first, because NotifyIconShow returns early while an id is set. Icons
  // A, B, C with ids 1, 2, 3 go off as C, B, A and come back as A, B, C with, say, ids 4, 5, 6.
  for (int32_t i = n; i-- > 0;) NotifyIconListRemove(copy[i]);
  for (int32_t i = 0; i < n; ++i) NotifyIconShow(0, copy[i]);
  for (int32_t i = 0; i < n; ++i) ObjectRelease(copy[i]);
  RtFree(copy);
}

RT_ENTRY int32_t NotifyIconEventRaise(RuntimeObject* icon) noexcept {
  if (!icon) return 0;
  NotifyIconClassRef();
  const int32_t slot = g_pairs[0].slot;
  // Slots count from 1, so a slot equal to eventSlotCount is still valid.
  if (slot < 1 || !icon->eventSlots || uint32_t(slot) > icon->cls->eventSlotCount) return 0;
  using Handler = int32_t (*)(RuntimeObject*);
  auto handler = reinterpret_cast<Handler>(EventHandlerGet(icon, slot));
  if (!handler) return 0;
  // The list's reference may go inside the handler (it may hide the icon).
  ObjectHold hold(icon);
  return handler(icon);
}

// The count is read again on each pass, since every removal shrinks the list. Taking the last
// entry means no others have to be shifted.
void NotifyIconsRemoveAll() noexcept {
  while (g_count > 0) NotifyIconListRemove(g_list[g_count - 1]);
}

int32_t NotifyIconListCount() noexcept { return g_count; }
RuntimeObject* NotifyIconListAt(int32_t index) noexcept {
  return index >= 0 && index < g_count ? g_list[index] : nullptr;
}
