// The process-wide seeded random function: the minimal standard generator
// (x <- 16807 x mod 2^31-1) whose state the application can set, drawn from
// by the language's plain random call and by the array shuffle.
#pragma once

#include "core/base/api.h"

constexpr int32_t kSeededRandomModulus = 2147483647;  // 2^31 - 1

// The next value in [0, 1): the low 20 bits of the advanced state / 2^20.
// An unseeded state (0) first seeds itself from the tick count (top bit
// cleared, 0 read as 1) and discards seven draws.
RT_ENTRY double SeededRandomNext() noexcept;
// Sets the state from `seed` truncated toward zero (NaN and values outside
// the 32-bit range read as 0x80000000) and returns the previous state. A
// seed of 0 makes the next draw seed itself.
RT_ENTRY double SeededRandomSeedSet(double seed) noexcept;

// One step of the generator from a state in 1..2^31-2 (Schrage's method,
// no overflow); the result is again in 1..2^31-2.
constexpr int32_t SeededRandomStep(int32_t state) noexcept {
  constexpr int32_t a = 16807, q = 127773, r = 2836;
  const int32_t x = a * (state % q) - r * (state / q);
  return x < 0 ? x + kSeededRandomModulus : x;
}
// Brings any 32-bit word into the generator's range 1..2^31-2 (x mod m,
// which keeps the sequence of every seed that had one; a multiple of m is
// read as 1), so that no seed leads to a fixed point.
constexpr int32_t SeededRandomNormalise(int32_t state) noexcept {
  int64_t x = int64_t(state) % kSeededRandomModulus;
  if (x < 0) x += kSeededRandomModulus;
  return x == 0 ? 1 : int32_t(x);
}
static_assert(SeededRandomStep(1) == 16807);
static_assert(SeededRandomStep(2147483646) == 2147466840);
static_assert(SeededRandomNormalise(-1) == 2147483646);
// The raw state word (tests); 0 while unseeded.
int32_t SeededRandomState() noexcept;
