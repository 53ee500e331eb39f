// The value map: hash buckets of nodes plus a dense entry array.
#include "values/maps/value_map.h"

#include <cstdlib>
#include <cstring>

#include "values/arrays/array.h"
#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "values/variants/variant_services.h"
#include "core/base/memory.h"

namespace {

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

ValueMapNode** Entries(ValueMap* map) { return static_cast<ValueMapNode**>(map->entries.items); }

void FreeNode(ValueMapNode* node) {
  VariantRelease(node->key);
  VariantRelease(node->value);
  RtFree(node);
}

ValueMapNode* Find(ValueMap* map, VariantValue key, uint32_t hash) {
  if (!map->buckets || map->bucketCount == 0) return nullptr;
  for (ValueMapNode* node = map->buckets[hash % map->bucketCount]; node; node = node->next) {
    if (node->hash == hash && ValueEquals(node->key, key) == 0) return node;
  }
  return nullptr;
}

// Find for a key given by the application. Text keys are hashed and
// compared through their UTF-8 forms; when memory for one runs out the key
// would land in the wrong chain or match the wrong entry, so the search
// fails instead: OutOfMemoryException, *failed true, null.
ValueMapNode* FindOrRaise(ValueMap* map, VariantValue key, bool* failed) {
  *failed = false;
  const uint32_t refused = RtAllocFailureCount();
  uint32_t hash = 0;
  ValueMapNode* node = nullptr;
  if (ValueHashComplete(key, 0, &hash)) node = Find(map, key, hash);
  if (RtAllocFailureCount() != refused) {
    *failed = true;
    RaiseOutOfMemory();
    return nullptr;
  }
  return node;
}

// What a map held before it was emptied: its nodes live on only here, so
// releasing their keys and values (whose finalisers may read or change the
// map) can never reach them through the map.
struct DetachedNodes {
  ValueMapNode** buckets = nullptr;
  ValueMapNode** entries = nullptr;
  uint32_t count = 0;
};

// Takes every node, the buckets and the entry storage out of the map and
// leaves it empty with no buckets; nothing is released yet.
DetachedNodes Detach(ValueMap* map) {
  DetachedNodes detached{map->buckets, Entries(map), map->entries.count};
  map->buckets = nullptr;
  map->bucketCount = 0;
  map->entries.items = nullptr;
  map->entries.count = 0;
  map->entries.capacity = 0;
  return detached;
}

// Frees detached nodes (releasing keys and values) and their storage.
void FreeDetached(const DetachedNodes& detached) {
  for (uint32_t i = 0; i < detached.count && detached.entries; ++i) FreeNode(detached.entries[i]);
  RtFree(detached.buckets);
  RtFree(detached.entries);
}

void InitialState(ValueMap* map) {
  map->buckets = static_cast<ValueMapNode**>(RtCalloc(kValueMapInitialBuckets,
                                                         sizeof(ValueMapNode*)));
  map->bucketCount = map->buckets ? kValueMapInitialBuckets : 0;
  if (!map->buckets) RaiseOutOfMemory();
  map->entries.growStep = kInitialGrowStep;
  map->fixedBucketCount = 0;
}

VariantValue EntryPart(ValueMap* map, int32_t index, bool key) {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  if (uint32_t(index) >= map->entries.count) {
    RaiseOutOfBounds();
    return 0;
  }
  ValueMapNode* node = Entries(map)[index];
  VariantValue value = key ? node->key : node->value;
  VariantRetain(value);
  return value;
}

RuntimeArray* PartArray(ValueMap* map, bool keys) {
  if (!map) {
    RaiseNilObject();
    return nullptr;
  }
  uint32_t count = map->entries.count;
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

// The restructuring steps, shared by the operations and by their own entry
// points. They run with the map already marked busy by the caller, and
// release nothing: what has to be released comes back to the caller, who
// releases it once the map is settled and no longer busy, since a released
// value's finaliser may use the map again.
namespace value_map_steps {

// Rebuilds the buckets with n heads (n < 1: the prime for the entry count).
void ValueMapRehash(ValueMap* map, int64_t n) {
  if (n < 1) {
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
  auto* buckets = static_cast<ValueMapNode**>(RtCalloc(size_t(n), sizeof(ValueMapNode*)));
  if (!buckets) {
    RT_CHECK_FAILED("no memory for the value map's buckets");
    return;
  }
  RtFree(map->buckets);
  map->buckets = buckets;
  map->bucketCount = uint32_t(n);
  ValueMapNode** entries = Entries(map);
  for (uint32_t i = 0; i < map->entries.count; ++i) {
    ValueMapNode* node = entries[i];
    ValueMapNode*& head = buckets[node->hash % map->bucketCount];
    node->next = head;
    head = node;
  }
  uint32_t step = map->bucketCount / 4;
  map->entries.growStep = step > 1024 ? 1024 : step;
}

// Puts a node (key and value each holding one reference, hash set) into the
// map. When an equal key is already there, the existing entry takes the
// node's value and the node takes the entry's old value. Returns the node
// when the map did not keep it (the caller frees it, releasing its key and
// that value), or null.
ValueMapNode* ValueMapInsertNode(ValueMap* map, ValueMapNode* node) {
  if (!map->buckets) InitialState(map);
  if (!map->buckets) return node;
  const uint32_t refused = RtAllocFailureCount();
  ValueMapNode* existing = Find(map, node->key, node->hash);
  if (RtAllocFailureCount() != refused) {
    // A key compare that could not read a text: an equal key may be there.
    RaiseOutOfMemory();
    return node;
  }
  if (existing) {
    VariantValue old = existing->value;
    existing->value = node->value;
    node->value = old;
    return node;
  }
  uint32_t before = map->entries.count;
  uint32_t word = 0;
  std::memcpy(&word, &node, sizeof word);
  DynArrayAppend(&map->entries, &word);
  if (map->entries.count == before) {  // no memory: nothing appended
    RaiseOutOfMemory();
    return node;
  }
  node->index = before;
  ValueMapNode*& head = map->buckets[node->hash % map->bucketCount];
  node->next = head;
  head = node;
  if (!map->fixedBucketCount && map->entries.count > uint64_t(map->bucketCount) * 3u / 4u) {
    value_map_steps::ValueMapRehash(map, 0);
  }
  return nullptr;
}

// Takes the node out of its chain and out of the entry array.
bool ValueMapUnlink(ValueMap* map, ValueMapNode* node) {
  if (!map->buckets || map->bucketCount == 0) return false;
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
  if (i < count - 1) {
    entries[i] = entries[count - 1];
    entries[i]->index = i;
  }
  DynArrayRemoveAt(&map->entries, count - 1);
  return true;
}

}  // namespace value_map_steps

RT_DEFINE_BUILTIN_CLASS(ValueMap, nullptr, nullptr, sizeof(ValueMap), EmptyPrivateData,
                        &kValueMapOperations);

RT_ENTRY void ValueMapConstruct(ValueMap* map) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  DetachedNodes old = Detach(map);
  map->busy = 0;
  InitialState(map);
  FreeDetached(old);
}

RT_ENTRY void ValueMapSet(ValueMap* map, VariantValue key, VariantValue value) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  ValueMapNode* spare = nullptr;
  {
    BusyGuard guard(map);
    if (!guard.ok()) return;
    uint32_t hash = 0;
    if (!ValueHashComplete(key, 0, &hash)) {
      RaiseOutOfMemory();
      return;
    }
    auto* node = static_cast<ValueMapNode*>(RtAlloc(sizeof(ValueMapNode)));
    if (!node) {
      RaiseOutOfMemory();
      return;
    }
    VariantRetain(key);
    VariantRetain(value);
    *node = {key, value, hash, 0, nullptr};
    spare = value_map_steps::ValueMapInsertNode(map, node);
  }
  if (spare) FreeNode(spare);
}

RT_ENTRY VariantValue ValueMapGet(ValueMap* map, VariantValue key) noexcept {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  bool failed;
  ValueMapNode* node = FindOrRaise(map, key, &failed);
  if (!node) {
    if (!failed) RaiseKeyNotFound();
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
  bool failed;
  ValueMapNode* node = FindOrRaise(map, key, &failed);
  if (failed) return 0;
  VariantValue value = node ? node->value : fallback;
  VariantRetain(value);
  return value;
}

RT_ENTRY RtBool ValueMapHasKey(ValueMap* map, VariantValue key) noexcept {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  bool failed;
  return RtBoolOf(FindOrRaise(map, key, &failed) != nullptr);
}

RT_ENTRY void ValueMapRemove(ValueMap* map, VariantValue key) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  ValueMapNode* node = nullptr;
  {
    BusyGuard guard(map);
    if (!guard.ok()) return;
    bool failed;
    node = FindOrRaise(map, key, &failed);
    if (!node) {
      if (!failed) RaiseKeyNotFound();
      return;
    }
    if (!value_map_steps::ValueMapUnlink(map, node)) {
      RT_CHECK_FAILED("value map node not in its bucket");
      return;
    }
  }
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
  map->fixedBucketCount = n > 0 ? 1 : 0;
  value_map_steps::ValueMapRehash(map, n);
}

RT_ENTRY void ValueMapClear(ValueMap* map) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  DetachedNodes old;
  {
    BusyGuard guard(map);
    if (!guard.ok()) return;
    old = Detach(map);
    InitialState(map);
  }
  FreeDetached(old);
}

RT_ENTRY void ValueMapClearAlt(ValueMap* map) noexcept { ValueMapClear(map); }

RT_ENTRY void ValueMapDestruct(ValueMap* map) noexcept {
  if (!map) return;
  DetachedNodes old = Detach(map);
  map->busy = 0;
  FreeDetached(old);
}

RT_ENTRY void ValueMapDestructAlt(ValueMap* map) noexcept { ValueMapDestruct(map); }

RT_ENTRY void ValueMapInsertNode(ValueMap* map, ValueMapNode* node) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  if (!node) {
    RT_CHECK_FAILED("value map node insertion without a node");
    return;
  }
  ValueMapNode* spare = node;
  {
    BusyGuard guard(map);
    if (guard.ok()) spare = value_map_steps::ValueMapInsertNode(map, node);
  }
  // The map took the node over, whatever became of it.
  if (spare) FreeNode(spare);
}

RT_ENTRY void ValueMapRehash(ValueMap* map, int32_t n) noexcept {
  if (!map) {
    RaiseNilObject();
    return;
  }
  BusyGuard guard(map);
  if (!guard.ok()) return;
  value_map_steps::ValueMapRehash(map, n);
}

RT_ENTRY RtBool ValueMapUnlink(ValueMap* map, ValueMapNode* node) noexcept {
  if (!map) {
    RaiseNilObject();
    return 0;
  }
  if (!node) return 0;
  BusyGuard guard(map);
  if (!guard.ok()) return 0;
  return RtBoolOf(value_map_steps::ValueMapUnlink(map, node));
}

ValueMap* ValueMapNew() noexcept {
  RuntimeObject* object = NewObject(&ValueMapClass);
  if (!object || ObjectIsStandIn(object)) return nullptr;
  auto* map = reinterpret_cast<ValueMap*>(object);
  ValueMapConstruct(map);
  return map;
}

uint32_t ValueMapCount(const ValueMap* map) noexcept { return map ? map->entries.count : 0; }
