// Reading a dynamic value as a concrete type, and comparing two values.
//
// A conversion that does not accept the value's kind raises
// TypeMismatchException and returns 0, false or null. Values are borrowed;
// records, blocks, objects and arrays come back with one reference for the
// caller. Narrow integer and Boolean results fill the whole result register
// (sign- or zero-extended).
//
// Numeric conversions by source kind: integers keep the low bits of their
// 64-bit payload for integer targets and convert exactly (rounded once) for
// floating-point ones; doubles truncate toward zero (NaN gives 0, values
// outside the target's range give the target's bit pattern of the value
// saturated to the 64-bit range first); Currency divides its count by 10000.
#pragma once

#include "values/variants/variant.h"

// ---- Numeric conversions ---------------------------------------------------------

RT_ENTRY int32_t VariantAsInt8Entry(VariantValue value) noexcept;
// Also the Int16 conversion (its low 16 bits).
RT_ENTRY int32_t VariantAsInt32Entry(VariantValue value) noexcept;
RT_ENTRY int64_t VariantAsInt64Entry(VariantValue value) noexcept;
RT_ENTRY uint32_t VariantAsUInt8Entry(VariantValue value) noexcept;
RT_ENTRY uint32_t VariantAsUInt16Entry(VariantValue value) noexcept;
RT_ENTRY uint32_t VariantAsUInt32Entry(VariantValue value) noexcept;
RT_ENTRY uint64_t VariantAsUInt64Entry(VariantValue value) noexcept;
// Rounded to single precision.
RT_ENTRY float VariantAsSingleEntry(VariantValue value) noexcept;
RT_ENTRY double VariantAsDoubleEntry(VariantValue value) noexcept;
// Integers times 10000 (wrapping); doubles times 10000 rounded half away
// from zero (NaN and values beyond the range: 0 and the range's end).
RT_ENTRY int64_t VariantAsCurrency(VariantValue value) noexcept;

// The routines behind the entry points (library code).
int8_t VariantAsInt8(VariantValue value) noexcept;
int32_t VariantAsInt32(VariantValue value) noexcept;
int64_t VariantAsInt64(VariantValue value) noexcept;
uint8_t VariantAsUInt8(VariantValue value) noexcept;
uint16_t VariantAsUInt16(VariantValue value) noexcept;
uint32_t VariantAsUInt32(VariantValue value) noexcept;
uint64_t VariantAsUInt64(VariantValue value) noexcept;
float VariantAsSingle(VariantValue value) noexcept;
double VariantAsDouble(VariantValue value) noexcept;

// ---- Other conversions ------------------------------------------------------------

RT_ENTRY RtBool VariantAsBoolean(VariantValue value) noexcept;            // 15
RT_ENTRY uint32_t VariantAsKind16(VariantValue value) noexcept;          // 16
RT_ENTRY uint32_t VariantAsOpaqueWordA(VariantValue value) noexcept;     // 14, nil: 0
RT_ENTRY uint32_t VariantAsOpaqueWordB(VariantValue value) noexcept;     // 23, nil: 0
RT_ENTRY uint32_t VariantAsFourCharCode(VariantValue value) noexcept;    // 18, 17
// 12 (+1), 20 (from the wide block); 22: failed check, null.
RT_ENTRY TextRecord* VariantAsText(VariantValue value) noexcept;
// 12, 17 (+1), 18, 19, 20, 21; 22: failed check, null.
RT_ENTRY StringRecord* VariantAsString(VariantValue value) noexcept;
// Counted blocks: the value's own block counted once more, or a new one.
RT_ENTRY char* VariantAsCStringBlock(VariantValue value) noexcept;           // 19, 17
RT_ENTRY char16_t* VariantAsWStringBlock(VariantValue value) noexcept;       // 20, 12, 17
RT_ENTRY uint8_t* VariantAsPStringBlock(VariantValue value) noexcept;        // 21, 17
// 13 (+1); nil gives null.
RT_ENTRY RuntimeObject* VariantToObject(VariantValue value) noexcept;
// An array of that element kind (+1).
RT_ENTRY RuntimeArray* VariantAsArrayOfKind(VariantValue value, int32_t elementKind) noexcept;
// A record array whose records are structures of that name (+1).
RT_ENTRY RuntimeArray* VariantAsStructureArray(VariantValue value,
                                               const char* structureName) noexcept;
// An object array whose element type is exactly `cls` (+1).
RT_ENTRY RuntimeArray* VariantAsObjectArray(VariantValue value, RuntimeClass* cls) noexcept;
// Copies a Structure value of that name into `destination` (`size` bytes).
// Never writes more than `size` bytes nor reads more than the stored ones: a
// size that differs from the stored size is a failed check and copies the
// smaller of the two (zero-filling the rest of the destination). Another
// kind or name raises type-mismatch and leaves the destination alone.
RT_ENTRY void VariantAsStructureCopy(VariantValue value, const char* structureName,
                                     uint32_t size, void* destination) noexcept;
// Always raises type-mismatch and returns 0.
RT_ENTRY uint32_t VariantAsUnconvertible(VariantValue value) noexcept;

// ---- Helpers and comparison ---------------------------------------------------------

// The value is an array (of the array class) whose kind slot answers
// `elementKind`.
RT_ENTRY RtBool VariantIsArrayOfKind(VariantValue value, int32_t elementKind) noexcept;
// The kind in which values of kinds a and b are compared.
RT_ENTRY int32_t ValueKindCommon(int32_t a, int32_t b) noexcept;
// -1, 0 or 1 (1: a sorts after b). Nil sorts after every value. Integers of
// mixed signedness compare by their mathematical values.
RT_ENTRY int32_t VariantCompare(VariantValue a, VariantValue b) noexcept;
RT_ENTRY int32_t CompareInt64(int64_t a, int64_t b) noexcept;
// 0 equal, 1 a > b, -1 otherwise (a NaN gives -1).
RT_ENTRY int32_t CompareSingle(float a, float b) noexcept;
