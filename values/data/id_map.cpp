/*
 * Keeps integer triples as separately allocated entries behind a growable list of pointers, edits
 * and searches them by linear scan, and converts them to and from a byte blob. Setting, loading
 * and removing entries each adjust the shared zero-value count, so it never needs a recount. A
 * failed load and the final teardown both take entries off the end through one helper, which
 * corrects that count as it frees each entry.
 */
#include "values/data/id_map.h"
#include "core/base/memory.h"

#include <cstdlib>
#include <new>

namespace {

constexpr uint8_t kMagic[4] = {0x42, 0x4D, 0x61, 0x70};  // "BMap"

void PutBigEndian(uint8_t* p, int32_t v) {
  // Shifting the unsigned form gives the two's complement bytes of a negative number: -2 is stored
  // as FF FF FF FE.
  const uint32_t u = uint32_t(v);
  p[0] = uint8_t(u >> 24);
  p[1] = uint8_t(u >> 16);
  p[2] = uint8_t(u >> 8);
  p[3] = uint8_t(u);
}

int32_t GetBigEndian(const uint8_t* p) {
  // The casts come before the shifts because a byte of 0x80 or more moved up 24 bits would not fit
  // a signed int.
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

void RemoveLast(IdMap* map) {
  // Needs at least one entry, since a count of 0 would wrap here; both callers test the count
  // before each call.
  const uint32_t last = map->entries.count - 1;
  IdMapEntry* e = IdMapEntryAt(map, last);
  if (e && e->value == 0) --map->zeroValueCount;
  RtFree(e);
  DynArrayRemoveAt(&map->entries, last);
}

}  // namespace

RT_ENTRY void IdMapValueSet(IdMap* map, int32_t key, int32_t value, int32_t flags) noexcept {
  if (!map) return;
  for (uint32_t i = 0; i < map->entries.count; ++i) {
    IdMapEntry* e = IdMapEntryAt(map, i);
    if (e->key != key) continue;
    // Only a crossing between zero and non-zero moves the count: 5 to 7 leaves it alone, yet still
    // counts as a change below.
    if (e->value == 0 && value != 0) --map->zeroValueCount;
    if (e->value != 0 && value == 0) ++map->zeroValueCount;
    e->value = value;
    if (flags != -1) e->flags = flags;
    ++map->changeCount;
    return;
  }
}

RT_ENTRY int32_t IdMapKeyFind(IdMap* map, int32_t value, int32_t* key, int32_t start) noexcept {
  if (map) {
    for (uint32_t i = start < 0 ? 0 : uint32_t(start); i < map->entries.count; ++i) {
      const IdMapEntry* e = IdMapEntryAt(map, i);
      if (e->value == value && e->flags == 0) {
        if (key) *key = e->key;
        return int32_t(i);
      }
    }
  }
  if (key) *key = -1;
  return -1;
}

RT_ENTRY uint32_t IdMapSerialize(IdMap* map, uint8_t** block) noexcept {
  if (!block) return 0;
  *block = nullptr;
  if (!map) return 0;
  const uint32_t n = map->entries.count;
  const uint32_t size = kIdMapHeaderSize + kIdMapEntrySize * n;
  uint8_t* out = RtAllocArray<uint8_t>(size);
  if (!out) return 0;
  for (int i = 0; i < 4; ++i) out[i] = kMagic[i];
  PutBigEndian(out + 4, int32_t(n));
  for (uint32_t i = 0; i < n; ++i) {
    const IdMapEntry* e = IdMapEntryAt(map, i);
    uint8_t* p = out + kIdMapHeaderSize + kIdMapEntrySize * i;
    PutBigEndian(p, e->key);
    PutBigEndian(p + 4, e->value);
    PutBigEndian(p + 8, e->flags);
  }
  *block = out;
  return size;
}

RT_ENTRY RtBool IdMapDeserialize(IdMap* map, const uint8_t* blob, uint32_t length) noexcept {
  if (!map || !blob || length < kIdMapHeaderSize) return false;
  for (int i = 0; i < 4; ++i)
    if (blob[i] != kMagic[i]) return false;
  // The count comes from outside: it must fit in the bytes actually given
  // before anything is allocated for it.
  const int32_t n = GetBigEndian(blob + 4);
  // Dividing the bytes left, rather than multiplying the count, cannot overflow: a length of 32
  // leaves 24 bytes, so a count of 2 passes and 3 fails. Extra bytes after the last triple are
  // accepted.
  if (n < 0 || uint32_t(n) > (length - kIdMapHeaderSize) / kIdMapEntrySize) return false;
  const uint32_t before = map->entries.count;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = blob + kIdMapHeaderSize + kIdMapEntrySize * uint32_t(i);
    auto* e = static_cast<IdMapEntry*>(RtAlloc(sizeof(IdMapEntry)));
    uint32_t word = reinterpret_cast<uintptr_t>(e);
    if (!e || DynArrayAppend(&map->entries, &word) == 0) {
      // This entry never got into the list, so it is freed by itself before the ones this call
      // appended.
      RtFree(e);
      while (map->entries.count > before) RemoveLast(map);
      return false;
    }
    e->key = GetBigEndian(p);
    e->value = GetBigEndian(p + 4);
    e->flags = GetBigEndian(p + 8);
    if (e->value == 0) ++map->zeroValueCount;
  }
  map->changeCount = 0;
  return true;
}

RT_ENTRY void IdMapDestroy(IdMap* map) noexcept {
  if (!map) return;
  while (map->entries.count > 0) RemoveLast(map);
  RtFree(map->entries.items);
  map->entries.items = nullptr;
  map->entries.capacity = 0;
  map->zeroValueCount = 0;
}
