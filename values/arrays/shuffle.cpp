// Shuffling typed arrays: Fisher-Yates over every element of every
// dimension in storage order, drawing from the seeded random function.
// Arrays whose first dimension has at most one element are left alone.
#include <cstring>
#include <new>

#include "values/arrays/internal.h"
#include "core/exceptions/raise.h"
#include "values/numeric/seeded_random.h"
#include "core/base/memory.h"

namespace array_impl {
namespace {

// For i from n - 1 down to 1: j = floor(r (i + 1)), exchange i and j; n - 1
// draws. References are exchanged as words, never counted.
template <typename T>
void ShuffleWords(T* e, int64_t n) {
  for (int64_t i = n - 1; i >= 1; --i) {
    const int64_t j = int64_t(SeededRandomNext() * double(i + 1));
    const T x = e[i];
    e[i] = e[j];
    e[j] = x;
  }
}

void ShuffleRecords(uint8_t* e, int64_t n, int32_t size) {
  uint8_t inlineTemp[64];
  uint8_t* temp = size <= 64 ? inlineTemp : RtAllocArray<uint8_t>(size_t(size));
  if (!temp) {
    RaiseOutOfMemory();
    return;
  }
  for (int64_t i = n - 1; i >= 1; --i) {
    const int64_t j = int64_t(SeededRandomNext() * double(i + 1));
    if (i == j) continue;
    std::memcpy(temp, e + i * size, size_t(size));
    std::memcpy(e + i * size, e + j * size, size_t(size));
    std::memcpy(e + j * size, temp, size_t(size));
  }
  if (temp != inlineTemp) RtFree(temp);
}

}  // namespace

void Shuffle(RuntimeArray* array) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid() || !*f.data) return;
  // The first dimension gates the whole shuffle: with one row or none the
  // array stays as it is and nothing is drawn, whatever the other
  // dimensions hold (so a 1 x 4 array is left alone).
  if (f.upperBounds[0] <= 0) return;
  const int64_t n = ArrayElementCount(array);
  if (n <= 1) return;
  void* data = *f.data;
  if (f.kind == kArrayKindRecord) {
    ShuffleRecords(static_cast<uint8_t*>(data), n, f.elementSize);
    return;
  }
  switch (f.elementSize) {
    case 1:
      ShuffleWords(static_cast<uint8_t*>(data), n);
      break;
    case 2:
      ShuffleWords(static_cast<uint16_t*>(data), n);
      break;
    case 4:
      ShuffleWords(static_cast<uint32_t*>(data), n);
      break;
    case 8:
      ShuffleWords(static_cast<uint64_t*>(data), n);
      break;
    default:
      break;
  }
}

void ShuffleSlot(RuntimeArray* array) noexcept { Shuffle(array); }

}  // namespace array_impl
