// Random generator objects: published sequences, bounded integers, the
// ziggurat, clock seeding at any uptime.
#include <cmath>
#include <limits>

#include "tests/support/harness.h"
#include "values/numeric/random_generator.h"

namespace {

// Exercises the random generator through its C-style entry points. Each fixture test gets a fresh
// generator object, and most tests seed it with a constant, so their draws are the same on every
// run. Exact checks cover the seeded words, the first draws and the ziggurat tables, while loops
// of many draws check integer bounds and the shape of the normal deviates. The last test needs no
// generator, since it turns clock readings into seeds.
class RandomGeneratorTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g = reinterpret_cast<RandomState*>(NewObject(&RandomClass));
    ASSERT_NE(g, nullptr);
  }
  void TearDown() override {
    // Released before the base TearDown, so the generator is no longer held when the base class
    // finishes.
    ObjectRelease(&g->header);
    LeakCheckedTest::TearDown();
  }
  RandomState* g = nullptr;
};

TEST_F(RandomGeneratorTest, SeedsGiveThePublishedStateAndSequence) {
  RandomSeedSet(g, 0, 0.0);
  EXPECT_EQ(g->index, 55);
  EXPECT_EQ(g->words[0], 0u);
  EXPECT_EQ(g->words[1], 1u);
  EXPECT_EQ(g->words[2], 31415822u);
  EXPECT_EQ(g->words[24], 80711944u);
  // With seed 0 the first draw is words[24] over 10^8: 80711944 gives 0.80711944.
  EXPECT_DOUBLE_EQ(RandomNext(g), 0.80711944);
  EXPECT_DOUBLE_EQ(RandomNext(g), 0.65977969);

  // Only the low 32 bits of the integer part count; the seed reads back as set.
  struct Row {
    double seed;
    uint32_t word0;
    double first;
    const char* why;
  } rows[] = {
      {4294967295.0, 4294967295u, 0.34492838, "the 32-bit sum wraps before mod 10^8"},
      {-1.0, 4294967295u, 0.34492838, "-1 is the same low word"},
      {4294967296.0, 0u, 0.80711944, "2^32 seeds like 0"},
      {2.75, 2u, -1, "a fraction seeds like its integer part"},
      {1e300, 0u, -1, "beyond 64 bits: still defined (a multiple of 2^32)"},
      {std::numeric_limits<double>::quiet_NaN(), 0u, 0.80711944, "NaN seeds like 0"},
      {-std::numeric_limits<double>::infinity(), 0u, 0.80711944, "infinity seeds like 0"},
  };
  // The generator is seeded again for every row, so no row depends on the draws before it.
  for (const Row& r : rows) {
    RandomSeedSet(g, 0, r.seed);
    EXPECT_EQ(g->words[0], r.word0) << r.why;
    // A negative first marks a row without a known first draw; for it just word 0 and the
    // read-back are checked.
    if (r.first >= 0) {
      EXPECT_DOUBLE_EQ(RandomNext(g), r.first) << r.why;
    }
    // NaN compares unequal even to itself, so its read-back cannot be tested with EXPECT_EQ. For
    // the other rows the whole double must come back, not its low 32 bits: 1e300 reads back as
    // 1e300 although word 0 is 0.
    if (!std::isnan(r.seed)) {
      EXPECT_EQ(RandomSeedGet(g), r.seed) << r.why;
    }
  }
}

TEST_F(RandomGeneratorTest, BoundedIntegersStayInTheirRanges) {
  RandomSeedSet(g, 0, 12345);
  // range picks RandomInRange(a, b); otherwise RandomIntBelow(a) is called and b is unused. lo and
  // hi are the inclusive limits of the result. For 5 to 1 the width is 1 - 5 + 1 = -3, so trunc(u
  // * -3) is 0, -1 or -2 and the results are 5, 4 and 3.
  struct Row {
    bool range;
    int32_t a, b;
    int32_t lo, hi;
    const char* why;
  } rows[] = {
      {false, 1, 0, 0, 0, "IntBelow 1 is always 0"},
      {false, 0, 0, 0, 0, "IntBelow 0 is always 0"},
      {false, -5, 0, -4, 0, "a negative bound truncates toward zero"},
      {false, 6, 0, 0, 5, "a die"},
      {true, 3, 3, 3, 3, "an empty width of one"},
      {true, 1, 6, 1, 6, "a die in range form"},
      {true, 5, 1, 3, 5, "bounds not swapped: low + trunc(u * -3)"},
      {true, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, "the full range does not overflow"},
  };
  for (const Row& r : rows) {
    // Starting from the opposite extremes lets the first draw replace both.
    int32_t seenLo = INT32_MAX, seenHi = INT32_MIN;
    for (int i = 0; i < 2000; ++i) {
      const int32_t v = r.range ? RandomInRange(g, r.a, r.b) : RandomIntBelow(g, r.a);
      ASSERT_GE(v, r.lo) << r.why;
      ASSERT_LE(v, r.hi) << r.why;
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // Widened to 64 bits because INT32_MAX - INT32_MIN is 4294967295, which overflows int32_t.
    // Narrow rows must reach both limits within 2000 draws; for the full range that is hopeless,
    // so a value of each sign is enough.
    if (r.hi - int64_t(r.lo) < 10) {
      EXPECT_EQ(seenLo, r.lo) << r.why << ": every value comes up";
      EXPECT_EQ(seenHi, r.hi) << r.why;
    } else {
      EXPECT_LT(seenLo, 0) << r.why << ": both halves of the full range come up";
      EXPECT_GT(seenHi, 0) << r.why;
    }
  }
}

TEST_F(RandomGeneratorTest, ZigguratTablesAreConsistent) {
  const ZigguratTables& t = ZigguratTablesGet();
  EXPECT_EQ(t.x[1], kZigguratR);
  EXPECT_EQ(t.x[128], 0.0);
  for (int i = 0; i < 128; ++i) {
    // Strictly falling edges give every layer a positive width. At i = 127 this reads x[128], so x
    // has one more entry than k.
    EXPECT_GT(t.x[i], t.x[i + 1]) << i;
    EXPECT_GE(t.k[i], 0.0) << i;
    EXPECT_LT(t.k[i], 1.0) << i;
  }
  // The top layer closes at the density's peak: x[127] is small.
  EXPECT_LT(t.x[127], 0.3);
}

TEST_F(RandomGeneratorTest, NormalDeviatesHaveTheRightMomentsAndTails) {
  RandomSeedSet(g, 0, 20240101);
  const int n = 100000;
  double sum = 0, sumSquares = 0;
  int beyond2 = 0, positive = 0, tail = 0;
  for (int i = 0; i < n; ++i) {
    const double x = RandomNormal(g);
    // Stops at once, as a single NaN or infinity would spoil both sums and every check after the
    // loop.
    ASSERT_TRUE(std::isfinite(x));
    sum += x;
    sumSquares += x * x;
    if (std::fabs(x) > 2) ++beyond2;
    if (x > 0) ++positive;
    if (std::fabs(x) >= kZigguratR) ++tail;
  }
  const double mean = sum / n, variance = sumSquares / n - mean * mean;
  // The standard error of the mean is 1 / sqrt(100000), about 0.0032, so 0.015 allows more than
  // four of them. The variance limit is about as wide.
  EXPECT_NEAR(mean, 0.0, 0.015);
  EXPECT_NEAR(variance, 1.0, 0.02);
  EXPECT_NEAR(beyond2 / double(n), 0.0455, 0.004) << "P(|x| > 2)";
  EXPECT_NEAR(positive / double(n), 0.5, 0.01);
  EXPECT_GT(tail, 0) << "the tail is reached (P about 5.8e-4)";
  // About 58 tail values are expected (100000 * 5.8e-4), counted on both sides together.
  EXPECT_LT(tail, 150);

  // Exact regression: the same seed gives the same deviates.
  RandomSeedSet(g, 0, 7);
  const double a = RandomNormal(g), b = RandomNormal(g);
  RandomSeedSet(g, 0, 7);
  EXPECT_EQ(RandomNormal(g), a);
  EXPECT_EQ(RandomNormal(g), b);
}

TEST_F(RandomGeneratorTest, GeneratorsAreIndependentAndNewOnesAreSeeded) {
  // Deliberately left unseeded until the second half of the test.
  auto* other = reinterpret_cast<RandomState*>(NewObject(&RandomClass));
  // A new generator draws from a filled state, not from zeros for ever.
  double total = 0;
  for (int i = 0; i < 10; ++i) total += RandomNext(other);
  EXPECT_GT(total, 0.0);
  EXPECT_TRUE(std::isfinite(RandomNormal(other)));

  RandomSeedSet(g, 0, 99);
  // The reference run comes from g alone; other must repeat it from the same seed while g keeps
  // drawing.
  double expected[50];
  for (double& e : expected) e = RandomNext(g);
  RandomSeedSet(other, 0, 99);
  for (int i = 0; i < 50; ++i) {
    RandomNormal(g);  // draws from another generator in between change nothing
    EXPECT_EQ(RandomNext(other), expected[i]) << i;
  }
  ObjectRelease(&other->header);
  // A null generator is accepted and reads as 0.
  EXPECT_EQ(RandomNext(nullptr), 0.0);
  EXPECT_EQ(RandomSeedGet(nullptr), 0.0);
}

TEST(RandomClockSeed, StaysDistinctAtAnyUptime) {
  // Readings a tenth of a second apart within one wall-clock second must
  // give different seeds, also after days of uptime (where an unreduced
  // seconds * 1e15 would pass 2^63).
  const int64_t wall = 1767225600;
  // The uptimes lie on both sides of the overflow point: 3600 * 1e15 is 3.6e18, below 2^63 (about
  // 9.2e18), while 20000 * 1e15 is 2e19, above it.
  for (double uptime : {1.0, 3600.0, 20000.0, 86400.0 * 30, 86400.0 * 3650}) {
    const double a = RandomSeedFromReading(uptime, wall);
    const double b = RandomSeedFromReading(uptime + 0.1, wall);
    EXPECT_NE(a, b) << uptime;
    EXPECT_LT(std::fabs(a), 4294967295.0) << uptime;
    // The seed must be a whole number, since seeding ignores a fraction.
    EXPECT_EQ(a, std::trunc(a)) << uptime;
  }
}

}  // namespace
