/*
 * Maps string keys to pointers through nodes that sit in two lists at once: a chain per bucket for
 * searching and one list in insertion order for iterating, clearing and rehashing. Keys are stored
 * in UTF-8, and searches bring their key to the same form before hashing. Buckets are made at the
 * first insertion and doubled when the table gets crowded. The table also links its live
 * iterators, so that removing an entry or clearing the table can correct them. Values are stored
 * as given and are not freed here.
 */
#include "core/containers/string_hash_table.h"

#include <cstdlib>
#include <new>

#include "core/base/ascii.h"
#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/base/memory.h"

namespace {
// Each step multiplies by 31 and adds a byte, wrapping at 32 bits. With `fold`, "ab" and "AB" both
// give 65 * 31 + 66 = 2081. A null key hashes to 0, as an empty one does.
uint32_t HashBytes(StringRecord* key, bool fold) {
  if (!key) return 0;
  uint32_t h = 0;
  const uint8_t* text = StringBytes(key);
  for (uint32_t i = 0; i < key->length; ++i) {
    uint8_t byte = text[i];
    if (fold) byte = AsciiToUpper(byte);
    // The byte is added as a signed value: 0xC3 counts as -61.
    h = h * 31 + uint32_t(int32_t(int8_t(byte)));
  }
  return h;
}

// The key in UTF-8 with one reference for the caller (null for null).
StringRecord* Utf8Key(StringRecord* key) {
  StringRecord* out = nullptr;
  StringToUTF8(&key, &out);
  return out;
}

// The key to search with: 7-bit ASCII already has its UTF-8 bytes (same
// hash, equal keys), so a search skips the conversion and its allocation.
StringRecord* SearchKey(StringRecord* key) {
  if (key && key->encoding == Encoding::ASCII) {
    const uint8_t* text = StringBytes(key);
    bool sevenBit = true;
    for (uint32_t i = 0; i < key->length && sevenBit; ++i) sevenBit = text[i] < 0x80;
    if (sevenBit) {
      // Retained so that the caller can release the result the same way whether or not it was
      // converted.
      StringRetainRecord(key);
      return key;
    }
  }
  return Utf8Key(key);
}

// Depends on the current bucket count, so a bucket number must not be kept across a rehash.
uint32_t BucketOf(StringHashTable* table, StringRecord* key) {
  return table->bucketCount ? table->Hash(key) % table->bucketCount : 0;
}

void UnlinkIterator(StringHashTableIterator* iterator) {
  StringHashTable* table = iterator->table;
  // An iterator already unlinked, or detached by Clear, has no table, so unlinking it again does
  // nothing.
  if (!table) return;
  for (StringHashTableIterator** link = &table->iterators; *link; link = &(*link)->nextLive) {
    if (*link == iterator) {
      *link = iterator->nextLive;
      break;
    }
  }
  iterator->nextLive = nullptr;
  iterator->table = nullptr;
}

// Frees every node and the buckets; the live iterators are detached first
// (they belong to their users, who still hold them).
void Clear(StringHashTable* table) {
  for (StringHashTableIterator* it = table->iterators; it;) {
    StringHashTableIterator* next = it->nextLive;
    it->table = nullptr;
    it->current = nullptr;
    it->standsOn = 0;
    it->nextLive = nullptr;
    it = next;
  }
  table->iterators = nullptr;
  StringHashNode* node = table->first;
  // The table is emptied before any node is freed. The bucket count stays, so a later insertion
  // can make new buckets.
  table->first = table->last = nullptr;
  table->entryCount = 0;
  StringHashNode** buckets = table->buckets;
  table->buckets = nullptr;
  RtFree(buckets);
  // The order list reaches each node once, whatever its bucket, so the chains need no walk.
  while (node) {
    StringHashNode* next = node->orderNext;
    StringRelease(node->key);
    RtFree(node);
    node = next;
  }
}
}  // namespace

uint32_t StringHashCaseInsensitive(StringRecord* key) noexcept { return HashBytes(key, true); }
uint32_t StringHashCaseSensitive(StringRecord* key) noexcept { return HashBytes(key, false); }

bool StringKeyEqualsCaseInsensitive(StringRecord* a, StringRecord* b) noexcept {
  return StringCompare(&a, &b) == 0;
}
bool StringKeyEqualsCaseSensitive(StringRecord* a, StringRecord* b) noexcept {
  return StringCompareCaseSensitive(&a, &b) == 0;
}

// A count of 0 becomes 256. No buckets are allocated yet, so construction itself needs no memory
// beyond the object.
StringHashTable::StringHashTable(uint32_t count) noexcept : bucketCount(count ? count : 256) {}
StringHashTable::~StringHashTable() { Clear(this); }
// Hash and KeyEquals belong together: keys that compare equal must hash alike, or a search looks
// in the wrong chain.
uint32_t StringHashTable::Hash(StringRecord* key) noexcept { return StringHashCaseInsensitive(key); }
bool StringHashTable::KeyEquals(StringRecord* a, StringRecord* b) noexcept {
  return StringKeyEqualsCaseInsensitive(a, b);
}
uint32_t StringHashTableCaseSensitive::Hash(StringRecord* key) noexcept {
  return StringHashCaseSensitive(key);
}
bool StringHashTableCaseSensitive::KeyEquals(StringRecord* a, StringRecord* b) noexcept {
  return StringKeyEqualsCaseSensitive(a, b);
}

// Unlinking here keeps the table's list from pointing at a destroyed iterator.
StringHashTableIterator::~StringHashTableIterator() { UnlinkIterator(this); }

StringHashTable* StringHashTableNew(uint32_t bucketCount, bool caseSensitive) noexcept {
  if (caseSensitive) return new (std::nothrow) StringHashTableCaseSensitive(bucketCount);
  return new (std::nothrow) StringHashTable(bucketCount);
}

RT_ENTRY void StringHashTableInsert(StringHashTable* table, StringRecordRef key,
                                    void* value) noexcept {
  if (!table) {
    RT_CHECK_FAILED("insertion into a null hash table");
    return;
  }
  StringRecord* utf8 = Utf8Key(key);
  if (!utf8 && StringByteLength(key) > 0) {
    // The entry would go in under the empty key.
    RT_CHECK_FAILED("no memory for a hash table key");
    return;
  }
  if (!table->buckets) {
    table->buckets = static_cast<StringHashNode**>(RtCalloc(table->bucketCount, sizeof(void*)));
    if (!table->buckets) {
      RT_CHECK_FAILED("no memory for hash table buckets");
      StringRelease(utf8);
      return;
    }
  }
  const uint32_t bucket = BucketOf(table, utf8);
  for (StringHashNode* n = table->buckets[bucket]; n; n = n->chainNext) {
    if (table->KeyEquals(n->key, utf8)) {
      // An existing key keeps its node, its stored spelling and its place in the order; only the
      // value is replaced.
      n->value = value;
      StringRelease(utf8);
      return;
    }
  }
  auto* node = static_cast<StringHashNode*>(RtAlloc(sizeof(StringHashNode)));
  if (!node) {
    RT_CHECK_FAILED("no memory for a hash table entry");
    StringRelease(utf8);
    return;
  }
  node->key = utf8;  // the node takes the conversion's reference
  node->value = value;
  // New nodes go to the head of their chain but to the tail of the order list.
  node->chainNext = table->buckets[bucket];
  table->buckets[bucket] = node;
  node->orderNext = nullptr;
  if (table->last) table->last->orderNext = node;
  else table->first = node;
  table->last = node;
  ++table->entryCount;
  // Three quarters full is the limit: with 256 buckets the 193rd entry brings 512. If the rehash
  // fails the entry is still in the table, and the next new entry tries again.
  if (table->entryCount > uint32_t(uint64_t(table->bucketCount) * 3 / 4))
    StringHashTableRehash(table, table->bucketCount * 2);
}

RT_ENTRY RtBool StringHashTableLookup(StringHashTable* table, StringRecordRef key,
                                      void** value) noexcept {
  // When nothing is found, here or below, *value is left as the caller set it.
  if (!table || !table->buckets) return 0;
  StringRecord* utf8 = SearchKey(key);
  bool found = false;
  for (StringHashNode* n = table->buckets[BucketOf(table, utf8)]; n; n = n->chainNext) {
    if (table->KeyEquals(n->key, utf8)) {
      if (value) *value = n->value;
      found = true;
      break;
    }
  }
  StringRelease(utf8);
  return RtBoolOf(found);
}

RT_ENTRY RtBool StringHashTableRemove(StringHashTable* table, StringRecordRef key) noexcept {
  if (!table || !table->buckets) return 0;
  StringRecord* utf8 = SearchKey(key);
  StringHashNode* inChain = nullptr;
  // `link` is the address of the pointer that leads to the node, so the head of a chain is
  // unlinked like any other node.
  for (StringHashNode** link = &table->buckets[BucketOf(table, utf8)]; *link;
       link = &(*link)->chainNext) {
    if (table->KeyEquals((*link)->key, utf8)) {
      inChain = *link;
      *link = inChain->chainNext;
      for (StringHashTableIterator* it = table->iterators; it; it = it->nextLive) {
        if (it->current == inChain) {
          // An iterator on the removed node moves to its successor and is marked as not yet
          // standing on it, so its next step reports that entry instead of skipping it.
          it->current = inChain->orderNext;
          it->standsOn = 0;
        }
      }
      break;
    }
  }
  StringHashNode* inOrder = nullptr;
  StringHashNode* previous = nullptr;
  // The order list is singly linked, so the predecessor has to be found by walking from the start;
  // a removal therefore costs time in proportion to the number of entries.
  for (StringHashNode* n = table->first; n; previous = n, n = n->orderNext) {
    if (table->KeyEquals(n->key, utf8)) {
      inOrder = n;
      break;
    }
  }
  if (inOrder) {
    if (previous) previous->orderNext = inOrder->orderNext;
    else table->first = inOrder->orderNext;
    // Removing the tail makes its predecessor the last node, or null when the table becomes empty.
    if (table->last == inOrder) table->last = previous;
    --table->entryCount;
  }
  if ((inChain == nullptr) != (inOrder == nullptr))
    RT_CHECK_FAILED("hash table chain and order list disagree");
  StringRelease(utf8);
  if (inOrder) {
    // When the chain and the list disagree, a node still in a chain must
    // not be freed.
    if (inOrder == inChain || !inChain) {
      // The key is read out first because the node is freed before its reference is given up.
      StringRecord* nodeKey = inOrder->key;
      RtFree(inOrder);
      StringRelease(nodeKey);
    }
  }
  return RtBoolOf(inOrder != nullptr);
}

RT_ENTRY void StringHashTableRehash(StringHashTable* table, uint32_t n) noexcept {
  if (!table) return;
  if (n == table->bucketCount) return;
  if (n == 0) {
    RT_CHECK_FAILED("hash table rehash to 0 buckets");
    return;
  }
  auto* buckets = static_cast<StringHashNode**>(RtCalloc(n, sizeof(void*)));
  if (!buckets) {
    // The table keeps working with its old buckets, only more crowded.
    RT_CHECK_FAILED("no memory to rehash a hash table");
    return;
  }
  // Nodes are not moved or copied, so iterators and the insertion order survive; only the chain
  // links are rebuilt. A table without buckets simply gets its first ones here.
  RtFree(table->buckets);
  table->buckets = buckets;
  table->bucketCount = n;
  for (StringHashNode* node = table->first; node; node = node->orderNext) {
    const uint32_t bucket = table->Hash(node->key) % n;
    node->chainNext = buckets[bucket];
    buckets[bucket] = node;
  }
}

RT_ENTRY void StringHashTableDestroy(StringHashTable* table) noexcept {
  // Empties the table but leaves the object itself alive.
  if (table) Clear(table);
}

RT_ENTRY void StringHashTableDelete(StringHashTable* table, uint32_t flags) noexcept {
  if (!table) return;
  // Bit 0 asks for the object to be freed as well; without it the table is only emptied and can be
  // filled again.
  if (flags & 1) {
    delete table;
  } else {
    Clear(table);
  }
}

RT_ENTRY StringHashTableIterator* StringHashTableIteratorNew(StringHashTable* table) noexcept {
  if (!table) {
    RT_CHECK_FAILED("iterator over a null hash table");
    return nullptr;
  }
  auto* iterator = new (std::nothrow) StringHashTableIterator();
  if (iterator) StringHashTableIteratorConstruct(iterator, table);
  return iterator;
}

RT_ENTRY void StringHashTableIteratorConstruct(StringHashTableIterator* iterator,
                                               StringHashTable* table) noexcept {
  if (!iterator) return;
  // Overwrites the fields without unlinking, so an iterator still linked to a table must be
  // destroyed first.
  new (iterator) StringHashTableIterator();
  if (!table) {
    RT_CHECK_FAILED("iterator over a null hash table");
    return;
  }
  iterator->table = table;
  // The iterator starts before the first entry: `current` already names it, but only the first
  // step makes the iterator stand on it.
  iterator->current = table->first;
  iterator->nextLive = table->iterators;
  table->iterators = iterator;
}

RT_ENTRY RtBool StringHashTableIteratorNext(StringHashTableIterator* iterator) noexcept {
  if (!iterator) return 0;
  // For entries A and B the first call only marks A as reached, the second moves to B, and the
  // third finds null and returns 0, as do later calls.
  if (iterator->standsOn) {
    if (iterator->current) iterator->current = iterator->current->orderNext;
  } else {
    iterator->standsOn = 1;
  }
  return RtBoolOf(iterator->current != nullptr);
}

RT_ENTRY void StringHashTableIteratorRemove(StringHashTableIterator* iterator) noexcept {
  if (!iterator || !iterator->standsOn || !iterator->current || !iterator->table) return;
  StringHashNode* node = iterator->current;
  StringRecord* key = node->key;
  // The node's own reference goes when the node is removed, so an extra one keeps the key usable
  // for the whole call.
  StringRetainRecord(key);
  // Moves on before the removal; other iterators on the same node are moved by
  // StringHashTableRemove.
  iterator->current = node->orderNext;
  iterator->standsOn = 0;
  StringHashTableRemove(iterator->table, key);
  StringRelease(key);
}

// The key is borrowed: no reference is added, so a caller that keeps it past the entry's removal
// must retain it.
RT_ENTRY StringRecord* StringHashTableIteratorKey(StringHashTableIterator* iterator) noexcept {
  return iterator && iterator->current ? iterator->current->key : nullptr;
}

void* StringHashTableIteratorValue(StringHashTableIterator* iterator) noexcept {
  // A null result can mean either no current entry or an entry whose stored value is null.
  return iterator && iterator->current ? iterator->current->value : nullptr;
}

RT_ENTRY void StringHashTableIteratorDestroy(StringHashTableIterator* iterator) noexcept {
  if (iterator) UnlinkIterator(iterator);
}

RT_ENTRY void StringHashTableIteratorDelete(StringHashTableIterator* iterator,
                                            uint32_t flags) noexcept {
  if (!iterator) return;
  // With bit 0 the destructor does the unlinking and the memory is freed; otherwise the storage
  // stays with the caller.
  if (flags & 1) {
    delete iterator;
  } else {
    UnlinkIterator(iterator);
  }
}
