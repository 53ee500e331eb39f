// Bounds arithmetic shared by every stream and block that works over bytes
// in memory. Everything is computed in 64 bits, so no offset, width or
// position near the 32-bit limits can wrap into an accepted range.
#pragma once

#include <cstdint>

// True when `width` bytes at `offset` lie inside a run of `size` bytes.
// Negative offsets or widths never fit.
constexpr bool ByteRangeFits(int64_t offset, int64_t width, int64_t size) noexcept {
  return offset >= 0 && width >= 0 && size >= 0 && width <= size && offset <= size - width;
}

// How many of `want` bytes can be taken at `position` of a run of `limit`
// bytes: 0 when the position lies outside [0, limit).
constexpr uint32_t ByteRunAvailable(int64_t position, int64_t limit, uint32_t want) noexcept {
  if (position < 0 || position >= limit) return 0;
  const int64_t left = limit - position;
  return left < int64_t(want) ? uint32_t(left) : want;
}
