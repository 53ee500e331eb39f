// A database engine plug-in over the SQL engine, built as plug-ins built
// apart from the library are: it knows the library only through the lookup
// and the two shared interface headers.
//
// The SQL engine steps forward only, so a cursor reads every row of its
// statement into memory when it is made; every move is then a position in
// that copy. A select over the columns of one table is run with the row id
// in front, so that each row has an identity an update can name.
#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "databases/database_interface.h"
#include "plugins/plugin_interface.h"
#include "plugins/engines/sqlite/sqlite_engine.h"

namespace {

constexpr uint32_t kUtf8 = 0x08000100;
constexpr uint32_t kAscii = 0x0600;
constexpr uint32_t kUnknownEncoding = 0xFFFF;

// Field type codes as the library reads them.
enum : uint8_t {
  kNull = 0, kUInt8 = 1, kInt16 = 2, kInt32 = 3, kText = 5, kSingle = 6, kDouble = 7,
  kDate = 8, kTime = 9, kTimestamp = 10, kCurrency = 11, kBoolean = 12, kBinary = 14,
  kTextRecord = 18, kInt64 = 19, kOwnType = 255,
};

struct Services {
  StringRecord* (*stringFromBytes)(const void*, int32_t, uint32_t) = nullptr;
  int32_t (*stringExport)(StringRecord*, uint32_t, PluginStringExportRecord*) = nullptr;
  void (*stringExportRelease)(PluginStringExportRecord*) = nullptr;
  void (*stringRelease)(StringRecord*) = nullptr;
  uint32_t (*stringEncoding)(StringRecord*) = nullptr;
  DbConnectionWrapFn wrapConnection = nullptr;
  DbCursorWrapFn wrapCursor = nullptr;
} g;

// Handles the library holds now; a close of any other handle is counted.
std::set<uintptr_t> g_open;
int32_t g_strayCloses = 0;

bool Release(uintptr_t handle) {
  if (g_open.erase(handle)) return true;
  ++g_strayCloses;
  return false;
}

// The record's text in UTF-8, or its own bytes (binary values); false when
// the library cannot hand it over (short of memory for the conversion). An
// export in the record's own encoding needs no memory and refuses only an
// empty record, which tells the two apart.
bool TextOf(StringRecord* record, std::string* out, bool ownBytes = false) {
  out->clear();
  if (!record) return true;
  const uint32_t own = g.stringEncoding(record);
  PluginStringExportRecord exported{};
  if (!g.stringExport(record, own, &exported)) return true;
  if (!ownBytes && own != kUtf8) {
    g.stringExportRelease(&exported);
    exported = PluginStringExportRecord{};
    if (!g.stringExport(record, kUtf8, &exported)) return false;
  }
  out->assign(static_cast<const char*>(exported.text), size_t(exported.length));
  g.stringExportRelease(&exported);
  return true;
}

StringRecord* Record(const std::string& text) {
  return g.stringFromBytes(text.data(), int32_t(text.size()), kUtf8);
}

std::string Identifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

struct Cursor;

struct Connection {
  sqlite3* db = nullptr;
  bool rowEntries = true;
  bool moves = true;
  int error = 0;
  std::string errorText;
  std::set<Cursor*> cursors;

  // A text the library could not hand over: nothing reaches the database.
  bool NoText() {
    error = SQLITE_NOMEM;
    errorText = "a text could not be handed over";
    return false;
  }

  // Keeps the outcome of the last call for the error entries.
  bool Note(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) {
      error = 0;
      errorText.clear();
      return true;
    }
    error = sqlite3_extended_errcode(db);
    if (error == SQLITE_OK) error = rc;
    errorText = sqlite3_errmsg(db);
    return false;
  }
};

struct Value {
  int storage = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;
};

struct Column {
  std::string name, table, origin;
};

struct Cursor {
  Connection* connection = nullptr;  // null once the connection closed
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
  std::vector<int64_t> rowIds;  // empty when rows have no identity
  std::string table;            // the one table of every column, with row ids
  int64_t position = -1;        // -1 before the first row, rows.size() past the last

  // What the last column value and identity handed out.
  uint8_t scratch[16] = {};
  std::string scratchBytes;
  StringRecord* handedRecord = nullptr;
  std::string identityFirst, identitySecond;

  int64_t Count() const { return int64_t(rows.size()); }
  bool OnRow() const { return position >= 0 && position < Count(); }
};

Connection* ConnectionOf(DbEngineHandle handle) {
  return g_open.count(handle) ? reinterpret_cast<Connection*>(uintptr_t(handle)) : nullptr;
}

Cursor* CursorOf(DbEngineHandle handle) {
  return g_open.count(handle) ? reinterpret_cast<Cursor*>(uintptr_t(handle)) : nullptr;
}

// ---- Statements ----------------------------------------------------------------------

bool ParseInteger(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end) return false;
  *out = v;
  return true;
}

bool ParseReal(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end) return false;
  *out = v;
  return true;
}

// Whether bytes of unknown encoding can stand as text: well-formed UTF-8
// without a NUL, the test the library's own statements apply before they
// write such bytes as a blob literal.
bool IsUtf8Text(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = uint8_t(bytes[i]);
    if (c == 0) return false;
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > bytes.size() || (n == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < n; ++k)
      if ((uint8_t(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

bool IsSevenBit(const std::string& bytes) {
  for (char c : bytes)
    if (uint8_t(c) >= 0x80) return false;
  return true;
}

// Binds a value as its type code says; what does not read as that type is
// bound as text, for the column's affinity to decide. Bytes of unknown
// encoding that are no text (a picture's file, say) keep every byte as a
// blob rather than being read as the system's code page, and so do bytes
// that are no text in the encoding they are marked with, as the library's
// statements write them.
bool BindValue(sqlite3_stmt* statement, int index, StringRecord* value, int32_t type) {
  if (!value) {
    sqlite3_bind_null(statement, index);
    return true;
  }
  std::string text;
  const uint32_t encoding = g.stringEncoding(value);
  if (type == kBinary || encoding == kUnknownEncoding || encoding == kUtf8 || encoding == kAscii) {
    // Bytes that pass are UTF-8 as they are.
    if (!TextOf(value, &text, true)) return false;
    const bool readable = encoding == kAscii ? IsSevenBit(text) : IsUtf8Text(text);
    if (type == kBinary || !readable) {
      sqlite3_bind_blob(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
      return true;
    }
  } else if (!TextOf(value, &text)) {
    return false;
  }
  int64_t integer = 0;
  double real = 0;
  if ((type == kInt32 || type == kInt64) && ParseInteger(text, &integer)) {
    sqlite3_bind_int64(statement, index, integer);
  } else if ((type == kDouble || type == kSingle) && ParseReal(text, &real)) {
    sqlite3_bind_double(statement, index, real);
  } else if (type == kBoolean && (text == "True" || text == "False")) {
    sqlite3_bind_int(statement, index, text == "True" ? 1 : 0);
  } else {
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
  }
  return true;
}

// Runs a statement to its end; false (the error noted) when it fails.
bool RunPrepared(Connection* c, sqlite3_stmt* statement) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  const bool ok = c->Note(rc);
  sqlite3_finalize(statement);
  return ok;
}

sqlite3_stmt* Prepare(Connection* c, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (!c->Note(sqlite3_prepare_v2(c->db, sql.c_str(), int(sql.size()), &statement, nullptr)))
    return nullptr;
  return statement;
}

Value ReadValue(sqlite3_stmt* statement, int column) {
  Value v;
  v.storage = sqlite3_column_type(statement, column);
  switch (v.storage) {
    case SQLITE_INTEGER: v.integer = sqlite3_column_int64(statement, column); break;
    case SQLITE_FLOAT: v.real = sqlite3_column_double(statement, column); break;
    case SQLITE_TEXT: {
      const auto* text = sqlite3_column_text(statement, column);
      v.bytes.assign(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)));
      break;
    }
    case SQLITE_BLOB: {
      const void* blob = sqlite3_column_blob(statement, column);
      const int n = sqlite3_column_bytes(statement, column);
      if (blob && n > 0) v.bytes.assign(static_cast<const char*>(blob), size_t(n));
      break;
    }
    default: break;
  }
  return v;
}

// "SELECT rowid, ..." for a plain select: one whose rows each come from one
// row of a table. Grouping, distinct rows and compounds have no such row.
bool WithRowId(const std::string& sql, std::string* out) {
  size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || sql.size() - start < 7) return false;
  std::string upper = sql;
  for (char& ch : upper) ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (upper.compare(start, 6, "SELECT") != 0 || !std::strchr(" \t\r\n", upper[start + 6])) return false;
  for (const char* word : {"DISTINCT", "GROUP", "UNION", "INTERSECT", "EXCEPT", " ALL "})
    if (upper.find(word) != std::string::npos) return false;
  *out = "SELECT rowid, " + sql.substr(start + 7);
  return true;
}

// True when every column from `first` on is a column of one and the same
// table, which is then the cursor's table.
bool OneTable(sqlite3_stmt* statement, int first, std::string* table) {
  const int count = sqlite3_column_count(statement);
  if (count <= first) return false;
  for (int i = first; i < count; ++i) {
    const char* name = sqlite3_column_table_name(statement, i);
    const char* database = sqlite3_column_database_name(statement, i);
    if (!name || !database || std::strcmp(database, "main") != 0) return false;
    if (i == first) *table = name;
    else if (*table != name) return false;
  }
  return true;
}

const DbEngineCursorTable& CursorTableFor(const Connection* c);

// A cursor over every row of the statement; `leadingRowId` says its first
// column is the row id already. Null (the error noted) when it fails or
// yields no columns (then it has run).
RuntimeObject* MakeCursor(Connection* c, const std::string& sql, bool leadingRowId,
                          DbValueNode* parameters = nullptr) {
  sqlite3_stmt* statement = nullptr;
  bool withIds = false;
  std::string table, rewritten;
  if (leadingRowId) {
    statement = Prepare(c, sql);
    withIds = statement && OneTable(statement, 1, &table);
  } else if (WithRowId(sql, &rewritten) &&
             sqlite3_prepare_v2(c->db, rewritten.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
             statement && OneTable(statement, 1, &table)) {
    withIds = true;
  } else {
    sqlite3_finalize(statement);
    statement = Prepare(c, sql);
  }
  if (!statement) return nullptr;
  // The row id in front adds no parameter, so both forms bind alike.
  int index = 1;
  for (DbValueNode* v = parameters; v; v = v->next)
    if (!BindValue(statement, index++, v->value, v->type)) {
      sqlite3_finalize(statement);
      c->NoText();
      return nullptr;
    }
  const int skip = leadingRowId || withIds ? 1 : 0;
  const int count = sqlite3_column_count(statement);
  if (count == 0) {
    RunPrepared(c, statement);
    return nullptr;
  }
  auto* cursor = new Cursor;
  cursor->connection = c;
  cursor->table = withIds ? table : std::string();
  for (int i = skip; i < count; ++i) {
    Column column;
    if (const char* name = sqlite3_column_name(statement, i)) column.name = name;
    if (const char* t = sqlite3_column_table_name(statement, i)) column.table = t;
    if (const char* o = sqlite3_column_origin_name(statement, i)) column.origin = o;
    cursor->columns.push_back(column);
  }
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    // Rows of a view or a subquery name their table's columns but have no
    // row id: such a cursor gives no identities at all.
    if (withIds && sqlite3_column_type(statement, 0) == SQLITE_NULL) {
      withIds = false;
      cursor->rowIds.clear();
      cursor->table.clear();
    }
    if (withIds) cursor->rowIds.push_back(sqlite3_column_int64(statement, 0));
    std::vector<Value> row;
    for (int i = skip; i < count; ++i) row.push_back(ReadValue(statement, i));
    cursor->rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  if (!c->Note(rc)) {
    delete cursor;
    return nullptr;
  }
  const auto handle = uintptr_t(cursor);
  g_open.insert(handle);
  c->cursors.insert(cursor);
  RuntimeObject* object = g.wrapCursor(DbEngineHandle(handle), &CursorTableFor(c));
  if (!object) {
    g_open.erase(handle);
    c->cursors.erase(cursor);
    delete cursor;
  }
  return object;
}

bool UpdateColumns(Connection* c, const std::string& table, int64_t rowId,
                   const std::vector<std::pair<std::string, std::pair<StringRecord*, int32_t>>>& sets) {
  std::string sql = "UPDATE " + Identifier(table) + " SET ";
  for (size_t i = 0; i < sets.size(); ++i) sql += (i ? ", " : "") + Identifier(sets[i].first) + " = ?";
  sql += " WHERE rowid = ?";
  sqlite3_stmt* statement = Prepare(c, sql);
  if (!statement) return false;
  for (size_t i = 0; i < sets.size(); ++i)
    if (!BindValue(statement, int(i) + 1, sets[i].second.first, sets[i].second.second)) {
      sqlite3_finalize(statement);
      return c->NoText();
    }
  sqlite3_bind_int64(statement, int(sets.size()) + 1, rowId);
  return RunPrepared(c, statement);
}

// ---- Cursor entries ------------------------------------------------------------------

void CursorReleaseValue(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  if (!cursor) return;
  if (cursor->handedRecord) g.stringRelease(cursor->handedRecord);
  cursor->handedRecord = nullptr;
  cursor->scratchBytes.clear();
}

void CursorClose(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  if (!Release(handle)) return;
  if (cursor->handedRecord) g.stringRelease(cursor->handedRecord);
  if (cursor->connection) cursor->connection->cursors.erase(cursor);
  delete cursor;
}

int32_t CursorColumnCount(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  return cursor ? int32_t(cursor->columns.size()) : 0;
}

StringRecord* CursorColumnName(DbEngineHandle handle, int32_t column) {
  Cursor* cursor = CursorOf(handle);
  if (!cursor || column < 0 || size_t(column) >= cursor->columns.size()) return nullptr;
  return Record(cursor->columns[size_t(column)].name);
}

int32_t CursorRowCount(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  return cursor ? int32_t(cursor->Count()) : 0;
}

template <typename T>
void Hand(Cursor* cursor, T value, uint8_t code, const void** data, uint8_t* type, int32_t* length) {
  static_assert(sizeof(T) <= sizeof cursor->scratch);
  std::memcpy(cursor->scratch, &value, sizeof value);
  *data = cursor->scratch;
  *type = code;
  *length = int32_t(sizeof value);
}

void HandBytes(Cursor* cursor, const std::string& bytes, uint8_t code, const void** data,
               uint8_t* type, int32_t* length) {
  cursor->scratchBytes = bytes;
  *data = cursor->scratchBytes.data();
  *type = code;
  *length = int32_t(bytes.size());
}

// Dates, times and timestamps in the SQL text forms, as big-endian words.
bool HandDate(Cursor* cursor, const std::string& text, const void** data, uint8_t* type,
              int32_t* length) {
  unsigned y, mo, d, h, mi, s;
  char sep, tail;
  uint16_t words[6] = {};
  int count;
  uint8_t code;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u%c%2u:%2u:%2u%c", &y, &mo, &d, &sep, &h, &mi, &s, &tail) == 7 &&
      (sep == ' ' || sep == 'T')) {
    const unsigned v[6] = {y, mo, d, h, mi, s};
    for (int i = 0; i < 6; ++i) words[i] = uint16_t(v[i]);
    count = 6;
    code = kTimestamp;
  } else if (text.size() == 10 && std::sscanf(text.c_str(), "%4u-%2u-%2u", &y, &mo, &d) == 3) {
    words[0] = uint16_t(y), words[1] = uint16_t(mo), words[2] = uint16_t(d);
    count = 3;
    code = kDate;
  } else if (text.size() == 8 && std::sscanf(text.c_str(), "%2u:%2u:%2u", &h, &mi, &s) == 3) {
    words[0] = uint16_t(h), words[1] = uint16_t(mi), words[2] = uint16_t(s);
    count = 3;
    code = kTime;
  } else {
    return false;
  }
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += char(words[i] >> 8);
    bytes += char(words[i] & 0xFF);
  }
  HandBytes(cursor, bytes, code, data, type, length);
  return true;
}

void HandOwn(Cursor* cursor, const Value& v, const void** data, uint8_t* type, int32_t* length) {
  switch (v.storage) {
    case SQLITE_INTEGER:
      if (v.integer >= INT32_MIN && v.integer <= INT32_MAX) Hand(cursor, int32_t(v.integer), kInt32, data, type, length);
      else Hand(cursor, v.integer, kInt64, data, type, length);
      return;
    case SQLITE_FLOAT: Hand(cursor, v.real, kDouble, data, type, length); return;
    case SQLITE_TEXT:
      cursor->handedRecord = Record(v.bytes);
      *data = cursor->handedRecord;
      *type = kTextRecord;
      *length = int32_t(sizeof(void*));
      return;
    case SQLITE_BLOB: HandBytes(cursor, v.bytes, kBinary, data, type, length); return;
    default: *type = kNull; return;
  }
}

// The requested type where the value converts to it without loss (text to
// dates, numbers to wider numbers); otherwise the value's own type, for the
// library's conversions to judge.
void CursorColumnValue(DbEngineHandle handle, int32_t column, const void** data, uint8_t* type,
                       int32_t* length) {
  *data = nullptr;
  *length = 0;
  const uint8_t requested = *type;
  *type = kNull;
  Cursor* cursor = CursorOf(handle);
  if (!cursor || !cursor->OnRow() || column < 0 || size_t(column) >= cursor->columns.size()) return;
  CursorReleaseValue(handle);
  const Value& v = cursor->rows[size_t(cursor->position)][size_t(column)];
  switch (v.storage) {
    case SQLITE_INTEGER: {
      const int64_t i = v.integer;
      if (requested == kInt64) return Hand(cursor, i, kInt64, data, type, length);
      if (requested == kDouble) return Hand(cursor, double(i), kDouble, data, type, length);
      if (requested == kSingle) return Hand(cursor, float(i), kSingle, data, type, length);
      if (requested == kBoolean) return Hand(cursor, uint8_t(i != 0), kBoolean, data, type, length);
      if (requested == kInt16 && i >= INT16_MIN && i <= INT16_MAX)
        return Hand(cursor, int16_t(i), kInt16, data, type, length);
      if (requested == kUInt8 && i >= 0 && i <= 255) return Hand(cursor, uint8_t(i), kUInt8, data, type, length);
      if (requested == kCurrency && i >= INT64_MIN / 10000 && i <= INT64_MAX / 10000)
        return Hand(cursor, i * 10000, kCurrency, data, type, length);
      break;
    }
    case SQLITE_FLOAT:
      if (requested == kSingle) return Hand(cursor, float(v.real), kSingle, data, type, length);
      if (requested == kCurrency && std::fabs(v.real) < 9.2e14)
        return Hand(cursor, int64_t(std::llround(v.real * 10000)), kCurrency, data, type, length);
      break;
    case SQLITE_TEXT:
      if (requested == kText || requested == kBinary) return HandBytes(cursor, v.bytes, requested, data, type, length);
      if ((requested == kDate || requested == kTime || requested == kTimestamp) &&
          HandDate(cursor, v.bytes, data, type, length))
        return;
      break;
    case SQLITE_BLOB:
      if (requested == kText) return HandBytes(cursor, v.bytes, kText, data, type, length);
      break;
    default: break;
  }
  HandOwn(cursor, v, data, type, length);
}

uint8_t CursorNext(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  if (!cursor) return 0;
  if (cursor->position < cursor->Count()) ++cursor->position;
  return cursor->OnRow() ? 1 : 0;
}

void CursorPrevious(DbEngineHandle handle) {
  if (Cursor* cursor = CursorOf(handle); cursor && cursor->position >= 0) --cursor->position;
}

void CursorFirst(DbEngineHandle handle) {
  if (Cursor* cursor = CursorOf(handle)) cursor->position = 0;
}

void CursorLast(DbEngineHandle handle) {
  if (Cursor* cursor = CursorOf(handle)) cursor->position = cursor->Count() - 1;
}

int32_t CursorMoveTo(DbEngineHandle handle, int32_t row) {
  Cursor* cursor = CursorOf(handle);
  if (!cursor || row < 0 || row >= cursor->Count()) return -1;
  cursor->position = row;
  return row;
}

uint8_t CursorAtBeginning(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  return !cursor || cursor->position < 0 || cursor->Count() == 0 ? 1 : 0;
}

uint8_t CursorAtEnd(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  return !cursor || cursor->position >= cursor->Count() ? 1 : 0;
}

bool Identified(const Cursor* cursor) {
  return cursor && cursor->connection && cursor->OnRow() && !cursor->rowIds.empty();
}

void CursorDelete(DbEngineHandle handle) {
  Cursor* cursor = CursorOf(handle);
  if (!Identified(cursor)) return;
  Connection* c = cursor->connection;
  sqlite3_stmt* statement = Prepare(c, "DELETE FROM " + Identifier(cursor->table) + " WHERE rowid = ?");
  if (!statement) return;
  const auto at = size_t(cursor->position);
  sqlite3_bind_int64(statement, 1, cursor->rowIds[at]);
  if (!RunPrepared(c, statement)) return;
  // The next row takes the deleted one's place.
  cursor->rows.erase(cursor->rows.begin() + ptrdiff_t(at));
  cursor->rowIds.erase(cursor->rowIds.begin() + ptrdiff_t(at));
}

uint8_t CursorColumnIdentity(DbEngineHandle handle, int32_t column, const uint8_t** first,
                             int32_t* firstLength, const uint8_t** second, int32_t* secondLength) {
  Cursor* cursor = CursorOf(handle);
  if (!Identified(cursor) || column < 0 || size_t(column) >= cursor->columns.size()) return 0;
  const Column& c = cursor->columns[size_t(column)];
  if (c.origin.empty()) return 0;
  cursor->identityFirst = c.table + "!" + c.origin;
  cursor->identitySecond = "rowid=" + std::to_string(cursor->rowIds[size_t(cursor->position)]);
  *first = reinterpret_cast<const uint8_t*>(cursor->identityFirst.data());
  *firstLength = int32_t(cursor->identityFirst.size());
  *second = reinterpret_cast<const uint8_t*>(cursor->identitySecond.data());
  *secondLength = int32_t(cursor->identitySecond.size());
  return 1;
}

// Writes the pending edits with bound values, then reads the row's stored
// values back, so that later moves see what the table holds. 0 on success,
// else the SQL engine's error code.
uint32_t CursorUpdate(DbEngineHandle handle, DbPendingEdit* edits) {
  Cursor* cursor = CursorOf(handle);
  if (!Identified(cursor)) return SQLITE_MISUSE;
  Connection* c = cursor->connection;
  std::vector<std::pair<std::string, std::pair<StringRecord*, int32_t>>> sets;
  std::vector<int32_t> columns;
  for (DbPendingEdit* e = edits; e; e = e->next) {
    if (e->column < 0 || size_t(e->column) >= cursor->columns.size()) return SQLITE_RANGE;
    const std::string& origin = cursor->columns[size_t(e->column)].origin;
    if (origin.empty()) return SQLITE_MISUSE;
    sets.push_back({origin, {e->value, e->type}});
    columns.push_back(e->column);
  }
  if (sets.empty()) return 0;
  const auto at = size_t(cursor->position);
  if (!UpdateColumns(c, cursor->table, cursor->rowIds[at], sets)) return uint32_t(c->error);
  for (size_t i = 0; i < sets.size(); ++i) {
    sqlite3_stmt* statement =
        Prepare(c, "SELECT " + Identifier(sets[i].first) + " FROM " + Identifier(cursor->table) + " WHERE rowid = ?");
    if (!statement) return uint32_t(c->error);
    sqlite3_bind_int64(statement, 1, cursor->rowIds[at]);
    if (sqlite3_step(statement) == SQLITE_ROW) cursor->rows[at][size_t(columns[i])] = ReadValue(statement, 0);
    sqlite3_finalize(statement);
  }
  return 0;
}

// Without the update entry the library writes edits through the row
// identities and its own statements; without the moves it steps forward
// and reopens, as over an engine that only reads ahead.
DbEngineCursorTable MakeCursorTable(bool rowEntries, bool moves) {
  DbEngineCursorTable t = {};
  t.close = &CursorClose;
  t.columnCount = &CursorColumnCount;
  t.columnName = &CursorColumnName;
  t.columnValue = &CursorColumnValue;
  t.releaseValue = &CursorReleaseValue;
  t.next = &CursorNext;
  t.deleteRow = &CursorDelete;
  t.columnIdentity = &CursorColumnIdentity;
  t.atBeginning = &CursorAtBeginning;
  t.atEnd = &CursorAtEnd;
  if (rowEntries) t.update = &CursorUpdate;
  if (moves) {
    t.rowCount = &CursorRowCount;
    t.previous = &CursorPrevious;
    t.first = &CursorFirst;
    t.last = &CursorLast;
    t.moveTo = &CursorMoveTo;
  }
  return t;
}

// Indexed by the option bits that take entries out.
const DbEngineCursorTable kCursorTables[4] = {
    MakeCursorTable(true, true), MakeCursorTable(false, true),
    MakeCursorTable(true, false), MakeCursorTable(false, false)};

const DbEngineCursorTable& CursorTableFor(const Connection* c) {
  return kCursorTables[(c->rowEntries ? 0 : 1) | (c->moves ? 0 : 2)];
}

// ---- Connection entries --------------------------------------------------------------

void ConnectionClose(DbEngineHandle handle) {
  Connection* c = ConnectionOf(handle);
  if (!Release(handle)) return;
  // Cursors the library still holds keep their rows; they reach the
  // database no more.
  for (Cursor* cursor : c->cursors) cursor->connection = nullptr;
  sqlite3_close_v2(c->db);
  delete c;
}

RuntimeObject* ConnectionOpenTable(DbEngineHandle handle, StringRecord* table) {
  Connection* c = ConnectionOf(handle);
  if (!c) return nullptr;
  std::string name;
  if (!TextOf(table, &name)) {
    c->NoText();
    return nullptr;
  }
  return MakeCursor(c, "SELECT rowid, * FROM " + Identifier(name), true);
}

RuntimeObject* ConnectionSelect(DbEngineHandle handle, StringRecord* statement) {
  Connection* c = ConnectionOf(handle);
  if (!c) return nullptr;
  std::string sql;
  if (!TextOf(statement, &sql)) {
    c->NoText();
    return nullptr;
  }
  return MakeCursor(c, sql, false);
}

RuntimeObject* ConnectionSelectBound(DbEngineHandle handle, StringRecord* statement,
                                     DbValueNode* values) {
  Connection* c = ConnectionOf(handle);
  if (!c) return nullptr;
  std::string sql;
  if (!TextOf(statement, &sql)) {
    c->NoText();
    return nullptr;
  }
  return MakeCursor(c, sql, false, values);
}

uint8_t ConnectionExecute(DbEngineHandle handle, StringRecord* statement) {
  Connection* c = ConnectionOf(handle);
  if (!c) return 0;
  std::string sql;
  if (!TextOf(statement, &sql)) return c->NoText();
  return c->Note(sqlite3_exec(c->db, sql.c_str(), nullptr, nullptr, nullptr)) ? 1 : 0;
}

void ConnectionInsertRow(DbEngineHandle handle, StringRecord* table, DbValueNode* values) {
  Connection* c = ConnectionOf(handle);
  if (!c) return;
  std::string names, marks, name;
  for (DbValueNode* v = values; v; v = v->next) {
    if (!TextOf(v->name, &name)) {
      c->NoText();
      return;
    }
    names += (names.empty() ? "" : ", ") + Identifier(name);
    marks += marks.empty() ? "?" : ", ?";
  }
  if (!TextOf(table, &name)) {
    c->NoText();
    return;
  }
  const std::string sql = "INSERT INTO " + Identifier(name) +
                          (values ? " (" + names + ") VALUES (" + marks + ")" : " DEFAULT VALUES");
  sqlite3_stmt* statement = Prepare(c, sql);
  if (!statement) return;
  int index = 1;
  for (DbValueNode* v = values; v; v = v->next)
    if (!BindValue(statement, index++, v->value, v->type)) {
      sqlite3_finalize(statement);
      c->NoText();
      return;
    }
  RunPrepared(c, statement);
}

// Edit items name "table!column" and the row as "rowid=N", which is what
// this engine's identities give; anything else is refused.
uint32_t ConnectionUpdateRows(DbEngineHandle handle, DbEditItem* items) {
  Connection* c = ConnectionOf(handle);
  if (!c) return SQLITE_MISUSE;
  for (DbEditItem* item = items; item; item = item->next) {
    const std::string first(reinterpret_cast<const char*>(item->first), size_t(item->firstLength));
    const std::string second(reinterpret_cast<const char*>(item->second), size_t(item->secondLength));
    const size_t bang = first.rfind('!');
    int64_t rowId = 0;
    if (bang == std::string::npos || second.compare(0, 6, "rowid=") != 0 ||
        !ParseInteger(second.substr(6), &rowId))
      return SQLITE_MISUSE;
    if (!UpdateColumns(c, first.substr(0, bang), rowId, {{first.substr(bang + 1), {item->value, kOwnType}}}))
      return uint32_t(c->error);
  }
  return 0;
}

int32_t ConnectionErrorCode(DbEngineHandle handle) {
  Connection* c = ConnectionOf(handle);
  return c ? c->error : 0;
}

StringRecord* ConnectionErrorText(DbEngineHandle handle) {
  Connection* c = ConnectionOf(handle);
  return c && c->error ? Record(c->errorText) : nullptr;
}

// Outside a transaction there is nothing to end.
void EndTransaction(DbEngineHandle handle, const char* sql) {
  Connection* c = ConnectionOf(handle);
  if (c && !sqlite3_get_autocommit(c->db)) c->Note(sqlite3_exec(c->db, sql, nullptr, nullptr, nullptr));
}

void ConnectionCommit(DbEngineHandle handle) { EndTransaction(handle, "COMMIT"); }
void ConnectionRollback(DbEngineHandle handle) { EndTransaction(handle, "ROLLBACK"); }

DbEngineConnectionTable MakeConnectionTable(bool rowEntries, bool bound) {
  DbEngineConnectionTable t = {};
  t.close = &ConnectionClose;
  t.openTable = &ConnectionOpenTable;
  t.select = &ConnectionSelect;
  if (bound) t.selectBound = &ConnectionSelectBound;
  t.execute = &ConnectionExecute;
  t.errorCode = &ConnectionErrorCode;
  t.errorText = &ConnectionErrorText;
  if (rowEntries) {
    t.insertRow = &ConnectionInsertRow;
    t.updateRows = &ConnectionUpdateRows;
    t.commit = &ConnectionCommit;
    t.rollback = &ConnectionRollback;
  }
  return t;
}

const DbEngineConnectionTable kConnectionTables[4] = {
    MakeConnectionTable(true, true), MakeConnectionTable(false, true),
    MakeConnectionTable(true, false), MakeConnectionTable(false, false)};

// (block, size): the option word, then the path. Null when the block is
// malformed or the database does not open.
void* Factory(const void* data, int32_t size) {
  if (!data || size <= 4) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t options = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                           uint32_t(bytes[3]) << 24;
  const std::string path(reinterpret_cast<const char*>(bytes + 4), size_t(size - 4));
  if (path.find('\0') != std::string::npos) return nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  auto* c = new Connection;
  c->db = db;
  c->rowEntries = !(options & SQLITE_ENGINE_NO_ROW_ENTRIES);
  c->moves = !(options & SQLITE_ENGINE_NO_MOVES);
  const bool bound = !(options & SQLITE_ENGINE_NO_BOUND_SELECT);
  const auto handle = uintptr_t(c);
  g_open.insert(handle);
  RuntimeObject* object =
      g.wrapConnection(DbEngineHandle(handle), &kConnectionTables[(c->rowEntries ? 0 : 1) | (bound ? 0 : 2)]);
  if (!object) ConnectionClose(DbEngineHandle(handle));
  return object;
}

template <typename Fn>
bool Resolve(PluginFunctionLookup lookup, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(lookup(name));
  return *out != nullptr;
}

}  // namespace

extern "C" __declspec(dllexport) void PluginEntry(PluginFunctionLookup lookup) {
  void (*registerFactory)(const char*, PluginNamedFactoryCallback) = nullptr;
  const bool complete = Resolve(lookup, "PluginStringFromBytes", &g.stringFromBytes) &&
                        Resolve(lookup, "PluginStringExport", &g.stringExport) &&
                        Resolve(lookup, "PluginStringExportRelease", &g.stringExportRelease) &&
                        Resolve(lookup, "StringReleaseViaFactory", &g.stringRelease) &&
                        Resolve(lookup, "StringEncodingGet", &g.stringEncoding) &&
                        Resolve(lookup, PLUGIN_FN_DB_CONNECTION_WRAP, &g.wrapConnection) &&
                        Resolve(lookup, PLUGIN_FN_DB_CURSOR_WRAP, &g.wrapCursor) &&
                        Resolve(lookup, "NamedFactoryRegister", &registerFactory);
  if (complete) registerFactory(SQLITE_ENGINE_NAME, &Factory);
}

extern "C" __declspec(dllexport) int32_t SqliteEngineStrayCloses(void) { return g_strayCloses; }
extern "C" __declspec(dllexport) int32_t SqliteEngineOpenHandles(void) { return int32_t(g_open.size()); }
