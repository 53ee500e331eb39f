// ByteQueue: bytes that arrive at one end and leave at the other, on the
// library's heap. Growing may fail; then the call answers false and the
// queue is as it was. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/memory.h"

class ByteQueue {
 public:
  ByteQueue() noexcept = default;
  ~ByteQueue() { RtFree(bytes_); }
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  const char* data() const noexcept { return bytes_ + start_; }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Makes room for `extra` more bytes behind the last one, growing the
  // storage to at most `ceiling` bytes unless more are needed. True when
  // Tail() then has at least `extra` bytes; consuming never takes that room
  // away again.
  bool Reserve(size_t extra, size_t ceiling = SIZE_MAX) noexcept {
    if (extra > SIZE_MAX - size_) return false;
    const size_t needed = size_ + extra;
    if (needed <= capacity_ - start_) return true;
    // Moving the live bytes down costs no more than the room it gains.
    if (needed <= capacity_ && start_ >= size_) {
      std::memmove(bytes_, bytes_ + start_, size_);
      start_ = 0;
      return true;
    }
    size_t grown = capacity_ < 4096 ? 4096 : (capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2);
    if (grown > ceiling) grown = ceiling;
    if (grown < needed) grown = needed;
    char* moved = static_cast<char*>(RtAlloc(grown));
    if (!moved) return false;
    if (size_) std::memcpy(moved, bytes_ + start_, size_);
    RtFree(bytes_);
    bytes_ = moved;
    capacity_ = grown;
    start_ = 0;
    return true;
  }
  // Where the next bytes go after a successful Reserve; Commit counts them.
  char* Tail() noexcept { return bytes_ + start_ + size_; }
  void Commit(size_t count) noexcept { size_ += count; }

  // All `count` bytes queued, or none (false) when memory is short.
  bool Append(const void* bytes, size_t count) noexcept {
    if (count == 0) return true;
    if (!Reserve(count)) return false;
    std::memcpy(Tail(), bytes, count);
    Commit(count);
    return true;
  }
  // Drops the first `count` bytes (all of them when fewer are queued).
  void Consume(size_t count) noexcept {
    if (count >= size_) {
      start_ = size_ = 0;
      return;
    }
    start_ += count;
    size_ -= count;
  }
  void Clear() noexcept { start_ = size_ = 0; }
  // Empties the queue and gives its storage back.
  void Free() noexcept {
    RtFree(bytes_);
    bytes_ = nullptr;
    start_ = size_ = capacity_ = 0;
  }
  void Swap(ByteQueue& other) noexcept {
    Exchange(bytes_, other.bytes_);
    Exchange(start_, other.start_);
    Exchange(size_, other.size_);
    Exchange(capacity_, other.capacity_);
  }

 private:
  template <typename T>
  static void Exchange(T& a, T& b) noexcept {
    T t = a;
    a = b;
    b = t;
  }
  char* bytes_ = nullptr;
  size_t start_ = 0, size_ = 0, capacity_ = 0;
};
