// A scripted database engine for the tests: plain C entries in the two
// tables (any can be nulled), a call log of "entry args" lines, and a cursor
// over `rows` rows whose position the moves change.
#pragma once

#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "databases/objects/database.h"

// Stands in for a database engine by filling both tables with lambdas that log the call and return
// scripted values. The lambdas capture nothing, so they convert to plain function pointers and
// reach the engine through current_. That allows one live engine at a time, and the entries may be
// called only while it exists. Opening a table or a select gives a new cursor handle, but all
// cursors share the same rows, columns and position.
class FakeEngine {
 public:
  static constexpr DbEngineHandle kConnection = 0x100;
  static constexpr DbEngineHandle kCursorBase = 0x200;

  FakeEngine() {
    current_ = this;
    connection.close = [](DbEngineHandle h) { Log("conn.close", h); };
    // The fixed results here and below (11, 5, 7) differ from each other, so a test can tell which
    // entry a value came from. queryC and queryD add 1 and 2 to their argument, which shows that
    // it arrived too.
    connection.queryA = [](DbEngineHandle h) -> uint32_t { Log("queryA", h); return 11; };
    connection.openTable = [](DbEngineHandle h, StringRecord* name) -> RuntimeObject* {
      // The log line comes first, then the handle is drawn: 0x200 for the first cursor, 0x201 for
      // the next. The position isn't reset for a new cursor.
      Log("openTable " + Text(name), h);
      return &DbCursorWrap(current_->NextCursorHandle(), &current_->cursor)->header;
    };
    connection.select = [](DbEngineHandle h, StringRecord* statement) -> RuntimeObject* {
      Log("select " + Text(statement), h);
      return &DbCursorWrap(current_->NextCursorHandle(), &current_->cursor)->header;
    };
    connection.execute = [](DbEngineHandle h, StringRecord* statement) -> uint8_t {
      Log("execute " + Text(statement), h);
      // Kept a second time as bare text, without the entry name and the handle that the log line
      // carries. A statement is recorded even when executeResult is set to 0.
      current_->statements.push_back(Text(statement));
      return current_->executeResult;
    };
    connection.insertRow = [](DbEngineHandle h, StringRecord* table, DbValueNode* values) {
      std::string line = "insertRow " + Text(table);
      // Follows the list in its order, giving lines such as "insertRow t id=1 Name=<nil>", where
      // the last value is null.
      for (DbValueNode* v = values; v; v = v->next) line += " " + Text(v->name) + "=" + Text(v->value);
      Log(line, h);
    };
    connection.updateRows = [](DbEngineHandle h, DbEditItem* items) -> uint32_t {
      int n = 0;
      for (DbEditItem* i = items; i; i = i->next) ++n;
      Log("updateRows " + std::to_string(n), h);
      return 5;
    };
    connection.queryC = [](DbEngineHandle h, uint32_t w) -> uint32_t { Log("queryC", h); return w + 1; };
    connection.errorCode = [](DbEngineHandle h) -> int32_t { Log("errorCode", h); return current_->engineError; };
    connection.errorText = [](DbEngineHandle h) -> StringRecord* {
      Log("errorText", h);
      return StringMake("engine", 6, Encoding::ASCII);
    };
    connection.commit = [](DbEngineHandle h) { Log("commit", h); };
    connection.rollback = [](DbEngineHandle h) { Log("rollback", h); };
    connection.queryD = [](DbEngineHandle h, uint32_t w) -> uint32_t { Log("queryD", h); return w + 2; };

    cursor.close = [](DbEngineHandle h) { Log("cur.close", h); };
    // The column and row queries leave no log line, so the expected logs don't depend on how often
    // they are asked.
    cursor.columnCount = [](DbEngineHandle) -> int32_t { return int32_t(current_->columns.size()); };
    cursor.columnName = [](DbEngineHandle, int32_t i) -> StringRecord* {
      // The index isn't checked; it must lie below columnCount.
      const std::string& n = current_->columns[size_t(i)];
      return StringMake(n.data(), uint32_t(n.size()), Encoding::ASCII);
    };
    cursor.rowCount = [](DbEngineHandle) -> int32_t { return current_->rows; };
    cursor.next = [](DbEngineHandle h) -> uint8_t {
      Log("next", h);
      // Steps first and compares afterwards. From -1 with three rows, three calls return 1 for
      // rows 0 to 2, and the fourth moves to 3 and returns 0.
      return ++current_->position < current_->rows;
    };
    // Only logged: the row count and the position stay as they are.
    cursor.deleteRow = [](DbEngineHandle h) { Log("delete", h); };
    cursor.columnIdentity = [](DbEngineHandle h, int32_t i, const uint8_t** first, int32_t* firstLength,
                               const uint8_t** second, int32_t* secondLength) -> uint8_t {
      Log("identity " + std::to_string(i), h);
      // A column without an identity returns 0 and leaves the outputs untouched. A negative index
      // becomes a huge unsigned one and ends here too.
      if (size_t(i) >= current_->identities.size()) return 0;
      // Taken by reference because the outputs point into these strings. They hold only until
      // identities is changed or the engine goes.
      const auto& id = current_->identities[size_t(i)];
      *first = reinterpret_cast<const uint8_t*>(id.first.data());
      *firstLength = int32_t(id.first.size());
      *second = reinterpret_cast<const uint8_t*>(id.second.data());
      *secondLength = int32_t(id.second.size());
      return 1;
    };
    cursor.update = [](DbEngineHandle h, DbPendingEdit* edits) -> uint32_t {
      std::string line = "update";
      for (DbPendingEdit* e = edits; e; e = e->next) line += " " + std::to_string(e->column) + "=" + Text(e->value);
      Log(line, h);
      return 7;
    };
    cursor.beginEdit = [](DbEngineHandle h) { Log("beginEdit", h); };
    // From row 0 this reaches -1, the place before the first row, where atBeginning turns true.
    cursor.previous = [](DbEngineHandle h) { Log("previous", h); --current_->position; };
    cursor.first = [](DbEngineHandle h) { Log("first", h); current_->position = 0; };
    // With no rows this gives -1, while first gives 0, which atEnd then reports as past the end.
    cursor.last = [](DbEngineHandle h) { Log("last", h); current_->position = current_->rows - 1; };
    cursor.moveTo = [](DbEngineHandle h, int32_t row) -> int32_t {
      Log("moveTo " + std::to_string(row), h);
      // A row past the end is refused with -1 and the position stays where it was.
      if (row >= current_->rows) return -1;
      current_->position = row;
      return row;
    };
    cursor.atBeginning = [](DbEngineHandle h) -> uint8_t { Log("atBeginning", h); return current_->position < 0; };
    cursor.atEnd = [](DbEngineHandle h) -> uint8_t { Log("atEnd", h); return current_->position >= current_->rows; };
  }
  // The close entries log through current_ as well, so connections and cursors have to be closed
  // before this runs.
  ~FakeEngine() { current_ = nullptr; }
  // current_ holds the address of one engine, and a copy would never be the one the entries reach.
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  DbEngineHandle NextCursorHandle() { return kCursorBase + DbEngineHandle(cursorsMade++); }
  // Entries of the log whose text starts with `prefix`.
  int Count(const std::string& prefix) const {
    // The prefix is matched against the whole line, so "update" also counts "updateRows" lines.
    int n = 0;
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // Gives the log as one string to compare, such as "cur.close @0; conn.close".
  std::string Joined() const {
    std::string all;
    for (const std::string& line : log) all += (all.empty() ? "" : "; ") + line;
    return all;
  }

  // The braces zero the table first, so an entry the constructor doesn't set is null.
  DbEngineConnectionTable connection{};
  DbEngineCursorTable cursor{};
  std::vector<std::string> log;
  std::vector<std::string> statements;
  std::vector<std::string> columns{"id", "Name"};
  std::vector<std::pair<std::string, std::string>> identities;
  int rows = 3;
  int position = -1;
  int cursorsMade = 0;
  int32_t engineError = 0;
  uint8_t executeResult = 1;

 private:
  static std::string Text(StringRecord* s) {
    return s ? std::string(reinterpret_cast<const char*>(StringBytes(s)), s->length) : "<nil>";
  }
  static void Log(const std::string& line, DbEngineHandle h) {
    std::string tail;
    // Cursors are shown by their order of creation: 0x201 becomes " @1". The connection adds
    // nothing, and another handle below 0x200 shows its value, so 0x50 becomes " #80".
    if (h >= kCursorBase) tail = " @" + std::to_string(h - kCursorBase);
    else if (h != kConnection) tail = " #" + std::to_string(h);
    current_->log.push_back(line + tail);
  }
  static inline FakeEngine* current_ = nullptr;
};
