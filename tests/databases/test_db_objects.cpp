// Connections, cursors and the registry against the scripted engine: the
// cursor's state machine, the closed-cursor failure, the two update paths,
// the connection's life (each engine handle closed once), error precedence
// and the exit-time close of everything still open.
#include <cstring>
#include <functional>

#include "core/exceptions/exception_classes.h"
#include "core/strings/owned_string.h"
#include "databases/objects/database.h"
#include "plugins/lookup/function_lookup.h"
#include "plugins/registration/plugin_registration.h"
#include "tests/databases/fake_engine.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// A factory is a plain function with no context argument, so the current test's engine reaches it
// through this pointer, which SetUp sets anew for each test.
FakeEngine* g_engine = nullptr;
// Counts calls of the scripted factory, refused ones included, so a test can tell a reconnect from
// the reuse of a live connection.
int g_made = 0;

// Accepts only the four bytes "open". The size is tested first, so memcmp never reads a missing or
// shorter block. The handle is one above the usual one, which lets the log tell a reconnected
// handle from the first.
void* ScriptedFactory(const void* data, int32_t size) {
  ++g_made;
  if (size != 4 || std::memcmp(data, "open", 4) != 0) return nullptr;
  return DbConnectionWrap(FakeEngine::kConnection + 1, &g_engine->connection);
}

// Gives a real object of another class, so the refusal has to come from a check of the class and
// not from a null result.
void* WrongFactory(const void*, int32_t) { return DbRowBuilderNew(); }

// Fixture with a fresh scripted engine for each test. The engine logs its calls as text, and the
// tests compare that log to prove which handle was used, in what order and how often.
class Databases : public LeakCheckedTest {
 protected:
  // Factories live for the process (their names too), so they are made
  // before the first test counts records.
  static void SetUpTestSuite() {
    // The suite's set-up can run more than once in a process when tests are repeated; the flag
    // keeps the two names from being registered again.
    static bool registered = false;
    if (registered) return;
    registered = true;
    NamedFactoryRegister("ScriptedEngine", &ScriptedFactory);
    NamedFactoryRegister("NotAnEngine", &WrongFactory);
  }
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_engine = &engine;
    g_made = 0;
  }
  // Wraps a handle directly, without going through a factory, so the connection has no engine name
  // or open block and cannot reconnect once it is closed.
  DbConnection* Connect(DbEngineHandle handle = FakeEngine::kConnection) {
    return DbConnectionWrap(handle, &engine.connection);
  }
  DbCursor* Select(DbConnection* connection, const char* statement = "SELECT 1") {
    Str text(NewAscii(statement));
    return DbConnectionSelect(connection, text.h());
  }
  static void Release(DbConnection* c) { ObjectRelease(c ? &c->header : nullptr); }
  static void Release(DbCursor* c) { ObjectRelease(c ? &c->header : nullptr); }
  static void Release(DbField* f) { ObjectRelease(f ? &f->header : nullptr); }
  // Writes into the cursor's pending list without a field object. Columns count from 0 here,
  // unlike DbCursorFieldByIndex, which counts from 1.
  void Pend(DbCursor* cursor, int32_t column, const char* value) {
    Str text(NewAscii(value));
    ASSERT_TRUE(DbCursorPendingSet(cursor, column, text.get(), 255));
  }

  FakeEngine engine;
};

// ---- The cursor's state machine ------------------------------------------------

struct MoveCase {
  int rows;
  const char* op;
  uint8_t atEnd, atBeginning;
  int32_t counter;
  // Whether an edit made before the move is still pending after it. It does not count for "wrap",
  // where no edit is made.
  bool pendingKept;
  int32_t result;
  // The exact engine calls of the operation, joined by "; ", with the cursor's number after the @.
  // An empty text means that the engine was not called.
  const char* calls;
};

// Each move starts from a freshly wrapped cursor. With one row, wrapping lands on it (counter 1,
// both flags 0); the next move finds no row, so the end flag becomes 1, the beginning flag stays 0
// and the counter still goes to 2.
const MoveCase kMoves[] = {
    // Wrapping makes the first row current: BOF equals EOF, counter 1.
    {0, "wrap", 1, 1, 1, true, 0, "next @0"},
    {1, "wrap", 0, 0, 1, true, 0, "next @0"},
    {3, "wrap", 0, 0, 1, true, 0, "next @0"},
    // Next: EOF from the engine's answer; BOF cleared only on a row.
    {0, "next", 1, 1, 2, false, 0, "next @0"},
    {1, "next", 1, 0, 2, false, 0, "next @0"},
    {3, "next", 0, 0, 2, false, 0, "next @0"},
    // Previous clears EOF and asks the engine for BOF.
    {0, "previous", 0, 1, 1, false, 0, "previous @0; atBeginning @0"},
    {3, "previous", 0, 1, 1, false, 0, "previous @0; atBeginning @0"},
    // First and last clear both flags and recompute neither.
    {0, "first", 0, 0, 1, false, 0, "first @0"},
    {3, "first", 0, 0, 1, false, 0, "first @0"},
    {1, "last", 0, 0, 1, false, 0, "last @0"},
    // Move-to leaves edits and flags alone; a negative row never reaches the engine.
    {0, "moveTo-1", 1, 1, 1, true, -1, ""},
    {3, "moveTo-1", 0, 0, 1, true, -1, ""},
    {1, "moveTo2", 0, 0, 1, true, -1, "moveTo 2 @0"},
    {3, "moveTo2", 0, 0, 1, true, 2, "moveTo 2 @0"},
};

TEST_F(Databases, CursorMovesSetFlagsCounterAndPendingEditsAsTabled) {
  for (const MoveCase& c : kMoves) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + c.op);
    engine.rows = c.rows;
    // The cases share one engine, so its position goes back to before the first row; otherwise the
    // call made by wrapping would start where the last case stopped.
    engine.position = -1;
    engine.log.clear();
    DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
    ASSERT_NE(cursor, nullptr);
    std::string op = c.op;
    int32_t result = 0;
    if (op != "wrap") {
      cursor->editing = 1;
      Pend(cursor, 1, "pending");
      // Wrapping has already logged a "next @0". Without this second clearing, that call would
      // stand before those of the operation under test.
      engine.log.clear();
      if (op == "next") DbCursorMoveNext(cursor);
      if (op == "previous") DbCursorMovePrevious(cursor);
      if (op == "first") DbCursorMoveFirst(cursor);
      if (op == "last") DbCursorMoveLast(cursor);
      if (op == "moveTo-1") result = DbCursorMoveTo(cursor, -1);
      if (op == "moveTo2") result = DbCursorMoveTo(cursor, 2);
    }
    EXPECT_EQ(cursor->atEnd, c.atEnd);
    EXPECT_EQ(cursor->atBeginning, c.atBeginning);
    EXPECT_EQ(cursor->rowCounter, c.counter);
    EXPECT_EQ(DbCursorPendingFind(cursor, 1) != nullptr, op == "wrap" ? false : c.pendingKept);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(engine.Joined(), c.calls);
    DbCursorClose(cursor);
    Release(cursor);
  }
}

TEST_F(Databases, AnEngineWithoutNextIsAtTheEndAfterEveryMoveNext) {
  // Both entries must be gone before the wrap, because wrapping itself moves to the first row.
  engine.cursor.next = nullptr;
  engine.cursor.atEnd = nullptr;
  DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  EXPECT_TRUE(cursor->atEnd && cursor->atBeginning);
  // Moving to the first row clears both flags, so the end flag seen below must have been set by
  // MoveNext and is not left over from wrapping.
  DbCursorMoveFirst(cursor);
  DbCursorMoveNext(cursor);
  EXPECT_TRUE(DbCursorIsEOF(cursor));
  EXPECT_EQ(cursor->rowCounter, 2);
  Release(cursor);
}

TEST_F(Databases, EveryOperationOfAClosedCursorRaisesAndGivesItsNeutralValue) {
  DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  DbCursorClose(cursor);
  engine.log.clear();
  Str name(NewAscii("id"));
  const uint8_t* p = nullptr;
  int32_t n = 0;
  // The operations return bools, counts and pointers; widening them all to int64_t lets one loop
  // compare them with their neutral values, nil becoming 0.
  struct Row {
    const char* op;
    std::function<int64_t()> call;
    int64_t neutral;
  };
  const Row rows[] = {
      {"IsEOF", [&] { return DbCursorIsEOF(cursor); }, 1},
      {"IsBOF", [&] { return DbCursorIsBOF(cursor); }, 1},
      {"MoveNext", [&] { DbCursorMoveNext(cursor); return 0; }, 0},
      {"MovePrevious", [&] { DbCursorMovePrevious(cursor); return 0; }, 0},
      {"MoveFirst", [&] { DbCursorMoveFirst(cursor); return 0; }, 0},
      {"MoveLast", [&] { DbCursorMoveLast(cursor); return 0; }, 0},
      {"MoveTo", [&] { return DbCursorMoveTo(cursor, 0); }, -1},
      {"Delete", [&] { DbCursorDelete(cursor); return 0; }, 0},
      {"RowCount", [&] { return DbCursorRowCount(cursor); }, -1},
      {"ColumnCount", [&] { return DbCursorColumnCount(cursor); }, 0},
      {"FieldByIndex", [&] { return int64_t(intptr_t(DbCursorFieldByIndex(cursor, 1))); }, 0},
      {"FieldByName", [&] { return int64_t(intptr_t(DbCursorFieldByName(cursor, name.h()))); }, 0},
      {"ColumnIdentity", [&] { return DbCursorColumnIdentity(cursor, 1, &p, &n, &p, &n); }, 0},
      {"Edit", [&] { DbCursorEdit(cursor); return 0; }, 0},
      {"Update", [&] { return DbCursorUpdate(cursor); }, 0},
  };
  for (const Row& row : rows) {
    // A new capture for each row ties the count of exactly one raise to that operation, so a
    // double raise cannot hide behind a silent one.
    RaiseCapture raises;
    EXPECT_EQ(row.call(), row.neutral) << row.op;
    EXPECT_EQ(raises.count(), 1u) << row.op;
    EXPECT_EQ(raises.lastClassName(), "OperationFailedException") << row.op;
    EXPECT_EQ(BytesOf(ExceptionMessage(raises.last())), kDbCursorClosedMessage) << row.op;
    EXPECT_EQ(ExceptionErrorNumber(raises.last()), 0) << row.op;
  }
  EXPECT_EQ(engine.Joined(), "") << "a dead handle never reaches the engine";
  // Closing again is not in the table because it is allowed: it does nothing to a cursor already
  // closed.
  DbCursorClose(cursor);
  Release(cursor);
}

TEST_F(Databases, FieldsByIndexAndByNameFindTheirColumns) {
  DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  // Indexes run from 1 to the number of columns, here 2, so 0 and 3 are the nearest misses on
  // either side. Index 2 then gives column 1, counted from 0.
  EXPECT_EQ(DbCursorFieldByIndex(cursor, 0), nullptr);
  EXPECT_EQ(DbCursorFieldByIndex(cursor, 3), nullptr);
  DbField* second = DbCursorFieldByIndex(cursor, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->column, 1);
  EXPECT_EQ(second->cursor, cursor);
  Str upper(NewAscii("NAME")), missing(NewAscii("nope"));
  DbField* byName = DbCursorFieldByName(cursor, upper.h());
  ASSERT_NE(byName, nullptr) << "names match without regard to letter case";
  EXPECT_EQ(byName->column, 1);
  EXPECT_EQ(DbCursorFieldByName(cursor, missing.h()), nullptr);
  Release(second);
  Release(byName);
  Release(cursor);

  // The entry is removed only after the first cursor is gone, and a new cursor is wrapped, because
  // a cursor keeps the names it has once read.
  engine.cursor.columnName = nullptr;
  cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  Str literal(NewAscii("field1"));
  DbField* first = DbCursorFieldByName(cursor, literal.h());
  ASSERT_NE(first, nullptr) << "unnamed columns are the column literal and their number";
  EXPECT_EQ(first->column, 0);
  Release(first);
  Release(cursor);
}

// ---- Updating a row ------------------------------------------------------------

TEST_F(Databases, UpdateThroughTheEngineKeepsPendingValuesUntilTheNextMove) {
  DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  // Three cases in turn: no edit begun, an edit with nothing pending, and an edit with values. The
  // first two give 0, and the second still ends the editing state without calling the engine.
  EXPECT_EQ(DbCursorUpdate(cursor), 0) << "not editing";
  DbCursorEdit(cursor);
  engine.log.clear();
  EXPECT_EQ(DbCursorUpdate(cursor), 0) << "nothing pending";
  EXPECT_EQ(cursor->editing, 0);
  EXPECT_EQ(engine.Joined(), "");

  DbCursorEdit(cursor);
  Pend(cursor, 0, "a");
  Pend(cursor, 1, "b");
  Pend(cursor, 0, "c");  // replaces the first edit of column 0
  engine.log.clear();
  EXPECT_EQ(DbCursorUpdate(cursor), 7) << "the engine's result passes through";
  // Three edits give two items: column 0 appears once, with its later value c, so the engine never
  // gets two values for one column.
  EXPECT_EQ(engine.Joined(), "update 1=b 0=c @0");
  EXPECT_EQ(cursor->editing, 0);
  // A successful update ends editing but does not drop the values; they can still be found until
  // the cursor leaves the row.
  ASSERT_NE(DbCursorPendingFind(cursor, 0), nullptr);
  EXPECT_EQ(BytesOf(DbCursorPendingFind(cursor, 0)->value), "c");
  DbCursorMoveNext(cursor);
  EXPECT_EQ(DbCursorPendingFind(cursor, 0), nullptr);
  Release(cursor);
}

TEST_F(Databases, UpdateWithoutTheEngineEntryRunsOneStatementPerRowOfATable) {
  // Both engine routes for an update have to be absent before the cursor falls back to building
  // statements of its own.
  engine.cursor.update = nullptr;
  engine.connection.updateRows = nullptr;
  // One entry for each column in order: the table and column name joined by "!", then the
  // condition that finds the row. Columns 0 and 1 share both table and condition; column 2 belongs
  // to another table.
  engine.identities = {{"people!id", "rowid = 4"}, {"people!name", "rowid = 4"},
                       {"pets!owner", "rowid = 9"}};
  DbConnection* connection = Connect();
  DbCursor* cursor = Select(connection);
  ASSERT_NE(cursor, nullptr);
  DbCursorEdit(cursor);
  Pend(cursor, 0, "7");
  Pend(cursor, 1, "O'Hara");
  // The quote in this value must be doubled in the statement, so that everything after it stays
  // inside the literal instead of becoming a condition.
  Pend(cursor, 2, "x' WHERE 1=1; --");
  // Drops the select's own statement. The three edits then make two statements, because the two
  // people columns share a row and are set together.
  engine.statements.clear();
  EXPECT_EQ(DbCursorUpdate(cursor), 0);
  // Items run in the reverse order of the pending list (column 0 first).
  EXPECT_EQ(engine.statements,
            (std::vector<std::string>{
                "UPDATE \"pets\" SET \"owner\" = 'x'' WHERE 1=1; --' WHERE rowid = 9",
                "UPDATE \"people\" SET \"id\" = '7', \"name\" = 'O''Hara' WHERE rowid = 4"}));
  Release(cursor);
  DbConnectionClose(connection);
  Release(connection);
}

// ---- Connections ---------------------------------------------------------------

TEST_F(Databases, EachEngineHandleIsClosedOnceWhateverTheOrderOfCloses) {
  DbConnection* connection = Connect();
  DbConnectionClose(connection);
  DbConnectionClose(connection);
  // The connection was wrapped without an engine name or open block, so there is nothing to
  // reconnect with, and the call fails before the statement matters.
  EXPECT_FALSE(DbConnectionExecute(connection, nullptr)) << "no recipe, no reconnect";
  Release(connection);
  EXPECT_EQ(engine.Count("conn.close"), 1);

  engine.log.clear();
  connection = Connect();
  DbCursor* a = Select(connection);
  DbCursor* b = Select(connection);
  // The cursors are closed first, the newest before the older, and the connection last, so no
  // cursor outlives the connection it runs on.
  DbRegistryCloseAll(DbRegistryGet());
  EXPECT_EQ(engine.Joined(), "select SELECT 1; next @0; select SELECT 1; next @1; cur.close @1; "
                             "cur.close @0; conn.close");
  // The registry has already closed everything. The close and the releases that follow must find
  // the handles gone, which the unchanged counts below prove.
  DbConnectionClose(connection);
  Release(a);
  Release(b);
  Release(connection);
  EXPECT_EQ(engine.Count("conn.close"), 1);
  EXPECT_EQ(engine.Count("cur.close"), 2);
}

TEST_F(Databases, AClosedConnectionNeverHandsItsDeadHandleToTheEngine) {
  DbConnection* connection = Connect();
  DbConnectionClose(connection);
  engine.log.clear();
  // A closed connection answers quietly with neutral values, unlike a closed cursor, which raises.
  // The log was cleared first, so even one call with the old handle would show.
  RaiseCapture raises;
  EXPECT_FALSE(DbConnectionHasError(connection));
  EXPECT_EQ(DbConnectionErrorCode(connection), 0);
  EXPECT_EQ(DbConnectionErrorText(connection), nullptr);
  EXPECT_EQ(DbConnectionQueryA(connection), 0u);
  EXPECT_EQ(DbConnectionQueryD(connection, 1), 0u);
  DbConnectionCommit(connection);
  DbConnectionRollback(connection);
  EXPECT_EQ(DbConnectionSelect(connection, nullptr), nullptr);
  EXPECT_EQ(engine.Joined(), "");
  EXPECT_EQ(raises.count(), 0u);
  Release(connection);
}

TEST_F(Databases, EnsureReconnectsThroughTheStoredRecipeOnly) {
  DbConnection* connection = Connect();
  DbConnectionClose(connection);
  engine.log.clear();

  // The recipe is set by hand because Connect stores none. The name is in lower case while the
  // factory was registered as "ScriptedEngine", so the lookup must ignore case. The connection
  // takes over the new string's reference.
  connection->engineName = NewAscii("scriptedengine");
  connection->openBlock = "open";
  connection->openBlockSize = 4;
  Str statement(NewAscii("DELETE FROM t"));
  EXPECT_TRUE(DbConnectionExecute(connection, statement.h()));
  EXPECT_EQ(g_made, 1);
  // The connection object stays the same but now carries the factory's handle, which the log shows
  // as #257.
  EXPECT_EQ(connection->handle, FakeEngine::kConnection + 1);
  EXPECT_TRUE(connection->connected);
  EXPECT_TRUE(DbRegistryListsConnection(connection));
  EXPECT_TRUE(DbConnectionExecute(connection, statement.h()));
  EXPECT_EQ(g_made, 1) << "a live connection is not made again";
  EXPECT_EQ(engine.Joined(), "execute DELETE FROM t #257; execute DELETE FROM t #257")
      << "the factory's own object gives its handle away and never closes it";
  DbConnectionClose(connection);
  EXPECT_EQ(engine.Joined(),
            "execute DELETE FROM t #257; execute DELETE FROM t #257; conn.close #257");

  // The new text is also four bytes long, so the stored size still fits and the factory refuses it
  // for its content. With no handle gained, releasing the connection is enough.
  connection->openBlock = "shut";
  EXPECT_FALSE(DbConnectionEnsure(connection)) << "the factory made nothing";
  Release(connection);
}

TEST_F(Databases, CreateRefusesAnObjectThatIsNoConnection) {
  Str name(NewAscii("NotAnEngine"));
  // The factory did make an object, so Create must release it as well as give nil; this fixture
  // would count it as a leak otherwise.
  EXPECT_EQ(DbConnectionCreate(name.h(), nullptr, 0), nullptr);
  ExpectChecks(1);
}

TEST_F(Databases, TheStoredErrorComesBeforeTheEngines) {
  struct Case {
    int32_t stored;
    int32_t engine;
    bool hasError;
    int32_t code;
    const char* text;
  };
  // A stored code of 0 means no stored error, even though a text is set with it: the first two
  // cases still give the engine's text. In the third both sides have an error and the stored 3
  // wins over 12.
  const Case cases[] = {
      {0, 0, false, 0, "engine"},
      {0, 12, true, 12, "engine"},
      {3, 12, true, 3, "stored"},
      {3, 0, true, 3, "stored"},
  };
  DbConnection* connection = Connect();
  for (const Case& c : cases) {
    engine.engineError = c.engine;
    DbConnectionSetError(connection, c.stored, "stored");
    EXPECT_EQ(bool(DbConnectionHasError(connection)), c.hasError);
    EXPECT_EQ(DbConnectionErrorCode(connection), c.code);
    EXPECT_EQ(Take(DbConnectionErrorText(connection)), c.text);
  }
  // Sets a stored error with no text and then runs a statement, so that an old failure is not
  // mistaken for the result of the new one.
  Str statement(NewAscii("x"));
  DbConnectionSetError(connection, 3, nullptr);
  DbConnectionExecute(connection, statement.h());
  EXPECT_EQ(connection->errorCode, 0) << "execute clears the stored error";
  DbConnectionClose(connection);
  Release(connection);
}

TEST_F(Databases, SelectWithoutTheEntryGivesNilAndReportsOnlyWhenTheWordIsSet) {
  engine.connection.select = nullptr;
  DbConnection* connection = Connect();
  EXPECT_EQ(Select(connection), nullptr);
  // The single check expected below covers both selects: the first, with the word at 0, must have
  // added none.
  engine.connection.dataWord = 1;
  EXPECT_EQ(Select(connection), nullptr);
  ExpectChecks(1);
  DbConnectionClose(connection);
  Release(connection);
}

TEST_F(Databases, TextPropertiesStoreAndReturnTheirTexts) {
  DbConnection* connection = Connect();
  EXPECT_EQ(Take(DbConnectionText3Get(connection, 0)), "");
  Str text(NewAscii("host"));
  DbConnectionText3Set(connection, 0, text.h());
  EXPECT_EQ(Take(DbConnectionText3Get(connection, 0)), "host");
  // A text set through Text3 must not appear through Text1, though both use index 0.
  EXPECT_EQ(Take(DbConnectionText1Get(connection, 0)), "");
  DbConnectionClose(connection);
  Release(connection);
}

// ---- The registry --------------------------------------------------------------

TEST_F(Databases, ExitCleanupClosesCursorsThenConnectionsEachOnce) {
  // This connection is closed before the clean-up and has a handle of its own, so a second close
  // of it would stand out in the log as an extra entry.
  DbConnection* early = Connect(FakeEngine::kConnection + 2);
  DbConnectionClose(early);
  DbConnection* connection = Connect();
  DbCursor* a = Select(connection);
  DbCursor* b = Select(connection);
  // The application drops its references; the cursors keep the connection.
  Release(connection);
  Release(early);
  engine.log.clear();
  // Runs by hand the clean-up that otherwise waits for the end of the process. It also deletes the
  // registry, so later closes and releases must manage without it.
  ExitCleanupNodeDelete(DbRegistryGet());
  EXPECT_EQ(engine.Joined(), "cur.close @1; cur.close @0; conn.close");
  EXPECT_FALSE(DbRegistryListsCursor(a));
  // The cursors outlive the registry through the test's references. Releasing them also lets go of
  // the connection, which must not be closed a second time.
  Release(a);
  Release(b);
  EXPECT_EQ(engine.Count("conn.close"), 1);

  DbRegistry* fresh = DbRegistryGet();
  ASSERT_NE(fresh, nullptr) << "a new registry after the old one went";
  connection = Connect();
  EXPECT_TRUE(DbRegistryListsConnection(connection));
  DbConnectionClose(connection);
  Release(connection);
}

TEST_F(Databases, ClosingACursorTwiceLeavesTheRegistryAlone) {
  DbConnection* connection = Connect();
  DbCursor* a = Select(connection);
  DbCursor* b = Select(connection);
  DbCursorClose(a);
  EXPECT_FALSE(DbRegistryListsCursor(a));
  EXPECT_TRUE(DbRegistryListsCursor(b));
  // The second close must not take an entry out of the list again, which could remove or cut off
  // b, the cursor still listed.
  DbCursorClose(a);
  EXPECT_TRUE(DbRegistryListsCursor(b));
  EXPECT_EQ(engine.Count("cur.close"), 1);
  // A closed cursor lets go of its connection, so it no longer keeps that object alive.
  EXPECT_EQ(a->connection, nullptr);
  DbConnectionClose(connection);
  EXPECT_FALSE(DbRegistryListsCursor(b)) << "closing a connection closes its cursors";
  Release(a);
  Release(b);
  Release(connection);
  // One close for a by hand and one for b through its connection; the releases add none.
  EXPECT_EQ(engine.Count("cur.close"), 2);
}

TEST_F(Databases, PluginObjectsRegisterThroughTheLookup) {
  auto reg = reinterpret_cast<void (*)(RuntimeObject*, const DbEngineConnectionTable*, DbEngineHandle)>(
      PluginRuntimeFunctionLookup("PluginDbObjectRegister"));
  // The lookup must give the very function of the library, since the plug-in calls whatever
  // address it gets under this name.
  ASSERT_EQ(reinterpret_cast<void*>(reg), reinterpret_cast<void*>(&PluginDbObjectRegister));
  RuntimeObject* stranger = DbRowBuilderNew();
  // An object of the wrong class must be refused before its memory is treated as a connection; the
  // failed check is the sign of that.
  reg(stranger, &engine.connection, 0x300);
  ExpectChecks(1);
  ObjectRelease(stranger);

  RuntimeObject* object = nullptr;
  // Makes a bare connection object, with no engine behind it. Registering then fills in the handle
  // and table, marks it connected and lists it for the clean-up.
  ClassNewInstance(&DatabaseDescriptor, &object);
  reg(object, &engine.connection, FakeEngine::kConnection);
  auto* connection = reinterpret_cast<DbConnection*>(object);
  EXPECT_EQ(connection->handle, FakeEngine::kConnection);
  EXPECT_EQ(connection->table, &engine.connection);
  EXPECT_TRUE(connection->connected);
  EXPECT_TRUE(DbRegistryListsConnection(connection));
  // Closing through the registry proves that the listing works: the one conn.close in the log
  // comes from here, and the release below adds nothing to close.
  DbRegistryCloseAll(DbRegistryGet());
  EXPECT_EQ(engine.Joined(), "conn.close");
  ObjectRelease(object);
  EXPECT_EQ(PluginRuntimeFunctionLookup(PLUGIN_FN_DB_CURSOR_WRAP),
            reinterpret_cast<void*>(&DbCursorWrap));
}

}  // namespace
