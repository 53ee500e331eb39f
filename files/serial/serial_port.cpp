/*
 * Drives serial ports by polling: written bytes queue in pendingOutput, arriving bytes gather in
 * received, and a poll step sends, reads, raises the data event and then reports changed lines.
 * Ports link themselves into one global list at construction, which polling, lookup by index and
 * the closing at exit walk. Device work goes through a replaceable table of functions, with the
 * Windows one as the default. Settings live in the port record and reach the device at the open
 * or, on an open port, at each change. The list, counters and hooks have no lock, so calls must
 * not overlap on different threads.
 */
#include "files/serial/serial_port.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/startup/exit_cleanup.h"
#include "core/strings/string_core.h"
#include "text/encodings/text_encoding_object.h"

const char kSerialClassName[] = "Serial";
static_assert(sizeof(kSerialClassName) - 1 == 6);

// speedCode is an index into this table, so the order is part of the interface: code 13 is 9600
// and code 21, the last, is 256000. A rate inserted in the middle would shift the codes after it.
const uint32_t kSerialBaudRates[] = {50,   75,    110,   134,   150,    200,    300,   600,
                                     1200, 1800,  2400,  4800,  7200,   9600,   14400, 19200,
                                     38400, 57600, 115200, 128000, 230400, 256000};
const int32_t kSerialBaudRateCount = int32_t(sizeof kSerialBaudRates / sizeof kSerialBaudRates[0]);

// ---- Line state table -------------------------------------------------------------

struct LineStateEntry {
  LineStateEntry* nextInBucket;
  LineStateEntry* nextInOrder;
  int32_t key;
  uint8_t state;
};

// An entry sits on two lists: its bucket's, for lookup by key, and one in insertion order, for
// freeing without a walk over 1024 buckets. All-zero memory is a valid empty table, so RtCalloc
// makes one and memset resets one.
struct LineStateTable {
  LineStateEntry* buckets[1024];
  LineStateEntry* first;
  LineStateEntry* last;
};

namespace {

// Swaps the low two bytes, mixes in the upper half and keeps ten bits, so the index stays in
// 0..1023. Key 1 gives 256; key 5 gives 0x500, cut to 256 as well, so the two share a bucket and
// lookups must compare keys.
uint32_t LineBucket(int32_t key) {
  const uint32_t x = uint32_t(key);
  return (((x << 8) | ((x >> 8) & 0xFF)) ^ (x >> 16)) & 0x3FF;
}

// An unknown key and a missing table both read as 0, the same as a line that is off.
uint8_t LineStateGet(const LineStateTable* table, int32_t key) {
  if (!table) return 0;
  for (LineStateEntry* e = table->buckets[LineBucket(key)]; e; e = e->nextInBucket)
    if (e->key == key) return e->state;
  return 0;
}

void LineStateSet(LineStateTable* table, int32_t key, uint8_t state) {
  if (!table) return;
  LineStateEntry*& head = table->buckets[LineBucket(key)];
  for (LineStateEntry* e = head; e; e = e->nextInBucket)
    if (e->key == key) {
      // Updating in place keeps one entry per key, so the lists do not grow each time a line
      // changes.
      e->state = state;
      return;
    }
  auto* entry = static_cast<LineStateEntry*>(RtAlloc(sizeof(LineStateEntry)));
  if (!entry) return;
  *entry = {head, nullptr, key, state};
  // head is a reference into the table, so this changes the bucket itself. The entry goes to the
  // front of its bucket but to the end of the order list.
  head = entry;
  if (table->last) table->last->nextInOrder = entry;
  else table->first = entry;
  table->last = entry;
}

void LineStateClear(LineStateTable* table) {
  if (!table) return;
  for (LineStateEntry* e = table->first; e;) {
    // Read before the entry is freed, since the link lives inside it.
    LineStateEntry* next = e->nextInOrder;
    RtFree(e);
    e = next;
  }
  // Also wipes the bucket heads, which still point at freed entries. The table itself stays
  // allocated for reuse.
  std::memset(table, 0, sizeof *table);
}

// ---- Class ------------------------------------------------------------------------

EventSlotEntry g_serialEvents[3] = {{"DataAvailable", {0, 0, 0}, nullptr, 0},
                                    {"Error", {0, 0, 0}, nullptr, 0},
                                    {"LineChanged", {0, 0, 0}, nullptr, 0}};
// Handler picks rows by position: 0 for data, 1 for the event SerialSecondEventRaise sends, 2 for
// line changes. Reordering them means changing those calls too.
EventIndexPair g_serialPairs[3] = {{"DataAvailable", 0}, {"Error", 0}, {"LineChanged", 0}};

void PortConstructOp(void*, RuntimeObject* object) { SerialPortConstruct(object); }
void PortDestructOp(void*, RuntimeObject* object) { SerialPortDestruct(object); }
const ClassDescriptorOperations kPortOperations = {&PortConstructOp, &PortDestructOp};

// ---- Process-wide state -----------------------------------------------------------

SerialPortRecord* g_head = nullptr;
int32_t g_portCount = 0;
int32_t g_suspended = 0;
SerialTimerHooks g_timerHooks = {nullptr, nullptr};
SerialNativeLayer g_layer;  // set from the system's on first use
bool g_layerSet = false;
SerialModemStatusSource g_modemStatus = nullptr;

// Closes every open device when the process ends.
class SerialExitCleanup final : public ExitCleanupNode {
 public:
  // Made once, by whichever port comes first, and ended only at exit.
  RT_HEAP_ALLOCATED_KEPT
  ~SerialExitCleanup() override { SerialCloseAll(); }
};
bool g_cleanupRegistered = false;

const SerialNativeLayer& Layer() {
  // The flag keeps a layer installed by SerialNativeLayerSet from being overwritten here later.
  if (!g_layerSet) {
    g_layer = SerialNativeLayerSystem();
    g_layerSet = true;
  }
  return g_layer;
}

SerialPortRecord* AsPort(RuntimeObject* object) { return reinterpret_cast<SerialPortRecord*>(object); }

// A failed check for a null port, as the entry points with an object check do.
SerialPortRecord* CheckedPort(RuntimeObject* object) {
  if (!object) RT_CHECK_FAILED("serial port is nil");
  return AsPort(object);
}

// Takes over the caller's reference to value and drops the field's old one. Callers that copy from
// the old record must build the new one before this call, while the old bytes still exist.
void Replace(StringRecord** field, StringRecord* value) {
  StringRelease(*field);
  *field = value;
}

StringRecord* EmptyOrNull() { return StringMakeEmpty(); }

TextEncoding EncodingOf(RuntimeObject* encoding) {
  if (TextEncodingObjectData* data = TextEncodingObjectDataOf(encoding)) return data->encoding;
  return Encoding::Unknown;
}

// A new record of bytes [offset, offset + count) of `source`, tagged.
StringRecord* Slice(const StringRecord* source, uint32_t offset, uint32_t count,
                    TextEncoding encoding) {
  // A null source ends here, before its text is asked for.
  if (!source || count == 0) return StringMake(nullptr, 0, encoding);
  return StringMake(StringTextOf(source) + offset, count, encoding);
}

uint32_t LengthOf(const StringRecord* record) { return record ? record->length : 0; }

// Drops the first `count` bytes of *field (a new record, or empty).
void DropFront(StringRecord** field, uint32_t count) {
  // With 10 bytes held, a count of 4 leaves a new record of the last 6 in the old encoding; a
  // count of 10 or more leaves an empty one.
  const uint32_t length = LengthOf(*field);
  if (count == 0) return;
  Replace(field, count >= length ? EmptyOrNull()
                                 : StringMake(StringTextOf(*field) + count, length - count,
                                              (*field)->encoding));
}

// Offers the whole queue to the layer and drops only what it accepted. The rest stays in front for
// the next poll, so bytes keep their order; an answer of 0 or less changes nothing.
void SendPending(SerialPortRecord* port) {
  const uint32_t length = LengthOf(port->pendingOutput);
  if (!length) return;
  const int32_t accepted =
      Layer().write(port, StringTextOf(port->pendingOutput), int32_t(length));
  if (accepted > 0) DropFront(&port->pendingOutput, uint32_t(accepted));
}

using PortHandler = void (*)(RuntimeObject*);
using PortResultHandler = int32_t (*)(RuntimeObject*);
using LinesHandler = void (*)(RuntimeObject*, RuntimeArray*);

void* Handler(RuntimeObject* port, int32_t pair) {
  // Must come before the slot is read: the call is given g_serialPairs, whose slots start at 0,
  // and 0 is taken below as no handler.
  SerialClassRef();
  const int32_t slot = g_serialPairs[pair].slot;
  return slot > 0 ? EventHandlerGet(port, slot) : nullptr;
}

// Compares each watched line with its stored state and collects the bits of those that changed.
// With mask 9 and both lines changed, the handler gets the array {1, 8}. States are stored even
// when no handler is set, so one installed later hears only of later changes.
void LineChanges(SerialPortRecord* port) {
  if (!port->watchedLines) return;
  int32_t codes[6];
  int32_t count = 0;
  for (int32_t line = 0; line < 6; ++line) {
    if (!(port->watchedLines & (1 << line))) continue;
    const uint8_t now = Layer().lineState(port, line);
    if (now == LineStateGet(port->lines, line)) continue;
    codes[count++] = 1 << line;
    LineStateSet(port->lines, line, now);
  }
  if (!count) return;
  auto handler = reinterpret_cast<LinesHandler>(Handler(&port->header, 2));
  if (!handler) return;
  // The second argument is the upper bound, so three codes need a bound of 2.
  RuntimeArray* array = ArrayNew1(kArrayKindInt32, count - 1);
  if (!array) return;
  std::memcpy(array->data, codes, sizeof(int32_t) * size_t(count));
  handler(&port->header, array);
  ArrayRelease(array);
}

// One step; the caller holds a reference to the port across it, so a
// handler that drops the application's last one cannot free it under us.
void PollStep(SerialPortRecord* port) {
  // Suspension holds back this step's output as well as its input; SerialWrite still sends
  // directly.
  if (g_suspended > 0 || !port->open) return;
  SendPending(port);
  if (StringRecord* arrived = Layer().read(port)) {
    if (arrived->length) {
      port->dataPending = 1;
      const uint32_t had = LengthOf(port->received);
      // The record is made without content and then filled, old bytes first, so received stays in
      // arrival order.
      if (StringRecord* joined = StringMake(nullptr, had + arrived->length, Encoding::Unknown)) {
        std::memcpy(joined->buffer + 1, StringTextOf(port->received), had);
        std::memcpy(joined->buffer + 1 + had, StringTextOf(arrived), arrived->length);
        Replace(&port->received, joined);
      }
    }
    StringRelease(arrived);
  }
  if (port->dataPending) {
    // Cleared before the call: a handler that reads polls again from inside, and the event then
    // repeats only if more bytes arrived in between.
    port->dataPending = 0;
    if (auto handler = reinterpret_cast<PortHandler>(Handler(&port->header, 0)))
      handler(&port->header);
  }
  // The data handler may have closed the port.
  if (port->open) LineChanges(port);
}

void PollRetained(SerialPortRecord* port) {
  ObjectRetain(&port->header);
  PollStep(port);
  ObjectRelease(&port->header);
}

void SettingChanged(SerialPortRecord* port) {
  // A closed port needs nothing more, since SystemOpen applies the whole record.
  if (port->open) Layer().apply(port);
}

// ---- The system's native layer ----------------------------------------------------

OVERLAPPED* NewOverlapped() {
  auto* overlapped = static_cast<OVERLAPPED*>(RtCalloc(1, sizeof(OVERLAPPED)));
  if (!overlapped) return nullptr;
  // Manual reset: the event stays signaled until SystemRead or SystemWrite resets it for the next
  // transfer.
  overlapped->hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped->hEvent) {
    RtFree(overlapped);
    return nullptr;
  }
  return overlapped;
}

// Accepts a null field and leaves null behind, so close, a failed open and the destructor can each
// call it without knowing what another has already freed.
void FreeOverlapped(void** field) {
  auto* overlapped = static_cast<OVERLAPPED*>(*field);
  *field = nullptr;
  if (!overlapped) return;
  CloseHandle(overlapped->hEvent);
  RtFree(overlapped);
}

bool SystemApply(SerialPortRecord* port) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starts from the device's current block, so that the fields SerialSettingsToDcb leaves alone
  // keep their values.
  if (!GetCommState(port->handle, &dcb)) return false;
  SerialSettingsToDcb(port, &dcb);
  return SetCommState(port->handle, &dcb) != 0;
}

bool SystemOpen(SerialPortRecord* port) {
  const int32_t number = port->settings[3];
  // Number 0, the value after construction, fails here, so a number must be set before the open.
  // The upper bound also keeps the name to ten characters, well inside the buffer.
  if (number < 1 || number > 255) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  wchar_t name[32];
  // The device prefix is needed from COM10 up; the plain name works only for single digits.
  wsprintfW(name, L"\\\\.\\COM%d", number);
  HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Stored before the settings are applied, because SystemApply takes the handle from the port.
  port->handle = handle;
  // Reads return at once with what has arrived: the poll never waits.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  // Writes get a fixed limit of 1000 ms whatever their length, so a stalled line cannot hold the
  // wait in Transfer forever.
  timeouts.WriteTotalTimeoutConstant = 1000;
  port->readOverlapped = NewOverlapped();
  port->writeOverlapped = NewOverlapped();
  if (!port->readOverlapped || !port->writeOverlapped || !SetCommTimeouts(handle, &timeouts) ||
      !SystemApply(port)) {
    // Saved before the cleanup, whose calls may overwrite it, and put back afterwards for the
    // caller to query. If no call left a code, ERROR_GEN_FAILURE stands in, so a failed open does
    // not read as success.
    const DWORD error = GetLastError();
    FreeOverlapped(&port->readOverlapped);
    FreeOverlapped(&port->writeOverlapped);
    CloseHandle(handle);
    port->handle = INVALID_HANDLE_VALUE;
    SetLastError(error ? error : ERROR_GEN_FAILURE);
    return false;
  }
  return true;
}

void SystemClose(SerialPortRecord* port) {
  // A repeated call does nothing, as the handle is then invalid and both fields are null.
  // SerialClose relies on this, since it also calls here for ports that are not open.
  if (port->handle != INVALID_HANDLE_VALUE) CloseHandle(port->handle);
  port->handle = INVALID_HANDLE_VALUE;
  FreeOverlapped(&port->readOverlapped);
  FreeOverlapped(&port->writeOverlapped);
}

// An overlapped transfer that the timeouts make finish at once; its count.
DWORD Transfer(SerialPortRecord* port, void* overlappedField, BOOL ok) {
  auto* overlapped = static_cast<OVERLAPPED*>(overlappedField);
  DWORD done = 0;
  // No other system call may come between the ReadFile or WriteFile and this line, or its error
  // code would be lost. ERROR_IO_PENDING only means that the transfer is still running; other
  // errors count as no bytes.
  if (!ok && GetLastError() != ERROR_IO_PENDING) return 0;
  // TRUE waits for completion, which matters because the callers reuse or release the buffer and
  // the OVERLAPPED right after.
  if (!GetOverlappedResult(port->handle, overlapped, &done, TRUE)) return 0;
  return done;
}

StringRecord* SystemRead(SerialPortRecord* port) {
  if (port->handle == INVALID_HANDLE_VALUE || !port->readOverlapped) return nullptr;
  DWORD errors = 0;
  COMSTAT status{};
  // Clears a device error as well as reporting the queue. Asking below for exactly the queued
  // count means that the read finds its bytes ready.
  if (!ClearCommError(port->handle, &errors, &status) || status.cbInQue == 0) return nullptr;
  StringRecord* bytes = StringMake(nullptr, status.cbInQue, Encoding::Unknown);
  if (!bytes) return nullptr;
  auto* overlapped = static_cast<OVERLAPPED*>(port->readOverlapped);
  ResetEvent(overlapped->hEvent);
  overlapped->Offset = overlapped->OffsetHigh = 0;
  const BOOL ok = ReadFile(port->handle, StringBytes(bytes), status.cbInQue, nullptr, overlapped);
  const DWORD done = Transfer(port, overlapped, ok);
  // A full read hands over the record as it is; a short one is copied down to the bytes that came,
  // and an empty one gives null. The caller owns the result.
  if (done == status.cbInQue) return bytes;
  StringRecord* result = done ? StringMake(StringBytes(bytes), done, Encoding::Unknown) : nullptr;
  StringRelease(bytes);
  return result;
}

int32_t SystemWrite(SerialPortRecord* port, const uint8_t* bytes, int32_t count) {
  if (port->handle == INVALID_HANDLE_VALUE || !port->writeOverlapped || count <= 0) return 0;
  auto* overlapped = static_cast<OVERLAPPED*>(port->writeOverlapped);
  ResetEvent(overlapped->hEvent);
  overlapped->Offset = overlapped->OffsetHigh = 0;
  const BOOL ok = WriteFile(port->handle, bytes, DWORD(count), nullptr, overlapped);
  return int32_t(Transfer(port, overlapped, ok));
}

void SystemPurge(SerialPortRecord* port) {
  if (port->handle != INVALID_HANDLE_VALUE)
    PurgeComm(port->handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
}

uint8_t SystemLineState(SerialPortRecord* port, int32_t line) {
  if (line == 4) return port->lineBytes[1];
  if (line == 5) return port->lineBytes[0];
  if (port->handle == INVALID_HANDLE_VALUE || line < 0 || line > 3) return 0;
  DWORD status = 0;
  uint32_t seamed = 0;
  const bool read = g_modemStatus ? g_modemStatus(port->handle, &seamed)
                                  : GetCommModemStatus(port->handle, &status) != 0;
  // A source that has been set replaces the system call, so its value must use the same MS_ bits.
  if (g_modemStatus) status = seamed;
  if (!read) return 0;
  static constexpr DWORD kBits[4] = {MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON};
  return (status & kBits[line]) ? 1 : 0;
}

void SystemLineOut(SerialPortRecord* port, int32_t kind, bool on) {
  if (port->handle == INVALID_HANDLE_VALUE) return;
  // With handshaking on, the driver runs the line itself and the manual state is left out:
  // flowBytes[1] guards RTS (kind 1), flowBytes[2] guards DTR (kind 2).
  if (kind == 1 && !port->flowBytes[1]) EscapeCommFunction(port->handle, on ? SETRTS : CLRRTS);
  if (kind == 2 && !port->flowBytes[2]) EscapeCommFunction(port->handle, on ? SETDTR : CLRDTR);
}

constexpr SerialNativeLayer kSystemLayer = {&SystemOpen,  &SystemApply, &SystemClose,
                                            &SystemRead,  &SystemWrite, &SystemPurge,
                                            &SystemLineState, &SystemLineOut};

}  // namespace

// The class and its descriptor point at each other. The instance size comes from SerialPortRecord,
// so fields added there need no change here.
RuntimeClass SerialPortClass = {nullptr, nullptr, kSerialClassName, sizeof(SerialPortRecord), 0,
                                &SerialPortDescriptor, {0, 0, 0, 0, 0}, 0, nullptr, 3,
                                g_serialEvents, 0, nullptr, {0, 0}, 0};
ClassDescriptor SerialPortDescriptor = {&kPortOperations, nullptr, 0, 4, kSerialClassName,
                                        g_serialPairs, 3, &SerialPortClass, nullptr};
static BuiltinClassRegistrar g_serialRegistrar(&SerialPortClass, &SerialPortDescriptor);

ClassRef* SerialClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kSerialClassName, g_serialPairs, 3);
}

void SerialTimerHooksSet(const SerialTimerHooks& hooks) noexcept { g_timerHooks = hooks; }

const SerialNativeLayer& SerialNativeLayerSystem() noexcept { return kSystemLayer; }

// Codes out of range fall back to 9600 baud, 8 data bits, no parity and one stop bit, so they
// never reach the driver. Data bit codes count from 5 bits: 0 is 5 and 3 is 8. Parity and stop
// codes are the DCB's own values and pass unchanged.
void SerialSettingsToDcb(const SerialPortRecord* port, DCB* dcb) noexcept {
  const int32_t speed = port->speedCode;
  dcb->BaudRate = speed >= 0 && speed < kSerialBaudRateCount ? kSerialBaudRates[speed] : 9600;
  const int32_t bits = port->settings[0];
  dcb->ByteSize = BYTE(bits >= 0 && bits <= 3 ? 5 + bits : 8);
  const int32_t parity = port->settings[1];
  dcb->Parity = BYTE(parity >= 0 && parity <= 4 ? parity : NOPARITY);
  dcb->fParity = dcb->Parity != NOPARITY;
  const int32_t stop = port->settings[2];
  dcb->StopBits = BYTE(stop >= 0 && stop <= 2 ? stop : ONESTOPBIT);
  dcb->fBinary = TRUE;
  dcb->fOutX = dcb->fInX = port->flowBytes[0] ? TRUE : FALSE;
  dcb->fOutxCtsFlow = port->flowBytes[1] ? TRUE : FALSE;
  // Handshaking wins over the manual state, which counts only while the flow byte is 0. Since each
  // apply sets the line from lineBytes, a state chosen through SerialLineSet survives changes of
  // other settings.
  dcb->fRtsControl = port->flowBytes[1]  ? RTS_CONTROL_HANDSHAKE
                     : port->lineBytes[0] ? RTS_CONTROL_ENABLE
                                          : RTS_CONTROL_DISABLE;
  dcb->fOutxDsrFlow = port->flowBytes[2] ? TRUE : FALSE;
  dcb->fDtrControl = port->flowBytes[2]  ? DTR_CONTROL_HANDSHAKE
                     : port->lineBytes[1] ? DTR_CONTROL_ENABLE
                                          : DTR_CONTROL_DISABLE;
}

SerialNativeLayer SerialNativeLayerSet(const SerialNativeLayer* layer) noexcept {
  // Calling Layer() first marks g_layer as set; otherwise the next use would replace the layer
  // installed here. The returned copy can be passed back to restore the old one.
  const SerialNativeLayer previous = Layer();
  g_layer = layer ? *layer : kSystemLayer;
  return previous;
}

void SerialModemStatusSourceSet(SerialModemStatusSource source) noexcept { g_modemStatus = source; }

// ---- Lifetime ------------------------------------------------------------------------

RT_ENTRY void SerialPortConstruct(RuntimeObject* object) noexcept {
  if (!object) return;
  SerialPortRecord* port = AsPort(object);
  // Together the defaults mean 8 data bits (code 3), no parity, one stop bit, 9600 baud (code 13),
  // RTS off and DTR on.
  port->settings[0] = 3;
  port->settings[1] = port->settings[2] = port->settings[3] = 0;
  port->speedCode = 13;
  port->lineBytes[0] = 0;
  port->lineBytes[1] = 1;
  port->flowBytes[0] = port->flowBytes[1] = port->flowBytes[2] = 0;
  port->open = port->spareByte = port->lastByte = 0;
  port->objectProperty = nullptr;
  port->flagProperty = 0;
  // On a failed allocation this is null, which the line state functions accept.
  port->lines = static_cast<LineStateTable*>(RtCalloc(1, sizeof(LineStateTable)));
  port->watchedLines = 0;
  port->handle = INVALID_HANDLE_VALUE;
  port->readOverlapped = port->writeOverlapped = nullptr;
  port->dataPending = 0;
  port->pendingOutput = StringMakeEmpty();
  port->received = StringMakeEmpty();
  // New ports go to the front, so SerialPortAt(0) gives the newest, and a port made by a handler
  // during SerialPollAll waits for the next pass.
  port->next = g_head;
  g_head = port;
  ++g_portCount;
  if (!g_cleanupRegistered) {
    g_cleanupRegistered = true;
    new (std::nothrow) SerialExitCleanup();
  }
  if (g_timerHooks.useAdd) g_timerHooks.useAdd();
}

RT_ENTRY void SerialPortDestruct(RuntimeObject* object) noexcept {
  if (!object) return;
  SerialPortRecord* port = AsPort(object);
  --g_portCount;
  // The timer is shared with the shell's handler records: the shared count
  // decides whether it parks.
  if (g_timerHooks.useRemove) g_timerHooks.useRemove();
  // A replaced layer may open a port without setting a handle, hence both tests.
  if (port->open || port->handle != INVALID_HANDLE_VALUE) Layer().close(port);
  FreeOverlapped(&port->readOverlapped);
  FreeOverlapped(&port->writeOverlapped);
  port->open = 0;
  // Walks the links and not the ports, so removing the head needs no special case.
  for (SerialPortRecord** link = &g_head; *link; link = &(*link)->next)
    if (*link == port) {
      *link = port->next;
      break;
    }
  port->next = nullptr;
  Replace(&port->received, nullptr);
  Replace(&port->pendingOutput, nullptr);
  ObjectRelease(std::exchange(port->objectProperty, nullptr));
  // The entries are separate allocations and must go before the table that holds their list.
  LineStateClear(port->lines);
  RtFree(std::exchange(port->lines, nullptr));
}

RT_ENTRY int32_t SerialPortCount() noexcept { return g_portCount; }

// The caller gets its own reference and must release it. Indexes shift when a port is made or
// destroyed; a negative one or one past the end gives null.
RT_ENTRY RuntimeObject* SerialPortAt(int32_t index) noexcept {
  if (index < 0) return nullptr;
  SerialPortRecord* port = g_head;
  for (; port && index > 0; --index) port = port->next;
  if (!port) return nullptr;
  ObjectRetain(&port->header);
  return &port->header;
}

// ---- Device ----------------------------------------------------------------------------

RT_ENTRY RtBool SerialOpen(RuntimeObject* object) noexcept {
  SerialPortRecord* port = CheckedPort(object);
  if (!port) return 0;
  // A second open succeeds without touching the device, so a new port number takes effect only
  // after a close.
  if (port->open) return 1;
  if (!Layer().open(port)) return 0;
  port->open = 1;
  // The baseline of lines watched before the open.
  for (int32_t line = 0; line < 6; ++line)
    if (port->watchedLines & (1 << line)) LineStateSet(port->lines, line, Layer().lineState(port, line));
  return 1;
}

RT_ENTRY void SerialClose(RuntimeObject* object) noexcept {
  if (!object) return;
  SerialPortRecord* port = AsPort(object);
  // Runs whether or not the port is open. Unread input is dropped below, but pendingOutput stays
  // and goes out after the next open.
  Layer().close(port);
  Replace(&port->received, StringMakeEmpty());
  port->dataPending = 0;
  port->open = 0;
}

RT_ENTRY void SerialCloseAll() noexcept {
  // The ports stay linked, so their destructors still find them in the list afterwards.
  for (SerialPortRecord* port = g_head; port; port = port->next) {
    if (port->handle != INVALID_HANDLE_VALUE) CloseHandle(port->handle);
    port->handle = INVALID_HANDLE_VALUE;
    FreeOverlapped(&port->readOverlapped);
    FreeOverlapped(&port->writeOverlapped);
    Replace(&port->received, StringMakeEmpty());
    port->open = 0;
  }
}

RT_ENTRY void* SerialHandle(RuntimeObject* object) noexcept {
  SerialPortRecord* port = CheckedPort(object);
  return port ? port->handle : INVALID_HANDLE_VALUE;
}

// ---- Reading and writing ----------------------------------------------------------------

RT_ENTRY StringRecord* SerialRead(RuntimeObject* object, int32_t count,
                                  RuntimeObject* encoding) noexcept {
  if (!object) return nullptr;
  SerialPortRecord* port = AsPort(object);
  // Polling first lets bytes waiting in the driver count towards this read. It may run handlers,
  // and its reference is gone afterwards, so the caller must hold one of its own.
  PollRetained(port);
  const TextEncoding tag = EncodingOf(encoding);
  if (count <= 0) return Slice(nullptr, 0, 0, tag);
  const uint32_t length = LengthOf(port->received);
  // Takes what is there without waiting for more: a count of 5 with 12 bytes received gives 5 and
  // leaves 7.
  const uint32_t taken = uint32_t(count) < length ? uint32_t(count) : length;
  StringRecord* result = Slice(port->received, 0, taken, tag);
  DropFront(&port->received, taken);
  if (!LengthOf(port->received)) port->dataPending = 0;
  return result;
}

RT_ENTRY StringRecord* SerialReadAll(RuntimeObject* object, RuntimeObject* encoding) noexcept {
  if (!object) return nullptr;
  SerialPortRecord* port = AsPort(object);
  PollRetained(port);
  StringRecord* result = Slice(port->received, 0, LengthOf(port->received), EncodingOf(encoding));
  Replace(&port->received, StringMakeEmpty());
  port->dataPending = 0;
  return result;
}

RT_ENTRY StringRecord* SerialLookAhead(RuntimeObject* object, RuntimeObject* encoding) noexcept {
  // There is no poll here, so only bytes that an earlier poll brought in are seen, and they stay
  // in place.
  if (!object) return nullptr;
  SerialPortRecord* port = AsPort(object);
  // A copy: a record the application already holds keeps its encoding.
  return Slice(port->received, 0, LengthOf(port->received), EncodingOf(encoding));
}

RT_ENTRY void SerialWrite(RuntimeObject* object, StringRecord** text) noexcept {
  SerialPortRecord* port = CheckedPort(object);
  if (!port || !text || !*text) return;
  // The bytes as they are: a port sends bytes, whatever their encoding.
  StringRecord* joined = StringMake(nullptr, LengthOf(port->pendingOutput) + (*text)->length,
                                    Encoding::Unknown);
  if (!joined) return;
  // New text goes behind what is still unsent, so bytes leave in the order of the calls. A closed
  // port queues them too.
  std::memcpy(joined->buffer + 1, StringTextOf(port->pendingOutput),
              LengthOf(port->pendingOutput));
  std::memcpy(joined->buffer + 1 + LengthOf(port->pendingOutput), StringTextOf(*text),
              (*text)->length);
  Replace(&port->pendingOutput, joined);
  // Tried at once and not at the next poll; what the layer does not take follows with later polls.
  SendPending(port);
}

RT_ENTRY void SerialReset(RuntimeObject* object) noexcept {
  if (!object) return;
  SerialPortRecord* port = AsPort(object);
  // This poll may still send queued output and raise events. What it brings in, and what it leaves
  // unsent, is dropped below.
  PollRetained(port);
  Replace(&port->received, StringMakeEmpty());
  port->dataPending = 0;
  Layer().purge(port);
  Replace(&port->pendingOutput, StringMakeEmpty());
}

// Counts only bytes a poll has already moved into received, not those still in the driver.
RT_ENTRY int32_t SerialBytesAvailable(RuntimeObject* object) noexcept {
  return object ? int32_t(LengthOf(AsPort(object)->received)) : 0;
}
RT_ENTRY int32_t SerialBytesLeftToSend(RuntimeObject* object) noexcept {
  return object ? int32_t(LengthOf(AsPort(object)->pendingOutput)) : 0;
}
RT_ENTRY RtBool SerialSendComplete(RuntimeObject* object) noexcept {
  SerialPortRecord* port = CheckedPort(object);
  return port && LengthOf(port->pendingOutput) == 0 ? 1 : 0;
}

// ---- Lines and polling --------------------------------------------------------------------

RT_ENTRY void SerialLineSet(RuntimeObject* object, int32_t kind, RtBool value) noexcept {
  SerialPortRecord* port = CheckedPort(object);
  if (!port || (kind != 1 && kind != 2)) return;
  // Stored on a closed port as well, so that the next open sets the line from it. Kind 1 is RTS
  // and kind 2 is DTR, hence the index one lower.
  port->lineBytes[kind - 1] = value ? 1 : 0;
  if (port->open) Layer().lineOut(port, kind, value != 0);
}

RT_ENTRY void SerialLinesMonitor(RuntimeObject* object, RuntimeArray* lines) noexcept {
  if (!object) return;
  SerialPortRecord* port = AsPort(object);
  // The old watch ends before the array is checked, so a null, empty or unsuitable array stops the
  // monitoring.
  port->watchedLines = 0;
  LineStateClear(port->lines);
  if (!lines) return;
  // The elements are read as int32_t below, so an array that has a method table must have the one
  // for that kind; one without a table is accepted as it is.
  if (lines->dimensionCount != 1 || ArrayUBound(lines) < 0 ||
      (lines->table && ArrayMethodTableFor(1, kArrayKindInt32) != lines->table)) {
    if (lines->dimensionCount != 1) RT_CHECK_FAILED("line array must be one-dimensional");
    return;
  }
  const auto* bits = static_cast<const int32_t*>(lines->data);
  const int32_t upper = ArrayUBound(lines);
  for (int32_t i = 0; i <= upper; ++i) {
    // Tested before the OR, because -1 has all bits set and would watch all six lines. It cancels
    // the elements before it and ends the loop.
    if (bits[i] == -1) {
      port->watchedLines = 0;
      break;
    }
    port->watchedLines |= bits[i];
  }
  port->watchedLines &= 0x3F;
  // Records the starting states, so the next poll reports only real changes. A closed port starts
  // from 0 until SerialOpen stores the actual states.
  for (int32_t line = 0; line < 6; ++line)
    if (port->watchedLines & (1 << line))
      LineStateSet(port->lines, line, port->open ? Layer().lineState(port, line) : 0);
}

RT_ENTRY void SerialPoll(RuntimeObject* object) noexcept {
  SerialPortRecord* port = CheckedPort(object);
  if (port) PollRetained(port);
}

RT_ENTRY void SerialPollAll() noexcept {
  // Each port is held while its handlers run; the next one is taken (and
  // held) only after them, so a handler may drop any port's last reference.
  SerialPortRecord* port = g_head;
  if (port) ObjectRetain(&port->header);
  while (port) {
    if (g_suspended <= 0) PollStep(port);
    // Read after the step, since a handler may have destroyed the port that was next and so
    // changed the link.
    SerialPortRecord* next = port->next;
    if (next) ObjectRetain(&next->header);
    ObjectRelease(&port->header);
    port = next;
  }
}

// PollStep raises the other two events but not this one, which comes only from this call. The
// handler's number is passed back; without a handler it is 0.
RT_ENTRY int32_t SerialSecondEventRaise(RuntimeObject* object) noexcept {
  if (!object) return 0;
  auto handler = reinterpret_cast<PortResultHandler>(Handler(object, 1));
  return handler ? handler(object) : 0;
}

// A counter, so suspensions nest: after two of them polling needs two resumes.
void SerialPollingSuspend() noexcept { ++g_suspended; }
void SerialPollingResume() noexcept { --g_suspended; }

// ---- Settings ------------------------------------------------------------------------------

namespace {
int32_t SettingGet(RuntimeObject* object, int index) {
  return object ? AsPort(object)->settings[index] : 0;
}
void SettingSet(RuntimeObject* object, int index, int32_t value) {
  if (!object) return;
  // Kept in 16 bits, so 65537 is stored as 1. Ranges are checked only where the value is used, and
  // the getter returns what was stored.
  AsPort(object)->settings[index] = int16_t(value);
  SettingChanged(AsPort(object));
}
RtBool FlowGet(RuntimeObject* object, int index) {
  return object && AsPort(object)->flowBytes[index] ? 1 : 0;
}
void FlowSet(RuntimeObject* object, int index, RtBool value) {
  if (!object) return;
  AsPort(object)->flowBytes[index] = value ? 1 : 0;
  SettingChanged(AsPort(object));
}
}  // namespace

RT_ENTRY int32_t SerialDataBitsGet(RuntimeObject* p) noexcept { return SettingGet(p, 0); }
RT_ENTRY void SerialDataBitsSet(RuntimeObject* p, int32_t v) noexcept { SettingSet(p, 0, v); }
RT_ENTRY int32_t SerialParityGet(RuntimeObject* p) noexcept { return SettingGet(p, 1); }
RT_ENTRY void SerialParitySet(RuntimeObject* p, int32_t v) noexcept { SettingSet(p, 1, v); }
RT_ENTRY int32_t SerialStopBitsGet(RuntimeObject* p) noexcept { return SettingGet(p, 2); }
RT_ENTRY void SerialStopBitsSet(RuntimeObject* p, int32_t v) noexcept { SettingSet(p, 2, v); }
RT_ENTRY int32_t SerialPortNumberGet(RuntimeObject* p) noexcept { return SettingGet(p, 3); }
// On an open port this reapplies the settings to the device already open; the number itself is
// used only by SystemOpen.
RT_ENTRY void SerialPortNumberSet(RuntimeObject* p, int32_t v) noexcept { SettingSet(p, 3, v); }
RT_ENTRY int32_t SerialSpeedGet(RuntimeObject* p) noexcept { return p ? AsPort(p)->speedCode : 0; }
RT_ENTRY void SerialSpeedSet(RuntimeObject* p, int32_t v) noexcept {
  if (!p) return;
  AsPort(p)->speedCode = v;
  SettingChanged(AsPort(p));
}
RT_ENTRY RtBool SerialXonXoffGet(RuntimeObject* p) noexcept { return FlowGet(p, 0); }
RT_ENTRY void SerialXonXoffSet(RuntimeObject* p, RtBool v) noexcept { FlowSet(p, 0, v); }
RT_ENTRY RtBool SerialCtsRtsGet(RuntimeObject* p) noexcept { return FlowGet(p, 1); }
RT_ENTRY void SerialCtsRtsSet(RuntimeObject* p, RtBool v) noexcept { FlowSet(p, 1, v); }
RT_ENTRY RtBool SerialDtrDsrGet(RuntimeObject* p) noexcept { return FlowGet(p, 2); }
RT_ENTRY void SerialDtrDsrSet(RuntimeObject* p, RtBool v) noexcept { FlowSet(p, 2, v); }
RT_ENTRY RtBool SerialFlagPropertyGet(RuntimeObject* p) noexcept {
  SerialPortRecord* port = CheckedPort(p);
  return port && port->flagProperty ? 1 : 0;
}
RT_ENTRY void SerialFlagPropertySet(RuntimeObject* p, RtBool v) noexcept {
  if (SerialPortRecord* port = CheckedPort(p)) port->flagProperty = v ? 1 : 0;
}
RT_ENTRY int32_t SerialReservedPropertyGet(RuntimeObject* p) noexcept {
  CheckedPort(p);
  return 0;
}
RT_ENTRY RuntimeObject* SerialObjectPropertyGet(RuntimeObject* p) noexcept {
  if (!p) return nullptr;
  RuntimeObject* value = AsPort(p)->objectProperty;
  ObjectRetain(value);
  return value;
}
RT_ENTRY void SerialObjectPropertySet(RuntimeObject* p, RuntimeObject* value) noexcept {
  if (!p) return;
  // Retained before the old value is released, so that setting the same object again cannot free
  // it in between.
  ObjectRetain(value);
  ObjectRelease(std::exchange(AsPort(p)->objectProperty, value));
}

// ---- The port-description class ----------------------------------------------------------

namespace {
const char kSerialInfoName[] = "SerialInfo";
static_assert(sizeof(kSerialInfoName) - 1 == 10);
void InfoConstructOp(void*, RuntimeObject* object) {
  auto* info = reinterpret_cast<SerialInfoRecord*>(object);
  // The destructor releases all three, so they must not start with leftover memory contents.
  info->strings[0] = info->strings[1] = info->strings[2] = nullptr;
}
void InfoDestructOp(void*, RuntimeObject* object) {
  auto* info = reinterpret_cast<SerialInfoRecord*>(object);
  for (StringRecord*& s : info->strings) StringRelease(std::exchange(s, nullptr));
}
const ClassDescriptorOperations kInfoOperations = {&InfoConstructOp, &InfoDestructOp};
}  // namespace

RuntimeClass SerialInfoClass = {nullptr, nullptr, kSerialInfoName, sizeof(SerialInfoRecord), 0,
                                &SerialInfoDescriptor, {0, 0, 0, 0, 0}, 0, nullptr, 0, nullptr,
                                0, nullptr, {0, 0}, 0};
ClassDescriptor SerialInfoDescriptor = {&kInfoOperations, nullptr, 0, 4, kSerialInfoName,
                                        nullptr, 0, &SerialInfoClass, nullptr};
static BuiltinClassRegistrar g_serialInfoRegistrar(&SerialInfoClass, &SerialInfoDescriptor);

ClassRef* SerialRecordClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kSerialInfoName, nullptr, 0);
}

RT_ENTRY StringRecord* SerialInfoNameGet(RuntimeObject* object) noexcept {
  if (!object) return nullptr;
  StringRecord* first = reinterpret_cast<SerialInfoRecord*>(object)->strings[0];
  // The object keeps its own reference, so the caller gets a second one to release.
  StringRetainRecord(first);
  return first;
}
