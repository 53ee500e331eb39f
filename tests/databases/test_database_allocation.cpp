// Lack of memory in the databases, driven through the SQL engine plug-in as
// an application drives it: a connection, a cursor, a statement, a field
// value or a snapshot that cannot be made whole gives the neutral result
// (nil, nothing stored, the value as it was) with the failure reported, the
// SQL engine reading the file back on its own; the connection goes on
// working, nothing leaks, and the engine sees each handle closed once.
#include <windows.h>

#include <string>
#include <vector>

#include "core/objects/object.h"
#include "core/strings/utf8_wide.h"
#include "databases/objects/database.h"
#include "databases/objects/db_fields.h"
#include "databases/objects/db_snapshot.h"
#include "plugins/lookup/function_lookup.h"
#include "tests/files/temp_tree.h"
#include "tests/databases/sqlite_fixture.h"
#include "tests/databases/sqlite_plugin.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Taking void* lets the tests release connections, cursors, fields, rows and snapshots through one
// function. The cast holds only for an object that begins with its RuntimeObject header.
void Release(void* object) { ObjectRelease(static_cast<RuntimeObject*>(object)); }

// Fixture for the sweeps: a body gets a number n, hands it to a FailingAllocation that lives only
// for an inner block, and then checks the outcome with memory available again. Connections made
// through Open are closed by TearDown; those a body makes itself are its own to close.
class DatabaseSweep : public AllocationSweepTest {
 protected:
  // The factory's registration lives as long as the process: made here, it
  // is no test's leak.
  static void SetUpTestSuite() { SqlitePlugin::Get(); }

  void SetUp() override {
    AllocationSweepTest::SetUp();
    engine_ = &SqlitePlugin::Get();
    // Open reads path_ when it is called, so a test may point it at another file before opening a
    // second connection.
    path_ = UTF8FromWide(tree_.Path(L"sweep.db"));
  }
  void TearDown() override {
    // Close gives the engine's handle back and Release drops the object, so both are needed. The
    // loop has to come before the two counters are read, or the connections still open would count
    // as leaked handles.
    for (DbConnection* c : connections_) {
      DbConnectionClose(c);
      Release(c);
    }
    EXPECT_EQ(engine_->openHandles(), 0) << "every connection and cursor was closed";
    EXPECT_EQ(engine_->strayCloses(), 0) << "nothing was closed twice";
    AllocationSweepTest::TearDown();
  }

  // Records the connection for TearDown, so a test must not close or release it as well. When none
  // could be made the test is marked failed but goes on, which is why callers still assert on the
  // result.
  DbConnection* Open(uint32_t options = 0) {
    const std::string block = SqliteEngineBlock(options, path_);
    Str name(NewAscii(SQLITE_ENGINE_NAME));
    DbConnection* c = DbConnectionCreate(name.h(), block.data(), int32_t(block.size()));
    EXPECT_NE(c, nullptr);
    if (c) connections_.push_back(c);
    return c;
  }
  static bool Execute(DbConnection* c, const std::string& sql) {
    Str statement(NewUtf8(sql));
    return DbConnectionExecute(c, statement.h()) != 0;
  }
  static DbCursor* Select(DbConnection* c, const std::string& sql) {
    Str statement(NewUtf8(sql));
    return DbConnectionSelect(c, statement.h());
  }
  // Close needs a living object, so the reference goes last. Bodies that repeat a select call this
  // in each pass, which keeps the handle count level between passes.
  static void Done(DbCursor* cursor) {
    DbCursorClose(cursor);
    Release(cursor);
  }
  // Every remaining row of the cursor, each value as its text ("nil").
  static Rows Read(DbCursor* cursor) {
    Rows rows;
    const int32_t columns = DbCursorColumnCount(cursor);
    // There is no move before the first row, because a new cursor already stands on it. The cursor
    // is left at its end, so a second Read of the same cursor would give no rows.
    for (; !DbCursorIsEOF(cursor); DbCursorMoveNext(cursor)) {
      std::vector<std::string> row;
      for (int32_t i = 1; i <= columns; ++i) {
        DbField* field = DbCursorFieldByIndex(cursor, i);
        StringRecord* text = field ? DbFieldValueText(field) : nullptr;
        // A field that could not be made and a field holding null both come out as "nil";
        // comparing with the expected rows catches the first where a value was due.
        row.push_back(text ? Take(text) : "nil");
        if (field) Release(field);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Reads through a separate read-only connection of the SQL engine, so it shows what has reached
  // the file and not what the plug-in's connection believes it wrote.
  Rows Stored(const std::string& sql) const { return NativeRows(path_, sql); }
  // A run that gave the neutral result must have said why: a failed check,
  // a raise or the engine's error.
  bool Reported(DbConnection* c, const RaiseCapture& raised) const {
    // One of the three signs is enough. The last one asks the connection, so c must not be nil;
    // the test of connections therefore checks the first two by itself.
    return checksInRun() > 0 || raised.count() > 0 || DbConnectionHasError(c);
  }
  // No raise at all passes, since a failure may be reported in another way. A null exception or
  // one without a class compares as an empty name and fails.
  static void ExpectOnlyOutOfMemory(const RaiseCapture& raised) {
    for (RuntimeObject* e : raised.all())
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
  }

  SqlitePlugin* engine_ = nullptr;
  TempTree tree_;
  std::string path_;
  std::vector<DbConnection*> connections_;
};

// The option word itself is the index: 0 picks the first text and SQLITE_ENGINE_NO_ROW_ENTRIES the
// second, so this works only while that flag is 1.
const char* const kOptions[] = {"the engine's row entries", "the library's statements"};

TEST_F(DatabaseSweep, AConnectionIsListedAndWorksOrIsNil) {
  const std::string block = SqliteEngineBlock(0, path_);
  Str name(NewAscii(SQLITE_ENGINE_NAME));
  Sweep("a connection", [&](int32_t n) {
    RaiseCapture raised;
    DbConnection* c;
    {
      // The failing allocation ends with this block. If it lived on, the checks and the clean-up
      // below could run out of memory themselves and blame the connection.
      FailingAllocation fail(n);
      c = DbConnectionCreate(name.h(), block.data(), int32_t(block.size()));
    }
    ExpectOnlyOutOfMemory(raised);
    if (!c) {
      EXPECT_TRUE(checksInRun() > 0 || raised.count() > 0) << "a nil connection is reported";
      // No other connection is open in this test, so the count must be exactly zero. A handle
      // opened before the failure and then forgotten would show here, in the pass that caused it.
      EXPECT_EQ(engine_->openHandles(), 0) << "the engine's connection is closed";
      return;
    }
    EXPECT_TRUE(DbRegistryListsConnection(c)) << "the exit clean-up would not close it";
    // The passes share one file, so the table may be there from an earlier one; without IF NOT
    // EXISTS the second connection that succeeds would fail here.
    EXPECT_TRUE(Execute(c, "CREATE TABLE IF NOT EXISTS t (a)"));
    DbConnectionClose(c);
    Release(c);
  });
}

TEST_F(DatabaseSweep, ACursorHoldsEveryRowOrIsNil) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Execute(c, "CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
  const Rows all = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
  // The connection may hold handles of its own, so the passes compare with this count and not with
  // zero.
  const int32_t handles = engine_->openHandles();
  Sweep("a select", [&](int32_t n) {
    RaiseCapture raised;
    Str sql(NewAscii("SELECT a, b FROM t ORDER BY a"));
    DbCursor* cursor;
    {
      FailingAllocation fail(n);
      cursor = DbConnectionSelect(c, sql.h());
    }
    ExpectOnlyOutOfMemory(raised);
    if (!cursor) {
      EXPECT_TRUE(Reported(c, raised)) << "a nil cursor is reported";
      EXPECT_EQ(engine_->openHandles(), handles) << "the engine's cursor is closed";
      return;
    }
    EXPECT_TRUE(DbRegistryListsCursor(cursor)) << "closing the connection would not close it";
    // Comparing all three rows also catches a cursor that was made but ends early because a later
    // row found no memory.
    EXPECT_EQ(Read(cursor), all);
    Done(cursor);
  });
  // The column names are read once per cursor: a name missed for want of
  // memory would be missed for the cursor's life.
  Sweep("a field by name", [&](int32_t n) {
    // A new cursor for each pass keeps the reading of the names inside the sweep. With a shared
    // one, the first success would leave the names in place and later passes would test nothing.
    DbCursor* cursor = Select(c, "SELECT a, b FROM t ORDER BY a");
    ASSERT_NE(cursor, nullptr);
    RaiseCapture raised;
    Str name(NewAscii("B"));
    DbField* field;
    {
      FailingAllocation fail(n);
      field = DbCursorFieldByName(cursor, name.h());
    }
    ExpectOnlyOutOfMemory(raised);
    if (field) {
      // Field columns count from 0, so b, the second column, is 1. The name asked for is "B", so
      // the match also has to ignore letter case.
      EXPECT_EQ(field->column, 1);
      Release(field);
    } else {
      EXPECT_TRUE(Reported(c, raised));
    }
    DbField* again = DbCursorFieldByName(cursor, name.h());
    ASSERT_NE(again, nullptr) << "the cursor finds the column afterwards";
    EXPECT_EQ(again->column, 1);
    Release(again);
    Done(cursor);
  });
  EXPECT_EQ(engine_->openHandles(), handles);
}

// The text needs converting on its way into the statement (or the engine's
// bound value): memory running out there must not store an empty text.
TEST_F(DatabaseSweep, AnInsertStoresTheWholeRowOrNothing) {
  for (uint32_t options : {0u, SQLITE_ENGINE_NO_ROW_ENTRIES}) {
    SCOPED_TRACE(kOptions[options]);
    // Both connections stay open until TearDown and both create table t, so each option needs a
    // file of its own.
    path_ = UTF8FromWide(tree_.Path(options ? L"statements.db" : L"entries.db"));
    DbConnection* c = Open(options);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Execute(c, "CREATE TABLE t (n INTEGER PRIMARY KEY, words, count, data)"));
    // typeof tells real text from a blob or null that would look alike, and hex shows the zero
    // byte inside data, which plain text would be cut at.
    const char* const readBack = "SELECT n, typeof(words), words, count, hex(data) FROM t";
    Sweep("an insert", [&](int32_t n) {
      RuntimeObject* row = DbRowBuilderNew();
      ASSERT_NE(row, nullptr);
      // The text is UTF-16 with a letter outside ASCII, so it cannot pass through unconverted:
      // U+00E9 must arrive as the two bytes C3 A9. The blob is built with an explicit length of 3
      // because its second byte is zero.
      Str id(NewAscii("n")), one(NewAscii("1")), words(NewAscii("words")),
          text(U16(u"h\u00e9llo"), Encoding::UTF16LE), count(NewAscii("count")), twelve(NewAscii("12")),
          data(NewAscii("data")), bytes(std::string("\xff\x00\x01", 3), Encoding::Unknown), table(NewAscii("t"));
      DbRowBuilderSet(row, id.h(), one.h(), 3);
      DbRowBuilderSet(row, words.h(), text.h(), 5);
      DbRowBuilderSet(row, count.h(), twelve.h(), 3);
      DbRowBuilderSet(row, data.h(), bytes.h(), 14);
      RaiseCapture raised;
      {
        FailingAllocation fail(n);
        DbConnectionInsertRow(c, table.h(), row);
      }
      ExpectOnlyOutOfMemory(raised);
      Release(row);
      const Rows stored = Stored(readBack);
      // An empty table is accepted only with a report. A stored row is accepted only whole, so a
      // null or empty word beside a good count fails the comparison.
      if (stored.empty()) {
        EXPECT_TRUE(Reported(c, raised)) << "nothing stored, and said so";
      } else {
        EXPECT_EQ(stored, (Rows{{"1", "text", "h\xc3\xa9llo", "12", "FF0001"}}));
      }
      // Emptying the table frees key 1 for the next insert and makes sure that a row found in the
      // next pass was stored by that pass.
      ASSERT_TRUE(Execute(c, "DELETE FROM t")) << "the connection goes on working";
    });
  }
}

TEST_F(DatabaseSweep, AnUpdateWritesEveryEditOrNone) {
  for (uint32_t options : {0u, SQLITE_ENGINE_NO_ROW_ENTRIES}) {
    SCOPED_TRACE(kOptions[options]);
    path_ = UTF8FromWide(tree_.Path(options ? L"statements.db" : L"entries.db"));
    DbConnection* c = Open(options);
    ASSERT_NE(c, nullptr);
    // Used for the first filling and after each pass, so an update always starts from the same two
    // rows, with 'old' first in rowid order and therefore current in a new cursor.
    const char* const reset = "DELETE FROM u; INSERT INTO u VALUES ('old', 1), ('other', 9)";
    ASSERT_TRUE(Execute(c, std::string("CREATE TABLE u (words, count);") + reset));
    const Rows before = {{"old", "1"}, {"other", "9"}};
    // The second row is the control: an update whose condition matched too much would change
    // 'other' and equal neither list.
    const Rows after = {{"n\xc3\xa9w", "2"}, {"other", "9"}};
    Sweep("an update", [&](int32_t n) {
      DbCursor* cursor = Select(c, "SELECT words, count FROM u ORDER BY rowid");
      ASSERT_NE(cursor, nullptr);
      DbCursorEdit(cursor);
      DbField* words = DbCursorFieldByIndex(cursor, 1);
      DbField* count = DbCursorFieldByIndex(cursor, 2);
      ASSERT_TRUE(words && count);
      Str text(U16(u"n\u00e9w"), Encoding::UTF16LE);
      DbFieldSetText(words, text.h());
      DbFieldSetInteger(count, 2);
      RaiseCapture raised;
      {
        // The edits were made before this point, so only the update itself meets the failure, with
        // both values known to be pending.
        FailingAllocation fail(n);
        DbCursorUpdate(cursor);
      }
      ExpectOnlyOutOfMemory(raised);
      Release(words);
      Release(count);
      Done(cursor);
      const Rows stored = Stored("SELECT words, count FROM u ORDER BY rowid");
      // Half an update fits neither list: the new word beside the old count 1 is not before, and
      // the comparison with after then fails.
      if (stored == before) {
        EXPECT_TRUE(Reported(c, raised)) << "the row as it was, and said so";
      } else {
        EXPECT_EQ(stored, after) << "both edits of the row, and no other row";
      }
      ASSERT_TRUE(Execute(c, reset)) << "the connection goes on working";
    });
  }
}

TEST_F(DatabaseSweep, AFieldReadsItsValueOrNil) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Execute(c, "CREATE TABLE v (i, r, s, b, z);"
                         "INSERT INTO v VALUES (7, 2.5, 'h\xc3\xa9', X'00FF', NULL)"));
  DbCursor* cursor = Select(c, "SELECT * FROM v");
  ASSERT_NE(cursor, nullptr);
  // One value of each storage class: integer, real, text, blob and null. The blob needs its length
  // given because it starts with a zero byte; "nil" is the word Read uses for null.
  const std::vector<std::string> values = {"7", "2.5", "h\xc3\xa9", std::string("\x00\xff", 2), "nil"};
  std::vector<DbField*> fields;
  // The fields are made once, outside the sweep, so the passes test reading alone. They follow the
  // cursor's current row, which does not move until Read below.
  for (int32_t i = 1; i <= 5; ++i) fields.push_back(DbCursorFieldByIndex(cursor, i));
  Sweep("field reads", [&](int32_t n) {
    std::vector<StringRecord*> texts;
    int32_t integer;
    double real;
    RaiseCapture raised;
    {
      FailingAllocation fail(n);
      for (DbField* field : fields) texts.push_back(DbFieldValueText(field));
      integer = DbFieldIntegerValue(fields[0]);
      real = DbFieldDoubleValue(fields[1]);
    }
    ExpectOnlyOutOfMemory(raised);
    for (size_t i = 0; i < texts.size(); ++i) {
      // A nil text is the accepted failure; any text that does come back must be complete. For the
      // null column every text fails, an empty one included, since it cannot equal "nil".
      if (texts[i]) {
        EXPECT_EQ(Take(texts[i]), values[i]) << "column " << i + 1;
      }
    }
    // The numbers have no nil, so 0 stands for failure. Anything between, such as 2 for the stored
    // 2.5, would be a wrong value passed off as a good one.
    EXPECT_TRUE(integer == 7 || integer == 0) << integer;
    EXPECT_TRUE(real == 2.5 || real == 0.0) << real;
  });
  for (DbField* field : fields) Release(field);
  EXPECT_EQ(Read(cursor), (Rows{values})) << "the row reads whole afterwards";
  Done(cursor);
}

// A value whose text could not be made must not become the null value: the
// update would write NULL over what the column holds.
TEST_F(DatabaseSweep, ASetterStoresItsValueOrLeavesTheOldOne) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Execute(c, "CREATE TABLE v (i, r, s, d); INSERT INTO v VALUES (7, 2.5, 'x', 'y')"));
  const std::vector<std::string> before = {"7", "2.5", "x", "y"};
  const std::vector<std::string> set = {"8", "0.5", "True", "12.5"};
  Sweep("field setters", [&](int32_t n) {
    DbCursor* cursor = Select(c, "SELECT * FROM v");
    ASSERT_NE(cursor, nullptr);
    DbCursorEdit(cursor);
    std::vector<DbField*> fields;
    for (int32_t i = 1; i <= 4; ++i) fields.push_back(DbCursorFieldByIndex(cursor, i));
    RaiseCapture raised;
    {
      FailingAllocation fail(n);
      DbFieldSetInteger(fields[0], 8);
      DbFieldSetDouble(fields[1], 0.5);
      DbFieldSetBoolean(fields[2], 1);
      // Currency counts ten-thousandths: 125000 / 10000 = 12.5, the text expected for the last
      // column.
      DbFieldSetCurrency(fields[3], 125000);
    }
    ExpectOnlyOutOfMemory(raised);
    for (size_t i = 0; i < fields.size(); ++i) {
      StringRecord* text = DbFieldValueText(fields[i]);
      ASSERT_NE(text, nullptr) << "column " << i + 1 << " became the null value";
      const std::string got = Take(text);
      // Each column is judged alone, because one failed allocation may stop one setter and spare
      // the rest: 8, 2.5, True, 12.5 is a valid outcome.
      EXPECT_TRUE(got == set[i] || got == before[i]) << "column " << i + 1 << ": " << got;
      Release(fields[i]);
    }
    // The cursor is closed without an update, so the edits never reach the table and the next pass
    // finds the old values again.
    Done(cursor);
  });
  Sweep("row builder setters", [&](int32_t n) {
    RuntimeObject* row = DbRowBuilderNew();
    ASSERT_NE(row, nullptr);
    Str i(NewAscii("i")), r(NewAscii("r")), b(NewAscii("b")), m(NewAscii("m"));
    RaiseCapture raised;
    {
      FailingAllocation fail(n);
      DbRowBuilderSetInteger(row, i.h(), 8);
      DbRowBuilderSetDouble(row, r.h(), 0.5);
      DbRowBuilderSetBoolean(row, b.h(), 1);
      DbRowBuilderSetCurrency(row, m.h(), 125000);
    }
    ExpectOnlyOutOfMemory(raised);
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"i", "8"}, {"r", "0.5"}, {"b", "True"}, {"m", "12.5"}};
    // A builder starts empty, so a setter that failed may leave its column out; only the columns
    // present are checked. Names are counted from 0 and values from 1, hence k and k + 1.
    for (int32_t k = 0; k < DbRowBuilderCount(row); ++k) {
      const std::string name = Take(DbRowBuilderNameAt(row, k));
      StringRecord* value = DbRowBuilderValueAt(row, k + 1);
      ASSERT_NE(value, nullptr) << name << " holds the null value";
      bool known = false;
      for (const auto& [column, text] : kinds) {
        if (column != name) continue;
        known = true;
        EXPECT_EQ(BytesOf(value), text) << name;
      }
      // A column entered under a damaged or empty name matches none of the four and fails here.
      EXPECT_TRUE(known) << name;
      StringRelease(value);
    }
    Release(row);
  });
}

TEST_F(DatabaseSweep, ASnapshotHoldsEveryRowOrNone) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Execute(c, "CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'one'), (2, NULL), (3, 'three')"));
  const char* const sql = "SELECT a, b FROM t ORDER BY a";
  // The record format keeps no null: it reads back as empty text.
  const Rows all = {{"1", "one"}, {"2", ""}, {"3", "three"}};
  auto rowsOf = [](DbSnapshot* snapshot) {
    Rows rows;
    for (int32_t n = 1; n <= DbSnapshotRowCount(snapshot); ++n) {
      RuntimeObject* row = DbRowFromSnapshot(snapshot, n);
      // An unreadable row is reported and skipped, so the rest are still read and the comparison
      // shows which one is absent.
      if (!row) {
        ADD_FAILURE() << "row " << n << " does not read";
        continue;
      }
      std::vector<std::string> values;
      for (int32_t i = 1; i <= DbRowBuilderCount(row); ++i) values.push_back(Take(DbRowBuilderValueAt(row, i)));
      rows.push_back(values);
      Release(row);
    }
    return rows;
  };
  Sweep("a snapshot", [&](int32_t n) {
    DbCursor* cursor = Select(c, sql);
    ASSERT_NE(cursor, nullptr);
    RaiseCapture raised;
    DbSnapshot* snapshot;
    {
      FailingAllocation fail(n);
      snapshot = DbSnapshotNew();
      // Making and filling the snapshot share one failing block, so the sweep reaches both. The
      // nil check is needed because the first step may be the one that fails.
      if (snapshot) DbCursorWriteSnapshot(snapshot, cursor);
    }
    ExpectOnlyOutOfMemory(raised);
    Done(cursor);
    if (!snapshot) {
      EXPECT_TRUE(Reported(c, raised));
      return;
    }
    // Zero rows is the accepted failure. The same snapshot is then filled from a new cursor, which
    // proves that it is still usable; one or two rows skip this and fail the comparison below.
    if (DbSnapshotRowCount(snapshot) == 0) {
      EXPECT_TRUE(Reported(c, raised)) << "no rows, and said so";
      DbCursor* again = Select(c, sql);
      ASSERT_NE(again, nullptr);
      DbCursorWriteSnapshot(snapshot, again);
      Done(again);
    }
    EXPECT_EQ(rowsOf(snapshot), all);
    Release(snapshot);
  });
  DbCursor* cursor = Select(c, sql);
  ASSERT_NE(cursor, nullptr);
  DbSnapshot* snapshot = DbSnapshotNew();
  DbCursorWriteSnapshot(snapshot, cursor);
  Done(cursor);
  Sweep("a snapshot row", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* row;
    {
      FailingAllocation fail(n);
      // Row 3 is the last, so the reader has to get past the null in row 2. A nil row is accepted;
      // a row that exists must have both columns.
      row = DbRowFromSnapshot(snapshot, 3);
    }
    ExpectOnlyOutOfMemory(raised);
    if (!row) return;
    EXPECT_EQ(DbRowBuilderCount(row), 2);
    EXPECT_EQ(Take(DbRowBuilderValueAt(row, 2)), "three");
    Release(row);
  });
  // Failed reads must leave the shared snapshot as it was.
  EXPECT_EQ(rowsOf(snapshot), all);
  Release(snapshot);
}

}  // namespace
