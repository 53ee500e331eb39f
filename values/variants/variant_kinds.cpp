// The one table between value kinds, array element kinds and type codes.
#include "values/variants/variant_kinds.h"

namespace {

// Rows stand in ValueKind order because ValueKindInfoOf uses the kind as the index: a new kind
// goes in at its enum position, with kValueKindCount raised to match. Order also decides the
// reverse lookup, where the first row naming an element kind wins.
const ValueKindInfo kKinds[kValueKindCount] = {
    {kValueNil, "Nil", kTypeNil, kArrayKindVariant},
    {kValueInt8, "Int8", kTypeInt32, kArrayKindInt8},
    {kValueInt16, "Int16", kTypeInt32, kArrayKindInt16},
    {kValueInt32, "Int32", kTypeInt32, kArrayKindInt32},
    {kValueInt64, "Int64", kTypeInt64, kArrayKindInt64},
    {kValueUInt8, "UInt8", kTypeInt32, kArrayKindUInt8},
    {kValueUInt16, "UInt16", kTypeInt32, kArrayKindUInt16},
    {kValueUInt32, "UInt32", kTypeInt64, kArrayKindUInt32},
    {kValueUInt64, "UInt64", kTypeInt64, kArrayKindUInt64},
    {kValueSingle, "Single", kTypeSingle, kArrayKindSingle},
    {kValueDouble, "Double", kTypeDouble, kArrayKindDouble},
    {kValueCurrency, "Currency", kTypeCurrency, kArrayKindCurrency},
    {kValueText, "Text", kTypeString, kArrayKindText},
    {kValueObject, "Object", kTypeObject, kArrayKindObject},
    {kValueOpaqueWordA, "OpaqueWordA", kTypePointer, kArrayKindPointer},
    {kValueBoolean, "Boolean", kTypeBoolean, kArrayKindBoolean},
    {kValueColour, "Colour", kTypeColour, kArrayKindColour},
    {kValueString, "String", kTypeString, kArrayKindString},
    {kValueFourCharCode, "FourCharCode", kTypeString, kArrayKindVariant},
    {kValueCStringBlock, "CStringBlock", kTypeString, kArrayKindVariant},
    {kValueWStringBlock, "WStringBlock", kTypeString, kArrayKindVariant},
    {kValuePStringBlock, "PStringBlock", kTypeString, kArrayKindVariant},
    {kValueForeignText, "ForeignText", kTypeString, kArrayKindVariant},
    {kValueOpaqueWordB, "OpaqueWordB", kTypePointer, kArrayKindPointer},
    {kValueStructure, "Structure", kTypeStructure, kArrayKindRecord},
    {kValueArray, "Array", kTypeArrayBit, kArrayKindVariant},
};

}  // namespace

const ValueKindInfo& ValueKindInfoOf(int32_t kind) noexcept {
  // The bounds test comes before the index, so -1 or 26 gives the Nil row instead of reading
  // outside the table. A caller cannot tell such a kind from a real nil.
  return kind >= 0 && kind < kValueKindCount ? kKinds[kind] : kKinds[0];
}

ValueKind ValueKindOfElementKind(int32_t elementKind) noexcept {
  // The first row naming the element kind is its own kind (OpaqueWordA
  // before OpaqueWordB for pointers).
  if (elementKind == kArrayKindVariant) return kValueNil;
  for (const ValueKindInfo& info : kKinds) {
    if (info.elementKind == elementKind) return info.kind;
  }
  // An array of dynamic values gives nil as well, so a caller that must tell the two apart tests
  // kArrayKindVariant first.
  return kValueNil;
}

int32_t TypeCodeOfArrayElementKind(int32_t elementKind) noexcept {
  // Handled before the table, which would lead to kTypeNil: the result is 0x1000 | 12 = 0x100C
  // instead of the bare array bit.
  if (elementKind == kArrayKindVariant) return kTypeArrayBit | kTypeVariant;
  if (elementKind < 0 || elementKind >= kArrayKindCount) return kTypeArrayBit;
  // Goes through the value kind: kArrayKindUInt16 leads to kValueUInt16, whose type code 2 gives
  // 0x1002.
  return kTypeArrayBit | ValueKindInfoOf(ValueKindOfElementKind(elementKind)).typeCode;
}

RT_ENTRY RtBool ValueKindIsSigned(int32_t kind) noexcept {
  // Relies on the enum order, with the unsigned kinds 5-8 lying between the two ranges.
  return RtBoolOf((kind >= kValueInt8 && kind <= kValueInt64) ||
                  (kind >= kValueSingle && kind <= kValueCurrency));
}
