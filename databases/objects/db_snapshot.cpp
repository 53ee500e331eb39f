/*
 * Copies the remaining rows of a cursor into byte records, appends them to a store of two
 * temporary streams, and rebuilds single rows from it by number. DbCursorWriteSnapshot drives the
 * writing: BuildRecord encodes the current row, IndexedRecordStoreAppend notes where its record
 * starts, and the bytes are then written there. DbRowFromSnapshot goes the other way, taking a
 * record's extent from two neighbouring offsets and decoding it into a row builder. Records refer
 * to the snapshot's identity list by position and are decoded with its one column count, so both
 * must stay as they are while the store exists, apart from identities added at the end.
 */
#include "databases/objects/db_snapshot.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "core/threads/yield_point.h"
#include "databases/objects/db_fields.h"
#include "databases/objects/snapshot_record.h"

namespace {

// Offsets are 32-bit, so the data may grow to just this before a further
// record would be unaddressable.
constexpr int64_t kLargestOffset = int64_t(UINT32_MAX);

// Clearing lastIdentity matters as much as freeing the nodes: IdentityPosition appends through it,
// and would write into freed memory when an abandoned snapshot is written again.
void FreeIdentities(DbSnapshot* snapshot) {
  while (DbIdentityNode* node = snapshot->firstIdentity) {
    snapshot->firstIdentity = node->next;
    StringRelease(node->identity);
    RtFree(node);
  }
  snapshot->lastIdentity = nullptr;
}

// The store is null for a snapshot never written or abandoned, which IndexedRecordStoreFree
// ignores.
void SnapshotDestruct(void*, RuntimeObject* object) {
  auto* snapshot = reinterpret_cast<DbSnapshot*>(object);
  IndexedRecordStoreFree(std::exchange(snapshot->store, nullptr));
  FreeIdentities(snapshot);
}

const ClassDescriptorOperations kSnapshotOperations = {nullptr, &SnapshotDestruct};

// An empty record, as from a cursor without columns, counts as written without a call on the
// stream.
bool WriteAll(ByteStream* stream, const std::vector<uint8_t>& bytes) {
  return bytes.empty() || stream->Write(bytes.data(), uint32_t(bytes.size()));
}

// The 1-based position of the identity in the snapshot's list, appended
// when new; 0 when memory is short.
int32_t IdentityPosition(DbSnapshot* snapshot, const uint8_t* bytes, int32_t length) {
  // When nothing matches, this ends one past the last node, the place the new node takes: with two
  // identities listed a third gets 3, and an empty list gives 1.
  int32_t position = 1;
  for (DbIdentityNode* node = snapshot->firstIdentity; node; node = node->next, ++position) {
    if (int32_t(node->identity->length) == length &&
        (length == 0 || std::memcmp(StringBytes(node->identity), bytes, size_t(length)) == 0))
      return position;
  }
  auto* node = static_cast<DbIdentityNode*>(RtAlloc(sizeof(DbIdentityNode)));
  if (!node) return 0;
  node->next = nullptr;
  node->identity = StringMake(bytes, uint32_t(length), Encoding::Unknown);
  if (!node->identity) {
    RtFree(node);
    return 0;
  }
  // Linked only once its text exists, so a failure above leaves the list and its numbering
  // unchanged.
  if (snapshot->lastIdentity) snapshot->lastIdentity->next = node;
  else snapshot->firstIdentity = node;
  snapshot->lastIdentity = node;
  return position;
}

// The record of the cursor's current row; false when memory ran out, the
// engine's values included: a value read as nil for want of memory would be
// kept as an empty one.
bool BuildRecord(DbSnapshot* snapshot, DbCursor* cursor, std::vector<uint8_t>* record) {
  const uint32_t refused = RtAllocFailureCount();
  const int32_t engineColumns = DbCursorColumnCount(cursor);
  for (int32_t c = 1; c <= snapshot->columnCount; ++c) {
    StringRecord* text = nullptr;
    // A column the cursor no longer has is written as a nil value, so that
    // every record holds exactly the snapshot's columns.
    if (cursor->handle && c <= engineColumns) {
      // DbFieldNew counts columns from 0 and DbCursorColumnIdentity from 1, hence c - 1 here and c
      // + 1 in the second loop.
      DbField* field = DbFieldNew(cursor, c - 1);
      if (!field) return false;
      text = DbFieldValueText(field);
      ObjectRelease(&field->header);
    }
    // A nil value is written as length 0 with the ASCII encoding; an empty text also has length 0
    // but keeps its own encoding.
    const uint32_t length = text ? text->length : 0;
    SnapshotCompactAppend(record, int32_t(length));
    SnapshotCompactAppend(record, int32_t(text ? text->encoding : Encoding::ASCII));
    if (length) record->insert(record->end(), StringBytes(text), StringBytes(text) + length);
    StringRelease(text);
  }
  // The row identities written in this record, as (offset in the record,
  // length): the engine's bytes are valid only until its next call, and the
  // record may move as it grows.
  std::vector<std::pair<size_t, int32_t>> rowIdentities;
  // The identities follow after all the values: for each column a lone 0 byte when it has no
  // usable identity, otherwise a position in the snapshot's list and then the row identity.
  for (int32_t c = 0; c < snapshot->columnCount; ++c) {
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    int32_t firstLength = 0, secondLength = 0;
    if (!cursor->handle || !cursor->table->columnIdentity ||
        !DbCursorColumnIdentity(cursor, c + 1, &first, &firstLength, &second, &secondLength) ||
        firstLength < 0 || secondLength < 0 || (firstLength && !first) || (secondLength && !second)) {
      record->push_back(0);
      continue;
    }
    const int32_t position = IdentityPosition(snapshot, first, firstLength);
    if (!position) return false;
    SnapshotCompactAppend(record, position);
    // Row identities are shared within this record only, while the identities above are shared by
    // the whole snapshot.
    int32_t k = 0;
    for (size_t i = 0; i < rowIdentities.size() && !k; ++i) {
      if (rowIdentities[i].second == secondLength &&
          (secondLength == 0 ||
           std::memcmp(record->data() + rowIdentities[i].first, second, size_t(secondLength)) == 0))
        k = int32_t(i) + 1;
    }
    if (k) {
      // The sign tells a back reference from a length, as k is at least 1 and a length at least 0.
      // Two columns with the row identity rowid=7 give 7 and its seven bytes for the first, and -1
      // for the second.
      SnapshotCompactAppend(record, -k);
      continue;
    }
    SnapshotCompactAppend(record, secondLength);
    rowIdentities.emplace_back(record->size(), secondLength);
    if (secondLength) record->insert(record->end(), second, second + secondLength);
  }
  // A refused allocation anywhere above has moved the counter, so the row fails even if the calls
  // themselves reported nothing.
  return RtAllocFailureCount() == refused;
}

// A snapshot that could not take every row holds none, and may be written
// again.
void Abandon(DbSnapshot* snapshot, const char* why) {
  // The identities go together with the records that refer to them by position. The null store is
  // what lets DbCursorWriteSnapshot accept the snapshot again.
  IndexedRecordStoreFree(std::exchange(snapshot->store, nullptr));
  FreeIdentities(snapshot);
  snapshot->columnCount = 0;
  RT_CHECK_FAILED(why);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(DatabaseSnapshot, nullptr, nullptr, sizeof(DbSnapshot), EmptyPrivateData,
                        &kSnapshotOperations);

RT_ENTRY IndexedRecordStore* IndexedRecordStoreNew() noexcept {
  auto* store = static_cast<IndexedRecordStore*>(RtAlloc(sizeof(IndexedRecordStore)));
  if (!store) return nullptr;
  // A failed construct has already closed its streams, so just the store's own memory is left to
  // free.
  if (!IndexedRecordStoreConstruct(store)) {
    RtFree(store);
    return nullptr;
  }
  return store;
}

RT_ENTRY RtBool IndexedRecordStoreConstruct(IndexedRecordStore* store) noexcept {
  if (!store) {
    RT_CHECK_FAILED("A record store was built in no storage");
    return 0;
  }
  store->count = 0;
  store->index = CrtStreamTemporary();
  store->data = CrtStreamTemporary();
  if (store->index && store->data) return 1;
  // Both fields end null even if one stream was made, and the append, offset and seek functions
  // refuse a store in that state.
  ByteStreamDestroy(std::exchange(store->index, nullptr));
  ByteStreamDestroy(std::exchange(store->data, nullptr));
  return 0;
}

RT_ENTRY ByteStream* IndexedRecordStoreAppend(IndexedRecordStore* store) noexcept {
  if (!store || !store->index || !store->data || store->count == INT32_MAX) return nullptr;
  const int64_t length = store->data->Length();
  if (length < 0 || length > kLargestOffset) return nullptr;
  const uint32_t offset = uint32_t(length);
  // Split by hand so that the byte order does not depend on the machine: offset 300 is 0x12C and
  // is stored as 2C 01 00 00.
  const uint8_t bytes[4] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16),
                            uint8_t(offset >> 24)};
  // The index entry is placed by count, not at the stream's end, so one left half-written by a
  // failure is overwritten by the next append.
  if (!store->data->Seek(length) || !store->index->Seek(int64_t(store->count) * 4) ||
      !store->index->Write(bytes, 4))
    return nullptr;
  // The record counts before the caller has written it. A caller whose write then fails is left
  // with an incomplete record, which is why the snapshot writer drops the whole store.
  ++store->count;
  return store->data;
}

RT_ENTRY uint32_t IndexedRecordStoreOffset(IndexedRecordStore* store, int32_t i) noexcept {
  if (!store || !store->index || i < 0 || i >= store->count) return 0;
  uint8_t bytes[4];
  uint32_t got = 0;
  if (!store->index->Seek(int64_t(i) * 4) || !store->index->Read(bytes, 4, &got) || got != 4) return 0;
  // The casts come before the shifts because a byte promoted to int and shifted by 24 could run
  // into the sign bit.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

RT_ENTRY ByteStream* IndexedRecordStoreSeek(IndexedRecordStore* store, int32_t i) noexcept {
  if (!store || !store->index || !store->data || i < 0 || i >= store->count) return nullptr;
  // The entry is read here and not through IndexedRecordStoreOffset, whose 0 for a failed read
  // would look like the start of record 0.
  uint8_t bytes[4];
  uint32_t got = 0;
  if (!store->index->Seek(int64_t(i) * 4) || !store->index->Read(bytes, 4, &got) || got != 4)
    return nullptr;
  const uint32_t offset = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                          uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return store->data->Seek(offset) ? store->data : nullptr;
}

RT_ENTRY int32_t IndexedRecordStoreCount(IndexedRecordStore* store) noexcept {
  return store ? store->count : 0;
}

RT_ENTRY void IndexedRecordStoreFree(IndexedRecordStore* store) noexcept {
  if (!store) return;
  ByteStreamDestroy(store->index);
  ByteStreamDestroy(store->data);
  RtFree(store);
}

RT_ENTRY DbSnapshot* DbSnapshotNew() noexcept {
  // The mark tells an exception raised by this creation from one that was already pending.
  const uint32_t mark = RaiseMark();
  RuntimeObject* object = nullptr;
  ClassNewInstance(&DatabaseSnapshotDescriptor, &object);
  // The out-of-memory stand-in is shared: a snapshot written into it would
  // be every such snapshot's.
  if (!object || RaisedSince(mark)) return nullptr;
  return reinterpret_cast<DbSnapshot*>(object);
}

RT_ENTRY void DbCursorWriteSnapshot(DbSnapshot* snapshot, DbCursor* cursor) noexcept {
  if (!snapshot || !cursor) {
    RaiseNilObject();
    return;
  }
  // A second run would replace the column count that the records already stored are decoded with.
  if (snapshot->store) {
    RT_CHECK_FAILED("A snapshot was written twice");
    return;
  }
  if (!cursor->handle) {
    DbCursorIsEOF(cursor);  // the closed-cursor failure, once
    return;
  }
  // Taken once for the whole run; BuildRecord fills up or cuts each row to this number if the
  // cursor's columns change later.
  const int32_t columns = DbCursorColumnCount(cursor);
  snapshot->store = IndexedRecordStoreNew();
  snapshot->columnCount = columns;
  if (!snapshot->store) {
    RT_CHECK_FAILED("No temporary files for a row snapshot");
    return;
  }
  // Lives outside the loop so that its storage serves the following rows too.
  std::vector<uint8_t> record;
  for (;;) {
    // Raises the closed-cursor failure for a cursor closed meanwhile.
    if (DbCursorIsEOF(cursor)) return;
    record.clear();
    if (!BuildRecord(snapshot, cursor, &record)) {
      Abandon(snapshot, "Out of memory for a snapshot row");
      return;
    }
    ByteStream* data = IndexedRecordStoreAppend(snapshot->store);
    if (!data) {
      Abandon(snapshot, "A snapshot row could not be appended to its record store");
      return;
    }
    if (!WriteAll(data, record)) {
      Abandon(snapshot, "A snapshot row could not be written");
      return;
    }
    // The cursor moves on only after the row is stored. It may be closed by the time the yield
    // point returns, so each round tests it afresh.
    DbCursorMoveNext(cursor);
    YieldPoint();
  }
}

RT_ENTRY RuntimeObject* DbRowFromSnapshot(DbSnapshot* snapshot, int32_t n) noexcept {
  if (!snapshot) {
    RaiseNilObject();
    return nullptr;
  }
  IndexedRecordStore* store = snapshot->store;
  if (!store || n < 1 || n > store->count) return nullptr;
  const uint32_t begin = IndexedRecordStoreOffset(store, n - 1);
  // No length is stored: a record ends where the next one begins, and the last at the end of the
  // data. With offsets 0, 40 and 95 in 120 bytes, row 2 is bytes 40 to 94 and row 3 the 25 bytes
  // from 95.
  const int64_t end = n < store->count ? int64_t(IndexedRecordStoreOffset(store, n)) : store->data->Length();
  // For a record past offset 0, an unreadable next offset, given as 0, shows up here as an end
  // before the start, as does a negative stream length.
  if (end < int64_t(begin) || end - int64_t(begin) > int64_t(UINT32_MAX)) return nullptr;
  std::vector<uint8_t> bytes(size_t(end - int64_t(begin)));
  uint32_t got = 0;
  if (!IndexedRecordStoreSeek(store, n - 1) ||
      (!bytes.empty() && (!store->data->Read(bytes.data(), uint32_t(bytes.size()), &got) ||
                          got != bytes.size())))
    return nullptr;
  std::vector<SnapshotValue> values;
  if (!SnapshotRecordDecode(bytes.data(), bytes.size(), snapshot->columnCount, &values)) {
    RT_CHECK_FAILED("A snapshot record does not read whole");
    return nullptr;
  }
  RuntimeObject* object = DbRowBuilderNew();
  if (!object) return nullptr;
  auto* builder = reinterpret_cast<DbRowBuilder*>(object);
  // One value that cannot be made or appended gives up the whole row, so no builder with missing
  // columns is returned. The text's own reference is released in both cases.
  for (const SnapshotValue& value : values) {
    StringRecord* text = StringMake(value.bytes, value.length, value.encoding);
    const bool kept = text && DbRowBuilderAppend(builder, nullptr, text, 5);
    StringRelease(text);
    if (!kept) {
      ObjectRelease(object);
      return nullptr;
    }
  }
  return object;
}

RT_ENTRY int32_t DbSnapshotRowCount(DbSnapshot* snapshot) noexcept {
  return snapshot ? IndexedRecordStoreCount(snapshot->store) : 0;
}
