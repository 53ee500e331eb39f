// The serial port object: settings, the bytes received and not yet read,
// the bytes still to send, and the watched modem lines. Reading and writing
// never block: a poll, run for every open port by the shared service timer
// and at the start of every read, sends what the device takes, collects what
// has arrived, raises the data-available event, and raises the line-changed
// event for watched lines whose state changed.
//
// The service timer belongs to the shell (a layer above): the port class
// reaches it through SerialTimerHooks, which the shell fills. Ports and the
// shell's handler records share the timer's one use count.
#pragma once

#include <cstdint>

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"
#include "values/arrays/array.h"

struct LineStateTable;

// The meanings of the settings (fixed by the native layer here):
//   settings[0] data bits code 0..3 = 5..8 bits (default 3)
//   settings[1] parity 0 none, 1 odd, 2 even, 3 mark, 4 space
//   settings[2] stop bits 0 one, 1 one and a half, 2 two
//   settings[3] the port number n of COMn (0 = none chosen)
//   speedCode   index into kSerialBaudRates (default 13 = 9600)
//   lineBytes   [0] RTS asserted (default 0), [1] DTR asserted (default 1)
//   flowBytes   [0] XON/XOFF, [1] CTS/RTS handshake, [2] DSR/DTR handshake
struct SerialPortRecord {
  RuntimeObject header;
  int16_t settings[4];
  int32_t speedCode;
  uint8_t lineBytes[2];
  uint8_t flowBytes[3];
  uint8_t open;
  uint8_t spareByte;
  RuntimeObject* objectProperty;  // retained
  int32_t flagProperty;
  LineStateTable* lines;          // owned
  int32_t watchedLines;           // bit i for line i, 0..5
  void* handle;                   // INVALID_HANDLE_VALUE while closed
  void* readOverlapped;           // OVERLAPPED with its event; null until opened
  void* writeOverlapped;
  uint8_t dataPending;
  StringRecord* pendingOutput;    // owned
  StringRecord* received;         // owned
  SerialPortRecord* next;         // port list, newest first (not counted)
  uint8_t lastByte;
};
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, settings) == 24);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, speedCode) == 32);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, lineBytes) == 36);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, flowBytes) == 38);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, open) == 41);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, objectProperty) == 44);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, flagProperty) == 48);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, lines) == 52);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, watchedLines) == 56);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, handle) == 60);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, readOverlapped) == 64);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, dataPending) == 72);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, pendingOutput) == 76);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, received) == 80);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, next) == 84);
static_assert(sizeof(void*) != 4 || offsetof(SerialPortRecord, lastByte) == 88);
static_assert(sizeof(void*) != 4 || sizeof(SerialPortRecord) == 92);

// SerialPortClass ("Serial") and its descriptor; events, in slot order:
// 1 "DataAvailable" (port), 2 "Error" (port) -> int32, 3 "LineChanged"
// (port, Int32 array of line codes 1 << i). Handlers are cdecl, port first.
RT_DECLARE_BUILTIN_CLASS(SerialPort);
ClassRef* SerialClassRef() noexcept;
extern const char kSerialClassName[];  // 6 characters

// The baud rates of the speed codes.
extern const uint32_t kSerialBaudRates[];
extern const int32_t kSerialBaudRateCount;

// ---- The service timer, owned by the shell --------------------------------------

struct SerialTimerHooks {
  void (*useAdd)();     // a port is made: one more user (makes or wakes the timer)
  void (*useRemove)();  // a port goes: one user fewer (parks it after the last)
};
// Installs the hooks (the shell, at start-up); null entries do nothing.
void SerialTimerHooksSet(const SerialTimerHooks& hooks) noexcept;

// ---- The native port layer -----------------------------------------------------

// What the port object asks of the device. The system's layer opens
// \\.\COMn overlapped and reads and writes without waiting for the line;
// tests replace entries (the modem lines of a pseudo-terminal cannot be
// read, for one).
struct SerialNativeLayer {
  // Opens the port's device and applies its settings; false on failure (the
  // thread's last error says why).
  bool (*open)(SerialPortRecord* port);
  // Applies the settings to an open device; false when refused.
  bool (*apply)(SerialPortRecord* port);
  void (*close)(SerialPortRecord* port);
  // The bytes that have arrived (a new record, or null for none).
  StringRecord* (*read)(SerialPortRecord* port);
  // Sends from `bytes`; the number accepted (0 or less for none).
  int32_t (*write)(SerialPortRecord* port, const uint8_t* bytes, int32_t count);
  void (*purge)(SerialPortRecord* port);
  // The state of line 0..5 (CTS, DSR, ring, carrier detect, DTR, RTS).
  uint8_t (*lineState)(SerialPortRecord* port, int32_t line);
  // Raises or drops RTS (kind 1) or DTR (kind 2) on an open device.
  void (*lineOut)(SerialPortRecord* port, int32_t kind, bool on);
};
// The system's own layer.
const SerialNativeLayer& SerialNativeLayerSystem() noexcept;
// Fills the device-control block's rate, framing, flow and line fields from
// the port's settings (the rest of the block is left as it is). Unknown
// codes give 9600, 8 bits, no parity and one stop bit.
void SerialSettingsToDcb(const SerialPortRecord* port, struct _DCB* dcb) noexcept;
// Installs `layer` (null: the system's) and returns the one in force.
SerialNativeLayer SerialNativeLayerSet(const SerialNativeLayer* layer) noexcept;

// The modem status word (MS_CTS_ON ...) of an open device for the system's
// layer: GetCommModemStatus unless a test put another source in.
using SerialModemStatusSource = bool (*)(void* handle, uint32_t* status);
void SerialModemStatusSourceSet(SerialModemStatusSource source) noexcept;

// ---- Lifetime and the port list ------------------------------------------------

RT_ENTRY void SerialPortConstruct(RuntimeObject* object) noexcept;
RT_ENTRY void SerialPortDestruct(RuntimeObject* object) noexcept;
// Number of port objects alive.
RT_ENTRY int32_t SerialPortCount() noexcept;
// The index-th port, newest first, with a new reference; null out of range.
RT_ENTRY RuntimeObject* SerialPortAt(int32_t index) noexcept;

// ---- Device --------------------------------------------------------------------

// Opens COMn (n = the port-number setting) with the settings; true when open
// (also when it already was). A failed open leaves the port closed.
RT_ENTRY RtBool SerialOpen(RuntimeObject* port) noexcept;
// Closes the device; received becomes empty. Null: nothing.
RT_ENTRY void SerialClose(RuntimeObject* port) noexcept;
// Closes every port's device (the exit-cleanup list runs this).
RT_ENTRY void SerialCloseAll() noexcept;
RT_ENTRY void* SerialHandle(RuntimeObject* port) noexcept;

// ---- Reading and writing ---------------------------------------------------------

// Polls, then the first `count` received bytes leave received and come back
// as a new record tagged with the encoding object's encoding (null encoding:
// 0xFFFF). count <= 0 gives an empty record.
RT_ENTRY StringRecord* SerialRead(RuntimeObject* port, int32_t count,
                                  RuntimeObject* encoding) noexcept;
// Polls, then all received bytes (received becomes empty).
RT_ENTRY StringRecord* SerialReadAll(RuntimeObject* port, RuntimeObject* encoding) noexcept;
// The received bytes, left in place, as a new record tagged as above.
RT_ENTRY StringRecord* SerialLookAhead(RuntimeObject* port, RuntimeObject* encoding) noexcept;
// Appends the text in the holder (borrowed; null or empty does nothing) to
// the pending output and sends at once what the device takes.
RT_ENTRY void SerialWrite(RuntimeObject* port, StringRecord** text) noexcept;
// Polls, then empties received and the pending output and purges the device.
RT_ENTRY void SerialReset(RuntimeObject* port) noexcept;
RT_ENTRY int32_t SerialBytesAvailable(RuntimeObject* port) noexcept;
RT_ENTRY int32_t SerialBytesLeftToSend(RuntimeObject* port) noexcept;
RT_ENTRY RtBool SerialSendComplete(RuntimeObject* port) noexcept;

// ---- Lines and polling -----------------------------------------------------------

// Kind 1 sets the RTS byte, kind 2 the DTR byte (applied to an open device);
// other kinds do nothing.
RT_ENTRY void SerialLineSet(RuntimeObject* port, int32_t kind, RtBool value) noexcept;
// Watches the lines whose bits the Int32 array holds (an element -1 stops
// watching; null watches none); their states now are the baseline.
RT_ENTRY void SerialLinesMonitor(RuntimeObject* port, RuntimeArray* lines) noexcept;
// One polling step of the port.
RT_ENTRY void SerialPoll(RuntimeObject* port) noexcept;
// One polling step of every port (the service timer's poll). A handler may
// drop the last reference to its port, or to another one.
RT_ENTRY void SerialPollAll() noexcept;
// Calls the "Error" handler with the port; its result, 0 without one.
RT_ENTRY int32_t SerialSecondEventRaise(RuntimeObject* port) noexcept;
// Polling does nothing while suspended (nested).
void SerialPollingSuspend() noexcept;
void SerialPollingResume() noexcept;

// ---- Settings ----------------------------------------------------------------------

// Changing a setting of an open port applies the settings again.
RT_ENTRY int32_t SerialDataBitsGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialDataBitsSet(RuntimeObject* port, int32_t value) noexcept;
RT_ENTRY int32_t SerialParityGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialParitySet(RuntimeObject* port, int32_t value) noexcept;
RT_ENTRY int32_t SerialStopBitsGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialStopBitsSet(RuntimeObject* port, int32_t value) noexcept;
RT_ENTRY int32_t SerialPortNumberGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialPortNumberSet(RuntimeObject* port, int32_t value) noexcept;
RT_ENTRY int32_t SerialSpeedGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialSpeedSet(RuntimeObject* port, int32_t value) noexcept;
RT_ENTRY RtBool SerialXonXoffGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialXonXoffSet(RuntimeObject* port, RtBool value) noexcept;
RT_ENTRY RtBool SerialCtsRtsGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialCtsRtsSet(RuntimeObject* port, RtBool value) noexcept;
RT_ENTRY RtBool SerialDtrDsrGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialDtrDsrSet(RuntimeObject* port, RtBool value) noexcept;
RT_ENTRY RtBool SerialFlagPropertyGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialFlagPropertySet(RuntimeObject* port, RtBool value) noexcept;
// Always 0 (null port: failed check).
RT_ENTRY int32_t SerialReservedPropertyGet(RuntimeObject* port) noexcept;
// The object property: the getter gives a new reference; the setter retains
// the new object and releases the old.
RT_ENTRY RuntimeObject* SerialObjectPropertyGet(RuntimeObject* port) noexcept;
RT_ENTRY void SerialObjectPropertySet(RuntimeObject* port, RuntimeObject* value) noexcept;

// ---- The port-description class ---------------------------------------------------

// "SerialInfo": three owned strings; the getter gives the first with a new
// reference.
struct SerialInfoRecord {
  RuntimeObject header;
  StringRecord* strings[3];
};
static_assert(sizeof(void*) != 4 || offsetof(SerialInfoRecord, strings) == 24);
RT_DECLARE_BUILTIN_CLASS(SerialInfo);
ClassRef* SerialRecordClassRef() noexcept;
RT_ENTRY StringRecord* SerialInfoNameGet(RuntimeObject* info) noexcept;
