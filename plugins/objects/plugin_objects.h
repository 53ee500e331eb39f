// The run-time operations plug-ins reach through the lookup to work with the
// application's classes, objects, strings and timers. All use the C calling
// convention; a returned string or object is a new reference the plug-in
// owns unless the contract says otherwise; null arguments give the neutral
// result named.
#pragma once

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "core/timers/timer_record.h"
#include "plugins/plugin_interface.h"

struct TextRecord;

// ---- Classes and instances ---------------------------------------------------------
// A new instance of the class of that name (ASCII; ClassFindByName), or null.
RT_ENTRY RuntimeObject* PluginNewInstanceByName(const char* name) noexcept;
// A new instance of the class registered for the definition, or null.
RT_ENTRY RuntimeObject* PluginNewInstanceByDefinition(const PluginClassDefinition* definition) noexcept;
// A new instance of the object's own class; null for null.
RT_ENTRY RuntimeObject* PluginNewInstanceLike(RuntimeObject* object) noexcept;

// ---- Methods and events ------------------------------------------------------------
// The function of the first named method of the object's class (its parent's
// for a Super. declaration) whose rebuilt declaration matches the wanted one
// (DeclarationsEqual); entries with a parameter type the language cannot
// express are skipped. Null for a null object, an unparsable declaration, a
// missing class or no match. Only that one class's table is searched.
RT_ENTRY void* MethodLookupByDeclaration(RuntimeObject* object, const char* declaration) noexcept;
// The function of the first named method called `method` (byte for byte) of
// the object's class, provided the class lists an interface called
// `interfaceName`; null otherwise.
RT_ENTRY void* InterfaceMethodLookupByName(RuntimeObject* object, const char* interfaceName,
                                           const char* method) noexcept;
// EventHandlerGet of the object and 1-based slot; null when either is 0.
RT_ENTRY void* PluginEventHandlerGet(RuntimeObject* object, int32_t slot) noexcept;
// Calls the handler of the last event slot named `name` (borrowed, byte for
// byte) with (object, argument) and returns its 64-bit result; 0 without a
// handler. No such slot: failed check, 0.
RT_ENTRY int64_t PluginEventSlotInvoke(RuntimeObject* object, StringRecordRef name,
                                       uint32_t argument) noexcept;
// The object-side call the above makes: slot is 0-based; the handler is
// called as handler(object, argument, extra) and its EDX:EAX returned.
int64_t ObjectEventSlotCall(RuntimeObject* object, int32_t slot, uint32_t argument,
                            uint32_t extra) noexcept;
// Missing-event report texts: prefix + name + suffix.
constexpr const char* kMissingEventPrefix = "Event slot ";  // 11 characters
constexpr const char* kMissingEventSuffix = ": none";       // 6 characters

// ---- Strings -----------------------------------------------------------------------
// The text bytes (zero-terminated) of the string, borrowed; a static empty
// text for null.
RT_ENTRY const char* StringTextPointerForPlugin(StringRecordRef string) noexcept;
// The buffer (length byte first), borrowed; a static empty buffer for null.
RT_ENTRY const uint8_t* StringPascalBuffer(StringRecordRef string) noexcept;
// New strings of `length` bytes (a negative length or null bytes: empty).
RT_ENTRY StringRecord* PluginStringFromBytes(const void* bytes, int32_t length, TextEncoding encoding) noexcept;
RT_ENTRY StringRecord* PluginStringFromBytesUnknown(const void* bytes, int32_t length) noexcept;
// Reference counting through the string factory; null is left alone.
RT_ENTRY void PluginStringRetain(StringRecordRef string) noexcept;
RT_ENTRY StringRecord* StringRetainForPlugin(StringRecordRef string) noexcept;
RT_ENTRY void StringReleaseViaFactory(StringByValue string) noexcept;
// The encoding id (ASCII for null); the setter retags without converting.
RT_ENTRY TextEncoding StringEncodingGet(StringRecordRef string) noexcept;
RT_ENTRY void StringEncodingSet(StringRecordRef string, TextEncoding encoding) noexcept;
// A new string: the string (borrowed) converted to the encoding.
RT_ENTRY StringRecord* PluginStringConvert(StringRecordRef string, TextEncoding encoding) noexcept;
// Replaces *holder by the string without its accelerator markers.
RT_ENTRY void PluginStringRejoin(StringRecord** holder) noexcept;
// Fills the record with the string's text in `encoding`: the string's own
// bytes when it has that encoding already (the record then holds a
// reference to it), else a copy followed by four zero bytes. True when
// there is text to release with PluginStringExportRelease; false with a
// cleared record for empty text or short memory. Null string: true, the
// record pointing at a static zero word, inactive. Null record: failed
// check, false.
RT_ENTRY RtBool PluginStringExport(StringRecordRef string, TextEncoding encoding,
                                   PluginStringExportRecord* record) noexcept;
// Drops what an active record holds and clears it; an inactive record is
// left alone; null is a failed check.
RT_ENTRY void PluginStringExportRelease(PluginStringExportRecord* record) noexcept;
// A new text of the NUL-terminated UTF-8 text.
RT_ENTRY TextRecord* PluginTextFromUTF8(const char* text) noexcept;
// The encoding id the character-set name (ASCII, letter case ignored)
// stands for; 0xFFFF when it names none.
RT_ENTRY uint32_t PluginTextEncodingQuery(const char* name) noexcept;
RT_ENTRY StringRecord* PluginFixedTextA() noexcept;
RT_ENTRY StringRecord* PluginFixedTextB() noexcept;
constexpr const char* kPluginFixedTextA = "x86-32";    // the target's architecture
constexpr const char* kPluginFixedTextB = "Windows/";  // the target's platform folder
RT_ENTRY int32_t PluginApiVersionGet() noexcept;
// The host's API version as a double.
RT_ENTRY double PluginFixedDouble() noexcept;
// The application's module handle (set by start-up).
RT_ENTRY uint32_t PluginProcessWordGet() noexcept;

// ---- Services ----------------------------------------------------------------------
// Calls function(argument); null when it returned normally, else the
// exception that ended it (the plug-in owns the reference). No exception
// raised inside reaches the plug-in's frames.
using PluginCallable = void (*)(void* argument);
RT_ENTRY RuntimeObject* PluginCallCatching(PluginCallable function, void* argument) noexcept;

// A timer that calls callback(userData) every `period` ticks while the main
// thread pumps messages or passes YieldEntry, the first time one period
// after it is made. Ids are consecutive; 0 when no timer could be made.
RT_ENTRY int32_t PluginTimerCreate(PluginTimerCallback callback, int32_t period, void* userData) noexcept;
// Stops and frees the timer; unknown and destroyed ids do nothing.
RT_ENTRY void PluginTimerDestroy(int32_t id) noexcept;
// On the main thread polls every timer (TimerPollAll), elsewhere passes the
// yield point.
RT_ENTRY void YieldEntry() noexcept;
// Whether the debugger agent is enabled (the debugger fills the query).
RT_ENTRY RtBool PluginDebuggerEnabled() noexcept;
using PluginDebuggerEnabledQuery = bool (*)();
void PluginDebuggerEnabledQuerySet(PluginDebuggerEnabledQuery query) noexcept;
// A file item object for the path (borrowed holder; UTF-8), or null.
RT_ENTRY RuntimeObject* PluginFileItemFromPath(StringRecord** path) noexcept;
// The first word of a list node (its next link); null for null.
RT_ENTRY void* PluginListNext(void* node) noexcept;
// The first word after the object's header; 0 for null.
RT_ENTRY uint32_t PluginObjectFirstFieldGet(RuntimeObject* object) noexcept;

// The plug-in timer: a timer record, the user data, the callback.
class PluginTimer final : public TimerRecord {
 public:
  void Action() noexcept override;
  void* userData = nullptr;
  PluginTimerCallback callback = nullptr;
};
static_assert(sizeof(PluginTimer) == 24);
