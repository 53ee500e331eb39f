// The compact integer: a signed 32-bit value in sign-and-magnitude form in
// 1 to 5 bytes. The first byte carries a continuation bit (0x80), the sign
// (0x40) and the 6 lowest bits of the magnitude; each further byte a
// continuation bit and the next 7 bits, lowest group first. The magnitude of
// -2147483648 is 2^31 with the sign clear. Pure code: no Windows header, so
// the decoder can be built natively and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kCompactIntMaxBytes = 5;

// Writes the fewest bytes that hold `value` to out; returns their count (1..5).
int CompactIntEncode(int32_t value, uint8_t out[kCompactIntMaxBytes]) noexcept;

// Incremental decoder: feed bytes until Feed returns false (the value is
// complete). Runs longer than five bytes are read on to their end, their
// bits above bit 31 dropped.
class CompactIntDecoder {
 public:
  // Takes the next byte; true while another byte must follow.
  bool Feed(uint8_t byte) noexcept;
  // The value of the bytes fed so far (meaningful once Feed gave false).
  int32_t Value() const noexcept;

 private:
  uint32_t magnitude_ = 0;
  uint32_t shift_ = 0;  // 0 before the first byte
  bool negative_ = false;
  bool started_ = false;
};

// Decodes one compact integer from the start of `bytes`. False (and *value
// untouched) when the bytes end inside it; otherwise *value and *used (when
// given) receive the value and the bytes it took.
bool CompactIntDecode(const uint8_t* bytes, size_t size, int32_t* value, size_t* used) noexcept;
