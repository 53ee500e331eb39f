// A ByteStream that reads ahead and writes behind another one in large
// blocks, so that the framework's stream objects, which read and write a
// line or a value at a time, make one platform call per block instead of
// one per value. The stream objects put one over every file they open.
//
// What a caller sees stays that of the inner stream: positions and lengths
// count what the caller read and wrote; Seek, SetLength, Length, Flush,
// Close, NativeHandle and the open operations first write out what is
// pending and put the inner stream back at the caller's position, so a
// native handle handed out is where the caller left off. Written bytes
// reach the file when the block fills or one of those operations runs; an
// error of such a late write shows in the last error then (the stream
// objects write pending bytes out before they report their last error).
// A stream still open when the process shuts down writes its pending bytes
// out then (it hangs a node on the exit-cleanup list).
#pragma once

#include <cstring>

#include "core/startup/exit_cleanup.h"
#include "files/streams/byte_stream.h"

constexpr uint32_t kBufferedStreamBlock = 64 * 1024;

class BufferedStream;

// Writes a buffered stream's pending bytes out at shutdown. The node and
// the stream point at each other; whichever goes first breaks the link.
class BufferedStreamExitNode final : public ExitCleanupNode {
 public:
  explicit BufferedStreamExitNode(BufferedStream* stream) noexcept : stream_(stream) {}
  ~BufferedStreamExitNode() override;

 private:
  friend class BufferedStream;
  BufferedStream* stream_;
};

class BufferedStream final : public ByteStream {
 public:
  // Takes over `inner` (not null).
  explicit BufferedStream(ByteStream* inner) noexcept;
  // Writes out what is pending, then destroys the inner stream.
  ~BufferedStream() override;

  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override;
  bool Write(const void* buffer, uint32_t count) noexcept override;
  bool Close() noexcept override;
  bool AtEnd() noexcept override;
  bool Seek(int64_t position) noexcept override;
  int64_t Length() noexcept override;
  bool SetLength(int64_t length) noexcept override;
  int64_t Position() noexcept override;
  bool Flush() noexcept override;
  void SetBigEndian() noexcept override;
  void SetLittleEndian() noexcept override;
  intptr_t NativeHandle(int32_t kind) noexcept override;
  bool AttachNative(intptr_t value, int32_t kind) noexcept override;
  bool OpenTemporary(StringRecord* name) noexcept override;
  bool Create(StringRecord* path) noexcept override;
  bool Open(StringRecord* path, uint32_t flags) noexcept override;
  bool CloseNative() noexcept override;

  ByteStream* inner() const noexcept { return inner_; }

  // The paths of a small value that lies wholly inside the block, inline
  // for the value readers and writers: false, with nothing done, when the
  // value would cross the block's end or the block is in the other use.
  // (Read-ahead and write-behind never coexist: a write first gives the
  // read-ahead back, a read first writes out what is pending.)
  bool TakeAhead(void* to, uint32_t n) noexcept {
    if (end_ - start_ < n) return false;
    std::memcpy(to, block_ + start_, n);
    start_ += n;
    return true;
  }
  bool PutBehind(const void* from, uint32_t n) noexcept {
    if (end_ != 0 || !block_ || kBufferedStreamBlock - pending_ < n) return false;
    std::memcpy(block_ + pending_, from, n);
    pending_ += n;
    return true;
  }
  // Writes the pending bytes now; false when that write failed.
  bool WritePending() noexcept { return Drain(); }

 private:
  friend class BufferedStreamExitNode;
  // Writes the pending bytes; false when the inner write failed.
  bool Drain() noexcept;
  // Drain, then gives back read-ahead: the inner stream moves to the
  // caller's position and the block is empty.
  bool Sync() noexcept;
  bool EnsureBlock() noexcept;
  void TakeError() noexcept { lastError = inner_->lastError; }

  ByteStream* inner_;
  BufferedStreamExitNode* exitNode_ = nullptr;
  uint8_t* block_ = nullptr;
  uint32_t start_ = 0;    // read-ahead: next unread byte
  uint32_t end_ = 0;      // read-ahead: end of the valid bytes
  uint32_t pending_ = 0;  // write-behind: bytes not yet written
};

// Reads exactly `n` bytes into `to`; true when all came (those that did are
// consumed either way). Over a BufferedStream holding them, no call is made.
inline bool StreamReadExact(ByteStream* stream, void* to, uint32_t n) noexcept {
  if (stream->readsAhead && static_cast<BufferedStream*>(stream)->TakeAhead(to, n)) return true;
  uint32_t got = 0;
  return stream->Read(to, n, &got) && got == n;
}

// The stream's Write of `n` bytes, without a call when a BufferedStream's
// block has room for them.
inline bool StreamWriteSmall(ByteStream* stream, const void* from, uint32_t n) noexcept {
  if (stream->readsAhead && static_cast<BufferedStream*>(stream)->PutBehind(from, n)) return true;
  return stream->Write(from, n);
}

// `inner` (taken over) under a new BufferedStream; `inner` itself when no
// memory is left for one; null for null.
ByteStream* BufferedStreamOver(ByteStream* inner) noexcept;

// Writes out what a BufferedStream holds back (any other stream: nothing),
// so that its last error is up to date.
void StreamWritePending(ByteStream* stream) noexcept;
