// What the tests of the SQL engine plug-in share: the factory's parameter
// block, and reading a database file back with the SQL engine itself,
// linked into the test program, apart from the plug-in and the library.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/engines/sqlite/sqlite_engine.h"

// The option word (little-endian), then the path.
inline std::string SqliteEngineBlock(uint32_t options, const std::string& utf8Path) {
  std::string block{char(options), char(options >> 8), char(options >> 16), char(options >> 24)};
  return block + utf8Path;
}

// Every row of the statement over the file, each value as text ("NULL" for
// null, blobs in hex); fails the test when the file or statement fails.
inline std::vector<std::vector<std::string>> NativeRows(const std::string& utf8Path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(utf8Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "the SQL engine cannot open " << utf8Path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      switch (sqlite3_column_type(statement, i)) {
        case SQLITE_NULL: row.push_back("NULL"); break;
        case SQLITE_BLOB: {
          static const char kHex[] = "0123456789ABCDEF";
          const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
          std::string hex;
          for (int k = 0; k < sqlite3_column_bytes(statement, i); ++k) {
            hex += kHex[bytes[k] >> 4];
            hex += kHex[bytes[k] & 15];
          }
          row.push_back(hex);
          break;
        }
        default:
          row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
          break;
      }
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}
