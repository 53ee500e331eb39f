/*
 * Puts one cursor interface over the record sets of different database engines, which supply a
 * table of entry points that may have gaps. DbCursorWrap takes an engine handle, registers the
 * cursor and steps onto the first row; fields made from the cursor hold a reference to it plus a
 * column index. Writes made between DbCursorEdit and DbCursorUpdate gather in a pending list,
 * which the next, previous, first and last moves and a close throw away. DbCursorClose gives up
 * the handle, and destruction runs through it too. Row builders are separate objects that hold a
 * linked list of named, typed values.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/containers/string_hash_table.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "databases/objects/database.h"
#include "databases/objects/db_fields.h"

namespace {

constexpr const char* kColumnLiteral = kDbColumnLiteral;

void CursorDestruct(void*, RuntimeObject* object) {
  DbCursorClose(reinterpret_cast<DbCursor*>(object));
}

// Gives back the reference DbFieldNew took. The pointer is cleared before the release, because
// that release may be the last one and destroy the cursor.
void FieldDestruct(void*, RuntimeObject* object) {
  auto* field = reinterpret_cast<DbField*>(object);
  if (DbCursor* cursor = std::exchange(field->cursor, nullptr)) ObjectRelease(&cursor->header);
}

void BuilderDestruct(void*, RuntimeObject* object) {
  auto* builder = reinterpret_cast<DbRowBuilder*>(object);
  // The head moves on before the node is freed, so the list never points at freed memory and next
  // is read while the node still exists.
  while (DbValueNode* node = builder->first) {
    builder->first = node->next;
    StringRelease(node->name);
    StringRelease(node->value);
    RtFree(node);
  }
}

const ClassDescriptorOperations kCursorOperations = {nullptr, &CursorDestruct};
const ClassDescriptorOperations kFieldOperations = {nullptr, &FieldDestruct};
const ClassDescriptorOperations kBuilderOperations = {nullptr, &BuilderDestruct};

// Gives null both when no object came back and when something was raised during creation. The mark
// is taken first so that only exceptions from this creation count.
RuntimeObject* NewOf(ClassDescriptor* descriptor) {
  const uint32_t mark = RaiseMark();
  RuntimeObject* object = nullptr;
  ClassNewInstance(descriptor, &object);
  if (!object || RaisedSince(mark)) return nullptr;
  return object;
}

// False (after the raise) for a null or closed cursor.
bool Open(DbCursor* cursor) {
  if (!cursor) {
    RaiseNilObject();
    return false;
  }
  if (!cursor->handle) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0, kDbCursorClosedMessage);
    return false;
  }
  return true;
}

// A table with every entry null. It lets callers test single entries without first testing whether
// the cursor has a table at all.
const DbEngineCursorTable kNoEntries = {};

const DbEngineCursorTable& Table(const DbCursor* cursor) {
  return cursor->table ? *cursor->table : kNoEntries;
}

// Pending edits belong to the row being left, so the moves call this before they ask the engine to
// step. Each node owns one reference to its value, released here with the node.
void DiscardPending(DbCursor* cursor) {
  while (DbPendingEdit* node = cursor->pending) {
    cursor->pending = node->next;
    StringRelease(node->value);
    RtFree(node);
  }
}

// False, with no table kept, when memory ran short anywhere on the way
// (the engine's names included): a table short of a column would miss it
// for the cursor's life.
bool FillColumnNames(DbCursor* cursor) {
  // A refused allocation inside the engine's columnName shows up here only as a null name.
  // Comparing this counter before and after the loop tells that case from a column that simply has
  // no name.
  const uint32_t refused = RtAllocFailureCount();
  StringHashTable* names = StringHashTableNew(256, false);
  if (!names) return false;
  const DbEngineCursorTable& table = Table(cursor);
  const int32_t count = table.columnCount ? table.columnCount(cursor->handle) : 0;
  for (int32_t i = 0; i < count; ++i) {
    OwnedString name;
    if (table.columnName) {
      // Adopt takes over the reference columnName returns, so the name is released at the end of
      // each round.
      name = OwnedString::Adopt(table.columnName(cursor->handle, i));
    } else {
      // Unnamed columns are numbered from 1: index 0 becomes the literal followed by 1, index 4
      // the literal followed by 5. DbFieldName builds the same text, so a name it gives can be
      // looked up here.
      const std::string text = kColumnLiteral + std::to_string(i + 1);
      name = OwnedString::Adopt(StringMake(text.data(), uint32_t(text.size()), Encoding::ASCII));
    }
    // The first column of a name wins, as a lookup by name expects.
    if (name.get() && !StringHashTableLookup(names, name.get(), nullptr))
      StringHashTableInsert(names, name.get(), reinterpret_cast<void*>(intptr_t(i) + 1));
  }
  if (RtAllocFailureCount() != refused) {
    StringHashTableDelete(names, 1);
    return false;
  }
  // Stored only once complete. The table then serves all later lookups by name until DbCursorClose
  // deletes it.
  cursor->columnNames = names;
  return true;
}

}  // namespace

// Each class gives its instances the size of the native struct, which is what lets the destruct
// functions and the casts in this file treat the object pointer as that struct.
RT_DEFINE_BUILTIN_CLASS(RecordSet, nullptr, nullptr, sizeof(DbCursor), EmptyPrivateData,
                        &kCursorOperations);
RT_DEFINE_BUILTIN_CLASS(DatabaseField, nullptr, nullptr, sizeof(DbField), EmptyPrivateData,
                        &kFieldOperations);
RT_DEFINE_BUILTIN_CLASS(DatabaseRecord, nullptr, nullptr, sizeof(DbRowBuilder), EmptyPrivateData,
                        &kBuilderOperations);

RT_ENTRY ClassRef* DbCursorClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "RecordSet", nullptr, 0);
}

// A checked cast: null for a null object, for an object of another class, and while the class has
// not been linked yet, since no instance can exist then.
DbCursor* DbCursorOf(RuntimeObject* object) noexcept {
  RuntimeClass* cls = RecordSetDescriptor.linkedClass;
  if (!object || !cls) return nullptr;
  return ObjectIsA(object, cls) ? reinterpret_cast<DbCursor*>(object) : nullptr;
}

RT_ENTRY DbCursor* DbCursorWrap(DbEngineHandle handle, const DbEngineCursorTable* table) noexcept {
  if (!handle) return nullptr;
  auto* cursor = reinterpret_cast<DbCursor*>(NewOf(&RecordSetDescriptor));
  if (!cursor) return nullptr;
  // As for a connection: nil leaves the handle with the engine, unclosed.
  if (!DbRegistryAddCursor(cursor)) {
    // The handle is not stored yet, so the close that runs on destruction skips both the registry
    // removal and the engine's close entry. Storing it earlier would close a handle the caller
    // still counts as the engine's.
    ObjectRelease(&cursor->header);
    return nullptr;
  }
  cursor->handle = handle;
  cursor->table = table;
  // A new cursor stands before its rows, so one step puts it on the first. If that step finds
  // nothing, atEnd is 1 and the next line copies it to atBeginning: an empty set reports both ends
  // at once.
  DbCursorMoveNext(cursor);
  cursor->atBeginning = cursor->atEnd;
  return cursor;
}

RT_ENTRY RtBool DbCursorIsEOF(DbCursor* cursor) noexcept {
  // A closed cursor raises and also answers 1, so a loop that runs until the end still stops.
  if (!Open(cursor)) return 1;
  if (cursor->table && cursor->table->atEnd) cursor->atEnd = cursor->table->atEnd(cursor->handle) ? 1 : 0;
  return cursor->atEnd;
}

RT_ENTRY RtBool DbCursorIsBOF(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return 1;
  if (cursor->table && cursor->table->atBeginning)
    cursor->atBeginning = cursor->table->atBeginning(cursor->handle) ? 1 : 0;
  return cursor->atBeginning;
}

RT_ENTRY void DbCursorMoveNext(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return;
  DiscardPending(cursor);
  const DbEngineCursorTable& table = Table(cursor);
  // The engine's next returns true when it reached a row. Without that entry the cursor goes
  // straight to its end.
  cursor->atEnd = table.next ? (table.next(cursor->handle) ? 0 : 1) : 1;
  if (!cursor->atEnd) cursor->atBeginning = 0;
  ++cursor->rowCounter;
}

RT_ENTRY void DbCursorMovePrevious(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return;
  // Stepping back leaves the end position whatever the engine does next. The beginning flag
  // changes only if the engine can report it.
  cursor->atEnd = 0;
  DiscardPending(cursor);
  const DbEngineCursorTable& table = Table(cursor);
  if (!table.previous) return;
  table.previous(cursor->handle);
  if (table.atBeginning) cursor->atBeginning = table.atBeginning(cursor->handle) ? 1 : 0;
}

RT_ENTRY void DbCursorMoveFirst(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return;
  // Both flags are cleared without asking the engine. DbCursorIsEOF and DbCursorIsBOF refresh them
  // later where the table has the matching entries.
  cursor->atEnd = cursor->atBeginning = 0;
  DiscardPending(cursor);
  if (Table(cursor).first) Table(cursor).first(cursor->handle);
}

RT_ENTRY void DbCursorMoveLast(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return;
  cursor->atEnd = cursor->atBeginning = 0;
  DiscardPending(cursor);
  if (Table(cursor).last) Table(cursor).last(cursor->handle);
}

// Row numbers start at 0 as far as the check here goes. The result is the engine's own, or -1 for
// a closed cursor, a negative row or an engine without the entry.
RT_ENTRY int32_t DbCursorMoveTo(DbCursor* cursor, int32_t row) noexcept {
  if (!Open(cursor)) return -1;
  if (row < 0 || !Table(cursor).moveTo) return -1;
  return Table(cursor).moveTo(cursor->handle, row);
}

RT_ENTRY void DbCursorDelete(DbCursor* cursor) noexcept {
  if (!Open(cursor) || cursor->atEnd) return;
  if (Table(cursor).deleteRow) Table(cursor).deleteRow(cursor->handle);
}

RT_ENTRY int32_t DbCursorRowCount(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return -1;
  return Table(cursor).rowCount ? Table(cursor).rowCount(cursor->handle) : -1;
}

RT_ENTRY int32_t DbCursorColumnCount(DbCursor* cursor) noexcept {
  // Tested before Open, so a null cursor fails a check here instead of raising; a closed cursor
  // that has a table still raises.
  if (!cursor || !cursor->table) {
    RT_CHECK_FAILED("Column count of no cursor or of a cursor without an engine table");
    return 0;
  }
  if (!Open(cursor)) return 0;
  return cursor->table->columnCount ? cursor->table->columnCount(cursor->handle) : 0;
}

// Column counts from 0. The cursor must not be null; the reference taken here keeps it alive as
// long as the field, even after it has been closed.
DbField* DbFieldNew(DbCursor* cursor, int32_t column) noexcept {
  auto* field = reinterpret_cast<DbField*>(NewOf(&DatabaseFieldDescriptor));
  if (!field) return nullptr;
  ObjectRetain(&cursor->header);
  field->cursor = cursor;
  field->column = column;
  return field;
}

RT_ENTRY DbField* DbCursorFieldByIndex(DbCursor* cursor, int32_t n) noexcept {
  if (!Open(cursor)) return nullptr;
  const DbEngineCursorTable& table = Table(cursor);
  // Callers count columns from 1. With three columns, 1 to 3 are accepted and become indexes 0 to
  // 2, while 0 and 4 give null without raising.
  if (!table.columnCount || n <= 0 || n > table.columnCount(cursor->handle)) return nullptr;
  return DbFieldNew(cursor, n - 1);
}

RT_ENTRY DbField* DbCursorFieldByName(DbCursor* cursor, StringRecord** name) noexcept {
  if (!Open(cursor)) return nullptr;
  // The names are gathered on the first lookup only, so cursors read by index never pay for the
  // table.
  if (!cursor->columnNames && !FillColumnNames(cursor)) {
    RT_CHECK_FAILED("Out of memory for a cursor's column names");
    return nullptr;
  }
  void* found = nullptr;
  if (!StringHashTableLookup(cursor->columnNames, name ? *name : nullptr, &found)) return nullptr;
  // Table entries hold the index plus one, so the first column is stored as 1 rather than as a
  // null pointer; this takes the one off again.
  return DbFieldNew(cursor, int32_t(reinterpret_cast<intptr_t>(found) - 1));
}

RT_ENTRY RtBool DbCursorColumnIdentity(DbCursor* cursor, int32_t n, const uint8_t** first,
                                       int32_t* firstLength, const uint8_t** second,
                                       int32_t* secondLength) noexcept {
  if (!Open(cursor) || !Table(cursor).columnIdentity) return 0;
  return Table(cursor).columnIdentity(cursor->handle, n - 1, first, firstLength, second,
                                      secondLength)
             ? 1
             : 0;
}

RT_ENTRY void DbCursorEdit(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return;
  // DbCursorPendingSet drops values while this flag is 0, so it must be set before any field is
  // written.
  cursor->editing = 1;
  if (Table(cursor).beginEdit) Table(cursor).beginEdit(cursor->handle);
}

namespace {

void FreeItems(DbEditItem* items) {
  while (DbEditItem* item = items) {
    items = item->next;
    RtFree(item->first);
    RtFree(item->second);
    StringRelease(item->value);
    RtFree(item);
  }
}

// The extra byte holds a closing zero and keeps the allocation above zero bytes, so a null result
// means only that memory ran out. Length must not be negative; EditItemsOf checks that first.
uint8_t* Copy(const uint8_t* bytes, int32_t length) {
  auto* copy = static_cast<uint8_t*>(RtAlloc(size_t(length) + 1));
  if (copy && length) std::memcpy(copy, bytes, size_t(length));
  if (copy) copy[length] = 0;
  return copy;
}

// One item per pending column that has an identity, newest last; null with
// *failed set when memory is short.
DbEditItem* EditItemsOf(DbCursor* cursor, bool* failed) {
  DbEditItem* items = nullptr;
  // Both lists grow at the front, so walking one while building the other reverses the order:
  // columns set as 2 then 5 are pending as 5, 2 and come out as 2, 5.
  for (DbPendingEdit* edit = cursor->pending; edit; edit = edit->next) {
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    int32_t firstLength = 0, secondLength = 0;
    if (!Table(cursor).columnIdentity(cursor->handle, edit->column, &first, &firstLength, &second,
                                      &secondLength))
      continue;
    if (firstLength < 0 || secondLength < 0 || (firstLength && !first) || (secondLength && !second)) {
      RT_CHECK_FAILED("A database engine gave a malformed column identity");
      continue;
    }
    auto* item = static_cast<DbEditItem*>(RtAlloc(sizeof(DbEditItem)));
    uint8_t* firstCopy = item ? Copy(first, firstLength) : nullptr;
    uint8_t* secondCopy = firstCopy ? Copy(second, secondLength) : nullptr;
    // Each allocation is tried only if the one before worked, so this single test covers all
    // three.
    if (!secondCopy) {
      // Writing the other columns alone would store half the edit.
      RtFree(firstCopy);
      RtFree(item);
      FreeItems(items);
      *failed = true;
      return nullptr;
    }
    // The item needs its own reference, because FreeItems releases the value separately from the
    // pending list.
    StringRetainRecord(edit->value);
    *item = DbEditItem{items, firstCopy, firstLength, secondCopy, secondLength, edit->value};
    items = item;
  }
  return items;
}

}  // namespace

RT_ENTRY int32_t DbCursorUpdate(DbCursor* cursor) noexcept {
  if (!Open(cursor)) return 0;
  if (!cursor->editing) return 0;
  if (!cursor->pending) {
    cursor->editing = 0;
    return 0;
  }
  const DbEngineCursorTable& table = Table(cursor);
  // The engine's own update entry has first claim and receives the raw pending list. Only without
  // it does the edit go through the connection, with columns described by their identities.
  if (table.update) {
    const int32_t result = int32_t(table.update(cursor->handle, cursor->pending));
    cursor->editing = 0;
    return result;
  }
  if (cursor->connection && table.columnIdentity) {
    bool failed = false;
    if (DbEditItem* items = EditItemsOf(cursor, &failed)) {
      DbConnectionUpdateRow(cursor->connection, items);
      // The items die as soon as the call returns, so the connection must not keep pointers into
      // them.
      FreeItems(items);
    }
    if (failed) RT_CHECK_FAILED("Out of memory for a row update");
  }
  cursor->editing = 0;
  return 0;
}

RT_ENTRY void DbCursorClose(DbCursor* cursor) noexcept {
  if (!cursor) return;
  DiscardPending(cursor);
  if (cursor->handle) {
    DbRegistryRemoveCursor(cursor);
    // The handle is cleared before the engine closes it, so anything that looks at the cursor
    // during that call finds it closed, and a second DbCursorClose does nothing with the handle.
    const DbEngineHandle handle = std::exchange(cursor->handle, 0);
    if (cursor->table && cursor->table->close) cursor->table->close(handle);
    StringRelease(std::exchange(cursor->statement, nullptr));
  }
  if (DbConnection* connection = std::exchange(cursor->connection, nullptr))
    ObjectRelease(&connection->header);
  if (StringHashTable* names = std::exchange(cursor->columnNames, nullptr))
    StringHashTableDelete(names, 1);
}

DbPendingEdit* DbCursorPendingFind(DbCursor* cursor, int32_t column) noexcept {
  for (DbPendingEdit* edit = cursor ? cursor->pending : nullptr; edit; edit = edit->next)
    if (edit->column == column) return edit;
  return nullptr;
}

bool DbCursorPendingSet(DbCursor* cursor, int32_t column, StringRecord* value,
                        int32_t type) noexcept {
  // A write outside an edit is dropped but still returns true; false is kept for running out of
  // memory, which the caller reports.
  if (!cursor || !cursor->editing) return true;
  if (DbPendingEdit* edit = DbCursorPendingFind(cursor, column)) {
    // The new value is retained before the old one is released: if both are the same record, the
    // other order could free it in between.
    StringRetainRecord(value);
    StringRelease(std::exchange(edit->value, value));
    edit->type = type;
    return true;
  }
  auto* edit = static_cast<DbPendingEdit*>(RtAlloc(sizeof(DbPendingEdit)));
  if (!edit) return false;
  StringRetainRecord(value);
  *edit = DbPendingEdit{cursor->pending, column, value, type};
  cursor->pending = edit;
  return true;
}

RT_ENTRY RuntimeObject* DbRowBuilderNew() noexcept { return NewOf(&DatabaseRecordDescriptor); }

RT_ENTRY void DbRowBuilderSet(RuntimeObject* object, StringRecord** name, StringRecord** value,
                              int32_t type) noexcept {
  RuntimeClass* cls = DatabaseRecordDescriptor.linkedClass;
  if (!object || !cls || !ObjectIsA(object, cls)) {
    RT_CHECK_FAILED("A row value was set on no row builder");
    return;
  }
  auto* builder = reinterpret_cast<DbRowBuilder*>(object);
  StringRecord* key = name ? *name : nullptr;
  StringRecord* text = value ? *value : nullptr;
  // An existing name keeps its place in the list and only its value and type change. A new name
  // goes to the front, so setting a then b lists b first.
  for (DbValueNode* node = builder->first; node; node = node->next) {
    StringRecord* nodeName = node->name;
    if (StringCompare(&nodeName, &key) != 0) continue;
    StringRetainRecord(text);
    StringRelease(std::exchange(node->value, text));
    node->type = type;
    return;
  }
  auto* node = static_cast<DbValueNode*>(RtAlloc(sizeof(DbValueNode)));
  if (!node) {
    RT_CHECK_FAILED("Out of memory for a row value");
    return;
  }
  StringRetainRecord(key);
  StringRetainRecord(text);
  *node = DbValueNode{builder->first, key, text, type};
  builder->first = node;
}

// Adds at the end without looking for an equal name, so appending a then b lists a first and
// duplicates stay. It walks the whole list each time; the pointer to the link makes an empty list
// no special case.
bool DbRowBuilderAppend(DbRowBuilder* builder, StringRecord* name, StringRecord* value,
                        int32_t type) noexcept {
  auto* node = static_cast<DbValueNode*>(RtAlloc(sizeof(DbValueNode)));
  if (!node) return false;
  StringRetainRecord(name);
  StringRetainRecord(value);
  *node = DbValueNode{nullptr, name, value, type};
  DbValueNode** tail = &builder->first;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return true;
}
