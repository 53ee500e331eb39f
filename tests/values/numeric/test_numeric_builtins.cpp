// The numeric built-ins and the seeded random function.
#include <cmath>
#include <cstring>
#include <limits>

#include "values/arrays/array.h"
#include "tests/support/harness.h"
#include "values/numeric/numeric_builtins.h"
#include "tests/values/numeric/seeded_test.h"
#include "values/numeric/seeded_random.h"

namespace {

// Checks the numeric helpers against exact values at the edges where floating-point and integer
// shortcuts go wrong: rounding near halves, NaN, signed zero, arguments out of range and 64-bit
// masks. The later tests drive the seeded random generator, whose single state is shared by the
// whole process. Each draw steps that state and derives its result from it, so the order of
// seeding and drawing matters. The seeded fixture puts the earlier state back at the end.
class NumericBuiltinsTest : public LeakCheckedTest {};

// Compares doubles by representation, because NaN never equals itself and -0.0 equals 0.0 under
// ==.
uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}

const double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST_F(NumericBuiltinsTest, BitOperationsUseAll64Bits) {
  const int64_t a = int64_t(0xF0F0F0F00000FFFFull), b = int64_t(0x0FF0000FFFFF0000ull);
  EXPECT_EQ(uint64_t(BitAnd64(a, b)), 0x00F0000000000000ull);
  EXPECT_EQ(uint64_t(BitOr64(a, b)), 0xFFF0F0FFFFFFFFFFull);
  EXPECT_EQ(uint64_t(BitXor64(a, b)), 0xFF00F0FFFFFFFFFFull);
  // Bit 40 lies outside the low half, so a version that cut its operands to 32 bits would return
  // 0.
  EXPECT_EQ(BitAnd64(-1, int64_t(1) << 40), int64_t(1) << 40);
}

TEST_F(NumericBuiltinsTest, ElementaryFunctionsAndTheirGuard) {
  struct Row {
    double (*fn)(double);
    double x, expected;
    const char* why;
  } rows[] = {
      {MathACos, 1.0, 0.0, "acos 1"},
      {MathACos, -1.0, kPi, "acos -1"},
      {MathASin, -1.0, -kPi / 2, "asin -1"},
      {MathATan, 1.0, kPi / 4, "atan 1"},
      {MathCos, 0.0, 1.0, "cos 0"},
      {MathSin, kPi / 2, 1.0, "sin pi/2"},
      {MathTan, 0.0, 0.0, "tan 0"},
      {MathExp, 1.0, std::exp(1.0), "e"},
      {MathLog, std::exp(2.0), 2.0, "log e^2"},
      {MathSqrt, 16.0, 4.0, "sqrt"},
      {MathCeil, -1.5, -1.0, "ceil toward +inf"},
      {MathFloor, -1.5, -2.0, "floor toward -inf"},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.fn(r.x), r.expected, 1e-15) << r.why;
  // The logarithm has no guard of its own, unlike the arc functions below.
  EXPECT_EQ(MathLog(0.0), -kInf) << "the run-time's own result";
  EXPECT_NEAR(MathATan2(1.0, -1.0), 3 * kPi / 4, 1e-15) << "second quadrant";
  EXPECT_TRUE(std::isnan(MathSqrt(-1.0)));
  // Outside -1 to 1, NaN included, both arc functions must return one fixed NaN pattern, so the
  // bits are compared.
  for (double x : {1.0000001, -2.0, kInf, kNaN}) {
    EXPECT_EQ(Bits(MathACos(x)), 0x7FFFFFFFFFFFFFFFull) << x;
    EXPECT_EQ(Bits(MathASin(x)), 0x7FFFFFFFFFFFFFFFull) << x;
  }
}

TEST_F(NumericBuiltinsTest, RoundingSignAndAbs) {
  struct Row {
    double x, expected;
    const char* why;
  } rows[] = {
      {2.5, 3.0, "halves up"},
      {-2.5, -2.0, "halves up, toward +inf"},
      {0.49999999999999994, 0.0, "just below one half: floor(x + 0.5) gives 1"},
      {-0.5, 0.0, "-0.5 rounds to 0"},
      {4503599627370497.0, 4503599627370497.0, "odd integer above 2^52 unchanged"},
      {9007199254740991.0, 9007199254740991.0, "2^53 - 1 unchanged"},
      {1.4999999999999998, 1.0, "largest double below 1.5"},
      {-1.5000000000000002, -2.0, "just below -1.5"},
      {kInf, kInf, "infinity"},
  };
  // For 2^52 + 1, adding 0.5 would fall on a tie and round to the even neighbour ending in 498, so
  // large values must bypass that sum. Equality ignores the sign of zero, so the -0.5 row accepts
  // either zero.
  for (const Row& r : rows) EXPECT_EQ(RoundHalfUp(r.x), r.expected) << r.why;
  EXPECT_TRUE(std::isnan(RoundHalfUp(kNaN)));

  EXPECT_EQ(MathSign(-0.0), 0);
  // NaN is neither above nor below zero, so it gets the same answer as zero.
  EXPECT_EQ(MathSign(kNaN), 0);
  EXPECT_EQ(MathSign(-1e-300), -1);
  EXPECT_EQ(MathSign(kInf), 1);
  EXPECT_EQ(MathAbs(-3.0), 3.0);
  EXPECT_EQ(Bits(MathAbs(-0.0)), Bits(-0.0)) << "-0.0 unchanged";
  EXPECT_TRUE(std::isnan(MathAbs(kNaN)));
}

TEST_F(NumericBuiltinsTest, MaxAndMinOverAnOptionalArray) {
  // The last argument is the upper bound, so 1 makes two elements and -1 makes none.
  RuntimeArray* values = ArrayNew(1, kArrayKindDouble, 1);
  static_cast<double*>(values->data)[0] = 5.0;
  static_cast<double*>(values->data)[1] = -1.0;
  RuntimeArray* empty = ArrayNew(1, kArrayKindDouble, -1);
  struct Row {
    double a, b;
    RuntimeArray* array;
    double max, min;
    const char* why;
  } rows[] = {
      {1, 2, nullptr, 2, 1, "no array"},
      {1, 2, values, 5, -1, "elements beyond a and b"},
      {1, 2, empty, 2, 1, "empty array"},
      {3, 3, nullptr, 3, 3, "ties"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MathMax(r.a, r.b, r.array), r.max) << r.why;
    EXPECT_EQ(MathMin(r.a, r.b, r.array), r.min) << r.why;
  }
  EXPECT_TRUE(std::isnan(MathMax(1.0, kNaN, nullptr))) << "unordered: b";
  // Comparisons with NaN are false and the second argument wins, so swapping the two arguments
  // changes the answer.
  EXPECT_EQ(MathMax(kNaN, 1.0, nullptr), 1.0);
  RuntimeArray* ints = ArrayNew(1, kArrayKindInt32, 0);
  // An array of the wrong element kind is ignored: the result comes from 1 and 2 alone, and one
  // failed check is reported.
  EXPECT_EQ(MathMax(1, 2, ints), 2.0);
  ExpectChecks(1);
  ArrayRelease(ints);
  ArrayRelease(values);
  ArrayRelease(empty);
}

class SeededRandomTest : public SeededTest {};

TEST_F(SeededRandomTest, MinimalStandardSequence) {
  SeededRandomSeedSet(1);
  // The first states from 1: 16807, 282475249, 1622650073, 984943658.
  const int32_t states[] = {16807, 282475249, 1622650073, 984943658};
  for (int32_t s : states) {
    // A draw is the low 20 bits of the new state over 2^20. State 282475249 leaves 408305, or
    // about 0.389, so results stay below 1.
    EXPECT_EQ(SeededRandomNext(), double(s & 0xFFFFF) / 1048576.0);
    EXPECT_EQ(SeededRandomState(), s);
  }
  // Seed 1's 10000th state is the generator's published check value.
  SeededRandomSeedSet(1);
  for (int k = 0; k < 10000; ++k) SeededRandomNext();
  EXPECT_EQ(SeededRandomState(), 1043618065);
}

TEST_F(SeededRandomTest, SeedSetReturnsThePreviousState) {
  SeededRandomSeedSet(11);
  // Each call returns the state left by the one before, so a seed's converted value shows up one
  // line later.
  EXPECT_EQ(SeededRandomSeedSet(22), 11.0);
  EXPECT_EQ(SeededRandomSeedSet(-7.9), 22.0);
  EXPECT_EQ(SeededRandomSeedSet(3), -7.0) << "truncated toward zero";
  EXPECT_EQ(SeededRandomSeedSet(kNaN), 3.0);
  EXPECT_EQ(SeededRandomSeedSet(1e12), -2147483648.0) << "NaN was read as 0x80000000";
  EXPECT_EQ(SeededRandomSeedSet(0), -2147483648.0) << "as was a seed out of range";
  // 0: the next draw seeds itself and then stays in range.
  const double r = SeededRandomNext();
  EXPECT_GE(r, 0.0);
  EXPECT_LT(r, 1.0);
  EXPECT_GT(SeededRandomState(), 0);
}

TEST_F(SeededRandomTest, NoSeedIsAFixedPoint) {
  // Seeds at multiples of 2^31 - 1 are where a careless reduction would
  // repeat (2^20 - 1) / 2^20 for ever.
  for (double seed : {2147483647.0, -2147483647.0, -2147483648.0, -1.0, 2147483646.0}) {
    SeededRandomSeedSet(seed);
    const double first = SeededRandomNext();
    const double second = SeededRandomNext();
    // A state stuck on one value would give two equal draws.
    EXPECT_NE(first, second) << seed;
    EXPECT_LT(first, 1.0);
    EXPECT_GT(SeededRandomState(), 0) << seed;
  }
  // A negative seed gives the sequence of its residue: -1 continues as m - 1.
  SeededRandomSeedSet(-1);
  const double fromMinusOne = SeededRandomNext();
  SeededRandomSeedSet(2147483646);
  // Adding the modulus to -1 gives 2147483647 - 1 = 2147483646, so both seeds must draw the same
  // number.
  EXPECT_EQ(SeededRandomNext(), fromMinusOne);
  // Zero times the multiplier stays zero, so 0 and the modulus, which reduces to 0, are both
  // replaced by 1.
  EXPECT_EQ(SeededRandomNormalise(0), 1);
  EXPECT_EQ(SeededRandomNormalise(2147483647), 1);
  // The expected value uses a 64-bit product, since 2147483646 * 16807 is far beyond 32 bits.
  for (int32_t s : {1, 2, 127773, 2147483646})
    EXPECT_EQ(SeededRandomStep(s), int32_t(int64_t(s) * 16807 % 2147483647)) << s;
}

}  // namespace
