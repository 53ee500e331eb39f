// Random generator objects: each holds its own additive generator over 55
// words modulo 10^8, seeded from a double through a linear congruential
// recurrence, and draws uniform doubles, bounded integers and normal
// deviates (128-layer ziggurat).
#pragma once

#include "core/objects/class_descriptor.h"

constexpr uint32_t kRandomModulus = 100000000;  // 10^8
constexpr int kRandomWords = 55;

// The object as compiled code lays it out: the words follow the header.
struct RandomState {
  RuntimeObject header;
  uint32_t words[kRandomWords];  // below 10^8, except word 0 as seeded
  int16_t index;                 // the word written last; 55 right after seeding
  double seed;                   // as last set or drawn from the clock
};
static_assert(offsetof(RandomState, words) == 24);
static_assert(offsetof(RandomState, index) == 244);
static_assert(offsetof(RandomState, seed) == 248);
static_assert(sizeof(RandomState) == 256);

// RandomClass / RandomDescriptor. A new object is seeded from the clock, so
// no generator ever draws from the all-zero state.
RT_DECLARE_BUILTIN_CLASS(Random);

// ---- Entry points (the generator first; a null generator gives 0) ----------

// The seed as it was set (or drawn from the clock), unchanged.
RT_ENTRY double RandomSeedGet(RandomState* generator) noexcept;
// Property setter: stores the seed and restarts the sequence from it. Only
// the low 32 bits of the seed's integer part count (2.75 seeds like 2,
// 2^32 like 0, -1 like 2^32 - 1); NaN and infinities seed like 0.
RT_ENTRY void RandomSeedSet(RandomState* generator, int32_t ignored, double seed) noexcept;
// Draws a seed from the performance counter and the wall clock and restarts.
RT_ENTRY void RandomSeedNow(RandomState* generator) noexcept;
// Uniform in [0, 1), in steps of 10^-8.
RT_ENTRY double RandomNext(RandomState* generator) noexcept;
// trunc(u * n): 0..n-1 for n > 0, n+1..0 for n < 0, 0 for n = 0 and 1.
RT_ENTRY int32_t RandomIntBelow(RandomState* generator, int32_t n) noexcept;
// low + trunc(u * (high - low + 1)), the width taken without overflow, so
// the full 32-bit range works; bounds are not swapped ((5, 1) gives 3..5).
RT_ENTRY int32_t RandomInRange(RandomState* generator, int32_t low, int32_t high) noexcept;
// A standard normal deviate.
RT_ENTRY double RandomNormal(RandomState* generator) noexcept;

// ---- Internal ---------------------------------------------------------------

// One generator step; returns the word written.
uint32_t RandomStep(RandomState* generator) noexcept;
// Refills the words from the stored seed (the index is not touched).
void RandomSeedApply(RandomState* generator) noexcept;
// The seed made from a counter reading (seconds since an arbitrary start)
// and the wall-clock time: the scaled reading XOR the time, reduced modulo
// 2^32 - 1 with the sign of the XOR. The reading is first reduced so that
// the scaled value stays below 2^63 at any uptime.
double RandomSeedFromReading(double seconds, int64_t wallClock) noexcept;

// The right edge of the base layer and the common layer area of the
// 128-layer ziggurat for exp(-x^2/2).
constexpr double kZigguratR = 3.442619855899;
constexpr double kZigguratV = 9.91256303526217e-3;
// The process-wide tables, built on first use: edges x[0..128] (x[128] = 0)
// and ratios k[i] = x[i+1] / x[i].
struct ZigguratTables {
  double x[129];
  double k[128];
};
const ZigguratTables& ZigguratTablesGet() noexcept;
