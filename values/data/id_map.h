// IdMap: a small list of integer triples {key, value, flag word} with a
// count of the entries whose value is 0 and a count of changes since it was
// loaded, and its saved form: the big-endian blob "BMap", count, triples.
#pragma once

#include "core/containers/dyn_array.h"

struct IdMapEntry {
  int32_t key;
  int32_t value;
  int32_t flags;
};
static_assert(sizeof(IdMapEntry) == 12);

// {DynArray of IdMapEntry* (RtAlloc blocks), zero-value count, change count}. A
// zeroed record is an empty map.
struct IdMap {
  DynArray entries;
  int32_t zeroValueCount;
  int32_t changeCount;
};
static_assert(sizeof(IdMap) == 24);
static_assert(offsetof(IdMap, zeroValueCount) == 16);
static_assert(offsetof(IdMap, changeCount) == 20);

constexpr uint32_t kIdMapHeaderSize = 8;  // magic + count
constexpr uint32_t kIdMapEntrySize = 12;

// Sets the value (and the flag word unless it is -1) of the first entry with
// the key, keeping the zero-value count, and counts a change. A key that no
// entry holds changes nothing. A null map does nothing.
RT_ENTRY void IdMapValueSet(IdMap* map, int32_t key, int32_t value, int32_t flags) noexcept;
// From index `start` (below 0 counts as 0) on, the first entry with this
// value and a flag word of 0: its key goes to *key and its index is the
// result. None (or a null map): *key = -1 and -1.
RT_ENTRY int32_t IdMapKeyFind(IdMap* map, int32_t value, int32_t* key, int32_t start) noexcept;
// *block = an RtAlloc block of the blob (the caller frees it with RtFree);
// returns its byte count. A null map or no memory: *block = null, 0.
RT_ENTRY uint32_t IdMapSerialize(IdMap* map, uint8_t** block) noexcept;
// Appends the blob's entries (the map's own stay in front) and resets the
// change count. False, with the map unchanged, for a null blob, a wrong
// magic, or a count that the blob's `length` bytes do not hold (the check
// comes before any allocation). No memory part-way: the entries appended so
// far are taken out again and the result is false.
RT_ENTRY RtBool IdMapDeserialize(IdMap* map, const uint8_t* blob, uint32_t length) noexcept;
// Frees every entry (last first) and the list's storage; the map is empty.
RT_ENTRY void IdMapDestroy(IdMap* map) noexcept;

// The entry at an index (null out of range).
inline IdMapEntry* IdMapEntryAt(const IdMap* map, uint32_t index) {
  return index < map->entries.count ? static_cast<IdMapEntry**>(map->entries.items)[index] : nullptr;
}
