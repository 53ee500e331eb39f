/*
 * Keeps resource records in a growable array and finds them by scanning from the front, so the
 * earliest of several equal records wins. ResourceTableGet gives the process-wide table, while the
 * other functions work on whichever table they are passed. Lookups copy the match into the
 * caller's record. Growth moves the storage, so a pointer from ResourceArrayAt must not be kept
 * across an append.
 */
#include "core/image/resource_table.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {
ResourceTable g_resources = {0, nullptr, 0, 0};

ResourceRecord* ZeroRecord(ResourceRecord* out) {
  if (out) std::memset(out, 0, sizeof *out);
  return out;
}
}  // namespace

ResourceTable* ResourceTableGet() noexcept { return &g_resources; }

RT_ENTRY RtBool ResourceArrayGrow(ResourceTable* array, const ResourceRecord* record) noexcept {
  if (!array || !record) {
    RT_CHECK_FAILED("resource record or table missing");
    return 0;
  }
  // Copied first: the record may live inside the storage that growth frees.
  const ResourceRecord copy = *record;
  if (array->count >= array->capacity) {
    // With a step of 0 the capacity goes 0, 16, 32, 64; a step of 4 still adds 16.
    uint32_t step = array->growStep ? array->growStep : array->capacity;
    if (step < 16) step = 16;
    // Computed in 64 bits, so that neither the sum nor the byte count can wrap before the limit is
    // tested.
    const uint64_t capacity = uint64_t(array->capacity) + step;
    if (capacity * sizeof(ResourceRecord) > 0x7FFFFFF0u) return 0;
    // Cleared, so that slots exposed by ResourceArrayAt read as zero records.
    auto* items = static_cast<ResourceRecord*>(RtCalloc(size_t(capacity), sizeof(ResourceRecord)));
    if (!items) return 0;
    if (array->items) {
      std::memcpy(items, array->items, array->count * sizeof(ResourceRecord));
      RtFree(array->items);
    }
    array->items = items;
    array->capacity = uint32_t(capacity);
  }
  array->items[array->count] = copy;
  ++array->count;
  return 1;
}

RT_ENTRY ResourceRecord* ResourceArrayAt(ResourceTable* array, int32_t index) noexcept {
  if (!array || index < 0 || uint32_t(index) >= array->capacity) {
    RT_CHECK_FAILED("resource index outside the table's storage");
    return nullptr;
  }
  if (uint32_t(index) >= array->count) array->count = uint32_t(index) + 1;
  return &array->items[index];
}

RT_ENTRY ResourceRecord* ResourceFind(ResourceRecord* out, ResourceTable* table, uint32_t type,
                                      int32_t id) noexcept {
  if (!out) return nullptr;
  if (table) {
    // Masking lets a negative id match its 16-bit form: -1 finds a record with id 65535.
    const uint32_t wanted = uint32_t(id) & 0xFFFF;
    for (uint32_t i = 0; i < table->count && i < table->capacity; ++i) {
      const ResourceRecord& r = table->items[i];
      if (r.type == type && (r.idOrName & 0xFFFF) == wanted) {
        *out = r;
        return out;
      }
    }
  }
  return ZeroRecord(out);
}

RT_ENTRY ResourceRecord* ResourceFindByName(ResourceRecord* out, ResourceTable* table,
                                            uint32_t type, const char* name) noexcept {
  if (!out) return nullptr;
  if (table) {
    const char* wanted = name ? name : "";
    for (uint32_t i = 0; i < table->count && i < table->capacity; ++i) {
      const ResourceRecord& r = table->items[i];
      // The id test must come before strcmp, which would otherwise follow a small number as a
      // pointer.
      if (r.type != type || ResourceIdIsNumber(r.idOrName)) continue;
      if (std::strcmp(reinterpret_cast<const char*>(r.idOrName), wanted) == 0) {
        *out = r;
        return out;
      }
    }
  }
  return ZeroRecord(out);
}

void ResourceArrayFree(ResourceTable* array) noexcept {
  if (!array) return;
  RtFree(array->items);
  array->items = nullptr;
  // The grow step is kept, so a later append starts again from empty storage.
  array->count = array->capacity = 0;
}
