/*
 * Lets encoders grow the borrowed vector from noexcept code: exceptions from its growth become a
 * false return.
 */
#include "text/encodings/byte_vector_sink.h"

#include <cstring>
#include <new>

ByteVectorSink::~ByteVectorSink() = default;

bool ByteVectorSink::Reserve(size_t n) noexcept {
  try {
    vector_->reserve(n);
    return true;
  } catch (...) {
    return false;
  }
}

bool ByteVectorSink::Resize(size_t n) noexcept {
  try {
    vector_->resize(n, 0);
    return true;
  } catch (...) {
    return false;
  }
}

uint8_t* ByteVectorSink::Data() noexcept { return vector_->data(); }

size_t ByteVectorSink::Size() noexcept { return vector_->size(); }

bool ByteVectorSink::Append(const void* bytes, size_t n) noexcept {
  if (n == 0) return true;
  const size_t old = Size();
  // Resize runs before Data() is read, because growing may move the storage and leave an earlier
  // pointer dangling.
  if (!Resize(old + n)) return false;
  std::memcpy(Data() + old, bytes, n);
  return true;
}
