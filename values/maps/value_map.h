// The value map: the framework's dictionary, from dynamic-value keys to
// dynamic values.
//
// Keys are found by ValueHash and ValueEquals (core/variant_services.h), so
// Int32 1, a boxed Int64 1 and Double 1.0 are one key, and strings and texts
// match ignoring the case of ASCII letters. Entries are also kept in a dense
// entry array, in insertion order until a removal moves the last entry into
// the hole. Every operation takes the map first; a nil map raises the
// nil-object exception and gives the neutral result. Keys and values are
// borrowed; values that come back carry one reference for the caller. What
// an operation lets go of is released last, once the map is settled and no
// longer busy, so the finalisers of released values may use the map again.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/containers/dyn_array.h"
#include "values/variants/variant.h"

struct ValueMapNode {
  VariantValue key;     // one reference
  VariantValue value;   // one reference
  uint32_t hash;        // ValueHash (key, 0)
  uint32_t index;       // position in the entry array
  ValueMapNode* next;   // bucket chain
};

// The map object; its fields follow the object header.
struct ValueMap {
  RuntimeObject header;
  uint8_t fixedBucketCount;  // true: no automatic growth
  DynArray entries;          // ValueMapNode*, in entry order
  uint32_t bucketCount;
  ValueMapNode** buckets;    // bucketCount chain heads (calloc)
  uint8_t busy;              // true while an operation restructures the map
};
static_assert(offsetof(ValueMap, fixedBucketCount) == 24);
static_assert(offsetof(ValueMap, entries) == 28);
static_assert(offsetof(ValueMap, bucketCount) == 44);
static_assert(offsetof(ValueMap, buckets) == 48);
static_assert(offsetof(ValueMap, busy) == 52);
static_assert(sizeof(ValueMap) == 56);

// ValueMapClass ("ValueMap") and ValueMapDescriptor; a dying map is
// destructed (ValueMapDestruct).
RT_DECLARE_BUILTIN_CLASS(ValueMap);

// 61 buckets, entry grow step 15, automatic sizing. A map constructed before
// is cleared first (nothing leaks).
RT_ENTRY void ValueMapConstruct(ValueMap* map) noexcept;
// Inserts, or replaces the value of an equal key (the old value released
// once, the entry keeps its index and its first key).
RT_ENTRY void ValueMapSet(ValueMap* map, VariantValue key, VariantValue value) noexcept;
// The value; a missing key raises KeyNotFoundException and gives nil.
RT_ENTRY VariantValue ValueMapGet(ValueMap* map, VariantValue key) noexcept;
// The value, or `fallback` (with one more reference) when the key is missing.
RT_ENTRY VariantValue ValueMapLookup(ValueMap* map, VariantValue key,
                                     VariantValue fallback) noexcept;
RT_ENTRY RtBool ValueMapHasKey(ValueMap* map, VariantValue key) noexcept;
// A missing key raises KeyNotFoundException.
RT_ENTRY void ValueMapRemove(ValueMap* map, VariantValue key) noexcept;
// The key / value of entry `index`; an index not below the entry count
// (compared unsigned, so negative ones too) raises OutOfBoundsException and
// gives nil.
RT_ENTRY VariantValue ValueMapKeyAt(ValueMap* map, int32_t index) noexcept;
RT_ENTRY VariantValue ValueMapValueAt(ValueMap* map, int32_t index) noexcept;
// A new one-dimensional array of dynamic values (element kind 18, one
// reference per element) of the keys / values in entry order; an empty map
// gives upper bound -1. Nil when the array cannot be made.
RT_ENTRY RuntimeArray* ValueMapKeys(ValueMap* map) noexcept;
RT_ENTRY RuntimeArray* ValueMapValues(ValueMap* map) noexcept;
// n > 0 fixes the bucket count at n; n <= 0 returns to automatic sizing and
// sizes at once for the current count.
RT_ENTRY void ValueMapSetBinCount(ValueMap* map, int32_t n) noexcept;
// Removes everything (keys and values released) and returns to the
// constructed state. ValueMapClearAlt is the same operation.
RT_ENTRY void ValueMapClear(ValueMap* map) noexcept;
RT_ENTRY void ValueMapClearAlt(ValueMap* map) noexcept;
// Frees every node (keys and values released), the buckets and the entry
// storage; the map is left empty with no buckets. ValueMapDestructAlt is the
// same operation.
RT_ENTRY void ValueMapDestruct(ValueMap* map) noexcept;
RT_ENTRY void ValueMapDestructAlt(ValueMap* map) noexcept;

// The steps the operations above are made of, for code that builds its own
// nodes. Each marks the map busy for its duration, like the operations.
// Takes over a node from RtAlloc whose key and value each hold one reference
// and whose hash is ValueHash (key, 0): a new key is put at the head of its
// bucket chain and appended to the entries (resizing past three quarters
// load unless the bucket count is fixed); for a key already there the entry
// takes the node's value, and the node is freed with the entry's old value
// (the entry keeps its index and its first key). A null node is a failed
// check.
RT_ENTRY void ValueMapInsertNode(ValueMap* map, ValueMapNode* node) noexcept;
// Rebuilds the buckets with n heads, or (n < 1) with the automatic count for
// the entries; the fixed-count flag is left alone.
RT_ENTRY void ValueMapRehash(ValueMap* map, int32_t n) noexcept;
// Takes the node out of its bucket chain and out of the entries (the last
// entry moves into its place); false when the node is not in its chain. The
// node stays the caller's.
RT_ENTRY RtBool ValueMapUnlink(ValueMap* map, ValueMapNode* node) noexcept;

// ---- Internal helpers ---------------------------------------------------------------

// A new constructed map with one reference for the caller (nil when no
// object can be made).
ValueMap* ValueMapNew() noexcept;
// Number of entries (0 for nil).
uint32_t ValueMapCount(const ValueMap* map) noexcept;
// The automatic bucket counts, ascending.
constexpr uint32_t kValueMapPrimes[11] = {67,    269,    1087,    4349,    17401,   69623,
                                          278497, 1113991, 4455967, 17823907, 71295643};
constexpr uint32_t kValueMapInitialBuckets = 61;
