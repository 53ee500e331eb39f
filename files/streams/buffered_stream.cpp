/*
 * Puts one 64 KB block between callers and an inner stream, used either for read-ahead, with
 * unread bytes from start_ to end_, or for write-behind, with pending_ bytes from offset 0. Read
 * drains pending bytes before it fills the block, and Write gives read-ahead back through Sync
 * before it stores any. Operations that move, replace or expose the inner stream run Sync first,
 * because its position differs from the caller's while the block is in use.
 */
#include "files/streams/buffered_stream.h"
#include "core/base/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// The flags are copied because callers read these fields on the outer object. readsAhead permits
// the unchecked cast in StreamReadExact and StreamWriteSmall.
BufferedStream::BufferedStream(ByteStream* inner) noexcept : inner_(inner) {
  swap = inner->swap;
  swapDoubles = inner->swapDoubles;
  lastError = inner->lastError;
  readsAhead = 1;
  // Without a node the stream still works; its bytes then depend on being
  // closed before shutdown.
  exitNode_ = new (std::nothrow) BufferedStreamExitNode(this);
}

BufferedStreamExitNode::~BufferedStreamExitNode() {
  if (BufferedStream* stream = stream_) {
    stream_ = nullptr;
    stream->exitNode_ = nullptr;
    stream->Drain();
  }
}

BufferedStream::~BufferedStream() {
  if (BufferedStreamExitNode* node = exitNode_) {
    exitNode_ = nullptr;
    // Unlinking first keeps the node's destructor from draining through a half-destroyed stream.
    node->stream_ = nullptr;
    delete node;
  }
  Drain();
  delete inner_;
  RtFree(block_);
}

bool BufferedStream::EnsureBlock() noexcept {
  if (!block_) block_ = static_cast<uint8_t*>(RtAlloc(kBufferedStreamBlock));
  return block_ != nullptr;
}

bool BufferedStream::Drain() noexcept {
  if (pending_ == 0) return true;
  const uint32_t n = pending_;
  // Cleared before the write, so a failed write drops these bytes and is not repeated by a later
  // Drain.
  pending_ = 0;
  const bool ok = inner_->Write(block_, n);
  TakeError();
  return ok;
}

bool BufferedStream::Sync() noexcept {
  const bool drained = Drain();
  if (start_ < end_) {
    const int64_t position = inner_->Position();
    // With the inner stream at 65536 and 100 of 65536 block bytes consumed, it seeks back 65436 to
    // position 100.
    if (position >= 0) inner_->Seek(position - int64_t(end_ - start_));
    TakeError();
  }
  start_ = end_ = 0;
  return drained;
}

bool BufferedStream::Read(void* buffer, uint32_t count, uint32_t* got) noexcept {
  if (got) *got = 0;
  if (count == 0) return true;
  if (!buffer) return false;
  if (!Drain()) return false;
  uint8_t* to = static_cast<uint8_t*>(buffer);
  uint32_t copied = std::min(count, end_ - start_);
  std::memcpy(to, block_ + start_, copied);
  start_ += copied;
  bool ok = true;
  if (copied < count) {
    const uint32_t left = count - copied;
    uint32_t n = 0;
    // A remainder of a block or more goes straight to the caller's buffer, as does any remainder
    // when no block can be allocated. The read-ahead is used up by then, so Position stays right.
    if (left >= kBufferedStreamBlock || !EnsureBlock()) {
      ok = inner_->Read(to + copied, left, &n);
      copied += std::min(n, left);
    } else {
      start_ = end_ = 0;
      ok = inner_->Read(block_, kBufferedStreamBlock, &n);
      end_ = std::min(n, kBufferedStreamBlock);
      const uint32_t more = std::min(left, end_);
      std::memcpy(to + copied, block_, more);
      start_ = more;
      copied += more;
    }
    TakeError();
  }
  if (got) *got = copied;
  // Bytes already delivered count as success even when the refill failed.
  return copied > 0 || ok;
}

bool BufferedStream::Write(const void* buffer, uint32_t count) noexcept {
  if (count == 0) return true;
  if (!buffer) return false;
  // Tests end_, not unread bytes: a fully consumed block must be reset too, or PutBehind would
  // keep refusing.
  if (end_ != 0) Sync();
  if (count >= kBufferedStreamBlock || !EnsureBlock()) {
    if (!Drain()) return false;
    const bool ok = inner_->Write(buffer, count);
    TakeError();
    return ok;
  }
  // With 65000 pending, 1000 more would make 66000, over 65536, so the block is drained and the
  // new bytes start at offset 0.
  if (pending_ + count > kBufferedStreamBlock && !Drain()) return false;
  std::memcpy(block_ + pending_, buffer, count);
  pending_ += count;
  return true;
}

bool BufferedStream::Close() noexcept {
  Sync();
  const bool ok = inner_->Close();
  TakeError();
  return ok;
}

bool BufferedStream::AtEnd() noexcept {
  if (start_ < end_) return false;
  // Pending bytes must reach the inner stream before its length and position are compared.
  Drain();
  return inner_->AtEnd();
}

bool BufferedStream::Seek(int64_t position) noexcept {
  Sync();
  const bool ok = inner_->Seek(position);
  TakeError();
  return ok;
}

int64_t BufferedStream::Length() noexcept {
  // Drain suffices here: asking for the length moves nothing, so read-ahead stays valid.
  Drain();
  const int64_t length = inner_->Length();
  TakeError();
  return length;
}

bool BufferedStream::SetLength(int64_t length) noexcept {
  Sync();
  const bool ok = inner_->SetLength(length);
  TakeError();
  return ok;
}

int64_t BufferedStream::Position() noexcept {
  const int64_t position = inner_->Position();
  if (position < 0) return position;
  // At most one correction is nonzero: inner 1000 with 20 pending gives 1020, inner 1000 with 20
  // unread gives 980.
  return position + int64_t(pending_) - int64_t(end_ - start_);
}

bool BufferedStream::Flush() noexcept {
  const bool drained = Drain();
  const bool ok = inner_->Flush();
  TakeError();
  return drained && ok;
}

void BufferedStream::SetBigEndian() noexcept {
  swap = 1;
  inner_->SetBigEndian();
}

void BufferedStream::SetLittleEndian() noexcept {
  swap = 0;
  inner_->SetLittleEndian();
}

intptr_t BufferedStream::NativeHandle(int32_t kind) noexcept {
  Sync();
  return inner_->NativeHandle(kind);
}

bool BufferedStream::AttachNative(intptr_t value, int32_t kind) noexcept {
  Sync();
  const bool ok = inner_->AttachNative(value, kind);
  TakeError();
  return ok;
}

bool BufferedStream::OpenTemporary(StringRecord* name) noexcept {
  Sync();
  const bool ok = inner_->OpenTemporary(name);
  TakeError();
  return ok;
}

bool BufferedStream::Create(StringRecord* path) noexcept {
  Sync();
  const bool ok = inner_->Create(path);
  TakeError();
  return ok;
}

bool BufferedStream::Open(StringRecord* path, uint32_t flags) noexcept {
  Sync();
  const bool ok = inner_->Open(path, flags);
  TakeError();
  return ok;
}

bool BufferedStream::CloseNative() noexcept {
  Sync();
  return inner_->CloseNative();
}

ByteStream* BufferedStreamOver(ByteStream* inner) noexcept {
  if (!inner) return nullptr;
  BufferedStream* buffered = new (std::nothrow) BufferedStream(inner);
  // If allocation fails the constructor never ran, so inner is still intact and goes back to the
  // caller.
  return buffered ? buffered : inner;
}

void StreamWritePending(ByteStream* stream) noexcept {
  if (auto* buffered = dynamic_cast<BufferedStream*>(stream)) buffered->WritePending();
}
