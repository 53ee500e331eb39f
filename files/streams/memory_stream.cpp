/*
 * Serves byte-stream calls from memory: MemoryStream over a buffer that can grow, StringReadStream
 * over the bytes of a string record. Both read through ReadRun, which advances the position, and
 * both clamp seeks to the current length. Writes go through Reserve when the buffer is too small,
 * while the string stream refuses them.
 */
#include "files/streams/memory_stream.h"

#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "files/streams/byte_cursor.h"

namespace {

// Gives an empty string stream a valid address to point at.
const uint8_t kNoBytes[1] = {0};

// Read over [0, length) of `data` at *position, as both memory streams do.
bool ReadRun(const uint8_t* data, int32_t length, int32_t* position, void* buffer, uint32_t count,
             uint32_t* got) {
  if (got) *got = 0;
  if (count == 0) return true;
  const uint32_t n = ByteRunAvailable(*position, length, count);
  // At the end, or with a null buffer, the read fails with *got still 0 and the position unmoved.
  if (n == 0 || !buffer) return false;
  std::memcpy(buffer, data + *position, n);
  *position += int32_t(n);
  if (got) *got = n;
  return true;
}

int32_t ClampedPosition(int64_t position, int32_t length) {
  // A negative position becomes a huge unsigned number, so with length 10 both -1 and 50 give 10.
  return uint64_t(position) > uint64_t(length) ? length : int32_t(position);
}

}  // namespace

MemoryStream::~MemoryStream() {
  // A buffer that is not owned is left to whoever supplied it.
  if (ownsBuffer_) RtFree(buffer_);
}

bool MemoryStream::Reserve(int64_t capacity) noexcept {
  if (capacity <= capacity_) return true;
  // Write adds slack to an end it has already checked, so the sum may pass what the 32-bit
  // capacity_ can hold.
  if (capacity > INT32_MAX) capacity = INT32_MAX;
  void* grown = RtRealloc(buffer_, size_t(capacity));
  if (!grown) {
    lastError = kStreamNoMemory;
    return false;
  }
  buffer_ = static_cast<uint8_t*>(grown);
  capacity_ = int32_t(capacity);
  return true;
}

bool MemoryStream::Read(void* buffer, uint32_t count, uint32_t* got) noexcept {
  return ReadRun(buffer_, length_, &position_, buffer, count, got);
}

bool MemoryStream::Write(const void* buffer, uint32_t count) noexcept {
  if (readOnly_) {
    lastError = kStreamWriteRefused;
    return false;
  }
  if (count == 0) return true;
  if (!buffer) return false;
  // With no buffer yet, Reserve below allocates one, which the destructor must free.
  if (length_ == 0 && !buffer_) ownsBuffer_ = 1;
  // Added in 64 bits so it can't wrap: 2147483000 + 1000 is seen to exceed INT32_MAX and is
  // refused.
  const int64_t end = int64_t(position_) + count;
  if (end > INT32_MAX) {
    lastError = kStreamNoMemory;
    return false;
  }
  if (end > capacity_ && !Reserve(end + kMemoryStreamSlack)) return false;
  std::memcpy(buffer_ + position_, buffer, count);
  position_ = int32_t(end);
  if (position_ > length_) length_ = position_;
  return true;
}

bool MemoryStream::Close() noexcept { return !readOnly_; }

bool MemoryStream::Seek(int64_t position) noexcept {
  position_ = ClampedPosition(position, length_);
  return true;
}

bool MemoryStream::SetLength(int64_t length) noexcept {
  if (length < 0 || length > INT32_MAX) return false;
  if (length > capacity_ && !Reserve(length)) return false;
  // Grown bytes may hold what an earlier, longer length left there.
  if (length > length_) std::memset(buffer_ + length_, 0, size_t(length - length_));
  length_ = int32_t(length);
  if (position_ > length_) position_ = length_;
  return true;
}

StringReadStream::StringReadStream(StringRecord* text) noexcept
    : data_(text ? StringBytes(text) : kNoBytes),
      length_(text ? int32_t(text->length) : 0),
      text_(text) {
  // data_ points into the record, so this reference must last until Close or the destructor gives
  // it up.
  StringRetainRecord(text);
}

StringReadStream::~StringReadStream() { StringRelease(text_); }

bool StringReadStream::Read(void* buffer, uint32_t count, uint32_t* got) noexcept {
  return ReadRun(data_, length_, &position_, buffer, count, got);
}

bool StringReadStream::Write(const void*, uint32_t) noexcept {
  lastError = kStreamWriteRefused;
  return false;
}

bool StringReadStream::Close() noexcept {
  StringRelease(text_);
  // The destructor releases text_ again, so it must be null by then.
  text_ = nullptr;
  // Nothing may point into the released string any more.
  data_ = kNoBytes;
  length_ = 0;
  position_ = 0;
  return true;
}

bool StringReadStream::Seek(int64_t position) noexcept {
  position_ = ClampedPosition(position, length_);
  return true;
}
