// The language's built-in functions offered to plug-ins by declaration.
//
// Each slot is the library's own implementation. Where the library's entry
// point already has the C form a declaration stands for (strings lent,
// results carrying a new reference), the slot is that entry point; where
// the entry point takes holders by address, consumes its argument or takes
// an argument plug-ins have no use for, a small adapter here gives it that
// form.
#include <cstring>

#include "core/strings/number_entries.h"
#include "core/strings/string_access.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "core/strings/string_record.h"
#include "core/strings/string_services.h"
#include "core/strings/text_record.h"
#include "files/blocks/byte_block.h"
#include "files/dialogs/file_dialog.h"
#include "files/folders/system_folder.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/items/item_stream_objects.h"
#include "files/items/temporary_item.h"
#include "files/logs/system_log.h"
#include "files/network/network_services.h"
#include "files/speech/speech_output.h"
#include "files/stream_objects/binary_stream.h"
#include "files/stream_objects/text_streams.h"
#include "files/system/launch_environment.h"
#include "files/system/network_interfaces.h"
#include "files/system/system_services.h"
#include "graphics/colours/colour_model.h"
#include "graphics/loading/picture_loading.h"
#include "graphics/objects/picture_object.h"
#include "plugins/lookup/function_lookup.h"
#include "shell/app/application.h"
#include "shell/dialogs/message_box_entries.h"
#include "shell/events/double_click.h"
#include "shell/keyboard/keyboard.h"
#include "shell/windowing/native_peer.h"
#include "shell/windowing/window_list_services.h"
#include "text/catalogues/message_catalogue.h"
#include "text/compare/text_compare.h"
#include "text/dates/date_text.h"
#include "text/encodings/text_encoding_object.h"
#include "text/encodings/text_encoding_query.h"
#include "text/entries/text_entries.h"
#include "text/hash/text_hash.h"
#include "text/line_endings/line_endings.h"
#include "text/locales/locale.h"
#include "text/numbers/string_number_entries.h"
#include "text/records/text_conversions.h"
#include "text/records/text_length.h"
#include "values/arrays/array.h"
#include "values/arrays/string_entries.h"
#include "values/numeric/numeric_builtins.h"
#include "values/numeric/seeded_random.h"
#include "values/text/text_array_entries.h"
#include "values/variants/variant.h"
#include "values/variants/variant_text_entries.h"

namespace {

// Turns a function into the untyped address that a table slot holds. F is deduced from each &Name,
// so no slot needs a cast of its own. The deduction needs a single function behind the name, so
// every adapter has a C++ name of its own even where plug-ins see one name with several
// signatures. Nothing compares the function's type with the declaration beside it: a changed
// parameter or result still compiles, and a plug-in would then call through the wrong form. The
// declaration text and the function have to be changed together.
template <typename F>
void* Bound(F* function) {
  return reinterpret_cast<void*>(function);
}

// The holder entry points borrow the holder they are given: a lent record
// in a local holder serves them.
struct Held {
  // Borrowed: the struct takes no reference and has no destructor. The caller's record has to
  // outlive it, which holds because each Held is a local of one adapter call.
  StringRecord* record;
  explicit Held(StringRecord* lent) : record(lent) {}
  // Makes &h yield the address of the member, so that calls read as they would with a real holder.
  // An entry point that stored a new record there would change this local copy alone, and nobody
  // would release the record. A Held therefore serves for arguments that are read, while results
  // go to a plain StringRecord* such as out.
  StringRecord** operator&() { return &record; }
};
// The same for texts, needed by LocaleFromIdentifier and TextEncodingFromName. The other text
// adapters pass the TextRecord* itself.
struct HeldText {
  TextRecord* record;
  explicit HeldText(TextRecord* lent) : record(lent) {}
  TextRecord** operator&() { return &record; }
};
// A reference of its own for an entry point that takes its argument by value.
StringRecord* Given(StringRecord* lent) {
  // Null is the empty string and has no count to raise, so it passes through. Otherwise the count
  // goes up by one and the consuming entry point gives that one back: a string lent with a count
  // of 1 goes to 2 and returns to 1. Without this, the entry point would release the reference
  // that the plug-in still owns. Used with an entry point that merely borrows, it would leave the
  // count one too high, so each adapter has to pick between Given and Held by what its entry point
  // does.
  if (lent) StringRetainRecord(lent);
  return lent;
}

// ---- Strings ----------------------------------------------------------------------

int32_t InStr(StringRecordRef source, StringRecordRef find) noexcept {
  // The fixed 1 starts the search at the first character. The three-argument InStr of the table,
  // where the plug-in names the start, is a slot of its own and goes to StringFindCharsEntry.
  return StringFindCharsSourceFirst(source, 1, find);
}
int32_t InStrB(StringRecordRef source, StringRecordRef find) noexcept {
  // Searches bytes where InStr searches characters. In the UTF-8 string "é=" the equals sign is
  // character 2 but byte 3, because é takes two bytes.
  return StringFindBytesSourceFirst(source, 1, find);
}
int32_t AscB(StringRecordRef s) noexcept {
  Held h(s);
  // The length test keeps StringByteAt from being asked for a byte that an empty string does not
  // have; such a string gives 0. A string that starts with a zero byte gives 0 as well, so a
  // plug-in that must tell the two apart asks LenB. For "A" the result is 65.
  return StringLength(&h) ? StringByteAt(&h, 0) : 0;
}
StringRecord* Chr(int32_t code) noexcept {
  StringRecord* out = nullptr;
  // The code goes on as unsigned, so a negative one arrives as a large value: -1 becomes
  // 4294967295, far above the last Unicode code point, 0x10FFFF. If nothing is stored in out, it
  // stays null, which plug-ins read as the empty string.
  StringFromCodePoint(&out, uint32_t(code));
  return out;
}
// Compare and CompareCase settle the treatment of letter case by the entry point they call, where
// StrComp in the table leaves the choice to a mode argument.
int32_t Compare(StringRecordRef a, StringRecordRef b) noexcept {
  Held x(a), y(b);
  return StringCompare(&x, &y);
}
int32_t CompareCase(StringRecordRef a, StringRecordRef b) noexcept {
  Held x(a), y(b);
  return StringCompareCaseSensitive(&x, &y);
}
RtBool IsASCII(StringRecordRef s) noexcept {
  Held h(s);
  return StringIsASCII(&h);
}
StringRecord* EncodeURLComponent(StringRecordRef s) noexcept {
  StringRecord* out = nullptr;
  // The encoder consumes its source, hence Given. The new record arrives in out, and its one
  // reference passes to the plug-in with the return. The result parameter comes first here, while
  // StringToUTF8 below takes it last.
  StringPercentEncode(&out, Given(s), 0);
  return out;
}
StringRecord* DecodeURLComponent(StringRecordRef s) noexcept {
  StringRecord* out = nullptr;
  // The declaration has no encoding argument, so the decoded bytes are taken as UTF-8. For example
  // "%C3%A9" stands for the two bytes C3 and A9, which together are the one character é.
  StringPercentDecode(&out, Encoding::UTF8, Given(s));
  return out;
}
StringRecord* ConvertEncoding(StringRecordRef s, uint32_t encoding) noexcept {
  StringRecord* out = nullptr;
  // The UInt32 is the TextEncoding value itself, the same number that EncodingOf reports. A
  // plug-in can thus write ConvertEncoding(a, Encoding(b)) to bring a into the encoding of b.
  StringConvertEncoding(&out, TextEncoding(encoding), Given(s));
  return out;
}
uint32_t EncodingOf(StringRecordRef s) noexcept {
  Held h(s);
  return uint32_t(StringEncodingOf(&h));
}
StringRecord* ToUTF8(StringRecordRef s) noexcept {
  Held h(s);
  StringRecord* out = nullptr;
  // The source is borrowed here, so a Held is enough and no reference has to be taken, unlike in
  // ConvertEncoding.
  StringToUTF8(&h, &out);
  return out;
}
StringRecord* ReplaceLineEndings(StringRecordRef s, StringRecordRef ending) noexcept {
  Held x(s), y(ending);
  return LineEndingsConvert(&x, &y);
}
int32_t NumericKind(StringRecordRef s) noexcept {
  Held h(s);
  // The test yields a kind, not a plain yes or no. It has no slot of its own and reaches plug-ins
  // through IsNumeric.
  return NumericLiteralTest(&h);
}
// Every kind other than 0 counts as numeric. The comparison also brings the result into Boolean
// form: a kind of 2 has to leave as 1.
RtBool IsNumeric(StringRecordRef s) noexcept { return NumericKind(s) != 0; }
StringRecord* SystemErrorText(int32_t code) noexcept {
  StringRecord* out = nullptr;
  // Reinterprets the signed Integer as unsigned, so a code that a plug-in holds as a negative
  // number keeps its bits: -2147024894 goes on as 0x80070002.
  Win32ErrorText(&out, uint32_t(code));
  return out;
}
StringRecord* Translate(StringRecordRef message) noexcept {
  // The message is both key and fallback, so a lookup that finds no translation has the message
  // itself to return. Both holders may share one record because neither takes or releases a
  // reference. The third holder is null, as the declaration has no argument for it.
  Held key(message), fallback(message), tag(nullptr);
  return LocalizedStringLookup(&key, &fallback, &tag);
}

// ---- Numbers ----------------------------------------------------------------------

double Val(StringRecordRef s) noexcept {
  Held h(s);
  // The Double is the sole result, with no error beside it. A plug-in that has to tell a bad text
  // from a number asks IsNumeric first.
  return StringToDoubleEntry(&h);
}
// Differs from Val in the entry point alone: this one goes by the locale, so a text such as "1,5"
// from a user with a decimal comma belongs here.
double CDbl(StringRecordRef s) noexcept {
  Held h(s);
  return StringToDoubleLocale(&h);
}
// Whole numbers have a conversion of their own because a Double holds them exactly only up to
// 2^53: 9007199254740993 would come back from a Double as 9007199254740992.
int64_t Int64FromString(StringRecordRef s) noexcept {
  Held h(s);
  return StringToInt64(&h);
}
StringRecord* Format(double value, StringRecordRef pattern) noexcept {
  Held h(pattern);
  // Only the pattern is a string and needs a holder. The last argument is not offered by the
  // declaration, so plug-ins get the same fixed value each time.
  return DoubleToStringFormatted(value, &h, 1);
}

// ---- Text -------------------------------------------------------------------------

TextRecord* TextUppercase(TextRecord* t) noexcept { return TextCaseMapAEntry(t, nullptr); }
// The null at the end, here and in the text adapters down to TextEndsWithCase, fills a parameter
// that the declarations leave out. The record is passed on as it is, without a holder or an added
// reference.
TextRecord* TextLowercase(TextRecord* t) noexcept { return TextCaseMapBEntry(t, nullptr); }
TextRecord* TextTitlecase(TextRecord* t) noexcept { return TextTitleCaseEntry(t, nullptr); }
// Arguments keep the declaration's order: text, old, new, case rule. The old and the new text have
// one type, so a swap would compile and replace the wrong way round.
TextRecord* TextReplaceCase(TextRecord* t, TextRecord* find, TextRecord* replacement,
                        RtBool caseSensitive) noexcept {
  return TextReplaceEntry(t, find, replacement, caseSensitive, nullptr);
}
// The entry point cannot stand in the table itself: a plug-in calling it by the four-argument
// declaration would leave the fifth parameter undefined.
TextRecord* TextReplaceAllCase(TextRecord* t, TextRecord* find, TextRecord* replacement,
                           RtBool caseSensitive) noexcept {
  return TextReplaceAllEntry(t, find, replacement, caseSensitive, nullptr);
}
RuntimeArray* TextSplitCase(TextRecord* t, TextRecord* separator, RtBool caseSensitive) noexcept {
  return TextSplitEntry(t, separator, caseSensitive, nullptr);
}
// With caseSensitive 0 the text "Readme" begins with "READ"; with 1 it does not.
RtBool TextBeginsWithCase(TextRecord* t, TextRecord* prefix, RtBool caseSensitive) noexcept {
  return TextBeginsWithEntry(t, prefix, caseSensitive, nullptr);
}
// The same rule at the other end: "a.txt" ends with ".TXT" only when caseSensitive is 0.
RtBool TextEndsWithCase(TextRecord* t, TextRecord* suffix, RtBool caseSensitive) noexcept {
  return TextEndsWithEntry(t, suffix, caseSensitive, nullptr);
}
RuntimeObject* LocaleFromIdentifier(TextRecord* identifier) noexcept {
  HeldText h(identifier);
  return LocaleObjectFromIdentifier(&h);
}
// Gives an encoding object for a Text that it borrows, while EncodingFromName below gives the bare
// number for a String and has to hand over a reference.
RuntimeObject* TextEncodingFromName(TextRecord* name) noexcept {
  HeldText h(name);
  return TextEncodingObjectFromName(&h);
}
uint32_t EncodingFromName(StringRecordRef name) noexcept {
  // The query consumes the name, hence Given. The UInt32 it returns is of the same form as the
  // encoding argument of ConvertEncoding.
  return TextEncodingNameQuery(Given(name));
}

// ---- Dates ------------------------------------------------------------------------

RuntimeObject* DateFromSQL(StringRecordRef s) noexcept { return DateFromSqlStyleText(Given(s)); }
// The second argument is the declaration's ByRef parameter: the address of the plug-in's own
// variable. It goes straight to DateFromString, which reports success in the Boolean. The adapter
// neither reads nor writes the variable, so what becomes of an object already held there is
// settled by that entry point.
RtBool ParseDate(StringRecordRef s, RuntimeObject** date) noexcept {
  Held h(s);
  return DateFromString(&h, date);
}

// ---- System, application and windows ----------------------------------------------

RtBool KeyDown(int32_t code) noexcept { return KeyDownNow(0, code); }
// The fixed argument, here and in ControlKey, is one that the declarations do not offer. Unlike
// KeyDown, neither takes a key code from the plug-in.
RtBool ShiftKey() noexcept { return ShiftKeyDown(1); }
RtBool ControlKey() noexcept { return ControlKeyDown(1); }
StringRecord* EnvironmentVariable(StringRecordRef name) noexcept {
  Held h(name);
  return EnvironmentVariableGet(&h);
}
// The C++ name differs from the plug-in's because EnvironmentVariableSet is already the library's
// function; the table offers this adapter under that name.
void EnvironmentVariableAssign(StringRecordRef name, StringRecordRef value) noexcept {
  Held n(name), v(value);
  EnvironmentVariableSet(&n, &v);
}
void SleepFor(int32_t milliseconds) noexcept { AppSleepCurrentThread(nullptr, milliseconds); }
// Shares its entry point with DoEventsFor and differs in the second argument: -1 when the plug-in
// names no time, otherwise its milliseconds. A plug-in that passes -1 to the second form therefore
// makes the same call as this one. Plug-ins see one name, DoEvents, with two signatures.
void DoEvents() noexcept { ProcessEventsEntry(0, -1); }
void DoEventsFor(int32_t milliseconds) noexcept { ProcessEventsEntry(0, milliseconds); }
void MsgBox(StringRecordRef message) noexcept {
  Held h(message);
  MessageBoxEntry(&h);
}
int32_t MsgBoxWithButtons(StringRecordRef message, int32_t buttons, StringRecordRef title) noexcept {
  Held m(message), t(title);
  return MessageBoxWithButtonsEntry(&m, buttons, &t);
}
// Gives null when there is no application object or it has no menu bar.
RuntimeObject* MenuBar() noexcept {
  // This reference is the adapter's own and is released below. In the App slot of the table the
  // same function passes its reference on to the plug-in.
  RuntimeObject* app = AppObjectGet();
  RuntimeObject* bar = app ? AppMenuBarGet(app) : nullptr;
  // The bar is only lent by the application, so the plug-in needs a reference of its own. It is
  // taken before the application is released: if that release dropped the last reference, the bar
  // could go with it.
  if (bar) ObjectRetain(bar);
  if (app) ObjectRelease(app);
  return bar;
}
// This entry point consumes the name, hence Given, whereas the one behind EnvironmentVariable
// borrows its name through a Held.
StringRecord* VersionInfo(StringRecordRef name) noexcept { return AppVersionInfoString(Given(name)); }
void DebugLog(StringRecordRef message) noexcept {
  Held h(message);
  DebugLogWrite(&h);
}
void SystemLog(int32_t level, StringRecordRef message) noexcept {
  Held h(message);
  SystemLogWrite(level, &h);
}
int32_t LaunchDocument(StringRecordRef path) noexcept {
  Held h(path);
  return int32_t(DocumentLaunch(&h));
}
StringRecord* HostAddressOf(StringRecordRef name) noexcept {
  Held h(name);
  return HostNameToAddressText(&h);
}
void ClipboardSetText(StringRecordRef text) noexcept {
  Held h(text);
  // Receives a new UTF-16 record that belongs to this function. It is released at the end and not
  // sooner, because ClipboardTextSet is given a pointer into its bytes.
  StringRecord* units = nullptr;
  StringToUTF16(&h, &units);
  // Half the byte length is the number of UTF-16 units, not of characters. "Hi" is 4 bytes and so
  // 2 units, and a single emoji beyond U+FFFF is 4 bytes and 2 units as well. When the conversion
  // leaves null there are no bytes to point at, so the clipboard gets an empty text of length 0
  // and loses its former one.
  if (units)
    ClipboardTextSet(reinterpret_cast<const char16_t*>(StringBytes(units)),
                     int32_t(StringByteLength(units) / 2));
  else
    ClipboardTextSet(u"", 0);
  StringRelease(units);
}
// Brings the answer into the full-word 1 or 0 that the table promises for a Boolean.
RtBool ClipboardHasTextNow() noexcept { return ClipboardHasText() ? 1 : 0; }

// ---- Files, streams and memory blocks ----------------------------------------------

RuntimeObject* GetFolderItem(StringRecordRef path) noexcept {
  // Works in two steps: FileItemFromPath consumes the path and makes the internal item, then
  // FileItemObjectWrap makes the object that plug-ins work with. The next three adapters end in
  // the same wrapping. The item is passed on untested, so what a path without an item gives is
  // decided by the wrapper.
  return FileItemObjectWrap(FileItemFromPath(Given(path)));
}
RuntimeObject* GetRelativeFolderItem(StringRecordRef path) noexcept {
  return FileItemObjectWrap(FileItemFromAppRelativePath(Given(path)));
}
RuntimeObject* FolderItemFromSaveInfo(StringRecordRef info) noexcept {
  return FileItemObjectWrap(FileItemFromSaveInfo(Given(info)));
}
RuntimeObject* SpecialFolder(int32_t code) noexcept {
  // A number needs neither holder nor reference, so the code goes on as it came. The adapter
  // exists for the wrapping alone.
  return FileItemObjectWrap(SpecialFolderItemGet(code));
}
RuntimeObject* FolderItemChild(RuntimeObject* folder, StringRecordRef name) noexcept {
  Held h(name);
  // The folder is already an object and so is the result, hence no wrapping here. The last
  // argument is fixed because the declaration does not offer it.
  return ItemObjectChild(folder, &h, 1);
}
// Needs an adapter for the type string. OpenBinaryFile takes an object and a Boolean, which
// already have the C form, so its slot is the entry point itself.
RuntimeObject* CreateBinaryFile(RuntimeObject* item, StringRecordRef type) noexcept {
  Held h(type);
  return ItemObjectCreateBinary(item, &h);
}
RuntimeObject* GetOpenFolderItem(StringRecordRef filter) noexcept {
  Held h(filter);
  return FileDialogShowOpen(&h);
}
// The filter comes before the name in the declaration and in the call. Both are strings, so the
// compiler would not notice a swap.
RuntimeObject* GetSaveFolderItem(StringRecordRef filter, StringRecordRef name) noexcept {
  Held f(filter), n(name);
  return FileDialogShowSave(&f, &n);
}
// The null, here and in ReadAll, ReadCount and BinaryRead, fills a parameter that the declarations
// leave out. The reads of one stream share its position: ReadAll after ReadLine gives what follows
// that line.
StringRecord* ReadLine(TextInputStream* stream) noexcept {
  return TextInputStreamReadLine(stream, nullptr);
}
StringRecord* ReadAll(TextInputStream* stream) noexcept {
  return TextInputStreamReadAll(stream, nullptr);
}
// Plug-ins see this as Read, a name shared with BinaryRead; the stream type in the declaration
// tells the two slots apart.
StringRecord* ReadCount(TextInputStream* stream, int32_t count) noexcept {
  return TextInputStreamRead(stream, count, nullptr);
}
void Write(TextOutputStream* stream, StringRecordRef text) noexcept {
  Held h(text);
  TextOutputStreamWrite(stream, &h);
}
void WriteLine(TextOutputStream* stream, StringRecordRef text) noexcept {
  Held h(text);
  TextOutputStreamWriteLine(stream, &h);
}
StringRecord* BinaryRead(BinaryStream* stream, int32_t count) noexcept {
  return BinaryStreamReadString(stream, count, nullptr);
}
// Plug-ins see this as Write, like the adapter for text output. The slot's bare address carries no
// type, so a plug-in has to pick the declaration that matches its stream.
void BinaryWrite(BinaryStream* stream, StringRecordRef text) noexcept {
  Held h(text);
  BinaryStreamWriteString(stream, &h);
}
ByteBlock* MemoryBlockFromString(StringRecordRef s) noexcept {
  // The block is made first and filled second. If it cannot be made, the string is left alone and
  // null comes back. An empty string still gives a block, not null, because only the block is
  // tested.
  ByteBlock* block = ByteBlockNew(0, 1);
  Held h(s);
  if (block) ByteBlockFromString(block, &h);
  return block;
}
RuntimeObject* PictureFromFile(RuntimeObject* item) noexcept { return PictureOpen(item, 0); }

// ---- Variants ---------------------------------------------------------------------

void Speak(StringRecordRef text, RtBool interrupt) noexcept {
  // SpeakText takes a Variant, so the lent string is wrapped for the call. The Variant belongs to
  // this function and is released once SpeakText returns; without that, each call would leave one
  // behind.
  VariantValue value = VariantFromString(text);
  SpeakText(value, interrupt);
  VariantRelease(value);
}

}  // namespace

// The slots, in their fixed order. Strings and texts are lent (null is the
// empty one) and come back as new references, as objects, arrays and
// memory blocks do; Booleans are full words; Color is 0xTTRRGGBB.
const BuiltinFunctionEntry kBuiltinFunctions[] = {
    // Mathematics.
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
    {"Function Max(a As Double, b As Double, ParamArray more As Double) As Double", Bound(&MathMax)},
    {"Function Min(a As Double, b As Double, ParamArray more As Double) As Double", Bound(&MathMin)},
    {"Function RandomSeed(seed As Double) As Double", Bound(&SeededRandomSeedSet)},
    {"Function RandomInteger() As Integer", Bound(&RandomInteger)},
    // Strings.
    {"Function Uppercase(s As String) As String", Bound(&StringCaseMapAEntry)},
    {"Function Lowercase(s As String) As String", Bound(&StringCaseMapBEntry)},
    {"Function Trim(s As String) As String", Bound(&StringTrimEntry)},
    {"Function LTrim(s As String) As String", Bound(&StringTrimLeftEntry)},
    {"Function RTrim(s As String) As String", Bound(&StringTrimRightEntry)},
    {"Function Len(s As String) As Integer", Bound(&StringCharCountEntry)},
    {"Function LenB(s As String) As Integer", Bound(&StringByteCountEntry)},
    {"Function Left(s As String, count As Integer) As String", Bound(&StringLeftCharsEntry)},
    {"Function Right(s As String, count As Integer) As String", Bound(&StringRightCharsEntry)},
    {"Function Mid(s As String, start As Integer) As String", Bound(&StringCharsFromEntry)},
    {"Function Mid(s As String, start As Integer, count As Integer) As String",
     Bound(&StringCharsMidEntry)},
    {"Function LeftB(s As String, count As Integer) As String", Bound(&StringLeftBytesEntry)},
    {"Function RightB(s As String, count As Integer) As String", Bound(&StringRightBytesEntry)},
    {"Function MidB(s As String, start As Integer, count As Integer) As String",
     Bound(&StringBytesMidEntry)},
    {"Function InStr(source As String, find As String) As Integer", Bound(&InStr)},
    {"Function InStr(start As Integer, source As String, find As String) As Integer",
     Bound(&StringFindCharsEntry)},
    {"Function InStrB(source As String, find As String) As Integer", Bound(&InStrB)},
    {"Function InStrB(start As Integer, source As String, find As String) As Integer",
     Bound(&StringFindBytesEntry)},
    {"Function Replace(source As String, old As String, new As String) As String",
     Bound(&StringReplaceFirstEntry)},
    {"Function ReplaceAll(source As String, old As String, new As String) As String",
     Bound(&StringReplaceAllEntry)},
    {"Function ReplaceB(source As String, old As String, new As String) As String",
     Bound(&StringReplaceFirstBytesEntry)},
    {"Function ReplaceAllB(source As String, old As String, new As String) As String",
     Bound(&StringReplaceAllBytesEntry)},
    {"Function NthField(source As String, separator As String, index As Integer) As String",
     Bound(&StringNthFieldEntry)},
    {"Function NthFieldB(source As String, separator As String, index As Integer) As String",
     Bound(&StringNthFieldBytesEntry)},
    {"Function CountFields(source As String, separator As String) As Integer",
     Bound(&StringFieldCountEntry)},
    {"Function CountFieldsB(source As String, separator As String) As Integer",
     Bound(&StringFieldCountBytesEntry)},
    {"Function Split(source As String, separator As String) As String()",
     Bound(&StringSplitToArrayEntry)},
    {"Function SplitB(source As String, separator As String) As String()",
     Bound(&StringSplitBytesToArrayEntry)},
    {"Function Join(items() As String, separator As String) As String", Bound(&StringJoinEntry)},
    {"Function StrComp(a As String, b As String, mode As Integer) As Integer",
     Bound(&StringCompareEntry)},
    {"Function Compare(a As String, b As String) As Integer", Bound(&Compare)},
    {"Function CompareCase(a As String, b As String) As Integer", Bound(&CompareCase)},
    {"Function Asc(s As String) As Integer", Bound(&StringFirstCharCodeEntry)},
    {"Function AscB(s As String) As Integer", Bound(&AscB)},
    {"Function Chr(code As Integer) As String", Bound(&Chr)},
    {"Function ChrB(code As Integer) As String", Bound(&StringFromByteCodeEntry)},
    {"Function IsASCII(s As String) As Boolean", Bound(&IsASCII)},
    {"Function IsNumeric(s As String) As Boolean", Bound(&IsNumeric)},
    {"Function EncodeURLComponent(s As String) As String", Bound(&EncodeURLComponent)},
    {"Function DecodeURLComponent(s As String) As String", Bound(&DecodeURLComponent)},
    {"Function ConvertEncoding(s As String, encoding As UInt32) As String", Bound(&ConvertEncoding)},
    {"Function Encoding(s As String) As UInt32", Bound(&EncodingOf)},
    {"Function ConvertToUTF8(s As String) As String", Bound(&ToUTF8)},
    {"Function ReplaceLineEndings(source As String, ending As String) As String",
     Bound(&ReplaceLineEndings)},
    {"Function EndOfLine() As String", Bound(&LineEndingDefault)},
    {"Function SystemErrorText(code As Integer) As String", Bound(&SystemErrorText)},
    {"Function Translate(message As String) As String", Bound(&Translate)},
    // Numbers and their texts.
    {"Function Str(value As Double) As String", Bound(&DoubleToStringEntry)},
    {"Function Str(value As Integer) As String", Bound(&Int32ToStringEntry)},
    {"Function Str(value As Int64) As String", Bound(&Int64ToStringEntry)},
    {"Function Str(value As UInt64) As String", Bound(&UInt64ToStringEntry)},
    {"Function CStr(value As Double) As String", Bound(&DoubleToLocaleString)},
    {"Function Format(value As Double, pattern As String) As String", Bound(&Format)},
    {"Function Val(s As String) As Double", Bound(&Val)},
    {"Function CDbl(s As String) As Double", Bound(&CDbl)},
    {"Function Int64FromString(s As String) As Int64", Bound(&Int64FromString)},
    {"Function CurrencyToString(tenThousandths As Int64) As String", Bound(&CurrencyToString)},
    {"Function Hex(value As Integer) As String", Bound(&Int32ToHexString)},
    {"Function Oct(value As Integer) As String", Bound(&Int32ToOctalString)},
    {"Function Bin(value As Integer) As String", Bound(&Int32ToBinaryString)},
    {"Function Hex(value As UInt32) As String", Bound(&UInt32ToHexString)},
    {"Function Hex(value As Int64) As String", Bound(&Int64ToHexString)},
    // Text.
    {"Function TextUppercase(t As Text) As Text", Bound(&TextUppercase)},
    {"Function TextLowercase(t As Text) As Text", Bound(&TextLowercase)},
    {"Function TextTitlecase(t As Text) As Text", Bound(&TextTitlecase)},
    {"Function TextTrim(t As Text) As Text", Bound(&TextTrimEntry)},
    {"Function TextTrimLeft(t As Text) As Text", Bound(&TextTrimLeftEntry)},
    {"Function TextTrimRight(t As Text) As Text", Bound(&TextTrimRightEntry)},
    {"Function TextLength(t As Text) As Integer", Bound(&TextLength)},
    {"Function TextLeft(t As Text, count As Integer) As Text", Bound(&TextLeftEntry)},
    {"Function TextRight(t As Text, count As Integer) As Text", Bound(&TextRightEntry)},
    {"Function TextMid(t As Text, start As Integer) As Text", Bound(&TextMidToEndEntry)},
    {"Function TextMid(t As Text, start As Integer, count As Integer) As Text",
     Bound(&TextMidEntry)},
    {"Function TextIndexOf(t As Text, find As Text, start As Integer) As Integer",
     Bound(&TextIndexOfEntry)},
    {"Function TextReplace(t As Text, old As Text, new As Text, caseSensitive As Boolean) As Text",
     Bound(&TextReplaceCase)},
    {"Function TextReplaceAll(t As Text, old As Text, new As Text, caseSensitive As Boolean) As "
     "Text",
     Bound(&TextReplaceAllCase)},
    {"Function TextSplit(t As Text, separator As Text, caseSensitive As Boolean) As Text()",
     Bound(&TextSplitCase)},
    {"Function TextCharacters(t As Text) As Text()", Bound(&TextCharacters)},
    {"Function TextJoin(items() As Text, separator As Text) As Text", Bound(&TextJoinEntry)},
    {"Function TextConcat(a As Text, b As Text) As Text", Bound(&TextConcatEntry)},
    {"Function TextCompare(a As Text, b As Text) As Integer", Bound(&TextCompare)},
    {"Function TextEquals(a As Text, b As Text) As Boolean", Bound(&TextEqualsEntry)},
    {"Function TextBeginsWith(t As Text, prefix As Text, caseSensitive As Boolean) As Boolean",
     Bound(&TextBeginsWithCase)},
    {"Function TextEndsWith(t As Text, suffix As Text, caseSensitive As Boolean) As Boolean",
     Bound(&TextEndsWithCase)},
    {"Function TextFromString(s As String) As Text", Bound(&TextFromStringByEncoding)},
    {"Function TextToString(t As Text) As String", Bound(&TextToString)},
    {"Function TextFromUnicode(codePoint As Integer) As Text", Bound(&TextFromCodePoint)},
    {"Function TextAsc(t As Text) As Integer", Bound(&TextFirstCodePoint)},
    // Colours.
    {"Function RGB(red As Integer, green As Integer, blue As Integer) As Color", Bound(&ColourRGB)},
    {"Function RGBA(red As Integer, green As Integer, blue As Integer, transparency As Integer) As "
     "Color",
     Bound(&ColourRGBA)},
    {"Function HSV(hue As Double, saturation As Double, value As Double) As Color",
     Bound(&ColourHSV)},
    {"Function CMY(cyan As Double, magenta As Double, yellow As Double) As Color",
     Bound(&ColourCMY)},
    {"Function ColorRed(c As Color) As Integer", Bound(&ColourRedGet)},
    {"Function ColorGreen(c As Color) As Integer", Bound(&ColourGreenGet)},
    {"Function ColorBlue(c As Color) As Integer", Bound(&ColourBlueGet)},
    {"Function ColorHue(c As Color) As Double", Bound(&ColourHue)},
    {"Function ColorSaturation(c As Color) As Double", Bound(&ColourSaturation)},
    {"Function ColorValue(c As Color) As Double", Bound(&ColourValue)},
    {"Function ColorCyan(c As Color) As Double", Bound(&ColourCyan)},
    {"Function ColorMagenta(c As Color) As Double", Bound(&ColourMagenta)},
    {"Function ColorYellow(c As Color) As Double", Bound(&ColourYellow)},
    {"Function FrameColor() As Color", Bound(&SystemColourWindowFrame)},
    {"Function HighlightColor() As Color", Bound(&SystemColourHighlight)},
    {"Function FillColor() As Color", Bound(&SystemColourButtonFace)},
    {"Function DarkBevelColor() As Color", Bound(&SystemColourButtonShadow)},
    {"Function DisabledTextColor() As Color", Bound(&SystemColourGrayText)},
    {"Function TextColor() As Color", Bound(&SystemColourButtonText)},
    {"Function LightBevelColor() As Color", Bound(&SystemColourButtonHighlight)},
    // Dates and time.
    {"Function Ticks() As Integer", Bound(&TicksGet)},
    {"Function Microseconds() As Double", Bound(&MicrosecondsGet)},
    {"Function DateFromComponents(year As Integer, month As Integer, day As Integer, hour As "
     "Integer, minute As Integer, second As Integer) As Date",
     Bound(&DateFromComponents)},
    {"Function DateTotalSeconds(d As Date) As Double", Bound(&DateTotalSeconds)},
    {"Function DateGMTOffset(d As Date) As Double", Bound(&DateGmtOffset)},
    {"Function DateComponent(d As Date, index As Integer) As Integer", Bound(&DateComponentGet)},
    {"Function DateText(d As Date, kind As Integer) As String", Bound(&DateText)},
    {"Function DateSQLDate(d As Date) As String", Bound(&DateSqlDateText)},
    {"Function DateSQLDateTime(d As Date) As String", Bound(&DateFormatSqlStyle)},
    {"Function DateFromSQL(s As String) As Date", Bound(&DateFromSQL)},
    {"Function ParseDate(s As String, ByRef d As Date) As Boolean", Bound(&ParseDate)},
    {"Function DateCompare(a As Date, b As Date) As Integer", Bound(&DateCompare)},
    // The system and the user.
    {"Sub Beep()", Bound(&SystemBeep)},
    {"Function MouseX() As Integer", Bound(&MouseX)},
    {"Function MouseY() As Integer", Bound(&MouseY)},
    {"Function MouseDown() As Boolean", Bound(&MouseButtonDown)},
    {"Function DoubleClickTime() As Integer", Bound(&DoubleClickTicks)},
    {"Function KeyDown(code As Integer) As Boolean", Bound(&KeyDown)},
    {"Function ShiftKey() As Boolean", Bound(&ShiftKey)},
    {"Function ControlKey() As Boolean", Bound(&ControlKey)},
    {"Function UserCancelled() As Boolean", Bound(&EscapeKeyDown)},
    {"Function KeyName(code As Integer) As String", Bound(&KeyNameLookup)},
    {"Function Keyboard() As Keyboard", Bound(&KeyboardObjectNew)},
    {"Function EnvironmentVariable(name As String) As String", Bound(&EnvironmentVariable)},
    {"Sub EnvironmentVariableSet(name As String, value As String)",
     Bound(&EnvironmentVariableAssign)},
    {"Function CommandLine() As String", Bound(&CommandLineGet)},
    {"Function System() As SystemServices", Bound(&SystemObjectGet)},
    {"Function NetworkAvailable() As Boolean", Bound(&NetworkAvailable)},
    {"Function HostNameToAddress(name As String) As String", Bound(&HostAddressOf)},
    {"Function NetworkInterfaceCount() As Integer", Bound(&NetworkInterfaceCount)},
    {"Function NetworkInterface(index As Integer) As NetworkInterface",
     Bound(&NetworkInterfaceGet)},
    {"Function LaunchDocument(path As String) As Integer", Bound(&LaunchDocument)},
    {"Sub Speak(text As String, interrupt As Boolean)", Bound(&Speak)},
    {"Sub DebugLog(message As String)", Bound(&DebugLog)},
    {"Sub SystemLog(level As Integer, message As String)", Bound(&SystemLog)},
    {"Function ClipboardHasText() As Boolean", Bound(&ClipboardHasTextNow)},
    {"Sub ClipboardSetText(text As String)", Bound(&ClipboardSetText)},
    // The application and its windows.
    {"Function App() As Application", Bound(&AppObjectGet)},
    {"Function MenuBar() As MenuBar", Bound(&MenuBar)},
    {"Function WindowCount() As Integer", Bound(&NativeWindowCountOpen)},
    {"Function Window(index As Integer) As Window", Bound(&NativeWindowNth)},
    {"Function Quit() As Boolean", Bound(&AppQuit)},
    {"Function CloseAllWindows() As Boolean", Bound(&AppCloseAllWindows)},
    {"Sub Sleep(milliseconds As Integer)", Bound(&SleepFor)},
    {"Sub DoEvents()", Bound(&DoEvents)},
    {"Sub DoEvents(milliseconds As Integer)", Bound(&DoEventsFor)},
    {"Sub MsgBox(message As String)", Bound(&MsgBox)},
    {"Function MsgBox(message As String, buttons As Integer, title As String) As Integer",
     Bound(&MsgBoxWithButtons)},
    {"Function AppVersionText(kind As Integer) As String", Bound(&AppVersionText)},
    {"Function AppVersionNumber(kind As Integer) As Integer", Bound(&AppVersionNumber)},
    {"Function AppVersionInfo(name As String) As String", Bound(&VersionInfo)},
    // Files and streams.
    {"Function GetFolderItem(path As String) As FolderItem", Bound(&GetFolderItem)},
    {"Function GetRelativeFolderItem(path As String) As FolderItem",
     Bound(&GetRelativeFolderItem)},
    {"Function FolderItemFromSaveInfo(info As String) As FolderItem",
     Bound(&FolderItemFromSaveInfo)},
    {"Function SpecialFolder(code As Integer) As FolderItem", Bound(&SpecialFolder)},
    {"Function GetTemporaryFolderItem() As FolderItem", Bound(&TemporaryFileItemNew)},
    {"Function GetOpenFolderItem(filter As String) As FolderItem", Bound(&GetOpenFolderItem)},
    {"Function GetSaveFolderItem(filter As String, name As String) As FolderItem",
     Bound(&GetSaveFolderItem)},
    {"Function SelectFolder() As FolderItem", Bound(&FileDialogShowFolder)},
    {"Function FolderItemName(item As FolderItem) As String", Bound(&ItemObjectName)},
    {"Function FolderItemPath(item As FolderItem, kind As Integer) As String",
     Bound(&ItemObjectPath)},
    {"Function FolderItemExists(item As FolderItem) As Boolean", Bound(&ItemObjectExists)},
    {"Function FolderItemIsFolder(item As FolderItem) As Boolean", Bound(&ItemObjectIsFolder)},
    {"Function FolderItemLength(item As FolderItem) As Int64", Bound(&ItemObjectLength)},
    {"Function FolderItemParent(item As FolderItem) As FolderItem", Bound(&ItemObjectParent)},
    {"Function FolderItemChild(folder As FolderItem, name As String) As FolderItem",
     Bound(&FolderItemChild)},
    {"Function FolderItemDelete(item As FolderItem) As Boolean", Bound(&ItemObjectDelete)},
    {"Function OpenTextFile(item As FolderItem) As TextInputStream",
     Bound(&ItemObjectOpenTextInput)},
    {"Function CreateTextFile(item As FolderItem) As TextOutputStream",
     Bound(&ItemObjectCreateTextOutput)},
    {"Function OpenBinaryFile(item As FolderItem, write As Boolean) As BinaryStream",
     Bound(&ItemObjectOpenBinary)},
    {"Function CreateBinaryFile(item As FolderItem, type As String) As BinaryStream",
     Bound(&CreateBinaryFile)},
    {"Function ReadLine(stream As TextInputStream) As String", Bound(&ReadLine)},
    {"Function ReadAll(stream As TextInputStream) As String", Bound(&ReadAll)},
    {"Function Read(stream As TextInputStream, count As Integer) As String", Bound(&ReadCount)},
    {"Function EOF(stream As TextInputStream) As Boolean", Bound(&TextInputStreamEOF)},
    {"Sub Close(stream As TextInputStream)", Bound(&TextInputStreamClose)},
    {"Sub Write(stream As TextOutputStream, text As String)", Bound(&Write)},
    {"Sub WriteLine(stream As TextOutputStream, text As String)", Bound(&WriteLine)},
    {"Sub Close(stream As TextOutputStream)", Bound(&TextOutputStreamClose)},
    {"Function Read(stream As BinaryStream, count As Integer) As String", Bound(&BinaryRead)},
    {"Sub Write(stream As BinaryStream, text As String)", Bound(&BinaryWrite)},
    {"Sub Close(stream As BinaryStream)", Bound(&BinaryStreamClose)},
    // Memory blocks.
    {"Function NewMemoryBlock(size As Integer) As MemoryBlock", Bound(&ByteBlockNewZeroed)},
    {"Function MemoryBlockFromString(s As String) As MemoryBlock", Bound(&MemoryBlockFromString)},
    {"Function MemoryBlockToString(m As MemoryBlock) As String", Bound(&ByteBlockToString)},
    {"Function MemoryBlockSize(m As MemoryBlock) As Integer", Bound(&ByteBlockSize)},
    {"Sub MemoryBlockResize(m As MemoryBlock, size As Integer)", Bound(&ByteBlockResize)},
    // Pictures.
    {"Function NewPicture(width As Integer, height As Integer, depth As Integer) As Picture",
     Bound(&PictureNew)},
    {"Function OpenPicture(item As FolderItem) As Picture", Bound(&PictureFromFile)},
    {"Function PictureWidth(p As Picture) As Integer", Bound(&PictureWidth)},
    {"Function PictureHeight(p As Picture) As Integer", Bound(&PictureHeight)},
    // Arrays and variants.
    {"Function UBound(items() As Variant) As Integer", Bound(&ArrayUBound)},
    {"Function VarType(value As Variant) As Integer", Bound(&VariantKindOf)},
    {"Function VariantToString(value As Variant) As String", Bound(&VariantToStringEntry)},
    // Locales and encodings.
    {"Function LocaleCurrent() As Locale", Bound(&LocaleObjectCurrent)},
    {"Function LocaleFromIdentifier(identifier As Text) As Locale", Bound(&LocaleFromIdentifier)},
    {"Function TextEncodingFromId(id As UInt32) As TextEncoding", Bound(&TextEncodingObjectFromId)},
    {"Function TextEncodingFromName(name As Text) As TextEncoding", Bound(&TextEncodingFromName)},
    {"Function EncodingFromName(name As String) As UInt32", Bound(&EncodingFromName)},
    {"Function EncodingFromCodePage(codePage As UInt32) As UInt32",
     Bound(&TextEncodingFromCodePage)},
    {"Function SystemEncoding() As UInt32", Bound(&SystemTextEncodingGet)},
};
// The array takes its length from the initialiser, so this ties it to the count that other code
// relies on. Adding or removing a slot without changing kBuiltinFunctionCount stops the build;
// otherwise a loop up to the count would run past the last slot or miss it. Only the number is
// compared. Two slots that change places, or an address that does not fit its declaration, go
// unnoticed here, so the fixed order has to be kept by hand.
static_assert(sizeof(kBuiltinFunctions) / sizeof(kBuiltinFunctions[0]) == kBuiltinFunctionCount);

// The table is constant and static, so the pointer stays good while the library is loaded and is
// not to be freed. No end marker follows the last slot, SystemEncoding, so a caller has to stop at
// kBuiltinFunctionCount. A name alone does not pick out a slot: Str appears four times, for
// Double, Integer, Int64 and UInt64, so a search has to compare parameters too.
const BuiltinFunctionEntry* BuiltinFunctionTable() noexcept { return kBuiltinFunctions; }
