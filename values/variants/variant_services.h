// The run-time services on dynamic values that the rest of the library
// calls: type codes, conversions that always give a value, the Try forms,
// makers, and the hash and equality that keyed containers use.
//
// Values are borrowed; records and objects that come back carry one
// reference for the caller. Nothing here raises, except a date conversion
// that runs out of memory for its new date.
#pragma once

#include "values/variants/variant.h"

// The language type code of the value (ValueTypeCode; an array gives
// kTypeArrayBit | the code of its elements). `reserved` is 0.
RT_ENTRY int32_t VariantTypeCode(VariantValue value, int32_t reserved) noexcept;
// The value's text: decimal integers, floating point in the C locale with 7
// significant digits, Currency with up to four decimals, "True"/"False",
// Colour as "&h" and eight hex digits, the text of strings, texts, codes and
// blocks; null for nil and for kinds without a text (objects, arrays,
// structures, opaque words).
RT_ENTRY StringRecord* VariantToString(VariantValue value) noexcept;
// Numbers convert as the numeric conversions do; Booleans give 1/0; texts
// and strings give the integer their text starts with; every other kind 0.
RT_ENTRY int32_t VariantToInt32(VariantValue value) noexcept;
RT_ENTRY int64_t VariantToInt64(VariantValue value) noexcept;
// Booleans; numbers are true when not zero; texts and strings when they
// read "true" in any letter case or as a non-zero number; else false.
RT_ENTRY RtBool VariantToBoolean(VariantValue value) noexcept;
// The 32-bit value of a Colour (type code 16); other kinds as VariantToInt32.
RT_ENTRY uint32_t VariantToWord32(VariantValue value) noexcept;
// True, with *result stored, when the value converts: numbers (doubles
// truncated; NaN and out-of-range values do not convert to integers), and
// texts and strings whose whole text (spaces around allowed) is a number.
// *result is left alone otherwise. A null result address gives false.
RT_ENTRY RtBool VariantToInt64Try(VariantValue value, int64_t* result) noexcept;
RT_ENTRY RtBool VariantToDoubleTry(VariantValue value, double* result) noexcept;
// Objects and arrays (with one reference for the caller); nil gives true
// and null.
RT_ENTRY RtBool VariantToObjectTry(VariantValue value, RuntimeObject** result) noexcept;

// A date object for the value, with one reference for the caller: a value
// holding a date gives that same date; numbers are seconds from 1904-01-01
// 00:00:00 local time; texts and strings are read as a date typed in the
// user's date order, at midnight. Null for what does not convert: nil,
// other objects, Booleans, every other kind, a text that names no date and
// a number outside the dates the platform counts. No memory for a new date
// raises OutOfMemoryException.
RT_ENTRY RuntimeObject* VariantToDate(VariantValue value) noexcept;
// True, with the date stored in *result (one reference; the old content is
// not read), when the value converts as above; nil converts too, to null.
// *result is left alone otherwise; a null result address gives false.
RT_ENTRY RtBool VariantToDateTry(VariantValue value, RuntimeObject** result) noexcept;

// A double for every value: numbers, Booleans (1 or 0), the number a text
// starts with; every other kind 0.
RT_ENTRY double VariantToDouble(VariantValue value) noexcept;
// The value in currency units of 1/10000: currencies as they are, integers
// times 10000 (saturated), other values through VariantToDouble rounded
// half away from zero (saturated; NaN gives 0).
RT_ENTRY int64_t VariantToCurrency(VariantValue value) noexcept;
// VariantToInt64Try limited to the 32-bit range.
RT_ENTRY RtBool VariantToInt32Try(VariantValue value, int32_t* result) noexcept;
// Booleans; numbers (true when not zero); texts "true" or "false" in any
// letter case, or whose whole text is a number. Other kinds do not convert.
RT_ENTRY RtBool VariantToBooleanTry(VariantValue value, RtBool* result) noexcept;

// New values owned by the caller.
RT_ENTRY VariantValue VariantMakeDouble(double value) noexcept;
// Only the low byte of the Boolean counts.
RT_ENTRY VariantValue VariantMakeBoolean(RtBool value) noexcept;
// A currency of `units` 1/10000.
RT_ENTRY VariantValue VariantMakeCurrency(int64_t units) noexcept;
RT_ENTRY VariantValue VariantMakeInt32(int32_t value) noexcept;
RT_ENTRY VariantValue VariantMakeInt64(int64_t value) noexcept;
// The caller keeps its own reference to the record.
RT_ENTRY VariantValue VariantMakeString(StringRecordRef string) noexcept;
// The value takes its own reference; an object that is itself a value word
// (a box or an array) comes back as that value with one more reference.
RT_ENTRY VariantValue VariantMakeObject(RuntimeObject* object) noexcept;

// A hash consistent with ValueEquals: equal values hash equal, also across
// kinds (Int32 1, a boxed Int64 1 and Double 1.0 hash alike). `seed` is
// mixed in.
RT_ENTRY uint32_t ValueHash(VariantValue value, uint32_t seed) noexcept;
// ValueHash that says whether it could read the value's text: false (and
// *hash unset) when memory for its UTF-8 form ran out.
bool ValueHashComplete(VariantValue value, uint32_t seed, uint32_t* hash) noexcept;
// 0 when the two values are equal, non-zero otherwise. Numbers are equal by
// their mathematical values through the common kind (a NaN equals nothing);
// strings, texts, four-character codes and text blocks when their UTF-8
// texts are equal ignoring the case of ASCII letters; objects and arrays by
// identity; other kinds as VariantCompare finds them. Nil equals only nil.
RT_ENTRY int32_t ValueEquals(VariantValue a, VariantValue b) noexcept;
