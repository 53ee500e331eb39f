// The language's numeric built-in functions: 64-bit bit operations, the
// elementary functions with a domain guard, rounding, sign, minimum and
// maximum. Doubles come back in ST(0), 64-bit integers in EDX:EAX.
#pragma once

#include "core/base/api.h"

struct RuntimeArray;

RT_ENTRY int64_t BitAnd64(int64_t a, int64_t b) noexcept;
RT_ENTRY int64_t BitOr64(int64_t a, int64_t b) noexcept;
RT_ENTRY int64_t BitXor64(int64_t a, int64_t b) noexcept;

// Arc cosine and arc sine; outside -1..1 (or NaN) the quiet NaN with the bit
// pattern 0x7FFFFFFFFFFFFFFF.
RT_ENTRY double MathACos(double x) noexcept;
RT_ENTRY double MathASin(double x) noexcept;
RT_ENTRY double MathATan(double x) noexcept;
// Arc tangent of y / x in the quadrant of (x, y).
RT_ENTRY double MathATan2(double y, double x) noexcept;
RT_ENTRY double MathCos(double x) noexcept;
RT_ENTRY double MathSin(double x) noexcept;
RT_ENTRY double MathTan(double x) noexcept;
RT_ENTRY double MathExp(double x) noexcept;
RT_ENTRY double MathLog(double x) noexcept;
RT_ENTRY double MathSqrt(double x) noexcept;
RT_ENTRY double MathCeil(double x) noexcept;
RT_ENTRY double MathFloor(double x) noexcept;
// The nearest integer, halves rounded up (2.5 -> 3, -2.5 -> -2), exact for
// every double (0.49999999999999994 -> 0); NaN and infinities unchanged.
RT_ENTRY double RoundHalfUp(double x) noexcept;
// -x for negative x, otherwise x (NaN and -0.0 unchanged).
RT_ENTRY double MathAbs(double x) noexcept;
// -1 for negative, 1 for positive, 0 for zero (either sign) and NaN.
RT_ENTRY int32_t MathSign(double x) noexcept;
// The larger (smaller) of a and b (b on ties and unordered pairs), then of
// every element of the optional Double array (first dimension, 0..ub) that
// is greater (smaller). A nil or empty array adds nothing; an array that
// is not of Doubles is a failed check and adds nothing.
RT_ENTRY double MathMax(double a, double b, RuntimeArray* values) noexcept;
RT_ENTRY double MathMin(double a, double b, RuntimeArray* values) noexcept;

// The NaN of the domain guard.
double NumericGuardNaN() noexcept;
