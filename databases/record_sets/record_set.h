// The record set ("DatabaseQuery"): a select whose rows are snapshotted
// when it runs and read back by number, with one parameter the statement
// names by a marker.
//
// The parameter is a value, never SQL: an engine that binds parameters
// gets the marker as its placeholder and the text as a bound value; for
// any other engine the marker becomes one quoted string literal. A marker
// inside a quoted literal, a quoted name or a comment is left as it is.
#pragma once

#include <string>

#include "databases/objects/db_snapshot.h"

// Stands for the parameter in a record set's statement.
inline constexpr char kRecordSetMarker[] = "%s";

struct DbRecordSet {
  RuntimeObject header;
  DbConnection* connection;  // one reference
  StringRecord* statement;   // owned
  uint8_t hasRun;
  uint8_t reserved;
  int16_t nesting;        // runs under way
  DbSnapshot* snapshot;   // one reference, or null
  StringRecord* parameter;  // owned
};
static_assert(offsetof(DbRecordSet, connection) == 24);
static_assert(offsetof(DbRecordSet, nesting) == 34);
static_assert(offsetof(DbRecordSet, snapshot) == 36);
static_assert(sizeof(DbRecordSet) == 44);

RT_DECLARE_BUILTIN_CLASS(DatabaseQuery);

// The statement (UTF-8) with each marker outside quotes and comments
// replaced by `replacement`, and how many were replaced.
std::string RecordSetStatementText(const std::string& statement, const std::string& replacement,
                                   int* markers);

RT_ENTRY ClassRef* DbRecordSetClassRef() noexcept;
// A new record set over the connection (retained; nil allowed), not run.
RT_ENTRY DbRecordSet* DbRecordSetNew(DbConnection* connection) noexcept;
// (set, ignored word[, value]); getters give one reference. Setting the
// statement or the connection does not run the query.
RT_ENTRY StringRecord* DbRecordSetStatementGet(DbRecordSet* set, int32_t) noexcept;
RT_ENTRY void DbRecordSetStatementSet(DbRecordSet* set, int32_t, StringRecordRef statement) noexcept;
RT_ENTRY DbConnection* DbRecordSetConnectionGet(DbRecordSet* set, int32_t) noexcept;
RT_ENTRY void DbRecordSetConnectionSet(DbRecordSet* set, int32_t, DbConnection* connection) noexcept;
RT_ENTRY StringRecord* DbRecordSetParameterGet(DbRecordSet* set, int32_t) noexcept;
// Stores the parameter and runs the query.
RT_ENTRY void DbRecordSetParameterSet(DbRecordSet* set, StringRecordRef text) noexcept;
// The rows of the last run, running the query first when it has not run.
RT_ENTRY int32_t DbRecordSetRowCount(DbRecordSet* set) noexcept;
// Row n (1-based) of the last run as a row builder (one reference), or nil.
RT_ENTRY RuntimeObject* DbRecordSetRow(DbRecordSet* set, int32_t n) noexcept;
