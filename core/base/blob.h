// BlobReader and BlobWriter: the one way the library reads and writes byte
// blobs that come from outside (saved item references, virtual-volume
// entries, saved maps). Pure code with no platform header, so that every
// parser built on it can be built natively and fuzzed.
//
// A reader never reads past the end of its bytes: every read checks the
// count against the bytes that remain (never `offset + count` in 32-bit
// arithmetic, which a length near 2^32 would wrap). A read that does not fit
// fails, moves nothing and leaves the out value alone; once a read failed,
// `failed()` stays true, so a parser can read a whole record and test once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class BlobReader {
 public:
  BlobReader() noexcept = default;
  BlobReader(const void* data, size_t size) noexcept
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit BlobReader(std::string_view bytes) noexcept : BlobReader(bytes.data(), bytes.size()) {}

  size_t size() const noexcept { return size_; }
  size_t offset() const noexcept { return offset_; }
  size_t remaining() const noexcept { return size_ - offset_; }
  bool atEnd() const noexcept { return offset_ == size_; }
  bool failed() const noexcept { return failed_; }

  // Moves to an absolute offset (at most size()).
  bool Seek(size_t offset) noexcept {
    if (offset > size_) return Fail();
    offset_ = offset;
    return true;
  }
  bool Skip(size_t count) noexcept {
    if (count > remaining()) return Fail();
    offset_ += count;
    return true;
  }
  bool U8(uint8_t* out) noexcept {
    if (remaining() < 1) return Fail();
    *out = data_[offset_++];
    return true;
  }
  bool U16BE(uint16_t* out) noexcept { return Unsigned(2, true, out); }
  bool U32BE(uint32_t* out) noexcept { return Unsigned(4, true, out); }
  bool U64BE(uint64_t* out) noexcept { return Unsigned(8, true, out); }
  bool U16LE(uint16_t* out) noexcept { return Unsigned(2, false, out); }
  bool U32LE(uint32_t* out) noexcept { return Unsigned(4, false, out); }
  bool U64LE(uint64_t* out) noexcept { return Unsigned(8, false, out); }
  // A view of the next `count` bytes (valid while the blob lives).
  bool Bytes(size_t count, std::string_view* out) noexcept {
    if (count > remaining()) return Fail();
    *out = std::string_view(reinterpret_cast<const char*>(data_ + offset_), count);
    offset_ += count;
    return true;
  }
  // True when the next bytes equal `expected` (and then skips them).
  bool Expect(std::string_view expected) noexcept {
    if (expected.size() > remaining() ||
        std::string_view(reinterpret_cast<const char*>(data_ + offset_), expected.size()) !=
            expected)
      return Fail();
    offset_ += expected.size();
    return true;
  }

 private:
  template <typename T>
  bool Unsigned(size_t width, bool bigEndian, T* out) noexcept {
    if (width > remaining()) return Fail();
    T value = 0;
    for (size_t i = 0; i < width; ++i) {
      const T byte = data_[offset_ + (bigEndian ? i : width - 1 - i)];
      value = T((value << 8) | byte);
    }
    offset_ += width;
    *out = value;
    return true;
  }
  bool Fail() noexcept {
    failed_ = true;
    return false;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t offset_ = 0;
  bool failed_ = false;
};

// Appends to a byte string it owns. Memory running out throws
// std::bad_alloc, as the standard string does; callers at the boundary catch it.
class BlobWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(char(value)); }
  void U16BE(uint16_t value) { Unsigned(value, 2, true); }
  void U32BE(uint32_t value) { Unsigned(value, 4, true); }
  void U64BE(uint64_t value) { Unsigned(value, 8, true); }
  void U16LE(uint16_t value) { Unsigned(value, 2, false); }
  void U32LE(uint32_t value) { Unsigned(value, 4, false); }
  void U64LE(uint64_t value) { Unsigned(value, 8, false); }
  void Bytes(std::string_view bytes) { bytes_.append(bytes); }

  const std::string& bytes() const noexcept { return bytes_; }
  std::string Take() noexcept { return std::move(bytes_); }

 private:
  void Unsigned(uint64_t value, int width, bool bigEndian) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (bigEndian ? width - 1 - i : i);
      bytes_.push_back(char((value >> shift) & 0xFF));
    }
  }
  std::string bytes_;
};
