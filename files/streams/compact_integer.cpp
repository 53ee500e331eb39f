#include "files/streams/compact_integer.h"

int CompactIntEncode(int32_t value, uint8_t out[kCompactIntMaxBytes]) noexcept {
  // -2147483648 keeps its magnitude 2^31 and a clear sign bit, so that every
  // value has exactly one form.
  const bool negative = value < 0 && value != INT32_MIN;
  uint32_t m = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  int n = 0;
  out[n++] = uint8_t((m & 0x3F) | (negative ? 0x40 : 0));
  m >>= 6;
  while (m != 0) {
    out[n - 1] |= 0x80;
    out[n++] = uint8_t(m & 0x7F);
    m >>= 7;
  }
  return n;
}

bool CompactIntDecoder::Feed(uint8_t byte) noexcept {
  if (!started_) {
    started_ = true;
    negative_ = (byte & 0x40) != 0;
    magnitude_ = byte & 0x3F;
    shift_ = 6;
  } else {
    // A shift of 32 or more would be undefined (and masked on x86, wrapping
    // high groups into the low bits): such bits are dropped.
    if (shift_ < 32) magnitude_ |= uint32_t(byte & 0x7F) << shift_;
    if (shift_ < 32) shift_ += 7;
  }
  return (byte & 0x80) != 0;
}

int32_t CompactIntDecoder::Value() const noexcept {
  if (magnitude_ == 0x80000000u) return INT32_MIN;
  return negative_ ? int32_t(0u - magnitude_) : int32_t(magnitude_);
}

bool CompactIntDecode(const uint8_t* bytes, size_t size, int32_t* value, size_t* used) noexcept {
  CompactIntDecoder decoder;
  for (size_t i = 0; i < size; ++i) {
    if (!decoder.Feed(bytes[i])) {
      if (value) *value = decoder.Value();
      if (used) *used = i + 1;
      return true;
    }
  }
  return false;
}
