// The process-wide table of resources embedded in the application's code image.
//
// The code-image loader appends one record per resource before the
// application's code starts; afterwards the table is only read. Records are
// never removed, and the bytes they point at stay in memory for the life of
// the process.
#pragma once

#include "core/base/api.h"

// Resource types looked up by id are four-character codes; those looked up
// by name are small numbers.
namespace ResourceType {
constexpr uint32_t Text = 0x54455854;      // 'TEXT'
constexpr uint32_t Bitmap = 0x424D5020;    // 'BMP '
constexpr uint32_t Movie = 0x6D6F6F76;     // 'moov'
constexpr uint32_t Database = 0x44424153;  // 'DBAS'
constexpr uint32_t NamedText = 1;
constexpr uint32_t NamedPicture = 3;
constexpr uint32_t NamedMovie = 6;
constexpr uint32_t NamedDatabase = 11;
}  // namespace ResourceType

// Five words. The second word holds either a 16-bit id (any value below
// 0x10000) or the address of the resource's NUL-terminated name. Whoever
// registers a named record must give it a name that is NUL-terminated and
// lives as long as the process (the loader copies each name into storage of
// its own); the table keeps the pointer, not a copy.
struct ResourceRecord {
  uint32_t type;
  uintptr_t idOrName;
  const uint8_t* data;
  uint32_t size;
  uint32_t fileOffset;  // of the bytes in the application's module file
};
static_assert(sizeof(ResourceRecord) == 20);
static_assert(offsetof(ResourceRecord, type) == 0);
static_assert(offsetof(ResourceRecord, idOrName) == 4);
static_assert(offsetof(ResourceRecord, data) == 8);
static_assert(offsetof(ResourceRecord, size) == 12);
static_assert(offsetof(ResourceRecord, fileOffset) == 16);

// True when a record's second word is an id rather than a name address.
constexpr bool ResourceIdIsNumber(uintptr_t idOrName) { return idOrName < 0x10000; }

// Growable array of records, with the four words of a DynArray.
struct ResourceTable {
  uint32_t growStep;  // 0 = grow by the current capacity; at least 16
  ResourceRecord* items;
  uint32_t count;
  uint32_t capacity;
};
static_assert(sizeof(ResourceTable) == 16);
static_assert(offsetof(ResourceTable, items) == 4);
static_assert(offsetof(ResourceTable, count) == 8);
static_assert(offsetof(ResourceTable, capacity) == 12);

// The one table of the process (never null; starts empty).
ResourceTable* ResourceTableGet() noexcept;

// Appends a copy of `record` to `array`, growing its storage by the grow step
// (or by the capacity when the step is 0, and by at least 16 records).
// Returns false, leaving the array as it was, when memory is short or an
// argument is null (null arguments are also reported as failed checks).
RT_ENTRY RtBool ResourceArrayGrow(ResourceTable* array, const ResourceRecord* record) noexcept;

// The record slot at `index`. An index at or beyond the count but below the
// capacity raises the count to index + 1 (the slots in between read as zero
// records); a negative index or one at or beyond the capacity is a failed
// check and gives null.
RT_ENTRY ResourceRecord* ResourceArrayAt(ResourceTable* array, int32_t index) noexcept;

// Copies into `out` the first record of `table` whose type equals `type` and
// whose id word's low 16 bits equal `id`'s low 16 bits; five zero words when
// none matches (or the table is null). Returns `out`.
RT_ENTRY ResourceRecord* ResourceFind(ResourceRecord* out, ResourceTable* table, uint32_t type,
                                      int32_t id) noexcept;

// Copies into `out` the first record of `table` of `type` that carries a name
// equal to `name` byte for byte (case counts); records that carry an id never
// match. A null name is the empty name. Five zero words when none. Returns `out`.
RT_ENTRY ResourceRecord* ResourceFindByName(ResourceRecord* out, ResourceTable* table,
                                            uint32_t type, const char* name) noexcept;

// Frees the storage of an array that is no longer used (tests and tools
// build tables of their own; the process-wide table is never freed).
void ResourceArrayFree(ResourceTable* array) noexcept;
