// Database connections and cursors over engine plug-ins, the process-wide
// registry that closes them at exit, and the statements the library builds
// for engines that leave out their row entries.
//
// Objects: a connection ("Database"), a cursor ("RecordSet"), a field
// ("DatabaseField") and a row builder ("DatabaseRecord"); their fields sit
// right after the object header at fixed offsets, because compiled code and
// engine plug-ins read them.
#pragma once

#include <cstddef>
#include <new>

#include "core/base/memory.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/startup/exit_cleanup.h"
#include "core/strings/string_record.h"
#include "databases/database_interface.h"

class StringHashTable;

static_assert(sizeof(DbPendingEdit) == 16);
static_assert(offsetof(DbPendingEdit, column) == 4);
static_assert(offsetof(DbPendingEdit, value) == 8);
static_assert(offsetof(DbPendingEdit, type) == 12);
static_assert(sizeof(DbValueNode) == 16);
static_assert(offsetof(DbValueNode, name) == 4);
static_assert(offsetof(DbValueNode, value) == 8);
static_assert(offsetof(DbValueNode, type) == 12);
static_assert(sizeof(DbEditItem) == 24);
static_assert(offsetof(DbEditItem, first) == 4);
static_assert(offsetof(DbEditItem, firstLength) == 8);
static_assert(offsetof(DbEditItem, second) == 12);
static_assert(offsetof(DbEditItem, secondLength) == 16);
static_assert(offsetof(DbEditItem, value) == 20);

static_assert(offsetof(DbEngineConnectionTable, close) == 0x08);
static_assert(offsetof(DbEngineConnectionTable, queryA) == 0x0C);
static_assert(offsetof(DbEngineConnectionTable, openTable) == 0x10);
static_assert(offsetof(DbEngineConnectionTable, select) == 0x14);
static_assert(offsetof(DbEngineConnectionTable, execute) == 0x18);
static_assert(offsetof(DbEngineConnectionTable, selectBound) == 0x1C);
static_assert(offsetof(DbEngineConnectionTable, insertRow) == 0x20);
static_assert(offsetof(DbEngineConnectionTable, dataWord) == 0x24);
static_assert(offsetof(DbEngineConnectionTable, updateRows) == 0x28);
static_assert(offsetof(DbEngineConnectionTable, queryC) == 0x30);
static_assert(offsetof(DbEngineConnectionTable, errorCode) == 0x34);
static_assert(offsetof(DbEngineConnectionTable, errorText) == 0x38);
static_assert(offsetof(DbEngineConnectionTable, commit) == 0x3C);
static_assert(offsetof(DbEngineConnectionTable, rollback) == 0x40);
static_assert(offsetof(DbEngineConnectionTable, queryD) == 0x64);
static_assert(sizeof(DbEngineConnectionTable) == 0x68);

static_assert(offsetof(DbEngineCursorTable, close) == 0x08);
static_assert(offsetof(DbEngineCursorTable, columnCount) == 0x0C);
static_assert(offsetof(DbEngineCursorTable, columnName) == 0x10);
static_assert(offsetof(DbEngineCursorTable, rowCount) == 0x14);
static_assert(offsetof(DbEngineCursorTable, columnValue) == 0x18);
static_assert(offsetof(DbEngineCursorTable, releaseValue) == 0x1C);
static_assert(offsetof(DbEngineCursorTable, next) == 0x20);
static_assert(offsetof(DbEngineCursorTable, deleteRow) == 0x24);
static_assert(offsetof(DbEngineCursorTable, columnIdentity) == 0x2C);
static_assert(offsetof(DbEngineCursorTable, update) == 0x30);
static_assert(offsetof(DbEngineCursorTable, beginEdit) == 0x34);
static_assert(offsetof(DbEngineCursorTable, previous) == 0x38);
static_assert(offsetof(DbEngineCursorTable, first) == 0x3C);
static_assert(offsetof(DbEngineCursorTable, last) == 0x40);
static_assert(offsetof(DbEngineCursorTable, moveTo) == 0x44);
static_assert(offsetof(DbEngineCursorTable, atBeginning) == 0x48);
static_assert(offsetof(DbEngineCursorTable, atEnd) == 0x4C);
static_assert(sizeof(DbEngineCursorTable) == 0x50);

struct DbConnection {
  RuntimeObject header;
  DbEngineHandle handle;  // 0 = none
  const DbEngineConnectionTable* table;
  // The reconnect recipe DbConnectionEnsure uses (read only here).
  StringRecord* engineName;
  const void* openBlock;
  int32_t openBlockSize;
  int32_t errorCode;       // 0 = none
  StringRecord* errorText;
  StringRecord* texts[4];  // stored and returned only
  uint8_t connected;
  uint8_t reserved[3];
};
static_assert(offsetof(DbConnection, handle) == 24);
static_assert(offsetof(DbConnection, table) == 28);
static_assert(offsetof(DbConnection, engineName) == 32);
static_assert(offsetof(DbConnection, openBlock) == 36);
static_assert(offsetof(DbConnection, openBlockSize) == 40);
static_assert(offsetof(DbConnection, errorCode) == 44);
static_assert(offsetof(DbConnection, errorText) == 48);
static_assert(offsetof(DbConnection, texts) == 52);
static_assert(offsetof(DbConnection, connected) == 68);
static_assert(sizeof(DbConnection) == 72);

struct DbCursor {
  RuntimeObject header;
  DbEngineHandle handle;     // 0 = closed
  int32_t rowCounter;        // move-next steps taken; 1 after wrapping
  DbConnection* connection;  // one reference; null for engine-made cursors
  const DbEngineCursorTable* table;
  uint8_t atEnd;
  uint8_t atBeginning;
  uint8_t editing;
  uint8_t reserved;
  DbPendingEdit* pending;
  StringRecord* statement;
  StringHashTable* columnNames;  // made by the first lookup by name
};
static_assert(offsetof(DbCursor, handle) == 24);
static_assert(offsetof(DbCursor, rowCounter) == 28);
static_assert(offsetof(DbCursor, connection) == 32);
static_assert(offsetof(DbCursor, table) == 36);
static_assert(offsetof(DbCursor, atEnd) == 40);
static_assert(offsetof(DbCursor, atBeginning) == 41);
static_assert(offsetof(DbCursor, editing) == 42);
static_assert(offsetof(DbCursor, pending) == 44);
static_assert(offsetof(DbCursor, statement) == 48);
static_assert(offsetof(DbCursor, columnNames) == 52);
static_assert(sizeof(DbCursor) == 56);

struct DbField {
  RuntimeObject header;
  DbCursor* cursor;  // one reference
  int32_t column;    // 0-based
};
static_assert(offsetof(DbField, cursor) == 24);
static_assert(offsetof(DbField, column) == 28);
static_assert(sizeof(DbField) == 32);

struct DbRowBuilder {
  RuntimeObject header;
  DbValueNode* first;  // newest first; nodes, names and values owned
};
static_assert(offsetof(DbRowBuilder, first) == 24);
static_assert(sizeof(DbRowBuilder) == 28);

RT_DECLARE_BUILTIN_CLASS(Database);
RT_DECLARE_BUILTIN_CLASS(RecordSet);
RT_DECLARE_BUILTIN_CLASS(DatabaseField);
RT_DECLARE_BUILTIN_CLASS(DatabaseRecord);

// The class references (the application's classes of those names when it
// brings them).
RT_ENTRY ClassRef* DbConnectionClassRef() noexcept;
RT_ENTRY ClassRef* DbCursorClassRef() noexcept;

// The object as a connection (cursor), or null when it is none.
DbConnection* DbConnectionOf(RuntimeObject* object) noexcept;
DbCursor* DbCursorOf(RuntimeObject* object) noexcept;

// The name a column gets when the engine gives none, before its 1-based number.
constexpr const char* kDbColumnLiteral = "Field";

// The message of the failure every operation of a closed cursor raises.
constexpr const char* kDbCursorClosedMessage = "The cursor is closed";

// ---- Connections ------------------------------------------------------------------
// Statement and name arguments are holders, borrowed. A null connection
// raises NilObjectException and gives the neutral result, except where said.

// Offered to engines. A new connection over the engine's handle and table,
// connected and registered (one reference for the caller); handle 0: nil.
RT_ENTRY DbConnection* DbConnectionWrap(DbEngineHandle handle,
                                        const DbEngineConnectionTable* table) noexcept;
// Engines register their named factories with the plug-in layer above,
// whose install fills this; until then no engine name makes a connection.
using DbEngineFactoryFn = void* (*)(StringRecord** engineName, const void* block, int32_t size);
void DbEngineFactorySet(DbEngineFactoryFn factory) noexcept;

// The connection the engine's named factory makes from (block, size),
// marked connected; nil when no factory has the name or the factory made
// something that is no connection (released, failed check).
RT_ENTRY DbConnection* DbConnectionCreate(StringRecord** engineName, const void* block,
                                          int32_t size) noexcept;
// The connection made from the application's embedded 'DBAS' resource of
// that id by the factory of the engine the resource names, marked
// connected (one reference for the caller); nil when there is no such
// resource, no factory of its engine, or the factory made no connection
// (released, failed check).
RT_ENTRY DbConnection* DbOpenResource(int32_t id) noexcept;
// True when connected with a handle; otherwise reconnects through the
// stored recipe (never with a zero-size block). A null connection: false.
RT_ENTRY RtBool DbConnectionEnsure(DbConnection* connection) noexcept;
// A cursor (one reference for the caller) over the statement's rows; nil
// when not connected, without a select entry, or when it yields none.
RT_ENTRY DbCursor* DbConnectionSelect(DbConnection* connection, StringRecord** statement) noexcept;
// The same with the statement's parameters bound by the engine: each `?`
// outside quotes and comments takes the next of `values` (borrowed, in
// statement order). Nil as above, and also when the engine offers no
// bound select (the caller then has no way that keeps values out of the
// statement's text).
RT_ENTRY DbCursor* DbConnectionSelectBound(DbConnection* connection, StringRecord** statement,
                                           DbValueNode* values) noexcept;
// Whether the engine offers the bound select (false for null).
bool DbConnectionBindsParameters(DbConnection* connection) noexcept;
// Runs the statement; false when not connected or without an execute entry.
RT_ENTRY RtBool DbConnectionExecute(DbConnection* connection, StringRecord** statement) noexcept;
// Through the engine's entry, else the fixed statement through execute.
// Nothing unless connected with a handle; neither ensures nor clears the
// error code.
RT_ENTRY void DbConnectionCommit(DbConnection* connection) noexcept;
RT_ENTRY void DbConnectionRollback(DbConnection* connection) noexcept;
// Inserts the builder's values as a row of `table`: the engine's entry, or
// an INSERT statement. Nothing when the connection cannot be ensured.
RT_ENTRY void DbConnectionInsertRow(DbConnection* connection, StringRecord** table,
                                    RuntimeObject* rowBuilder) noexcept;
// Writes edit items (borrowed): the engine's entry (its result), or one
// UPDATE statement per table and row (0).
RT_ENTRY int32_t DbConnectionUpdateRow(DbConnection* connection, DbEditItem* items) noexcept;
// A cursor over the table's rows; nil when not connected or no entry.
RT_ENTRY DbCursor* DbConnectionOpenTable(DbConnection* connection, StringRecord** table) noexcept;
// The engine's queries, passed through; 0 when not connected or no entry.
// Query D does not reconnect.
RT_ENTRY uint32_t DbConnectionQueryA(DbConnection* connection) noexcept;
RT_ENTRY uint32_t DbConnectionQueryC(DbConnection* connection, uint32_t word) noexcept;
RT_ENTRY uint32_t DbConnectionQueryD(DbConnection* connection, uint32_t word) noexcept;
// The stored error first (code nonzero), then the engine's (asked only while
// connected). The text carries one reference for the caller, or is nil.
RT_ENTRY RtBool DbConnectionHasError(DbConnection* connection) noexcept;
RT_ENTRY int32_t DbConnectionErrorCode(DbConnection* connection) noexcept;
RT_ENTRY StringRecord* DbConnectionErrorText(DbConnection* connection) noexcept;
// Offered to engines: stores the code and an ASCII copy of the text (null:
// nil). A null connection is a failed check.
RT_ENTRY void DbConnectionSetError(DbConnection* connection, int32_t code,
                                   const char* text) noexcept;
// The four stored texts: (connection, ignored word) -> the text with one
// reference for the caller; setters retain the new text.
RT_ENTRY StringRecord* DbConnectionText1Get(DbConnection* connection, uint32_t) noexcept;
RT_ENTRY StringRecord* DbConnectionText2Get(DbConnection* connection, uint32_t) noexcept;
RT_ENTRY StringRecord* DbConnectionText3Get(DbConnection* connection, uint32_t) noexcept;
RT_ENTRY StringRecord* DbConnectionText4Get(DbConnection* connection, uint32_t) noexcept;
RT_ENTRY void DbConnectionText1Set(DbConnection* connection, uint32_t, StringRecord** text) noexcept;
RT_ENTRY void DbConnectionText2Set(DbConnection* connection, uint32_t, StringRecord** text) noexcept;
RT_ENTRY void DbConnectionText3Set(DbConnection* connection, uint32_t, StringRecord** text) noexcept;
RT_ENTRY void DbConnectionText4Set(DbConnection* connection, uint32_t, StringRecord** text) noexcept;
// Closes the connection's cursors and the engine connection, once: the
// engine's close entry is called only while connected, and the handle is
// dropped. Closing again, or destroying afterwards, reaches the engine no
// more. A null connection: nothing.
RT_ENTRY void DbConnectionClose(DbConnection* connection) noexcept;

// ---- Cursors ----------------------------------------------------------------------
// Every operation of a closed cursor raises OperationFailedException
// (kDbCursorClosedMessage, number 0) and gives the neutral result named; a
// null cursor raises NilObjectException.

// Offered to engines. A new open cursor on its first row (row counter 1,
// at-beginning equal to at-end), registered; handle 0: nil.
RT_ENTRY DbCursor* DbCursorWrap(DbEngineHandle handle, const DbEngineCursorTable* table) noexcept;
// The engine's answer when it offers one (cached), else the cached flag.
// Closed: true.
RT_ENTRY RtBool DbCursorIsEOF(DbCursor* cursor) noexcept;
RT_ENTRY RtBool DbCursorIsBOF(DbCursor* cursor) noexcept;
// Moves drop the pending edits; move-to (-1 for a row below 0 or without
// the entry) leaves edits and flags alone.
RT_ENTRY void DbCursorMoveNext(DbCursor* cursor) noexcept;
RT_ENTRY void DbCursorMovePrevious(DbCursor* cursor) noexcept;
RT_ENTRY void DbCursorMoveFirst(DbCursor* cursor) noexcept;
RT_ENTRY void DbCursorMoveLast(DbCursor* cursor) noexcept;
RT_ENTRY int32_t DbCursorMoveTo(DbCursor* cursor, int32_t row) noexcept;
// Deletes the current row; nothing at the end.
RT_ENTRY void DbCursorDelete(DbCursor* cursor) noexcept;
// -1 without the entry.
RT_ENTRY int32_t DbCursorRowCount(DbCursor* cursor) noexcept;
// 0 without the entry; a cursor without a table is a failed check (0).
RT_ENTRY int32_t DbCursorColumnCount(DbCursor* cursor) noexcept;
// A new field (one reference) of column n (1-based); nil out of range or
// without the column-count entry.
RT_ENTRY DbField* DbCursorFieldByIndex(DbCursor* cursor, int32_t n) noexcept;
// A new field of the column of that name (ASCII letter case ignored; an
// engine without names names column i "Field" + i, from 1); nil on a miss.
RT_ENTRY DbField* DbCursorFieldByName(DbCursor* cursor, StringRecord** name) noexcept;
// The engine's two identities of column n (1-based); false without the
// entry or when it gives none.
RT_ENTRY RtBool DbCursorColumnIdentity(DbCursor* cursor, int32_t n, const uint8_t** first,
                                       int32_t* firstLength, const uint8_t** second,
                                       int32_t* secondLength) noexcept;
RT_ENTRY void DbCursorEdit(DbCursor* cursor) noexcept;
// Writes the pending edits: the engine's update entry (its result; the
// edits stay readable until the next move), or through the connection's
// row update by column identity (0). Not editing or nothing pending: 0.
RT_ENTRY int32_t DbCursorUpdate(DbCursor* cursor) noexcept;
// Drops the pending edits and, while open, unregisters the cursor and
// closes the engine cursor once. Closing again only repeats the clean-up.
RT_ENTRY void DbCursorClose(DbCursor* cursor) noexcept;

// The pending edit of a column, or null (what field reads consult first).
DbPendingEdit* DbCursorPendingFind(DbCursor* cursor, int32_t column) noexcept;
// Stores a pending edit while editing (nothing otherwise): the value is
// retained; an edit of the same column is replaced. False when memory is
// short.
bool DbCursorPendingSet(DbCursor* cursor, int32_t column, StringRecord* value,
                        int32_t type) noexcept;

// ---- Fields and row builders (the least the cursor and the inserts need) ----------

// A new field of the cursor's 0-based column (the cursor retained).
DbField* DbFieldNew(DbCursor* cursor, int32_t column) noexcept;
// A new empty row builder (one reference for the caller).
RT_ENTRY RuntimeObject* DbRowBuilderNew() noexcept;
// Sets the named column (letter case ignored) to the value and type; a new
// name is prepended. Name and value are borrowed holders; a null value is
// the SQL null. A null or non-builder object is a failed check.
RT_ENTRY void DbRowBuilderSet(RuntimeObject* builder, StringRecord** name, StringRecord** value,
                              int32_t type) noexcept;

// ---- Plug-in objects ---------------------------------------------------------------

// Offered to plug-ins: makes a plug-in's own connection object (a subclass
// of the connection class) live: stores the engine's handle and table,
// marks it connected and registers it, so it is closed at exit. An object
// that is no connection is a failed check and left alone.
RT_ENTRY void PluginDbObjectRegister(RuntimeObject* object, const DbEngineConnectionTable* engine,
                                     DbEngineHandle handle) noexcept;

// ---- Registry ----------------------------------------------------------------------

struct DbRegistryNode {
  DbRegistryNode* next;
  RuntimeObject* object;  // no reference
};
static_assert(sizeof(DbRegistryNode) == 8);

// Every open cursor and connected connection, so that the exit clean-up
// closes them (cursors first) and a closing connection finds its cursors.
class DbRegistry final : public ExitCleanupNode {
 public:
  DbRegistry() noexcept;
  // Registries live until the exit clean-up ends them.
  RT_HEAP_ALLOCATED_KEPT
  // Closes everything listed, leaves the list of registries and, when it is
  // the global one, clears the global pointer.
  ~DbRegistry() override;

  DbRegistry* nextRegistry = nullptr;
  DbRegistryNode* connections = nullptr;
  DbRegistryNode* cursors = nullptr;
};
static_assert(sizeof(DbRegistry) == 20);

// The global registry, made on first use (null when memory is short).
RT_ENTRY DbRegistry* DbRegistryGet() noexcept;
// Builds a registry in storage from operator new (the exit clean-up deletes
// it): on the exit-cleanup list and the list of registries, both lists
// empty. Null storage is a failed check.
RT_ENTRY void DbRegistryConstruct(DbRegistry* registry) noexcept;
// Unlink the first node naming the object in any registry; nothing when it
// is not listed.
RT_ENTRY void DbRegistryRemoveCursor(DbCursor* cursor) noexcept;
RT_ENTRY void DbRegistryRemoveConnection(DbConnection* connection) noexcept;
// Closes every listed cursor of the connection.
RT_ENTRY void DbRegistryCloseConnectionCursors(DbConnection* connection) noexcept;
// Closes every listed cursor, then every connected connection (each engine
// close entry once); connections not connected stay listed.
RT_ENTRY void DbRegistryCloseAll(DbRegistry* registry) noexcept;
// Registration (done by the wraps and a reconnect): prepends a node to the
// global registry's list, keeping each object listed once. False (a failed
// check, the object listed nowhere) when memory is short.
bool DbRegistryAddConnection(DbConnection* connection) noexcept;
bool DbRegistryAddCursor(DbCursor* cursor) noexcept;
// Whether the object is listed in any registry (tests).
bool DbRegistryListsConnection(DbConnection* connection) noexcept;
bool DbRegistryListsCursor(DbCursor* cursor) noexcept;

// ---- Statements --------------------------------------------------------------------

// The value as an SQL string literal: quotes around it, every quote inside
// doubled, in UTF-8; nil gives the two quotes. One reference for the caller.
RT_ENTRY StringRecord* DbQuoteValue(StringRecord** text) noexcept;
