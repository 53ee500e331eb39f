/*
 * Runs a select with one text parameter and keeps its rows as a snapshot, so they can be read
 * after the cursor is gone. A run builds the statement text, swapping each live marker for a
 * placeholder or a quoted literal, selects through the connection and copies the cursor into a new
 * snapshot. Storing the parameter runs the query at once and asking for the row count runs it if
 * it never ran, while fetching a row only reads the snapshot. After each of these runs the set's
 * event handler, if there is one, is called.
 */
#include "databases/record_sets/record_set.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

namespace {

// Both texts start as empty records, and the setters turn null into an empty record too, so
// neither field is null while the set is in use.
void SetConstruct(void*, RuntimeObject* object) {
  auto* set = reinterpret_cast<DbRecordSet*>(object);
  set->statement = StringMakeEmpty();
  set->parameter = StringMakeEmpty();
}

// Each field is cleared before its reference goes, so code reached from a release finds null and
// not a dying object.
void SetDestruct(void*, RuntimeObject* object) {
  auto* set = reinterpret_cast<DbRecordSet*>(object);
  if (DbConnection* c = std::exchange(set->connection, nullptr)) ObjectRelease(&c->header);
  if (DbSnapshot* s = std::exchange(set->snapshot, nullptr)) ObjectRelease(&s->header);
  StringRelease(std::exchange(set->statement, nullptr));
  StringRelease(std::exchange(set->parameter, nullptr));
}

const ClassDescriptorOperations kSetOperations = {&SetConstruct, &SetDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(DatabaseQuery, nullptr, nullptr, sizeof(DbRecordSet), EmptyPrivateData,
                        &kSetOperations);

namespace {

EventIndexPair g_refreshed = {"RecordSetRefreshed", 0};

// Nil raises, but an object of another class just gives null, so each entry must test the result
// before touching the set.
DbRecordSet* SetOf(DbRecordSet* set) {
  RuntimeClass* cls = DatabaseQueryDescriptor.linkedClass;
  if (!set) {
    RaiseNilObject();
    return nullptr;
  }
  return cls && ObjectIsA(&set->header, cls) ? set : nullptr;
}

std::string Utf8Of(StringRecord* text) {
  if (!text || text->length == 0) return std::string();
  StringRetainRecord(text);
  OwnedString utf8;
  StringConvertEncoding(utf8.out(), Encoding::UTF8, text);
  const std::string_view bytes = utf8.bytes();
  return std::string(bytes.data(), bytes.size());
}

StringRecord* Utf8Record(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
}

// The query with the parameter bound (or quoted), snapshotted whole.
void Run(DbRecordSet* set) {
  // Set before anything can fail: a run without a connection or with an error still counts, and
  // the row count then answers 0 instead of trying again.
  set->hasRun = 1;
  // Dropped before the new select, so a failed run leaves no rows rather than those of an earlier
  // statement or parameter.
  if (DbSnapshot* old = std::exchange(set->snapshot, nullptr)) ObjectRelease(&old->header);
  if (!set->connection || StringLength(&set->statement) == 0) return;
  DbCursor* cursor = nullptr;
  try {
    const std::string statement = Utf8Of(set->statement);
    const bool bound = DbConnectionBindsParameters(set->connection);
    std::string replacement = "?";
    if (!bound) {
      OwnedString quoted = OwnedString::Adopt(DbQuoteValue(&set->parameter));
      if (!quoted.get()) return;
      replacement.assign(quoted.bytes());
    }
    int markers = 0;
    OwnedString text = OwnedString::Adopt(Utf8Record(RecordSetStatementText(statement, replacement, &markers)));
    if (!text.get()) return;
    if (bound) {
      // One value per marker, in the statement's order.
      DbValueNode* first = nullptr;
      // tail points at the link to fill next, so nodes are appended in marker order; with no
      // markers the list stays null.
      DbValueNode** tail = &first;
      bool short_ = false;
      for (int i = 0; i < markers; ++i) {
        auto* node = static_cast<DbValueNode*>(RtAlloc(sizeof(DbValueNode)));
        if (!node) {
          short_ = true;
          break;
        }
        *node = DbValueNode{nullptr, nullptr, set->parameter, 5};
        *tail = node;
        tail = &node->next;
      }
      if (!short_) cursor = DbConnectionSelectBound(set->connection, text.holder(), first);
      // Also frees the partial list when memory ran short: if the third of three nodes fails, two
      // are freed here. The nodes took no reference to the parameter, so only their memory goes.
      while (DbValueNode* node = first) {
        first = node->next;
        RtFree(node);
      }
      if (short_) {
        RT_CHECK_FAILED("Out of memory for a record set's parameters");
        return;
      }
    } else {
      cursor = DbConnectionSelect(set->connection, text.holder());
    }
  } catch (const std::bad_alloc&) {
    RT_CHECK_FAILED("Out of memory for a record set's statement");
    return;
  }
  if (!cursor) return;
  if (DbSnapshot* snapshot = DbSnapshotNew()) {
    DbCursorWriteSnapshot(snapshot, cursor);
    set->snapshot = snapshot;
  }
  // Reached even when no snapshot could be made, so the cursor is closed in both cases, and before
  // its reference is given up.
  DbCursorClose(cursor);
  ObjectRelease(&cursor->header);
}

// The extra reference keeps the set alive if the handler drops the last other one. The handler is
// called after failed runs too, and with nesting already lowered.
void RunAndTell(DbRecordSet* set) {
  ObjectRetain(&set->header);
  ++set->nesting;
  Run(set);
  --set->nesting;
  // Hands g_refreshed to the class setup before its slot is read; the slot starts at 0, which
  // means no handler is looked up.
  DbRecordSetClassRef();
  if (g_refreshed.slot > 0)
    if (void* handler = EventHandlerGet(&set->header, g_refreshed.slot))
      reinterpret_cast<void (*)(DbRecordSet*)>(handler)(set);
  ObjectRelease(&set->header);
}

}  // namespace

// One pass from left to right: "a=%s OR b='%s'" with "?" gives "a=? OR b='%s'" and one marker.
// Inserted text is not scanned again, so a parameter that itself contains %s stays as it is.
std::string RecordSetStatementText(const std::string& statement, const std::string& replacement,
                                   int* markers) {
  std::string out;
  out.reserve(statement.size());
  *markers = 0;
  const size_t n = statement.size();
  const size_t m = std::strlen(kRecordSetMarker);
  for (size_t i = 0; i < n;) {
    const char c = statement[i];
    if (c == '\'' || c == '"') {
      // To the closing quote; a doubled quote stays inside.
      size_t j = i + 1;
      // For 'a''b' the pair at 2 and 3 moves j to 4, the quote at 5 ends the literal and j becomes
      // 6. An unclosed quote runs to the end of the statement.
      while (j < n) {
        if (statement[j] == c) {
          if (j + 1 < n && statement[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      out.append(statement, i, j - i);
      i = j;
    } else if (c == '-' && i + 1 < n && statement[i + 1] == '-') {
      // The newline is left for the next round, which copies it as an ordinary character.
      const size_t end = statement.find('\n', i);
      const size_t j = end == std::string::npos ? n : end;
      out.append(statement, i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && statement[i + 1] == '*') {
      const size_t end = statement.find("*/", i + 2);
      const size_t j = end == std::string::npos ? n : end + 2;
      out.append(statement, i, j - i);
      i = j;
    } else if (statement.compare(i, m, kRecordSetMarker) == 0) {
      out += replacement;
      ++*markers;
      i += m;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

RT_ENTRY ClassRef* DbRecordSetClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "DatabaseQuery", &g_refreshed, 1);
}

RT_ENTRY DbRecordSet* DbRecordSetNew(DbConnection* connection) noexcept {
  // Taken before the instance is made, so only an exception raised by its creation makes this
  // return null.
  const uint32_t mark = RaiseMark();
  RuntimeObject* object = nullptr;
  ClassNewInstance(&DatabaseQueryDescriptor, &object);
  if (!object || RaisedSince(mark) || ObjectIsStandIn(object)) return nullptr;
  auto* set = reinterpret_cast<DbRecordSet*>(object);
  if (connection) ObjectRetain(&connection->header);
  set->connection = connection;
  return set;
}

RT_ENTRY StringRecord* DbRecordSetStatementGet(DbRecordSet* set, int32_t) noexcept {
  if (!SetOf(set)) return nullptr;
  StringRetainRecord(set->statement);
  return set->statement;
}

RT_ENTRY void DbRecordSetStatementSet(DbRecordSet* set, int32_t, StringRecordRef statement) noexcept {
  if (!SetOf(set)) return;
  StringRetainRecord(statement);
  // The new text is retained before the old one is released, so assigning the record already held
  // does not free it.
  StringRelease(std::exchange(set->statement, statement ? statement : StringMakeEmpty()));
}

RT_ENTRY DbConnection* DbRecordSetConnectionGet(DbRecordSet* set, int32_t) noexcept {
  if (!SetOf(set) || !set->connection) return nullptr;
  ObjectRetain(&set->connection->header);
  return set->connection;
}

RT_ENTRY void DbRecordSetConnectionSet(DbRecordSet* set, int32_t, DbConnection* connection) noexcept {
  if (!SetOf(set)) return;
  if (connection) ObjectRetain(&connection->header);
  // Rows of the last run stay readable, as the snapshot is left alone until the next run.
  if (DbConnection* old = std::exchange(set->connection, connection)) ObjectRelease(&old->header);
}

RT_ENTRY StringRecord* DbRecordSetParameterGet(DbRecordSet* set, int32_t) noexcept {
  if (!SetOf(set)) return nullptr;
  StringRetainRecord(set->parameter);
  return set->parameter;
}

RT_ENTRY void DbRecordSetParameterSet(DbRecordSet* set, StringRecordRef text) noexcept {
  if (!SetOf(set)) return;
  StringRetainRecord(text);
  StringRelease(std::exchange(set->parameter, text ? text : StringMakeEmpty()));
  // Runs even when the text is unchanged, so storing the same parameter again refreshes the rows.
  RunAndTell(set);
}

RT_ENTRY int32_t DbRecordSetRowCount(DbRecordSet* set) noexcept {
  if (!SetOf(set)) return 0;
  if (!set->hasRun) RunAndTell(set);
  return set->snapshot ? DbSnapshotRowCount(set->snapshot) : 0;
}

// Gives nil before the first run, since only the row count or a stored parameter starts one.
RT_ENTRY RuntimeObject* DbRecordSetRow(DbRecordSet* set, int32_t n) noexcept {
  if (!SetOf(set) || !set->snapshot) return nullptr;
  return DbRowFromSnapshot(set->snapshot, n);
}
