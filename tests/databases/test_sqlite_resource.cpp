// A database embedded in the application as a 'DBAS' resource: opened by
// id through the SQL engine plug-in's factory and queried like any other
// connection. The plug-in is entered with this program's own lookup, so the
// resource table and the factories it reaches are this program's.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/resource_table.h"
#include "core/strings/utf8_wide.h"
#include "databases/objects/database.h"
#include "databases/objects/db_fields.h"
#include "plugins/lookup/function_lookup.h"
#include "tests/files/temp_tree.h"
#include "tests/databases/sqlite_fixture.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

constexpr int32_t kShipped = 300, kForeignEngine = 301, kMissing = 302;

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The resource's bytes: the engine's name, then the block its factory reads.
std::string DatabaseRecord(const std::string& engine, const std::string& block) {
  return Le32(uint32_t(engine.size())) + engine + Le32(uint32_t(block.size())) + block;
}

// A database file as an application would ship it, made by the SQL engine
// linked into this program.
void MakeShippedDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE colours (name TEXT, rgb INTEGER);"
                         "INSERT INTO colours VALUES ('teal', 32896), ('navy', 128), ('olive', 8421376)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

void Release(DbConnection* c) { ObjectRelease(c ? &c->header : nullptr); }
void Release(DbCursor* c) { ObjectRelease(c ? &c->header : nullptr); }
void Release(DbField* f) { ObjectRelease(f ? &f->header : nullptr); }

class DatabaseResource : public LeakCheckedTest {
 protected:
  // The plug-in's factory, the resource records and their bytes live for the
  // process, so they are made before the first test counts anything.
  static void SetUpTestSuite() {
    static TempTree tree;
    static std::string records[2];
    engine_ = LoadLibraryW(BesideTheTest(L"sqlite_engine.dll").c_str());
    ASSERT_NE(engine_, nullptr);
    auto entry = reinterpret_cast<PluginEntryFunction>(
        reinterpret_cast<void*>(GetProcAddress(engine_, PLUGIN_ENTRY_NAME)));
    ASSERT_NE(entry, nullptr);
    entry(&PluginRuntimeFunctionLookup);

    const std::string path = UTF8FromWide(tree.Path(L"shipped.db"));
    ASSERT_NO_FATAL_FAILURE(MakeShippedDatabase(path));
    records[0] = DatabaseRecord(SQLITE_ENGINE_NAME, SqliteEngineBlock(0, path));
    records[1] = DatabaseRecord("no-such-engine", SqliteEngineBlock(0, path));
    const int32_t ids[2] = {kShipped, kForeignEngine};
    for (int i = 0; i < 2; ++i) {
      const ResourceRecord record{ResourceType::Database, uintptr_t(ids[i]),
                                  reinterpret_cast<const uint8_t*>(records[i].data()),
                                  uint32_t(records[i].size()), 0};
      ASSERT_TRUE(ResourceArrayGrow(ResourceTableGet(), &record));
    }
  }
  void TearDown() override {
    auto open = reinterpret_cast<SqliteEngineCounterFn>(
        reinterpret_cast<void*>(GetProcAddress(engine_, "SqliteEngineOpenHandles")));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open(), 0) << "every connection and cursor was closed";
    LeakCheckedTest::TearDown();
  }
  static HMODULE engine_;
};
HMODULE DatabaseResource::engine_ = nullptr;

TEST_F(DatabaseResource, OpensByIdAndAnswersQueries) {
  DbConnection* connection = DbOpenResource(kShipped);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->connected, 1);
  Str select(NewAscii("SELECT name, rgb FROM colours ORDER BY rgb"));
  DbCursor* cursor = DbConnectionSelect(connection, select.h());
  ASSERT_NE(cursor, nullptr);
  Str nameColumn(NewAscii("name")), rgbColumn(NewAscii("RGB"));
  DbField* name = DbCursorFieldByName(cursor, nameColumn.h());
  DbField* rgb = DbCursorFieldByName(cursor, rgbColumn.h());
  std::vector<std::string> rows;
  for (; !DbCursorIsEOF(cursor); DbCursorMoveNext(cursor))
    rows.push_back(Take(DbFieldValueText(name)) + "=" + std::to_string(DbFieldIntegerValue(rgb)));
  EXPECT_EQ(rows, (std::vector<std::string>{"navy=128", "teal=32896", "olive=8421376"}));
  Release(name);
  Release(rgb);
  DbCursorClose(cursor);
  Release(cursor);
  DbConnectionClose(connection);
  Release(connection);
}

TEST_F(DatabaseResource, NothingForAMissingResourceOrAnUnknownEngine) {
  struct Row {
    int32_t id;
    const char* why;
  } const rows[] = {
      {kMissing, "no resource of that id"},
      {kForeignEngine, "no factory of the engine the resource names"},
  };
  for (const Row& row : rows) EXPECT_EQ(DbOpenResource(row.id), nullptr) << row.why;
}

}  // namespace
