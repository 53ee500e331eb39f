// Statements built for engines without row entries: the literal every value
// becomes (hostile values included), quoted names, the INSERT of a row
// builder, the UPDATE grouping, and commit and rollback.
#include <utility>

#include "databases/objects/database.h"
#include "databases/objects/db_statements.h"
#include "tests/databases/fake_engine.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// The connection is given the address of the engine's table, and tests set entries to null before
// or after Connect to force the built SQL. The entries therefore have to be looked up at the time
// of the call, not when wrapping.
class Statements : public LeakCheckedTest {
 protected:
  DbConnection* Connect() { return DbConnectionWrap(FakeEngine::kConnection, &engine.connection); }
  void Done(DbConnection* connection) {
    DbConnectionClose(connection);
    ObjectRelease(&connection->header);
  }
  FakeEngine engine;
};

struct LiteralCase {
  const char* why;
  std::string bytes;
  // Kept apart from empty bytes because the two differ: nil becomes NULL, an empty text becomes
  // ''.
  bool nil;
  TextEncoding encoding;
  int32_t type;
  const char* literal;
};

// Nil wins over the type. Bytes that are not valid text, or that hold a NUL, become hex even when
// the type is numeric, as with 1\x80 to X'3180'. A number goes unquoted only if it reads as a
// plain decimal; otherwise it is quoted like text. The UTF-16 bytes E9 00 27 00 are first
// converted to C3 A9 27, and the quote is doubled after that.
const LiteralCase kLiterals[] = {
    {"nil text is NULL", "", true, Encoding::ASCII, 5, "NULL"},
    {"nil integer is NULL, not nothing", "", true, Encoding::ASCII, 3, "NULL"},
    {"nil of the unspecified type", "", true, Encoding::ASCII, 255, "NULL"},
    {"plain text", "abc", false, Encoding::ASCII, 5, "'abc'"},
    {"empty text is an empty literal", "", false, Encoding::ASCII, 5, "''"},
    {"a quote is doubled", "O'Brien", false, Encoding::ASCII, 5, "'O''Brien'"},
    {"breaking out of the literal fails", "'); DROP TABLE t; --", false, Encoding::ASCII, 5,
     "'''); DROP TABLE t; --'"},
    {"a backslash is an ordinary byte", "a\\'b", false, Encoding::ASCII, 5, "'a\\''b'"},
    {"integer unquoted", "-42", false, Encoding::ASCII, 3, "-42"},
    {"double with exponent unquoted", "1.5e-3", false, Encoding::ASCII, 7, "1.5e-3"},
    {"64-bit integer unquoted", "9223372036854775807", false, Encoding::ASCII, 19,
     "9223372036854775807"},
    {"SQL passed as a number is quoted", "1; DROP TABLE t", false, Encoding::ASCII, 3,
     "'1; DROP TABLE t'"},
    {"hex is no decimal number", "0x10", false, Encoding::ASCII, 19, "'0x10'"},
    {"an empty number is quoted", "", false, Encoding::ASCII, 3, "''"},
    {"a lone point is no number", ".", false, Encoding::ASCII, 7, "'.'"},
    {"binary type is a blob", std::string("\0\x01'", 3), false, Encoding::Unknown, 14,
     "X'000127'"},
    {"unknown bytes that are no UTF-8 are a blob", "\xff\xfe", false, Encoding::Unknown, 5,
     "X'FFFE'"},
    {"unknown bytes that are UTF-8 stay text", "\xc3\xa9", false, Encoding::Unknown, 5,
     "'\xc3\xa9'"},
    {"a NUL would cut the statement: blob", std::string("a\0b", 3), false, Encoding::UTF8, 5,
     "X'610062'"},
    {"UTF-16 text becomes UTF-8", std::string("\xe9\x00'\x00", 4), false, Encoding::UTF16LE, 5,
     "'\xc3\xa9'''"},
    {"bytes marked UTF-8 that are none are a blob", "a'\xff", false, Encoding::UTF8, 5, "X'6127FF'"},
    {"an overlong form is no UTF-8", "\xc0\xa7", false, Encoding::UTF8, 5, "X'C0A7'"},
    {"a number marked UTF-8 with a stray byte is a blob", "1\x80", false, Encoding::UTF8, 3, "X'3180'"},
    {"a byte above 0x7F marked ASCII is a blob", "caf\xe9", false, Encoding::ASCII, 5, "X'636166E9'"},
};

TEST_F(Statements, EveryValueBecomesALiteralThatCannotChangeTheStatement) {
  for (const LiteralCase& c : kLiterals) {
    Str value(c.nil ? nullptr : NewBytes(c.bytes, c.encoding));
    EXPECT_EQ(DbSqlValueLiteral(value.get(), c.type), c.literal) << c.why;
  }
}

TEST_F(Statements, QuoteValueAndIdentifiers) {
  // Here null gives an empty literal, while DbSqlValueLiteral writes NULL for it.
  EXPECT_EQ(Take(DbQuoteValue(nullptr)), "''");
  Str quote(NewAscii("it's"));
  EXPECT_EQ(Take(DbQuoteValue(quote.h())), "'it''s'");
  std::string id;
  ASSERT_TRUE(DbSqlIdentifier("we\"ird name", &id));
  EXPECT_EQ(id, "\"we\"\"ird name\"");
  // The view is given its length, as a plain literal would end at the NUL. A name with a NUL or
  // bad UTF-8 is refused outright because an identifier has no hex form to fall back on; the value
  // below does.
  EXPECT_FALSE(DbSqlIdentifier(std::string_view("a\0b", 3), &id));
  EXPECT_FALSE(DbSqlIdentifier("t\xff", &id)) << "statements are UTF-8";
  Str invalid("a\xff", Encoding::UTF8);
  EXPECT_EQ(Take(DbQuoteValue(invalid.h())), "X'61FF'");
}

// A name that is no UTF-8 text cannot be quoted into a UTF-8 statement;
// nothing is sent for it, and the failure is reported.
TEST_F(Statements, NamesThatAreNoUtf8AreRefused) {
  // With both entries null the connection has to build the SQL itself; they are put back at the
  // end.
  const auto insertRow = std::exchange(engine.connection.insertRow, nullptr);
  const auto updateRows = std::exchange(engine.connection.updateRows, nullptr);
  DbConnection* connection = Connect();
  struct Insert {
    std::string table, column;
    TextEncoding encoding;
    const char* why;
  } inserts[] = {
      {"t\xff", "c", Encoding::UTF8, "a table name marked UTF-8"},
      {"t", "c\xe9", Encoding::ASCII, "a column name marked ASCII"},
      {"\xe9t", "c", Encoding::Unknown, "a table name of unknown encoding"},
  };
  // One name is bad in each row and the other good, so both places are covered. The encoding
  // marked on the name does not excuse it: UTF-8, ASCII and unknown are refused alike.
  for (const Insert& row : inserts) {
    SCOPED_TRACE(row.why);
    RuntimeObject* builder = DbRowBuilderNew();
    Str column(row.column, row.encoding), value(NewAscii("1")), table(row.table, row.encoding);
    DbRowBuilderSet(builder, column.h(), value.h(), 5);
    DbConnectionInsertRow(connection, table.h(), builder);
    ExpectChecks(1);
    // statements is not cleared between rows, so its being empty shows that no row so far has sent
    // anything.
    EXPECT_TRUE(engine.statements.empty());
    ObjectRelease(builder);
  }
  // first is table and column joined by an exclamation mark, second the condition that goes into
  // the WHERE clause as it stands. An invalid byte in second cannot be quoted away, so it stops
  // the update as well.
  struct Update {
    std::string first, second;
    const char* why;
  } updates[] = {
      {"t\xff!c", "id = 1", "the table of an identity"},
      {"t!\xc3", "id = 1", "the column, cut short"},
      {"t!c", "id = '\xff'", "the row identity"},
  };
  for (Update& row : updates) {
    SCOPED_TRACE(row.why);
    Str value(NewAscii("v"));
    DbEditItem item{nullptr, reinterpret_cast<uint8_t*>(row.first.data()), int32_t(row.first.size()),
                    reinterpret_cast<uint8_t*>(row.second.data()), int32_t(row.second.size()), value.get()};
    // The result is 0 even for a refused update; the failed check is what tells of it.
    EXPECT_EQ(DbConnectionUpdateRow(connection, &item), 0);
    ExpectChecks(1);
    EXPECT_TRUE(engine.statements.empty());
  }
  engine.connection.insertRow = insertRow;
  engine.connection.updateRows = updateRows;
  Done(connection);
}

TEST_F(Statements, InsertWritesNamesNewestFirstAndEveryNilAsNull) {
  const auto insertRow = std::exchange(engine.connection.insertRow, nullptr);
  DbConnection* connection = Connect();
  RuntimeObject* row = DbRowBuilderNew();
  struct Column {
    const char* name;
    const char* value;
    int32_t type;
  };
  // Six sets make five columns: the second id replaces 12 by 13 but keeps the place of the first.
  // As the newest column comes first, id ends up last.
  const Column columns[] = {{"id", "12", 3}, {"price", "2.5", 7}, {"note", "it's", 5},
                            {"count", nullptr, 3}, {"memo", nullptr, 5}, {"id", "13", 3}};
  for (const Column& c : columns) {
    Str name(NewAscii(c.name)), value(c.value ? NewAscii(c.value) : nullptr);
    DbRowBuilderSet(row, name.h(), value.h(), c.type);
  }
  Str table(NewAscii("my \"table\""));
  DbConnectionInsertRow(connection, table.h(), row);
  ASSERT_EQ(engine.statements.size(), 1u);
  EXPECT_EQ(engine.statements[0],
            "INSERT INTO \"my \"\"table\"\"\" (\"memo\",\"count\",\"note\",\"price\",\"id\") "
            "VALUES (NULL,NULL,'it''s',2.5,13)");

  // With the engine's entry, no statement is built.
  engine.connection.insertRow = insertRow;
  // The engine's entry gets the raw names and values, without doubled quotes, since quoting
  // belongs to the SQL text only.
  engine.log.clear();
  DbConnectionInsertRow(connection, table.h(), row);
  EXPECT_EQ(engine.Joined(), "insertRow my \"table\" memo=<nil> count=<nil> note=it's price=2.5 id=13");
  ObjectRelease(row);
  Done(connection);
}

// Items join one UPDATE when table and condition match, the table without regard to case. T!a, t!b
// and t!e form the first group and take the spelling T; u!c and T!d open two more. The groups go
// out in reverse, so the row with id = 2 is updated first, while within a group the columns keep
// list order.
TEST_F(Statements, UpdateGroupsByTableAndRowNewestGroupFirst) {
  DbConnection* connection = Connect();
  const auto updateRows = std::exchange(engine.connection.updateRows, nullptr);
  struct Item {
    const char* first;
    const char* second;
    const char* value;
  };
  // Items as the cursor hands them over (the head first).
  const Item items[] = {{"T!a", "id = 1", "1"},     {"t!b", "id = 1", nullptr},
                        {"u!c", "id = 1", "x"},     {"T!d", "id = 2", "y"},
                        {"nocolumn", "id = 1", "z"}, {"t!e", "id = 1", "'; --"}};
  DbEditItem nodes[6];
  StringRecord* values[6];
  for (int i = 5; i >= 0; --i) {
    values[i] = items[i].value ? NewAscii(items[i].value) : nullptr;
    nodes[i] = DbEditItem{i < 5 ? &nodes[i + 1] : nullptr,
                          reinterpret_cast<uint8_t*>(const_cast<char*>(items[i].first)),
                          int32_t(std::strlen(items[i].first)),
                          reinterpret_cast<uint8_t*>(const_cast<char*>(items[i].second)),
                          int32_t(std::strlen(items[i].second)), values[i]};
  }
  EXPECT_EQ(DbConnectionUpdateRow(connection, nodes), 0);
  ExpectChecks(1);  // the identity without a column
  EXPECT_EQ(engine.statements,
            (std::vector<std::string>{
                "UPDATE \"T\" SET \"d\" = 'y' WHERE id = 2",
                "UPDATE \"u\" SET \"c\" = 'x' WHERE id = 1",
                "UPDATE \"T\" SET \"a\" = '1', \"b\" = NULL, \"e\" = '''; --' WHERE id = 1"}));

  // The same list is passed a second time, so the first call must leave it usable. The entry's
  // return value of 5 comes back as it is.
  engine.connection.updateRows = updateRows;
  engine.statements.clear();
  EXPECT_EQ(DbConnectionUpdateRow(connection, nodes), 5) << "the engine's result";
  EXPECT_TRUE(engine.statements.empty());
  // The test still owns the values after both calls. One of them is null, so StringRelease has to
  // accept null.
  for (StringRecord* value : values) StringRelease(value);
  Done(connection);
}

TEST_F(Statements, CommitAndRollbackUseTheEngineEntryOrTheFixedStatement) {
  DbConnection* connection = Connect();
  DbConnectionCommit(connection);
  DbConnectionRollback(connection);
  EXPECT_EQ(engine.Joined(), "commit; rollback");
  EXPECT_TRUE(engine.statements.empty()) << "an engine with the entries never gets the text";
  engine.connection.commit = nullptr;
  engine.connection.rollback = nullptr;
  DbConnectionCommit(connection);
  DbConnectionRollback(connection);
  EXPECT_EQ(engine.statements, (std::vector<std::string>{"COMMIT", "ROLLBACK"}));
  Done(connection);
}

}  // namespace
