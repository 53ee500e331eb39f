// rand_s is declared only when this is defined before the first C run-time
// header.
#define _CRT_RAND_S
#include <stdlib.h>

#include "text/hash/text_hash.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include "core/base/memory.h"

namespace {

// The count r must stay within 1 to 31, since a shift by 32 is undefined; the calls below pass 15
// and 13.
uint32_t RotateLeft(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

uint32_t Mix(uint32_t k) {
  k *= 0xCC9E2D51u;
  k = RotateLeft(k, 15);
  return k * 0x1B873593u;
}

uint32_t Seed() {
  unsigned int value = 0;
  if (rand_s(&value) == 0) return value;
  // No random source: still a value that differs between runs.
  return uint32_t(std::time(nullptr)) ^ uint32_t(reinterpret_cast<uintptr_t>(&value));
}

}  // namespace

// Null data or a count of 0 or less gives length 0, so the result is the seed put through the
// final mixing alone. Seven bytes make one block of four and a tail of three.
uint32_t MurmurHash3Seeded(const void* data, int32_t count, uint32_t seed) noexcept {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t length = count > 0 && data ? uint32_t(count) : 0;
  uint32_t h = seed;
  const uint32_t blocks = length / 4;
  for (uint32_t i = 0; i < blocks; ++i) {
    uint8_t b[4];
    std::memcpy(b, bytes + 4 * i, 4);
    // Building the word from single bytes fixes its order: 01 02 03 04 gives 0x04030201 on any
    // host.
    const uint32_t k = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                       uint32_t(b[3]) << 24;
    h ^= Mix(k);
    h = RotateLeft(h, 13);
    h = h * 5 + 0xE6546B64u;
  }
  const uint8_t* tail = bytes + 4 * blocks;
  uint32_t k = 0;
  switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1: k ^= tail[0]; h ^= Mix(k); break;
    default: break;
  }
  // Without the length, zero bytes in the tail would leave no trace: Mix(0) is 0, so a single zero
  // byte would hash like no input.
  h ^= length;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

uint32_t TextHashSeed() noexcept {
  static bool drawn = false;
  static uint32_t seed = 0;
  // The flag is separate because 0 is itself a seed that can be drawn.
  if (!drawn) {
    seed = Seed();
    drawn = true;
  }
  return seed;
}

RT_ENTRY void MurmurHash3(const void* data, int32_t count, uint32_t* result) noexcept {
  if (result) *result = MurmurHash3Seeded(data, count, TextHashSeed());
}

namespace {

uint32_t HashUnits(const UChar* units, int32_t length) {
  return MurmurHash3Seeded(units, length * int32_t(sizeof(UChar)), TextHashSeed());
}

struct UnitsDeleter {
  void operator()(UChar* units) const { RtFree(units); }
};
using OwnedUnits = std::unique_ptr<UChar[], UnitsDeleter>;

// A new buffer of the units' full default case folding, with its length;
// null when ICU fails.
OwnedUnits Fold(const UChar* units, int32_t length, int32_t* folded) {
  UErrorCode status = U_ZERO_ERROR;
  // A null buffer of capacity 0 asks ICU only for the length, reported together with
  // U_BUFFER_OVERFLOW_ERROR, so that status is expected here.
  const int32_t needed = u_strFoldCase(nullptr, 0, units, length, U_FOLD_CASE_DEFAULT, &status);
  if (needed <= 0 || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)) return nullptr;
  OwnedUnits buffer(RtAllocArray<UChar>(size_t(needed)));
  if (!buffer) return nullptr;
  // ICU functions return at once when the status already holds a failure, so the overflow left by
  // the sizing call must be cleared first.
  status = U_ZERO_ERROR;
  *folded = u_strFoldCase(buffer.get(), needed, units, length, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return nullptr;
  return buffer;
}

}  // namespace

RT_ENTRY uint32_t TextHash(TextRecord** text) noexcept {
  const TextRecord* source = text ? *text : nullptr;
  if (!source || !source->units || source->length < 1) return HashUnits(nullptr, 0);
  // Folding, not upper or lower case: the default comparison is equal
  // exactly when the full foldings are, and upper case alone would split
  // keys such as "k" and the Kelvin sign.
  int32_t length = 0;
  OwnedUnits folded = Fold(source->units, source->length, &length);
  const UChar* units = folded ? folded.get() : source->units;
  // Fold may have written a length before it failed, so the original length is put back to match
  // the original units.
  if (!folded) length = source->length;

  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  // Only a definite yes skips the normalizing; a "maybe" goes through the full pass. E plus U+0301
  // folds to e plus U+0301 and then composes to the single unit U+00E9, which is also what U+00C9
  // folds to.
  if (U_FAILURE(status) || unorm2_quickCheck(nfc, units, length, &status) == UNORM_YES ||
      U_FAILURE(status))
    return HashUnits(units, length);
  status = U_ZERO_ERROR;
  const int32_t needed = unorm2_normalize(nfc, units, length, nullptr, 0, &status);
  if (needed <= 0 || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR))
    return HashUnits(units, length);
  OwnedUnits normal(RtAllocArray<UChar>(size_t(needed)));
  // A failure at this stage falls back to the units as they stand before normalizing, so the
  // caller still gets a hash.
  if (!normal) return HashUnits(units, length);
  status = U_ZERO_ERROR;
  const int32_t written = unorm2_normalize(nfc, units, length, normal.get(), needed, &status);
  if (U_FAILURE(status)) return HashUnits(units, length);
  return HashUnits(normal.get(), written);
}
