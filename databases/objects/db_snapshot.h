// Row snapshots: every remaining row of a cursor copied, as value texts, into
// an indexed record store on two anonymous temporary files, so that rows can
// be read back by number after the cursor has moved on.
#pragma once

#include <cstdint>

#include "files/streams/byte_stream.h"
#include "databases/objects/database.h"

// Records in a data stream and, at 4 × i in the index stream, record i's
// starting offset as a 32-bit little-endian value.
struct IndexedRecordStore {
  int32_t count;
  ByteStream* index;  // owned
  ByteStream* data;   // owned
};
static_assert(sizeof(void*) != 4 || sizeof(IndexedRecordStore) == 12);
static_assert(sizeof(void*) != 4 || offsetof(IndexedRecordStore, index) == 4);
static_assert(sizeof(void*) != 4 || offsetof(IndexedRecordStore, data) == 8);

struct DbIdentityNode {
  DbIdentityNode* next;
  StringRecord* identity;  // owned
};

struct DbSnapshot {
  RuntimeObject header;
  IndexedRecordStore* store;  // owned; null until written
  int32_t columnCount;
  DbIdentityNode* firstIdentity;  // in order of first appearance
  DbIdentityNode* lastIdentity;
};

RT_DECLARE_BUILTIN_CLASS(DatabaseSnapshot);

// A new store with both temporary streams open, or null (nothing kept).
RT_ENTRY IndexedRecordStore* IndexedRecordStoreNew() noexcept;
// Count 0 and two new temporary streams; false (streams closed) when one
// cannot be made. A null store is a failed check.
RT_ENTRY RtBool IndexedRecordStoreConstruct(IndexedRecordStore* store) noexcept;
// Begins a record at the data's end and returns the data stream there for
// the caller to write the record; null, with the count unchanged, when a
// seek or write fails or when the data has grown past what a 32-bit offset
// addresses (the record would otherwise overwrite earlier ones).
RT_ENTRY ByteStream* IndexedRecordStoreAppend(IndexedRecordStore* store) noexcept;
// The data stream positioned at record i (0-based); null out of range or
// when the index cannot be read.
RT_ENTRY ByteStream* IndexedRecordStoreSeek(IndexedRecordStore* store, int32_t i) noexcept;
// Record i's offset; 0 out of range or unreadable.
RT_ENTRY uint32_t IndexedRecordStoreOffset(IndexedRecordStore* store, int32_t i) noexcept;
// 0 for a null store.
RT_ENTRY int32_t IndexedRecordStoreCount(IndexedRecordStore* store) noexcept;
// Closes both streams (their files go) and frees the store; null is ignored.
RT_ENTRY void IndexedRecordStoreFree(IndexedRecordStore* store) noexcept;

// A new empty snapshot (one reference for the caller).
RT_ENTRY DbSnapshot* DbSnapshotNew() noexcept;
// Writes every remaining row of the cursor (pending edits of the current
// row included) and leaves the cursor at its end, passing the yield point
// after each row. A closed cursor raises the closed-cursor failure; rows
// written before stay readable. A row that cannot be stored whole (memory
// or the temporary files fail) ends the writing with a failed check and
// leaves the snapshot empty, to be written again. Null arguments raise
// NilObjectException.
RT_ENTRY void DbCursorWriteSnapshot(DbSnapshot* snapshot, DbCursor* cursor) noexcept;
// Row n (1-based) as a new row builder of nameless type-5 values in column
// order; nil outside 1 .. count or for a record that does not read whole.
RT_ENTRY RuntimeObject* DbRowFromSnapshot(DbSnapshot* snapshot, int32_t n) noexcept;
// The number of rows written (0 without a store).
RT_ENTRY int32_t DbSnapshotRowCount(DbSnapshot* snapshot) noexcept;
