// The three numberings around dynamic values, kept apart by type:
//   ValueKind        what a VariantValue word holds (26 kinds),
//   ArrayElementKind what a typed array holds (core/array.h),
//   ValueTypeCode    the language's own type code of a value.
// One table (ValueKindInfoOf) maps each ValueKind to the other two; nothing
// else converts between them.
#pragma once

#include "core/base/api.h"
#include "values/arrays/array.h"

enum ValueKind : int32_t {
  kValueNil = 0,
  kValueInt8 = 1,
  kValueInt16 = 2,
  kValueInt32 = 3,
  kValueInt64 = 4,
  kValueUInt8 = 5,
  kValueUInt16 = 6,
  kValueUInt32 = 7,
  kValueUInt64 = 8,
  kValueSingle = 9,
  kValueDouble = 10,
  kValueCurrency = 11,        // signed 64-bit count of ten-thousandths
  kValueText = 12,            // TextRecord
  kValueObject = 13,
  kValueOpaqueWordA = 14,
  kValueBoolean = 15,
  kValueColour = 16,          // the 32-bit Colour value
  kValueString = 17,          // StringRecord
  kValueFourCharCode = 18,
  kValueCStringBlock = 19,
  kValueWStringBlock = 20,
  kValuePStringBlock = 21,
  kValueForeignText = 22,
  kValueOpaqueWordB = 23,
  kValueStructure = 24,
  kValueArray = 25,
};
constexpr int32_t kValueKindCount = 26;

// The language's type codes of values. Kinds the language has no type of
// their own for share the nearest one: the narrow integers are 32-bit
// integers, UInt32 and UInt64 are 64-bit integers, four-character codes and
// the text blocks are strings. An array is kTypeArrayBit | the code of its
// element kind.
enum ValueTypeCode : int32_t {
  kTypeNil = 0,
  kTypeInt32 = 2,
  kTypeInt64 = 3,
  kTypeSingle = 4,
  kTypeDouble = 5,
  kTypeCurrency = 6,
  kTypeDate = 7,
  kTypeString = 8,
  kTypeObject = 9,
  kTypeBoolean = 11,
  kTypeVariant = 12,          // element code of an array of dynamic values
  kTypeColour = 16,
  kTypeStructure = 25,
  kTypePointer = 26,          // the two opaque words
  kTypeStringPayload = 36,    // not made by this library's values
  kTypeArrayBit = 0x1000,
};

// One row per ValueKind.
struct ValueKindInfo {
  ValueKind kind;
  const char* name;
  ValueTypeCode typeCode;
  // The array element kind that holds values of this kind without boxing;
  // kArrayKindVariant where no typed array does.
  ArrayElementKind elementKind;
};

// The row of `kind`; kinds outside 0..25 give the Nil row.
const ValueKindInfo& ValueKindInfoOf(int32_t kind) noexcept;
// The ValueKind whose values a typed array of `elementKind` holds (kind 18,
// the array of dynamic values, and unknown kinds give kValueNil).
ValueKind ValueKindOfElementKind(int32_t elementKind) noexcept;
// The language type code of an array of `elementKind` (kTypeArrayBit | the
// element's code; arrays of dynamic values and of records have their own).
int32_t TypeCodeOfArrayElementKind(int32_t elementKind) noexcept;

// True for kinds 1-4 and 9-11.
RT_ENTRY RtBool ValueKindIsSigned(int32_t kind) noexcept;
