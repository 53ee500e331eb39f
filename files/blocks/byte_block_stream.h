// The byte stream over a memory block: reads come from the block's bytes,
// writes go into it and grow it in steps, and closing cuts the block back
// to the bytes written.
#pragma once

#include "files/blocks/byte_block.h"
#include "files/streams/byte_stream.h"

// Growth step bounds: a growing block gains its own size, clamped to these.
constexpr int32_t kBlockStreamMinStep = 32;
constexpr int32_t kBlockStreamMaxStep = 1 << 20;

class ByteBlockStream final : public ByteStream {
 public:
  // Holds one reference to `block` (borrowed; null gives a closed stream);
  // position 0, logical length = the block's size.
  explicit ByteBlockStream(ByteBlock* block) noexcept;
  // Finishes like Close.
  ~ByteBlockStream() override;

  // Reads never pass the logical length nor the block's current size (the
  // application may shrink the block while the stream is open). A wrapped
  // address is read as asked.
  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override;
  // A write reaching the block's size grows it by max(32, min(size, 1 MiB)),
  // plus the count when that is still short. A failed growth raises
  // OutOfMemoryException and the write fails with nothing copied. A wrapped
  // address is written without any check.
  bool Write(const void* buffer, uint32_t count) noexcept override;
  // Cuts an owned block to the logical length (when above 0) and releases
  // it; a wrapped address keeps what was written to it. Always true.
  bool Close() noexcept override;
  bool AtEnd() noexcept override;
  // For an owned block a position beyond its size lands at the size;
  // positions outside 0..2^31-1 fail.
  bool Seek(int64_t position) noexcept override;
  // The logical length; 0 without a block; 4294967295 for a wrapped address.
  int64_t Length() noexcept override;
  // Lengths outside 0..2^31-1 fail; an owned block is resized to the length.
  bool SetLength(int64_t length) noexcept override;
  int64_t Position() noexcept override { return position_; }
  bool Flush() noexcept override { return true; }

  ByteBlock* block() const noexcept { return block_; }

 private:
  ByteBlock* block_;
  int32_t position_ = 0;
  int32_t length_ = 0;
};
