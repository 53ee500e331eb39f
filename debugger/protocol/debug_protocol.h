// The wire constants of the debug protocol, shared by the agent and by any
// peer that speaks to it (the tests' scripted debugger among them). Each
// literal differs from the hex digits, from NUL and from the others, so a
// field, a text value and a message end can always be told apart.
#pragma once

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

}  // namespace DebugProtocol
