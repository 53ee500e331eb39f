/*
 * Holds the process's current application object, its properties and events, the close-all and
 * quit sequence, version resource queries and the handler records. The class operations call
 * AppObjectInit and AppObjectDestroy, which fill and empty the private data and set or clear
 * AppCurrent. Events are raised by resolving a slot through g_pairs and calling the handler found
 * there. AppQuit depends on AppCloseAllWindows: only when no handler and no window refused does it
 * go on to raise the quit exception and set AppQuitting. The version queries share one cached
 * block, which stays until AppVersionModuleSet drops it.
 */
#include "shell/app/application.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/containers/dyn_array.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/startup/run_state.h"
#include "core/startup/startup.h"
#include "core/strings/number_text.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/threads/thread.h"
#include "core/threads/thread_services.h"
#include "files/items/file_item_object.h"
#include "files/system/mouse_cursor.h"
#include "graphics/context/backend_choice.h"
#include "shell/app/handler_record.h"
#include "shell/app/unhandled_exception.h"
#include "shell/app/shell_names.h"
#include "shell/platform/platform_hooks.h"
#include "shell/timers/service_timer.h"
#include "shell/windowing/native_peer.h"
#include "shell/windowing/window_view.h"

// Not a counted reference: AppObjectInit stores it without a retain and AppObjectDestroy clears
// it. Code that calls out to handlers must retain the object itself, as AppCloseAllWindows does.
RuntimeObject* AppCurrent = nullptr;
uint8_t AppQuitting = 0;
uint8_t MdiFrameMode = 0;
HWND MdiFrameWindow = nullptr;
uint8_t EventsEntryFlag = 0;

namespace {

// Indexed by event number minus one. A slot of 0 means not resolved, and AppEventHandler treats it
// as no handler.
EventIndexPair g_pairs[10] = {
    {kApplicationEventNames[0], 0}, {kApplicationEventNames[1], 0},
    {kApplicationEventNames[2], 0}, {kApplicationEventNames[3], 0},
    {kApplicationEventNames[4], 0}, {kApplicationEventNames[5], 0},
    {kApplicationEventNames[6], 0}, {kApplicationEventNames[7], 0},
    {kApplicationEventNames[8], 0}, {kApplicationEventNames[9], 0},
};

// Owns the records. Each one is also registered in the handler list, so records must leave through
// RemoveRecordAt, which undoes both.
std::vector<HandlerRecord*> g_appHandlers;
AppMenuBarPrepare g_menuBarPrepare = nullptr;
AppNotifyIconsRemove g_notifyIconsRemove = nullptr;

void AppConstruct(void*, RuntimeObject* object) { AppObjectInit(object); }
void AppDestruct(void*, RuntimeObject* object) { AppObjectDestroy(object); }
const ClassDescriptorOperations kAppOperations = {&AppConstruct, &AppDestruct};

// Booleans from generated code: only the low byte is defined.
bool BoolResult(int32_t value) { return (value & 0xFF) != 0; }

// The new value is retained before the old one is released, so storing the object that is already
// there cannot free it in between. The slot is changed before the release, so code run by the old
// object's destruction sees the new value.
void Replace(RuntimeObject** slot, RuntimeObject* value) {
  ObjectRetain(value);
  RuntimeObject* old = *slot;
  *slot = value;
  ObjectRelease(old);
}

// For entries where a null application is a caller's error: it is reported, but the result is
// still null and the caller must test it. AppPrivate gives the same null without a report.
ApplicationPrivate* PrivateOrCheck(RuntimeObject* app, const char* what) {
  if (!app) {
    CheckFailed(__FILE__, __LINE__, "nil application object", what, "");
    return nullptr;
  }
  return AppPrivate(app);
}

// Unregister first: the handler list must not keep a pointer to a record that has been deleted.
void RemoveRecordAt(size_t index) {
  HandlerRecord* record = g_appHandlers[index];
  HandlerListUnregister(record);
  g_appHandlers.erase(g_appHandlers.begin() + ptrdiff_t(index));
  delete record;
}

// ---- Version information ------------------------------------------------------------

HMODULE g_versionModule = nullptr;
void* g_versionBlock = nullptr;

// The module is the one given to AppVersionModuleSet, else AppModuleHandle, else the process's
// executable. Failures give null and are not cached, so each later query tries again. A path that
// fills all MAX_PATH units counts as a failure, since it may have been cut.
void* VersionBlock() {
  if (g_versionBlock) return g_versionBlock;
  HMODULE module = g_versionModule ? g_versionModule : static_cast<HMODULE>(AppModuleHandle());
  if (!module) module = GetModuleHandleW(nullptr);
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return nullptr;
  // Cached until the version module changes: kept out of the live count.
  void* block = RtReallocKept(nullptr, size);
  if (!block) return nullptr;
  if (!GetFileVersionInfoW(path, 0, size, block)) {
    // Forgotten: the next call tries again.
    RtFreeKept(block);
    return nullptr;
  }
  g_versionBlock = block;
  return block;
}

StringRecord* EmptyUtf8() {
  StringRecord* out = nullptr;
  StringFromCString(&out, "", Encoding::UTF8);
  return out;
}

// The value of `name` (UTF-8 bytes) as a UTF-8 record.
StringRecord* VersionValue(const char* name) {
  StringRecord* record = nullptr;
  StringFromCString(&record, name, Encoding::UTF8);
  // AppVersionInfoString takes over the record, so it is not released here.
  return AppVersionInfoString(record);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Application, nullptr, nullptr, sizeof(RuntimeObject), ApplicationPrivate,
                        &kAppOperations);
RT_DEFINE_BUILTIN_CLASS(AppDefaults, nullptr, nullptr, sizeof(RuntimeObject), EmptyPrivateData,
                        nullptr);
static_assert(sizeof(kApplicationClassName) - 1 == 11);

ApplicationPrivate* AppPrivate(RuntimeObject* app) noexcept {
  if (!app) return nullptr;
  return static_cast<ApplicationPrivate*>(ClassPrivateData(&ApplicationDescriptor, app));
}

RT_ENTRY ClassRef* ApplicationClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kApplicationClassName, g_pairs, 10);
}

// Numbers run from 1 to 10, so event 3 reads g_pairs[2]. ApplicationClassRef has to run before the
// slot is read, because the pairs are handed to the class reference there. The slot is then
// checked against the object's own class, so an object with fewer slots gives null instead of a
// read past its table.
void* AppEventHandler(RuntimeObject* app, int number) noexcept {
  if (!app || number < 1 || number > 10) return nullptr;
  ApplicationClassRef();
  const int32_t slot = g_pairs[number - 1].slot;
  if (slot < 1 || !app->eventSlots || uint32_t(slot) > app->cls->eventSlotCount) return nullptr;
  return EventHandlerGet(app, slot);
}

// ---- Life --------------------------------------------------------------------------

RT_ENTRY RtBool AppObjectInit(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = AppPrivate(app);
  if (!data) return 0;
  static ClassRefStatic defaults;
  ClassRef* ref = ClassRefGetterEnsure(&defaults.ref, kAppDefaultObjectClassName, nullptr, 0);
  // A class that does not resolve leaves the default object null. That is reported below, but
  // initialization goes on.
  data->defaultObject = ClassRefResolve(ref) ? ClassRefNewInstance(ref) : nullptr;
  if (!data->defaultObject) RT_CHECK_FAILED("the application's default object class is missing");
  data->menuHandlers = nullptr;
  data->further = nullptr;
  data->useGdiPlus = 0;
  // Starts as 1, or as 0 in MDI frame mode, and is also what this function returns.
  data->flagA = MdiFrameMode ? 0 : 1;
  if (!AppCurrent && !ObjectIsStandIn(app)) AppCurrent = app;
  return data->flagA;
}

RT_ENTRY void AppObjectDestroy(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = AppPrivate(app);
  if (!data) return;
  // The records belong to the process and not to one application object, so this empties the whole
  // list. The fields below are set to null after their release, so a repeated call finds nothing
  // to release twice.
  HandlerRemoveAll();
  ObjectRelease(data->defaultObject);
  data->defaultObject = nullptr;
  ObjectRelease(data->further);
  data->further = nullptr;
  if (data->menuHandlers) {
    delete data->menuHandlers;
    data->menuHandlers = nullptr;
  }
  ObjectRelease(data->menuBar);
  data->menuBar = nullptr;
  ObjectRelease(data->cursor);
  data->cursor = nullptr;
  // Destroying an object that never became current must not clear the one that did.
  if (AppCurrent == app) AppCurrent = nullptr;
}

RT_ENTRY RuntimeObject* AppObjectGet() noexcept {
  // The caller gets a reference of its own and has to release it. Without an application the
  // result is null.
  ObjectRetain(AppCurrent);
  return AppCurrent;
}

// ---- Properties --------------------------------------------------------------------

RT_ENTRY RuntimeObject* AppMouseCursorGet(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "mouse cursor");
  if (!data) return nullptr;
  // As in the other object getters here, the caller receives an added reference while the
  // application keeps its own.
  ObjectRetain(data->cursor);
  return data->cursor;
}

RT_ENTRY void AppMouseCursorSet(RuntimeObject* app, RuntimeObject* cursor) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "mouse cursor");
  if (!data) return;
  Replace(&data->cursor, cursor);
  // The new cursor is shown at once. A null cursor, or one without a native handle, shows the
  // system arrow.
  void* handle = cursor ? MouseCursorNativeHandle(cursor) : nullptr;
  SetCursor(handle ? static_cast<HCURSOR>(handle)
                   : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

RT_ENTRY RuntimeObject* AppDefaultObjectGet(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "default object");
  if (!data) return nullptr;
  ObjectRetain(data->defaultObject);
  return data->defaultObject;
}

RT_ENTRY void AppDefaultObjectSet(RuntimeObject* app, RuntimeObject* object) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "default object");
  if (data) Replace(&data->defaultObject, object);
}

RT_ENTRY RuntimeObject* AppMenuBarGet(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "menu bar");
  if (!data) return nullptr;
  ObjectRetain(data->menuBar);
  return data->menuBar;
}

RT_ENTRY void AppMenuBarSet(RuntimeObject* app, RuntimeObject* menu) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "menu bar");
  if (!data) return;
  // Setting the same menu again skips the reference swap, but in MDI frame mode it still prepares
  // the menu and attaches it to the frame window again.
  if (menu != data->menuBar) Replace(&data->menuBar, menu);
  if (!MdiFrameMode) return;
  // A null menu, or no prepare hook, leaves this null, and SetMenu with null takes the bar off the
  // frame.
  HMENU native = menu && g_menuBarPrepare ? g_menuBarPrepare(menu, MdiFrameWindow) : nullptr;
  SetMenu(MdiFrameWindow, native);
}

RT_ENTRY void AppMenuHandlerAdd(RuntimeObject* app, StringRecord** itemName, void* handler) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "menu handler");
  if (!data) return;
  if (!itemName || !*itemName) {
    RT_CHECK_FAILED("menu handler added without an item name");
    return;
  }
  // A null handler is ignored silently, while a missing item name is reported.
  if (!handler) return;
  // The table is made on the first add, so an application without menu handlers has none and
  // AppMenuHandlerFind must allow for that.
  if (!data->menuHandlers) {
    data->menuHandlers = StringHashTableNew(256, false);
    if (!data->menuHandlers) {
      RT_CHECK_FAILED("no memory for the menu handler table");
      return;
    }
  }
  StringHashTableInsert(data->menuHandlers, *itemName, handler);
}

void* AppMenuHandlerFind(RuntimeObject* app, StringRecord* itemName) noexcept {
  ApplicationPrivate* data = AppPrivate(app);
  if (!data || !data->menuHandlers || !itemName) return nullptr;
  void* handler = nullptr;
  // The lookup result decides, not the pointer: a name that is not in the table gives null.
  return StringHashTableLookup(data->menuHandlers, itemName, &handler) ? handler : nullptr;
}

RT_ENTRY RtBool AppFlagAGet(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "flag");
  return data ? RtBoolOf(data->flagA != 0) : 0;
}

RT_ENTRY void AppFlagASet(RuntimeObject* app, RtBool value) noexcept {
  if (ApplicationPrivate* data = PrivateOrCheck(app, "flag")) data->flagA = BoolResult(value) ? 1 : 0;
}

RT_ENTRY RtBool AppUseGdiPlusGet(RuntimeObject* app) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "GDI+ flag");
  return data ? RtBoolOf(data->useGdiPlus != 0) : 0;
}

RT_ENTRY void AppUseGdiPlusSet(RuntimeObject* app, RtBool value) noexcept {
  ApplicationPrivate* data = PrivateOrCheck(app, "GDI+ flag");
  if (!data) return;
  // Only the low byte counts, so 0x100 is stored as 0 and 0x101 as 1. The normalized flag is then
  // passed to the drawing code, which keeps the preference outside this object.
  data->useGdiPlus = BoolResult(value) ? 1 : 0;
  DrawingGdiPlusPreferredSet(data->useGdiPlus != 0);
}

// ---- Events ------------------------------------------------------------------------

RT_ENTRY int32_t AppPlainEventRaise(RuntimeObject* app) noexcept {
  using Handler = int32_t (*)(RuntimeObject*);
  // The handler's full 32-bit result is returned unchanged; 0 also stands for no handler.
  auto handler = reinterpret_cast<Handler>(AppEventHandler(app, kAppEventPlain));
  return handler ? handler(app) : 0;
}

RT_ENTRY void AppOpenDocumentRaise(RuntimeObject* app, RuntimeObject* item) noexcept {
  using Handler = void (*)(RuntimeObject*, RuntimeObject*);
  if (auto handler = reinterpret_cast<Handler>(AppEventHandler(app, kAppEventOpenDocument)))
    handler(app, item);
  // The recent documents entry is made whether or not a handler exists, and after the handler has
  // run. An object without a file item behind it ends here.
  FileSystemItem* native = FileItemObjectItem(item);
  if (!native) return;
  StringRecord* path = nullptr;
  native->NativePath(&path);
  StringRecord* wide = nullptr;
  StringToUTF16(&path, &wide);
  StringRelease(path);
  // The record's length is in bytes, so 20 bytes make a string of 10 UTF-16 units.
  if (wide) {
    // The record's units are not NUL-terminated as a whole unit: copy.
    std::u16string text(reinterpret_cast<const char16_t*>(StringBytes(wide)), wide->length / 2);
    PlatformHooksCurrent().addToRecentDocs(text.c_str());
  }
  StringRelease(wide);
}

// ---- Close all and quit --------------------------------------------------------------

RT_ENTRY RtBool AppCloseAllWindows() noexcept {
  RuntimeObject* app = AppCurrent;
  // With no application there is nobody to refuse, so this counts as success and lets AppQuit go
  // on.
  if (!app) return 1;
  ApplicationPrivate* data = AppPrivate(app);
  if (!data) return 1;
  // A handler or a closing window may call back into this function. The nested call gets 0 at
  // once, and the outer one carries on.
  if (data->closing) return 0;
  data->closing = 1;
  ObjectRetain(app);  // a handler may drop the last outside reference
  bool closed = false;
  using CancelHandler = int32_t (*)(RuntimeObject*);
  auto cancel = reinterpret_cast<CancelHandler>(AppEventHandler(app, kAppEventCancelClose));
  // The application's own handler is asked first. A true result stops everything before any window
  // has been asked.
  if (!cancel || !BoolResult(cancel(app))) {
    // Asking and closing are separate passes. If the third window refuses, the first two have only
    // been asked and are still open.
    const bool nobodyRefused = NativeWindowEnumerate(
        [](HWND, WindowView* view, void*) {
          if (!view) return true;
          if (!view->userWindow) return false;
          return !view->CancelCloseRaise(true);
        },
        nullptr);
    if (nobodyRefused) {
      // The result of this pass is not used: once nobody has refused, the call reports success.
      NativeWindowEnumerate(
          [](HWND, WindowView* view, void*) {
            if (!view) return true;
            if (!view->userWindow) return false;
            return view->CloseFromApplication();
          },
          nullptr);
      if (g_notifyIconsRemove) g_notifyIconsRemove();
      closed = true;
    }
  }
  // Must come before the release, which may destroy the application and its private data with it.
  data->closing = 0;
  ObjectRelease(app);
  return RtBoolOf(closed);
}

RT_ENTRY RtBool AppQuit() noexcept {
  if (!AppCloseAllWindows()) return 0;
  // While an exception event is running no further exception is raised; the call goes straight to
  // setting AppQuitting.
  if (!InExceptionEvent()) {
    RuntimeQuitPrepare();
    RuntimeObject* quit = nullptr;
    ClassNewInstance(&QuitExceptionDescriptor, &quit);
    if (quit) {
      // The exception object was created here, so this function's reference is given up after the
      // raise.
      RtRaiseException(quit);
      ObjectRelease(quit);
    }
  }
  AppQuitting = 1;
  return 1;
}

RT_ENTRY RtBool AppQuitAlt() noexcept { return AppQuit(); }

// ---- Version information --------------------------------------------------------------

RT_ENTRY StringRecord* AppVersionInfoString(StringByValue name) noexcept {
  // Takes over the caller's reference, so the early returns below give it up as well. The raw name
  // stays valid for as long as owned holds it.
  OwnedString owned = OwnedString::Adopt(name);
  void* block = VersionBlock();
  if (!block) return EmptyUtf8();
  std::u16string path(kVersionQueryPrefix);
  try {
    StringRecord* wide = nullptr;
    StringRecord* source = owned.get();
    StringToUTF16(&source, &wide);
    // The name is added to the query prefix in UTF-16 units, half its byte length: 22 bytes add 11
    // units. An empty name leaves the bare prefix, while a name that could not be converted is
    // reported.
    if (wide && (wide->encoding == Encoding::UTF16 || wide->encoding == Encoding::UTF16LE)) {
      path.append(reinterpret_cast<const char16_t*>(StringBytes(wide)), wide->length / 2);
    } else if (name && name->length > 0) {
      RT_CHECK_FAILED("version value name is not UTF-16");
      path.clear();
    }
    StringRelease(wide);
  } catch (...) {
    return EmptyUtf8();
  }
  void* value = nullptr;
  UINT length = 0;
  // On success the value points into the cached block. It is not freed here, and it is copied into
  // a new record before the function returns.
  if (!VerQueryValueW(block, reinterpret_cast<LPCWSTR>(path.c_str()), &value, &length) || !value)
    return EmptyUtf8();
  // The length counts characters (with the NUL when there is one): the text
  // is read by it, never past it.
  const auto* units = static_cast<const char16_t*>(value);
  // Stops at the first NUL or at the length, whichever comes first: three characters and a NUL
  // with a length of 4 give 3.
  uint32_t count = 0;
  while (count < length && units[count] != 0) ++count;
  StringRecord* utf16 = nullptr;
  StringFromUTF16Units(&utf16, units, int32_t(count));
  StringRecord* utf8 = nullptr;
  StringToUTF8(&utf16, &utf8);
  StringRelease(utf16);
  return utf8 ? utf8 : EmptyUtf8();
}

RT_ENTRY StringRecord* AppVersionText(int32_t kind) noexcept {
  // Kinds 0 to 2 index kVersionTextNames. Anything else takes the same path as a missing value.
  if (kind < 0 || kind > 2) return EmptyUtf8();
  return VersionValue(kVersionTextNames[kind]);
}

RT_ENTRY int32_t AppVersionNumber(int32_t kind) noexcept {
  // Kind 3 is the stage, a text and not a number: the result is its index in kVersionStages, 0 to
  // 3, or -1 when it matches none.
  if (kind == 3) {
    OwnedString stage = OwnedString::Adopt(VersionValue(kVersionStageName));
    StringRecord* record = stage.get();
    for (int32_t i = 0; i < 4; ++i)
      if (StringEqualsCString(&record, kVersionStages[i])) return i;
    return -1;
  }
  int32_t field;
  // Kind 3 was handled above, so kind 4 reads the fourth field, index 3.
  switch (kind) {
    case 0: field = 0; break;
    case 1: field = 1; break;
    case 2: field = 2; break;
    case 4: field = 3; break;
    default: return -1;
  }
  OwnedString version = OwnedString::Adopt(VersionValue(kVersionNumberName));
  const StringRecord* record = version.get();
  const char* text = record ? reinterpret_cast<const char*>(StringBytes(record)) : "";
  const uint32_t length = record ? record->length : 0;
  uint32_t at = 0;
  // Skips one field per round. With s as the separator, 1s2s3 and field 2, at moves from 0 to 2
  // and then to 4, which leaves 3. For field 3 it goes on to 6, past the length of 5, and the
  // missing field gives 0.
  for (int32_t f = 0; f < field && at <= length; ++f) {
    while (at < length && text[at] != kVersionSeparator) ++at;
    ++at;  // past the separator (or past the end: a missing field)
  }
  if (at > length) return 0;
  // The copy supplies the closing NUL the number parser needs, and it is cut at the next separator
  // so that later fields are not read.
  std::string digits(text + at, length - at);
  const size_t cut = digits.find(kVersionSeparator);
  if (cut != std::string::npos) digits.resize(cut);
  return CTextToInteger(digits.c_str());
}

void AppVersionModuleSet(HMODULE module) noexcept {
  g_versionModule = module;
  // The block describes the old module. Dropping it makes the next query load the resource of the
  // new one.
  RtFreeKept(g_versionBlock);
  g_versionBlock = nullptr;
}

// ---- Time and event processing ------------------------------------------------------------

namespace {
int32_t TicksOfMessageTime() {
  // Converts milliseconds to sixtieths of a second: 500 ms gives 30. The unsigned cast keeps times
  // from 2^31 ms on positive, and even the largest, about 257.7 million ticks, fits the result.
  // The time is that of the last message retrieved, so it stands still until another one arrives.
  const double ms = double(uint32_t(GetMessageTime()));
  return int32_t(ms / 1000.0 * 60.0);
}
}  // namespace

RT_ENTRY int32_t AppEventTicks(RuntimeObject* app) noexcept {
  // A null application is reported, but the result does not depend on it.
  if (!app) RT_CHECK_FAILED("nil application object");
  return TicksOfMessageTime();
}

RT_ENTRY int32_t AppSystemIntervalTicks() noexcept { return TicksOfMessageTime(); }

RT_ENTRY void AppSleepCurrentThread(RuntimeObject* app, int32_t milliseconds) noexcept {
  if (!app) RT_CHECK_FAILED("nil application object");
  CurrentThreadWait(milliseconds);
}

RT_ENTRY void ProcessEventsEntry(int32_t, int32_t milliseconds) noexcept {
  // The flag is off while pending messages are handled and gets its earlier value back afterwards,
  // so a call made during a mouse press does not lose that state.
  const uint8_t saved = MouseDownActive;
  MouseDownActive = 0;
  RuntimeThread* current = CurrentThreadGet();
  // Only the main thread handles messages; a thread without a RuntimeThread record is treated as
  // the main one. Other threads just yield and leave EventsEntryFlag alone.
  if (!current || current->IsMain()) {
    EventsEntryFlag = 0;
    MessageLoopProcessPending();
    EventsEntryFlag = 1;
  } else {
    SchedulerYield(1);
  }
  MouseDownActive = saved;
  // A negative time skips the wait, while 0 still calls it.
  if (milliseconds >= 0) CurrentThreadWait(milliseconds);
}

RT_ENTRY RtBool EventProcessingFlagGet() noexcept { return RtBoolOf(EventsEntryFlag != 0); }

// ---- Handler records ----------------------------------------------------------------------

RT_ENTRY void HandlerAdd(int32_t, RuntimeObject* object) noexcept {
  // Nothing may throw out of this noexcept function, so a failed allocation comes back as null and
  // is reported.
  auto* record = new (std::nothrow) HandlerRecord(object);
  if (!record) {
    RT_CHECK_FAILED("no memory for a handler record");
    return;
  }
  try {
    // Stored before it is registered: if the vector cannot grow, the record is in no list yet and
    // can simply be deleted.
    g_appHandlers.push_back(record);
  } catch (...) {
    delete record;
    RT_CHECK_FAILED("no memory for a handler record");
    return;
  }
  HandlerListRegister(record);
}

RT_ENTRY void HandlerRemove(int32_t, RuntimeObject* object) noexcept {
  // Removes every record of the object, so one added twice goes completely. Walking backwards
  // keeps the lower indexes valid after an erase: removing index 2 of 3 leaves 0 and 1 in place.
  // The index is tested again in case a removal has shortened the list further.
  for (size_t i = g_appHandlers.size(); i-- > 0;)
    if (i < g_appHandlers.size() && g_appHandlers[i]->object == object) RemoveRecordAt(i);
}

RT_ENTRY void HandlerRemoveAll() noexcept {
  for (size_t i = g_appHandlers.size(); i-- > 0;)
    if (i < g_appHandlers.size()) RemoveRecordAt(i);
}

int32_t AppHandlerCount() noexcept { return int32_t(g_appHandlers.size()); }

// Returns the earlier hook so that a caller can put it back. Null is allowed: AppMenuBarSet then
// attaches no native menu.
AppMenuBarPrepare AppMenuBarPrepareSet(AppMenuBarPrepare prepare) noexcept {
  AppMenuBarPrepare previous = g_menuBarPrepare;
  g_menuBarPrepare = prepare;
  return previous;
}

// The hook runs in AppCloseAllWindows after the closing pass, so a refused close leaves the icons
// in place. Null turns the step off.
AppNotifyIconsRemove AppNotifyIconsRemoveSet(AppNotifyIconsRemove remove) noexcept {
  AppNotifyIconsRemove previous = g_notifyIconsRemove;
  g_notifyIconsRemove = remove;
  return previous;
}
