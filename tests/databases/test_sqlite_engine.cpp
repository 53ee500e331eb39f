// The SQL engine plug-in behind the library's database entry points, called
// through the DLL by name as compiled code calls them: the type codes its
// column values carry, the column identities its selects give, deletes,
// closing in either order, its factory's refusals, and outside texts written
// through the engine's row entries and through the library's own statements,
// read back by the SQL engine itself.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/utf8_wide.h"
#include "databases/objects/database.h"
#include "plugins/plugin_interface.h"
#include "tests/files/temp_tree.h"
#include "tests/databases/sqlite_fixture.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/strings.h"

namespace {

// A name that is not exported is reported as a failure and gives null, so one run lists all of
// them. The caller's type is taken on trust, since an export carries no signature.
template <typename Fn>
Fn Find(HMODULE module, const char* name) {
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (!fn) ADD_FAILURE() << "no export " << name;
  return fn;
}

// The library's entry points the tests use, and the plug-in entered with
// the library's lookup, once per process (factories are never removed).
struct Library {
  // Neither module is ever freed: the library keeps the plug-in's factory, whose code lies in the
  // engine's module.
  HMODULE dll = nullptr, engine = nullptr;
  // These declarations must match the exported functions exactly. Nothing compares the two, and a
  // wrong parameter list would only show as a bad call at run time.
  StringRecord* (*fromBytes)(const void*, int32_t, uint32_t);
  void (*release)(StringRecord*);
  void (*objectRelease)(void*);
  DbConnection* (*create)(StringRecord**, const void*, int32_t);
  RtBool (*execute)(DbConnection*, StringRecord**);
  DbCursor* (*select)(DbConnection*, StringRecord**);
  DbCursor* (*openTable)(DbConnection*, StringRecord**);
  void (*insertRow)(DbConnection*, StringRecord**, void*);
  void (*close)(DbConnection*);
  int32_t (*errorCode)(DbConnection*);
  void* (*builderNew)();
  void (*builderSet)(void*, StringRecord**, StringRecord**, int32_t);
  // Gives two byte ranges, each as a pointer and a length without a terminator: the column's
  // identity first, then the row's. It returns 0 when the column has none.
  RtBool (*identity)(DbCursor*, int32_t, const uint8_t**, int32_t*, const uint8_t**, int32_t*);
  int32_t (*columnCount)(DbCursor*);
  int32_t (*rowCount)(DbCursor*);
  void (*moveNext)(DbCursor*);
  int32_t (*moveTo)(DbCursor*, int32_t);
  RtBool (*isEof)(DbCursor*);
  void (*remove)(DbCursor*);
  void (*edit)(DbCursor*);
  int32_t (*update)(DbCursor*);
  void (*cursorClose)(DbCursor*);
  DbField* (*fieldByName)(DbCursor*, StringRecord**);
  DbField* (*fieldByIndex)(DbCursor*, int32_t);
  StringRecord* (*valueText)(DbField*);
  void (*setText)(DbField*, StringRecord**);
  void* (*snapshotNew)();
  void (*snapshotWrite)(void*, DbCursor*);
  void* (*snapshotRow)(void*, int32_t);
  int32_t (*snapshotRows)(void*);
  StringRecord* (*builderValueAt)(void*, int32_t);
  void* (*pictureNew)(int32_t, int32_t, int32_t);
  void* (*pictureSurface)(void*);
  void (*pixelSet)(void*, int32_t, int32_t, uint32_t);
  StringRecord* (*pixelString)(void*);
  void (*setPictureAs)(DbField*, void*, StringRecord**, int32_t);
  void* (*pictureValue)(DbField*);
  // Counters kept by the plug-in itself, which see what the library's objects cannot show: handles
  // still open, and closes of a handle that was not open.
  SqliteEngineCounterFn strayCloses, openHandles;

  // Loads on the first use and then gives every test the same instance. The loading is a function
  // of its own because an ASSERT can only return from a function without a result.
  static Library& Get() {
    static Library l;
    if (!l.dll) l.Load();
    return l;
  }

  void Load() {
    dll = LoadLibraryW(RTL_DLL_FILE);
    engine = LoadLibraryW(BesideTheTest(L"sqlite_engine.dll").c_str());
    ASSERT_TRUE(dll && engine);
    // Each type comes from the member being filled, so a signature is written once, in the
    // declarations above.
    fromBytes = Find<decltype(fromBytes)>(dll, "PluginStringFromBytes");
    release = Find<decltype(release)>(dll, "StringReleaseViaFactory");
    objectRelease = Find<decltype(objectRelease)>(dll, "ObjectRelease");
    create = Find<decltype(create)>(dll, "DbConnectionCreate");
    execute = Find<decltype(execute)>(dll, "DbConnectionExecute");
    select = Find<decltype(select)>(dll, "DbConnectionSelect");
    openTable = Find<decltype(openTable)>(dll, "DbConnectionOpenTable");
    insertRow = Find<decltype(insertRow)>(dll, "DbConnectionInsertRow");
    close = Find<decltype(close)>(dll, "DbConnectionClose");
    errorCode = Find<decltype(errorCode)>(dll, "DbConnectionErrorCode");
    builderNew = Find<decltype(builderNew)>(dll, "DbRowBuilderNew");
    builderSet = Find<decltype(builderSet)>(dll, "DbRowBuilderSet");
    identity = Find<decltype(identity)>(dll, "DbCursorColumnIdentity");
    columnCount = Find<decltype(columnCount)>(dll, "DbCursorColumnCount");
    rowCount = Find<decltype(rowCount)>(dll, "DbCursorRowCount");
    moveNext = Find<decltype(moveNext)>(dll, "DbCursorMoveNext");
    moveTo = Find<decltype(moveTo)>(dll, "DbCursorMoveTo");
    isEof = Find<decltype(isEof)>(dll, "DbCursorIsEOF");
    remove = Find<decltype(remove)>(dll, "DbCursorDelete");
    edit = Find<decltype(edit)>(dll, "DbCursorEdit");
    update = Find<decltype(update)>(dll, "DbCursorUpdate");
    cursorClose = Find<decltype(cursorClose)>(dll, "DbCursorClose");
    fieldByName = Find<decltype(fieldByName)>(dll, "DbCursorFieldByName");
    fieldByIndex = Find<decltype(fieldByIndex)>(dll, "DbCursorFieldByIndex");
    valueText = Find<decltype(valueText)>(dll, "DbFieldValueText");
    setText = Find<decltype(setText)>(dll, "DbFieldSetText");
    snapshotNew = Find<decltype(snapshotNew)>(dll, "DbSnapshotNew");
    snapshotWrite = Find<decltype(snapshotWrite)>(dll, "DbCursorWriteSnapshot");
    snapshotRow = Find<decltype(snapshotRow)>(dll, "DbRowFromSnapshot");
    snapshotRows = Find<decltype(snapshotRows)>(dll, "DbSnapshotRowCount");
    builderValueAt = Find<decltype(builderValueAt)>(dll, "DbRowBuilderValueAt");
    pictureNew = Find<decltype(pictureNew)>(dll, "PictureNew");
    pictureSurface = Find<decltype(pictureSurface)>(dll, "PictureRGBSurface");
    pixelSet = Find<decltype(pixelSet)>(dll, "PixelSet");
    pixelString = Find<decltype(pixelString)>(dll, "PicturePixelString");
    setPictureAs = Find<decltype(setPictureAs)>(dll, "DbFieldSetPictureAs");
    pictureValue = Find<decltype(pictureValue)>(dll, "DbFieldPictureValue");
    strayCloses = Find<SqliteEngineCounterFn>(engine, "SqliteEngineStrayCloses");
    openHandles = Find<SqliteEngineCounterFn>(engine, "SqliteEngineOpenHandles");
    auto entry = Find<PluginEntryFunction>(engine, PLUGIN_ENTRY_NAME);
    auto lookup = Find<PluginFunctionLookup>(dll, "PluginRuntimeFunctionLookup");
    ASSERT_TRUE(entry && lookup);
    // Hands the plug-in the library's lookup, through which it finds the functions it needs and
    // registers its factory. Both pointers were checked just before, because the call goes
    // straight through them.
    entry(lookup);
  }
};

// A string of the library's, released at the end of the scope.
class Text {
 public:
  // The string is made by the library's own export, so the record comes from the same allocator
  // that will release it, across the module boundary. The length is passed along, so NULs inside
  // the bytes are kept.
  explicit Text(const std::string& bytes, uint32_t encoding = Encoding::UTF8)
      : r_(Library::Get().fromBytes(bytes.data(), int32_t(bytes.size()), encoding)) {}
  ~Text() { Library::Get().release(r_); }
  // A copy would hold the same record and release it a second time.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  // The library's entries take the address of a string variable and not the record itself, so they
  // are given the address of the member.
  StringRecord** holder() { return &r_; }

 private:
  StringRecord* r_;
};

// For strings the caller owns: the bytes are copied out first, since the release may end the
// record.
std::string Taken(StringRecord* record) {
  std::string bytes = BytesOf(record);
  Library::Get().release(record);
  return bytes;
}

class SqliteEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = &Library::Get();
    path_ = UTF8FromWide(tree_.Path(L"engine.db"));
  }
  void TearDown() override {
    // Objects go first and the counters are read after them. Both counters belong to the process,
    // so a test that leaves a handle open also makes the tests after it fail.
    for (void* o : objects_) lib_->objectRelease(o);
    EXPECT_EQ(lib_->openHandles(), 0) << "every connection and cursor was closed";
    EXPECT_EQ(lib_->strayCloses(), 0) << "nothing was closed twice";
  }
  // Puts a library object on the list that TearDown releases and hands it back, so a call can be
  // wrapped where it stands. Null passes through unlisted, which lets a test expect a refusal in
  // the same way.
  template <typename T>
  T* Keep(T* object) {
    if (object) objects_.push_back(object);
    return object;
  }
  // Reads path_ at the time of the call: a test that wants a file of its own sets path_ before it
  // opens.
  DbConnection* Open(uint32_t options = 0) {
    const std::string block = SqliteEngineBlock(options, path_);
    Text name(SQLITE_ENGINE_NAME);
    return Keep(lib_->create(name.holder(), block.data(), int32_t(block.size())));
  }
  bool Run(DbConnection* c, const std::string& sql) {
    Text statement(sql);
    return lib_->execute(c, statement.holder()) != 0;
  }
  DbCursor* Select(DbConnection* c, const std::string& sql) {
    Text statement(sql);
    return Keep(lib_->select(c, statement.holder()));
  }

  Library* lib_ = nullptr;
  TempTree tree_;
  std::string path_;
  std::vector<void*> objects_;
};

// The lowest n bytes of a number, low byte first: Le(7, 4) is 07 00 00 00, and -1 passed as a
// 32-bit value gives four FF.
std::string Le(uint64_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += char(v >> (8 * i));
  return out;
}
// Goes through the double's bit pattern, so the comparison is exact to the last bit.
std::string DoubleBytes(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return Le(bits, 8);
}
// 16-bit words high byte first, the order of date and time values: 2024 becomes 07 E8.
std::string Words(std::initializer_list<uint16_t> words) {
  std::string out;
  for (uint16_t w : words) out += {char(w >> 8), char(w & 0xFF)};
  return out;
}

// A requested type is only a wish. The engine follows it when the stored value fits it in full,
// and otherwise answers with the type the value is stored in; 2.5 asked for as an integer stays a
// double. Currency counts ten-thousandths, so 7 becomes 70000 and 2.5 becomes 25000.
TEST_F(SqliteEngine, ColumnValuesCarryTheTypeCodeOfTheirStorageOrOfTheRequestedType) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Run(c, "CREATE TABLE v (small, big, neg, real, text, blob, none, day, stamp, clock, word);"
                     "INSERT INTO v VALUES (7, 5000000000, -1, 2.5, 'h\xC3\xA9llo', X'00FF', NULL, "
                     "'2024-02-29', '2024-02-29 13:45:30', '13:45:30', 'abc')"));
  DbCursor* cursor = Select(c, "SELECT * FROM v");
  ASSERT_NE(cursor, nullptr);
  // In the order of the table's columns. The engine's own entry counts them from 0, so the names
  // can be used as indexes.
  enum { small, big, neg, real, text, blob, none, day, stamp, clock, word };
  struct Row {
    int32_t column;
    uint8_t requested, type;
    std::string bytes;  // the record's bytes for type 18
    const char* why;
  } rows[] = {
      {small, 255, 3, Le(7, 4), "an integer that fits 32 bits"},
      {big, 255, 19, Le(5000000000, 8), "one that does not"},
      {big, 3, 19, Le(5000000000, 8), "a 32-bit request cannot hold it: its own type"},
      {small, 19, 19, Le(7, 8), "widened on request"},
      {small, 7, 7, DoubleBytes(7.0), "as a double"},
      {small, 2, 2, Le(7, 2), "as a 16-bit integer"},
      {neg, 1, 3, Le(uint32_t(-1), 4), "no byte holds -1: its own type"},
      {small, 12, 12, std::string(1, '\1'), "as a Boolean byte"},
      {small, 11, 11, Le(70000, 8), "as currency units"},
      {real, 255, 7, DoubleBytes(2.5), "a real"},
      {real, 11, 11, Le(25000, 8), "a real as currency units"},
      {real, 3, 7, DoubleBytes(2.5), "a real is not cut to an integer"},
      {text, 255, 18, "h\xC3\xA9llo", "text as a record"},
      {text, 5, 5, "h\xC3\xA9llo", "text as its UTF-8 bytes"},
      {blob, 255, 14, std::string("\x00\xFF", 2), "a blob"},
      {none, 255, 0, "", "null"},
      {none, 3, 0, "", "null whatever is asked"},
      {day, 8, 8, Words({2024, 2, 29}), "a date text as a date"},
      {stamp, 8, 10, Words({2024, 2, 29, 13, 45, 30}), "a timestamp text gives the timestamp"},
      {clock, 9, 9, Words({13, 45, 30}), "a time text as a time"},
      {word, 8, 18, "abc", "no date: its own type"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const void* data = nullptr;
    uint8_t type = row.requested;
    // No length is negative, so a null that leaves the length unwritten fails the check for 0.
    int32_t length = -1;
    // Calls the engine's table directly and so sees its answer before the library's field code
    // converts anything.
    cursor->table->columnValue(cursor->handle, row.column, &data, &type, &length);
    EXPECT_EQ(type, row.type);
    if (type == 18) {
      EXPECT_EQ(BytesOf(static_cast<const StringRecord*>(data)), row.bytes);
      EXPECT_EQ(static_cast<const StringRecord*>(data)->encoding, Encoding::UTF8);
    } else if (type == 0) {
      EXPECT_EQ(length, 0);
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(length)), row.bytes);
    }
    // Comes after the comparisons, because the bytes may belong to the engine until the value is
    // released.
    cursor->table->releaseValue(cursor->handle);
  }
  // The connection is closed before its cursor, the reverse of most tests here. The stray-close
  // count in TearDown shows whether the cursor's handle was then closed a second time.
  lib_->close(c);
  lib_->cursorClose(cursor);
}

// A column has an identity only when its value can be traced to one row of one table. In the first
// statement the order is descending, so the cursor's first row is (3, 4), inserted second: the
// identity is "rowid=2" although the position is 1.
TEST_F(SqliteEngine, ColumnsOfOneTableHaveIdentitiesThatNameTheirRow) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Run(c, "CREATE TABLE t (a, b); CREATE TABLE u (x); CREATE VIEW w AS SELECT a FROM t;"
                     "INSERT INTO t VALUES (1, 2), (3, 4);"
                     "INSERT INTO u VALUES (9)"));
  struct Row {
    const char* statement;
    int32_t column;  // 1-based
    const char* first;  // null: none
    const char* second;
    const char* why;
  } rows[] = {
      {"SELECT a, b FROM t ORDER BY a DESC", 2, "t!b", "rowid=2", "the row, not the position"},
      {"select b AS renamed FROM t", 1, "t!b", "rowid=1", "a renamed column keeps its origin"},
      {"SELECT a + 1 FROM t", 1, nullptr, nullptr, "an expression has no column"},
      {"SELECT count(*) FROM t", 1, nullptr, nullptr, "an aggregate has no row"},
      {"SELECT DISTINCT a FROM t", 1, nullptr, nullptr, "distinct rows are no row of the table"},
      {"SELECT a, x FROM t, u", 1, nullptr, nullptr, "two tables: no one row"},
      {"SELECT a FROM (SELECT a FROM t)", 1, nullptr, nullptr, "a subquery's rows have no row id"},
      {"SELECT a FROM w", 1, nullptr, nullptr, "nor have a view's"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DbCursor* cursor = Select(c, row.statement);
    ASSERT_NE(cursor, nullptr);
    const uint8_t *first = nullptr, *second = nullptr;
    int32_t firstLength = 0, secondLength = 0;
    const bool given = lib_->identity(cursor, row.column, &first, &firstLength, &second, &secondLength);
    // Asserted and not just expected, because the two ranges below are filled in only when an
    // identity was given.
    ASSERT_EQ(given, row.first != nullptr);
    if (given) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size_t(firstLength)), row.first);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), size_t(secondLength)), row.second);
    }
  }
  // An open table's cursor has the table's columns, the row id hidden.
  Text name("u");
  DbCursor* table = Keep(lib_->openTable(c, name.holder()));
  ASSERT_NE(table, nullptr);
  // The engine needs the row id for its identities, but a caller that walks the columns must see
  // only x.
  EXPECT_EQ(lib_->columnCount(table), 1);
  const uint8_t *first = nullptr, *second = nullptr;
  int32_t firstLength = 0, secondLength = 0;
  ASSERT_TRUE(lib_->identity(table, 1, &first, &firstLength, &second, &secondLength));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size_t(firstLength)), "u!x");
  lib_->cursorClose(table);
  lib_->close(c);
}

TEST_F(SqliteEngine, DeleteRemovesTheCurrentRowAndTheNextTakesItsPlace) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Run(c, "CREATE TABLE t (a); INSERT INTO t VALUES ('one'), ('two'), ('three')"));
  Text name("t");
  DbCursor* cursor = Keep(lib_->openTable(c, name.holder()));
  ASSERT_NE(cursor, nullptr);
  // The cursor opens on "one", so this step makes "two" the current row.
  lib_->moveNext(cursor);
  lib_->remove(cursor);
  EXPECT_EQ(lib_->rowCount(cursor), 2);
  // No move comes between the delete and this read: the cursor keeps its position, and "three" has
  // moved up into it.
  DbField* field = Keep(lib_->fieldByIndex(cursor, 1));
  EXPECT_EQ(Taken(lib_->valueText(field)), "three");
  lib_->moveNext(cursor);
  EXPECT_TRUE(lib_->isEof(cursor));
  lib_->cursorClose(cursor);
  lib_->close(c);
  // Read by the SQL engine directly after everything is closed, so it shows what is in the file
  // and not what the cursor remembers.
  EXPECT_EQ(NativeRows(path_, "SELECT a FROM t ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{{"one"}, {"three"}}));
}

TEST_F(SqliteEngine, ACursorOutlivingItsConnectionKeepsItsRowsAndReachesTheFileNoMore) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Run(c, "CREATE TABLE t (a); INSERT INTO t VALUES ('kept'), ('also')"));
  Text name("t");
  // Open-table cursors are the engine's own: closing the connection leaves
  // them open.
  DbCursor* cursor = Keep(lib_->openTable(c, name.holder()));
  ASSERT_NE(cursor, nullptr);
  lib_->close(c);
  // A second close must do nothing. The engine's stray-close counter, checked in TearDown, would
  // count one that got through to it.
  lib_->close(c);
  DbField* field = Keep(lib_->fieldByIndex(cursor, 1));
  // The engine holds the rows of an open table itself, so they can be read after the file behind
  // them is closed.
  EXPECT_EQ(Taken(lib_->valueText(field)), "kept");
  // Without the connection the delete cannot reach the file, so the cursor's own rows must stay as
  // well, or the two would no longer agree.
  lib_->remove(cursor);
  EXPECT_EQ(lib_->rowCount(cursor), 2) << "no delete without the connection";
  lib_->cursorClose(cursor);
  lib_->cursorClose(cursor);
  EXPECT_EQ(NativeRows(path_, "SELECT count(*) FROM t")[0][0], "2");
}

TEST_F(SqliteEngine, ASnapshotOfRealRowsReadsBackEveryValueAsText) {
  DbConnection* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(Run(c, "CREATE TABLE t (i, r, s, b, n);"
                     "INSERT INTO t VALUES (7, 2.5, 'h\xC3\xA9llo', X'0001FF', NULL),"
                     "(5000000000, -0.125, '', X'', NULL)"));
  DbCursor* cursor = Select(c, "SELECT * FROM t ORDER BY rowid");
  ASSERT_NE(cursor, nullptr);
  // The snapshot takes its values through the cursor once, while the connection is open, and
  // afterwards answers by row number alone.
  void* snapshot = Keep(lib_->snapshotNew());
  lib_->snapshotWrite(snapshot, cursor);
  ASSERT_EQ(lib_->snapshotRows(snapshot), 2);
  EXPECT_TRUE(lib_->isEof(cursor)) << "the writer walks the cursor to its end";
  // The record format keeps no null: a null reads back as empty text.
  const std::vector<std::vector<std::string>> expected = {
      {"7", "2.5", "h\xC3\xA9llo", std::string("\x00\x01\xFF", 3), ""},
      {"5000000000", "-0.125", "", "", ""},
  };
  for (int32_t row = 1; row <= 2; ++row) {
    void* builder = Keep(lib_->snapshotRow(snapshot, row));
    ASSERT_NE(builder, nullptr);
    std::vector<std::string> values;
    for (int32_t i = 1; i <= 5; ++i) {
      StringRecord* value = lib_->builderValueAt(builder, i);
      // "nil" stands for no record at all, which differs from an empty text. The expected rows
      // hold empty strings for the nulls, so a value that came back as null would fail.
      values.push_back(value ? Taken(value) : "nil");
    }
    EXPECT_EQ(values, expected[size_t(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(lib_->snapshotRow(snapshot, 3), nullptr);
  lib_->cursorClose(cursor);
  lib_->close(c);
}

TEST_F(SqliteEngine, TheFactoryRefusesMalformedBlocksAndFilesThatDoNotOpen) {
  struct Row {
    // A block is an option word followed by the path. Its bytes come from outside, so the factory
    // has to check the length before it reads the option word and must not take a path that a NUL
    // cuts short.
    std::string block;
    const char* why;
  } rows[] = {
      {std::string("\0\0\0", 3), "shorter than the option word"},
      {SqliteEngineBlock(0, ""), "no path"},
      {SqliteEngineBlock(0, std::string("a\0b", 3)), "a NUL inside the path"},
      {SqliteEngineBlock(0, UTF8FromWide(tree_.Path(L"no_such_folder\\x.db"))), "a folder that is not there"},
  };
  Text name(SQLITE_ENGINE_NAME);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Keep ignores the expected null. If a connection did come back, it would be put on the list
    // and released with the rest.
    EXPECT_EQ(Keep(lib_->create(name.holder(), row.block.data(), int32_t(row.block.size()))), nullptr);
  }
  // The factory's name is matched ignoring letter case.
  Text upper("SQLite");
  // A database in memory needs no file, so only the spelling of the name is under test here.
  const std::string block = SqliteEngineBlock(0, ":memory:");
  DbConnection* c = Keep(lib_->create(upper.holder(), block.data(), int32_t(block.size())));
  ASSERT_NE(c, nullptr);
  lib_->close(c);
}

// Outside texts reach the file as they were, through the engine's bound
// values and through the library's literals alike. The column has no type,
// so the SQL engine keeps each value in the storage class it was given.
TEST_F(SqliteEngine, OutsideTextsAreStoredExactlyByEitherPath) {
  struct Row {
    std::string value;
    // The type code stored with the builder's value. It guides how the text is written: "-1.5e3"
    // with type 7 arrives as a real, while "12abc" with type 3 is no number and stays text.
    int32_t type;
    bool nil;
    std::vector<std::string> stored;  // typeof() and the value as the SQL engine reads it
    const char* why;
  } rows[] = {
      {"x'); DROP TABLE t; --", 5, false, {"text", "x'); DROP TABLE t; --"}, "a quote cannot end the literal"},
      {"", 5, false, {"text", ""}, "empty text is no null"},
      {"", 3, true, {"null", "NULL"}, "nil of a number type"},
      {"12abc", 3, false, {"text", "12abc"}, "no number: text"},
      {"-1.5e3", 7, false, {"real", "-1500.0"}, "a plain number stays a number"},
      {std::string("\0\x01'", 3), 14, false, {"blob", "000127"}, "binary, a NUL and a quote in it"},
      {"na\xC3\xAFve \xE2\x98\x83", 5, false, {"text", "na\xC3\xAFve \xE2\x98\x83"}, "UTF-8"},
  };
  // With 0 the engine's row entries take the values as bound parameters; with the option the
  // library has to write INSERT and UPDATE statements itself. Both must store the same.
  for (uint32_t options : {0u, SQLITE_ENGINE_NO_ROW_ENTRIES}) {
    SCOPED_TRACE(options ? "the library's statements" : "the engine's row entries");
    // Each pass has its own file, so the second does not find the first one's table.
    path_ = UTF8FromWide(tree_.Path(options ? L"statements.db" : L"entries.db"));
    DbConnection* c = Open(options);
    ASSERT_NE(c, nullptr);
    // The column's name holds a quote, doubled inside the quoted identifier, so names are put to
    // the same test as values. The key is left to the SQL engine, which numbers the rows in the
    // order of insertion.
    ASSERT_TRUE(Run(c, "CREATE TABLE t (n INTEGER PRIMARY KEY, \"we\"\"ird\")"));
    for (const Row& row : rows) {
      void* builder = Keep(lib_->builderNew());
      // Binary values are marked with the unknown encoding, since they are no text in any.
      Text column("we\"ird"), value(row.value, row.type == 14 ? Encoding::Unknown : Encoding::UTF8);
      StringRecord* nil = nullptr;
      // A null value is passed as the address of a null pointer; the type code beside it is still
      // that of a number.
      lib_->builderSet(builder, column.holder(), row.nil ? &nil : value.holder(), row.type);
      Text table("t");
      lib_->insertRow(c, table.holder(), builder);
      EXPECT_EQ(lib_->errorCode(c), 0) << row.why;
    }
    const char* readBack = "SELECT typeof(\"we\"\"ird\"), \"we\"\"ird\" FROM t ORDER BY n";
    const auto stored = NativeRows(path_, readBack);
    // The sizes must agree before the loop uses one index for both lists. A dropped table would
    // stop the test here.
    ASSERT_EQ(stored.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(stored[i], rows[i].stored) << rows[i].why;

    // The hostile row edited through a cursor and its row identity.
    DbCursor* cursor = Select(c, "SELECT \"we\"\"ird\" FROM t WHERE n = 1");
    ASSERT_NE(cursor, nullptr);
    DbField* field = Keep(lib_->fieldByIndex(cursor, 1));
    lib_->edit(cursor);
    Text edited("it's \"edited\"");
    lib_->setText(field, edited.holder());
    EXPECT_EQ(lib_->update(cursor), 0);
    lib_->cursorClose(cursor);
    lib_->close(c);
    const auto after = NativeRows(path_, readBack);
    ASSERT_EQ(after.size(), std::size(rows)) << "nothing dropped";
    EXPECT_EQ(after[0], (std::vector<std::string>{"text", "it's \"edited\""}));
    // The second row is compared too, because an update with too wide a condition would also have
    // set the first one correctly.
    EXPECT_EQ(after[1], rows[1].stored) << "only the row named by its identity changed";
  }
}

// Bytes that are no text in the encoding they are marked with cannot stand
// between quotes in a UTF-8 statement: they are kept whole as a blob, as
// bytes of unknown encoding are, by an insert and by an update alike.
TEST_F(SqliteEngine, ValuesThatAreNoTextInTheirEncodingAreStoredAsBlobs) {
  struct Row {
    std::string bytes;
    uint32_t encoding;
    std::vector<std::string> stored;  // typeof() and the value (a blob in hex)
    const char* why;
  } rows[] = {
      {"na\xC3\xAFve", Encoding::UTF8, {"text", "na\xC3\xAFve"}, "valid UTF-8"},
      {"a\xFF\xFE", Encoding::UTF8, {"blob", "61FFFE"}, "invalid bytes marked UTF-8"},
      {"\xC3(", Encoding::UTF8, {"blob", "C328"}, "a sequence cut short, marked UTF-8"},
      {"caf\xE9", Encoding::ASCII, {"blob", "636166E9"}, "a byte above 0x7F marked ASCII"},
      {"plain", Encoding::ASCII, {"text", "plain"}, "ASCII"},
      {"\x89PNG", Encoding::Unknown, {"blob", "89504E47"}, "unknown encoding, no UTF-8"},
      {"\xE2\x82\xAC", Encoding::Unknown, {"text", "\xE2\x82\xAC"}, "unknown encoding, UTF-8"},
  };
  for (uint32_t options : {0u, SQLITE_ENGINE_NO_ROW_ENTRIES}) {
    SCOPED_TRACE(options ? "the library's statements" : "the engine's row entries");
    path_ = UTF8FromWide(tree_.Path(options ? L"statements.db" : L"entries.db"));
    DbConnection* c = Open(options);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Run(c, "CREATE TABLE t (n INTEGER PRIMARY KEY, inserted, updated)"));
    // Each value is stored twice in one row, first by an insert and then by an update of another
    // column, so both ways are held against the same expectation.
    for (size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(rows[i].why);
      Text value(rows[i].bytes, rows[i].encoding);
      void* builder = Keep(lib_->builderNew());
      // The key is given as text with type 3 and counts from 1, so that the select below can find
      // the row just inserted and the final order matches the table.
      Text n("n"), number(std::to_string(i + 1)), column("inserted"), table("t");
      lib_->builderSet(builder, n.holder(), number.holder(), 3);
      // Type 5 says text for every row, valid or not: whether it becomes text or a blob is decided
      // by the bytes and their marked encoding. C3 announces a second byte from 80 to BF, and "("
      // is 28, so those two bytes are kept as the blob C328.
      lib_->builderSet(builder, column.holder(), value.holder(), 5);
      lib_->insertRow(c, table.holder(), builder);
      EXPECT_EQ(lib_->errorCode(c), 0);
      // The updated column was left out of the insert and is null at this point, so what is read
      // at the end can only come from the update.
      DbCursor* cursor = Select(c, "SELECT updated FROM t WHERE n = " + std::to_string(i + 1));
      ASSERT_NE(cursor, nullptr);
      DbField* field = Keep(lib_->fieldByIndex(cursor, 1));
      lib_->edit(cursor);
      lib_->setText(field, value.holder());
      EXPECT_EQ(lib_->update(cursor), 0);
      EXPECT_EQ(lib_->errorCode(c), 0);
      lib_->cursorClose(cursor);
    }
    lib_->close(c);
    const auto stored =
        NativeRows(path_, "SELECT typeof(inserted), inserted, typeof(updated), updated FROM t ORDER BY n");
    ASSERT_EQ(stored.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
      const auto& row = stored[i];
      // The first pair of each row is the insert's result, the second pair the update's.
      EXPECT_EQ((std::vector<std::string>{row[0], row[1]}), rows[i].stored) << "inserted: " << rows[i].why;
      EXPECT_EQ((std::vector<std::string>{row[2], row[3]}), rows[i].stored) << "updated: " << rows[i].why;
    }
  }
}

// The identity names the table, '!' and the column: a table whose name holds
// '!' must not pass for a table named by its first part.
TEST_F(SqliteEngine, AnUpdateReachesTheTableWhoseNameHoldsABang) {
  for (uint32_t options : {0u, SQLITE_ENGINE_NO_ROW_ENTRIES}) {
    SCOPED_TRACE(options ? "the library's statements" : "the engine's row entries");
    path_ = UTF8FromWide(tree_.Path(options ? L"statements.db" : L"entries.db"));
    DbConnection* c = Open(options);
    ASSERT_NE(c, nullptr);
    // The identity of the edited column reads "a!b!c". Split at the first bang it would name
    // column "b!c" of table a, and that table and column exist, so a wrong split would change the
    // wrong row without any error.
    ASSERT_TRUE(Run(c, "CREATE TABLE a (\"b!c\"); INSERT INTO a VALUES ('untouched');"
                       "CREATE TABLE \"a!b\" (c); INSERT INTO \"a!b\" VALUES ('old')"));
    DbCursor* cursor = Select(c, "SELECT c FROM \"a!b\"");
    ASSERT_NE(cursor, nullptr);
    DbField* field = Keep(lib_->fieldByIndex(cursor, 1));
    lib_->edit(cursor);
    Text edited("new");
    lib_->setText(field, edited.holder());
    EXPECT_EQ(lib_->update(cursor), 0);
    EXPECT_EQ(lib_->errorCode(c), 0);
    lib_->cursorClose(cursor);
    lib_->close(c);
    EXPECT_EQ(NativeRows(path_, "SELECT c FROM \"a!b\""), (std::vector<std::vector<std::string>>{{"new"}}));
    // The update's return value cannot tell the two tables apart; this row can.
    EXPECT_EQ(NativeRows(path_, "SELECT \"b!c\" FROM a"), (std::vector<std::vector<std::string>>{{"untouched"}}));
  }
}

TEST_F(SqliteEngine, APictureIsStoredAsItsFileInABlobAndReadBack) {
  void* picture = Keep(lib_->pictureNew(5, 3, 32));
  ASSERT_NE(picture, nullptr);
  void* surface = Keep(lib_->pictureSurface(picture));
  // Fills the picture row by row, five pixels to a row. The product is formed first and then cut
  // to 24 bits, so pixel 0 is 0x305070 and pixel 1 is 0x60A0E0.
  for (int i = 0; i < 15; ++i) lib_->pixelSet(surface, i % 5, i / 5, 0x10305070u * uint32_t(i + 1) & 0xFFFFFF);
  // Taken once, before any storing, so both passes are compared with the original and not with
  // each other.
  const std::string pixels = Taken(lib_->pixelString(picture));
  for (uint32_t options : {0u, SQLITE_ENGINE_NO_ROW_ENTRIES}) {
    SCOPED_TRACE(options ? "the library's statements" : "the engine's row entries");
    path_ = UTF8FromWide(tree_.Path(options ? L"statements.db" : L"entries.db"));
    DbConnection* c = Open(options);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Run(c, "CREATE TABLE t (n INTEGER PRIMARY KEY, p BLOB)"));
    // The row has to exist before its picture is set, since the test stores the picture by editing
    // a row and not by inserting one.
    ASSERT_TRUE(Run(c, "INSERT INTO t (n) VALUES (1)"));
    DbCursor* cursor = Select(c, "SELECT p FROM t");
    ASSERT_NE(cursor, nullptr);
    DbField* field = Keep(lib_->fieldByIndex(cursor, 1));
    lib_->edit(cursor);
    Text png("image/png", Encoding::ASCII);
    lib_->setPictureAs(field, picture, png.holder(), -1);
    EXPECT_EQ(lib_->update(cursor), 0);
    lib_->cursorClose(cursor);

    // Sixteen hex digits are the first eight bytes, the signature every PNG file begins with. It
    // holds the bytes 0D 0A and 1A, which any handling of the value as text could alter.
    const auto stored = NativeRows(path_, "SELECT typeof(p), substr(hex(p), 1, 16) FROM t");
    EXPECT_EQ(stored, (std::vector<std::vector<std::string>>{{"blob", "89504E470D0A1A0A"}}))
        << "every byte of the PNG file, as a blob";

    // A new cursor, so that the picture is read from the file and not from the first cursor's
    // pending edit.
    cursor = Select(c, "SELECT p FROM t");
    ASSERT_NE(cursor, nullptr);
    field = Keep(lib_->fieldByIndex(cursor, 1));
    void* back = Keep(lib_->pictureValue(field));
    ASSERT_NE(back, nullptr);
    // PNG keeps pixels without loss, so the comparison can be exact.
    EXPECT_EQ(Taken(lib_->pixelString(back)), pixels) << "pixel for pixel";
    lib_->cursorClose(cursor);
    lib_->close(c);
  }
}

}  // namespace
