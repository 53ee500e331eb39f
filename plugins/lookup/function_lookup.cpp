#include "plugins/lookup/function_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "databases/objects/database.h"
#include "plugins/declarations/declaration.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/objects/plugin_objects.h"
#include "plugins/properties/property_access.h"
#include "plugins/registration/plugin_registration.h"
#include "plugins/symbols/class_lookup.h"
#include "values/numeric/numeric_builtins.h"
#include "values/numeric/seeded_random.h"

uint32_t PluginFunctionNotAvailable() noexcept {
  RT_CHECK_FAILED("A plug-in called a run-time function that this library does not offer yet");
  return 0;
}

namespace {

template <typename F>
void* Bound(F* function) {
  return reinterpret_cast<void*>(function);
}
void* const kUnbound = reinterpret_cast<void*>(&PluginFunctionNotAvailable);

// Searched first, never logged: the host's own operations for plug-ins.
// Names of parts of the host not built yet (plug-in controls, database
// plug-ins) are present already, bound to the not-available stub.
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
    {"PluginControlPeerForward", kUnbound},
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
    {nullptr, nullptr},
};
constexpr size_t kApiTableCount = sizeof(kApiTable) / sizeof(kApiTable[0]);
static_assert(kApiTableCount == 91, "names are appended at the end; none is moved or removed");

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
static_assert(sizeof(kApiTableAux) / sizeof(kApiTableAux[0]) == 5);

// The language's built-in functions, in their fixed slot order.
const BuiltinFunctionEntry kBuiltinFunctions[] = {
    {"Function Abs(value As Double) As Double", Bound(&MathAbs)},
    {"Function Acos(value As Double) As Double", Bound(&MathACos)},
    {"Function Asin(value As Double) As Double", Bound(&MathASin)},
    {"Function Atan(value As Double) As Double", Bound(&MathATan)},
    {"Function Cos(value As Double) As Double", Bound(&MathCos)},
    {"Function Sin(value As Double) As Double", Bound(&MathSin)},
    {"Function Tan(value As Double) As Double", Bound(&MathTan)},
    {"Function Exp(value As Double) As Double", Bound(&MathExp)},
    {"Function Log(value As Double) As Double", Bound(&MathLog)},
    {"Function Sqrt(value As Double) As Double", Bound(&MathSqrt)},
    {"Function Ceil(value As Double) As Double", Bound(&MathCeil)},
    {"Function Floor(value As Double) As Double", Bound(&MathFloor)},
    {"Function Round(value As Double) As Double", Bound(&RoundHalfUp)},
    {"Function Atan2(y As Double, x As Double) As Double", Bound(&MathATan2)},
    {"Function Sign(value As Double) As Integer", Bound(&MathSign)},
    {"Function Rnd() As Double", Bound(&SeededRandomNext)},
    {"Function BitAnd(a As Int64, b As Int64) As Int64", Bound(&BitAnd64)},
    {"Function BitOr(a As Int64, b As Int64) As Int64", Bound(&BitOr64)},
    {"Function BitXor(a As Int64, b As Int64) As Int64", Bound(&BitXor64)},
    {"Function Pow(base As Double, exponent As Double) As Double", kUnbound},
    {"Function Max(a As Double, b As Double, ParamArray more As Double) As Double", kUnbound},
    {"Function Min(a As Double, b As Double, ParamArray more As Double) As Double", kUnbound},
    {"Function Abs(value As Integer) As Integer", kUnbound},
    {"Function Abs(value As Int64) As Int64", kUnbound},
    {"Function BitNot(value As Int64) As Int64", kUnbound},
    {"Function BitShiftLeft(value As Int64, count As Integer) As Int64", kUnbound},
    {"Function BitShiftRight(value As Int64, count As Integer) As Int64", kUnbound},
    {"Function Log10(value As Double) As Double", kUnbound},
    {"Function Truncate(value As Double) As Double", kUnbound},
    {"Function Pi() As Double", kUnbound},
    {"Function Uppercase(s As String) As String", kUnbound},
    {"Function Lowercase(s As String) As String", kUnbound},
    {"Function Titlecase(s As String) As String", kUnbound},
    {"Function Trim(s As String) As String", kUnbound},
    {"Function LTrim(s As String) As String", kUnbound},
    {"Function RTrim(s As String) As String", kUnbound},
    {"Function ReverseBytes(s As String) As String", kUnbound},
    {"Function Escape(s As String) As String", kUnbound},
    {"Function Unescape(s As String) As String", kUnbound},
    {"Function Len(s As String) As Integer", kUnbound},
    {"Function LenB(s As String) As Integer", kUnbound},
    {"Function Left(s As String, count As Integer) As String", kUnbound},
    {"Function Right(s As String, count As Integer) As String", kUnbound},
    {"Function Mid(s As String, start As Integer) As String", kUnbound},
    {"Function Mid(s As String, start As Integer, count As Integer) As String", kUnbound},
    {"Function LeftB(s As String, count As Integer) As String", kUnbound},
    {"Function RightB(s As String, count As Integer) As String", kUnbound},
    {"Function MidB(s As String, start As Integer, count As Integer) As String", kUnbound},
    {"Function InStr(source As String, find As String) As Integer", kUnbound},
    {"Function InStr(start As Integer, source As String, find As String) As Integer", kUnbound},
    {"Function InStrB(source As String, find As String) As Integer", kUnbound},
    {"Function InStrB(start As Integer, source As String, find As String) As Integer", kUnbound},
    {"Function Replace(source As String, old As String, new As String) As String", kUnbound},
    {"Function ReplaceAll(source As String, old As String, new As String) As String", kUnbound},
    {"Function ReplaceB(source As String, old As String, new As String) As String", kUnbound},
    {"Function ReplaceAllB(source As String, old As String, new As String) As String", kUnbound},
    {"Function NthField(source As String, separator As String, index As Integer) As String", kUnbound},
    {"Function NthFieldB(source As String, separator As String, index As Integer) As String", kUnbound},
    {"Function CountFields(source As String, separator As String) As Integer", kUnbound},
    {"Function CountFieldsB(source As String, separator As String) As Integer", kUnbound},
    {"Function Split(source As String, separator As String = \" \") As String()", kUnbound},
    {"Function SplitB(source As String, separator As String) As String()", kUnbound},
    {"Function Join(items() As String, separator As String = \" \") As String", kUnbound},
    {"Function StrComp(a As String, b As String, mode As Integer) As Integer", kUnbound},
    {"Function Asc(s As String) As Integer", kUnbound},
    {"Function AscB(s As String) As Integer", kUnbound},
    {"Function Chr(code As Integer) As String", kUnbound},
    {"Function ChrB(code As Integer) As String", kUnbound},
    {"Function Str(value As Double) As String", kUnbound},
    {"Function Str(value As Int64) As String", kUnbound},
    {"Function Format(value As Double, pattern As String) As String", kUnbound},
    {"Function Val(s As String) As Double", kUnbound},
    {"Function CDbl(s As String) As Double", kUnbound},
    {"Function CStr(value As Double) As String", kUnbound},
    {"Function Hex(value As Int64) As String", kUnbound},
    {"Function Oct(value As Int64) As String", kUnbound},
    {"Function Bin(value As Int64) As String", kUnbound},
    {"Function EncodeBase64(s As String, lineLength As Integer = 76) As String", kUnbound},
    {"Function DecodeBase64(s As String) As String", kUnbound},
    {"Function EncodeHex(s As String) As String", kUnbound},
    {"Function DecodeHex(s As String) As String", kUnbound},
    {"Function EncodeURLComponent(s As String) As String", kUnbound},
    {"Function DecodeURLComponent(s As String) As String", kUnbound},
    {"Function ConvertEncoding(s As String, encoding As TextEncoding) As String", kUnbound},
    {"Function DefineEncoding(s As String, encoding As TextEncoding) As String", kUnbound},
    {"Function Encoding(s As String) As TextEncoding", kUnbound},
    {"Function ReplaceLineEndings(source As String, ending As String) As String", kUnbound},
    {"Function EndOfLine() As String", kUnbound},
    {"Function StringFromBytes(bytes As Ptr, length As Integer) As String", kUnbound},
    {"Function Space(count As Integer) As String", kUnbound},
    {"Function StringRepeat(s As String, count As Integer) As String", kUnbound},
    {"Function StrReverse(s As String) As String", kUnbound},
    {"Function BeginsWith(s As String, prefix As String) As Boolean", kUnbound},
    {"Function EndsWith(s As String, suffix As String) As Boolean", kUnbound},
    {"Function IsNumeric(value As Variant) As Boolean", kUnbound},
    {"Function TextUppercase(t As Text) As Text", kUnbound},
    {"Function TextLowercase(t As Text) As Text", kUnbound},
    {"Function TextTitlecase(t As Text) As Text", kUnbound},
    {"Function TextTrim(t As Text) As Text", kUnbound},
    {"Function TextTrimLeft(t As Text) As Text", kUnbound},
    {"Function TextTrimRight(t As Text) As Text", kUnbound},
    {"Function TextLength(t As Text) As Integer", kUnbound},
    {"Function TextLeft(t As Text, count As Integer) As Text", kUnbound},
    {"Function TextRight(t As Text, count As Integer) As Text", kUnbound},
    {"Function TextMid(t As Text, start As Integer, count As Integer) As Text", kUnbound},
    {"Function TextIndexOf(t As Text, find As Text) As Integer", kUnbound},
    {"Function TextReplace(t As Text, old As Text, new As Text) As Text", kUnbound},
    {"Function TextReplaceAll(t As Text, old As Text, new As Text) As Text", kUnbound},
    {"Function TextSplit(t As Text, separator As Text) As Text()", kUnbound},
    {"Function TextJoin(items() As Text, separator As Text) As Text", kUnbound},
    {"Function TextCompare(a As Text, b As Text, options As Integer) As Integer", kUnbound},
    {"Function TextFromString(s As String) As Text", kUnbound},
    {"Function TextToString(t As Text) As String", kUnbound},
    {"Function TextFromUnicode(codePoint As UInt32) As Text", kUnbound},
    {"Function TextAsc(t As Text) As UInt32", kUnbound},
    {"Function CLong(value As Double) As Integer", kUnbound},
    {"Function CType(value As Variant, typeName As String) As Variant", kUnbound},
    {"Function CInt(value As Double) As Integer", kUnbound},
    {"Function DoubleFromString(s As String) As Double", kUnbound},
    {"Function DoubleToString(value As Double) As String", kUnbound},
    {"Function SingleToString(value As Single) As String", kUnbound},
    {"Function Int64FromString(s As String) As Int64", kUnbound},
    {"Function Int64ToString(value As Int64) As String", kUnbound},
    {"Function UInt64ToString(value As UInt64) As String", kUnbound},
    {"Function IntegerToHex(value As Integer) As String", kUnbound},
    {"Function CurrencyToString(value As Currency) As String", kUnbound},
    {"Function CurrencyFromString(s As String) As Currency", kUnbound},
    {"Function FormatNumber(value As Double, pattern As String, locale As Locale) As String", kUnbound},
    {"Function ParseNumber(s As String, locale As Locale) As Double", kUnbound},
    {"Function RGB(red As Integer, green As Integer, blue As Integer) As Color", kUnbound},
    {"Function RGBA(red As Integer, green As Integer, blue As Integer, alpha As Integer) As Color", kUnbound},
    {"Function HSV(hue As Double, saturation As Double, value As Double) As Color", kUnbound},
    {"Function CMY(cyan As Double, magenta As Double, yellow As Double) As Color", kUnbound},
    {"Function ColorRed(c As Color) As Integer", kUnbound},
    {"Function ColorGreen(c As Color) As Integer", kUnbound},
    {"Function ColorBlue(c As Color) As Integer", kUnbound},
    {"Function ColorAlpha(c As Color) As Integer", kUnbound},
    {"Function SelectColor(ByRef c As Color, prompt As String) As Boolean", kUnbound},
    {"Function Ticks() As Integer", kUnbound},
    {"Function Microseconds() As Double", kUnbound},
    {"Function Now() As Date", kUnbound},
    {"Function TotalSeconds() As Double", kUnbound},
    {"Function DateFromSeconds(seconds As Double) As Date", kUnbound},
    {"Function DateToSeconds(d As Date) As Double", kUnbound},
    {"Function ParseDate(s As String, ByRef d As Date) As Boolean", kUnbound},
    {"Function DateString(d As Date, style As Integer) As String", kUnbound},
    {"Function TimeString(d As Date, style As Integer) As String", kUnbound},
    {"Function TimeZoneOffset() As Double", kUnbound},
    {"Sub Sleep(milliseconds As Integer)", kUnbound},
    {"Sub DelayTicks(ticks As Integer)", kUnbound},
    {"Sub Beep()", kUnbound},
    {"Sub Quit()", kUnbound},
    {"Sub Quit(code As Integer)", kUnbound},
    {"Sub DoEvents()", kUnbound},
    {"Sub DoEvents(milliseconds As Integer)", kUnbound},
    {"Sub MsgBox(message As String)", kUnbound},
    {"Function MsgBox(message As String, buttons As Integer, title As String) As Integer", kUnbound},
    {"Function App() As Application", kUnbound},
    {"Function Screen(index As Integer) As Screen", kUnbound},
    {"Function ScreenCount() As Integer", kUnbound},
    {"Function Keyboard() As Keyboard", kUnbound},
    {"Function System() As SystemServices", kUnbound},
    {"Function Window(index As Integer) As Window", kUnbound},
    {"Function WindowCount() As Integer", kUnbound},
    {"Function MenuBar() As MenuBar", kUnbound},
    {"Function Clipboard() As Clipboard", kUnbound},
    {"Function EnvironmentVariable(name As String) As String", kUnbound},
    {"Sub EnvironmentVariableSet(name As String, value As String)", kUnbound},
    {"Function CommandLine() As String", kUnbound},
    {"Function Random() As Random", kUnbound},
    {"Function IsDebugBuild() As Boolean", kUnbound},
    {"Function TargetBits() As Integer", kUnbound},
    {"Function Version() As String", kUnbound},
    {"Function ProcessId() As Integer", kUnbound},
    {"Function Gestalt(selector As String, ByRef result As Integer) As Integer", kUnbound},
    {"Function MouseX() As Integer", kUnbound},
    {"Function MouseY() As Integer", kUnbound},
    {"Function MouseDown() As Boolean", kUnbound},
    {"Function DoubleClickTime() As Integer", kUnbound},
    {"Function KeyDown(key As Integer) As Boolean", kUnbound},
    {"Sub Speak(text As String, interrupt As Boolean = False)", kUnbound},
    {"Function SpeechAvailable() As Boolean", kUnbound},
    {"Sub ShowURL(url As String)", kUnbound},
    {"Sub DebugLog(message As String)", kUnbound},
    {"Sub Break()", kUnbound},
    {"Function GetFolderItem(path As String, mode As Integer = 0) As FolderItem", kUnbound},
    {"Function GetTemporaryFolderItem() As FolderItem", kUnbound},
    {"Function Volume(index As Integer) As FolderItem", kUnbound},
    {"Function VolumeCount() As Integer", kUnbound},
    {"Function SpecialFolder(code As Integer) As FolderItem", kUnbound},
    {"Function GetOpenFolderItem(filter As String) As FolderItem", kUnbound},
    {"Function GetSaveFolderItem(filter As String, name As String) As FolderItem", kUnbound},
    {"Function SelectFolder() As FolderItem", kUnbound},
    {"Function FolderItemFromSaveInfo(info As String) As FolderItem", kUnbound},
    {"Function OpenBinaryFile(item As FolderItem, write As Boolean) As BinaryStream", kUnbound},
    {"Function OpenTextFile(item As FolderItem) As TextInputStream", kUnbound},
    {"Function CreateTextFile(item As FolderItem) As TextOutputStream", kUnbound},
    {"Function ReadResource(type As String, id As Integer) As String", kUnbound},
    {"Function NewPicture(width As Integer, height As Integer, depth As Integer) As Picture", kUnbound},
    {"Function OpenPicture(item As FolderItem) As Picture", kUnbound},
    {"Function PictureFromData(data As String) As Picture", kUnbound},
    {"Function FontCount() As Integer", kUnbound},
    {"Function Font(index As Integer) As String", kUnbound},
    {"Function SystemFontName() As String", kUnbound},
    {"Function SmallSystemFontName() As String", kUnbound},
    {"Function UBound(items() As Variant) As Integer", kUnbound},
    {"Function Array(ParamArray items As Variant) As Variant()", kUnbound},
    {"Function VarType(value As Variant) As Integer", kUnbound},
    {"Function IsNull(value As Variant) As Boolean", kUnbound},
    {"Function Hash(value As Variant) As Integer", kUnbound},
    {"Function Dictionary() As Dictionary", kUnbound},
    {"Function NewMemoryBlock(size As Integer) As MemoryBlock", kUnbound},
    {"Function MemoryBlockFromString(s As String) As MemoryBlock", kUnbound},
    {"Function OpenDatabase(path As String) As Database", kUnbound},
    {"Function NewDatabase(engine As String) As Database", kUnbound},
    {"Function DatabaseEngineCount() As Integer", kUnbound},
    {"Function DatabaseEngineName(index As Integer) As String", kUnbound},
    {"Function SerialPortCount() As Integer", kUnbound},
    {"Function SerialPort(index As Integer) As SerialPort", kUnbound},
    {"Function NetworkInterfaceCount() As Integer", kUnbound},
    {"Function NetworkInterface(index As Integer) As NetworkInterface", kUnbound},
    {"Function LocalAddress() As String", kUnbound},
    {"Sub WakeOnLAN(address As String)", kUnbound},
    {"Function ShellExecute(command As String) As Integer", kUnbound},
    {"Function ShellResult() As String", kUnbound},
    {"Function IPCSocket() As IPCSocket", kUnbound},
    {"Function LocaleCurrent() As Locale", kUnbound},
    {"Function LocaleFromIdentifier(identifier As Text) As Locale", kUnbound},
    {"Function Translate(message As String) As String", kUnbound},
    {"Function TextEncodingFromId(id As Integer) As TextEncoding", kUnbound},
    {"Function TextEncodingFromName(name As String) As TextEncoding", kUnbound},
    {"Function SystemEncoding() As TextEncoding", kUnbound},
};
static_assert(sizeof(kBuiltinFunctions) / sizeof(kBuiltinFunctions[0]) == kBuiltinFunctionCount);

void* Search(const PluginApiEntry* table, const char* name) {
  if (!name) return nullptr;
  for (; table->name; ++table)
    if (std::strcmp(table->name, name) == 0) return table->function ? table->function : kUnbound;
  return nullptr;
}

bool g_logSwitchRead = false;
bool g_logging = false;
PluginLookupLogSink g_logSink = nullptr;

bool LoggingOn() {
  if (!g_logSwitchRead) {
    const char* value = std::getenv(kPluginLookupLogVariable);
    g_logging = value && std::atoi(value) != 0;
    g_logSwitchRead = true;
  }
  return g_logging;
}

void Log(const char* format, const char* name) {
  char line[512];
  std::snprintf(line, sizeof line, format, name ? name : "(null)");
  if (g_logSink) {
    g_logSink(line);
  } else {
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
}

}  // namespace

const PluginApiEntry* PluginApiTable() noexcept { return kApiTable; }
const PluginApiEntry* PluginApiTableLogged() noexcept { return kApiTableLogged; }
const PluginApiEntry* PluginApiTableAux() noexcept { return kApiTableAux; }
const BuiltinFunctionEntry* BuiltinFunctionTable() noexcept { return kBuiltinFunctions; }

void* PluginRuntimeFunctionLookup(const char* name) noexcept {
  if (void* function = Search(kApiTable, name)) return function;
  void* function = Search(kApiTableLogged, name);
  if (LoggingOn()) Log(function ? "plug-in lookup: %s" : "plug-in lookup missed: %s", name);
  return function;
}

void* PluginAuxFunctionLookup(const char* name) noexcept { return Search(kApiTableAux, name); }

StringRecord* BuiltinFunctionDeclarationAt(int32_t index) noexcept {
  if (index < 0 || index >= kBuiltinFunctionCount) {
    RT_CHECK_FAILED("Built-in function index out of range");
    return nullptr;
  }
  const char* text = kBuiltinFunctions[index].declaration;
  return text ? StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII) : nullptr;
}

void* BuiltinFunctionByDeclaration(const char* declaration) noexcept {
  if (!declaration) return nullptr;
  ParsedDeclaration wanted{};
  const bool parsed = PluginDeclarationParse(
      &wanted, StringMake(declaration, uint32_t(std::strlen(declaration)), Encoding::ASCII));
  void* found = nullptr;
  for (int32_t i = 0; parsed && !found && i < kBuiltinFunctionCount; ++i) {
    StringRecord* text = BuiltinFunctionDeclarationAt(i);
    if (!text) continue;
    ParsedDeclaration candidate{};
    if (PluginDeclarationParse(&candidate, text) && DeclarationsEqual(&wanted, &candidate))
      found = kBuiltinFunctions[i].function;
    ParsedDeclarationRelease(&candidate);
  }
  ParsedDeclarationRelease(&wanted);
  return found;
}

void PluginLookupLogSinkSet(PluginLookupLogSink sink) noexcept { g_logSink = sink; }

void PluginLookupLogReset() noexcept {
  g_logSwitchRead = false;
  g_logging = false;
}
