/*
 * Reads and writes properties of a run-time object by name, converting between the caller's C type
 * and the type the property was declared with. A lookup first finds the name in the class's
 * compiled property table, through a per-class cache that also remembers misses; the record's type
 * name is mapped to a kind, which picks the signature used to call the compiled accessor. When no
 * record exists, the name is joined to a declaration text and tried as an accessor method, and
 * some getters then treat the object itself as a dynamic value. A result of 0 means refused or not
 * found. PropertyCacheReset frees the shared records, so a record pointer must not be kept across
 * it.
 */
#include "plugins/properties/property_access.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <type_traits>

#include "core/base/check.h"
#include "core/containers/string_hash_table.h"
#include "core/strings/string_core.h"
#include "core/strings/text_record.h"
#include "plugins/declarations/declaration.h"
#include "plugins/objects/plugin_objects.h"
#include "plugins/plugin_interface.h"
#include "values/variants/variant_services.h"

namespace {

StringRecord* Ascii(const char* text, size_t length) {
  return StringMake(text, uint32_t(length), Encoding::ASCII);
}
StringRecord* Ascii(const std::string& text) { return Ascii(text.data(), text.size()); }

// ---- Property entries and the cache ------------------------------------------------

std::map<const RuntimeClass*, StringHashTable*>* g_cache = nullptr;
// Counts the table scans, meaning lookups the cache could not answer. PropertyCacheReset leaves it
// as it is, so it keeps growing across resets.
uint32_t g_scans = 0;

// Gives the class's name table, made on first use. Null means memory ran short; FindRecord then
// still works but scans without the cache. If only the table could not be made, its map slot stays
// null and the next call tries again.
StringHashTable* ClassTable(const RuntimeClass* cls) {
  if (!g_cache) g_cache = new (std::nothrow) std::map<const RuntimeClass*, StringHashTable*>;
  if (!g_cache) return nullptr;
  try {
    StringHashTable*& table = (*g_cache)[cls];
    if (!table) table = StringHashTableNew(16, false);
    return table;
  } catch (...) {
    // Inserting into the map can throw when memory runs short.
    return nullptr;
  }
}

// The record for `name` of the class: looked up in the cache, else found by
// a scan whose outcome (a miss included) the cache keeps.
const PropertyCacheRecord* FindRecord(const char* name, const RuntimeClass* cls) {
  StringHashTable* table = ClassTable(cls);
  StringRecord* key = Ascii(name, std::strlen(name));
  void* value = nullptr;
  // A hit may carry a null value: that is a remembered miss, returned as null without a second
  // scan.
  if (table && StringHashTableLookup(table, key, &value)) {
    StringRelease(key);
    return static_cast<const PropertyCacheRecord*>(value);
  }
  ++g_scans;
  PropertyCacheRecord* found = nullptr;
  const auto* entries = reinterpret_cast<const CompiledPropertyEntry*>(cls->properties);
  // The first usable entry wins. An entry with the right name but unacceptable parameters or an
  // unreadable type code is passed over, so a later entry of the same name can still be taken.
  for (uint32_t i = 0; entries && !found && i < cls->propertyCount; ++i) {
    if (!entries[i].name) continue;
    StringRecord* candidate = Ascii(entries[i].name, std::strlen(entries[i].name));
    const bool same = StringCompare(&candidate, &key) == 0;
    StringRelease(candidate);
    // A property entry begins as a method entry does (name, flags,
    // parameter count and records).
    if (!same || !ParameterTypesAcceptable(reinterpret_cast<const NamedMethodEntry*>(&entries[i])))
      continue;
    void* getter = nullptr;
    void* setter = nullptr;
    uint32_t extra = 0;
    StringRecord* declaration = nullptr;
    if (!PropertyEntryInfo(cls, int32_t(i), &getter, &setter, &extra, &declaration)) continue;
    // The declared type is the text after " As " of the built declaration;
    // an array's declaration has "(" right after the name.
    const std::string text(reinterpret_cast<const char*>(StringBytes(declaration)), declaration->length);
    StringRelease(declaration);
    // For example "items(,) As Int32" contains "(", so it is flagged as an array and its type name
    // is "Int32": the match is at 8 and the name starts at 12. "Count As Int32" gives the same
    // type name without the flag. For an array, typeName is therefore the element type, and
    // callers must test the flag before they trust the kind.
    const size_t as = text.rfind(" As ");
    found = new (std::nothrow) PropertyCacheRecord{};
    if (!found) break;
    found->flags = text.find('(') != std::string::npos ? kPropertyIsArray : 0;
    found->typeName = as == std::string::npos ? nullptr : Ascii(text.substr(as + 4));
    found->getter = getter;
    found->setter = setter;
    found->extra = extra;
  }
  // Null is stored too when nothing matched, so repeated requests for an unknown name cost one
  // scan per class.
  if (table) StringHashTableInsert(table, key, found);
  StringRelease(key);
  return found;
}

// Null covers bad arguments, an object without a class and an unknown name alike. The typed access
// functions answer it by trying accessor methods, while PropertyLookupByName simply fails.
const PropertyCacheRecord* Lookup(RuntimeObject* object, const char* name) {
  if (!object || !name || !object->cls) return nullptr;
  try {
    return FindRecord(name, object->cls);
  } catch (...) {
    return nullptr;  // memory for the built declaration ran short: a miss, not cached
  }
}

// ---- Declared types ------------------------------------------------------------------

enum class Kind {
  // Several type names can share a kind, as Enum and Integer do with Int32. The alias kinds stay
  // apart from Int16 and UInt8 because the numeric setters treat them differently. Other means
  // that no type name is known; Object takes in the names the table in KindOf does not list.
  Other, Int32, UInt32, Int16, Int16Alias, UInt16, Int8, UInt8, UInt8Alias, Int64, UInt64,
  Single, Double, Boolean, NumberExtra, String, Text, Ptr, RefA, RefB, RefC, RefD, Value, Object
};

// Maps the declared type name to a kind by exact, case-sensitive comparison. It ignores the array
// flag, so for an array it describes the elements.
Kind KindOf(const PropertyCacheRecord* record) {
  if (!record || !record->typeName) return Kind::Other;
  const std::string name(reinterpret_cast<const char*>(StringBytes(record->typeName)),
                         record->typeName->length);
  struct Row { const char* name; Kind kind; };
  static const Row kRows[] = {
      {TYPE_NAME_INTEGER, Kind::Int32}, {TYPE_NAME_INT32, Kind::Int32}, {TYPE_NAME_ENUM, Kind::Int32},
      {TYPE_NAME_COLOR, Kind::UInt32}, {TYPE_NAME_UINT32, Kind::UInt32},
      {TYPE_NAME_INT16, Kind::Int16}, {TYPE_NAME_INT16_ALIAS, Kind::Int16Alias},
      {TYPE_NAME_UINT16, Kind::UInt16}, {TYPE_NAME_INT8, Kind::Int8}, {TYPE_NAME_UINT8, Kind::UInt8},
      {TYPE_NAME_UINT8_ALIAS, Kind::UInt8Alias}, {TYPE_NAME_INT64, Kind::Int64},
      {TYPE_NAME_UINT64, Kind::UInt64}, {TYPE_NAME_SINGLE, Kind::Single}, {TYPE_NAME_DOUBLE, Kind::Double},
      {TYPE_NAME_BOOLEAN, Kind::Boolean}, {TYPE_NAME_NUMBER_EXTRA, Kind::NumberExtra},
      {TYPE_NAME_STRING, Kind::String}, {TYPE_NAME_Y, Kind::Text}, {TYPE_NAME_PTR, Kind::Ptr}, {TYPE_NAME_REF_A, Kind::RefA},
      {TYPE_NAME_REF_B, Kind::RefB}, {TYPE_NAME_REF_C, Kind::RefC}, {TYPE_NAME_REF_D, Kind::RefD},
      {TYPE_NAME_V, Kind::Value}, {TYPE_NAME_X, Kind::Value}, {TYPE_NAME_VALUE_EXTRA, Kind::Value},
  };
  for (const Row& row : kRows)
    if (name == row.name) return row.kind;
  // A name outside the table is taken for a class name, so the value is handled as an object
  // reference.
  return Kind::Object;
}

// NumberExtra and Boolean are left out on purpose of the callers: GetNumeric refuses the first and
// admits the second only when asked to.
bool IsIntegral(Kind k) {
  switch (k) {
    case Kind::Int32: case Kind::UInt32: case Kind::Int16: case Kind::Int16Alias: case Kind::UInt16:
    case Kind::Int8: case Kind::UInt8: case Kind::UInt8Alias: case Kind::Int64: case Kind::UInt64:
      return true;
    default:
      return false;
  }
}

// The accessor method `name` + `suffix` of the object's class, or null (also
// when memory for the declaration runs short).
void* AccessorMethod(RuntimeObject* object, const char* name, const char* suffix) {
  try {
    // For example "Count" with "() As Integer" looks up the method "Count() As Integer".
    return MethodLookupByDeclaration(object, (std::string(name) + suffix).c_str());
  } catch (...) {
    return nullptr;
  }
}

// ---- Calling the compiled accessors ----------------------------------------------------

template <typename R>
R CallGetter(const PropertyCacheRecord* r, RuntimeObject* object) {
  // Compiled accessors take the object and then the entry's extra word. The cast is unchecked: R
  // must match what the accessor really returns, and the caller must have tested that the getter
  // is not null.
  return reinterpret_cast<R (*)(RuntimeObject*, uint32_t)>(r->getter)(object, r->extra);
}
template <typename V>
void CallSetter(const PropertyCacheRecord* r, RuntimeObject* object, V value) {
  // The value follows the object and the extra word. V must have the width and class (integer,
  // floating or pointer) that the declared type's setter expects, and the setter must not be null.
  reinterpret_cast<void (*)(RuntimeObject*, uint32_t, V)>(r->setter)(object, r->extra, value);
}

// A numeric value as the declared type gave it.
struct Number {
  // Selects which of the two value fields holds the number.
  bool isFloat = false;
  // Says that `integer` holds the bits of an unsigned 64-bit value. It matters when converting to
  // floating point: with all bits set, the value becomes about 1.8e19 instead of -1.
  bool isUnsigned64 = false;
  int64_t integer = 0;
  double floating = 0;
};

// Calls the getter with the signature of its kind and widens the result. For a kind that is not
// numeric it returns false without calling the getter. NumberExtra is among those, so callers that
// want it must read it themselves.
bool ReadNumber(Kind kind, const PropertyCacheRecord* r, RuntimeObject* object, Number* n) {
  switch (kind) {
    case Kind::Int32: n->integer = CallGetter<int32_t>(r, object); return true;
    case Kind::UInt32: n->integer = CallGetter<uint32_t>(r, object); return true;
    // Results narrower than 32 bits are read as a whole word and then cut, so the upper bits have
    // no effect. A word of 0x1234FFFF reads as -1 for Int16 and as 65535 for UInt16.
    case Kind::Int16: case Kind::Int16Alias: n->integer = int16_t(CallGetter<uint32_t>(r, object)); return true;
    case Kind::UInt16: n->integer = uint16_t(CallGetter<uint32_t>(r, object)); return true;
    case Kind::Int8: n->integer = int8_t(CallGetter<uint32_t>(r, object)); return true;
    case Kind::UInt8: case Kind::UInt8Alias: case Kind::Boolean:
      n->integer = uint8_t(CallGetter<uint32_t>(r, object));
      return true;
    case Kind::Int64: n->integer = CallGetter<int64_t>(r, object); return true;
    case Kind::UInt64:
      n->integer = CallGetter<int64_t>(r, object);
      n->isUnsigned64 = true;
      return true;
    case Kind::Single: n->isFloat = true; n->floating = CallGetter<float>(r, object); return true;
    case Kind::Double: n->isFloat = true; n->floating = CallGetter<double>(r, object); return true;
    default: return false;
  }
}

// C conversion of the number to T; floating values truncate toward zero and
// saturate at T's range (NaN gives 0), so that no conversion is undefined.
template <typename T>
T Convert(const Number& n) {
  if constexpr (std::is_floating_point_v<T>) {
    if (n.isFloat) return T(n.floating);
    // The unsigned reading is needed for UInt64 values of 2^63 and above, which are negative in
    // `integer`.
    return n.isUnsigned64 ? T(uint64_t(n.integer)) : T(n.integer);
  } else {
    if (n.isFloat) {
      const double d = std::trunc(n.floating);
      // NaN must be caught before the range tests, since it fails both comparisons and would reach
      // the cast.
      if (std::isnan(d)) return 0;
      // For example -1.9 truncates to -1 and gives 0 for uint8_t, while 300.7 gives 255 through
      // the upper test.
      if (d <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
      // The comparison must include equality: the largest int64_t rounds up to 2^63 as a double,
      // and that value itself does not fit the type.
      if (d >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
      return T(d);
    }
    // For example 300 becomes 44 for uint8_t; only floating values saturate.
    return T(n.integer);  // modular, as C converts integers
  }
}

// The 32-bit word a setter of a 32-bit or narrower type gets: integers as
// C converts them (the low word), floating values truncated and saturated
// at the signed or unsigned 32-bit range.
int32_t Word32(const Number& n, bool isSigned) {
  // An integer -1 becomes the word 0xFFFFFFFF whether or not the target is signed.
  if (!n.isFloat) return int32_t(uint32_t(uint64_t(n.integer)));
  // Signedness matters for floating values alone: 4e9 saturates to 2147483647 for a signed target
  // but is kept as 4000000000 for an unsigned one. The range is 32 bits even for narrower targets.
  return isSigned ? Convert<int32_t>(n) : int32_t(Convert<uint32_t>(n));
}

// ---- The getters ---------------------------------------------------------------------

// Per C type: the fallback accessor declarations' suffixes and the
// dynamic-value conversion.
template <typename T>
struct GetterTraits;

// Last resort of the numeric getters: the object pointer itself is taken as a dynamic value, and
// the name selects the conversion. The flags say which special names this C type answers; the
// floating types answer the generic and the double name without a flag. `out` is written only on
// success.
template <typename T>
bool NumericValueFallback(RuntimeObject* object, const char* name, T* out, bool acceptInteger,
                          bool acceptInt64, bool acceptTypeCode) {
  const VariantValue value = VariantValue(uintptr_t(object));
  if (acceptTypeCode && std::strcmp(name, kValueNameTypeCode) == 0) {
    *out = T(VariantTypeCode(value, 0));
    return true;
  }
  // Among the integer types the generic name needs acceptInteger, so the 64-bit and the narrow
  // getters do not answer it.
  const bool generic = std::strcmp(name, kValueNameGeneric) == 0 && (acceptInteger || std::is_floating_point_v<T>);
  const bool integer = acceptInteger && std::strcmp(name, kValueNameInteger) == 0;
  const bool int64 = acceptInt64 && std::strcmp(name, kValueNameInt64) == 0;
  const bool floating = std::is_floating_point_v<T> && std::strcmp(name, kValueNameDouble) == 0;
  // Floating types must leave here, because `generic` is true for them as well and the next branch
  // would drop the fraction by going through an integer.
  if (floating || (generic && std::is_floating_point_v<T>)) {
    double d = 0;
    if (!VariantToDoubleTry(value, &d)) return false;
    *out = T(d);
    return true;
  }
  if (generic || integer || int64) {
    int64_t i = 0;
    if (!VariantToInt64Try(value, &i)) return false;
    *out = T(i);
    return true;
  }
  return false;
}

// Declaration endings tried in order; `second` is null when the type has a single spelling.
struct Suffixes {
  const char* first;
  const char* second;
};

// Shared body of the numeric getters. A property record, once found, decides the outcome: if its
// type or accessor does not suit, the result is 0 and neither the accessor methods nor the dynamic
// value is tried.
template <typename T>
RtBool GetNumeric(RuntimeObject* object, const char* name, T* out, Suffixes suffixes, bool acceptBoolean,
                  bool acceptInteger, bool acceptInt64, bool acceptTypeCode) {
  if (!out || !object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    const Kind kind = KindOf(r);
    if (!r->getter || (r->flags & kPropertyIsArray)) return 0;
    if (!(IsIntegral(kind) || kind == Kind::Single || kind == Kind::Double ||
          (acceptBoolean && kind == Kind::Boolean)))
      return 0;
    Number n;
    // The number is read in its declared type and only then converted, so a Double property of 2.9
    // read as Int32 gives 2.
    if (!ReadNumber(kind, r, object, &n)) return 0;
    *out = Convert<T>(n);
    return 1;
  }
  for (const char* suffix : {suffixes.first, suffixes.second}) {
    if (!suffix) continue;
    // The method is called with a result type close to its declaration: floating and 8-byte types
    // as they are, narrower integers as a 32-bit word that is then cut to T. Unlike a compiled
    // getter, it gets no extra word.
    void* method = AccessorMethod(object, name, suffix);
    if (!method) continue;
    using Result = std::conditional_t<std::is_floating_point_v<T> || (sizeof(T) == 8), T,
                                      std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>>;
    *out = T(reinterpret_cast<Result (*)(RuntimeObject*)>(method)(object));
    return 1;
  }
  return RtBoolOf(NumericValueFallback(object, name, out, acceptInteger, acceptInt64, acceptTypeCode));
}

// Pointer-sized getters of one declared kind each; arrays answer the plain
// pointer getter with their array reference.
RtBool GetPointer(RuntimeObject* object, const char* name, void** out, Kind accepted, const char* suffix) {
  if (!out || !object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    if (!r->getter) return 0;
    const bool array = r->flags & kPropertyIsArray;
    // An array matches the plain pointer kind alone, whatever its elements are; any other property
    // must have exactly the accepted kind. A property of a class type is thus refused by all the
    // pointer getters.
    if (array ? accepted != Kind::Ptr : KindOf(r) != accepted) return 0;
    *out = CallGetter<void*>(r, object);
    return 1;
  }
  if (suffix)
    if (void* method = AccessorMethod(object, name, suffix)) {
      *out = reinterpret_cast<void* (*)(RuntimeObject*)>(method)(object);
      return 1;
    }
  // The object held in the dynamic value is passed to the caller without a release here.
  if (accepted == Kind::Ptr && std::strcmp(name, kValueNameGeneric) == 0) {
    RuntimeObject* held = nullptr;
    if (!VariantToObjectTry(VariantValue(uintptr_t(object)), &held)) return 0;
    *out = held;
    return 1;
  }
  return 0;
}

// ---- The setters ---------------------------------------------------------------------

template <typename T>
RtBool SetNumeric(RuntimeObject* object, const char* name, T value, const char* assigning, bool isUInt8) {
  if (!object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    // As in GetNumeric, a found record is final: a read-only or array property gives 0 and no
    // assigning method is tried.
    if (!r->setter || (r->flags & kPropertyIsArray)) return 0;
    const Kind kind = KindOf(r);
    Number n;
    if constexpr (std::is_floating_point_v<T>) {
      n.isFloat = true;
      n.floating = double(value);
    } else {
      n.integer = int64_t(value);
      // Lets a large unsigned value reach a Single or Double property as a positive number.
      n.isUnsigned64 = std::is_same_v<T, uint64_t>;
    }
    switch (kind) {
      // The setter receives a full 32-bit word even for 8-bit and 16-bit properties; nothing here
      // cuts it to the narrower width.
      case Kind::Int32: case Kind::Int16: case Kind::Int8:
        CallSetter<int32_t>(r, object, Word32(n, true));
        return 1;
      case Kind::UInt32: case Kind::UInt16: case Kind::UInt8:
        CallSetter<int32_t>(r, object, Word32(n, false));
        return 1;
      // The UInt8 setter is the one numeric setter that refuses this kind, and the one that
      // accepts Boolean.
      case Kind::NumberExtra:
        if (isUInt8) return 0;
        CallSetter<int32_t>(r, object, Word32(n, true));
        return 1;
      case Kind::Boolean:
        if (!isUInt8) return 0;
        // Any nonzero byte is stored as 1, so the property never receives another bit pattern from
        // here.
        CallSetter<int32_t>(r, object, Convert<uint8_t>(n) != 0 ? 1 : 0);
        return 1;
      case Kind::Int64: case Kind::UInt64:
        CallSetter<int64_t>(r, object, n.isFloat ? Convert<int64_t>(n) : n.integer);
        return 1;
      case Kind::Single: CallSetter<float>(r, object, Convert<float>(n)); return 1;
      case Kind::Double: CallSetter<double>(r, object, Convert<double>(n)); return 1;
      // The alias kinds end here and are refused, although GetNumeric reads them and
      // PropertySetValue writes them.
      default: return 0;
    }
  }
  if (!assigning) return 0;
  void* method = AccessorMethod(object, name, assigning);
  if (!method) return 0;
  using Arg = std::conditional_t<std::is_floating_point_v<T> || sizeof(T) == 8, T, int32_t>;
  // Integers below 64 bits travel as a 32-bit word; 8-byte and floating values keep their own
  // type, because the method expects them in that form.
  reinterpret_cast<void (*)(RuntimeObject*, Arg)>(method)(object, Arg(value));
  return 1;
}

// Counterpart of GetPointer with the same matching rule for arrays and kinds. The pointer is
// handed on as it is: no reference is taken or released here.
RtBool SetPointer(RuntimeObject* object, const char* name, void* value, Kind accepted,
                  const char* assigning) {
  if (!object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    if (!r->setter) return 0;
    const bool array = r->flags & kPropertyIsArray;
    if (array ? accepted != Kind::Ptr : KindOf(r) != accepted) return 0;
    CallSetter<void*>(r, object, value);
    return 1;
  }
  if (!assigning) return 0;
  void* method = AccessorMethod(object, name, assigning);
  if (!method) return 0;
  reinterpret_cast<void (*)(RuntimeObject*, void*)>(method)(object, value);
  return 1;
}

}  // namespace

// ---- Entries and the lookup ----------------------------------------------------------

RtBool PropertyEntryInfo(const RuntimeClass* cls, int32_t index, void** getter, void** setter,
                         uint32_t* extra, StringRecord** declaration) noexcept {
  // The sign test must come before the cast, which would turn a negative index into a large
  // unsigned one.
  if (!cls || !cls->properties || index < 0 || uint32_t(index) >= cls->propertyCount) return 0;
  const auto& entry = reinterpret_cast<const CompiledPropertyEntry*>(cls->properties)[index];
  if (!entry.name || !entry.typeCode) return 0;
  std::string text = entry.name;
  StringRecord* codes = Ascii(entry.typeCode, std::strlen(entry.typeCode));
  StringRecord* typeName = nullptr;
  // A leading A in either case marks an array code, which yields the element type and the number
  // of dimensions.
  if (entry.typeCode[0] == 'A' || entry.typeCode[0] == 'a') {
    int32_t dimensions = 1;
    TypeCodeArrayRead(&codes, &dimensions, &typeName);
    // One comma fewer than there are dimensions: 1 gives "()", 3 gives "(,,)". A count of zero or
    // less is written as "()" too. FindRecord relies on this bracket to recognise arrays.
    text += "(" + std::string(size_t(dimensions > 0 ? dimensions - 1 : 0), ',') + ") As ";
  } else {
    TypeCodeToTypeName(&typeName, &codes);
    text += " As ";
  }
  StringRelease(codes);
  // Leaves before any output is written, so on failure the caller's variables keep their values.
  if (!typeName) return 0;
  text.append(reinterpret_cast<const char*>(StringBytes(typeName)), typeName->length);
  StringRelease(typeName);
  if (getter) *getter = entry.getter;
  if (setter) *setter = entry.setter;
  if (extra) *extra = entry.extra;
  // The caller receives a new string record and must release it, as FindRecord does.
  if (declaration) *declaration = Ascii(text);
  return 1;
}

// Exposes the cached record. Passing a null `getter` or `setter` means the caller does not need
// that accessor; passing a place for one makes its presence a condition of success.
RtBool PropertyLookupByName(const char* name, RuntimeObject* object, StringRecord** typeName, void** getter,
                            void** setter, uint32_t* extra) noexcept {
  if (!typeName) {
    RT_CHECK_FAILED("No holder for the property's type name");
    return 0;
  }
  const PropertyCacheRecord* r = Lookup(object, name);
  if (!r) return 0;
  // The cache keeps its own reference, so the caller gets a second one to release.
  StringRetainRecord(r->typeName);
  *typeName = r->typeName;
  if (getter) *getter = r->getter;
  if (setter) *setter = r->setter;
  if (extra) *extra = r->extra;
  // The outputs are already written at this point. A 0 caused by a missing accessor therefore
  // still leaves a retained type name in the holder, unlike a 0 for an unknown name.
  return RtBoolOf(!(getter && !r->getter) && !(setter && !r->setter));
}

// Drops the whole cache; the next lookup builds it again.
void PropertyCacheReset() noexcept {
  if (!g_cache) return;
  for (auto& [cls, table] : *g_cache) {
    (void)cls;
    // The tables hold bare record pointers, so the records are freed while the nodes can still be
    // walked, before the table itself goes. Remembered misses have a null value.
    for (StringHashNode* node = table ? table->first : nullptr; node; node = node->orderNext) {
      auto* record = static_cast<PropertyCacheRecord*>(node->value);
      if (record) StringRelease(record->typeName);
      delete record;
    }
    if (table) StringHashTableDelete(table, 1);
  }
  delete g_cache;
  g_cache = nullptr;
}

uint32_t PropertyCacheScanCount() noexcept { return g_scans; }

// ---- Getters -------------------------------------------------------------------------

RtBool PropertyGetInt32(RuntimeObject* o, const char* n, int32_t* out) noexcept {
  // The flags after the suffixes are, in order: Boolean properties, the generic and integer names,
  // the 64-bit name, and the type-code name. This getter is the only one that answers the
  // type-code name.
  return GetNumeric(o, n, out, {"() As Integer", "() As Int32"}, false, true, false, true);
}
RtBool PropertyGetUInt32(RuntimeObject* o, const char* n, uint32_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As UInt32", nullptr}, false, true, false, false);
}
// With all flags off, a narrow integer getter never reads the object as a dynamic value.
RtBool PropertyGetInt16(RuntimeObject* o, const char* n, int16_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As Int16", "() As Short"}, false, false, false, false);
}
RtBool PropertyGetUInt16(RuntimeObject* o, const char* n, uint16_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As UInt16", nullptr}, false, false, false, false);
}
RtBool PropertyGetInt8(RuntimeObject* o, const char* n, int8_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As Int8", nullptr}, false, false, false, false);
}
// The only numeric getter that also reads Boolean properties, giving the low byte of the getter's
// result.
RtBool PropertyGetUInt8(RuntimeObject* o, const char* n, uint8_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As UInt8", "() As Byte"}, true, false, false, false);
}
RtBool PropertyGetInt64(RuntimeObject* o, const char* n, int64_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As Int64", nullptr}, false, false, true, false);
}
RtBool PropertyGetUInt64(RuntimeObject* o, const char* n, uint64_t* out) noexcept {
  return GetNumeric(o, n, out, {"() As UInt64", nullptr}, false, false, true, false);
}
// The flags are off, yet the generic and double names still work, since NumericValueFallback
// admits them for floating types.
RtBool PropertyGetSingle(RuntimeObject* o, const char* n, float* out) noexcept {
  return GetNumeric(o, n, out, {"() As Single", nullptr}, false, false, false, false);
}
RtBool PropertyGetDouble(RuntimeObject* o, const char* n, double* out) noexcept {
  return GetNumeric(o, n, out, {"() As Double", nullptr}, false, false, false, false);
}

// Accepts properties declared String only, with no conversion from numbers or Text. The string's
// reference goes to the caller. Without a record or method, the generic and string names convert
// the object as a dynamic value.
RtBool PropertyGetString(RuntimeObject* object, const char* name, StringRecord** out) noexcept {
  if (!out || !object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    if (!r->getter || (r->flags & kPropertyIsArray) || KindOf(r) != Kind::String) return 0;
    *out = CallGetter<StringRecord*>(r, object);
    return 1;
  }
  if (void* method = AccessorMethod(object, name, "() As String")) {
    *out = reinterpret_cast<StringRecord* (*)(RuntimeObject*)>(method)(object);
    return 1;
  }
  if (std::strcmp(name, kValueNameGeneric) != 0 && std::strcmp(name, kValueNameString) != 0) return 0;
  StringRecord* text = VariantToString(VariantValue(uintptr_t(object)));
  if (!text) return 0;
  *out = text;
  return 1;
}

RtBool PropertyGetPtr(RuntimeObject* o, const char* n, void** out) noexcept {
  return GetPointer(o, n, out, Kind::Ptr, "() As Ptr");
}
RtBool PropertyGetRefA(RuntimeObject* o, const char* n, void** out) noexcept {
  return GetPointer(o, n, out, Kind::RefA, nullptr);
}
RtBool PropertyGetRefB(RuntimeObject* o, const char* n, void** out) noexcept {
  return GetPointer(o, n, out, Kind::RefB, nullptr);
}
RtBool PropertyGetRefC(RuntimeObject* o, const char* n, void** out) noexcept {
  return GetPointer(o, n, out, Kind::RefC, nullptr);
}
RtBool PropertyGetRefD(RuntimeObject* o, const char* n, void** out) noexcept {
  return GetPointer(o, n, out, Kind::RefD, nullptr);
}

// Wraps a property of nearly any kind in a dynamic value that the caller then owns. Unlike the
// typed getters it also takes arrays, NumberExtra, Text and objects.
RtBool PropertyGetValue(RuntimeObject* object, const char* name, VariantValue* out) noexcept {
  if (!out || !object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    if (!r->getter) return 0;
    if (r->flags & kPropertyIsArray) {
      // The getter's array reference passes into the value.
      auto* array = CallGetter<RuntimeObject*>(r, object);
      *out = VariantFromObject(array);
      ObjectRelease(array);
      return 1;
    }
    const Kind kind = KindOf(r);
    Number n;
    switch (kind) {
      // Only the low byte counts, so stray upper bits in the returned word cannot turn False into
      // True.
      case Kind::Boolean: *out = VariantFromBoolean(uint8_t(CallGetter<uint32_t>(r, object) & 0xFF) != 0); return 1;
      case Kind::NumberExtra: *out = VariantFromInt32(CallGetter<int32_t>(r, object)); return 1;
      case Kind::Int32: *out = VariantFromInt32(CallGetter<int32_t>(r, object)); return 1;
      case Kind::UInt32: *out = VariantFromUInt32(CallGetter<uint32_t>(r, object)); return 1;
      case Kind::Int64: *out = VariantFromInt64(CallGetter<int64_t>(r, object)); return 1;
      case Kind::UInt64: *out = VariantFromUInt64(CallGetter<uint64_t>(r, object)); return 1;
      case Kind::Single: *out = VariantFromSingle(CallGetter<float>(r, object)); return 1;
      case Kind::Double: *out = VariantFromDouble(CallGetter<double>(r, object)); return 1;
      case Kind::String: {
        StringRecord* s = CallGetter<StringRecord*>(r, object);
        *out = VariantFromString(s);
        // The getter handed over a reference and the new value holds its own, so this one must be
        // given up or the string would leak. Text and objects below follow the same pattern.
        StringRelease(s);
        return 1;
      }
      case Kind::Ptr: case Kind::RefA: case Kind::RefB: case Kind::RefC: case Kind::RefD:
        *out = VariantFromOpaqueWordA(uint32_t(uintptr_t(CallGetter<void*>(r, object))));
        return 1;
      // Already a dynamic value, so its reference passes straight to the caller without a release.
      case Kind::Value: *out = CallGetter<VariantValue>(r, object); return 1;
      case Kind::Text: {
        TextRecord* t = CallGetter<TextRecord*>(r, object);
        *out = VariantFromText(t);
        TextRelease(t);
        return 1;
      }
      case Kind::Object: {
        auto* held = CallGetter<RuntimeObject*>(r, object);
        *out = VariantFromObject(held);
        ObjectRelease(held);
        return 1;
      }
      default:
        // Reached by the 8-bit and 16-bit integers, which become 64-bit values: an Int16 of -5 is
        // returned as an Int64 of -5. A record without a type name fails in ReadNumber.
        if (!ReadNumber(kind, r, object, &n)) return 0;
        *out = VariantFromInt64(n.integer);
        return 1;
    }
  }
  if (void* method = AccessorMethod(object, name, "() As Variant")) {
    *out = reinterpret_cast<VariantValue (*)(RuntimeObject*)>(method)(object);
    return 1;
  }
  if (std::strcmp(name, kValueNameGeneric) != 0) return 0;
  const VariantValue self = VariantValue(uintptr_t(object));
  // Under the generic name the object is its own value; the extra reference makes the result one
  // the caller can release like the others.
  VariantRetain(self);
  *out = self;
  return 1;
}

// ---- Setters -------------------------------------------------------------------------

RtBool PropertySetInt32(RuntimeObject* o, const char* n, int32_t v) noexcept {
  // Offers a single method spelling, while PropertyGetInt32 also tries the one with Int32.
  return SetNumeric(o, n, v, "(Assigns val As Integer)", false);
}
static_assert(std::char_traits<char>::length("(Assigns val As Integer)") == 24);
RtBool PropertySetUInt32(RuntimeObject* o, const char* n, uint32_t v) noexcept {
  return SetNumeric(o, n, v, "(Assigns val As UInt32)", false);
}
// The argument arrives as 32 bits and is cut before anything else, so 70000 is set as 4464 even on
// a wider property. The other narrow setters do the same.
RtBool PropertySetInt16(RuntimeObject* o, const char* n, int32_t v) noexcept {
  return SetNumeric(o, n, int16_t(v), "(Assigns val As Int16)", false);
}
RtBool PropertySetUInt16(RuntimeObject* o, const char* n, int32_t v) noexcept {
  return SetNumeric(o, n, uint16_t(v), "(Assigns val As UInt16)", false);
}
RtBool PropertySetInt8(RuntimeObject* o, const char* n, int32_t v) noexcept {
  return SetNumeric(o, n, int8_t(v), "(Assigns val As Int8)", false);
}
// The final `true` admits Boolean properties and shuts out NumberExtra.
RtBool PropertySetUInt8(RuntimeObject* o, const char* n, int32_t v) noexcept {
  return SetNumeric(o, n, uint8_t(v), "(Assigns val As UInt8)", true);
}
RtBool PropertySetInt64(RuntimeObject* o, const char* n, int64_t v) noexcept {
  return SetNumeric(o, n, v, "(Assigns val As Int64)", false);
}
RtBool PropertySetUInt64(RuntimeObject* o, const char* n, uint64_t v) noexcept {
  return SetNumeric(o, n, v, "(Assigns val As UInt64)", false);
}
RtBool PropertySetSingle(RuntimeObject* o, const char* n, float v) noexcept {
  return SetNumeric(o, n, v, "(Assigns val As Single)", false);
}
RtBool PropertySetDouble(RuntimeObject* o, const char* n, double v) noexcept {
  return SetNumeric(o, n, v, "(Assigns val As Double)", false);
}

// The string is lent to the setter: this function neither retains nor releases it.
RtBool PropertySetString(RuntimeObject* object, const char* name, StringRecordRef value) noexcept {
  if (!object || !name) return 0;
  if (const PropertyCacheRecord* r = Lookup(object, name)) {
    if (!r->setter || (r->flags & kPropertyIsArray) || KindOf(r) != Kind::String) return 0;
    CallSetter<StringRecord*>(r, object, value);
    return 1;
  }
  void* method = AccessorMethod(object, name, "(Assigns val As String)");
  if (!method) return 0;
  reinterpret_cast<void (*)(RuntimeObject*, StringRecord*)>(method)(object, value);
  return 1;
}

RtBool PropertySetPtr(RuntimeObject* o, const char* n, void* v) noexcept {
  return SetPointer(o, n, v, Kind::Ptr, "(Assigns val As Ptr)");
}
RtBool PropertySetRefA(RuntimeObject* o, const char* n, void* v) noexcept { return SetPointer(o, n, v, Kind::RefA, nullptr); }
RtBool PropertySetRefB(RuntimeObject* o, const char* n, void* v) noexcept { return SetPointer(o, n, v, Kind::RefB, nullptr); }
RtBool PropertySetRefC(RuntimeObject* o, const char* n, void* v) noexcept { return SetPointer(o, n, v, Kind::RefC, nullptr); }
RtBool PropertySetRefD(RuntimeObject* o, const char* n, void* v) noexcept { return SetPointer(o, n, v, Kind::RefD, nullptr); }

// Converts a dynamic value to the declared type before calling the setter. A failed numeric or
// object conversion returns 0 with the property unchanged. The value stays the caller's.
RtBool PropertySetValue(RuntimeObject* object, const char* name, VariantValue value) noexcept {
  if (!object || !name) return 0;
  const PropertyCacheRecord* r = Lookup(object, name);
  if (!r) {
    void* method = AccessorMethod(object, name, "(Assigns val As Variant)");
    if (!method) return 0;
    reinterpret_cast<void (*)(RuntimeObject*, VariantValue)>(method)(object, value);
    return 1;
  }
  if (!r->setter) return 0;
  // An array's type name describes its elements, so the flag has to be tested first; the array
  // itself is then passed as an object reference.
  const Kind kind = (r->flags & kPropertyIsArray) ? Kind::Object : KindOf(r);
  int64_t i = 0;
  double d = 0;
  switch (kind) {
    case Kind::Boolean: CallSetter<int32_t>(r, object, VariantToBoolean(value) ? 1 : 0); return 1;
    case Kind::Int32: case Kind::UInt32: case Kind::Int16: case Kind::Int16Alias: case Kind::UInt16:
    case Kind::Int8: case Kind::UInt8: case Kind::UInt8Alias: case Kind::NumberExtra:
      if (!VariantToInt64Try(value, &i)) return 0;
      // Keeps the low 32 bits without a range check: 4294967301 is set as 5.
      CallSetter<int32_t>(r, object, int32_t(uint32_t(uint64_t(i))));
      return 1;
    case Kind::Int64: case Kind::UInt64:
      if (!VariantToInt64Try(value, &i)) return 0;
      CallSetter<int64_t>(r, object, i);
      return 1;
    case Kind::Single:
      if (!VariantToDoubleTry(value, &d)) return 0;
      CallSetter<float>(r, object, float(d));
      return 1;
    case Kind::Double:
      if (!VariantToDoubleTry(value, &d)) return 0;
      CallSetter<double>(r, object, d);
      return 1;
    case Kind::String: {
      StringRecord* s = VariantToString(value);
      CallSetter<StringRecord*>(r, object, s);
      // The converted string is a temporary of this function and is released once the setter has
      // returned.
      StringRelease(s);
      return 1;
    }
    case Kind::Value: CallSetter<VariantValue>(r, object, value); return 1;
    case Kind::Object: {
      RuntimeObject* held = nullptr;
      if (!VariantToObjectTry(value, &held)) return 0;
      CallSetter<RuntimeObject*>(r, object, held);
      // VariantToObjectTry handed over a reference, which is given back after the setter has run.
      ObjectRelease(held);
      return 1;
    }
    // Text and the pointer kinds cannot be set from a dynamic value, although PropertyGetValue can
    // read them.
    default: return 0;
  }
}
