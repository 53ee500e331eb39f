/*
 * Keeps a position and a logical length over a retained block. Writing grows the block with room
 * to spare, so its size may exceed the logical length until Close trims it. The application can
 * resize the block meanwhile, so size and data are read afresh on each call.
 */
#include "files/blocks/byte_block_stream.h"

#include <algorithm>
#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "files/streams/byte_cursor.h"

ByteBlockStream::ByteBlockStream(ByteBlock* block) noexcept : block_(block) {
  if (!block) return;
  ObjectRetain(&block->header);
  length_ = block->size;
}

ByteBlockStream::~ByteBlockStream() { Close(); }

bool ByteBlockStream::Read(void* buffer, uint32_t count, uint32_t* got) noexcept {
  if (got) *got = 0;
  if (!buffer) {
    if (count) RT_CHECK_FAILED("block stream read into no buffer");
    return count == 0;
  }
  if (count == 0) return true;
  if (!block_ || !block_->data) return false;
  uint32_t n = count;
  // A read near the end may be short and still succeed, with `got` giving the count; with nothing
  // left it fails.
  if (block_->bounded) {
    n = ByteRunAvailable(position_, std::min(length_, block_->size), count);
    if (n == 0) return false;
  } else if (int64_t(position_) + n > INT32_MAX) {
    return false;
  }
  std::memcpy(buffer, block_->data + position_, n);
  position_ += int32_t(n);
  if (got) *got = n;
  return true;
}

bool ByteBlockStream::Write(const void* buffer, uint32_t count) noexcept {
  if (!buffer || count == 0) return true;
  if (!block_) return false;
  const int64_t end = int64_t(position_) + count;
  if (end > INT32_MAX) {
    RaiseOutOfMemory();
    return false;
  }
  // Size 100 with 10 bytes written at its end grows to 200. Size 10 with 500 bytes written at 10
  // first gives 42, which is short of 510, so it becomes 542.
  if (block_->bounded && end >= block_->size) {
    const int64_t step = std::clamp<int64_t>(block_->size, kBlockStreamMinStep, kBlockStreamMaxStep);
    int64_t grown = int64_t(block_->size) + step;
    // The position lies beyond the size only when the application shrank
    // the block under the stream; the block must still reach the new end.
    if (grown < end) grown = std::max(grown + count, end);
    if (grown > INT32_MAX) grown = INT32_MAX;
    if (!ByteBlockResizeTo(block_, int32_t(grown))) return false;
  }
  if (!block_->data) return false;
  // The data pointer is read after the growth, which replaces the buffer.
  std::memcpy(block_->data + position_, buffer, count);
  position_ = int32_t(end);
  if (position_ > length_) length_ = position_;
  return true;
}

bool ByteBlockStream::Close() noexcept {
  ByteBlock* block = block_;
  if (!block) return true;
  // Clearing the member first makes a second Close, such as the destructor's, do nothing.
  block_ = nullptr;
  position_ = 0;
  // A wrapped address is the application's memory: resizing would swap it
  // for an owned block of zeros and lose what was written.
  if (block->bounded && length_ > 0 && length_ != block->size) ByteBlockResizeTo(block, length_);
  length_ = 0;
  // Released last, since the resize above still uses the block.
  ObjectRelease(&block->header);
  return true;
}

bool ByteBlockStream::AtEnd() noexcept {
  if (!block_) return true;
  if (!block_->bounded) return false;
  return position_ >= length_;
}

bool ByteBlockStream::Seek(int64_t position) noexcept {
  if (!block_) return true;
  // The bound is the block's size, not the logical length, so a seek may land in the spare room.
  if (block_->bounded && position > block_->size) position = block_->size;
  if (position < 0 || position > INT32_MAX) return false;
  position_ = int32_t(position);
  return true;
}

int64_t ByteBlockStream::Length() noexcept {
  if (!block_) return 0;
  if (!block_->bounded) return int64_t(UINT32_MAX);
  return length_;
}

bool ByteBlockStream::SetLength(int64_t length) noexcept {
  if (!block_) return true;
  if (length < 0 || length > INT32_MAX) return false;
  if (block_->bounded && length != block_->size && !ByteBlockResizeTo(block_, int32_t(length)))
    return false;
  // The position is not moved and may now lie beyond the length.
  length_ = int32_t(length);
  return true;
}
