// The SQL engine plug-in entered once per process with this program's own
// lookup (the library linked into the test), and a database file of the
// test's own that the SQL engine, linked in too, sets up and reads back.
#pragma once

#include <windows.h>

#include <string>

#include "core/strings/utf8_wide.h"
#include "databases/objects/database.h"
#include "plugins/lookup/function_lookup.h"
#include "tests/databases/sqlite_fixture.h"
#include "tests/files/temp_tree.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/strings.h"

struct SqlitePlugin {
  SqliteEngineCounterFn openHandles = nullptr, strayCloses = nullptr;
  static SqlitePlugin& Get() {
    static SqlitePlugin engine;
    if (!engine.openHandles) engine.Load();
    return engine;
  }
  void Load() {
    HMODULE module = LoadLibraryW(BesideTheTest(L"sqlite_engine.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto entry = reinterpret_cast<PluginEntryFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, PLUGIN_ENTRY_NAME)));
    ASSERT_NE(entry, nullptr);
    entry(&PluginRuntimeFunctionLookup);
    strayCloses = reinterpret_cast<SqliteEngineCounterFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "SqliteEngineStrayCloses")));
    openHandles = reinterpret_cast<SqliteEngineCounterFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "SqliteEngineOpenHandles")));
    ASSERT_TRUE(strayCloses && openHandles);
  }
};

// A database file in a temporary folder, set up by the SQL engine itself.
class SqliteFile {
 public:
  explicit SqliteFile(const char* setup) : path_(UTF8FromWide(tree_.Path(L"test.db"))) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, setup, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }
  // A connection of the plug-in (one reference) with the option bits.
  DbConnection* Connect(uint32_t options) const {
    const std::string block = SqliteEngineBlock(options, path_);
    Str name(NewAscii(SQLITE_ENGINE_NAME));
    return DbConnectionCreate(name.h(), block.data(), int32_t(block.size()));
  }
  std::vector<std::vector<std::string>> Rows(const std::string& sql) const { return NativeRows(path_, sql); }

 private:
  TempTree tree_;
  std::string path_;
};
