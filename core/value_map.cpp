// The value map: hash buckets of nodes plus a dense entry array.
#include "core/value_map.h"

#include <cstdlib>
#include <cstring>

#include "core/array.h"
#include "core/check.h"
#include "core/exception_classes.h"
#include "core/raise.h"
#include "core/variant_services.h"

namespace {

// Growth step of the entry array until a Rehash that builds new buckets derives one from their
// number.
constexpr uint32_t kInitialGrowStep = 15;

void MapDestruct(void*, RuntimeObject* object) {
  ValueMapDestruct(reinterpret_cast<ValueMap*>(object));
}

const ClassDescriptorOperations kValueMapOperations = {nullptr, MapDestruct};

// Marks the map busy for the life of the guard. A map found busy is a
// re-entrant call (from a key's hash or comparison): refused with a failed
// check, never waited for, since framework code runs one thread at a time
// and no operation here lets another thread in.
class BusyGuard {
 public:
  explicit BusyGuard(ValueMap* map) : map_(map) {
    if (map_->busy) {
      RT_CHECK_FAILED("value map used while it is being restructured");
      // A null map_ marks the refused guard, so its destructor leaves the busy flag to the outer
      // call that set it.
      map_ = nullptr;
      return;
    }
    map_->busy = 1;
  }
  ~BusyGuard() {
    if (map_) map_->busy = 0;
  }
  bool ok() const { return map_ != nullptr; }

 private:
  ValueMap* map_;
};

// Each node sits in two places: in the chain of its bucket, for lookup by hash, and in this array,
// for access by index. node->index must stay equal to its position here, since Unlink relies on
// it.
ValueMapNode** Entries(ValueMap* map) { return static_cast<ValueMapNode**>(map->entries.items); }

void FreeNode(ValueMapNode* node) {
  VariantRelease(node->key);
  VariantRelease(node->value);
  std::free(node);
}

// Expects the hash that ValueHash(key, 0) gives, as stored in the nodes. The node returned still
// belongs to the map.
ValueMapNode* Find(ValueMap* map, VariantValue key, uint32_t hash) {
  // A destructed map has no buckets; this also keeps the modulo below from dividing by zero.
  if (!map->buckets || map->bucketCount == 0) return nullptr;
  for (ValueMapNode* node = map->buckets[hash % map->bucketCount]; node; node = node->next) {
    // The stored hash is compared first, so ValueEquals runs only on equal hashes; its result 0
    // counts as a match.
    if (node->hash == hash && ValueEquals(node->key, key) == 0) return node;
  }
  return nullptr;
}

// Frees every node, the buckets and the entry storage.
void FreeAll(ValueMap* map) {
  ValueMapNode** entries = Entries(map);
  for (uint32_t i = 0; i < map->entries.count && entries; ++i) FreeNode(entries[i]);
  std::free(map->buckets);
  std::free(map->entries.items);
  map->buckets = nullptr;
  map->bucketCount = 0;
  map->entries.items = nullptr;
  map->entries.count = 0;
  map->entries.capacity = 0;
}

void InitialState(ValueMap* map) {
  map->buckets = static_cast<ValueMapNode**>(std::calloc(kValueMapInitialBuckets,
                                                         sizeof(ValueMapNode*)));
  map->bucketCount = map->buckets ? kValueMapInitialBuckets : 0;
  if (!map->buckets) RaiseOutOfMemory();
  map->entries.growStep = kInitialGrowStep;
  // Drops a bucket count pinned by ValueMapSetBinCount, so clearing a map also lets it grow by
  // itself again.
  map->fixedBucketCount = 0;
}

// Rebuilds the buckets with n heads (n < 1: the prime for the entry count).
void Rehash(ValueMap* map, int64_t n) {
  if (n < 1) {
    // Aims at buckets about three quarters full: 100 entries give a target of 133, and the first
    // listed prime not below it is taken. When the first ten are all too small, the entry at index
    // 10 stands.
    uint64_t target = uint64_t(map->entries.count) * 4u / 3u;
    n = kValueMapPrimes[10];
    for (int i = 0; i < 10; ++i) {
      if (kValueMapPrimes[i] >= target) {
        n = kValueMapPrimes[i];
        break;
      }
    }
  }
  if (uint32_t(n) == map->bucketCount && map->buckets) return;
  auto* buckets = static_cast<ValueMapNode**>(std::calloc(size_t(n), sizeof(ValueMapNode*)));
  // The old buckets are freed only after the new ones exist, so on failure the map keeps its
  // working chains.
  if (!buckets) {
    RT_CHECK_FAILED("no memory for the value map's buckets");
    return;
  }
  std::free(map->buckets);
  map->buckets = buckets;
  map->bucketCount = uint32_t(n);
  ValueMapNode** entries = Entries(map);
  // Chains are rebuilt from the entry array with the stored hashes, so no key is hashed or
  // compared again. Each next pointer is overwritten, which drops the old chains.
  for (uint32_t i = 0; i < map->entries.count; ++i) {
    ValueMapNode* node = entries[i];
    ValueMapNode*& head = buckets[node->hash % map->bucketCount];
    node->next = head;
    head = node;
  }
  // A quarter of the bucket count, at most 1024: 100 buckets give 25, 5000 give 1024.
  uint32_t step = map->bucketCount / 4;
  map->entries.growStep = step > 1024 ? 1024 : step;
}

// Takes the node out of its chain and out of the entry array.
bool Unlink(ValueMap* map, ValueMapNode* node) {
  // Walks the links rather than the nodes, so the head of a chain is taken out the same way as a
  // later node. The map must have buckets, which holds for a node that Find returned.
  ValueMapNode** link = &map->buckets[node->hash % map->bucketCount];
  while (*link && *link != node) link = &(*link)->next;
  if (!*link) return false;
  *link = node->next;
  uint32_t count = map->entries.count;
  uint32_t i = node->index;
  if (count == 0 || i >= count) {
    CheckFailedFormat(__FILE__, __LINE__, "value map entry index outside the entries", "",
                      "%u of %u", i, count);
    return true;
  }
  ValueMapNode** entries = Entries(map);
  // The last entry moves into the hole and learns its new index: removing index 1 of 4 puts entry
  // 3 there. Indexes are therefore not stable across removals.
  if (i < count - 1) {
    entries[i] = entries[count - 1];
    entries[i]->index = i;
  }
  DynArrayRemoveAt(&map->entries, count - 1);
  return true;
}

VariantValue EntryPart(ValueMap* map, int32_t index, bool key) {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  // The cast turns a negative index into a huge one (-1 becomes 4294967295), so one comparison
  // refuses both ends.
  if (uint32_t(index) >= map->entries.count) {
    RaiseOutOfBounds();
    return 0;
  }
  ValueMapNode* node = Entries(map)[index];
  VariantValue value = key ? node->key : node->value;
  // The caller gets a count of its own, so the value outlives the entry's removal.
  VariantRetain(value);
  return value;
}

RuntimeArray* PartArray(ValueMap* map, bool keys) {
  if (!map) {
    RaiseNilObject();
    return nullptr;
  }
  uint32_t count = map->entries.count;
  // The bound passed is the last index, so an empty map passes -1. Keys and values are both copied
  // in entry order, so the same index in the two arrays belongs to one entry while the map is
  // unchanged.
  RuntimeArray* array = ArrayNew1(kArrayKindVariant, int32_t(count) - 1);
  if (!array) return nullptr;
  using SetSlot = void (*)(RuntimeArray*, uint32_t, int32_t);
  auto set = reinterpret_cast<SetSlot>(array->table->set);
  ValueMapNode** entries = Entries(map);
  for (uint32_t i = 0; i < count; ++i) {
    set(array, keys ? entries[i]->key : entries[i]->value, int32_t(i));
  }
  return array;
}

void RaiseKeyNotFound() { RaiseNewException(&KeyNotFoundExceptionDescriptor); }

}  // namespace

RT_DEFINE_BUILTIN_CLASS(ValueMap, nullptr, nullptr, sizeof(ValueMap), EmptyPrivateData,
                        &kValueMapOperations);

RT_ENTRY void ValueMapConstruct(ValueMap* map) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  // Reads the fields before setting them, so the memory must be zeroed or hold an earlier map,
  // whose contents are freed here.
  if (map->buckets || map->entries.items) FreeAll(map);
  map->busy = 0;
  InitialState(map);
}

RT_ENTRY void ValueMapSet(ValueMap* map, VariantValue key, VariantValue value) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  // Taken before the key is hashed, since hashing and comparing may call back into this map.
  BusyGuard guard(map);
  if (!guard.ok()) return;
  // A map that was destructed gets its buckets again on the next set; they are still null below
  // when memory is short.
  if (!map->buckets) InitialState(map);
  if (!map->buckets) return;
  uint32_t hash = ValueHash(key, 0);
  if (ValueMapNode* existing = Find(map, key, hash)) {
    // Retained before the old value is released, so setting the value already stored cannot drop
    // its last count.
    VariantRetain(value);
    VariantRelease(existing->value);
    existing->value = value;
    return;
  }
  auto* node = static_cast<ValueMapNode*>(std::malloc(sizeof(ValueMapNode)));
  if (!node) {
    RaiseOutOfMemory();
    return;
  }
  uint32_t before = map->entries.count;
  uint32_t word = 0;
  // The entry array holds 32-bit words, so the node's address is copied in as one.
  std::memcpy(&word, &node, sizeof word);
  DynArrayAppend(&map->entries, &word);
  if (map->entries.count == before) {  // no memory: nothing appended
    std::free(node);
    return;
  }
  // Key and value are retained only once the append has worked, so the failure path above has just
  // the node to free. The count before the append is the new node's index.
  VariantRetain(key);
  VariantRetain(value);
  *node = {key, value, hash, before, nullptr};
  ValueMapNode*& head = map->buckets[hash % map->bucketCount];
  node->next = head;
  head = node;
  // Grows past three quarters full unless the bucket count is pinned: 100 buckets hold 75 entries,
  // and the 76th asks for a target of 101.
  if (!map->fixedBucketCount && map->entries.count > uint64_t(map->bucketCount) * 3u / 4u) {
    Rehash(map, 0);
  }
}

RT_ENTRY VariantValue ValueMapGet(ValueMap* map, VariantValue key) noexcept {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  ValueMapNode* node = Find(map, key, ValueHash(key, 0));
  if (!node) {
    RaiseKeyNotFound();
    return 0;
  }
  VariantRetain(node->value);
  return node->value;
}

RT_ENTRY VariantValue ValueMapLookup(ValueMap* map, VariantValue key,
                                     VariantValue fallback) noexcept {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  ValueMapNode* node = Find(map, key, ValueHash(key, 0));
  // The fallback is retained like a stored value, so the caller owns one count either way.
  VariantValue value = node ? node->value : fallback;
  VariantRetain(value);
  return value;
}

RT_ENTRY RtBool ValueMapHasKey(ValueMap* map, VariantValue key) noexcept {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  return RtBoolOf(Find(map, key, ValueHash(key, 0)) != nullptr);
}

RT_ENTRY void ValueMapRemove(ValueMap* map, VariantValue key) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  BusyGuard guard(map);
  if (!guard.ok()) return;
  ValueMapNode* node = Find(map, key, ValueHash(key, 0));
  if (!node) {
    RaiseKeyNotFound();
    return;
  }
  if (!Unlink(map, node)) {
    RT_CHECK_FAILED("value map node not in its bucket");
    return;
  }
  // Released last, when neither the chains nor the entry array lead to the node.
  FreeNode(node);
}

RT_ENTRY VariantValue ValueMapKeyAt(ValueMap* map, int32_t index) noexcept {
  return EntryPart(map, index, true);
}

RT_ENTRY VariantValue ValueMapValueAt(ValueMap* map, int32_t index) noexcept {
  return EntryPart(map, index, false);
}

RT_ENTRY RuntimeArray* ValueMapKeys(ValueMap* map) noexcept { return PartArray(map, true); }

RT_ENTRY RuntimeArray* ValueMapValues(ValueMap* map) noexcept { return PartArray(map, false); }

RT_ENTRY void ValueMapSetBinCount(ValueMap* map, int32_t n) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  BusyGuard guard(map);
  if (!guard.ok()) return;
  // A positive count is pinned and ValueMapSet no longer rehashes, so chains lengthen as entries
  // are added. Zero or less unpins it and picks a prime for the present entries.
  map->fixedBucketCount = n > 0 ? 1 : 0;
  Rehash(map, n);
}

RT_ENTRY void ValueMapClear(ValueMap* map) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  BusyGuard guard(map);
  if (!guard.ok()) return;
  FreeAll(map);
  InitialState(map);
}

RT_ENTRY void ValueMapClearAlt(ValueMap* map) noexcept { ValueMapClear(map); }

// Frees what the map holds but not the map itself, and may be called again on the emptied map.
RT_ENTRY void ValueMapDestruct(ValueMap* map) noexcept {
  if (!map) return;
  FreeAll(map);
  map->busy = 0;
}

RT_ENTRY void ValueMapDestructAlt(ValueMap* map) noexcept { ValueMapDestruct(map); }

ValueMap* ValueMapNew() noexcept {
  RuntimeObject* object = NewObject(&ValueMapClass);
  if (!object || ObjectIsStandIn(object)) return nullptr;
  auto* map = reinterpret_cast<ValueMap*>(object);
  ValueMapConstruct(map);
  return map;
}

uint32_t ValueMapCount(const ValueMap* map) noexcept { return map ? map->entries.count : 0; }
