// StringHashTable: StringRecord keys to one-word values, iterated in
// insertion order by iterators that survive removal.
//
// Keys are held in UTF-8 (converted on the way in, one reference per node);
// values are not owned. Two kinds: case-folding (StringHashTable) and
// case-sensitive (StringHashTableCaseSensitive); they differ only in the
// hash and key-equality slots.
#pragma once

#include "core/strings/string_record.h"
#include "core/base/memory.h"

struct StringHashNode {
  StringHashNode* chainNext;  // bucket chain
  StringHashNode* orderNext;  // insertion order
  StringRecord* key;          // UTF-8, one reference
  void* value;                // not owned
};
static_assert(sizeof(StringHashNode) == 16);

class StringHashTableIterator;

// Seven words: operation table, then these six fields.
class StringHashTable {
 public:
  RT_HEAP_ALLOCATED
  // An empty table; buckets are allocated at the first insertion. A bucket
  // count of 0 is read as 256.
  explicit StringHashTable(uint32_t bucketCount = 256) noexcept;
  // Detaches the live iterators (they survive, standing nowhere), releases
  // every key and frees every node and the buckets.
  virtual ~StringHashTable();
  // Bucket of a key (modulo the bucket count); a null key gives 0.
  virtual uint32_t Hash(StringRecord* key) noexcept;
  virtual bool KeyEquals(StringRecord* a, StringRecord* b) noexcept;

  StringHashTable(const StringHashTable&) = delete;
  StringHashTable& operator=(const StringHashTable&) = delete;

  uint32_t bucketCount;
  uint32_t entryCount = 0;
  StringHashNode** buckets = nullptr;
  StringHashNode* first = nullptr;
  StringHashNode* last = nullptr;
  StringHashTableIterator* iterators = nullptr;
};

class StringHashTableCaseSensitive : public StringHashTable {
 public:
  using StringHashTable::StringHashTable;
  uint32_t Hash(StringRecord* key) noexcept override;
  bool KeyEquals(StringRecord* a, StringRecord* b) noexcept override;
};

// Six words after the operation table.
class StringHashTableIterator {
 public:
  RT_HEAP_ALLOCATED
  StringHashTableIterator() noexcept = default;
  // Unregisters from its table (when still attached).
  virtual ~StringHashTableIterator();
  StringHashTableIterator(const StringHashTableIterator&) = delete;
  StringHashTableIterator& operator=(const StringHashTableIterator&) = delete;

  StringHashTable* table = nullptr;  // null once detached
  uint8_t standsOn = 0;
  StringHashNode* current = nullptr;  // null = past the end
  StringHashTableIterator* nextLive = nullptr;
  uint32_t zero = 0;
};

// The hash and equality of the two kinds (the table slots call these).
// Case-folding: h = h * 31 + byte (signed, a-z as A-Z), over the key's
// bytes; equality by StringCompare.
uint32_t StringHashCaseInsensitive(StringRecord* key) noexcept;
bool StringKeyEqualsCaseInsensitive(StringRecord* a, StringRecord* b) noexcept;
// Case-sensitive: the same hash without folding; StringCompareCaseSensitive.
uint32_t StringHashCaseSensitive(StringRecord* key) noexcept;
bool StringKeyEqualsCaseSensitive(StringRecord* a, StringRecord* b) noexcept;

// A new table of either kind (operator new, nothrow); null when memory is
// short. Free it with StringHashTableDelete (table, 1).
StringHashTable* StringHashTableNew(uint32_t bucketCount, bool caseSensitive) noexcept;

// Inserts or replaces. The key is borrowed (the node keeps its own UTF-8
// copy); a replaced value is overwritten (not owned). A null table is a
// failed check.
RT_ENTRY void StringHashTableInsert(StringHashTable* table, StringRecordRef key,
                                    void* value) noexcept;
// True with the value stored in *value (when not null) for a key present.
RT_ENTRY RtBool StringHashTableLookup(StringHashTable* table, StringRecordRef key,
                                      void** value) noexcept;
// True when an entry was removed; iterators standing on it move to its
// successor without skipping it.
RT_ENTRY RtBool StringHashTableRemove(StringHashTable* table, StringRecordRef key) noexcept;
// Re-links every node into n buckets (insertion order, head insertion). n
// equal to the count does nothing; n = 0 is a failed check.
RT_ENTRY void StringHashTableRehash(StringHashTable* table, uint32_t n) noexcept;
// The destructor body: detaches the iterators, frees the entries. The table
// stays usable as an empty table.
RT_ENTRY void StringHashTableDestroy(StringHashTable* table) noexcept;
// Runs the destructor, and frees the table when bit 0 of the flags is set.
RT_ENTRY void StringHashTableDelete(StringHashTable* table, uint32_t flags) noexcept;

// A new iterator over the table (null when memory is short or for a null
// table, with a failed check for the latter).
RT_ENTRY StringHashTableIterator* StringHashTableIteratorNew(StringHashTable* table) noexcept;
// Builds an iterator in caller storage (raw storage, or an iterator not
// registered with any table: it is constructed afresh here) and registers
// it at the head of the table's live list, not standing, on the first
// entry. A null table is a failed check (the iterator is left detached).
RT_ENTRY void StringHashTableIteratorConstruct(StringHashTableIterator* iterator,
                                               StringHashTable* table) noexcept;
// Advances; true while there is an element (the current node).
RT_ENTRY RtBool StringHashTableIteratorNext(StringHashTableIterator* iterator) noexcept;
// Removes the entry the iterator stands on; nothing when not standing.
RT_ENTRY void StringHashTableIteratorRemove(StringHashTableIterator* iterator) noexcept;
// The key of the current node (borrowed), null past the end.
RT_ENTRY StringRecord* StringHashTableIteratorKey(StringHashTableIterator* iterator) noexcept;
// The value of the current node, null past the end.
void* StringHashTableIteratorValue(StringHashTableIterator* iterator) noexcept;
// Unregisters from the table (a detached iterator: nothing to do).
RT_ENTRY void StringHashTableIteratorDestroy(StringHashTableIterator* iterator) noexcept;
// Runs the destructor, and frees the iterator when bit 0 is set.
RT_ENTRY void StringHashTableIteratorDelete(StringHashTableIterator* iterator,
                                            uint32_t flags) noexcept;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(StringHashTable) == 28);
static_assert(offsetof(StringHashTable, bucketCount) == 4);
static_assert(offsetof(StringHashTable, entryCount) == 8);
static_assert(offsetof(StringHashTable, buckets) == 12);
static_assert(offsetof(StringHashTable, first) == 16);
static_assert(offsetof(StringHashTable, last) == 20);
static_assert(offsetof(StringHashTable, iterators) == 24);
static_assert(sizeof(StringHashTableCaseSensitive) == 28);
static_assert(sizeof(StringHashTableIterator) == 24);
static_assert(offsetof(StringHashTableIterator, table) == 4);
static_assert(offsetof(StringHashTableIterator, standsOn) == 8);
static_assert(offsetof(StringHashTableIterator, current) == 12);
static_assert(offsetof(StringHashTableIterator, nextLive) == 16);
static_assert(offsetof(StringHashTableIterator, zero) == 20);
#pragma GCC diagnostic pop
