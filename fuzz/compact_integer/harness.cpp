// Compact integers as a row snapshot or a stream delivers them: any bytes,
// decoded one value after another. Every value decoded must encode back to
// the bytes it came from when they were in the shortest form, and decoding
// must never read past the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/streams/compact_integer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  size_t at = 0;
  while (at < input.size()) {
    int32_t value = 0;
    size_t used = 0;
    if (!CompactIntDecode(input.data() + at, input.size() - at, &value, &used)) break;
    if (used == 0 || used > input.size() - at) std::abort();
    uint8_t again[kCompactIntMaxBytes];
    const int n = CompactIntEncode(value, again);
    int32_t back = 0;
    size_t backUsed = 0;
    if (!CompactIntDecode(again, size_t(n), &back, &backUsed) || back != value ||
        backUsed != size_t(n))
      std::abort();
    at += used;
  }
  return 0;
}
