/*
 * Gives plug-ins C-callable access to the host's classes, objects, strings and timers, mostly by
 * checking for null and then handing the work to core services. Lookups by method or event name
 * scan the tables of a single class, and a found function is either returned or, for events,
 * called at once. Strings are counted through the string factory, and a successful export has to
 * be paired with a release of the same record. Timers live under a numeric id: creation starts the
 * timer and enters it in the id map, and destruction finds it there again. The state kept here is
 * the last timer id and the debugger query.
 */
#include "plugins/objects/plugin_objects.h"

#include <cstdlib>
#include <new>
#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/base/ascii.h"
#include "core/base/check.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/objects/class_ref.h"
#include "core/startup/startup.h"
#include "core/strings/encoding_table.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"
#include "core/threads/thread.h"
#include "core/threads/yield_point.h"
#include "core/timers/tick_clock.h"
#include "core/timers/timer_record.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "plugins/declarations/declaration.h"
#include "plugins/symbols/class_lookup.h"
#include "plugins/symbols/symbol_tables.h"
#include "text/records/text_conversions.h"

namespace {

// Null text gives an empty record. The result is a new reference, so a caller that only compares
// with it has to release it.
StringRecord* Ascii(const char* text) {
  const char* t = text ? text : "";
  return StringMake(t, uint32_t(std::strlen(t)), Encoding::ASCII);
}

// The length is compared first, so memcmp never reads past the end of the text, and a name with a
// zero byte inside matches nothing. Null text matches nothing either, not even an empty name.
bool BytesEqual(const char* text, const uint8_t* bytes, uint32_t length) {
  return text && std::strlen(text) == length && std::memcmp(text, bytes, length) == 0;
}

}  // namespace

// ---- Classes and instances ---------------------------------------------------------

RuntimeObject* PluginNewInstanceByName(const char* name) noexcept {
  RuntimeClass* cls = PluginClassByName(name);
  return cls ? NewObject(cls) : nullptr;
}

// Unlike the lookup by name, this goes through the map of registered definitions, so the
// definition's address is the key and a definition that was never registered gives null.
RuntimeObject* PluginNewInstanceByDefinition(const PluginClassDefinition* definition) noexcept {
  RuntimeClass* cls = definition ? PluginClassMapFind(definition) : nullptr;
  return cls ? NewObject(cls) : nullptr;
}

RuntimeObject* PluginNewInstanceLike(RuntimeObject* object) noexcept {
  return object && object->cls ? NewObject(object->cls) : nullptr;
}

// ---- Methods and events ------------------------------------------------------------

void* MethodLookupByDeclaration(RuntimeObject* object, const char* declaration) noexcept {
  if (!object || !declaration) return nullptr;
  ParsedDeclaration wanted{};
  void* found = nullptr;
  if (PluginDeclarationParse(&wanted, Ascii(declaration)) && wanted.name) {
    // A declaration marked for the parent skips the object's own class. A root class has no
    // parent, which leaves cls null, and the loop condition then ends the search with no match.
    const RuntimeClass* cls = wanted.lookInParent ? object->cls->parent : object->cls;
    for (uint32_t i = 0; cls && !found && cls->methods && i < cls->methodCount; ++i) {
      const NamedMethodEntry* entry = &cls->methods[i];
      if (!entry->name) continue;
      StringRecord* name = Ascii(entry->name);
      StringRecord* wantedName = wanted.name;
      // Names are compared before the declaration is rebuilt and parsed, because that work is
      // wasted on entries with another name. An equal name alone does not settle it: overloads
      // share one, so the full declarations are compared below.
      const bool sameName = StringCompare(&name, &wantedName) == 0;
      StringRelease(name);
      if (!sameName || !ParameterTypesAcceptable(entry)) continue;
      void* function = nullptr;
      StringRecord* text = nullptr;
      if (!MemberDeclarationText(entry, &function, &text)) continue;
      ParsedDeclaration candidate{};
      // A match does not leave the loop here. The candidate still has to be released first, and
      // the test of found in the loop condition then stops the search, so the earliest match wins.
      if (PluginDeclarationParse(&candidate, text) && DeclarationsEqual(&wanted, &candidate))
        found = function;
      ParsedDeclarationRelease(&candidate);
    }
  }
  // Reached after a failed parse too, so whatever was filled in before the failure is also given
  // back.
  ParsedDeclarationRelease(&wanted);
  return found;
}

void* InterfaceMethodLookupByName(RuntimeObject* object, const char* interfaceName,
                                  const char* method) noexcept {
  if (!object || !interfaceName || !method) return nullptr;
  const RuntimeClass* cls = object->cls;
  bool implements = false;
  // Only interfaces listed by the class itself count; neither the parent class nor an interface's
  // own ancestors are visited.
  for (uint32_t i = 0; !implements && i < cls->interfaceCount; ++i) {
    const RuntimeClass* iface = cls->interfaces[i].iface;
    implements = iface && iface->name && std::strcmp(iface->name, interfaceName) == 0;
  }
  if (!implements || !cls->methods) return nullptr;
  // Parameter types play no part, so among overloads the one listed first is returned.
  for (uint32_t i = 0; i < cls->methodCount; ++i)
    if (cls->methods[i].name && std::strcmp(cls->methods[i].name, method) == 0)
      return cls->methods[i].function;
  return nullptr;
}

void* PluginEventHandlerGet(RuntimeObject* object, int32_t slot) noexcept {
  if (!object || slot == 0) return nullptr;
  return EventHandlerGet(object, slot);
}

// Slots are counted from 0 here but from 1 in EventHandlerGet, so slot 0 asks for handler 1. The
// object is passed on without a null test; callers must have made it.
int64_t ObjectEventSlotCall(RuntimeObject* object, int32_t slot, uint32_t argument,
                            uint32_t extra) noexcept {
  void* handler = EventHandlerGet(object, slot + 1);
  if (!handler) return 0;
  using Handler = int64_t (*)(RuntimeObject*, uint32_t, uint32_t);
  return reinterpret_cast<Handler>(handler)(object, argument, extra);
}

int64_t PluginEventSlotInvoke(RuntimeObject* object, StringRecordRef name,
                              uint32_t argument) noexcept {
  if (!object) return 0;
  const uint8_t* bytes = name ? StringBytes(name) : reinterpret_cast<const uint8_t*>("");
  const uint32_t length = StringByteLength(name);
  const RuntimeClass* cls = object->cls;
  // Runs backwards: with three slots it tests 2, 1 and 0, so when a name occurs twice the later
  // slot is called. A null table skips the loop and ends in the failed check.
  for (uint32_t i = cls->eventSlotCount; cls->eventSlots && i-- > 0;)
    if (BytesEqual(cls->eventSlots[i].name, bytes, length))
      return ObjectEventSlotCall(object, int32_t(i), argument, 0);
  // Joining the strings can throw when memory is short, and nothing may leave a noexcept function.
  // The handler then reports the same failure without the event's name.
  try {
    const std::string detail = kMissingEventPrefix +
                               std::string(reinterpret_cast<const char*>(bytes), length) +
                               kMissingEventSuffix;
    CheckFailed(__FILE__, __LINE__, "A plug-in invoked an event the object does not have",
                detail.c_str(), "");
  } catch (...) {
    RT_CHECK_FAILED("A plug-in invoked an event the object does not have");
  }
  return 0;
}

// ---- Strings -----------------------------------------------------------------------

namespace {
// Serves as both views of an empty string: byte 0 is the length and the text starts at byte 1,
// already a terminator.
const uint8_t kEmptyBuffer[4] = {0, 0, 0, 0};
const uint32_t kZeroWord = 0;

void ClearRecord(PluginStringExportRecord* record) {
  *record = PluginStringExportRecord{nullptr, 0, Encoding::Unknown, nullptr, 0};
}
}  // namespace

const char* StringTextPointerForPlugin(StringRecordRef string) noexcept {
  return string ? reinterpret_cast<const char*>(StringBytes(string))
                : reinterpret_cast<const char*>(kEmptyBuffer + 1);
}

const uint8_t* StringPascalBuffer(StringRecordRef string) noexcept {
  return string ? string->buffer : kEmptyBuffer;
}

StringRecord* PluginStringFromBytes(const void* bytes, int32_t length, TextEncoding encoding) noexcept {
  // Null bytes or a length such as -5 both become 0, and the factory is then given a valid empty
  // literal instead of the caller's pointer.
  const uint32_t n = bytes && length > 0 ? uint32_t(length) : 0;
  return StringFactoryGet()->Make(n ? bytes : "", encoding, n);
}

StringRecord* PluginStringFromBytesUnknown(const void* bytes, int32_t length) noexcept {
  return PluginStringFromBytes(bytes, length, Encoding::Unknown);
}

void PluginStringRetain(StringRecordRef string) noexcept {
  if (string) StringFactoryGet()->Retain(string);
}

StringRecord* StringRetainForPlugin(StringRecordRef string) noexcept {
  return string ? StringFactoryGet()->Retain(string) : nullptr;
}

void StringReleaseViaFactory(StringByValue string) noexcept {
  if (string) StringFactoryGet()->Release(string);
}

TextEncoding StringEncodingGet(StringRecordRef string) noexcept {
  return StringEncodingTag(string);
}

// The tag sits in the shared record, so everyone holding this string sees the new encoding while
// the bytes stay as they were.
void StringEncodingSet(StringRecordRef string, TextEncoding encoding) noexcept {
  if (string) string->encoding = encoding;
}

StringRecord* PluginStringConvert(StringRecordRef string, TextEncoding encoding) noexcept {
  StringRetainRecord(string);  // the conversion takes over a reference
  StringRecord* out = nullptr;
  StringConvertEncoding(&out, encoding, string);
  return out;
}

void PluginStringRejoin(StringRecord** holder) noexcept {
  if (holder) StringSplitRejoin(holder, nullptr);
}

// Works in one of three ways: a static word for null, a retained reference when the encoding
// already fits, or a converted copy. The source and active fields record which, and the release
// depends on them.
RtBool PluginStringExport(StringRecordRef string, TextEncoding encoding,
                          PluginStringExportRecord* record) noexcept {
  if (!record) {
    RT_CHECK_FAILED("No export record");
    return 0;
  }
  if (!string) {
    *record = PluginStringExportRecord{&kZeroWord, 0, Encoding::Unknown, nullptr, 0};
    return 1;
  }
  // Done before any early return, so that a failed export leaves an inactive record and releasing
  // it does nothing.
  ClearRecord(record);
  if (string->encoding == encoding) {
    // The string's own bytes; an empty one is refused before anything is
    // retained, so that nothing is left to release.
    if (string->length == 0) return 0;
    // The record points into the string's own bytes, so this reference must keep them alive until
    // the release.
    StringFactoryGet()->Retain(string);
    *record = PluginStringExportRecord{StringBytes(string), int32_t(string->length), encoding, string, 1};
    return 1;
  }
  StringFactory* factory = StringFactoryGet();
  // The first call has no buffer and only asks for the size; the second one writes. A result of 0
  // or less means there is nothing to hand out.
  const int32_t needed = factory->Export(string, nullptr, 0, encoding);
  if (needed <= 0) return 0;
  // The four extra bytes hold the terminator. If 10 bytes are needed, 14 are allocated, and after
  // 10 are written the zeros fill bytes 10 to 13, enough to end text with wide code units as well.
  auto* buffer = static_cast<uint8_t*>(RtAlloc(size_t(needed) + 4));
  if (!buffer) {
    RT_CHECK_FAILED("Out of memory exporting a string");
    return 0;
  }
  const int32_t written = factory->Export(string, buffer, needed, encoding);
  if (written <= 0) {
    RtFree(buffer);
    return 0;
  }
  std::memset(buffer + written, 0, 4);
  *record = PluginStringExportRecord{buffer, written, encoding, nullptr, 1};
  return 1;
}

void PluginStringExportRelease(PluginStringExportRecord* record) noexcept {
  if (!record) {
    RT_CHECK_FAILED("No export record");
    return;
  }
  if (!record->active) return;
  // A source means the text belongs to a string, so its reference is dropped; without one the text
  // is a buffer allocated by the export. Clearing the record afterwards makes a second release
  // harmless.
  if (record->source)
    StringFactoryGet()->Release(static_cast<StringRecord*>(record->source));
  else
    RtFree(const_cast<void*>(record->text));
  ClearRecord(record);
}

TextRecord* PluginTextFromUTF8(const char* text) noexcept {
  TextRecord* out = nullptr;
  TextFromCString(&out, text, Encoding::UTF8);
  return out;
}

uint32_t PluginTextEncodingQuery(const char* name) noexcept {
  if (!name) return Encoding::Unknown;
  for (size_t i = 0; i < kEncodingTableSize; ++i) {
    const char* known = kEncodingTable[i].charsetName;
    size_t k = 0;
    while (known[k] && name[k] && AsciiToLower(uint8_t(known[k])) == AsciiToLower(uint8_t(name[k]))) ++k;
    // Both names must end at the same place. Comparing "utf" with "utf-8" stops at k = 3 with a
    // hyphen left over, so a mere prefix is no match.
    if (!known[k] && !name[k]) return kEncodingTable[i].encoding;
  }
  return Encoding::Unknown;
}

StringRecord* PluginFixedTextA() noexcept { return Ascii(kPluginFixedTextA); }
StringRecord* PluginFixedTextB() noexcept { return Ascii(kPluginFixedTextB); }
static_assert(std::char_traits<char>::length("x86-32") == 6);
static_assert(std::char_traits<char>::length("Windows/") == 8);
int32_t PluginApiVersionGet() noexcept { return PLUGIN_HOST_API_VERSION; }
double PluginFixedDouble() noexcept { return double(PLUGIN_HOST_API_VERSION); }
// The handle is cut to 32 bits, which keeps all of it where pointers are four bytes wide.
uint32_t PluginProcessWordGet() noexcept { return uint32_t(uintptr_t(AppModuleHandle())); }

// ---- Services ----------------------------------------------------------------------

namespace {

// Packs a plain function and its argument into the callable form the exception guard accepts.
class PluginGuardedCall final : public CatchingCallable {
 public:
  PluginGuardedCall(PluginCallable function, void* argument) : function_(function), argument_(argument) {}
  void Invoke() noexcept override { function_(argument_); }

 private:
  PluginCallable function_;
  void* argument_;
};

}  // namespace

RuntimeObject* PluginCallCatching(PluginCallable function, void* argument) noexcept {
  if (!function) return nullptr;
  // Kept on the stack: a guard that had to allocate could fail to run the
  // plug-in's function at all, with nothing honest to hand back.
  PluginGuardedCall call(function, argument);
  // Stays null when the function returns normally. A null function gives null as well, so the
  // caller cannot tell the two apart.
  RuntimeObject* caught = nullptr;
  CallCatchingExceptionBorrowed(&caught, call);
  return caught;
}

void PluginTimer::Action() noexcept {
  if (callback) callback(userData);
}

namespace {
// Incremented before use, so the first id is 1 and 0 remains free to mean failure. A failed
// allocation still uses up its id.
int32_t g_lastTimerId = 0;
PluginDebuggerEnabledQuery g_debuggerEnabled = nullptr;
}  // namespace

int32_t PluginTimerCreate(PluginTimerCallback callback, int32_t period, void* userData) noexcept {
  const int32_t id = ++g_lastTimerId;
  auto* timer = new (std::nothrow) PluginTimer;
  if (!timer) {
    RT_CHECK_FAILED("Out of memory for a plug-in timer");
    return 0;
  }
  timer->callback = callback;
  timer->userData = userData;
  timer->period = period;
  // A periodic timer first fires one period after it is made, from polling
  // as from its native timer.
  timer->lastFire = TickClockNow();
  // The fields are filled in before this call, since a started timer may rely on its period, last
  // firing time and callback.
  TimerStart(timer);
  // The append takes the address of a base-class pointer, which the PluginTimer pointer itself
  // cannot supply.
  TimerRecord* record = timer;
  TimerArrayAppend(&record);
  PluginTimerMapSet(id, timer);
  return id;
}

void PluginTimerDestroy(int32_t id) noexcept {
  void* found = nullptr;
  if (!PluginTimerMapFind(id, &found) || !found) return;
  // The id is emptied before the timer is freed, so the map never leads to freed memory and
  // destroying the same id again finds nothing.
  PluginTimerMapSet(id, nullptr);
  delete static_cast<PluginTimer*>(found);
}

void YieldEntry() noexcept {
  const RuntimeThread* thread = CurrentThreadGet();
  // A thread without a runtime record is treated like the main thread and polls the timers.
  if (thread && !thread->IsMain()) {
    YieldPoint();
    return;
  }
  TimerPollAll(0);
}

void PluginDebuggerEnabledQuerySet(PluginDebuggerEnabledQuery query) noexcept { g_debuggerEnabled = query; }

// Until a query has been set the answer is false.
RtBool PluginDebuggerEnabled() noexcept { return RtBoolOf(g_debuggerEnabled && g_debuggerEnabled()); }

RuntimeObject* PluginFileItemFromPath(StringRecord** path) noexcept {
  StringRecord* utf8 = nullptr;
  StringRecord* source = path ? *path : nullptr;
  // The conversion uses up one reference, so one is added to leave the caller's own intact. The
  // converted string is in turn given away to the item lookup, which is why nothing is released
  // here.
  StringRetainRecord(source);
  StringConvertEncoding(&utf8, Encoding::UTF8, source);
  FileSystemItem* item = FileItemFromPath(utf8);  // consumes the path
  return item ? FileItemObjectWrap(item) : nullptr;
}

void* PluginListNext(void* node) noexcept { return node ? *static_cast<void**>(node) : nullptr; }

// Adding 1 steps over one whole RuntimeObject header, not one byte. The object's class must
// therefore have at least four bytes of fields behind it.
uint32_t PluginObjectFirstFieldGet(RuntimeObject* object) noexcept {
  return object ? *reinterpret_cast<const uint32_t*>(object + 1) : 0;
}
