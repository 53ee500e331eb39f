/*
 * Random generator objects keep their own 55-word state, and the draws go through Uniform, which
 * takes one RandomStep and divides by 10^8. Construction and RandomSeedNow fill the state from the
 * clocks, RandomSeedSet from a given double; both paths put the index at 55 and have
 * RandomSeedApply rebuild the words, so a state must be seeded before it is drawn from. Normal
 * deviates also need the ziggurat tables, which the generators share and the first request builds.
 */
#include "values/numeric/random_generator.h"

#include <windows.h>

#include <cmath>
#include <ctime>

namespace {

void RandomConstruct(void*, RuntimeObject* object) {
  RandomSeedNow(reinterpret_cast<RandomState*>(object));
}

const ClassDescriptorOperations kRandomOperations = {&RandomConstruct, nullptr};

// The clock seed's scale: ticks of 10^-15 s.
constexpr double kClockScale = 1e15;

int64_t g_performanceFrequency = 0;

ZigguratTables g_zigguratTables;
bool g_zigguratBuilt = false;

// The low 32 bits of the seed's integer part, defined for every double:
// fmod is exact, so this agrees with a 64-bit truncation wherever that
// exists and goes on past it.
uint32_t SeedLowWord(double seed) {
  if (!std::isfinite(seed)) return 0;
  double r = std::fmod(std::trunc(seed), 4294967296.0);
  // fmod keeps the sign of its first argument: a seed of -1 arrives here as -1 and becomes
  // 4294967295.
  if (r < 0) r += 4294967296.0;
  return uint32_t(r);
}

// (a * 31415821) mod 10^8 from four-digit halves, in 32-bit arithmetic.
uint32_t SeedMultiply(uint32_t a) {
  // The multiplier is 3141 * 10^4 + 5821; the product of the two high halves is a multiple of 10^8
  // and drops out. For a = 12345 the middle sum 7371466 keeps 1466, and 14660000 + 13650245 =
  // 28310245.
  const uint32_t a1 = a / 10000, a0 = a % 10000;
  return ((((a0 * 3141u + a1 * 5821u) % 10000u) * 10000u) + a0 * 5821u) % kRandomModulus;
}

double Uniform(RandomState* generator) { return double(RandomStep(generator)) / 1e8; }

// Draws from the tail beyond r by rejection. p is never positive, so r - p lies at r or further
// out.
double NormalTail(double r, RandomState* generator, bool negative) {
  double p, q;
  do {
    p = std::log(Uniform(generator)) / r;
    q = std::log(Uniform(generator));
  } while (p * p > -2.0 * q);
  return negative ? p - r : r - p;
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Random, nullptr, nullptr, sizeof(RandomState), EmptyPrivateData,
                        &kRandomOperations);

uint32_t RandomStep(RandomState* g) noexcept {
  // Right after seeding, 55 + 1 wraps to 1, so the first step writes word 1 from words 0 and 24.
  int index = g->index + 1;
  if (index >= kRandomWords || index < 0) index %= kRandomWords;
  if (index < 0) index += kRandomWords;
  g->index = int16_t(index);
  // A carry out of 32 bits is lost before the reduction (only word 0 as
  // seeded can be that large).
  const uint32_t sum = g->words[(index + 54) % kRandomWords] + g->words[(index + 23) % kRandomWords];
  g->words[index] = sum % kRandomModulus;
  return g->words[index];
}

void RandomSeedApply(RandomState* g) noexcept {
  g->words[0] = SeedLowWord(g->seed);
  for (int i = 1; i < kRandomWords; ++i)
    g->words[i] = (SeedMultiply(g->words[i - 1]) + 1) % kRandomModulus;
}

double RandomSeedFromReading(double seconds, int64_t wallClock) noexcept {
  // Reduced first: t * scale would pass 2^63 after a few hours of uptime,
  // and every generator seeded within one wall-clock second would then get
  // the same seed.
  constexpr double period = 9.2e18 / kClockScale;
  double t = std::fmod(seconds, period);
  // The negated test also catches NaN, which must not reach the integer cast below.
  if (!(t >= 0)) t = 0;
  const int64_t c = int64_t(t * kClockScale);
  const int64_t x = c ^ wallClock;
  return double(x % int64_t(4294967295));
}

RT_ENTRY double RandomSeedGet(RandomState* generator) noexcept {
  return generator ? generator->seed : 0.0;
}

RT_ENTRY void RandomSeedSet(RandomState* generator, int32_t, double seed) noexcept {
  if (!generator) return;
  generator->seed = seed;
  // The index restarts with the words; otherwise equal seeds would give different sequences.
  generator->index = kRandomWords;
  RandomSeedApply(generator);
}

RT_ENTRY void RandomSeedNow(RandomState* generator) noexcept {
  if (!generator) return;
  generator->index = kRandomWords;
  // Zero means not read yet. If the query fails it stays zero, and the wall clock alone makes the
  // seed.
  if (g_performanceFrequency == 0) {
    LARGE_INTEGER f;
    if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) g_performanceFrequency = f.QuadPart;
  }
  LARGE_INTEGER counter;
  counter.QuadPart = 0;
  QueryPerformanceCounter(&counter);
  const double seconds =
      g_performanceFrequency ? double(counter.QuadPart) / double(g_performanceFrequency) : 0.0;
  __time64_t now = 0;
  _time64(&now);
  generator->seed = RandomSeedFromReading(seconds, int64_t(now));
  RandomSeedApply(generator);
}

RT_ENTRY double RandomNext(RandomState* generator) noexcept {
  return generator ? Uniform(generator) : 0.0;
}

RT_ENTRY int32_t RandomIntBelow(RandomState* generator, int32_t n) noexcept {
  if (!generator) return 0;
  return int32_t(Uniform(generator) * double(n));
}

RT_ENTRY int32_t RandomInRange(RandomState* generator, int32_t low, int32_t high) noexcept {
  if (!generator) return 0;
  const double u = Uniform(generator);
  const int64_t width = int64_t(high) - int64_t(low) + 1;
  return int32_t(uint32_t(int64_t(low) + int64_t(u * double(width))));
}

const ZigguratTables& ZigguratTablesGet() noexcept {
  if (!g_zigguratBuilt) {
    ZigguratTables& t = g_zigguratTables;
    double f = std::exp(-kZigguratR * kZigguratR / 2);
    t.x[0] = kZigguratV / f;
    t.x[1] = kZigguratR;
    t.x[128] = 0;
    for (int i = 2; i < 128; ++i) {
      // Here f is still the curve's height at x[i - 1]. Adding V / x[i - 1] gives the height at
      // which a layer of that width has area V, and the square root inverts the curve there.
      t.x[i] = std::sqrt(-2 * std::log(kZigguratV / t.x[i - 1] + f));
      f = std::exp(-t.x[i] * t.x[i] / 2);
    }
    // k[127] is 0 because x[128] is 0, so the innermost layer has no quick acceptance.
    for (int i = 0; i < 128; ++i) t.k[i] = t.x[i + 1] / t.x[i];
    g_zigguratBuilt = true;
  }
  return g_zigguratTables;
}

RT_ENTRY double RandomNormal(RandomState* generator) noexcept {
  if (!generator) return 0.0;
  const ZigguratTables& t = ZigguratTablesGet();
  for (;;) {
    const double u = 2 * Uniform(generator) - 1;
    const int i = int(128 * Uniform(generator));
    if (std::fabs(u) < t.k[i]) return u * t.x[i];
    if (i == 0) return NormalTail(kZigguratR, generator, u < 0);
    const double x = u * t.x[i];
    // a and b are the curve's heights at the layer's inner and outer edges divided by its height
    // at x. A uniform point between them is under the curve when it is below 1.
    const double a = std::exp(-(t.x[i + 1] * t.x[i + 1] - x * x) / 2);
    const double b = std::exp(-(t.x[i] * t.x[i] - x * x) / 2);
    if (a + (b - a) * Uniform(generator) < 1) return x;
  }
}
