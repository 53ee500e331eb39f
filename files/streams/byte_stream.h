// ByteStream: the one interface through which the library reads and writes bytes.
//
// Stream errors are never raised: an operation that fails returns false, -1
// or 0 and leaves the platform's error code in `lastError` (the Windows code
// for handle streams, errno for C run-time streams, 100 for a write that a
// stream refuses). Positions and lengths are signed 64-bit byte counts from
// the start. A stream is a heap object owned by whoever made it and ended
// with `delete` (ByteStreamDestroy for code that holds only the pointer).
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/strings/string_record.h"
#include "core/base/memory.h"

class ByteStream {
 public:
  RT_HEAP_ALLOCATED
  ByteStream() noexcept = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  virtual ~ByteStream();

  // Reads up to `count` bytes; *got (when given) always receives the number
  // read. A count of 0 succeeds with 0 bytes and touches nothing.
  virtual bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept = 0;
  // Writes `count` bytes.
  virtual bool Write(const void* buffer, uint32_t count) noexcept = 0;
  virtual bool Close() noexcept = 0;
  // True when the position is not below the length, both read as unsigned
  // 64-bit numbers (a failed position of -1 therefore counts as the end),
  // and when the length cannot be found (a negative length), so a stream
  // with no file open is always at its end.
  virtual bool AtEnd() noexcept;
  virtual bool Seek(int64_t position) noexcept = 0;
  virtual int64_t Length() noexcept = 0;
  virtual bool SetLength(int64_t length) noexcept = 0;
  virtual int64_t Position() noexcept = 0;
  virtual bool Flush() noexcept = 0;
  // Multi-byte values become big-endian (swapped) or host order.
  virtual void SetBigEndian() noexcept { swap = 1; }
  virtual void SetLittleEndian() noexcept { swap = 0; }
  // The native handle of `kind` (NativeHandleKind), or -1. The base has none.
  virtual intptr_t NativeHandle(int32_t kind) noexcept;
  // Makes the stream work on a native handle of `kind`; false for kinds the
  // stream cannot take. The base takes none.
  virtual bool AttachNative(intptr_t value, int32_t kind) noexcept;
  // Opens a temporary file that is deleted when the stream closes: a new one
  // for a null or empty name, else the named existing file (which is then
  // deleted too: pass only files the library made). The name is borrowed.
  virtual bool OpenTemporary(StringRecord* name) noexcept;
  // Makes (or empties) the file at `path` for reading and writing. Borrowed.
  virtual bool Create(StringRecord* path) noexcept;
  // Opens the existing file at `path` with StreamAccess flags. Borrowed.
  virtual bool Open(StringRecord* path, uint32_t flags) noexcept;
  // Closes the native handle or FILE and forgets it, without the clean-up
  // node's work; true when something was open.
  virtual bool CloseNative() noexcept;
  // Operation of the stream table with no role in the file streams: it
  // releases the string (consumed) and gives false.
  virtual bool StringOperation(void* a, void* b, void* c, void* d, StringRecord* text) noexcept;

  int32_t lastError = 0;
  int32_t swap = 0;          // nonzero: multi-byte values are big-endian
  uint8_t swapDoubles = 0;   // doubles are swapped only when this and `swap` are set
  // Set by BufferedStream alone, so that readers of small values can take
  // them from its read-ahead block without a call (StreamReadExact). It
  // lives in the padding after the flags: no field of a stream moves.
  uint8_t readsAhead = 0;
};

// Native handle kinds of NativeHandle/AttachNative.
namespace NativeHandleKind {
constexpr int32_t Win32Handle = 1;
constexpr int32_t CrtFile = 2;        // FILE*
constexpr int32_t CrtDescriptor = 3;  // int
}  // namespace NativeHandleKind

// Access flags of Open: bit 0 read, bit 1 write, bit 2 no sharing.
namespace StreamAccess {
constexpr uint32_t Read = 1;
constexpr uint32_t Write = 2;
constexpr uint32_t Exclusive = 4;
}  // namespace StreamAccess

// Error left by a write that a stream refuses.
constexpr int32_t kStreamWriteRefused = 100;

// Ends a stream made by any factory; null is ignored.
void ByteStreamDestroy(ByteStream* stream) noexcept;

// ---- Factories (each returns a new stream owned by the caller, or null) ------

// A new handle stream on the file at `path` (made or emptied). On failure the
// stream's Windows error goes to *error (when given) and null comes back.
// The path is borrowed.
RT_ENTRY ByteStream* HandleStreamCreate(StringRecordRef path, int32_t* error) noexcept;
// A new handle stream on the existing file at `path` with StreamAccess flags;
// failure as for HandleStreamCreate. The path is borrowed.
RT_ENTRY ByteStream* HandleStreamOpen(StringRecordRef path, uint32_t flags,
                                      int32_t* error) noexcept;
// Kind 1 gives a handle stream, kinds 2 and 3 a C run-time stream, working on
// `value`; other kinds, or a value the stream cannot take, give null. The
// stream takes over the value: closing the stream closes it.
RT_ENTRY ByteStream* HandleStreamFromHandle(intptr_t value, int32_t kind) noexcept;
// A new C run-time stream on an anonymous temporary file in the temporary
// folder, deleted when the stream closes; null when none can be made.
RT_ENTRY ByteStream* CrtStreamTemporary() noexcept;
