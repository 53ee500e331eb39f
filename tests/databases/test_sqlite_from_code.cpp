// Generated code works a real SQL database through the library's database
// entry points and the SQL engine plug-in: it opens a file, creates a table,
// inserts a row by statement and one from a row builder, selects, moves,
// edits and commits one row, edits and rolls back another, and reads every
// value back by type. It does so twice: once with the engine's own row
// entries, once without them, so that the library's own INSERT, UPDATE,
// COMMIT and ROLLBACK statements run against the engine. The SQL engine
// linked into this test then reads each file back on its own.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/strings/utf8_wide.h"
#include "tests/files/temp_tree.h"
#include "tests/databases/sqlite_fixture.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// What the generated code writes, once per run, in its data section.
struct Results {
  // The generated code stores through offsets taken with offsetof from this struct, and the test
  // reads the same memory back as this struct, so a field may move only if it keeps a type that
  // fits the store used for it.
  uint32_t connection;
  int32_t created;
  int32_t insertedByStatement;
  int32_t rowCount;
  StringRecord* lastName;      // after moving last
  StringRecord* previousName;  // one row back
  int32_t bofOnFirstRow;
  int32_t bofBeforeFirstRow;
  int32_t moveToSecond;
  int32_t moveToPastEnd;
  int32_t eofAfterLastRow;
  int32_t updateCommitted;
  int32_t updateRolledBack;
  // Thirteen 4-byte fields end at 52; this fills up to 56 so that the rows, which hold 8-byte
  // values, start on a multiple of 8.
  int32_t pad0;
  struct Row {
    StringRecord* name;
    int32_t qty;
    double price;
    int64_t big;
    int32_t flag;
    StringRecord* data;  // raw bytes
    StringRecord* made;  // row 1: the date read as a date, in SQL style; row 2: the text
    // Brings cost from offset 36 to 40, a multiple of 8, and the row to 48 bytes.
    int32_t pad;
    int64_t cost;  // currency units
  } rows[2];
  int32_t eofAtEnd;
  uint32_t failedSelect;
  int32_t errorCode;
  StringRecord* errorText;
};
// These sizes hold only with 4-byte pointers, so a 64-bit build stops here instead of misreading
// what 32-bit code wrote. Two rows of 48 bytes from 56 give 152 for the field after them.
static_assert(offsetof(Results, rows) == 56);
static_assert(sizeof(Results::Row) == 48);
static_assert(offsetof(Results, eofAtEnd) == 152);
static_assert(sizeof(Results) == 168);

// The code of one run: a function (block, block size, results) in the C
// convention, its locals in 4-byte slots below the frame pointer.
class RunWriter {
 public:
  RunWriter(imagetool::ImageWriter& image) : w_(image), c_(image.code()) {}

  // One 4-byte stack argument. What value means depends on kind: the number itself, a local slot,
  // a parameter index counted from 0, or the reference AddConstString returned. An 8-byte value
  // takes two of these.
  struct Arg {
    enum Kind { kImm, kLocal, kLocalAddress, kParam, kText } kind;
    uint32_t value;
  };
  static Arg Imm(uint32_t v) { return {Arg::kImm, v}; }
  static Arg Local(int slot) { return {Arg::kLocal, uint32_t(slot)}; }
  static Arg LocalAddress(int slot) { return {Arg::kLocalAddress, uint32_t(slot)}; }
  static Arg Param(int n) { return {Arg::kParam, uint32_t(n)}; }
  Arg Text(const std::string& text, uint32_t encoding = 0x08000100) {
    return {Arg::kText, w_.AddConstString(text, encoding)};
  }
  // The two halves of an 8-byte argument, low word first as they lie in memory.
  static std::pair<Arg, Arg> Wide(uint64_t v) { return {Imm(uint32_t(v)), Imm(uint32_t(v >> 32))}; }
  // Passes the bit pattern, not a converted number: 0.125 is 0x3FC0000000000000, so the low word
  // is 0 and the high word 0x3FC00000.
  static std::pair<Arg, Arg> Wide(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return Wide(bits);
  }

  // Opens the frame and clears slots 1 to 30, that is EBP-4 down to EBP-120, inside the 124 bytes
  // reserved. The clearing matters: kNullHolder is never written and must read as zero, and
  // kDateText is handed out by address before anything is stored in it.
  void Begin() {
    c_.PushEbp();
    c_.MovEbpEsp();
    c_.SubEsp(124);
    for (int slot = 1; slot <= 30; ++slot) c_.MovEbpDispImm32(Disp(slot), 0);
  }
  void End() {
    c_.Leave();
    c_.Ret();
  }

  // Calls the library's entry point with the arguments (first argument
  // first); the result stays in EAX (EDX, ST(0)).
  void Call(const std::string& name, std::initializer_list<Arg> args) {
    const Arg* list = args.begin();
    // Text holders start at slot 20, above the last named slot, kDateText at 14, so they overwrite
    // no local. Each call starts again at 20, so a holder lasts for one call only, and the cleared
    // slots have room for eleven texts in a call.
    int textSlot = 20;
    // Arguments are pushed last to first, so the first ends up at the lowest address, as the C
    // convention wants. For a Wide pair this also puts the low word below the high word. The
    // pushes use EAX as scratch, so a result still in EAX must be stored before the next Call.
    for (size_t i = args.size(); i-- > 0;) {
      const Arg& a = list[i];
      switch (a.kind) {
        case Arg::kImm: c_.PushImm32(a.value); break;
        case Arg::kLocal: c_.PushEbpDisp(Disp(int(a.value))); break;
        case Arg::kLocalAddress:
          c_.LeaEaxEbpDisp(Disp(int(a.value)));
          c_.PushEax();
          break;
        // Parameter 0 lies at EBP+8, above the saved EBP and the return address; parameter 1 is at
        // EBP+12.
        case Arg::kParam: c_.PushEbpDisp(int8_t(8 + 4 * a.value)); break;
        case Arg::kText:
          // A holder in a slot of its own: mov [ebp+k], record; lea; push.
          c_.Bytes({0xC7, 0x45, uint8_t(Disp(textSlot))});
          c_.ConstStringRef(a.value);
          c_.LeaEaxEbpDisp(Disp(textSlot++));
          c_.PushEax();
          break;
      }
    }
    c_.CallLib(name);
    if (!args.size()) return;
    // The caller removes the arguments, 4 bytes for each Arg; a call that takes none has nothing
    // to remove.
    c_.AddEsp(uint8_t(4 * args.size()));
  }
  void StoreLocal(int slot) { c_.MovEbpDispEax(Disp(slot)); }
  void LoadLocal(int slot) { c_.MovEaxEbpDisp(Disp(slot)); }
  // Results: the third parameter points at them.
  void StoreEax(size_t offset) { ResultsInEcx(); c_.Bytes({0x89, 0x81}); c_.Word32(uint32_t(offset)); }
  // Stores an 8-byte integer result, EAX as the low half and EDX 4 bytes further on. StoreEax
  // leaves the results' address in ECX, which the second store uses again.
  void StoreEdxEax(size_t offset) {
    StoreEax(offset);
    c_.Bytes({0x89, 0x91});
    c_.Word32(uint32_t(offset + 4));
  }
  // Stores a double returned in ST(0) and pops it, so that repeated calls don't fill the
  // floating-point register stack.
  void StoreSt0(size_t offset) { ResultsInEcx(); c_.Bytes({0xDD, 0x99}); c_.Word32(uint32_t(offset)); }

 private:
  // Slot 1 is EBP-4. The displacement is a signed byte, so slot 32 at -128 is the last one it can
  // reach.
  static int8_t Disp(int slot) { return int8_t(-4 * slot); }
  // Loads ECX from EBP+16, the third parameter. It is reloaded for each store because a library
  // call may change ECX.
  void ResultsInEcx() { c_.Bytes({0x8B, 0x4D, 0x10}); }
  imagetool::ImageWriter& w_;
  imagetool::CodeWriter& c_;
};

constexpr const char* kSelect =
    "SELECT name, qty, price, big, flag, data, made, cost FROM items ORDER BY id";

// Slots of the run's locals.
enum Slot { kConn = 1, kBuilder, kCursor, kFName, kFQty, kFPrice, kFBig, kFFlag, kFData, kFMade,
            kFCost, kNullHolder, kDate, kDateText };

// Emits the function once; the entry code calls it for both engine blocks. The loops below run
// while the code is written, so the emitted code is their unrolled body. The function doesn't test
// any result itself: it stores them, and the test judges them afterwards.
void WriteRun(RunWriter& r) {
  using R = RunWriter;
  r.Begin();
  r.Call("DbConnectionCreate", {r.Text(SQLITE_ENGINE_NAME), R::Param(0), R::Param(1)});
  // The handle is saved in its slot first, as storing it in the results leaves only a copy there
  // and every later call takes it from the slot.
  r.StoreLocal(kConn);
  r.StoreEax(offsetof(Results, connection));
  r.Call("DbConnectionExecute",
         {R::Local(kConn), r.Text("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, "
                                  "price REAL, big INTEGER, flag INTEGER, data BLOB, made TEXT, cost NUMERIC)")});
  r.StoreEax(offsetof(Results, created));

  // Both rows in one transaction, one by statement, one from a row builder.
  r.Call("DbConnectionExecute", {R::Local(kConn), r.Text("BEGIN")});
  r.Call("DbConnectionExecute",
         {R::Local(kConn), r.Text("INSERT INTO items (name, qty, price, big, flag, data, made, cost) "
                                  "VALUES ('alpha', 3, 2.5, 5000000000, 1, X'00FF10', '2024-02-29', 12.5)")});
  r.StoreEax(offsetof(Results, insertedByStatement));
  r.Call("DbRowBuilderNew", {});
  r.StoreLocal(kBuilder);
  r.Call("DbRowBuilderSetText", {R::Local(kBuilder), r.Text("name"), r.Text("O'Brien")});
  r.Call("DbRowBuilderSetInteger", {R::Local(kBuilder), r.Text("qty"), R::Imm(7)});
  const auto price = R::Wide(0.125);
  r.Call("DbRowBuilderSetDouble", {R::Local(kBuilder), r.Text("price"), price.first, price.second});
  // The cast picks the integer overload, since a signed 64-bit value would fit uint64_t and double
  // equally well and not compile. The value travels as two's complement: low word 0xE78EE600, high
  // word 0xFFFFFFFD.
  const auto big = R::Wide(uint64_t(-9000000000LL));
  r.Call("DbRowBuilderSetInt64", {R::Local(kBuilder), r.Text("big"), big.first, big.second});
  r.Call("DbRowBuilderSetBoolean", {R::Local(kBuilder), r.Text("flag"), R::Imm(0)});
  r.Call("DbRowBuilderSetBytes",
         {R::Local(kBuilder), r.Text("data"), r.Text(std::string("\x00\x27\x80", 3), 0xFFFF)});
  // Currency counts ten-thousandths, so this is 123.4567; the first row's 12.5 reads back as
  // 125000 by the same scale.
  const auto cost = R::Wide(uint64_t(1234567));
  r.Call("DbRowBuilderSetCurrency", {R::Local(kBuilder), r.Text("cost"), cost.first, cost.second});
  // Passes the address of a slot that stays zero. The second row's made must come back as a null.
  r.Call("DbRowBuilderSet", {R::Local(kBuilder), r.Text("made"), R::LocalAddress(kNullHolder), R::Imm(5)});
  r.Call("DbConnectionInsertRow", {R::Local(kConn), r.Text("items"), R::Local(kBuilder)});
  r.Call("ObjectRelease", {R::Local(kBuilder)});
  r.Call("DbConnectionCommit", {R::Local(kConn)});

  // Moves over the two rows.
  r.Call("DbConnectionSelect", {R::Local(kConn), r.Text(kSelect)});
  r.StoreLocal(kCursor);
  r.Call("DbCursorRowCount", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, rowCount));
  // Asks in capitals for a column named in lower case, so the lookup has to ignore case. The field
  // is fetched once and read after each move, giving the value of whichever row the cursor is on.
  r.Call("DbCursorFieldByName", {R::Local(kCursor), r.Text("NAME")});
  r.StoreLocal(kFName);
  r.Call("DbCursorFieldByName", {R::Local(kCursor), r.Text("qty")});
  r.StoreLocal(kFQty);
  r.Call("DbCursorMoveLast", {R::Local(kCursor)});
  r.Call("DbFieldValueText", {R::Local(kFName)});
  r.StoreEax(offsetof(Results, lastName));
  r.Call("DbCursorMovePrevious", {R::Local(kCursor)});
  r.Call("DbFieldValueText", {R::Local(kFName)});
  r.StoreEax(offsetof(Results, previousName));
  r.Call("DbCursorIsBOF", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, bofOnFirstRow));
  // Steps back from the first row, which puts the cursor before it; only then is BOF expected to
  // be 1.
  r.Call("DbCursorMovePrevious", {R::Local(kCursor)});
  r.Call("DbCursorIsBOF", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, bofBeforeFirstRow));
  // Positions count from 0: 1 is the second of two rows, while 2 lies past the end and is expected
  // to return -1.
  r.Call("DbCursorMoveTo", {R::Local(kCursor), R::Imm(1)});
  r.StoreEax(offsetof(Results, moveToSecond));
  r.Call("DbCursorMoveTo", {R::Local(kCursor), R::Imm(2)});
  r.StoreEax(offsetof(Results, moveToPastEnd));
  r.Call("DbCursorMoveFirst", {R::Local(kCursor)});
  r.Call("DbCursorMoveNext", {R::Local(kCursor)});
  r.Call("DbCursorMoveNext", {R::Local(kCursor)});
  r.Call("DbCursorIsEOF", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, eofAfterLastRow));

  // The first row's edit is committed, the second's rolled back.
  r.Call("DbConnectionExecute", {R::Local(kConn), r.Text("BEGIN")});
  r.Call("DbCursorMoveFirst", {R::Local(kCursor)});
  r.Call("DbCursorEdit", {R::Local(kCursor)});
  r.Call("DbFieldSetInteger", {R::Local(kFQty), R::Imm(42)});
  r.Call("DbFieldSetText", {R::Local(kFName), r.Text("it's edited")});
  r.Call("DbCursorUpdate", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, updateCommitted));
  r.Call("DbConnectionCommit", {R::Local(kConn)});
  r.Call("DbConnectionExecute", {R::Local(kConn), r.Text("BEGIN")});
  r.Call("DbCursorMoveLast", {R::Local(kCursor)});
  r.Call("DbCursorEdit", {R::Local(kCursor)});
  r.Call("DbFieldSetInteger", {R::Local(kFQty), R::Imm(999)});
  // Update is expected to report 0 here as well; the change is undone by the rollback after it,
  // not refused by the update.
  r.Call("DbCursorUpdate", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, updateRolledBack));
  r.Call("DbConnectionRollback", {R::Local(kConn)});
  r.Call("ObjectRelease", {R::Local(kFName)});
  r.Call("ObjectRelease", {R::Local(kFQty)});
  r.Call("DbCursorClose", {R::Local(kCursor)});
  r.Call("ObjectRelease", {R::Local(kCursor)});

  // Every value read back by its type from a new select.
  r.Call("DbConnectionSelect", {R::Local(kConn), r.Text(kSelect)});
  r.StoreLocal(kCursor);
  const std::pair<Slot, const char*> fields[] = {{kFName, "name"}, {kFQty, "qty"},   {kFPrice, "price"},
                                                 {kFBig, "big"},   {kFFlag, "flag"}, {kFData, "data"},
                                                 {kFMade, "made"}, {kFCost, "cost"}};
  // Fills the slots again, kFName and kFQty among them, whose earlier fields were released above.
  for (const auto& [slot, name] : fields) {
    r.Call("DbCursorFieldByName", {R::Local(kCursor), r.Text(name)});
    r.StoreLocal(slot);
  }
  for (size_t row = 0; row < 2; ++row) {
    const size_t at = offsetof(Results, rows) + row * sizeof(Results::Row);
    r.Call("DbFieldValueText", {R::Local(kFName)});
    r.StoreEax(at + offsetof(Results::Row, name));
    r.Call("DbFieldIntegerValue", {R::Local(kFQty)});
    r.StoreEax(at + offsetof(Results::Row, qty));
    r.Call("DbFieldDoubleValue", {R::Local(kFPrice)});
    r.StoreSt0(at + offsetof(Results::Row, price));
    r.Call("DbFieldInt64Value", {R::Local(kFBig)});
    r.StoreEdxEax(at + offsetof(Results::Row, big));
    r.Call("DbFieldBooleanValue", {R::Local(kFFlag)});
    r.StoreEax(at + offsetof(Results::Row, flag));
    r.Call("DbFieldRawText", {R::Local(kFData)});
    r.StoreEax(at + offsetof(Results::Row, data));
    if (row == 0) {
      r.Call("DbFieldDateValue", {R::Local(kFMade)});
      r.StoreLocal(kDate);
      // The text comes back through the address given as first argument, not in EAX, so it is
      // loaded from the slot before it is stored.
      r.Call("DateSqlStyleText", {R::LocalAddress(kDateText), R::Local(kDate)});
      r.LoadLocal(kDateText);
      r.StoreEax(at + offsetof(Results::Row, made));
      r.Call("ObjectRelease", {R::Local(kDate)});
    } else {
      r.Call("DbFieldValueText", {R::Local(kFMade)});
      r.StoreEax(at + offsetof(Results::Row, made));
    }
    r.Call("DbFieldCurrencyValue", {R::Local(kFCost)});
    r.StoreEdxEax(at + offsetof(Results::Row, cost));
    r.Call("DbCursorMoveNext", {R::Local(kCursor)});
  }
  r.Call("DbCursorIsEOF", {R::Local(kCursor)});
  r.StoreEax(offsetof(Results, eofAtEnd));
  // The function releases the objects it obtained, but the strings stored in the results are left
  // for the test to release.
  for (const auto& field : fields) r.Call("ObjectRelease", {R::Local(field.first)});
  r.Call("DbCursorClose", {R::Local(kCursor)});
  r.Call("ObjectRelease", {R::Local(kCursor)});

  // A statement the engine refuses: no cursor, and the engine's error.
  r.Call("DbConnectionSelect", {R::Local(kConn), r.Text("SELECT missing FROM nowhere")});
  r.StoreEax(offsetof(Results, failedSelect));
  // Code and text are read straight after the failed select and before the close, while the
  // connection still holds that error.
  r.Call("DbConnectionErrorCode", {R::Local(kConn)});
  r.StoreEax(offsetof(Results, errorCode));
  r.Call("DbConnectionErrorText", {R::Local(kConn)});
  r.StoreEax(offsetof(Results, errorText));
  r.Call("DbConnectionClose", {R::Local(kConn)});
  r.Call("ObjectRelease", {R::Local(kConn)});
  r.End();
}

TEST(SqliteFromCode, GeneratedCodeWorksARealDatabaseWithAndWithoutTheEnginesRowEntries) {
  TempTree tree;
  const std::string paths[2] = {UTF8FromWide(tree.Path(L"with_entries.db")),
                                UTF8FromWide(tree.Path(L"statements.db"))};
  const std::string blocks[2] = {SqliteEngineBlock(0, paths[0]),
                                 SqliteEngineBlock(SQLITE_ENGINE_NO_ROW_ENTRIES, paths[1])};

  imagetool::ImageWriter w;
  imagetool::CodeWriter& c = w.code();
  uint32_t blockAt[2];
  for (int i = 0; i < 2; ++i) blockAt[i] = w.AddData(blocks[i].data(), blocks[i].size());
  // The blocks may be of any length, so the results are aligned afresh to suit their 8-byte
  // members.
  w.AlignData(8);
  const std::string zeros(2 * sizeof(Results), '\0');
  const uint32_t resultsAt = w.AddData(zeros.data(), zeros.size());

  // The code's entry runs the function once per block and returns the
  // address of the results.
  c.PushEbp();
  c.MovEbpEsp();
  size_t calls[2];
  for (int i = 0; i < 2; ++i) {
    c.PushDataAddress(resultsAt + uint32_t(i * sizeof(Results)));
    c.PushImm32(uint32_t(blocks[i].size()));
    c.PushDataAddress(blockAt[i]);
    // The call's 4-byte displacement follows its one opcode byte, hence the 1. The target isn't
    // known yet, so 0 is written and patched once the function's start is.
    calls[i] = c.size() + 1;
    c.CallRel32(0);
    c.AddEsp(12);
  }
  c.Byte(0xB8);  // mov eax, results
  c.DataRef(resultsAt);
  c.Leave();
  c.Ret();
  // The writer appends to this same code, so the function starts exactly here; nothing may be
  // emitted between this line and WriteRun.
  const size_t run = c.size();
  for (size_t site : calls) c.PatchRel32(site, run);
  RunWriter writer(w);
  WriteRun(writer);

  const std::wstring plugin = BesideTheTest(L"sqlite_engine.dll");
  HMODULE library = nullptr;
  int32_t result = 0;
  // A fatal failure inside a helper ends only the helper; the macro ends the test too, before the
  // result is used as an address.
  ASSERT_NO_FATAL_FAILURE(
      StartApplicationNamingPlugin(w, plugin, tree.Path(L"sqlite_app.dll"), &library, &result));
  ASSERT_NE(result, 0);
  const auto* all = reinterpret_cast<const Results*>(uintptr_t(uint32_t(result)));
  // The strings were made on the library's side, so they are given back through its own export and
  // not freed by the test.
  auto release = reinterpret_cast<void (*)(StringRecord*)>(
      reinterpret_cast<void*>(GetProcAddress(library, "StringReleaseViaFactory")));
  ASSERT_NE(release, nullptr);

  const char* mode[2] = {"with the engine's row entries", "through the library's statements"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(mode[i]);
    const Results& r = all[i];
    // Fatal, unlike the checks after it: without a connection none of the stored pointers would be
    // worth reading.
    ASSERT_NE(r.connection, 0u) << "the factory opened the file";
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.insertedByStatement, 1);
    EXPECT_EQ(r.rowCount, 2) << "rows are all read at select time";
    EXPECT_EQ(BytesOf(r.lastName), "O'Brien");
    EXPECT_EQ(BytesOf(r.previousName), "alpha");
    EXPECT_EQ(r.bofOnFirstRow, 0);
    EXPECT_EQ(r.bofBeforeFirstRow, 1);
    EXPECT_EQ(r.moveToSecond, 1);
    EXPECT_EQ(r.moveToPastEnd, -1);
    EXPECT_EQ(r.eofAfterLastRow, 1);
    EXPECT_EQ(r.updateCommitted, 0);
    EXPECT_EQ(r.updateRolledBack, 0);

    const Results::Row& first = r.rows[0];
    EXPECT_EQ(BytesOf(first.name), "it's edited") << "a quote inside the edit survives";
    EXPECT_EQ(first.qty, 42) << "the committed edit";
    EXPECT_DOUBLE_EQ(first.price, 2.5);
    // Needs both halves: EDX is 1 and EAX 705032704, so losing the high half would show.
    EXPECT_EQ(first.big, 5000000000LL) << "beyond 32 bits";
    EXPECT_EQ(first.flag, 1);
    EXPECT_EQ(BytesOf(first.data), std::string("\x00\xFF\x10", 3));
    // Compares the date part only, leaving open whether a time follows it.
    EXPECT_EQ(BytesOf(first.made).substr(0, 10), "2024-02-29") << "text read as a date";
    EXPECT_EQ(first.cost, 125000) << "12.5 in currency units";

    const Results::Row& second = r.rows[1];
    EXPECT_EQ(BytesOf(second.name), "O'Brien");
    EXPECT_EQ(second.qty, 7) << "the edit was rolled back";
    EXPECT_DOUBLE_EQ(second.price, 0.125);
    EXPECT_EQ(second.big, -9000000000LL);
    EXPECT_EQ(second.flag, 0);
    EXPECT_EQ(BytesOf(second.data), std::string("\x00\x27\x80", 3)) << "bytes, a quote and a NUL among them";
    EXPECT_EQ(second.made, nullptr) << "the nil value is the SQL null";
    EXPECT_EQ(second.cost, 1234567);
    EXPECT_EQ(r.eofAtEnd, 1);

    EXPECT_EQ(r.failedSelect, 0u);
    EXPECT_EQ(r.errorCode, SQLITE_ERROR);
    EXPECT_EQ(BytesOf(r.errorText), "no such table: nowhere");

    for (StringRecord* s : {r.lastName, r.previousName, r.rows[0].name, r.rows[0].data, r.rows[0].made,
                            r.rows[1].name, r.rows[1].data, r.rows[1].made, r.errorText})
      release(s);
  }

  // Finds the plug-in already loaded in this process, so the counters read below are those of the
  // copy that served both runs.
  HMODULE engine = GetModuleHandleW(plugin.c_str());
  ASSERT_NE(engine, nullptr);
  auto stray = reinterpret_cast<SqliteEngineCounterFn>(
      reinterpret_cast<void*>(GetProcAddress(engine, "SqliteEngineStrayCloses")));
  auto open = reinterpret_cast<SqliteEngineCounterFn>(
      reinterpret_cast<void*>(GetProcAddress(engine, "SqliteEngineOpenHandles")));
  ASSERT_TRUE(stray && open);
  EXPECT_EQ(stray(), 0) << "no connection or cursor was closed twice";
  EXPECT_EQ(open(), 0) << "every connection and cursor was closed";

  // The SQL engine on its own finds each file sound and holding what the
  // code wrote. The Boolean written by the library's statement is its text.
  const char* storedFlag[2] = {"integer", "text"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(mode[i]);
    const auto check = NativeRows(paths[i], "PRAGMA integrity_check");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0][0], "ok");
    const auto rows = NativeRows(paths[i],
                                 "SELECT id, name, qty, typeof(qty), price, big, typeof(flag), data, "
                                 "made, typeof(cost) FROM items ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    // Neither INSERT names an id, so the engine numbers the rows 1 and 2, which also makes ORDER
    // BY id follow the order of insertion.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "it's edited", "42", "integer", "2.5", "5000000000",
                                                 "integer", "00FF10", "2024-02-29", "real"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "O'Brien", "7", "integer", "0.125", "-9000000000",
                                                 storedFlag[i], "002780", "NULL", "real"}));
  }
}

}  // namespace
