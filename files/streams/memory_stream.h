// Byte streams whose bytes live in memory: MemoryStream, a growable
// read-write buffer, and StringReadStream, a read-only view of a string.
#pragma once

#include "files/streams/byte_stream.h"

// Bytes a MemoryStream allocates beyond a write that outgrows it.
constexpr int32_t kMemoryStreamSlack = 2048;
// Error left when a buffer cannot grow (the Windows code for no memory).
constexpr int32_t kStreamNoMemory = 8;

// A growable buffer: 0 <= position <= length <= capacity, all below 2^31.
class MemoryStream final : public ByteStream {
 public:
  MemoryStream() noexcept = default;
  // Frees the buffer when the stream owns it.
  ~MemoryStream() override;

  // Fails at or beyond the length; otherwise copies what is there.
  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override;
  // Refused (error 100) while read-only; a write past the capacity grows the
  // buffer to the new end plus the slack. A buffer that cannot grow, or a
  // new end beyond 2^31 - 1, fails with nothing written.
  bool Write(const void* buffer, uint32_t count) noexcept override;
  // False when read-only; frees nothing.
  bool Close() noexcept override;
  bool AtEnd() noexcept override { return position_ >= length_; }
  // A position beyond the length (or negative) lands at the length.
  bool Seek(int64_t position) noexcept override;
  int64_t Length() noexcept override { return length_; }
  // False for lengths outside 0..2^31-1 and when the buffer cannot grow (the
  // stream is then unchanged). Added bytes read 0; a position beyond the new
  // length is pulled back to it.
  bool SetLength(int64_t length) noexcept override;
  int64_t Position() noexcept override { return position_; }
  bool Flush() noexcept override { return true; }

  const uint8_t* data() const noexcept { return buffer_; }
  int32_t capacity() const noexcept { return capacity_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }

 private:
  bool Reserve(int64_t capacity) noexcept;

  uint8_t* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t position_ = 0;
  int32_t length_ = 0;
  uint8_t readOnly_ = 0;
  uint8_t ownsBuffer_ = 1;
};

// A read-only view of the bytes of a string that the stream holds a
// reference to until Close (after which it holds no bytes).
class StringReadStream final : public ByteStream {
 public:
  // Retains `text` (borrowed; null gives an empty stream).
  explicit StringReadStream(StringRecord* text) noexcept;
  ~StringReadStream() override;

  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override;
  // Always refused: error 100.
  bool Write(const void* buffer, uint32_t count) noexcept override;
  // Releases the string; reads fail afterwards.
  bool Close() noexcept override;
  bool AtEnd() noexcept override { return position_ >= length_; }
  bool Seek(int64_t position) noexcept override;
  int64_t Length() noexcept override { return length_; }
  // Refused: the bytes belong to the string.
  bool SetLength(int64_t) noexcept override { return false; }
  int64_t Position() noexcept override { return position_; }
  bool Flush() noexcept override { return true; }

 private:
  const uint8_t* data_;
  int32_t position_ = 0;
  int32_t length_ = 0;
  StringRecord* text_;
};
