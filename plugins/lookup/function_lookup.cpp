/*
 * Resolves the names a plug-in asks for into function addresses, using fixed tables that pair a
 * name with a pointer and end in a null row. The run-time lookup tries the host's operations first
 * and then the general services, logging only requests that reach the second table; the auxiliary
 * lookup searches its own table alone. A separate route finds a built-in function by parsing
 * declaration text and comparing it with each row of the built-in table. Shared state is limited
 * to the cached log switch and the log sink. The switch is read on the first lookup that gets past
 * the first table and holds until it is reset.
 */
#include "plugins/lookup/function_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "plugins/controls/plugin_controls.h"
#include "databases/objects/database.h"
#include "plugins/declarations/declaration.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/objects/plugin_objects.h"
#include "plugins/properties/property_access.h"
#include "plugins/registration/plugin_registration.h"
#include "plugins/symbols/class_lookup.h"
#include "values/numeric/numeric_builtins.h"
#include "values/numeric/seeded_random.h"

// Stands in for a table row that has a name but no function, so the plug-in gets a callable
// address and the check reports the problem when the call happens, not at lookup. Returns 0 if
// execution continues after the check.
uint32_t PluginFunctionNotAvailable() noexcept {
  RT_CHECK_FAILED("A plug-in called a run-time function that this library does not offer yet");
  return 0;
}

namespace {

// Erases the signature so that functions of different types fit in one table. Nothing checks the
// type afterwards: whoever calls through the pointer must cast it back to the exact signature, so
// changing the parameters of a listed function breaks plug-ins without any compile error here.
template <typename F>
void* Bound(F* function) {
  return reinterpret_cast<void*>(function);
}
// Search hands this out in place of a null function, which keeps a null result free to mean that
// the name is unknown.
void* const kUnbound = reinterpret_cast<void*>(&PluginFunctionNotAvailable);

// Searched first, never logged: the host's own operations for plug-ins.
const PluginApiEntry kApiTable[] = {
    // Loading and the plug-in's own state.
    {PLUGIN_FN_SET_FUNCTION_TABLE, Bound(&PluginSetFunctionTable)},
    {PLUGIN_FN_SET_API_LEVEL, Bound(&PluginSetApiLevel)},
    {PLUGIN_FN_MARK_CURRENT, Bound(&PluginMarkCurrent)},
    // Lookups.
    {PLUGIN_FN_BUILTIN_BY_DECLARATION, Bound(&BuiltinFunctionByDeclaration)},
    {PLUGIN_FN_CLASS_BY_NAME, Bound(&PluginClassByName)},
    // Registration.
    {"PluginControlRegister", Bound(&PluginControlRegister)},
    {"PluginClassDefine", Bound(&PluginClassDefine)},
    {"PluginClassExtend", Bound(&PluginClassExtend)},
    {"PluginModuleDefine", Bound(&PluginModuleDefine)},
    {"PluginGlobalMethodRegister", Bound(&PluginGlobalMethodRegister)},
    {"NamedFactoryRegister", Bound(&NamedFactoryRegister)},
    {"NamedFactoryCreate", Bound(&NamedFactoryCreate)},
    {"PluginClassDataGet", Bound(&PluginClassDataGet)},
    {"PluginSymbolFind", Bound(&PluginSymbolFind)},
    // Classes, instances, methods and events.
    {"PluginNewInstanceByName", Bound(&PluginNewInstanceByName)},
    {"PluginNewInstanceByDefinition", Bound(&PluginNewInstanceByDefinition)},
    {"PluginNewInstanceLike", Bound(&PluginNewInstanceLike)},
    {"MethodLookupByDeclaration", Bound(&MethodLookupByDeclaration)},
    {"InterfaceMethodLookupByName", Bound(&InterfaceMethodLookupByName)},
    {"PluginEventHandlerGet", Bound(&PluginEventHandlerGet)},
    {"PluginEventSlotInvoke", Bound(&PluginEventSlotInvoke)},
    {"PluginControlPeerForward", Bound(&PluginControlPeerForward)},
    // Strings and texts.
    {"StringTextPointerForPlugin", Bound(&StringTextPointerForPlugin)},
    {"StringPascalBuffer", Bound(&StringPascalBuffer)},
    {"PluginStringFromBytes", Bound(&PluginStringFromBytes)},
    {"PluginStringFromBytesUnknown", Bound(&PluginStringFromBytesUnknown)},
    {"PluginStringRetain", Bound(&PluginStringRetain)},
    {"StringRetainForPlugin", Bound(&StringRetainForPlugin)},
    {"StringReleaseViaFactory", Bound(&StringReleaseViaFactory)},
    {"StringEncodingGet", Bound(&StringEncodingGet)},
    {"StringEncodingSet", Bound(&StringEncodingSet)},
    {"PluginStringConvert", Bound(&PluginStringConvert)},
    {"PluginStringRejoin", Bound(&PluginStringRejoin)},
    {"PluginStringExport", Bound(&PluginStringExport)},
    {"PluginStringExportRelease", Bound(&PluginStringExportRelease)},
    {"PluginTextFromUTF8", Bound(&PluginTextFromUTF8)},
    {"PluginTextEncodingQuery", Bound(&PluginTextEncodingQuery)},
    {"PluginFixedTextA", Bound(&PluginFixedTextA)},
    {"PluginFixedTextB", Bound(&PluginFixedTextB)},
    {"PluginApiVersionGet", Bound(&PluginApiVersionGet)},
    {"PluginFixedDouble", Bound(&PluginFixedDouble)},
    {"PluginProcessWordGet", Bound(&PluginProcessWordGet)},
    // Services.
    {"PluginCallCatching", Bound(&PluginCallCatching)},
    {"PluginTimerCreate", Bound(&PluginTimerCreate)},
    {"PluginTimerDestroy", Bound(&PluginTimerDestroy)},
    {"YieldEntry", Bound(&YieldEntry)},
    {"PluginDebuggerEnabled", Bound(&PluginDebuggerEnabled)},
    {"PluginCheckFailed", Bound(&CheckFailed)},
    {"PluginFileItemFromPath", Bound(&PluginFileItemFromPath)},
    {"PluginListNext", Bound(&PluginListNext)},
    {"PluginObjectFirstFieldGet", Bound(&PluginObjectFirstFieldGet)},
    {"PluginDbObjectRegister", Bound(&PluginDbObjectRegister)},
    // Properties by declared type.
    {"PropertyGetInt32", Bound(&PropertyGetInt32)},
    {"PropertyGetUInt32", Bound(&PropertyGetUInt32)},
    {"PropertyGetInt16", Bound(&PropertyGetInt16)},
    {"PropertyGetUInt16", Bound(&PropertyGetUInt16)},
    {"PropertyGetInt8", Bound(&PropertyGetInt8)},
    {"PropertyGetUInt8", Bound(&PropertyGetUInt8)},
    {"PropertyGetInt64", Bound(&PropertyGetInt64)},
    {"PropertyGetUInt64", Bound(&PropertyGetUInt64)},
    {"PropertyGetSingle", Bound(&PropertyGetSingle)},
    {"PropertyGetDouble", Bound(&PropertyGetDouble)},
    {"PropertyGetString", Bound(&PropertyGetString)},
    {"PropertyGetPtr", Bound(&PropertyGetPtr)},
    {"PropertyGetValue", Bound(&PropertyGetValue)},
    {"PropertySetInt32", Bound(&PropertySetInt32)},
    {"PropertySetUInt32", Bound(&PropertySetUInt32)},
    {"PropertySetInt16", Bound(&PropertySetInt16)},
    {"PropertySetUInt16", Bound(&PropertySetUInt16)},
    {"PropertySetInt8", Bound(&PropertySetInt8)},
    {"PropertySetUInt8", Bound(&PropertySetUInt8)},
    {"PropertySetInt64", Bound(&PropertySetInt64)},
    {"PropertySetUInt64", Bound(&PropertySetUInt64)},
    {"PropertySetSingle", Bound(&PropertySetSingle)},
    {"PropertySetDouble", Bound(&PropertySetDouble)},
    {"PropertySetString", Bound(&PropertySetString)},
    {"PropertySetPtr", Bound(&PropertySetPtr)},
    {"PropertySetValue", Bound(&PropertySetValue)},
    {"PropertyEntryInfo", Bound(&PropertyEntryInfo)},
    {"PropertyGetRefA", Bound(&PropertyGetRefA)},
    {"PropertyGetRefB", Bound(&PropertyGetRefB)},
    {"PropertyGetRefC", Bound(&PropertyGetRefC)},
    {"PropertyGetRefD", Bound(&PropertyGetRefD)},
    {"PropertySetRefA", Bound(&PropertySetRefA)},
    {"PropertySetRefB", Bound(&PropertySetRefB)},
    {"PropertySetRefC", Bound(&PropertySetRefC)},
    {"PropertySetRefD", Bound(&PropertySetRefD)},
    // What database engines call back.
    {PLUGIN_FN_DB_CONNECTION_WRAP, Bound(&DbConnectionWrap)},
    {PLUGIN_FN_DB_CURSOR_WRAP, Bound(&DbCursorWrap)},
    {PLUGIN_FN_DB_CONNECTION_SET_ERROR, Bound(&DbConnectionSetError)},
    // Plug-in controls, their graphics and pictures.
    {"PluginControlNameGet", Bound(&PluginControlNameGet)},
    {"PluginControlBoundsGet", Bound(&PluginControlBoundsGet)},
    {"PluginControlVisibleGet", Bound(&PluginControlVisibleGet)},
    {"PluginControlVisibleSet", Bound(&PluginControlVisibleSet)},
    {"PluginControlEnabledGet", Bound(&PluginControlEnabledGet)},
    {"PluginControlPeerByteGet", Bound(&PluginControlPeerByteGet)},
    {"PluginControlRedraw", Bound(&PluginControlRedraw)},
    {"PluginControlRedrawRect", Bound(&PluginControlRedrawRect)},
    {"PluginControlHasFocus", Bound(&PluginControlHasFocus)},
    {"PluginControlFocusSet", Bound(&PluginControlFocusSet)},
    {"PluginControlWindowHandle", Bound(&PluginControlWindowHandle)},
    {"PluginWindowHandle", Bound(&PluginWindowHandle)},
    {"PluginControlTopWindow", Bound(&PluginControlTopWindow)},
    {"PluginControlParentGet", Bound(&PluginControlParentGet)},
    {"PluginControlBackgroundColourGet", Bound(&PluginControlBackgroundColourGet)},
    {"PluginControlGraphicsNew", Bound(&PluginControlGraphicsNew)},
    {"PluginControlGraphicsForDC", Bound(&PluginControlGraphicsForDC)},
    {"PluginGraphicsTextStyleGet", Bound(&PluginGraphicsTextStyleGet)},
    {"PluginGraphicsTextStyleSet", Bound(&PluginGraphicsTextStyleSet)},
    {"PluginGraphicsOriginGet", Bound(&PluginGraphicsOriginGet)},
    {"PluginGraphicsOriginSet", Bound(&PluginGraphicsOriginSet)},
    {"PluginGraphicsDeviceContextGet", Bound(&PluginGraphicsDeviceContextGet)},
    {"PluginSystemCharSet", Bound(&PluginSystemCharSet)},
    {"PluginPictureFromPackedDib", Bound(&PluginPictureFromPackedDib)},
    {"PluginPictureFromPixels", Bound(&PluginPictureFromPixels)},
    {"PluginPictureMaskGet", Bound(&PluginPictureMaskGet)},
    {"PluginPixelInfoGet", Bound(&PluginPixelInfoGet)},
    {"PluginPixelInfoGetEx", Bound(&PluginPixelInfoGetEx)},
    {"PluginPictureNativeImageRelease", Bound(&PluginPictureNativeImageRelease)},
    {"PluginPictureNotify", Bound(&PluginPictureNotify)},
    {"PluginPictureDrawToDC", Bound(&PluginPictureDrawToDC)},
    {nullptr, nullptr},
};
// The count includes the closing null row, so 122 stands for 121 names.
constexpr size_t kApiTableCount = sizeof(kApiTable) / sizeof(kApiTable[0]);
// Appending one name means raising this number to 123. The assertion checks only the count:
// swapping or renaming rows still compiles, so the order has to be kept by hand.
static_assert(kApiTableCount == 122, "names are appended at the end; none is moved or removed");

// Searched second, logged: the general services of the library that a
// plug-in may call directly.
const PluginApiEntry kApiTableLogged[] = {
    {"ObjectRetain", Bound(&ObjectRetain)},
    {"ObjectRelease", Bound(&ObjectRelease)},
    {"NewObject", Bound(&NewObject)},
    {"ObjectIsA", Bound(&ObjectIsA)},
    {"ClassListHead", Bound(&ClassListHead)},
    {"StringRelease", Bound(&StringRelease)},
    {"StringFromCString", Bound(&StringFromCString)},
    {"StringCompare", Bound(&StringCompare)},
    {nullptr, nullptr},
};
// Again counts the null row: eight names plus the terminator make 9.
constexpr size_t kApiTableLoggedCount = sizeof(kApiTableLogged) / sizeof(kApiTableLogged[0]);
static_assert(kApiTableLoggedCount == 9, "names are appended at the end; none is moved or removed");

// Searched only by the auxiliary lookup: host services over raw records.
const PluginApiEntry kApiTableAux[] = {
    {"ClassFindByName", Bound(&ClassFindByName)},
    {"BuiltinFunctionDeclarationAt", Bound(&BuiltinFunctionDeclarationAt)},
    {"PluginDeclarationParse", Bound(&PluginDeclarationParse)},
    {"DeclarationsEqual", Bound(&DeclarationsEqual)},
    {nullptr, nullptr},
};
// Four names and the null row.
static_assert(sizeof(kApiTableAux) / sizeof(kApiTableAux[0]) == 5);


// Linear, case-sensitive search for an exact name; the first matching row wins. The table carries
// no length, so the loop relies on the row with the null name to stop, and a table without it
// would be read past its end. A null name or a miss gives null, while a match never does, because
// a row without a function yields the stub.
void* Search(const PluginApiEntry* table, const char* name) {
  if (!name) return nullptr;
  for (; table->name; ++table)
    if (std::strcmp(table->name, name) == 0) return table->function ? table->function : kUnbound;
  return nullptr;
}

// Tells "not read yet" apart from "read and off", which g_logging alone cannot express.
bool g_logSwitchRead = false;
bool g_logging = false;
// While this is null, log lines go to standard output.
PluginLookupLogSink g_logSink = nullptr;

// Reads the environment variable once and then answers from the cached value, so changing the
// variable later has no effect until PluginLookupLogReset is called.
bool LoggingOn() {
  if (!g_logSwitchRead) {
    const char* value = std::getenv(kPluginLookupLogVariable);
    // An unset variable means off. Otherwise the text must start with a non-zero number: "1" turns
    // logging on, while "0" and "yes" leave it off because atoi gives 0 for both.
    g_logging = value && std::atoi(value) != 0;
    g_logSwitchRead = true;
  }
  return g_logging;
}

// The format must contain exactly one %s, which receives the name. Lines are cut to 511 characters
// plus the terminator. The text is a local buffer without a newline, so a sink that wants to keep
// it must copy it before returning.
void Log(const char* format, const char* name) {
  char line[512];
  // Passing null to %s is undefined behaviour, hence the substitute text.
  std::snprintf(line, sizeof line, format, name ? name : "(null)");
  if (g_logSink) {
    g_logSink(line);
  } else {
    std::printf("%s\n", line);
    // Flushed per line so that the last lookup is already visible if the plug-in crashes right
    // after it.
    std::fflush(stdout);
  }
}

}  // namespace

// These three accessors expose the static tables themselves. No count is returned, so callers must
// walk the rows until they meet a null name.
const PluginApiEntry* PluginApiTable() noexcept { return kApiTable; }
const PluginApiEntry* PluginApiTableLogged() noexcept { return kApiTableLogged; }
const PluginApiEntry* PluginApiTableAux() noexcept { return kApiTableAux; }

// A hit in the first table returns before the log switch is even consulted, and that table wins if
// a name is in both. For example, "ObjectRetain" is found in the second table and logged as
// "plug-in lookup: ObjectRetain"; a name in neither is logged as missed and gives null.
void* PluginRuntimeFunctionLookup(const char* name) noexcept {
  if (void* function = Search(kApiTable, name)) return function;
  void* function = Search(kApiTableLogged, name);
  if (LoggingOn()) Log(function ? "plug-in lookup: %s" : "plug-in lookup missed: %s", name);
  return function;
}

// Does not fall back to the other two tables and logs nothing, whether it hits or misses.
void* PluginAuxFunctionLookup(const char* name) noexcept { return Search(kApiTableAux, name); }

// Valid indexes run from 0 to kBuiltinFunctionCount - 1; others trip the check and give null. A
// row without declaration text also gives null, but quietly, so null alone does not tell a caller
// that the index was wrong.
StringRecord* BuiltinFunctionDeclarationAt(int32_t index) noexcept {
  if (index < 0 || index >= kBuiltinFunctionCount) {
    RT_CHECK_FAILED("Built-in function index out of range");
    return nullptr;
  }
  const char* text = BuiltinFunctionTable()[index].declaration;
  return text ? StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII) : nullptr;
}

// Compares parsed declarations instead of raw text, so DeclarationsEqual decides what counts as
// the same function. Each call parses the table's declarations again until one matches, so the
// cost grows with the table. Gives null for null input, for text that does not parse and when
// nothing matches.
void* BuiltinFunctionByDeclaration(const char* declaration) noexcept {
  if (!declaration) return nullptr;
  ParsedDeclaration wanted{};
  const bool parsed = PluginDeclarationParse(
      &wanted, StringMake(declaration, uint32_t(std::strlen(declaration)), Encoding::ASCII));
  void* found = nullptr;
  // The parse result sits in the loop condition, so a failed parse skips the search but still
  // reaches the release of wanted below. If a matching row has a null function, found stays null
  // and the search goes on to later rows.
  for (int32_t i = 0; parsed && !found && i < kBuiltinFunctionCount; ++i) {
    StringRecord* text = BuiltinFunctionDeclarationAt(i);
    // Rows without a declaration cannot match; skipping here is fine for cleanup because candidate
    // does not exist yet.
    if (!text) continue;
    ParsedDeclaration candidate{};
    if (PluginDeclarationParse(&candidate, text) && DeclarationsEqual(&wanted, &candidate))
      found = BuiltinFunctionTable()[i].function;
    // Runs after a match, a mismatch and a failed parse alike. The loop ends through its condition
    // and not a break, so this release is not bypassed; an early exit added above would have to
    // release both records.
    ParsedDeclarationRelease(&candidate);
  }
  ParsedDeclarationRelease(&wanted);
  return found;
}

// Passing null sends the lines back to standard output. This does not turn logging on; the
// environment variable still decides that.
void PluginLookupLogSinkSet(PluginLookupLogSink sink) noexcept { g_logSink = sink; }

// Makes the next LoggingOn call read the environment again. The sink stays installed.
void PluginLookupLogReset() noexcept {
  g_logSwitchRead = false;
  g_logging = false;
}
