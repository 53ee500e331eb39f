// Conversions of dynamic values to concrete types.
#include "values/variants/variant_convert.h"

#include <cmath>
#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_factory.h"
#include "values/variants/variant_blocks.h"
#include "values/variants/variant_numeric.h"
#include "text/records/text_conversions.h"

namespace {

// Payload words store addresses as 32-bit numbers; the step through uintptr_t makes the integer as
// wide as a pointer before the cast.
template <typename T>
T* PointerOf(uint32_t word) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

// Payload word 0 of a box of `kind` (the caller knows the word's kind).
uint32_t BoxWord0(VariantValue value) {
  VariantBox* box = VariantBoxCheck(value);
  return box ? box->payload[0] : 0u;
}

}  // namespace

// ---- Numeric reading shared with the comparison and the services ------------

bool VariantReadNumber(VariantValue value, VariantNumber* number) noexcept {
  // Reads any numeric value into one shape. `form` tells which field is valid: `i` for signed
  // integers and currency, `u` for unsigned integers, `d` for floats. Other kinds, nil included,
  // return false with only `kind` set, and raise nothing; raising is left to the callers.
  int32_t kind = VariantKindOf(value);
  number->kind = kind;
  if (kind >= kValueInt8 && kind <= kValueInt64) {
    number->form = VariantNumber::kSigned;
    number->i = VariantSignedPayload(value);
  } else if (kind >= kValueUInt8 && kind <= kValueUInt64) {
    number->form = VariantNumber::kUnsigned;
    number->u = VariantUnsignedPayload(value);
  } else if (kind == kValueSingle || kind == kValueDouble) {
    number->form = VariantNumber::kFloat;
    number->d = VariantFloatPayload(value);
  } else if (kind == kValueCurrency) {
    number->form = VariantNumber::kCurrency;
    // Shares the field `i` with signed integers but counts ten-thousandths, so 1.5 is stored as
    // 15000. Code reading `i` must look at `form` first.
    number->i = VariantCurrencyPayload(value);
  } else {
    return false;
  }
  return true;
}

// Drops the fraction towards zero and saturates at the ends of the range; NaN gives 0. The limits
// are tested before the cast because converting an out-of-range double to an integer is undefined
// in C++.
int64_t DoubleTruncatedToInt64(double value) noexcept {
  if (std::isnan(value)) return 0;
  // 2^63 is written as a double because INT64_MAX has no exact double form; it would round up to
  // this same value.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Covers the full unsigned range, saturating at the top. A negative value goes through the signed
// conversion and wraps, so -1.0 gives UINT64_MAX. NaN fails both comparisons and ends as 0.
uint64_t DoubleTruncatedToUInt64(double value) noexcept {
  if (value >= 18446744073709551616.0) return UINT64_MAX;
  if (value >= 9223372036854775808.0) {
    // Above the signed range: convert the rest and put the top bit back.
    return static_cast<uint64_t>(static_cast<int64_t>(value - 9223372036854775808.0)) |
           (uint64_t(1) << 63);
  }
  // Everything below 2^63 fits the signed conversion, which also deals with NaN and large negative
  // values.
  return static_cast<uint64_t>(DoubleTruncatedToInt64(value));
}

// Gives the value as a 64-bit pattern that IntegerAs cuts to its target width. Negative numbers
// keep their two's complement form, so -1 becomes 64 one bits and is still -1 after a cut to
// int8_t.
uint64_t VariantNumberBits(const VariantNumber& number) noexcept {
  switch (number.form) {
    case VariantNumber::kSigned: return static_cast<uint64_t>(number.i);
    case VariantNumber::kUnsigned: return number.u;
    case VariantNumber::kFloat: return static_cast<uint64_t>(DoubleTruncatedToInt64(number.d));
    // The division drops the fraction towards zero, as the float case does: a count of -15000,
    // which is -1.5, gives -1.
    case VariantNumber::kCurrency: return static_cast<uint64_t>(number.i / 10000);
  }
  return 0;
}

// Integers beyond 2^53 may lose their low digits here: 9007199254740993 becomes
// 9007199254740992.0.
double VariantNumberDouble(const VariantNumber& number) noexcept {
  switch (number.form) {
    case VariantNumber::kSigned: return static_cast<double>(number.i);
    case VariantNumber::kUnsigned: return static_cast<double>(number.u);
    case VariantNumber::kFloat: return number.d;
    case VariantNumber::kCurrency: return static_cast<double>(number.i) / 10000.0;
  }
  return 0.0;
}

namespace {

// The low 64 bits of a numeric value for an integer target; false (with the
// type-mismatch exception raised) for other kinds.
bool IntegerBits(VariantValue value, uint64_t* bits, bool unsigned64 = false) {
  // Left uninitialised on purpose of use: it is read only after VariantReadNumber has returned
  // true and filled the field that `form` names.
  VariantNumber number;
  if (!VariantReadNumber(value, &number)) {
    RaiseTypeMismatch();
    return false;
  }
  *bits = unsigned64 && number.form == VariantNumber::kFloat ? DoubleTruncatedToUInt64(number.d)
                                                             : VariantNumberBits(number);
  return true;
}

// Floating-point counterpart of IntegerBits: `*result` is written only on success, so callers must
// test the return value before using it.
bool FloatValue(VariantValue value, double* result) {
  VariantNumber number;
  if (!VariantReadNumber(value, &number)) {
    RaiseTypeMismatch();
    return false;
  }
  *result = VariantNumberDouble(number);
  return true;
}

}  // namespace

namespace {
// The value's integer bits cut to the width of T; 0 when it has none.
template <typename T>
T IntegerAs(VariantValue value, bool unsigned64 = false) noexcept {
  // Narrowing keeps the low bits without a range check: 300 read as uint8_t gives 44, and -1 read
  // as uint16_t gives 65535. A float is truncated and saturated to 64 bits first, so 300.7 also
  // gives 44.
  uint64_t bits;
  return IntegerBits(value, &bits, unsigned64) ? static_cast<T>(bits) : 0;
}
}  // namespace

int8_t VariantAsInt8(VariantValue value) noexcept { return IntegerAs<int8_t>(value); }
int32_t VariantAsInt32(VariantValue value) noexcept { return IntegerAs<int32_t>(value); }
int64_t VariantAsInt64(VariantValue value) noexcept { return IntegerAs<int64_t>(value); }
uint8_t VariantAsUInt8(VariantValue value) noexcept { return IntegerAs<uint8_t>(value); }
uint16_t VariantAsUInt16(VariantValue value) noexcept { return IntegerAs<uint16_t>(value); }
uint32_t VariantAsUInt32(VariantValue value) noexcept { return IntegerAs<uint32_t>(value); }
// The one target that asks for the unsigned float conversion: a Double of 1e19 arrives whole here,
// while the signed path would stop at 2^63-1.
uint64_t VariantAsUInt64(VariantValue value) noexcept { return IntegerAs<uint64_t>(value, true); }
// Each numeric kind passes through double. A Single survives that unchanged, since double holds
// every float exactly; other values are rounded to float at the end.
float VariantAsSingle(VariantValue value) noexcept {
  double result;
  return FloatValue(value, &result) ? static_cast<float>(result) : 0.0f;
}
double VariantAsDouble(VariantValue value) noexcept {
  double result;
  return FloatValue(value, &result) ? result : 0.0;
}

// The narrow entries return full 32-bit values: the signed result is sign-extended, so -1 stays
// -1, and the unsigned ones are zero-extended, so 255 stays 255.
RT_ENTRY int32_t VariantAsInt8Entry(VariantValue value) noexcept { return VariantAsInt8(value); }
RT_ENTRY int32_t VariantAsInt32Entry(VariantValue value) noexcept { return VariantAsInt32(value); }
RT_ENTRY int64_t VariantAsInt64Entry(VariantValue value) noexcept { return VariantAsInt64(value); }
RT_ENTRY uint32_t VariantAsUInt8Entry(VariantValue value) noexcept { return VariantAsUInt8(value); }
RT_ENTRY uint32_t VariantAsUInt16Entry(VariantValue value) noexcept {
  return VariantAsUInt16(value);
}
RT_ENTRY uint32_t VariantAsUInt32Entry(VariantValue value) noexcept {
  return VariantAsUInt32(value);
}
RT_ENTRY uint64_t VariantAsUInt64Entry(VariantValue value) noexcept {
  return VariantAsUInt64(value);
}
RT_ENTRY float VariantAsSingleEntry(VariantValue value) noexcept {
  // SSE arithmetic: the float is exact, with no x87 excess precision.
  return VariantAsSingle(value);
}
RT_ENTRY double VariantAsDoubleEntry(VariantValue value) noexcept { return VariantAsDouble(value); }

// Gives the value as a count of ten-thousandths, the same scale VariantFromCurrency takes: an
// integer 3 becomes 30000. Kinds without a numeric value raise the type mismatch and give 0.
RT_ENTRY int64_t VariantAsCurrency(VariantValue value) noexcept {
  VariantNumber number;
  if (!VariantReadNumber(value, &number)) {
    RaiseTypeMismatch();
    return 0;
  }
  switch (number.form) {
    case VariantNumber::kSigned:
      // The multiplication is done unsigned, so a value too large for the scale wraps instead of
      // being signed overflow, which is undefined.
      return static_cast<int64_t>(static_cast<uint64_t>(number.i) * 10000u);
    case VariantNumber::kUnsigned:
      return static_cast<int64_t>(number.u * 10000u);
    case VariantNumber::kFloat:
      // Rounds to the nearest ten-thousandth, halves away from zero, so 1.23456 gives 12346. The
      // conversion afterwards saturates large results and turns NaN into 0.
      return DoubleTruncatedToInt64(std::round(number.d * 10000.0));
    case VariantNumber::kCurrency:
      return number.i;
  }
  return 0;
}

// ---- Other conversions ------------------------------------------------------------

RT_ENTRY RtBool VariantAsBoolean(VariantValue value) noexcept {
  // Numbers are not accepted as truth values: an Int32 of 1 raises the type mismatch too.
  if (VariantKindOf(value) != kValueBoolean) {
    RaiseTypeMismatch();
    return 0;
  }
  // An immediate carries the truth value in its top byte, so it must be recognised before
  // BoxWord0, which would report a failed check for a word that is no box.
  if (VariantTag(value) == 47u) return RtBoolOf(value > 0x00FFFFFFu);
  return RtBoolOf((BoxWord0(value) & 0xFFu) != 0);
}

RT_ENTRY uint32_t VariantAsKind16(VariantValue value) noexcept {
  if (VariantKindOf(value) != kValueColour) {
    RaiseTypeMismatch();
    return 0;
  }
  return VariantKind16Payload(value);
}

namespace {

// Nil reads as 0 without an exception, unlike the numeric and Boolean conversions. Another kind
// than the one asked for raises, so the two opaque kinds do not convert into each other.
uint32_t OpaqueWord(VariantValue value, int32_t kind) {
  int32_t actual = VariantKindOf(value);
  if (actual == kValueNil) return 0;
  if (actual != kind) {
    RaiseTypeMismatch();
    return 0;
  }
  return BoxWord0(value);
}

}  // namespace

RT_ENTRY uint32_t VariantAsOpaqueWordA(VariantValue value) noexcept {
  return OpaqueWord(value, kValueOpaqueWordA);
}

RT_ENTRY uint32_t VariantAsOpaqueWordB(VariantValue value) noexcept {
  return OpaqueWord(value, kValueOpaqueWordB);
}

RT_ENTRY uint32_t VariantAsFourCharCode(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    case kValueFourCharCode: return BoxWord0(value);
    // The string payload is borrowed, which fits StringToFourCharCode: it leaves the caller's
    // reference alone.
    case kValueString: return StringToFourCharCode(VariantStringPayload(value));
    default: RaiseTypeMismatch(); return 0;
  }
}

// The caller receives a reference of its own and must release it. A String is not converted to a
// Text here; it raises the type mismatch.
RT_ENTRY TextRecord* VariantAsText(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    // The payload comes back borrowed, so it is retained before being handed out.
    case kValueText: return TextRetain(VariantTextPayload(value));
    case kValueWStringBlock: return TextFromWideBlock(PointerOf<const char16_t>(BoxWord0(value)));
    case kValueForeignText:
      CheckFailedFormat(__FILE__, __LINE__, "foreign text has no Text form", "", "kind %d",
                        int32_t(kValueForeignText));
      return nullptr;
    default: RaiseTypeMismatch(); return nullptr;
  }
}

// Accepts more kinds than VariantAsText: each text-like block and four-character codes become new
// UTF-8 strings, while an existing String is shared by retaining it. Null can also be the empty
// string and does not by itself mean failure.
RT_ENTRY StringRecord* VariantAsString(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    case kValueText: return TextToString(VariantTextPayload(value));
    case kValueString: {
      StringRecord* record = VariantStringPayload(value);
      return record ? StringFactoryGet()->Retain(record) : nullptr;
    }
    case kValueFourCharCode: return FourCharCodeToString(BoxWord0(value));
    case kValueCStringBlock: return CStringBlockToString(PointerOf<const char>(BoxWord0(value)));
    case kValueWStringBlock:
      return WStringBlockToString(PointerOf<const char16_t>(BoxWord0(value)));
    case kValuePStringBlock:
      return PStringBlockToString(PointerOf<const uint8_t>(BoxWord0(value)));
    case kValueForeignText:
      CheckFailedFormat(__FILE__, __LINE__, "foreign text has no String form", "", "kind %d",
                        int32_t(kValueForeignText));
      return nullptr;
    default: RaiseTypeMismatch(); return nullptr;
  }
}

// Returns a counted block with one reference for the caller. A value that already holds a C block
// shares it, so writing to the result would change the value as well; a String gets a fresh copy.
RT_ENTRY char* VariantAsCStringBlock(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    case kValueCStringBlock: {
      char* block = PointerOf<char>(BoxWord0(value));
      // The box keeps its own reference, so the block stays valid for the caller after the box
      // dies.
      CStringBlockRetain(block);
      return block;
    }
    case kValueString: return StringToCStringBlock(VariantStringPayload(value));
    default: RaiseTypeMismatch(); return nullptr;
  }
}

RT_ENTRY char16_t* VariantAsWStringBlock(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    case kValueWStringBlock: {
      char16_t* block = PointerOf<char16_t>(BoxWord0(value));
      WideStringBlockRetain(block);
      return block;
    }
    // TextToWideBlock releases the text it is given. The extra retain pays for that; without it
    // the value would lose the reference it owns.
    case kValueText: return TextToWideBlock(TextRetain(VariantTextPayload(value)));
    case kValueString: return StringToWStringBlock(VariantStringPayload(value));
    default: RaiseTypeMismatch(); return nullptr;
  }
}

RT_ENTRY uint8_t* VariantAsPStringBlock(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    case kValuePStringBlock: {
      uint8_t* block = PointerOf<uint8_t>(BoxWord0(value));
      PascalStringBlockRetain(block);
      return block;
    }
    // A string of more than 255 bytes is cut when it is copied into the new block.
    case kValueString: return StringToPStringBlock(VariantStringPayload(value));
    default: RaiseTypeMismatch(); return nullptr;
  }
}

// Nil converts to a null object without raising. Arrays have a kind of their own and raise here,
// although they too are run-time objects.
RT_ENTRY RuntimeObject* VariantToObject(VariantValue value) noexcept {
  switch (VariantKindOf(value)) {
    case kValueNil: return nullptr;
    case kValueObject: {
      RuntimeObject* object = VariantObjectOf(value);
      ObjectRetain(object);
      return object;
    }
    default: RaiseTypeMismatch(); return nullptr;
  }
}

namespace {

// The array of a kind-25 word (borrowed), or null without a report.
RuntimeArray* ArrayOf(VariantValue value) {
  // VariantObjectOf gives null for nil, immediates and invalid words, so any word may be passed;
  // the array test then keeps other objects and boxes from being cast.
  RuntimeObject* object = VariantObjectOf(value);
  return object && ArrayIsArray(object) ? reinterpret_cast<RuntimeArray*>(object) : nullptr;
}

// The array's kind slot; a table without one is a failed check (-1).
int32_t KindSlotOf(RuntimeArray* array) {
  // Both the table and its slot are checked because the call below goes through them.
  if (!array->table || !array->table->kind) {
    RT_CHECK_FAILED("array without a kind operation");
    return -1;
  }
  return array->table->kind(array);
}

// What the pointer means depends on the array kind: a structure name for record arrays, a class
// for object arrays. Callers check the kind before they interpret it.
void* ElementTypeOf(RuntimeArray* array) {
  if (!array->table || !array->table->elementType) return nullptr;
  return array->table->elementType(array);
}

// Turns a borrowed array into one the caller owns; the conversions below use it only after their
// checks have passed, so a mismatch leaves the count unchanged.
RuntimeArray* Retained(RuntimeArray* array) {
  ObjectRetain(&array->header);
  return array;
}

}  // namespace

// A test only: it neither raises the type mismatch nor retains the array, and a value that is no
// array gives false.
RT_ENTRY RtBool VariantIsArrayOfKind(VariantValue value, int32_t elementKind) noexcept {
  RuntimeArray* array = ArrayOf(value);
  return RtBoolOf(array && KindSlotOf(array) == elementKind);
}

RT_ENTRY RuntimeArray* VariantAsArrayOfKind(VariantValue value, int32_t elementKind) noexcept {
  if (!VariantIsArrayOfKind(value, elementKind)) {
    RaiseTypeMismatch();
    return nullptr;
  }
  return Retained(ArrayOf(value));
}

RT_ENTRY RuntimeArray* VariantAsStructureArray(VariantValue value,
                                               const char* structureName) noexcept {
  RuntimeArray* array = ArrayOf(value);
  // The kind is tested first, since only for a record array may the element type be read as a C
  // string.
  if (array && KindSlotOf(array) == kArrayKindRecord) {
    const char* name = static_cast<const char*>(ElementTypeOf(array));
    // Names are compared by content, so equal names stored at different addresses match. A missing
    // name on either side is a mismatch.
    if (name && structureName && std::strcmp(name, structureName) == 0) return Retained(array);
  }
  RaiseTypeMismatch();
  return nullptr;
}

RT_ENTRY RuntimeArray* VariantAsObjectArray(VariantValue value, RuntimeClass* cls) noexcept {
  RuntimeArray* array = ArrayOf(value);
  // The class must be the same descriptor: an array declared for a subclass of `cls` does not
  // match.
  if (array && KindSlotOf(array) == kArrayKindObject && ElementTypeOf(array) == cls) {
    return Retained(array);
  }
  RaiseTypeMismatch();
  return nullptr;
}

// Copies the bytes out, so the caller's buffer does not depend on the value's lifetime. On a wrong
// kind or name the type mismatch is raised and the destination is left untouched.
RT_ENTRY void VariantAsStructureCopy(VariantValue value, const char* structureName, uint32_t size,
                                     void* destination) noexcept {
  if (VariantKindOf(value) != kValueStructure) {
    RaiseTypeMismatch();
    return;
  }
  const char* name = nullptr;
  const void* data = nullptr;
  uint32_t stored = 0;
  VariantStructurePayload(value, &name, &data, &stored);
  // The name is checked before the size, so bytes of one structure type are never copied into
  // another, even if both have the same size.
  if (!structureName || !name || std::strcmp(name, structureName) != 0) {
    RaiseTypeMismatch();
    return;
  }
  // A different size is reported, but the copy goes on with what both sides share.
  if (size != stored) {
    CheckFailedFormat(__FILE__, __LINE__, "structure copy of another size", "",
                      "%u bytes asked, %u stored", size, stored);
  }
  if (size == 0) return;
  if (!destination) {
    RT_CHECK_FAILED("structure copy without a destination");
    return;
  }
  // Never more than either side holds.
  uint32_t n = size < stored ? size : stored;
  if (n && data) std::memcpy(destination, data, n);
  // Clears the rest of a larger destination: with 12 bytes asked and 8 stored, bytes 8 to 11
  // become zero.
  if (size > n) std::memset(static_cast<uint8_t*>(destination) + n, 0, size - n);
}

// Raises for any value, nil included; the parameter is unnamed because the value plays no part.
RT_ENTRY uint32_t VariantAsUnconvertible(VariantValue) noexcept {
  RaiseTypeMismatch();
  return 0;
}
