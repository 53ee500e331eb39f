/*
 * Keeps each database connection in step with the engine plug-in behind it. A connection gets its
 * handle and table from a wrap, a factory or a plug-in registration, and is listed in the registry
 * before those fields are filled. Statement calls go through DbConnectionEnsure, which can reopen
 * a closed connection in place, and then through the engine's table, where a missing entry gives a
 * neutral result. Cursors made by the selects hold a reference to their connection. Closing works
 * in the reverse order: cursors first, then the registry entry, then the engine's handle.
 */
#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/image/resource_table.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/resources/resource_readers.h"
#include "databases/objects/database.h"

namespace {

// One factory serves the whole process. While it is null, creating by name gives nil, and so does
// every reconnect.
DbEngineFactoryFn g_engineFactory = nullptr;

// The four texts start as empty strings, not null. TextSet can still put a null there later, so
// readers must accept both.
void ConnectionConstruct(void*, RuntimeObject* object) {
  auto* connection = reinterpret_cast<DbConnection*>(object);
  for (StringRecord*& text : connection->texts) text = StringMakeEmpty();
}

// The close comes first because it still needs the handle, the table and the registry entry. The
// strings are released afterwards, each slot being cleared as its reference is given up.
void ConnectionDestruct(void*, RuntimeObject* object) {
  auto* connection = reinterpret_cast<DbConnection*>(object);
  DbConnectionClose(connection);
  for (StringRecord*& text : connection->texts) StringRelease(std::exchange(text, nullptr));
  StringRelease(std::exchange(connection->engineName, nullptr));
  StringRelease(std::exchange(connection->errorText, nullptr));
}

const ClassDescriptorOperations kConnectionOperations = {&ConnectionConstruct, &ConnectionDestruct};

DbConnection* NewConnection() {
  // The mark is taken before the instance is made, so that only an exception raised by this
  // creation counts as its failure, not one already pending.
  const uint32_t mark = RaiseMark();
  RuntimeObject* object = nullptr;
  ClassNewInstance(&DatabaseDescriptor, &object);
  // An out-of-memory stand-in is shared and immortal: never fill it.
  if (!object || RaisedSince(mark)) return nullptr;
  return reinterpret_cast<DbConnection*>(object);
}

// Tests the state without changing it. Callers that must not trigger a reconnect use this instead
// of DbConnectionEnsure: after a close, asking for the error code gives 0 and does not open a new
// engine connection.
bool Live(DbConnection* connection) {
  return connection->table && connection->connected && connection->handle;
}

// A null holder and a holder of null both come out as null, which is then passed on to the engine
// or stored as it is. No reference is added.
StringRecord* HeldText(StringRecord** holder) { return holder ? *holder : nullptr; }

StringRecord* TextGet(DbConnection* connection, int index) {
  if (!connection) {
    RaiseNilObject();
    return nullptr;
  }
  StringRecord* text = connection->texts[index];
  StringRetainRecord(text);
  return text;
}

void TextSet(DbConnection* connection, int index, StringRecord** holder) {
  if (!connection) {
    RaiseNilObject();
    return;
  }
  StringRecord* text = HeldText(holder);
  // Retained before the old text is released: if the same string is set again and the slot held
  // its last reference, releasing first would free it.
  StringRetainRecord(text);
  StringRelease(std::exchange(connection->texts[index], text));
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Database, nullptr, nullptr, sizeof(DbConnection), EmptyPrivateData,
                        &kConnectionOperations);

RT_ENTRY ClassRef* DbConnectionClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Database", nullptr, 0);
}

DbConnection* DbConnectionOf(RuntimeObject* object) noexcept {
  // There is no linked class to compare with until the class has been linked, and then no object
  // counts as a connection.
  RuntimeClass* cls = DatabaseDescriptor.linkedClass;
  if (!object || !cls) return nullptr;
  return ObjectIsA(object, cls) ? reinterpret_cast<DbConnection*>(object) : nullptr;
}

RT_ENTRY DbConnection* DbConnectionWrap(DbEngineHandle handle,
                                        const DbEngineConnectionTable* table) noexcept {
  if (!handle) return nullptr;
  DbConnection* connection = NewConnection();
  if (!connection) return nullptr;
  // Unlisted, it would outlive the exit clean-up with the engine's handle
  // open; nil leaves the handle with the engine, and the release below
  // does not reach it.
  if (!DbRegistryAddConnection(connection)) {
    ObjectRelease(&connection->header);
    return nullptr;
  }
  connection->handle = handle;
  connection->table = table;
  connection->connected = 1;
  return connection;
}

namespace {

// What a named factory made (its one reference), as a connection marked
// connected; null for nothing.
DbConnection* FactoryConnection(RuntimeObject* object) {
  if (!object) return nullptr;
  DbConnection* connection = DbConnectionOf(object);
  if (!connection) {
    // Writing the connection's fields into another kind of object would
    // corrupt it.
    RT_CHECK_FAILED("A database factory made an object that is no connection");
    ObjectRelease(object);
    return nullptr;
  }
  // Only the flag is set here. The handle and table stay as the factory left them.
  connection->connected = 1;
  return connection;
}

}  // namespace

void DbEngineFactorySet(DbEngineFactoryFn factory) noexcept { g_engineFactory = factory; }

RT_ENTRY DbConnection* DbConnectionCreate(StringRecord** engineName, const void* block,
                                          int32_t size) noexcept {
  if (!g_engineFactory) return nullptr;
  return FactoryConnection(static_cast<RuntimeObject*>(g_engineFactory(engineName, block, size)));
}

RT_ENTRY DbConnection* DbOpenResource(int32_t id) noexcept {
  // The object made from the resource passes the same type check as one made by name, so a wrong
  // kind of object is released and gives nil.
  return FactoryConnection(ResourceDatabaseGet(ResourceTableGet(), id));
}

// Reconnecting keeps the caller's object and its identity. The factory makes a second, temporary
// connection whose handle and table are moved into this one, and the temporary object is then
// released. The table is not tested here, so callers check it themselves before using an entry.
RT_ENTRY RtBool DbConnectionEnsure(DbConnection* connection) noexcept {
  if (!connection) return 0;
  if (connection->handle && connection->connected) return 1;
  if (connection->openBlockSize == 0) return 0;
  DbConnection* fresh = DbConnectionCreate(&connection->engineName, connection->openBlock,
                                           connection->openBlockSize);
  if (!fresh) return 0;
  if (!DbRegistryAddConnection(connection)) {
    // It still holds the engine connection, which its release closes.
    ObjectRelease(&fresh->header);
    return 0;
  }
  // The handle must have one owner. With handle and table both cleared in the temporary object,
  // its destructor runs the close, leaves the registry and returns at the null table, so the
  // engine connection just moved stays open.
  connection->handle = std::exchange(fresh->handle, 0);
  connection->table = std::exchange(fresh->table, nullptr);
  connection->connected = 1;
  // Its close finds no engine connection left to close.
  ObjectRelease(&fresh->header);
  return 1;
}

namespace {

// The engine's cursor as the statement's, holding the connection.
DbCursor* AdoptCursor(DbConnection* connection, RuntimeObject* object, StringRecord* text) {
  if (!object) return nullptr;
  DbCursor* cursor = DbCursorOf(object);
  if (!cursor) {
    RT_CHECK_FAILED("A database engine's select gave an object that is no cursor");
    ObjectRelease(object);
    return nullptr;
  }
  StringRetainRecord(text);
  StringRelease(std::exchange(cursor->statement, text));
  // The new references are taken before the old ones are dropped, so a cursor that already holds
  // this statement or this connection does not lose it in between. The reference keeps the
  // connection alive as long as the cursor holds it.
  ObjectRetain(&connection->header);
  if (DbConnection* old = std::exchange(cursor->connection, connection)) ObjectRelease(&old->header);
  return cursor;
}

}  // namespace

RT_ENTRY DbCursor* DbConnectionSelect(DbConnection* connection, StringRecord** statement) noexcept {
  if (!connection) {
    RaiseNilObject();
    return nullptr;
  }
  // Clearing the stored code lets a later error query reach the engine, since a nonzero stored
  // code hides the engine's own. The stored text may stay, as it is read only while the code is
  // nonzero.
  connection->errorCode = 0;
  if (!DbConnectionEnsure(connection)) return nullptr;
  const DbEngineConnectionTable* table = connection->table;
  if (!table || !table->select) {
    // A missing select is reported only for a table whose dataWord is nonzero; with 0 the caller
    // just gets nil.
    if (table && table->dataWord) RT_CHECK_FAILED("The database engine offers no select");
    return nullptr;
  }
  StringRecord* text = HeldText(statement);
  return AdoptCursor(connection, table->select(connection->handle, text), text);
}

// Looks only at the table, which a close leaves in place. A closed connection therefore still
// answers for its engine, while one that never had a table answers false even if it could be
// reconnected.
bool DbConnectionBindsParameters(DbConnection* connection) noexcept {
  return connection && connection->table && connection->table->selectBound;
}

RT_ENTRY DbCursor* DbConnectionSelectBound(DbConnection* connection, StringRecord** statement,
                                           DbValueNode* values) noexcept {
  if (!connection) {
    RaiseNilObject();
    return nullptr;
  }
  connection->errorCode = 0;
  if (!DbConnectionEnsure(connection)) return nullptr;
  const DbEngineConnectionTable* table = connection->table;
  if (!table || !table->selectBound) return nullptr;
  StringRecord* text = HeldText(statement);
  // The cursor keeps the statement with its question marks; the values go to the engine and are
  // not stored here.
  return AdoptCursor(connection, table->selectBound(connection->handle, text, values), text);
}

RT_ENTRY RtBool DbConnectionExecute(DbConnection* connection, StringRecord** statement) noexcept {
  if (!connection) {
    RaiseNilObject();
    return 0;
  }
  connection->errorCode = 0;
  if (!DbConnectionEnsure(connection) || !connection->table || !connection->table->execute)
    return 0;
  // The engine's byte is reduced to 0 or 1, so an answer of 5 is returned as 1.
  return connection->table->execute(connection->handle, HeldText(statement)) ? 1 : 0;
}

RT_ENTRY DbCursor* DbConnectionOpenTable(DbConnection* connection, StringRecord** table) noexcept {
  if (!connection) {
    RaiseNilObject();
    return nullptr;
  }
  // A stored error code is left standing here, unlike in the selects and execute.
  if (!DbConnectionEnsure(connection) || !connection->table || !connection->table->openTable)
    return nullptr;
  auto* object = connection->table->openTable(connection->handle, HeldText(table));
  if (!object) return nullptr;
  DbCursor* cursor = DbCursorOf(object);
  if (!cursor) {
    RT_CHECK_FAILED("A database engine's open table gave an object that is no cursor");
    ObjectRelease(object);
  }
  // The cursor is handed on as the engine made it: neither its statement nor its connection is set
  // here.
  return cursor;
}

RT_ENTRY uint32_t DbConnectionQueryA(DbConnection* connection) noexcept {
  if (!connection) {
    RaiseNilObject();
    return 0;
  }
  if (!DbConnectionEnsure(connection) || !connection->table || !connection->table->queryA) return 0;
  return connection->table->queryA(connection->handle);
}

RT_ENTRY uint32_t DbConnectionQueryC(DbConnection* connection, uint32_t word) noexcept {
  if (!connection) {
    RaiseNilObject();
    return 0;
  }
  if (!DbConnectionEnsure(connection) || !connection->table || !connection->table->queryC) return 0;
  return connection->table->queryC(connection->handle, word);
}

RT_ENTRY uint32_t DbConnectionQueryD(DbConnection* connection, uint32_t word) noexcept {
  if (!connection) {
    RaiseNilObject();
    return 0;
  }
  // A closed connection gives 0 even when it has a recipe to reconnect with.
  if (!Live(connection) || !connection->table->queryD) return 0;
  return connection->table->queryD(connection->handle, word);
}

RT_ENTRY RtBool DbConnectionHasError(DbConnection* connection) noexcept {
  // A null connection raises in the call below and then counts as having no error.
  return DbConnectionErrorCode(connection) != 0 ? 1 : 0;
}

RT_ENTRY int32_t DbConnectionErrorCode(DbConnection* connection) noexcept {
  if (!connection) {
    RaiseNilObject();
    return 0;
  }
  if (connection->errorCode) return connection->errorCode;
  if (!Live(connection) || !connection->table->errorCode) return 0;
  return connection->table->errorCode(connection->handle);
}

RT_ENTRY StringRecord* DbConnectionErrorText(DbConnection* connection) noexcept {
  if (!connection) {
    RaiseNilObject();
    return nullptr;
  }
  if (connection->errorCode) {
    // The stored text stays with the connection, so the caller needs a reference of its own. The
    // engine's text further down already carries one and is not retained again.
    StringRetainRecord(connection->errorText);
    return connection->errorText;
  }
  if (!Live(connection) || !connection->table->errorText) return nullptr;
  return connection->table->errorText(connection->handle);
}

RT_ENTRY void DbConnectionSetError(DbConnection* connection, int32_t code,
                                   const char* text) noexcept {
  if (!connection) {
    RT_CHECK_FAILED("An engine set the error of no connection");
    return;
  }
  // The copy is made before the old text is released, so the text passed in may point into the old
  // one. A code of 0 stores the text but leaves error queries with the engine.
  StringRecord* copy = text ? StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII) : nullptr;
  connection->errorCode = code;
  StringRelease(std::exchange(connection->errorText, copy));
}

// The names count from 1 and the array from 0, so Text1 is texts[0] and Text4 is texts[3]. The
// second argument is ignored.
RT_ENTRY StringRecord* DbConnectionText1Get(DbConnection* c, uint32_t) noexcept { return TextGet(c, 0); }
RT_ENTRY StringRecord* DbConnectionText2Get(DbConnection* c, uint32_t) noexcept { return TextGet(c, 1); }
RT_ENTRY StringRecord* DbConnectionText3Get(DbConnection* c, uint32_t) noexcept { return TextGet(c, 2); }
RT_ENTRY StringRecord* DbConnectionText4Get(DbConnection* c, uint32_t) noexcept { return TextGet(c, 3); }
RT_ENTRY void DbConnectionText1Set(DbConnection* c, uint32_t, StringRecord** t) noexcept { TextSet(c, 0, t); }
RT_ENTRY void DbConnectionText2Set(DbConnection* c, uint32_t, StringRecord** t) noexcept { TextSet(c, 1, t); }
RT_ENTRY void DbConnectionText3Set(DbConnection* c, uint32_t, StringRecord** t) noexcept { TextSet(c, 2, t); }
RT_ENTRY void DbConnectionText4Set(DbConnection* c, uint32_t, StringRecord** t) noexcept { TextSet(c, 3, t); }

RT_ENTRY void DbConnectionClose(DbConnection* connection) noexcept {
  if (!connection || !connection->connected) return;
  // The cursors are closed while the engine connection is still open, because their engine handles
  // were made under it.
  DbRegistryCloseConnectionCursors(connection);
  DbRegistryRemoveConnection(connection);
  if (!connection->table) return;
  // Once closed, the engine's handle is dead: dropping it keeps a second
  // close, the exit clean-up and destruction away from the engine.
  const DbEngineHandle handle = std::exchange(connection->handle, 0);
  if (handle && connection->table->close) connection->table->close(handle);
  connection->connected = 0;
}

RT_ENTRY void PluginDbObjectRegister(RuntimeObject* object, const DbEngineConnectionTable* engine,
                                     DbEngineHandle handle) noexcept {
  DbConnection* connection = DbConnectionOf(object);
  if (!connection) {
    RT_CHECK_FAILED("A plug-in registered an object that is no database connection");
    return;
  }
  // An object that cannot be listed is left as it was (a failed check).
  if (!DbRegistryAddConnection(connection)) return;
  // The fields are written only after the listing succeeded. The registry takes no reference, so
  // the object's lifetime remains with its holders.
  connection->handle = handle;
  connection->table = engine;
  connection->connected = 1;
}
