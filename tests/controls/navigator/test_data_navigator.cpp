// The data navigator over the SQL engine plug-in, in a shown window: moves
// through 0, 1 and 3 rows with and without the engine's optional entries,
// each move checked against what the bound controls show; every kind of
// bound control; writes, inserts and deletes read back from the file by
// the SQL engine itself; the buttons' geometry, presses and painting; and
// the framework side's operations, commands and bindings.
#include <map>
#include <string>
#include <vector>

#include "controls/mouse/mouse_controls.h"
#include "controls/navigator/data_navigator.h"
#include "tests/controls/control_window_test.h"
#include "tests/databases/fake_engine.h"
#include "tests/databases/sqlite_plugin.h"
#include "tests/support/picture_pixels.h"
#include "text/encodings/text_encoding_object.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Stand-ins for the text field (0), list box (2) and popup (3), whose
// families register their kinds: a column, what is shown, and the lock.
struct FakeBound {
  std::string field, shown;
  bool locked = false;
  int shows = 0;
};
std::map<RuntimeObject*, FakeBound> g_fakes;
StringRecord* g_fieldName = nullptr;

StringRecord* FakeField(RuntimeObject* c) {
  StringRelease(g_fieldName);
  g_fieldName = NewAscii(g_fakes[c].field.c_str());
  return g_fieldName;
}
void FakeShow(RuntimeObject* c, StringRecord* v) {
  g_fakes[c].shown = v ? BytesOf(v) : "";
  ++g_fakes[c].shows;
}
StringRecord* FakeRead(RuntimeObject* c) { return NewUtf8(g_fakes[c].shown); }
void FakeLock(RuntimeObject* c, bool locked) { g_fakes[c].locked = locked; }
void FakeClear(RuntimeObject* c) { g_fakes[c].shown = ""; }
const NavigatorBoundKind kFake = {&FakeField, &FakeShow, &FakeRead, &FakeLock, &FakeClear};

// Handlers of the navigator's events, recorded.
std::vector<std::string> g_events;
bool g_refuseNext = false;
bool g_refuseConfirm = false;
RtBool OnNext(RuntimeObject*) {
  g_events.push_back("next");
  return g_refuseNext;
}
void OnRowChanged(RuntimeObject*, int32_t row) { g_events.push_back("row " + std::to_string(row)); }
RtBool OnConfirm(RuntimeObject*, int32_t kind) {
  g_events.push_back("confirm " + std::to_string(kind));
  return g_refuseConfirm;
}

// Closes every window from inside a handler.
RtBool CloseAll(RuntimeObject*) {
  NativeWindowsCloseAll();
  return 0;
}
RtBool CloseAllAt(RuntimeObject*, int32_t) {
  NativeWindowsCloseAll();
  return 0;
}

// The painter's calls: glyph and state per button.
std::vector<std::pair<int32_t, int32_t>> g_painted;
bool NoTheme() { return false; }
void RecordButton(HDC, int32_t glyph, int32_t state, const RECT*) { g_painted.push_back({glyph, state}); }
void NoFrame(HDC, const RECT*, bool) {}
const NavigatorPainter kRecorder = {&NoTheme, &RecordButton, &NoFrame};

constexpr const char* kPeople =
    "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, active TEXT);";

class DataNavigatorTest : public ControlWindowTest {
 protected:
  static void SetUpTestSuite() {
    SqlitePlugin::Get();
    // Cached for the process: no test's leak.
    ObjectRelease(TextEncodingObjectFromId(Encoding::UTF8));
  }
  void SetUp() override {
    ControlWindowTest::SetUp();
    for (int kind : {kBindingTextField, kBindingListBox, kBindingPopupList})
      NavigatorBoundKindRegister(kind, &kFake);
    g_events.clear();
    g_refuseNext = g_refuseConfirm = false;
  }
  void TearDown() override {
    NativeWindowsCloseAll();
    if (connection_) {
      DbConnectionClose(connection_);
      ObjectRelease(&connection_->header);
    }
    for (int kind : {kBindingTextField, kBindingListBox, kBindingPopupList})
      NavigatorBoundKindRegister(kind, nullptr);
    g_fakes.clear();
    StringRelease(g_fieldName);
    g_fieldName = nullptr;
    NavigatorPainterSet(nullptr);
    ControlWindowTest::TearDown();
    EXPECT_EQ(SqlitePlugin::Get().openHandles(), 0) << "every connection and cursor was closed";
    EXPECT_EQ(SqlitePlugin::Get().strayCloses(), 0);
  }

  // A table of `rows` people (Ann, Bob, Cy, ...), a navigator over it
  // with the engine's options, and a fake text field on the name column.
  void Make(int rows, uint32_t options, const char* statement = "SELECT name, active FROM people ORDER BY id") {
    std::string setup = kPeople;
    const char* names[] = {"Ann", "Bob", "Cy", "Dee", "Eve"};
    const char* actives[] = {"True", "False", "7", "0", "yes"};
    for (int i = 0; i < rows; ++i)
      setup += std::string("INSERT INTO people (name, active) VALUES ('") + names[i] + "', '" + actives[i] + "');";
    file_ = std::make_unique<SqliteFile>(setup.c_str());
    connection_ = file_->Connect(options);
    ASSERT_NE(connection_, nullptr);
    nav_ = Insert(NewTestControl(AppControls().Of(kDataNavigator), "Nav", 10, 10, 200, 20));
    DataNavigatorConnectionSet(nav_, 0, connection_);
    DataNavigatorTableNameSet(nav_, 0, Str(NewAscii("people")).get());
    DataNavigatorStatementSet(nav_, 0, Str(NewAscii(statement)).get());
    field_ = Fake(kBindingTextField, "name");
  }
  RuntimeObject* Fake(int32_t kind, const char* column) {
    RuntimeObject* c = Insert(NewTestControl(AppControls().bounded, column, 10, 40, 50, 20));
    g_fakes[c].field = column;
    DataNavigatorBindControl(nav_, c, kind);
    return c;
  }
  DataNavigatorPeer* Peer() { return dynamic_cast<DataNavigatorPeer*>(UserControlOf(nav_)->peer); }
  std::string Shown(RuntimeObject* c) { return g_fakes[c].shown; }
  // Row (1-based) and what the name field shows, in one text.
  std::string Where() { return std::to_string(DataNavigatorRow(nav_)) + " " + Shown(field_); }
  std::string Buttons() {
    DataNavigatorPeer* p = Peer();
    return p ? std::string(p->canGoBack ? "<" : "-") + (p->canGoForward ? ">" : "-") : "closed";
  }

  std::unique_ptr<SqliteFile> file_;
  DbConnection* connection_ = nullptr;
  RuntimeObject* nav_ = nullptr;
  RuntimeObject* field_ = nullptr;
};

// Every move lands where the controls show it, whatever entries the
// engine offers (counting by stepping must not leave the cursor on the
// first row while the navigator stands elsewhere).
TEST_F(DataNavigatorTest, MovesKeepTheRowAndTheControlsTogether) {
  struct Engine {
    uint32_t options;
    const char* name;
  } engines[] = {
      {0, "all entries"},
      {SQLITE_ENGINE_NO_MOVES, "no row count, first, previous or last"},
      {SQLITE_ENGINE_NO_MOVES | SQLITE_ENGINE_NO_ROW_ENTRIES, "forward only, library statements"},
  };
  struct Step {
    const char* op;
    int32_t n;
    const char* where;
    const char* buttons;
  };
  struct Case {
    int rows;
    std::vector<Step> steps;
  } cases[] = {
      {0, {{"open", 0, "1 ", "--"}, {"next", 0, "1 ", "--"}, {"goto", 3, "1 ", "--"}}},
      {1, {{"open", 0, "1 Ann", "--"}, {"next", 0, "1 Ann", "--"}, {"last", 0, "1 Ann", "--"}}},
      {3,
       {{"open", 0, "1 Ann", "->"},
        {"next", 0, "2 Bob", "<>"},
        {"next", 0, "3 Cy", "<-"},
        {"next", 0, "3 Cy", "<-"},
        {"previous", 0, "2 Bob", "<>"},
        {"first", 0, "1 Ann", "->"},
        {"last", 0, "3 Cy", "<-"},
        {"goto", 2, "2 Bob", "<>"},
        {"goto", 0, "2 Bob", "<>"},
        {"goto", 99, "3 Cy", "<-"},
        {"goto", 1, "1 Ann", "->"}}},
  };
  for (const Engine& engine : engines)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(engine.name) + ", " + std::to_string(c.rows) + " rows");
      Make(c.rows, engine.options);
      Open();
      for (const Step& s : c.steps) {
        const std::string op = s.op;
        if (op == "next") DataNavigatorNext(nav_);
        if (op == "previous") DataNavigatorPrevious(nav_);
        if (op == "first") DataNavigatorFirst(nav_);
        if (op == "last") DataNavigatorLast(nav_);
        if (op == "goto") DataNavigatorGoTo(nav_, s.n);
        EXPECT_EQ(Where(), s.where) << op << " " << s.n;
        EXPECT_EQ(Buttons(), s.buttons) << op << " " << s.n;
        EXPECT_EQ(DataNavigatorRowCountGet(nav_), c.rows);
      }
      NativeWindowsCloseAll();
      DbConnectionClose(connection_);
      ObjectRelease(&connection_->header);
      connection_ = nullptr;
    }
}

// A handler that closes the window ends the step there: nothing touches
// the closed navigator afterwards (the heap checks see to it).
TEST_F(DataNavigatorTest, AHandlerThatClosesTheWindowEndsTheStep) {
  struct Row {
    int event;
    void* handler;
    const char* step;
  } rows[] = {
      {5, reinterpret_cast<void*>(&CloseAllAt), "row changed during next"},
      {1, reinterpret_cast<void*>(&CloseAll), "next pressed"},
      {6, reinterpret_cast<void*>(&CloseAllAt), "confirm during a write back"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.step);
    Make(3, 0);
    Open();
    SetControlHandler(nav_, kDataNavigator, r.event, r.handler);
    g_fakes[field_].shown = "changed";
    if (r.event == 1) {
      DataNavigatorPeer* p = Peer();
      p->MouseDownAt(180, 15, 0);
      EXPECT_TRUE(p->MouseUpAt(180, 15)) << "the peer went away";
    } else {
      DataNavigatorNext(nav_);
    }
    EXPECT_EQ(UserControlOf(nav_)->peer, nullptr);
    EXPECT_EQ(DataNavigatorRow(nav_), 0);
    DbConnectionClose(connection_);
    ObjectRelease(&connection_->header);
    connection_ = nullptr;
  }
}

TEST_F(DataNavigatorTest, ButtonWidthFollowsTheBounds) {
  struct Row {
    int32_t width, height, button;
  } rows[] = {{100, 20, 20}, {80, 20, 16}, {300, 60, 35}, {4, 20, 0}, {10, 1, 1}, {0, 0, 0}};
  for (const Row& r : rows) {
    DataNavigatorPeer peer(nullptr, nullptr, nullptr, -1, ShortRect{0, 0, int16_t(r.height), int16_t(r.width)});
    EXPECT_EQ(peer.ButtonWidth(), r.button) << r.width << "x" << r.height;
  }
}

// Presses through the window's coordinates: buttons 20 wide at x 10..30
// (first), 30..50 (previous), 170..190 (next), 190..210 (last).
TEST_F(DataNavigatorTest, PressAndReleaseMoveOnlyOverTheEnabledButton) {
  Make(3, 0);
  Open();
  SetControlHandler(nav_, kDataNavigator, 1, reinterpret_cast<void*>(&OnNext));
  SetControlHandler(nav_, kDataNavigator, 5, reinterpret_cast<void*>(&OnRowChanged));
  struct Row {
    bool enabled;
    int32_t downX, upX;
    bool refuse;
    int32_t pressed;  // right after the press
    const char* where;
    const char* why;
  } rows[] = {
      {true, 180, 180, false, kNavigatorNext, "2 Bob", "a click on next moves"},
      {true, 180, 100, false, kNavigatorNext, "1 Ann", "released outside: no move"},
      {true, 20, 20, false, kNavigatorNone, "1 Ann", "first is disabled on the first row"},
      {true, 100, 100, false, kNavigatorNone, "1 Ann", "the caption is no button"},
      {false, 180, 180, false, kNavigatorNone, "1 Ann", "a disabled navigator takes no press"},
      {true, 180, 180, true, kNavigatorNext, "1 Ann", "a handler answering true keeps the row"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    DataNavigatorGoTo(nav_, 1);
    g_refuseNext = r.refuse;
    DataNavigatorPeer* p = Peer();
    p->EnabledSet(r.enabled, false);
    EXPECT_TRUE(p->MouseDownAt(r.downX, 15, 0));
    EXPECT_EQ(p->pressed, r.pressed);
    EXPECT_FALSE(p->MouseUpAt(r.upX, 15));
    EXPECT_EQ(p->pressed, kNavigatorNone);
    EXPECT_EQ(Where(), r.where);
    // The event counts rows from 1.
    if (std::string(r.where) == "2 Bob") {
      EXPECT_EQ(g_events.back(), "row 2");
    }
    p->EnabledSet(true, false);
  }
}

TEST_F(DataNavigatorTest, PaintHandsEachButtonItsGlyphAndState) {
  Make(3, 0);
  Open();
  NavigatorPainterSet(&kRecorder);
  DataNavigatorNext(nav_);
  DataNavigatorPeer* p = Peer();
  PicturePtr picture = MakePicture(200, 20);
  ContextPtr context(picture->PictureContextNew());
  struct Row {
    bool enabled;
    int32_t pressed, hot;
    std::vector<std::pair<int32_t, int32_t>> painted;
  } rows[] = {
      {true, kNavigatorNone, kNavigatorNone, {{0, 0}, {1, 0}, {5, 0}, {4, 0}}},
      {true, kNavigatorPrevious, kNavigatorLast, {{0, 0}, {1, 2}, {5, 0}, {4, 1}}},
      {false, kNavigatorNone, kNavigatorNone, {{0, 3}, {1, 3}, {5, 3}, {4, 3}}},
  };
  for (const Row& r : rows) {
    p->EnabledSet(r.enabled, false);
    p->pressed = r.pressed;
    p->hot = r.hot;
    g_painted.clear();
    p->DrawIntoContext(context.get(), 0, 0);
    EXPECT_EQ(g_painted, r.painted);
  }
  p->pressed = p->hot = kNavigatorNone;
  p->EnabledSet(true, false);
}

// Each kind shows the row's value its own way; a column the row lacks
// empties the control.
TEST_F(DataNavigatorTest, EveryKindOfBoundControlShowsTheRow) {
  Make(5, 0, "SELECT name, active, name AS pick FROM people ORDER BY id");
  RuntimeObject* caption = Insert(NewTestControl(AppControls().textMouse, "name", 10, 70, 50, 20));
  DataNavigatorBindControl(nav_, caption, kBindingCaption);
  RuntimeObject* box = Insert(NewTestControl(AppControls().checkBox, "Box", 10, 100, 80, 20));
  CheckBoxDataSourceSet(box, 0, Str(NewAscii("NAV")).get());
  CheckBoxDataFieldSet(box, 0, Str(NewAscii("active")).get());
  RuntimeObject* list = Fake(kBindingListBox, "pick");
  RuntimeObject* popup = Fake(kBindingPopupList, "PICK");
  RuntimeObject* missing = Fake(kBindingTextField, "nowhere");
  g_fakes[missing].shown = "old";
  Open();
  struct Row {
    int32_t row;
    const char* name;
    int32_t checked;
  } rows[] = {{1, "Ann", 1}, {2, "Bob", 0}, {3, "Cy", 1}, {4, "Dee", 0}, {5, "Eve", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DataNavigatorGoTo(nav_, r.row);
    EXPECT_EQ(Shown(field_), r.name);
    EXPECT_EQ(Take(TextMouseCaptionGet(caption, 0)), r.name);
    EXPECT_EQ(Shown(list), r.name);
    EXPECT_EQ(Shown(popup), r.name) << "column names ignore letter case";
    EXPECT_EQ(CheckBoxValueGet(box, 0), r.checked) << "true text, second true text, non-zero number";
    EXPECT_EQ(Shown(missing), "");
  }
  // The mixed state is the person's: no row changes it.
  CheckBoxValueSet(box, 0, 2);
  DataNavigatorGoTo(nav_, 1);
  EXPECT_EQ(CheckBoxValueGet(box, 0), 2);
  CheckBoxValueSet(box, 0, 0);

  // Locked while read-only and while the connection reports an error.
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    if (step == 1) DbConnectionSetError(connection_, 5, "broken");
    if (step == 2) {
      DbConnectionSetError(connection_, 0, nullptr);
      DataNavigatorReadOnlySet(nav_, 0, 1);
    }
    DataNavigatorBindNow(nav_);
    const bool locked = step > 0;
    EXPECT_EQ(g_fakes[field_].locked, locked);
    EXPECT_EQ(g_fakes[list].locked, locked);
    EXPECT_EQ(UserControlOf(box)->peer->enabled == 0, locked);
    EXPECT_EQ(DataNavigatorHasError(nav_) != 0, step == 1);
  }
  DataNavigatorReadOnlySet(nav_, 0, 0);
  // Clearing empties every kind.
  DataNavigatorClear(nav_);
  EXPECT_EQ(Shown(field_), "");
  EXPECT_EQ(Take(TextMouseCaptionGet(caption, 0)), "");
  EXPECT_EQ(CheckBoxValueGet(box, 0), 0);
}

// A change is written into the row the navigator is on, only the changed
// columns, and read back by the SQL engine; with and without the engine's
// own update.
TEST_F(DataNavigatorTest, WriteBackStoresTheChangedColumnsOfTheCurrentRow) {
  for (uint32_t options : {0u, uint32_t(SQLITE_ENGINE_NO_ROW_ENTRIES | SQLITE_ENGINE_NO_MOVES)}) {
    SCOPED_TRACE(options);
    Make(3, options);
    RuntimeObject* active = Fake(kBindingTextField, "active");
    Open();
    DataNavigatorLast(nav_);
    DataNavigatorGoTo(nav_, 2);
    g_fakes[field_].shown = "Bo'b";
    DataNavigatorNext(nav_);
    EXPECT_EQ(Where(), "3 Cy") << "the move went on after the write";
    EXPECT_EQ(file_->Rows("SELECT name, active FROM people ORDER BY id"),
              (Rows{{"Ann", "True"}, {"Bo'b", "False"}, {"Cy", "7"}}));
    // The write stays on the row.
    g_fakes[active].shown = "no";
    DataNavigatorUpdate(nav_);
    EXPECT_EQ(Where(), "3 Cy");
    EXPECT_EQ(Shown(active), "no");
    // A confirm answering true writes nothing.
    SetControlHandler(nav_, kDataNavigator, 6, reinterpret_cast<void*>(&OnConfirm));
    g_refuseConfirm = true;
    g_fakes[field_].shown = "Zed";
    DataNavigatorUpdate(nav_);
    EXPECT_EQ(file_->Rows("SELECT name, active FROM people ORDER BY id"),
              (Rows{{"Ann", "True"}, {"Bo'b", "False"}, {"Cy", "no"}}));
    NativeWindowsCloseAll();
    DbConnectionClose(connection_);
    ObjectRelease(&connection_->header);
    connection_ = nullptr;
  }
}

// Deleting moves to a row that exists (the new last, the next, none), and
// inserting twice in a row works without a cursor in between.
TEST_F(DataNavigatorTest, DeleteAndInsertLeaveTheNavigatorOnARealRow) {
  for (uint32_t options : {0u, uint32_t(SQLITE_ENGINE_NO_MOVES)}) {
    SCOPED_TRACE(options);
    Make(3, options);
    Open();
    DataNavigatorGoTo(nav_, 2);
    DataNavigatorDelete(nav_);
    EXPECT_EQ(Where(), "2 Cy") << "the next row takes the deleted one's place";
    DataNavigatorDelete(nav_);
    EXPECT_EQ(Where(), "1 Ann") << "deleting the last row moves to the new last";
    EXPECT_EQ(Buttons(), "--");
    DataNavigatorDelete(nav_);
    EXPECT_EQ(DataNavigatorRowCountGet(nav_), 0);
    EXPECT_EQ(Buttons(), "--") << "nothing to go back to on an empty result";
    EXPECT_EQ(Shown(field_), "");
    DataNavigatorPrevious(nav_);
    EXPECT_EQ(DataNavigatorRow(nav_), 1);
    EXPECT_TRUE(file_->Rows("SELECT name FROM people").empty());

    for (const char* name : {"Fay", "Gus"}) {
      g_fakes[field_].shown = name;
      DataNavigatorInsert(nav_);
      EXPECT_EQ(Shown(field_), "") << "no handler kept the controls";
    }
    DataNavigatorDelete(nav_);
    DataNavigatorResetNow(nav_);
    EXPECT_EQ(file_->Rows("SELECT name FROM people ORDER BY id"), (Rows{{"Fay"}, {"Gus"}}));
    DataNavigatorReload(nav_);
    EXPECT_EQ(Where(), "1 Fay");
    EXPECT_EQ(DataNavigatorRowCountGet(nav_), 2);
    NativeWindowsCloseAll();
    DbConnectionClose(connection_);
    ObjectRelease(&connection_->header);
    connection_ = nullptr;
  }
}

TEST_F(DataNavigatorTest, ClosedReadOnlyAndNamedOperations) {
  Make(3, 0);
  // Closed: neutral answers.
  EXPECT_EQ(DataNavigatorRow(nav_), 0);
  EXPECT_EQ(DataNavigatorKeyCount(nav_), 0);
  EXPECT_EQ(DataNavigatorCursor(nav_), nullptr);
  Open();
  // Keys come from column 1 of the table; nothing below 0 or past the end.
  EXPECT_EQ(Take(DataNavigatorKeyAt(nav_, 0)), "1");
  EXPECT_EQ(Take(DataNavigatorKeyAt(nav_, 2)), "3");
  EXPECT_EQ(DataNavigatorKeyAt(nav_, 3), nullptr);
  EXPECT_EQ(DataNavigatorKeyAt(nav_, -1), nullptr);

  struct Row {
    const char* name;
    bool made;
  } names[] = {{"Insert", true}, {"Update", true}, {"Delete", true}, {"Reset", true},
               {"delete", false}, {"Remove", false}, {"", false}};
  for (const Row& r : names) {
    Str name(NewAscii(r.name));
    RuntimeObject* command = DataNavigatorCommandByName(nav_, name.h());
    EXPECT_EQ(command != nullptr, r.made) << r.name;
    ObjectRelease(command);
  }
  Str del(NewAscii("Delete"));
  RuntimeObject* command = DataNavigatorCommandByName(nav_, del.h());
  DataNavigatorReadOnlySet(nav_, 0, 1);
  DataNavigatorCommandRun(command);
  DataNavigatorDelete(nav_);
  EXPECT_EQ(file_->Rows("SELECT count(*) FROM people"), (Rows{{"3"}})) << "read-only: ignored";
  DataNavigatorReadOnlySet(nav_, 0, 0);
  DataNavigatorCommandRun(command);
  EXPECT_EQ(file_->Rows("SELECT count(*) FROM people"), (Rows{{"2"}}));
  ObjectRelease(command);
}

// Binding twice under one kind lists the control once; unbinding under
// another kind leaves the binding.
TEST_F(DataNavigatorTest, BindAndUnbindByControlAndKind) {
  Make(1, 0);
  Open();
  auto count = [&] {
    int n = 0;
    for (DataBindingNode* b = DataNavigatorOf(nav_)->bindings; b; b = b->next) n += b->control == field_;
    return n;
  };
  struct Row {
    const char* op;
    int32_t kind;
    int listed;
  } rows[] = {{"bind", kBindingTextField, 1}, {"unbind", kBindingPopupList, 1},
              {"bind", kBindingListBox, 2},   {"unbind", kBindingTextField, 1},
              {"unbind", kBindingListBox, 0}, {"unbind", kBindingListBox, 0}};
  for (const Row& r : rows) {
    if (std::string(r.op) == "bind") DataNavigatorBindControl(nav_, field_, r.kind);
    else DataNavigatorUnbindControl(nav_, field_, r.kind);
    EXPECT_EQ(count(), r.listed) << r.op << " " << r.kind;
  }
}

// Over the scripted engine: the write stores type-255 pending values of the
// changed column only, and commits only with auto-commit.
TEST_F(DataNavigatorTest, WriteBackCommitsOnlyWithAutoCommit) {
  FakeEngine engine;
  engine.cursor.first = nullptr;
  engine.cursor.previous = nullptr;
  engine.cursor.last = nullptr;
  engine.cursor.rowCount = nullptr;
  engine.cursor.columnValue = nullptr;
  DbConnection* c = DbConnectionWrap(FakeEngine::kConnection, &engine.connection);
  nav_ = Insert(NewTestControl(AppControls().Of(kDataNavigator), "Nav", 10, 10, 200, 20));
  DataNavigatorConnectionSet(nav_, 0, c);
  DataNavigatorTableNameSet(nav_, 0, Str(NewAscii("people")).get());
  DataNavigatorStatementSet(nav_, 0, Str(NewAscii("SELECT * FROM people")).get());
  field_ = Fake(kBindingTextField, "Name");
  RuntimeObject* other = Fake(kBindingTextField, "id");
  Open();
  for (bool autoCommit : {false, true}) {
    engine.log.clear();
    DataNavigatorAutoCommitSet(nav_, 0, autoCommit);
    g_fakes[field_].shown = autoCommit ? "y" : "x";
    DataNavigatorUpdate(nav_);
    EXPECT_EQ(engine.Count("update 1=" + g_fakes[field_].shown), 1) << engine.Joined();
    EXPECT_EQ(engine.Count("update 0"), 0) << "the unchanged column is not written";
    EXPECT_EQ(engine.Count("commit"), autoCommit ? 1 : 0);
  }
  (void)other;
  NativeWindowsCloseAll();
  DbConnectionClose(c);
  ObjectRelease(&c->header);
}

}  // namespace
