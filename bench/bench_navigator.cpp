// Times the data navigator against the same steps made through a cursor
// directly, as ratios (1 is no overhead), best of several runs, over an
// in-memory engine of 10,000 rows that offers every optional entry: opening
// (the key list, the cursor, the count and the first row shown), stepping
// next through every row with a bound caption filled at each, going to the
// middle row and back, and a record set's snapshot of the whole result.
// A navigator that reopened its cursor for every move would be quadratic
// here; a ratio near 1 means the cursor stays where the navigator stands.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "controls/install/controls_install.h"
#include "controls/mouse/mouse_controls.h"
#include "controls/navigator/data_navigator.h"
#include "databases/objects/db_fields.h"
#include "databases/record_sets/record_set.h"
#include "library/library_install.h"
#include "shell/windows/user_window.h"
#include "tools/app_classes/app_classes.h"

namespace {

constexpr int32_t kRows = 10000;

// Position runs from -1, before the first row, to kRows, past the last. The text buffer holds the
// value last read, so another read through the same cursor overwrites it.
struct MemoryCursor {
  int32_t position = -1;  // before the first row, as engines hand cursors over
  char text[32] = {};
};

// The handle is the cursor's own address as an integer. Only handles made by NewCursor may come
// here; the connection handles 1 and 2 are plain numbers.
MemoryCursor* CursorOf(DbEngineHandle h) { return reinterpret_cast<MemoryCursor*>(uintptr_t(h)); }

DbEngineCursorTable MakeCursorTable() {
  DbEngineCursorTable t{};
  t.close = [](DbEngineHandle h) { delete CursorOf(h); };
  t.columnCount = [](DbEngineHandle) -> int32_t { return 2; };
  t.columnName = [](DbEngineHandle, int32_t i) -> StringRecord* {
    return StringMake(i == 0 ? "id" : "name", i == 0 ? 2 : 4, Encoding::ASCII);
  };
  t.rowCount = [](DbEngineHandle) -> int32_t { return kRows; };
  t.columnValue = [](DbEngineHandle h, int32_t column, const void** data, uint8_t* type, int32_t* length) {
    MemoryCursor* c = CursorOf(h);
    // Rows count from 0 but their text from 1: position 0 gives "1" and "name 1", and position
    // 9999 gives "name 10000", well within the 32 bytes.
    const int n = std::snprintf(c->text, sizeof c->text, column == 0 ? "%d" : "name %d", c->position + 1);
    *data = c->text;
    *type = 5;
    *length = n;
  };
  // Nothing to free, since the value lies inside the cursor itself.
  t.releaseValue = [](DbEngineHandle) {};
  // Moves first, then tells whether it landed on a row: from -1 it goes to 0 and returns 1, from
  // 9999 it goes to 10000 and returns 0, where atEnd also holds.
  t.next = [](DbEngineHandle h) -> uint8_t { return ++CursorOf(h)->position < kRows; };
  t.previous = [](DbEngineHandle h) { --CursorOf(h)->position; };
  t.first = [](DbEngineHandle h) { CursorOf(h)->position = 0; };
  t.last = [](DbEngineHandle h) { CursorOf(h)->position = kRows - 1; };
  t.atBeginning = [](DbEngineHandle h) -> uint8_t { return CursorOf(h)->position < 0; };
  t.atEnd = [](DbEngineHandle h) -> uint8_t { return CursorOf(h)->position >= kRows; };
  return t;
}
const DbEngineCursorTable kCursorTable = MakeCursorTable();
// An engine that only steps forward and cannot count: the navigator counts
// once by stepping and keeps the count.
DbEngineCursorTable MakeForwardTable() {
  // Starts from the full table made afresh, so it does not depend on kCursorTable having been
  // initialised.
  DbEngineCursorTable t = MakeCursorTable();
  t.rowCount = nullptr;
  // Next and atEnd remain, which is enough to count rows by stepping until the end.
  t.previous = t.first = t.last = nullptr;
  return t;
}
const DbEngineCursorTable kForwardTable = MakeForwardTable();

// The table is a template argument because the engine entry is a plain function pointer and cannot
// carry data. The connection and the text are ignored, so every table or query opens all 10,000
// rows. The table's close entry deletes the MemoryCursor made here.
template <const DbEngineCursorTable* Table>
RuntimeObject* NewCursor(DbEngineHandle, StringRecord*) {
  auto* c = new MemoryCursor;
  return &DbCursorWrap(DbEngineHandle(uintptr_t(c)), Table)->header;
}

template <const DbEngineCursorTable* Table>
DbEngineConnectionTable MakeConnectionTable() {
  DbEngineConnectionTable t{};
  // A connection holds no state of its own, so closing it has nothing to do.
  t.close = [](DbEngineHandle) {};
  t.openTable = &NewCursor<Table>;
  t.select = &NewCursor<Table>;
  return t;
}
const DbEngineConnectionTable kConnectionTable = MakeConnectionTable<&kCursorTable>();
const DbEngineConnectionTable kForwardConnection = MakeConnectionTable<&kForwardTable>();

StringRecord* Ascii(const char* text) { return StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII); }

// What a bound caption costs the navigator at each row: the column read
// by name and shown.
void ShowName(DbCursor* cursor, RuntimeObject* caption, StringRecord** column) {
  DbField* field = DbCursorFieldByName(cursor, column);
  StringRecord* value = DbFieldValueText(field);
  TextMouseCaptionSet(caption, 0, value);
  // The field and its text are both released at every row; otherwise each step of the timed loops
  // would leave two objects behind.
  StringRelease(value);
  ObjectRelease(&field->header);
}

AppClasses g_classes;

}  // namespace

int main() {
  LibraryInstall();
  g_classes.Register();
  // The handle value is arbitrary, as this engine never looks at it.
  DbConnection* connection = DbConnectionWrap(1, &kConnectionTable);
  RuntimeObject* window = NewObject(g_classes.window);
  auto control = [&](RuntimeClass* cls, const char* name, ShortRect bounds) {
    RuntimeObject* c = NewObject(cls);
    UserControlData* d = UserControlOf(c);
    d->name = Ascii(name);
    d->visible = d->enabled = 1;
    d->bounds = bounds;
    WindowControlInsert(window, c);
    return c;
  };
  RuntimeObject* nav = control(AppClasses::Control(kDataNavigator), "Nav", {10, 10, 30, 210});
  RuntimeObject* caption = control(g_classes.textMouse, "name", {40, 10, 60, 210});
  StringRecord* table = Ascii("t");
  StringRecord* statement = Ascii("SELECT id, name FROM t");
  StringRecord* column = Ascii("name");
  DataNavigatorConnectionSet(nav, 0, connection);
  DataNavigatorTableNameSet(nav, 0, table);
  DataNavigatorStatementSet(nav, 0, statement);
  DataNavigatorBindControl(nav, caption, kBindingCaption);
  // The view is created after both controls are inserted and bound, and before any timing, so
  // window creation is in none of the figures.
  WindowCreateView(window);
  constexpr int kRuns = 5;

  const double openNav = BestSeconds(kRuns, [&] { DataNavigatorReload(nav); });
  // Makes the opening steps by hand: every key is read and dropped, then a second cursor is
  // opened, counted and its first row shown.
  const double openDirect = BestSeconds(kRuns, [&] {
    DbCursor* keys = DbConnectionOpenTable(connection, &table);
    while (!DbCursorIsEOF(keys)) {
      DbField* field = DbCursorFieldByIndex(keys, 1);
      StringRelease(DbFieldValueText(field));
      ObjectRelease(&field->header);
      DbCursorMoveNext(keys);
    }
    DbCursorClose(keys);
    ObjectRelease(&keys->header);
    DbCursor* cursor = DbConnectionSelect(connection, &statement);
    // The count is not needed here; it is asked for because opening the navigator includes it.
    DbCursorRowCount(cursor);
    ShowName(cursor, caption, &column);
    DbCursorClose(cursor);
    ObjectRelease(&cursor->header);
  });

  const double nextNav = BestSeconds(kRuns, [&] {
    // Returns to row 1 so that each run makes the same 9,999 steps; without it, later runs would
    // start at the last row.
    DataNavigatorGoTo(nav, 1);
    for (int32_t i = 1; i < kRows; ++i) DataNavigatorNext(nav);
  });
  // Shows that the steps really happened, since a navigator that stopped early would look fast.
  // The exit code depends on it.
  const bool reachedEnd = DataNavigatorRow(nav) == kRows;
  const double nextDirect = BestSeconds(kRuns, [&] {
    DbCursor* cursor = DbConnectionSelect(connection, &statement);
    // A fresh cursor already stands on the first row, so 9,999 moves reach row 10,000, as many as
    // the navigator makes.
    for (int32_t i = 1; i < kRows; ++i) {
      DbCursorMoveNext(cursor);
      ShowName(cursor, caption, &column);
    }
    DbCursorClose(cursor);
    ObjectRelease(&cursor->header);
  });

  // The same steps over the forward-only engine.
  DbConnection* forward = DbConnectionWrap(2, &kForwardConnection);
  // The switch is made outside the timing. The result is set against nextDirect, which is fair
  // because that loop moves only forward.
  DataNavigatorConnectionSet(nav, 0, forward);
  const double forwardNav = BestSeconds(kRuns, [&] {
    DataNavigatorGoTo(nav, 1);
    for (int32_t i = 1; i < kRows; ++i) DataNavigatorNext(nav);
  });
  const bool forwardEnd = DataNavigatorRow(nav) == kRows;
  // Back to the full engine, so that the go-to figure below is not measured on the forward-only
  // one.
  DataNavigatorConnectionSet(nav, 0, connection);

  const double goToNav = BestSeconds(kRuns, [&] {
    DataNavigatorGoTo(nav, kRows / 2);
    DataNavigatorGoTo(nav, 1);
  });
  const double goToDirect = BestSeconds(kRuns, [&] {
    // These are numbers of moves, not row numbers: 4,999 moves from the first row reach row 5,000,
    // and 0 moves stay on row 1. Each target gets a new cursor, so the way back needs no backward
    // steps.
    for (int32_t target : {kRows / 2 - 1, 0}) {
      DbCursor* cursor = DbConnectionSelect(connection, &statement);
      for (int32_t i = 0; i < target; ++i) DbCursorMoveNext(cursor);
      ShowName(cursor, caption, &column);
      DbCursorClose(cursor);
      ObjectRelease(&cursor->header);
    }
  });

  DbRecordSet* set = DbRecordSetNew(connection);
  StringRecord* query = Ascii("SELECT id, name FROM t WHERE id > %s");
  StringRecord* parameter = Ascii("0");
  DbRecordSetStatementSet(set, 0, query);
  // The statement is set beforehand and only setting the parameter is timed. The row count checked
  // next confirms that the whole result was taken.
  const double snapshotSet = BestSeconds(kRuns, [&] { DbRecordSetParameterSet(set, parameter); });
  const bool allRows = DbRecordSetRowCount(set) == kRows;
  const double snapshotDirect = BestSeconds(kRuns, [&] {
    // The %s is left unfilled, which makes no difference as the engine does not read the
    // statement.
    DbCursor* cursor = DbConnectionSelect(connection, &query);
    DbSnapshot* snapshot = DbSnapshotNew();
    DbCursorWriteSnapshot(snapshot, cursor);
    ObjectRelease(&snapshot->header);
    DbCursorClose(cursor);
    ObjectRelease(&cursor->header);
  });

  std::printf("%d rows; stepped to the end: %s; record set rows: %s\n", kRows, reachedEnd ? "yes" : "NO",
              allRows ? "all" : "NOT ALL");
  std::printf("open / direct: %.2f (%.2f / %.2f ms)\n", openNav / openDirect, openNav * 1e3, openDirect * 1e3);
  std::printf("next through every row / direct: %.2f (%.1f / %.1f ms)\n", nextNav / nextDirect, nextNav * 1e3,
              nextDirect * 1e3);
  std::printf("next through every row, forward-only engine / direct: %.2f (%.1f ms)%s\n",
              forwardNav / nextDirect, forwardNav * 1e3, forwardEnd ? "" : " NOT AT THE END");
  std::printf("go to the middle row and back / direct: %.2f (%.2f / %.2f ms)\n", goToNav / goToDirect,
              goToNav * 1e3, goToDirect * 1e3);
  std::printf("record set snapshot / direct: %.2f (%.1f / %.1f ms)\n", snapshotSet / snapshotDirect,
              snapshotSet * 1e3, snapshotDirect * 1e3);
  BenchRecord("navigator open over 10,000 rows / direct", openNav / openDirect);
  BenchRecord("navigator next through 10,000 rows / direct", nextNav / nextDirect, 2);
  BenchRecord("navigator next through 10,000 rows, forward-only engine / direct", forwardNav / nextDirect, 2);
  BenchRecord("navigator go to row 5,000 and back / direct", goToNav / goToDirect);
  BenchRecord("record set snapshot of 10,000 rows / direct", snapshotSet / snapshotDirect);

  ObjectRelease(&set->header);
  StringRelease(query);
  StringRelease(parameter);
  // The windows close while the connection the navigator uses is still open; the strings and
  // connections go afterwards.
  NativeWindowsCloseAll();
  StringRelease(table);
  StringRelease(statement);
  StringRelease(column);
  DbConnectionClose(connection);
  ObjectRelease(&connection->header);
  DbConnectionClose(forward);
  ObjectRelease(&forward->header);
  // An incomplete walk or record set fails the run, since its ratios would compare unequal work.
  return reachedEnd && allRows && forwardEnd ? 0 : 1;
}
