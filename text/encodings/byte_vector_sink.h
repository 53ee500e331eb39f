// The growable byte vector through which text encoders append bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Two words: the virtual table and the vector, which belongs to the code that
// made the sink (usually on its stack). Never frees the vector.
class ByteVectorSink {
 public:
  explicit ByteVectorSink(std::vector<uint8_t>* vector) noexcept : vector_(vector) {}
  virtual ~ByteVectorSink();
  // Capacity of at least n bytes; false when memory is short.
  virtual bool Reserve(size_t n) noexcept;
  // Byte count n, new bytes zero; false when memory is short.
  virtual bool Resize(size_t n) noexcept;
  virtual uint8_t* Data() noexcept;
  virtual size_t Size() noexcept;

  // Appends n bytes through Resize; false when memory is short.
  bool Append(const void* bytes, size_t n) noexcept;

 private:
  std::vector<uint8_t>* vector_;
};
static_assert(sizeof(ByteVectorSink) == 2 * sizeof(void*));
