// Reading the numeric kinds of dynamic values (library code shared by the
// conversions, the comparison and the value services).
#pragma once

#include "values/variants/variant.h"

// A numeric value as its kind holds it.
struct VariantNumber {
  enum Form { kSigned, kUnsigned, kFloat, kCurrency } form;
  int32_t kind;
  int64_t i;   // kSigned, and the count of kCurrency
  uint64_t u;  // kUnsigned
  double d;    // kFloat
};

// True for kinds 1-11, with the number filled; false (nothing raised) for
// every other kind.
bool VariantReadNumber(VariantValue value, VariantNumber* number) noexcept;
// Truncation toward zero; NaN gives 0, values beyond the range its end.
int64_t DoubleTruncatedToInt64(double value) noexcept;
// The same for the unsigned range (negative values wrap as their Int64).
uint64_t DoubleTruncatedToUInt64(double value) noexcept;
// The low 64 bits of the number read as an integer (doubles truncated,
// Currency divided by 10000).
uint64_t VariantNumberBits(const VariantNumber& number) noexcept;
// The number as a double.
double VariantNumberDouble(const VariantNumber& number) noexcept;
