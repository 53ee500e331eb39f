// Properties of the application's objects read and written by name for
// plug-ins, as a C value of a fixed type: the compiled class's property
// entry gives the declared type, which decides how its accessor is called
// (cdecl: getters (object, extra) return in EAX, EDX:EAX or ST(0); setters
// (object, extra, value) take a 4- or 8-byte value) and how the value
// converts. Enumerations are 32-bit both ways. Array properties are reached
// only through the pointer and dynamic-value accessors: their accessors hand
// over an array reference, never a number.
#pragma once

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "values/variants/variant.h"

// A compiled property entry: ten words.
struct CompiledPropertyEntry {
  const char* name;
  uint32_t flags;
  uint32_t parameterCount;
  const void* parameters;  // MethodParameterRecord[parameterCount]
  const char* typeCode;    // the declared type as a type code
  uint32_t extra;          // passed to the accessors as their second word
  void* getter;
  void* setter;
  uint32_t more[2];
};
static_assert(sizeof(CompiledPropertyEntry) == sizeof(PropertyEntry));
static_assert(offsetof(CompiledPropertyEntry, typeCode) == 16);
static_assert(offsetof(CompiledPropertyEntry, getter) == 24);

// What the property cache keeps per property name of a class.
struct PropertyCacheRecord {
  uint32_t flags;  // kPropertyIsArray
  StringRecord* typeName;
  void* getter;
  void* setter;
  uint32_t extra;
};
static_assert(sizeof(PropertyCacheRecord) == 20);
constexpr uint32_t kPropertyIsArray = 1;

// Entry `index` of the class's property table: its accessors and extra word
// and (when `declaration` is not null) a new record "name As Type", or for an
// array "name(,...) As Element". False past the count, for a null class and
// for a type code that names no type.
RT_ENTRY RtBool PropertyEntryInfo(const RuntimeClass* cls, int32_t index, void** getter, void** setter,
                                  uint32_t* extra, StringRecord** declaration) noexcept;

// The property of the object's class called `name` (letter case ignored):
// *typeName = its declared type name (a new reference), and the accessors and
// extra word where asked for. Found names and misses are cached per class.
// False for a null object or name, a miss, or an accessor asked for that the
// property lacks. A null typeName holder is a failed check (false).
RT_ENTRY RtBool PropertyLookupByName(const char* name, RuntimeObject* object, StringRecord** typeName,
                                     void** getter, void** setter, uint32_t* extra) noexcept;

// Getters: true with *out stored when the property (or the fallback
// accessor method, or the dynamic-value name) gives a value of an accepted
// type; false with nothing stored otherwise. Strings and objects that come
// back carry a reference the caller owns.
RT_ENTRY RtBool PropertyGetInt32(RuntimeObject* object, const char* name, int32_t* out) noexcept;
RT_ENTRY RtBool PropertyGetUInt32(RuntimeObject* object, const char* name, uint32_t* out) noexcept;
RT_ENTRY RtBool PropertyGetInt16(RuntimeObject* object, const char* name, int16_t* out) noexcept;
RT_ENTRY RtBool PropertyGetUInt16(RuntimeObject* object, const char* name, uint16_t* out) noexcept;
RT_ENTRY RtBool PropertyGetInt8(RuntimeObject* object, const char* name, int8_t* out) noexcept;
RT_ENTRY RtBool PropertyGetUInt8(RuntimeObject* object, const char* name, uint8_t* out) noexcept;
RT_ENTRY RtBool PropertyGetInt64(RuntimeObject* object, const char* name, int64_t* out) noexcept;
RT_ENTRY RtBool PropertyGetUInt64(RuntimeObject* object, const char* name, uint64_t* out) noexcept;
RT_ENTRY RtBool PropertyGetSingle(RuntimeObject* object, const char* name, float* out) noexcept;
RT_ENTRY RtBool PropertyGetDouble(RuntimeObject* object, const char* name, double* out) noexcept;
RT_ENTRY RtBool PropertyGetString(RuntimeObject* object, const char* name, StringRecord** out) noexcept;
RT_ENTRY RtBool PropertyGetPtr(RuntimeObject* object, const char* name, void** out) noexcept;
RT_ENTRY RtBool PropertyGetRefA(RuntimeObject* object, const char* name, void** out) noexcept;
RT_ENTRY RtBool PropertyGetRefB(RuntimeObject* object, const char* name, void** out) noexcept;
RT_ENTRY RtBool PropertyGetRefC(RuntimeObject* object, const char* name, void** out) noexcept;
RT_ENTRY RtBool PropertyGetRefD(RuntimeObject* object, const char* name, void** out) noexcept;
RT_ENTRY RtBool PropertyGetValue(RuntimeObject* object, const char* name, VariantValue* out) noexcept;

// Setters: true when the property's setter (or the assigning accessor
// method) was called with the value converted to the declared type; false,
// with nothing called, otherwise. Strings, pointers and values are borrowed.
RT_ENTRY RtBool PropertySetInt32(RuntimeObject* object, const char* name, int32_t value) noexcept;
RT_ENTRY RtBool PropertySetUInt32(RuntimeObject* object, const char* name, uint32_t value) noexcept;
RT_ENTRY RtBool PropertySetInt16(RuntimeObject* object, const char* name, int32_t value) noexcept;
RT_ENTRY RtBool PropertySetUInt16(RuntimeObject* object, const char* name, int32_t value) noexcept;
RT_ENTRY RtBool PropertySetInt8(RuntimeObject* object, const char* name, int32_t value) noexcept;
RT_ENTRY RtBool PropertySetUInt8(RuntimeObject* object, const char* name, int32_t value) noexcept;
RT_ENTRY RtBool PropertySetInt64(RuntimeObject* object, const char* name, int64_t value) noexcept;
RT_ENTRY RtBool PropertySetUInt64(RuntimeObject* object, const char* name, uint64_t value) noexcept;
RT_ENTRY RtBool PropertySetSingle(RuntimeObject* object, const char* name, float value) noexcept;
RT_ENTRY RtBool PropertySetDouble(RuntimeObject* object, const char* name, double value) noexcept;
RT_ENTRY RtBool PropertySetString(RuntimeObject* object, const char* name,
                                  StringRecordRef value) noexcept;
RT_ENTRY RtBool PropertySetPtr(RuntimeObject* object, const char* name, void* value) noexcept;
RT_ENTRY RtBool PropertySetRefA(RuntimeObject* object, const char* name, void* value) noexcept;
RT_ENTRY RtBool PropertySetRefB(RuntimeObject* object, const char* name, void* value) noexcept;
RT_ENTRY RtBool PropertySetRefC(RuntimeObject* object, const char* name, void* value) noexcept;
RT_ENTRY RtBool PropertySetRefD(RuntimeObject* object, const char* name, void* value) noexcept;
RT_ENTRY RtBool PropertySetValue(RuntimeObject* object, const char* name, VariantValue value) noexcept;

// The dynamic-value names the getters answer for an object that is itself
// a value (a boxed number, a string), and the type-code name.
constexpr const char* kValueNameGeneric = "Value";
constexpr const char* kValueNameInteger = "IntegerValue";
constexpr const char* kValueNameInt64 = "Int64Value";
constexpr const char* kValueNameDouble = "DoubleValue";
constexpr const char* kValueNameString = "StringValue";
constexpr const char* kValueNameTypeCode = "Type";

// Forgets every cached property (tests: the cache keeps name records).
void PropertyCacheReset() noexcept;
// The number of property-table scans the cache has made (tests).
uint32_t PropertyCacheScanCount() noexcept;
