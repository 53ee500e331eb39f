// Record sets over the SQL engine plug-in, with the engine binding the
// parameter and without (one quoted literal): a parameter is always one
// value, never SQL; the marker is replaced only outside quotes and
// comments; the rows come back by number from the snapshot.
#include <string>
#include <vector>

#include "databases/objects/db_fields.h"
#include "databases/record_sets/record_set.h"
#include "tests/databases/sqlite_plugin.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/harness.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The text is scanned with the state of quotes and comments in mind. A doubled quote, as in 'it''s
// %s', does not end the literal; a line comment ends at the newline, so the marker after it counts
// again; a quote that is never closed covers the rest of the statement.
TEST(RecordSetStatementText, OnlyMarkersOutsideQuotesAndCommentsAreReplaced) {
  struct Row {
    const char* statement;
    const char* text;
    int markers;
  } rows[] = {
      {"SELECT * FROM t WHERE a = %s", "SELECT * FROM t WHERE a = ?", 1},
      {"SELECT * FROM t WHERE a = %s OR b = %s", "SELECT * FROM t WHERE a = ? OR b = ?", 2},
      {"SELECT '%s', 'it''s %s' FROM t WHERE a=%s", "SELECT '%s', 'it''s %s' FROM t WHERE a=?", 1},
      {"SELECT \"%s\" FROM t", "SELECT \"%s\" FROM t", 0},
      {"SELECT a -- %s\nFROM t WHERE b = %s", "SELECT a -- %s\nFROM t WHERE b = ?", 1},
      {"SELECT a /* %s */ FROM t", "SELECT a /* %s */ FROM t", 0},
      {"SELECT 'open %s", "SELECT 'open %s", 0},
      {"%s%s", "??", 2},
      {"", "", 0},
  };
  for (const Row& r : rows) {
    // Starts at a value no statement can give, so a count that is never written shows up in the
    // rows that expect 0.
    int markers = -1;
    EXPECT_EQ(RecordSetStatementText(r.statement, "?", &markers), r.text) << r.statement;
    EXPECT_EQ(markers, r.markers) << r.statement;
  }
}

class RecordSetTest : public LeakCheckedTest {
 protected:
  // What is made here lasts for the process. It has to exist before the first SetUp, or the leak
  // check would charge it to whichever test came first.
  static void SetUpTestSuite() {
    SqlitePlugin::Get();
    // The class reference keeps its name for the process.
    DbRecordSetClassRef();
  }
  void SetUp() override {
    LeakCheckedTest::SetUp();
    file_ = std::make_unique<SqliteFile>(
        "CREATE TABLE people (name TEXT, nick TEXT);"
        "INSERT INTO people VALUES ('Al', 'Bo'), ('Cy', 'Al'), ('O''Brien', 'x'), ('Di', 'Ed');");
  }
  void TearDown() override {
    // The file goes before the base class checks for leaks, since it was made after that check
    // began.
    file_.reset();
    LeakCheckedTest::TearDown();
    EXPECT_EQ(SqlitePlugin::Get().openHandles(), 0);
  }
  // The first column of every row of the set.
  static std::vector<std::string> Names(DbRecordSet* set) {
    // Rows and values both count from 1. Each row is an object of the caller's and is released
    // before the next is read.
    std::vector<std::string> names;
    for (int32_t n = 1; n <= DbRecordSetRowCount(set); ++n) {
      RuntimeObject* row = DbRecordSetRow(set, n);
      names.push_back(Take(DbRowBuilderValueAt(row, 1)));
      ObjectRelease(row);
    }
    return names;
  }
  std::unique_ptr<SqliteFile> file_;
};

// In the first row the parameter, pasted in as it stands, would make the condition true for all
// four people; taken as one value it equals no name. "Al" fills both markers and finds Al by name
// and Cy by nick.
TEST_F(RecordSetTest, TheParameterIsOneValueWhetherBoundOrQuoted) {
  struct Row {
    const char* statement;
    const char* parameter;
    std::vector<std::string> names;
    const char* why;
  } rows[] = {
      {"SELECT name FROM people WHERE name = %s", "x' OR '1'='1", {}, "no injection"},
      {"SELECT name FROM people WHERE name = %s", "O'Brien", {"O'Brien"}, "a quote round-trips"},
      {"SELECT name FROM people WHERE name = %s OR nick = %s ORDER BY name", "Al", {"Al", "Cy"},
       "the marker twice"},
      {"SELECT '%s' FROM people WHERE name = %s", "Di", {"%s"}, "a marker inside a literal stays"},
      {"SELECT name FROM people WHERE name = %s", "", {}, "an empty parameter"},
  };
  // Every row runs twice: with 0 the engine binds the parameter, with the option it cannot, and
  // the library has to write the value as a quoted literal.
  for (uint32_t options : {0u, uint32_t(SQLITE_ENGINE_NO_BOUND_SELECT)}) {
    DbConnection* c = file_->Connect(options);
    ASSERT_NE(c, nullptr);
    // Makes sure that the option took effect; otherwise both passes would test the bound path.
    EXPECT_EQ(DbConnectionBindsParameters(c), options == 0);
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.why) + (options ? ", quoted" : ", bound"));
      DbRecordSet* set = DbRecordSetNew(c);
      // The temporary string ends with this statement, so the set has to hold on to what it needs
      // before the call returns.
      DbRecordSetStatementSet(set, 0, Str(NewAscii(r.statement)).get());
      DbRecordSetParameterSet(set, Str(NewUtf8(r.parameter)).get());
      EXPECT_EQ(Names(set), r.names);
      ObjectRelease(&set->header);
    }
    EXPECT_EQ(file_->Rows("SELECT count(*) FROM people"), (Rows{{"4"}})) << "nothing was run but the select";
    DbConnectionClose(c);
    ObjectRelease(&c->header);
  }
}

TEST_F(RecordSetTest, RowCountRunsTheQueryOnceAndRowsReadByNumber) {
  DbConnection* c = file_->Connect(0);
  DbRecordSet* set = DbRecordSetNew(c);
  EXPECT_EQ(DbRecordSetRowCount(set), 0) << "no statement: nothing to run";
  DbRecordSetStatementSet(set, 0, Str(NewAscii("SELECT name FROM people ORDER BY name")).get());
  // Clears the mark of an earlier run, so the count below has to run the query by itself.
  set->hasRun = 0;
  EXPECT_EQ(DbRecordSetRowCount(set), 4);
  DbSnapshot* first = set->snapshot;
  EXPECT_EQ(DbRecordSetRowCount(set), 4);
  // The same snapshot object means that no second run took place; an equal count alone would not
  // show it.
  EXPECT_EQ(set->snapshot, first) << "counted again from the same run";
  EXPECT_EQ(Names(set), (std::vector<std::string>{"Al", "Cy", "Di", "O'Brien"}));
  EXPECT_EQ(DbRecordSetRow(set, 0), nullptr);
  EXPECT_EQ(DbRecordSetRow(set, 5), nullptr);
  ObjectRelease(&set->header);
  DbConnectionClose(c);
  ObjectRelease(&c->header);
}

// Short of memory, a run keeps every row or none, leaks nothing, and the
// next run works.
class RecordSetSweep : public AllocationSweepTest {
 protected:
  static void SetUpTestSuite() {
    SqlitePlugin::Get();
    DbRecordSetClassRef();
  }
};

TEST_F(RecordSetSweep, ARunSnapshotsEveryRowOrNone) {
  SqliteFile file("CREATE TABLE people (name TEXT, nick TEXT);"
                  "INSERT INTO people VALUES ('Al', 'Bo'), ('Cy', 'Al'), ('Di', 'Ed');");
  // The rows that match "Al" in either column, in name order: Al by name, Cy by nick. Di matches
  // neither.
  const std::vector<std::string> full = {"Al", "Cy"};
  for (uint32_t options : {0u, uint32_t(SQLITE_ENGINE_NO_BOUND_SELECT)}) {
    SCOPED_TRACE(options ? "quoted" : "bound");
    DbConnection* c = file.Connect(options);
    DbRecordSet* set = DbRecordSetNew(c);
    DbRecordSetStatementSet(set, 0,
                            Str(NewAscii("SELECT name FROM people WHERE name = %s OR nick = %s ORDER BY name")).get());
    Str parameter(NewAscii("Al"));
    // A snapshot in place before the runs, as each run leaves one.
    DbRecordSetParameterSet(set, parameter.get());
    Sweep("a record set's run", [&](int32_t n) {
      {
        // The failure is armed only inside this block, so it hits the run itself and not the
        // reading and checking that follow.
        FailingAllocation fail(n);
        DbRecordSetParameterSet(set, parameter.get());
      }
      std::vector<std::string> names;
      for (int32_t i = 1; i <= DbRecordSetRowCount(set); ++i) {
        RuntimeObject* row = DbRecordSetRow(set, i);
        // A row that is counted but cannot be read becomes "?", which matches neither outcome
        // allowed below. A run that was cut short cannot pass unnoticed.
        names.push_back(row ? Take(DbRowBuilderValueAt(row, 1)) : "?");
        ObjectRelease(row);
      }
      EXPECT_TRUE(names.empty() || names == full) << names.size();
      // The same set is used again with memory available: a failed run must leave it in a state
      // from which the next one gives both rows.
      DbRecordSetParameterSet(set, parameter.get());
      EXPECT_EQ(DbRecordSetRowCount(set), 2);
    });
    ObjectRelease(&set->header);
    DbConnectionClose(c);
    ObjectRelease(&c->header);
  }
  EXPECT_EQ(SqlitePlugin::Get().openHandles(), 0);
}

}  // namespace
