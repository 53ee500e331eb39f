// The wire constants of the debug protocol, shared by the agent and by any
// peer that speaks to it (the tests' scripted debugger among them). Each
// literal differs from the hex digits, from NUL and from the others, so a
// field, a text value and a message end can always be told apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DebugProtocol {

// Ends every message on the channel.
constexpr char kMessageTerminator = '\n';
// Joins the fields of a message. Class and type names never contain it.
constexpr char kFieldSeparator = '|';
// Splits a text value into its encoding and its bytes.
constexpr char kTextSeparator = ':';
// Characters a peer may leave after the digits of a text value's bytes.
constexpr char kHexTrimCharacters[] = " \r";

// The address that selects the named local endpoint instead of TCP, and that
// endpoint's name. Anything else in the address is a host name.
constexpr char kDefaultChannelAddress[] = "localpipe";
constexpr char kLocalChannelName[] = "apprt-debug-agent";
static_assert(sizeof(kDefaultChannelAddress) - 1 == 9);
static_assert(sizeof(kLocalChannelName) - 1 == 17);
// The TCP port of the development environment's debugger.
constexpr uint16_t kChannelPort = 13897;

// The encoding a null text is written with (ASCII).
constexpr uint32_t kNullTextEncoding = 0x0600;

// Commands in the order the dispatcher compares them. The first
// kSteeringCommandCount are obeyed whatever sequence number they carry; the
// rest read or change data and are obeyed only with the current one.
enum class Command : int {
  Quit, Resume, BreakpointSet, BreakpointClear, DataAddress, SystemNumber, Watch, Unwatch,
  ExceptionBreakSet, StepInto, StepOver, StepOut, Pause,
  ReadInt8, ReadInt16, ReadInt32, ReadInt64, StringPrefix, TextPreview, CText, NullText,
  LengthPrefixedText, WideCText, SlotClassName, ValueDescribe, ObjectClassName, RawBytes,
  RecordName, WriteInt8, WriteInt16, WriteInt32, WriteDouble, WriteInt64, WriteSingle, Locals,
  TextLayout, TextFull, MemoryBlock, Threads, ArrayShape, GetArray, GetInt8, GetInt16, GetInt32,
  GetInt64, GetSingle, GetDouble, GetObject, GetValue, GetString, GetText, GetCText,
  GetWideCText, GetLengthPrefixedText, GetNullText, CallGlobal, ObjectField, StringSlotSet,
  BytesWrite, SlotValueType, GetValueTyped,
  Count
};
constexpr int kCommandCount = int(Command::Count);
constexpr int kSteeringCommandCount = int(Command::Pause) + 1;
static_assert(kCommandCount == 61 && kSteeringCommandCount == 13);

// The wire names, indexed by Command. Names used as reply tags have fixed
// lengths: DataAddress and SystemNumber 3, Threads 3, Locals 2.
constexpr const char* kCommandNames[kCommandCount] = {
    "QUIT", "RESUME", "BPSET", "BPCLEAR", "DAT", "PID", "WATCH", "UNWATCH", "EXCBREAK",
    "STEPIN", "STEPOVER", "STEPOUT", "PAUSE",
    "RD8", "RD16", "RD32", "RD64", "STRPREFIX", "TEXTPREVIEW", "CTEXT", "NULLTEXT", "PSTRTEXT",
    "WCTEXT", "SLOTCLASS", "VALDESC", "OBJCLASS", "RAWBYTES", "RECNAME", "WR8", "WR16", "WR32",
    "WRDBL", "WR64", "WRSGL", "LC", "TEXTLAYOUT", "TEXTFULL", "MEMBLOCK", "THR", "ARRSHAPE",
    "GETARRAY", "GETI8", "GETI16", "GETI32", "GETI64", "GETSGL", "GETDBL", "GETOBJ", "GETVAL",
    "GETSTR", "GETTEXT", "GETCTEXT", "GETWCTEXT", "GETPSTR", "GETNULLTEXT", "CALLGLOBAL",
    "OBJFIELD", "STRSLOTSET", "BYTESWRITE", "SLOTTYPE", "GETVALTYPED"};

constexpr const char* CommandName(Command c) { return kCommandNames[int(c)]; }

// Tags of the events the agent sends unasked (the stop event is the name of
// Pause alone, the exception event starts with the name of ExceptionBreakSet).
constexpr char kObjectFreedTag[] = "OFR";
constexpr char kValueEventTag[] = "VALUEEV";
constexpr char kFailedCheckTag[] = "FC";
static_assert(sizeof(kObjectFreedTag) - 1 == 3 && sizeof(kValueEventTag) - 1 == 7 &&
              sizeof(kFailedCheckTag) - 1 == 2);

// The host's own commands and the tag of its reply.
constexpr char kHostCmdMainWindow[] = "MAINWINDOW";
constexpr char kHostCmdBringToFront[] = "TOFRONT";
constexpr char kMainWindowTag[] = "MWND";
static_assert(sizeof(kMainWindowTag) - 1 == 4);

// Reply tags of the data commands. Lengths are part of the protocol.
constexpr char kReadInt8Tag[] = "I8RD";
constexpr char kReadInt16Tag[] = "I16RD";
constexpr char kReadInt32Tag[] = "I32RD";
constexpr char kReadInt64Tag[] = "I64RD";
constexpr char kStringPrefixTag[] = "SPFX";
constexpr char kTextPreviewTag[] = "TPRV";
constexpr char kCTextTag[] = "CTXTV";
constexpr char kNullTextTag[] = "NULLTX";
constexpr char kLengthPrefixedTextTag[] = "PSTRV";
constexpr char kWideCTextTag[] = "WTXTV";
constexpr char kSlotClassNameTag[] = "SCLS";
constexpr char kValueDescribeTag[] = "VDESC";
constexpr char kObjectClassNameTag[] = "OCLSN";
constexpr char kRawBytesTag[] = "RBYTE";
constexpr char kRecordNameTag[] = "RNAME";
constexpr char kLocalEntryTag[] = "LCE";
constexpr char kTextLayoutTag[] = "TL";
constexpr char kTextFullTag[] = "TF";
constexpr char kMemoryBlockTag[] = "MBLKV";
constexpr char kThreadEntryTag[] = "THE";
constexpr char kArrayShapeTag[] = "ASHAPE";
constexpr char kObjectFieldTag[] = "OFD";
constexpr char kSlotValueTypeTag[] = "STYP";
constexpr char kGetArrayTag[] = "GARRAY";
constexpr char kGetInt8Tag[] = "GINT08";
constexpr char kGetInt16Tag[] = "GINT16";
constexpr char kGetInt32Tag[] = "GINT32";
constexpr char kGetInt64Tag[] = "GINT64";
constexpr char kGetSingleTag[] = "GSINGL";
constexpr char kGetDoubleTag[] = "GDOUBL";
constexpr char kGetObjectTag[] = "GOBJCT";
constexpr char kGetValueTag[] = "GVALUEV";
constexpr char kGetStringTag[] = "GSTRNG";
constexpr char kGetTextTag[] = "GTEXTV";
constexpr char kCallGlobalTag[] = "CGLOBL";
constexpr char kGetValueTypedTag[] = "GVTYPE";

template <size_t N>
constexpr bool TagLength(const char (&)[N], size_t length) { return N - 1 == length; }
static_assert(TagLength(kReadInt8Tag, 4) && TagLength(kReadInt16Tag, 5) &&
              TagLength(kReadInt32Tag, 5) && TagLength(kReadInt64Tag, 5));
static_assert(TagLength(kStringPrefixTag, 4) && TagLength(kTextPreviewTag, 4) &&
              TagLength(kCTextTag, 5) && TagLength(kNullTextTag, 6) &&
              TagLength(kLengthPrefixedTextTag, 5) && TagLength(kWideCTextTag, 5));
static_assert(TagLength(kSlotClassNameTag, 4) && TagLength(kValueDescribeTag, 5) &&
              TagLength(kObjectClassNameTag, 5) && TagLength(kRawBytesTag, 5) &&
              TagLength(kRecordNameTag, 5));
static_assert(TagLength(kLocalEntryTag, 3) && TagLength(kTextLayoutTag, 2) &&
              TagLength(kTextFullTag, 2) && TagLength(kMemoryBlockTag, 5) &&
              TagLength(kThreadEntryTag, 3) && TagLength(kArrayShapeTag, 6) &&
              TagLength(kObjectFieldTag, 3) && TagLength(kSlotValueTypeTag, 4));
static_assert(TagLength(kGetArrayTag, 6) && TagLength(kGetInt8Tag, 6) &&
              TagLength(kGetInt16Tag, 6) && TagLength(kGetInt32Tag, 6) &&
              TagLength(kGetInt64Tag, 6) && TagLength(kGetSingleTag, 6) &&
              TagLength(kGetDoubleTag, 6) && TagLength(kGetObjectTag, 6) &&
              TagLength(kGetValueTag, 7) && TagLength(kGetStringTag, 6) &&
              TagLength(kGetTextTag, 6) && TagLength(kCallGlobalTag, 6) &&
              TagLength(kGetValueTypedTag, 6));

// Appended to an array's element type name.
constexpr char kArrayTypeSuffix[] = "()";
// A getter request names "<owner>.<member>.Get(...)": the member is what
// lies between the last member separator and the four characters before
// the first name end.
constexpr char kGetterNameEnd = '(';
constexpr char kMemberSeparator = '.';
// How many clusters a text preview shows.
constexpr int32_t kTextPreviewLength = 50;
// How many locals one request lists.
constexpr int32_t kLocalsLimit = 64;

}  // namespace DebugProtocol
