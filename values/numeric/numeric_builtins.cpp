// The numeric built-in functions.
#include "values/numeric/numeric_builtins.h"

#include <cmath>
#include <cstring>

#include "values/arrays/array.h"
#include "core/base/check.h"

double NumericGuardNaN() noexcept {
  // The bits are copied rather than converted, as a conversion would yield a large ordinary
  // number. An exponent of all ones with a non-zero fraction is a NaN, and the fraction's top bit
  // makes it quiet.
  const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
  double nan;
  std::memcpy(&nan, &bits, sizeof nan);
  return nan;
}

RT_ENTRY int64_t BitAnd64(int64_t a, int64_t b) noexcept { return a & b; }
RT_ENTRY int64_t BitOr64(int64_t a, int64_t b) noexcept { return a | b; }
RT_ENTRY int64_t BitXor64(int64_t a, int64_t b) noexcept { return a ^ b; }

RT_ENTRY double MathACos(double x) noexcept {
  // The range test is negated so that a NaN, which fails both comparisons, takes the guard too.
  if (!(x >= -1.0 && x <= 1.0)) return NumericGuardNaN();
  return std::acos(x);
}

RT_ENTRY double MathASin(double x) noexcept {
  if (!(x >= -1.0 && x <= 1.0)) return NumericGuardNaN();
  return std::asin(x);
}

RT_ENTRY double MathATan(double x) noexcept { return std::atan(x); }
RT_ENTRY double MathATan2(double y, double x) noexcept { return std::atan2(y, x); }
RT_ENTRY double MathCos(double x) noexcept { return std::cos(x); }
RT_ENTRY double MathSin(double x) noexcept { return std::sin(x); }
RT_ENTRY double MathTan(double x) noexcept { return std::tan(x); }
RT_ENTRY double MathExp(double x) noexcept { return std::exp(x); }
RT_ENTRY double MathLog(double x) noexcept { return std::log(x); }
RT_ENTRY double MathSqrt(double x) noexcept { return std::sqrt(x); }
RT_ENTRY double MathCeil(double x) noexcept { return std::ceil(x); }
RT_ENTRY double MathFloor(double x) noexcept { return std::floor(x); }

RT_ENTRY double RoundHalfUp(double x) noexcept {
  // floor(x + 0.5) rounds 0.49999999999999994 up and odd integers from 2^52
  // on wrongly, depending on the precision of the addition; the distance
  // from the floor is exact.
  const double r = std::floor(x);
  // For -2.5 the floor is -3 and the distance 0.5, giving -2. For an infinity the distance is NaN,
  // the test fails and the floor, the same infinity, is returned.
  return x - r >= 0.5 ? r + 1.0 : r;
}

RT_ENTRY double MathAbs(double x) noexcept { return x < 0 ? -x : x; }

// A NaN fails both comparisons and so ends at 0.
RT_ENTRY int32_t MathSign(double x) noexcept { return x < 0 ? -1 : x > 0 ? 1 : 0; }

namespace {

// The extreme of m and the elements of a Double array under `better`.
template <typename Better>
double Extreme(double m, RuntimeArray* values, Better better) {
  if (!values) return m;
  if (ArrayKindOf(values) != kArrayKindDouble) {
    RT_CHECK_FAILED("MathMax/MathMin with an array that does not hold Doubles");
    return m;
  }
  const int32_t ub = values->upperBounds[0];
  const auto* e = static_cast<const double*>(values->data);
  if (!e) return m;
  // The upper bound is inclusive, so -1 means no pass at all. A NaN element never compares as
  // better and is skipped, but a NaN already in m stays, because no element can beat it.
  for (int32_t i = 0; i <= ub; ++i)
    if (better(e[i], m)) m = e[i];
  return m;
}

}  // namespace

RT_ENTRY double MathMax(double a, double b, RuntimeArray* values) noexcept {
  // The order of a and b matters with NaN: (NaN, 1) starts from 1, while (1, NaN) starts from NaN
  // and returns it whatever the array holds.
  return Extreme(a > b ? a : b, values, [](double x, double m) { return x > m; });
}

RT_ENTRY double MathMin(double a, double b, RuntimeArray* values) noexcept {
  return Extreme(a < b ? a : b, values, [](double x, double m) { return x < m; });
}
