// Field values by type code against the scripted engine, pending edits,
// the row builder's typed values (currency exact under any separators), and
// row snapshots in the indexed record store.
#include <cstring>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/objects/object.h"
#include "files/streams/byte_stream.h"
#include "databases/objects/database.h"
#include "databases/objects/db_fields.h"
#include "databases/objects/db_snapshot.h"
#include "databases/objects/snapshot_record.h"
#include "tests/databases/fake_engine.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "text/dates/date_text.h"
#include "text/numbers/locale_separators.h"
#include "text/numbers/string_number_entries.h"
#include "values/variants/variant.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

namespace {

// What the scripted engine's column-value entry hands out next.
struct EngineCell {
  // The default cell is type 5 with no bytes, an empty text. CellValue answers with this type
  // whatever was asked for, so a conversion a test sees was made by the library and not by the
  // engine.
  uint8_t type = 5;
  std::vector<uint8_t> bytes;
  // Borrowed: the test keeps the record alive for as long as the cell can be read. CellValue looks
  // at it only when the type is 18, and at `bytes` otherwise.
  StringRecord* string = nullptr;  // type 18
};
EngineCell g_cell;
// Counted by both column-value entries. A test that expects 0 proves that the library answered
// without asking the engine.
int g_valueCalls = 0;
int g_releases = 0;
// The type code the library passed in on the last CellValue call: 255 for a plain text read, 3 for
// the integer getter.
uint8_t g_requested = 0;
// The engine's entries are plain function pointers that receive only a handle, so they find the
// scripted engine through this pointer. It names a fixture member and is therefore good only while
// that test runs; each fixture's SetUp sets it anew.
FakeEngine* g_engine = nullptr;
// A global, because the pointer RowValue hands out has to outlive the call. The next RowValue call
// overwrites it, so a caller must have copied one cell before it asks for another.
std::string g_rowText;  // the per-row cells of the snapshot tests

// `type` goes both ways: on entry it holds the type the library wants, on return the type the
// bytes really have. For type 18 `data` is the string record itself rather than its bytes, and the
// length then says nothing about the text.
void CellValue(DbEngineHandle, int32_t, const void** data, uint8_t* type, int32_t* length) {
  ++g_valueCalls;
  // Has to be read before the next line overwrites it with the answer.
  g_requested = *type;
  *type = g_cell.type;
  *data = g_cell.type == 18 ? static_cast<const void*>(g_cell.string) : g_cell.bytes.data();
  *length = int32_t(g_cell.bytes.size());
}

// Each row's cells are "r<row>c<column>", so a snapshot shows which row and
// column each value came from.
void RowValue(DbEngineHandle, int32_t column, const void** data, uint8_t* type, int32_t* length) {
  ++g_valueCalls;
  // Both numbers count from 0, so the third column of the first row is "r0c2".
  g_rowText = "r" + std::to_string(g_engine->position) + "c" + std::to_string(column);
  *type = 5;
  *data = g_rowText.data();
  *length = int32_t(g_rowText.size());
}

// Installed as the engine's release entry, so that a test can check that each value handed out is
// given back.
void CountRelease(DbEngineHandle) { ++g_releases; }

// The bytes of a number as it lies in memory, which is low byte first on this platform:
// Raw<int32_t>(0x01020304) is 04 03 02 01. The date and time cells are not made this way, since
// their words are high byte first.
template <typename T>
std::vector<uint8_t> Raw(T value) {
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

class DbValues : public LeakCheckedTest {
 protected:
  // Dates keep a process-wide record made on their first use, before any
  // test counts records.
  static void SetUpTestSuite() { ObjectRelease(DateFromComponents(2000, 1, 1, 0, 0, 0)); }
  // The base class goes first, so the cursor and the field are made after its leak check has begun
  // and have to be gone again before its TearDown.
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_engine = &engine;
    g_valueCalls = g_releases = 0;
    // Also drops a string pointer left by an earlier test, whose record ended with that test.
    g_cell = EngineCell{};
    engine.cursor.columnValue = &CellValue;
    engine.cursor.releaseValue = &CountRelease;
    // The cursor refers to this table and does not copy it: a test that sets an entry to null
    // after this line sees the change at the next call.
    cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
    ASSERT_NE(cursor, nullptr);
    // Field indexes made here count from 0, so this is the second column. The pending edits of the
    // tests below are looked up under the same 1.
    field = DbFieldNew(cursor, 1);
  }
  // The field goes before the cursor it reads from, and the base class comes last so that its leak
  // check sees everything released. One test has closed the cursor by then, so a second close must
  // do nothing.
  void TearDown() override {
    ObjectRelease(&field->header);
    DbCursorClose(cursor);
    ObjectRelease(&cursor->header);
    LeakCheckedTest::TearDown();
  }
  FakeEngine engine;
  DbCursor* cursor = nullptr;
  DbField* field = nullptr;
};

TEST_F(DbValues, TypeCodesConvertToTextsAndDynamicValues) {
  constexpr int32_t kNil = -1;
  struct Row {
    uint8_t type;
    std::vector<uint8_t> bytes;
    const char* text;  // null: a nil text
    int32_t kind;      // kNil: no value
    const char* why;
  };
  // Numbers are low byte first, while dates and times are 16-bit words high byte first: 07 E8 is 7
  // * 256 + 232 = 2024, and 00 1D is day 29. Currency counts ten-thousandths, so 125000 reads as
  // 12.5. The last row gives two bytes for a type that needs four, which must yield no value
  // rather than read past the cell.
  const Row rows[] = {
      {0, {}, nullptr, kNil, "null"},
      {1, {0xFF}, "255", kValueInt32, "unsigned byte"},
      {2, {0xFF, 0xFF}, "-1", kValueInt32, "signed 16-bit"},
      {3, Raw<int32_t>(-70000), "-70000", kValueInt32, "signed 32-bit"},
      {19, Raw<int64_t>(int64_t(1) << 40), "1099511627776", kValueInt64, "64-bit"},
      {5, {'a', 'b', 'c'}, "abc", kValueString, "text bytes"},
      {14, {0x00, 0xFE}, std::string("\0\xFE", 2).c_str(), kValueString, "binary bytes keep NULs"},
      {6, Raw<float>(0.1f), "0.1", kValueDouble, "float: 7 digits"},
      {7, Raw<double>(3.14159265358979), "3.141592654", kValueDouble, "double: 10 digits"},
      {8, {0x07, 0xE8, 0x00, 0x02, 0x00, 0x1D}, "2024-02-29", kValueObject, "date, big-endian words"},
      {9, {0x00, 0x0D, 0x00, 0x05, 0x00, 0x09}, "13:05:09", kValueObject, "time"},
      {10, {0x07, 0xE8, 0x00, 0x02, 0x00, 0x1D, 0x00, 0x17, 0x00, 0x3B, 0x00, 0x00},
       "2024-02-29 23:59:00", kValueObject, "timestamp"},
      {11, Raw<int64_t>(125000), "12.5", kValueCurrency, "currency in 1/10000"},
      {12, {1}, "True", kValueBoolean, "Boolean true"},
      {12, {0}, "False", kValueBoolean, "Boolean false"},
      {13, {1, 2}, nullptr, kNil, "no conversion"},
      {17, {1, 2}, nullptr, kNil, "no conversion"},
      {3, {1, 2}, nullptr, kNil, "too few bytes for the type"},
  };
  for (const Row& row : rows) {
    g_cell.type = row.type;
    g_cell.bytes = row.bytes;
    // The count runs on over all rows, so each row compares only its own difference.
    const int releasesBefore = g_releases;
    Str text(DbFieldValueText(field));
    EXPECT_EQ(g_requested, 255) << row.why;
    if (row.text) {
      ASSERT_NE(text.get(), nullptr) << row.why;
      // The bytes of type 14 begin with a NUL, at which a C string would end, so their expected
      // value is built with an explicit length.
      const std::string expected =
          row.type == 14 ? std::string("\0\xFE", 2) : std::string(row.text);
      EXPECT_EQ(BytesOf(text.get()), expected) << row.why;
    } else {
      EXPECT_EQ(text.get(), nullptr) << row.why;
    }
    // 255 asks for no particular type, so the kind of the result follows from the cell's type code
    // alone.
    VariantValue value = DbFieldTypedValue(field, 255);
    if (row.kind == kNil) EXPECT_EQ(value, VariantValue(0)) << row.why;
    else EXPECT_EQ(VariantKindOf(value), row.kind) << row.why;
    VariantRelease(value);
    // Two reads were made, one as text and one as a typed value, and each owes one release. This
    // holds for the rows without a value too: a null or a failed conversion must not skip it.
    EXPECT_EQ(g_releases - releasesBefore, 2) << row.why << ": release follows every value";
  }
}

// A string cell is passed on without conversion or copy: the pointers themselves are compared.
// Three holders end up on one record, so each read has to give its caller a reference of its own.
TEST_F(DbValues, StringValuesAndRawBytes) {
  Str engineString(NewUtf8("na\xC3\xAFve"));
  g_cell.type = 18;
  g_cell.string = engineString.get();
  Str text(DbFieldValueText(field));
  EXPECT_EQ(text.get(), engineString.get()) << "type 18 hands out the engine's own string";
  Str raw(DbFieldRawText(field));
  EXPECT_EQ(raw.get(), engineString.get());

  g_cell.type = 3;
  // The raw read leaves the bytes as the engine gave them, where the text read would give
  // "16909060". They are no text in a known encoding, and the result is marked so.
  g_cell.bytes = Raw<int32_t>(0x01020304);
  Str rawInt(DbFieldRawText(field));
  EXPECT_EQ(BytesOf(rawInt.get()), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(StringEncodingOf(rawInt.h()), Encoding::Unknown);
}

TEST_F(DbValues, FieldNamesAndReadsOffTheRows) {
  Str name(DbFieldName(field));
  EXPECT_EQ(BytesOf(name.get()), "Name");
  // Without a name entry the name is made up from the position counted from 1, so field index 1
  // becomes "Field2".
  engine.cursor.columnName = nullptr;
  Str literal(DbFieldName(field));
  EXPECT_EQ(BytesOf(literal.get()), "Field2");

  // Set by hand in place of walking the cursor to its end. Past the last row there is no value,
  // and the engine must not be asked for one.
  cursor->atEnd = 1;
  EXPECT_EQ(DbFieldValueText(field), nullptr);
  EXPECT_EQ(DbFieldTypedValue(field, 255), VariantValue(0));
  // Cleared again so that the next read is refused because the cursor is closed and not because it
  // stands at its end.
  cursor->atEnd = 0;
  DbCursorClose(cursor);
  EXPECT_EQ(DbFieldValueText(field), nullptr) << "a closed cursor's handle is never used";
  // Covers all three reads above: none of them reached the engine.
  EXPECT_EQ(g_valueCalls, 0);
}

// A getter has three outcomes: a value that converts is returned, a null gives the neutral value
// quietly, and a value that is there but does not convert gives the neutral value and raises.
TEST_F(DbValues, TypedGettersRaiseOnlyOnValuesThatDoNotConvert) {
  RaiseCapture raises;
  g_cell.type = 5;
  // "xy" is no number, no Boolean and no date, so the four getters below raise once each, which
  // makes the count of 4.
  g_cell.bytes = {'x', 'y'};
  EXPECT_EQ(DbFieldIntegerValue(field), 0);
  EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
  EXPECT_EQ(DbFieldDoubleValue(field), 0.0);
  EXPECT_EQ(DbFieldBooleanValue(field), 0);
  EXPECT_EQ(DbFieldDateValue(field), nullptr);
  EXPECT_EQ(raises.count(), 4u);

  g_cell.type = 0;
  EXPECT_EQ(DbFieldIntegerValue(field), 0);
  EXPECT_EQ(DbFieldDoubleValue(field), 0.0);
  EXPECT_EQ(DbFieldBooleanValue(field), 0);
  EXPECT_EQ(DbFieldDateValue(field), nullptr);
  EXPECT_EQ(DbFieldCurrencyValue(field), 0);
  EXPECT_EQ(raises.count(), 4u) << "nil gives the neutral value without raising";

  g_cell.type = 5;
  g_cell.bytes = {'4', '2'};
  EXPECT_EQ(DbFieldIntegerValue(field), 42);
  // The getter asked for type 3 but was answered with text, so the 42 comes from the library's own
  // conversion of "42".
  EXPECT_EQ(g_requested, 3);
  g_cell.type = 8;
  g_cell.bytes = {0x07, 0xE8, 0x00, 0x02, 0x00, 0x1D};
  // The getter returns an object the caller owns; without the release at the end the fixture's
  // leak check would fail.
  RuntimeObject* date = DbFieldDateValue(field);
  ASSERT_NE(date, nullptr);
  Str sql;
  DateSqlStyleText(sql.h(), date);
  // A type 8 cell holds only a year, a month and a day, so the time of the resulting date is
  // midnight.
  EXPECT_EQ(BytesOf(sql.get()), "2024-02-29 00:00:00");
  ObjectRelease(date);
}

// Pending edits exist only between DbCursorEdit and the next move. In that time they hide the
// engine's value for every reader, whether as text or as a typed value.
TEST_F(DbValues, PendingEditsAreReadBackUntilTheNextMove) {
  g_cell.type = 5;
  g_cell.bytes = {'o', 'l', 'd'};
  Str edited(NewAscii("new"));
  DbFieldSetText(field, edited.h());
  Str ignored(DbFieldValueText(field));
  EXPECT_EQ(BytesOf(ignored.get()), "old") << "a set while not editing is ignored";

  DbCursorEdit(cursor);
  DbFieldSetText(field, edited.h());
  // A second set of the same field replaces the first, so "new" is gone and the text is 125000 /
  // 10000 = 12.5.
  DbFieldSetCurrency(field, 125000);
  // The read of "old" above has already counted one call; from here on only the pending reads
  // would count.
  g_valueCalls = 0;
  Str pending(DbFieldValueText(field));
  EXPECT_EQ(BytesOf(pending.get()), "12.5");
  EXPECT_EQ(g_valueCalls, 0) << "the engine is not asked";
  EXPECT_EQ(DbFieldCurrencyValue(field), 125000);

  // The move drops the pending edits without an update, so the next read goes to the engine again,
  // exactly once.
  DbCursorMoveNext(cursor);
  Str moved(DbFieldValueText(field));
  EXPECT_EQ(BytesOf(moved.get()), "old");
  EXPECT_EQ(g_valueCalls, 1);
}

// The type code stored with a pending edit follows from the kind of the variant, as the table
// lists. Currency is the exception: it is stored with 255, no particular type, and with its exact
// decimal text, 15 / 10000 = 0.0015.
TEST_F(DbValues, SetValueStoresTheTypeOfTheValuesKind) {
  DbCursorEdit(cursor);
  struct Row {
    VariantValue value;
    const char* text;
    int32_t type;
  };
  Str s(NewAscii("abc"));
  const Row rows[] = {
      {VariantFromInt32(-5), "-5", 3},
      {VariantFromInt64(int64_t(1) << 40), "1099511627776", 19},
      {VariantFromDouble(0.25), "0.25", 7},
      {VariantFromString(s.get()), "abc", 5},
      {VariantFromBoolean(1), "True", 12},
      {VariantFromCurrency(15), "0.0015", 255},
  };
  for (const Row& row : rows) {
    DbFieldSetValue(field, row.value);
    // Edits are kept by column index, and each set replaces the one before, so this finds the row
    // just stored.
    DbPendingEdit* edit = DbCursorPendingFind(cursor, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(BytesOf(edit->value), row.text);
    EXPECT_EQ(edit->type, row.type) << row.text;
    VariantRelease(row.value);
  }
  // A null value is still an edit: the entry stays, with no text and type 0, so an update can tell
  // "set to null" from "not touched".
  DbFieldSetValue(field, 0);
  EXPECT_EQ(DbCursorPendingFind(cursor, 1)->value, nullptr);
  EXPECT_EQ(DbCursorPendingFind(cursor, 1)->type, 0);
}

// ---- Row builders ------------------------------------------------------------------

class RowBuilders : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    builder = DbRowBuilderNew();
  }
  void TearDown() override {
    ObjectRelease(builder);
    // The locale query is process-wide. Null takes out what a test has injected, so its separators
    // do not reach the tests that follow.
    LocaleInfoQuerySet(nullptr);
    LeakCheckedTest::TearDown();
  }
  RuntimeObject* builder = nullptr;
};

// Names are matched without regard to letter case. Setting "NAME" after "name" keeps the node and
// its first spelling and replaces the value and the type.
TEST_F(RowBuilders, NodesAndTheirIndexConventions) {
  Str a(NewAscii("Amount")), b(NewAscii("name")), bUpper(NewAscii("NAME"));
  Str one(NewAscii("one")), two(NewAscii("two"));
  // "Amount" is added first and "name" second, and the newest node comes first. Names and types
  // count from 0 and values from 1, so name 0, type 0 and value 1 all belong to the same node.
  DbRowBuilderSetInteger(builder, a.h(), 7);
  DbRowBuilderSetText(builder, b.h(), one.h());
  DbRowBuilderSetBytes(builder, bUpper.h(), two.h());
  EXPECT_EQ(DbRowBuilderCount(builder), 2) << "a second set of a name keeps one node";
  Str name0(DbRowBuilderNameAt(builder, 0));
  Str value1(DbRowBuilderValueAt(builder, 1));
  EXPECT_EQ(BytesOf(name0.get()), "name") << "index 0 is the column added last";
  EXPECT_EQ(BytesOf(value1.get()), "two") << "values count from 1";
  EXPECT_EQ(DbRowBuilderTypeAt(builder, 0), 14) << "the second set's type";
  EXPECT_EQ(DbRowBuilderTypeAt(builder, 1), 3);
  // Two nodes end the names and types at index 1 and the values at index 2. An index outside gives
  // -1 for a type and null for a name or a value.
  EXPECT_EQ(DbRowBuilderTypeAt(builder, 2), -1);
  EXPECT_EQ(DbRowBuilderNameAt(builder, 2), nullptr);
  EXPECT_EQ(DbRowBuilderValueAt(builder, 0), nullptr);
  EXPECT_EQ(DbRowBuilderValueAt(builder, 3), nullptr);
}

// Answers as the system's locale query does: it writes one character and its terminator and
// returns the count with the terminator, or 0 when the buffer cannot hold both.
int DotGroupedLocale(uint32_t item, char16_t* buffer, int capacity) {
  if (capacity < 2) return 0;
  buffer[0] = item == kLocaleThousandsSeparator ? u'.' : item == kLocaleDecimalSeparator ? u',' : u'/';
  buffer[1] = 0;
  return 2;
}

TEST_F(RowBuilders, TypedValuesRoundTripWhateverTheSeparators) {
  LocaleInfoQuerySet(&DotGroupedLocale);
  Str dotted(NewAscii("12.5"));
  // Shows that the locale is really in force: the dot is dropped as a grouping mark and "12.5"
  // reads as 125. If the builder wrote or read its numbers through the locale, the values below
  // would go wrong in the same way.
  ASSERT_EQ(StringToDoubleLocale(dotted.h()), 125.0) << "the injected locale groups with '.'";

  Str key(NewAscii("k"));
  // The large values have more digits than a double holds exactly, so they come back unchanged
  // only if the conversion stays in integers all the way. The -1 is the smallest negative amount,
  // whose whole part is zero.
  const int64_t currencies[] = {125000, -1, 9223372036854775807LL, 1234567890123456789LL, 0};
  for (int64_t units : currencies) {
    DbRowBuilderSetCurrency(builder, key.h(), units);
    EXPECT_EQ(DbRowBuilderGetCurrency(builder, key.h()), units);
    EXPECT_EQ(DbRowBuilderTypeAt(builder, 0), 11);
  }
  DbRowBuilderSetDouble(builder, key.h(), 0.1);
  EXPECT_EQ(DbRowBuilderGetDouble(builder, key.h()), 0.1) << "20 digits read back exactly";
  DbRowBuilderSetInt64(builder, key.h(), -(int64_t(1) << 62));
  EXPECT_EQ(DbRowBuilderGetInt64(builder, key.h()), -(int64_t(1) << 62));
  // The smallest 32-bit integer is written as a difference because 2147483648 does not fit an int.
  // Its magnitude has no positive 32-bit counterpart, so a conversion that negates first would
  // fail here.
  DbRowBuilderSetInteger(builder, key.h(), -2147483647 - 1);
  EXPECT_EQ(DbRowBuilderGetInteger(builder, key.h()), -2147483647 - 1);
  DbRowBuilderSetBoolean(builder, key.h(), 1);
  EXPECT_EQ(DbRowBuilderGetBoolean(builder, key.h()), 1);
  DbRowBuilderSetBoolean(builder, key.h(), 0);
  EXPECT_EQ(DbRowBuilderGetBoolean(builder, key.h()), 0);

  RuntimeObject* date = DateFromComponents(2024, 2, 29, 23, 59, 1);
  DbRowBuilderSetDate(builder, key.h(), date);
  RuntimeObject* back = DbRowBuilderGetDate(builder, key.h());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(DateCompare(date, back), 0);
  ObjectRelease(back);
  ObjectRelease(date);

  // A getter for a name that was never set gives the neutral value and adds no node: the count
  // stays 1, since every set above used the same key.
  Str missing(NewAscii("missing"));
  EXPECT_EQ(DbRowBuilderGetCurrency(builder, missing.h()), 0);
  EXPECT_EQ(DbRowBuilderGetDate(builder, missing.h()), nullptr);
  EXPECT_EQ(DbRowBuilderGetBoolean(builder, missing.h()), 0);
  EXPECT_EQ(DbRowBuilderCount(builder), 1);
}

// ---- Row snapshots -------------------------------------------------------------------

TEST(SnapshotRecords, CompactIntegersHaveTheirExactBytes) {
  // The first byte holds the low six bits of the magnitude, 0x40 for a minus sign and 0x80 when
  // more bytes follow; each later byte adds seven bits, lowest first. So -1 is 0x40 + 1 = 0x41,
  // and 64 needs a second byte: 0x80, then 64 >> 6 = 1. 0x0600 is 0x80, then 1536 >> 6 = 24 =
  // 0x18.
  struct Row {
    int32_t value;
    std::vector<uint8_t> bytes;
  };
  const Row rows[] = {
      {0x0600, {0x80, 0x18}},
      {5, {0x05}},
      {-1, {0x41}},
      {64, {0x80, 0x01}},
      {0x08000100, {0x80, 0x84, 0x80, 0x80, 0x01}},
      {INT32_MAX, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {INT32_MIN, {0x80, 0x80, 0x80, 0x80, 0x10}},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> out;
    SnapshotCompactAppend(&out, row.value);
    EXPECT_EQ(out, row.bytes) << row.value;
    // One column whose value is `row.value` bytes long cannot be whole
    // unless those bytes follow: a record is refused, never half read.
    std::vector<uint8_t> record = out;
    // These two bytes are 0x0600, the encoding that ends a column. With a length of 5 in front,
    // only two of the five value bytes are there, so the decoder has to refuse.
    record.insert(record.end(), {0x80, 0x18});
    std::vector<SnapshotValue> values;
    EXPECT_EQ(SnapshotRecordDecode(record.data(), record.size(), 1, &values), row.value == 0)
        << row.value;
  }
  // Length 0 followed by the encoding 0x0600: an empty value is a whole record and still carries
  // its encoding.
  const std::vector<uint8_t> nilValue = {0x00, 0x80, 0x18};
  std::vector<SnapshotValue> values;
  ASSERT_TRUE(SnapshotRecordDecode(nilValue.data(), nilValue.size(), 1, &values));
  EXPECT_EQ(values[0].encoding, Encoding::ASCII);
  // The two bytes end on 0x80, whose top bit promises another byte.
  EXPECT_FALSE(SnapshotRecordDecode(nilValue.data(), 2, 1, &values)) << "cut inside the encoding";
}

// A stream whose length reports `bias` bytes more than it holds, so that a
// store can be shown data past what a 32-bit offset addresses.
class BiasedStream final : public ByteStream {
 public:
  explicit BiasedStream(int64_t bias) : bias_(bias) {}
  // Nothing can be read back. The count is set to 0 as well, so a caller that looks only at it
  // does not take its buffer for filled.
  bool Read(void*, uint32_t, uint32_t* got) noexcept override {
    if (got) *got = 0;
    return false;
  }
  bool Write(const void*, uint32_t) noexcept override { return ++writes, true; }
  bool Close() noexcept override { return true; }
  bool Seek(int64_t position) noexcept override { return position_ = position, true; }
  // Fixed whatever is written or sought, so an append meets exactly the length the test case
  // names.
  int64_t Length() noexcept override { return bias_; }
  bool SetLength(int64_t) noexcept override { return false; }
  int64_t Position() noexcept override { return position_; }
  bool Flush() noexcept override { return true; }
  int writes = 0;

 private:
  int64_t bias_;
  int64_t position_ = 0;
};

class Snapshots : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_engine = &engine;
    g_valueCalls = 0;
    engine.cursor.columnValue = &RowValue;
    // The release entry is optional: with none, the snapshot writer must go without the call.
    engine.cursor.releaseValue = nullptr;
    engine.columns = {"a", "b", "c"};
    snapshot = DbSnapshotNew();
    ASSERT_NE(snapshot, nullptr);
  }
  void TearDown() override {
    ObjectRelease(&snapshot->header);
    LeakCheckedTest::TearDown();
  }
  // Row n of the snapshot as its values joined by '|'; "<nil>" for none.
  std::string Row(int32_t n) {
    // Rows count from 1. The returned builder belongs to this function, which releases it after
    // the walk.
    RuntimeObject* row = DbRowFromSnapshot(snapshot, n);
    if (!row) return "<nil>";
    std::string joined;
    for (DbValueNode* node = reinterpret_cast<DbRowBuilder*>(row)->first; node; node = node->next) {
      // A snapshot row carries values by position only, with no column names, and each one is
      // typed as text whatever the cell was.
      EXPECT_EQ(node->name, nullptr);
      EXPECT_EQ(node->type, 5);
      // A bar goes in front of every value once something has been joined, so an empty last value
      // shows as a trailing bar.
      joined += (joined.empty() ? "" : "|") + BytesOf(node->value);
    }
    ObjectRelease(row);
    return joined;
  }
  FakeEngine engine;
  DbSnapshot* snapshot = nullptr;
};

TEST_F(Snapshots, RowsReadBackByNumberAfterTheCursorHasMovedOn) {
  // All three columns name the same row, which lets the record write the row identity once and
  // refer back to it twice.
  engine.identities = {{"t!a", "rowid=1"}, {"t!b", "rowid=1"}, {"t!c", "rowid=1"}};
  DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  DbCursorEdit(cursor);
  Str edited(NewAscii("edited"));
  // Column indexes count from 0 here, so 2 is the third cell. The edit belongs to the row the
  // cursor stands on when the writing starts, which is the first.
  ASSERT_TRUE(DbCursorPendingSet(cursor, 2, edited.get(), 255));
  DbCursorWriteSnapshot(snapshot, cursor);
  EXPECT_TRUE(DbCursorIsEOF(cursor));
  ASSERT_EQ(DbSnapshotRowCount(snapshot), 3);

  // The last row is read first: rows are found through their stored offsets, so the order of
  // reading does not matter.
  EXPECT_EQ(Row(3), "r2c0|r2c1|r2c2") << "the last row reads with the cursor at its end";
  EXPECT_EQ(Row(1), "r0c0|r0c1|edited") << "pending edits of the current row are written";
  EXPECT_EQ(Row(2), "r1c0|r1c1|r1c2");
  EXPECT_EQ(Row(0), "<nil>");
  EXPECT_EQ(Row(4), "<nil>");

  // The row identity is written once, then as back-references -1 (0x41).
  IndexedRecordStore* store = snapshot->store;
  // The store keeps one offset for each record, so the first record ends where the second begins.
  const uint32_t begin = IndexedRecordStoreOffset(store, 0);
  const uint32_t end = IndexedRecordStoreOffset(store, 1);
  std::vector<uint8_t> bytes(end - begin);
  ByteStream* data = IndexedRecordStoreSeek(store, 0);
  ASSERT_NE(data, nullptr);
  uint32_t got = 0;
  ASSERT_TRUE(data->Read(bytes.data(), uint32_t(bytes.size()), &got));
  // Each column has an entry of its number and its row identity. The first is 01 with the length
  // 07 and the text; the second and third, 02 and 03, have only 0x41, the compact form of -1, in
  // place of the text.
  const std::string tail = "\x01\x07rowid=1\x02\x41\x03\x41";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(std::string(bytes.end() - long(tail.size()), bytes.end()), tail);
  // The column's own identity is kept with the snapshot and not in the record, whose tail has only
  // the row's part.
  DbIdentityNode* first = snapshot->firstIdentity;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BytesOf(first->identity), "t!a");
  ObjectRelease(&cursor->header);
}

TEST_F(Snapshots, AColumnTheCursorNoLongerHasIsWrittenAsNil) {
  // From the second row on the engine reports one column fewer.
  engine.cursor.columnCount = [](DbEngineHandle) -> int32_t { return g_engine->position >= 1 ? 2 : 3; };
  DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  DbCursorWriteSnapshot(snapshot, cursor);
  ASSERT_EQ(DbSnapshotRowCount(snapshot), 3);
  EXPECT_EQ(Row(1), "r0c0|r0c1|r0c2");
  // The trailing bar is the third value, written empty. A record with only two values would no
  // longer fit the three columns the reader expects.
  EXPECT_EQ(Row(2), "r1c0|r1c1|") << "the record keeps its alignment";
  EXPECT_EQ(Row(3), "r2c0|r2c1|");
  ObjectRelease(&cursor->header);
}

TEST_F(Snapshots, EmptyAndClosedCursors) {
  // A cursor without rows is no error: the snapshot just stays empty.
  engine.rows = 0;
  DbCursor* empty = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
  DbCursorWriteSnapshot(snapshot, empty);
  EXPECT_EQ(DbSnapshotRowCount(snapshot), 0);
  EXPECT_EQ(Row(1), "<nil>");
  ObjectRelease(&empty->header);

  DbSnapshot* second = DbSnapshotNew();
  engine.rows = 3;
  // The first cursor has used the same scripted engine, so its position is put back before another
  // one is wrapped around it.
  engine.position = -1;
  DbCursor* closed = DbCursorWrap(FakeEngine::kCursorBase + 1, &engine.cursor);
  DbCursorClose(closed);
  RaiseCapture raises;
  // A closed cursor raises once and leaves the snapshot without rows, unlike the empty cursor
  // above.
  DbCursorWriteSnapshot(second, closed);
  EXPECT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException");
  EXPECT_EQ(DbSnapshotRowCount(second), 0);
  ObjectRelease(&closed->header);
  ObjectRelease(&second->header);
}

TEST_F(Snapshots, AStoreRefusesDataItsOffsetsCannotAddress) {
  IndexedRecordStore* store = IndexedRecordStoreNew();
  ASSERT_NE(store, nullptr);
  EXPECT_NE(IndexedRecordStoreAppend(store), nullptr);
  EXPECT_EQ(IndexedRecordStoreCount(store), 1);

  struct Case {
    int64_t length;
    bool appends;
  };
  // The largest 32-bit value can still be stored as an offset, one more cannot. 1 << 33 has 32
  // zero low bits, so a store that merely cut the length down would record offset 0 and point at
  // the first row.
  const Case cases[] = {{int64_t(UINT32_MAX), true}, {int64_t(UINT32_MAX) + 1, false},
                        {int64_t(1) << 33, false}};
  for (const Case& c : cases) {
    auto* biased = new BiasedStream(c.length);
    // The store owns its stream: the one taken out is destroyed here, and the last one put in goes
    // with the store at the end.
    ByteStreamDestroy(std::exchange(store->data, biased));
    const int32_t before = IndexedRecordStoreCount(store);
    EXPECT_EQ(IndexedRecordStoreAppend(store) != nullptr, c.appends) << c.length;
    // A refused append must leave no entry behind, or the numbers of later rows would shift.
    EXPECT_EQ(IndexedRecordStoreCount(store), before + (c.appends ? 1 : 0)) << c.length;
  }
  EXPECT_EQ(IndexedRecordStoreOffset(store, 0), 0u) << "the first row's offset is untouched";
  // The second entry comes from the one case that was accepted. The two refused ones added
  // nothing, so index 2 is past the end.
  EXPECT_EQ(IndexedRecordStoreOffset(store, 1), UINT32_MAX);
  EXPECT_EQ(IndexedRecordStoreSeek(store, 2), nullptr);
  IndexedRecordStoreFree(store);
}

}  // namespace
