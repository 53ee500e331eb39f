// Comparison and exact search of byte text, in line. Compiled applications
// compare and search short strings constantly; for two records of one 8-bit
// encoding the bytes alone decide, and reaching them through the factory's
// dispatch and the encoding checks would cost more than the work itself.
// Every other pair goes through the general path (string_core.cpp), which
// gives the same results.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/ascii.h"
#include "core/strings/string_record.h"

// Signed three-way order of two byte texts (-1, 0, 1; shorter first on a
// common prefix). `fold` folds exactly the ASCII letters. Null texts with
// length 0 are fine.
inline int32_t ByteTextCompare(const uint8_t* a, uint32_t la, const uint8_t* b, uint32_t lb,
                               bool fold) {
  const uint32_t n = la < lb ? la : lb;
  // Long exact texts go to the C run time's block compare, which beats a
  // word loop there; for short ones its call costs more than the loop.
  if (!fold && n >= 64) {
    const int order = std::memcmp(a, b, n);
    if (order != 0) return order < 0 ? -1 : 1;
    return la < lb ? -1 : la > lb ? 1 : 0;
  }
  // Equal words are equal folded or not: only a differing word is looked at
  // byte by byte.
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    const uint8_t x = fold ? AsciiToUpper(a[i]) : a[i];
    const uint8_t y = fold ? AsciiToUpper(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Offset of the first occurrence of the `n` bytes of `needle` (n >= 1) in
// `text` at or after `from`, or UINT32_MAX when there is none.
inline uint32_t ByteTextFind(const uint8_t* text, uint32_t length, uint32_t from,
                             const uint8_t* needle, uint32_t n) {
  if (n > length || from > length - n) return UINT32_MAX;
  const uint8_t first = needle[0];
  const uint32_t last = length - n;
  for (uint32_t at = from; at <= last; ++at) {
    if (text[at] != first) continue;
    uint32_t k = 1;
    while (k < n && text[at + k] == needle[k]) ++k;
    if (k == n) return at;
  }
  return UINT32_MAX;
}

// The result of StringCompare (`ignoreCase`) or StringCompareCaseSensitive
// for two non-null records tagged with one encoding of 1-byte units, stored
// in *order; false, and *order untouched, for any other pair.
inline bool StringCompareSameBytes(const StringRecord* a, const StringRecord* b, bool ignoreCase,
                                   int32_t* order) {
  if (!a || !b || a->encoding != b->encoding || EncodingIsWide(a->encoding)) return false;
  *order = ByteTextCompare(StringBytes(a), a->length, StringBytes(b), b->length, ignoreCase);
  return true;
}
