// The common kind of two values and their three-way comparison.
#include <cstring>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "values/variants/variant_convert.h"
#include "values/variants/variant_numeric.h"
#include "text/compare/text_compare.h"

namespace {

// These range tests depend on the numeric order of ValueKind: signed integers 1-4, unsigned 5-8,
// floats 9 and 10, currency 11. Renumbering the kinds breaks them.
bool IsInteger(int32_t kind) { return kind >= kValueInt8 && kind <= kValueUInt64; }
bool IsNumeric(int32_t kind) { return kind >= kValueInt8 && kind <= kValueCurrency; }
bool IsSignedInteger(int32_t kind) { return kind >= kValueInt8 && kind <= kValueInt64; }

// Reduces a comparison result of any size to -1, 0 or 1.
int32_t Sign(int64_t difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

// Compares instead of subtracting, so operands far apart cannot overflow.
template <typename T>
int32_t Order(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Integers by their mathematical values, whatever their signedness.
int32_t CompareIntegers(const VariantNumber& a, const VariantNumber& b) {
  bool aNegative = a.form == VariantNumber::kSigned && a.i < 0;
  bool bNegative = b.form == VariantNumber::kSigned && b.i < 0;
  // Signs are settled before any cast: as uint64_t, -1 would become the largest value and sort
  // above every other integer.
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  if (aNegative) return Order(a.i, b.i);
  // Neither value is negative here, so uint64_t holds both exactly, for example a UInt64 of 2^63
  // against an Int64 of 5.
  uint64_t ua = a.form == VariantNumber::kSigned ? uint64_t(a.i) : a.u;
  uint64_t ub = b.form == VariantNumber::kSigned ? uint64_t(b.i) : b.u;
  return Order(ua, ub);
}

// A NaN operand is neither equal nor greater, so the result is then -1.
int32_t CompareDoubles(double a, double b) { return a == b ? 0 : a > b ? 1 : -1; }

// A Colour lives in the word itself and has no box to read; the other kinds passed here keep their
// value in payload word 0.
uint32_t PayloadWord(VariantValue value, int32_t kind) {
  if (kind == kValueColour) return VariantKind16Payload(value);
  VariantBox* box = VariantBoxCheck(value);
  return box ? box->payload[0] : 0u;
}

// A Boolean is either an immediate or a box. For the immediate the top byte decides: 0x0100002F is
// above 0x00FFFFFF and true, 47 is not. For a box only the low payload byte counts.
bool BooleanOf(VariantValue value) {
  if (VariantTag(value) == 47u) return value > 0x00FFFFFFu;
  VariantBox* box = VariantBoxCheck(value);
  return box && (box->payload[0] & 0xFFu) != 0;
}

int32_t CompareStructures(VariantValue a, VariantValue b) {
  const char *nameA = nullptr, *nameB = nullptr;
  const void *dataA = nullptr, *dataB = nullptr;
  uint32_t sizeA = 0, sizeB = 0;
  VariantStructurePayload(a, &nameA, &dataA, &sizeA);
  VariantStructurePayload(b, &nameB, &dataB, &sizeB);
  // The name decides before any data is looked at, so structures of different types are never
  // compared byte by byte.
  int names = std::strcmp(nameA ? nameA : "", nameB ? nameB : "");
  if (names != 0) return names < 0 ? -1 : 1;
  // Two empty structures hold no data block: equal without reading.
  if (sizeA == 0 && sizeB == 0) return 0;
  // A size without data is reported and ordered by size alone, since memcmp would read through
  // null.
  if ((sizeA && !dataA) || (sizeB && !dataB)) {
    RT_CHECK_FAILED("structure value without data");
    return Order(sizeA, sizeB);
  }
  if (sizeA != sizeB) {
    CheckFailedFormat(__FILE__, __LINE__, "structures of different sizes compared", "",
                      "%u and %u bytes", sizeA, sizeB);
  }
  // Only the common prefix is compared, and the sizes break a tie: 4 bytes equal to the start of 8
  // sort first.
  uint32_t n = sizeA < sizeB ? sizeA : sizeB;
  int bytes = n ? std::memcmp(dataA, dataB, n) : 0;
  if (bytes != 0) return bytes < 0 ? -1 : 1;
  return Order(sizeA, sizeB);
}

}  // namespace

// The result does not depend on the operand order. Nil gives way to the other kind, and nil as a
// result means there is no common kind.
RT_ENTRY int32_t ValueKindCommon(int32_t a, int32_t b) noexcept {
  if (a == b) return a;
  if (a == kValueNil) return b;
  if (b == kValueNil) return a;
  if (IsInteger(a) && IsInteger(b)) {
    bool anySigned = IsSignedInteger(a) || IsSignedInteger(b);
    if (a == kValueInt64 || b == kValueInt64 || a == kValueUInt64 || b == kValueUInt64) {
      // Int64 with UInt64 gives Int64, although that cannot hold the upper half of UInt64;
      // VariantCompare therefore compares integers by exact value, not in this kind.
      return anySigned ? kValueInt64 : kValueUInt64;
    }
    // A signed kind with UInt32 needs 64 bits to hold both ranges.
    if (anySigned && (a == kValueUInt32 || b == kValueUInt32)) return kValueInt64;
    // Different narrow kinds widen to 32 bits: Int8 with UInt16 gives Int32, UInt8 with UInt16
    // gives UInt32.
    return anySigned ? kValueInt32 : kValueUInt32;
  }
  // At least one side is a float or a currency here, so even Currency with Int64 is compared as
  // Double.
  if (IsNumeric(a) && IsNumeric(b)) return kValueDouble;
  auto either = [&](int32_t x, int32_t y) { return (a == x && b == y) || (a == y && b == x); };
  // String absorbs each kind in this range, so the loop relies on those kinds being numbered
  // consecutively.
  for (int32_t k = kValueFourCharCode; k <= kValueForeignText; ++k) {
    if (either(kValueString, k)) return kValueString;
  }
  if (either(kValueText, kValueString)) return kValueString;
  // Text has no common kind with C blocks, Pascal blocks or four-character codes; those pairs end
  // as nil.
  if (either(kValueText, kValueWStringBlock) || either(kValueText, kValueForeignText)) {
    return kValueText;
  }
  return kValueNil;
}

RT_ENTRY int32_t CompareInt64(int64_t a, int64_t b) noexcept { return Order(a, b); }

RT_ENTRY int32_t CompareSingle(float a, float b) noexcept { return a == b ? 0 : a > b ? 1 : -1; }

RT_ENTRY int32_t VariantCompare(VariantValue a, VariantValue b) noexcept {
  // The same word is the same value, so a box compared with itself is equal without being read,
  // even if it holds a NaN.
  if (a == b) return 0;
  // Nil sorts after every other value.
  if (a == 0u) return 1;
  if (b == 0u) return -1;
  int32_t kindA = VariantKindOf(a), kindB = VariantKindOf(b);
  // A non-zero word of kind 0 is invalid (already reported): never read it.
  if (kindA == kValueNil || kindB == kValueNil) return Order(a, b);
  int32_t common = ValueKindCommon(kindA, kindB);
  switch (common) {
    case kValueInt8: case kValueInt16: case kValueInt32: case kValueInt64:
    case kValueUInt8: case kValueUInt16: case kValueUInt32: case kValueUInt64: {
      // Both are integers here: the exact values decide (the narrow kinds
      // read at their own width give the same order).
      VariantNumber na{}, nb{};
      // The result needs no test: both kinds are integers here, which VariantReadNumber accepts.
      VariantReadNumber(a, &na);
      VariantReadNumber(b, &nb);
      return CompareIntegers(na, nb);
    }
    case kValueSingle:
      return CompareSingle(VariantAsSingle(a), VariantAsSingle(b));
    case kValueDouble:
      return CompareDoubles(VariantAsDouble(a), VariantAsDouble(b));
    case kValueCurrency:
      // Both sides are currencies, so their ten-thousandths compare exactly as integers.
      return CompareInt64(VariantCurrencyPayload(a), VariantCurrencyPayload(b));
    case kValueText: {
      // VariantAsText returns a reference of its own, so both texts are released after the
      // comparison.
      TextRecord* ta = VariantAsText(a);
      TextRecord* tb = VariantAsText(b);
      TextCompareOptions options{nullptr, 0};
      int32_t result = TextCompareWithOptions(&ta, &tb, &options);
      TextRelease(ta);
      TextRelease(tb);
      return Sign(result);
    }
    case kValueString: {
      StringRecord* sa = VariantAsString(a);
      StringRecord* sb = VariantAsString(b);
      int32_t result = StringCompare(&sa, &sb);
      StringRelease(sa);
      StringRelease(sb);
      return Sign(result);
    }
    case kValueObject:
    case kValueArray:
      // Identity: the words are the object addresses.
      return Order(a, b);
    case kValueOpaqueWordA: case kValueColour: case kValueFourCharCode:
    case kValueOpaqueWordB:
      return Order(PayloadWord(a, common), PayloadWord(b, common));
    case kValueBoolean:
      return Order(int(BooleanOf(a)), int(BooleanOf(b)));
    case kValueStructure:
      return CompareStructures(a, b);
    default:
      // No common kind (and kinds 19-22 among themselves): the words.
      return Order(a, b);
  }
}
