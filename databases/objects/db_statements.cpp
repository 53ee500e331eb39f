/*
 * Turns values, names and edits into SQL text and sends it through a connection's engine table,
 * for commits, rollbacks, row inserts and row updates. Where the engine has its own entry for the
 * job, that entry is used and no SQL is built. Otherwise values pass through DbSqlValueLiteral and
 * names through DbSqlIdentifier, and the finished statement goes out as a UTF-8 record. The string
 * building may throw std::bad_alloc, which must not leave a noexcept entry point, so the entries
 * that build SQL do it inside a try block and report a failed check.
 */
#include "databases/objects/db_statements.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "databases/objects/database.h"

namespace {

// Besides the byte pattern this refuses sequences cut off at the end, forms longer than the code
// point needs, surrogates and values above 0x10FFFF. Empty input passes.
bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = uint8_t(bytes[i]);
    size_t extra = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000;
    } else {
      // A continuation byte in first place, or a lead byte of 0xF8 and above.
      return false;
    }
    // The sequence's last byte sits at i + extra and must exist: for a lone C3 at the end, extra
    // is 1 and i + 1 equals the size.
    if (i + extra >= bytes.size()) return false;
    // The shifted mask keeps the lead's own bits: five, four or three for one, two or three
    // further bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = lead & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t b = uint8_t(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest value that needs this many bytes, so C0 80, which works out to 0, is
    // refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass.
bool IsSevenBit(std::string_view bytes) {
  for (char c : bytes)
    if (uint8_t(c) >= 0x80) return false;
  return true;
}

// The view borrows the record's bytes and is valid only while the record lives.
std::string_view BytesOf(StringRecord* record) {
  return record ? std::string_view(reinterpret_cast<const char*>(StringBytes(record)), record->length)
                : std::string_view();
}

// Two digits for each byte, high half first: the bytes 00 4A become X'004A', and no bytes at all
// X''. The reserve counts the digits plus the three characters around them.
std::string HexBlob(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "X'";
  out.reserve(bytes.size() * 2 + 3);
  for (char c : bytes) {
    out += kDigits[uint8_t(c) >> 4];
    out += kDigits[uint8_t(c) & 15];
  }
  out += '\'';
  return out;
}

// A quote inside the text is doubled so that it does not end the literal: it's becomes 'it''s'.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// Types whose text may stand in a statement without quotes, provided DbSqlIsPlainNumber accepts it
// too.
bool IsNumericType(int32_t type) { return type == 3 || type == 7 || type == 19; }

// Folds just a to z; other bytes, those of UTF-8 sequences included, must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The caller owns the new record and must test for null, which means memory ran out.
StringRecord* Utf8Record(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
}

// The statement as the record execute takes; throws std::bad_alloc without
// memory for it, so that a caller makes every record before it sends any.
OwnedString StatementRecord(const std::string& text) {
  OwnedString record = OwnedString::Adopt(Utf8Record(text));
  if (!record.get()) throw std::bad_alloc();
  return record;
}

// Clears the stored error, reconnects when it must, and hands the statement
// to execute; nothing when the connection cannot be ensured.
void RunStatement(DbConnection* connection, StringRecord* statement) {
  connection->errorCode = 0;
  if (!DbConnectionEnsure(connection) || !connection->table || !connection->table->execute) return;
  connection->table->execute(connection->handle, statement);
}

// The fixed statement, unless the engine offers its own entry.
void CommitOrRollback(DbConnection* connection, bool commit) {
  if (!connection) {
    RaiseNilObject();
    return;
  }
  const DbEngineConnectionTable* table = connection->table;
  // A closed connection's handle is dead: nothing reaches the engine.
  if (!table || !connection->connected || !connection->handle) return;
  void (*entry)(DbEngineHandle) = commit ? table->commit : table->rollback;
  if (entry) {
    entry(connection->handle);
    return;
  }
  if (!table->execute) return;
  OwnedString statement = OwnedString::Adopt(
      Utf8Record(commit ? kDbCommitStatement : kDbRollbackStatement));
  if (!statement.get()) {
    RT_CHECK_FAILED("Out of memory for a database statement");
    return;
  }
  // Goes straight to the engine and not through RunStatement, so it neither reconnects nor clears
  // the stored error.
  table->execute(connection->handle, statement.get());
}

// One UPDATE in the making: the edits that share a table and a row identity are joined in a single
// assignment list.
struct UpdateGroup {
  std::string table;  // quoted
  std::string identity;
  std::string assignments;
};

}  // namespace

// False means that the bytes make no text and the caller must choose another form; *out is then
// unchanged. Null and empty both give the empty text, so a caller that tells them apart tests for
// null first, as DbSqlValueLiteral does.
bool DbSqlTextOf(StringRecord* value, std::string* out) {
  if (!value || value->length == 0) {
    out->clear();
    return true;
  }
  std::string_view bytes;
  OwnedString converted;
  // A text of unknown encoding is taken as UTF-8 when its bytes read as such, without conversion.
  if (value->encoding == Encoding::Unknown || value->encoding == Encoding::UTF8) {
    bytes = BytesOf(value);
    if (!IsUtf8(bytes)) return false;
  } else if (value->encoding == Encoding::ASCII) {
    bytes = BytesOf(value);
    if (!IsSevenBit(bytes)) return false;
  } else {
    StringRetainRecord(value);
    StringConvertEncoding(converted.out(), Encoding::UTF8, value);
    // An empty text in its place would be stored as the value.
    if (!converted.get()) throw std::bad_alloc();
    bytes = converted.bytes();
    // Text that cannot be read at all converts to nothing; its bytes are
    // kept instead.
    if (bytes.empty() || !IsUtf8(bytes)) return false;
  }
  // A NUL is valid UTF-8 and seven-bit, so the checks above let it through and it needs its own
  // test.
  if (bytes.find('\0') != std::string_view::npos) return false;
  out->assign(bytes.data(), bytes.size());
  return true;
}

bool DbSqlIsPlainNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts digits on both sides of the point, so either side may be empty but not both.
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
    if (exponent == 0) return false;
  }
  // The whole text must be used up because it goes into the statement bare: 12abc stops at
  // position 2 of 5 and is refused.
  return i == text.size();
}

// The order of the tests decides the form: NULL for null, a blob for type 14 or bytes that are no
// text, a bare number for a numeric type, quoted text for the rest. The text 42 becomes 42 under
// type 3 and '42' under type 5, while abc stays quoted under type 3.
std::string DbSqlValueLiteral(StringRecord* value, int32_t type) {
  if (!value) return "NULL";
  std::string text;
  if (type == 14 || !DbSqlTextOf(value, &text)) return HexBlob(BytesOf(value));
  if (IsNumericType(type) && DbSqlIsPlainNumber(text)) return text;
  return Quoted(text);
}

// Inner double quotes are doubled, so my"t becomes "my""t". A name has no blob form to fall back
// on, so one with a NUL or broken UTF-8 is refused and *out stays unchanged.
bool DbSqlIdentifier(std::string_view name, std::string* out) {
  if (name.find('\0') != std::string_view::npos || !IsUtf8(name)) return false;
  out->assign(1, '"');
  for (char c : name) {
    *out += c;
    if (c == '"') *out += '"';
  }
  *out += '"';
  return true;
}

// A null text gives '' here and not NULL, because DbSqlTextOf treats it as empty. The caller owns
// the result.
RT_ENTRY StringRecord* DbQuoteValue(StringRecord** text) noexcept {
  StringRecord* value = text ? *text : nullptr;
  try {
    std::string body;
    // Bytes that are no text cannot sit between quotes; the blob literal
    // keeps them whole.
    const std::string literal = DbSqlTextOf(value, &body) ? Quoted(body) : HexBlob(BytesOf(value));
    if (StringRecord* quoted = Utf8Record(literal)) return quoted;
  } catch (const std::bad_alloc&) {
  }
  // Reached both after a thrown bad_alloc and when the final record could not be made.
  RT_CHECK_FAILED("Out of memory for a quoted database value");
  return nullptr;
}

RT_ENTRY void DbConnectionCommit(DbConnection* connection) noexcept {
  CommitOrRollback(connection, true);
}

RT_ENTRY void DbConnectionRollback(DbConnection* connection) noexcept {
  CommitOrRollback(connection, false);
}

RT_ENTRY void DbConnectionInsertRow(DbConnection* connection, StringRecord** table,
                                    RuntimeObject* rowBuilder) noexcept {
  if (!connection) {
    RaiseNilObject();
    return;
  }
  if (!DbConnectionEnsure(connection)) return;
  StringRecord* tableName = table ? *table : nullptr;
  DbRowBuilder* builder = nullptr;
  if (rowBuilder) {
    // The cast below checks nothing, so an object of another class must be stopped before its
    // memory is read as a value list.
    if (!ObjectIsA(rowBuilder, DatabaseRecordDescriptor.linkedClass)) {
      RT_CHECK_FAILED("A row is inserted from an object that is no row builder");
      return;
    }
    builder = reinterpret_cast<DbRowBuilder*>(rowBuilder);
  }
  DbValueNode* first = builder ? builder->first : nullptr;
  // The engine's entry gets the table name and the nodes as they are, unquoted; without a builder
  // the list is null.
  if (connection->table && connection->table->insertRow) {
    connection->table->insertRow(connection->handle, tableName, first);
    return;
  }
  try {
    std::string name;
    std::string tableText;
    if (!DbSqlTextOf(tableName, &tableText) || !DbSqlIdentifier(tableText, &name)) {
      RT_CHECK_FAILED("A table name holds bytes no statement can carry");
      return;
    }
    std::string columns, values;
    for (DbValueNode* node = first; node; node = node->next) {
      std::string column, quoted;
      // One name that cannot be quoted gives up the whole insert; nothing has been sent at this
      // point.
      if (!DbSqlTextOf(node->name, &column) || !DbSqlIdentifier(column, &quoted)) {
        RT_CHECK_FAILED("A column name holds bytes no statement can carry");
        return;
      }
      // Both lists grow in step, so the nth column meets the nth value. For table t, column a with
      // 1 of type 3 and column b with x of type 5 give INSERT INTO "t" ("a","b") VALUES (1,'x').
      if (node != first) {
        columns += ',';
        values += ',';
      }
      columns += quoted;
      values += DbSqlValueLiteral(node->value, node->type);
    }
    OwnedString statement =
        StatementRecord("INSERT INTO " + name + " (" + columns + ") VALUES (" + values + ")");
    RunStatement(connection, statement.get());
  } catch (const std::bad_alloc&) {
    RT_CHECK_FAILED("Out of memory for a database statement");
  }
}

// A malformed item is skipped with a failed check and the others are still stored. The result is
// the engine's when it has updateRows; the statement path returns 0 whatever happened.
RT_ENTRY int32_t DbConnectionUpdateRow(DbConnection* connection, DbEditItem* items) noexcept {
  if (!connection) {
    RaiseNilObject();
    return 0;
  }
  if (connection->table && connection->table->updateRows) {
    if (!connection->connected || !connection->handle) return 0;
    return int32_t(connection->table->updateRows(connection->handle, items));
  }
  // Unlike the branch above this does not test connected, since RunStatement ensures the
  // connection before it sends.
  if (!connection->handle) return 0;
  try {
    std::vector<UpdateGroup> groups;  // the newest group last
    for (DbEditItem* item = items; item; item = item->next) {
      // Tested before the views are made, because a negative length cast to size_t would become a
      // huge one.
      if (item->firstLength < 0 || item->secondLength < 0 ||
          (item->firstLength && !item->first) || (item->secondLength && !item->second)) {
        RT_CHECK_FAILED("An edit item's identity is malformed");
        continue;
      }
      const std::string_view first(reinterpret_cast<const char*>(item->first), size_t(item->firstLength));
      const std::string_view identity(reinterpret_cast<const char*>(item->second),
                                      size_t(item->secondLength));
      // The engine writes the column after the table, so the last '!' is
      // the one between them: a table name may hold one.
      const size_t bang = first.rfind('!');
      // Without "table!column" there is no column to assign.
      if (bang == std::string_view::npos) {
        RT_CHECK_FAILED("An edit item's identity names no column");
        continue;
      }
      std::string table, column;
      if (!DbSqlIdentifier(first.substr(0, bang), &table) ||
          !DbSqlIdentifier(first.substr(bang + 1), &column)) {
        RT_CHECK_FAILED("An edit item's table or column name is no text a statement can carry");
        continue;
      }
      // The identity goes into the WHERE clause as it stands, without quoting, so it has to be
      // text already; there is no blob form for it.
      if (identity.find('\0') != std::string_view::npos || !IsUtf8(identity)) {
        RT_CHECK_FAILED("An edit item's row identity is no text a statement can carry");
        continue;
      }
      // 255 is neither type 14 nor a numeric type, so an edit is written as NULL, quoted text or,
      // when it is no text, a blob: 12 becomes '12'.
      const std::string assignment = column + " = " + DbSqlValueLiteral(item->value, 255);
      UpdateGroup* group = nullptr;
      // Table names match without regard to ASCII case, row identities byte for byte: T and t with
      // rowid=5 share one UPDATE, but rowid=5 and rowid = 5 do not.
      for (UpdateGroup& g : groups)
        if (EqualsIgnoringAsciiCase(g.table, table) && g.identity == identity) {
          group = &g;
          break;
        }
      if (group) {
        group->assignments += ", " + assignment;
      } else {
        groups.push_back(UpdateGroup{table, std::string(identity), assignment});
      }
    }
    // Every statement is made before the first is sent: memory running out
    // half-way would otherwise store some edits of the row and not others.
    std::vector<OwnedString> statements;
    statements.reserve(groups.size());
    // The newest group goes first: when the items name row A and then row B, the UPDATE for B is
    // sent before the one for A.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
      // The row identity is the engine's own condition for the row.
      statements.push_back(
          StatementRecord("UPDATE " + g->table + " SET " + g->assignments + " WHERE " + g->identity));
    }
    for (const OwnedString& statement : statements) RunStatement(connection, statement.get());
  } catch (const std::bad_alloc&) {
    RT_CHECK_FAILED("Out of memory for a database statement");
  }
  return 0;
}
