// Field values of a cursor's current row by type code, the fields' pending
// edits, and the row builder's typed setters and getters.
//
// Type codes: 0 null, 1 uint8, 2 int16, 3 int32 and 19 int64 (host order),
// 4/5/14/15/16 bytes, 6 float, 7 double, 8 date and 9 time (three big-endian
// 16-bit words), 10 timestamp (six), 11 currency (int64 of 1/10000), 12
// Boolean byte, 13/17 no conversion, 18 a StringRecord pointer; 255 asks
// for the column's own type.
//
// Field reads give nil (or the neutral value) at beginning or end, on a
// closed cursor and without the engine's column-value entry; the engine's
// release entry follows every value it handed out. A null field or builder
// raises NilObjectException. Records and objects returned carry one
// reference for the caller; text arguments are borrowed holders.
#pragma once

#include "databases/objects/database.h"
#include "values/variants/variant.h"

// The Boolean texts the setters store and the getters compare against.
constexpr const char* kDbTrueText = "True";
constexpr const char* kDbFalseText = "False";

// ---- Reading a field ----------------------------------------------------------------

// The engine's column name, else "Field" and the 1-based column number.
RT_ENTRY StringRecord* DbFieldName(DbField* field) noexcept;
// The current row's value as text (a pending edit of the column first).
RT_ENTRY StringRecord* DbFieldValueText(DbField* field) noexcept;
// The engine's own bytes as a string of unknown encoding (type 18: that
// string); pending edits are not consulted.
RT_ENTRY StringRecord* DbFieldRawText(DbField* field) noexcept;
// The value, asked of the engine in the requested type, as a dynamic value
// (a pending edit: a string of its text). The caller owns the value.
RT_ENTRY VariantValue DbFieldTypedValue(DbField* field, int32_t type) noexcept;
// Typed reads: a value that does not convert raises TypeMismatchException
// and gives the neutral value; nil gives it without raising. Currency and
// 64-bit integers never raise.
RT_ENTRY int32_t DbFieldIntegerValue(DbField* field) noexcept;
RT_ENTRY double DbFieldDoubleValue(DbField* field) noexcept;
RT_ENTRY RtBool DbFieldBooleanValue(DbField* field) noexcept;
RT_ENTRY RuntimeObject* DbFieldDateValue(DbField* field) noexcept;
RT_ENTRY int64_t DbFieldCurrencyValue(DbField* field) noexcept;
RT_ENTRY int64_t DbFieldInt64Value(DbField* field) noexcept;

// ---- Writing a field (only while its cursor is being edited) -----------------------

// Stores (text, type) as the column's pending edit; a null text is the
// null value. Ignored unless the cursor is open and editing.
RT_ENTRY void DbFieldSetPending(DbField* field, StringRecord** text, int32_t type) noexcept;
// Typed setters store type 255 and the value's text: doubles with 20
// significant digits, Booleans as "True"/"False", dates as their SQL-style
// text (a nil date stores the null value), currency exactly.
RT_ENTRY void DbFieldSetText(DbField* field, StringRecord** text) noexcept;
RT_ENTRY void DbFieldSetDouble(DbField* field, double value) noexcept;
RT_ENTRY void DbFieldSetInteger(DbField* field, int32_t value) noexcept;
RT_ENTRY void DbFieldSetInt64(DbField* field, int64_t value) noexcept;
RT_ENTRY void DbFieldSetCurrency(DbField* field, int64_t units) noexcept;
RT_ENTRY void DbFieldSetBoolean(DbField* field, RtBool value) noexcept;
RT_ENTRY void DbFieldSetDate(DbField* field, RuntimeObject* date) noexcept;
// Stores a dynamic value (borrowed) under the type its kind gives.
RT_ENTRY void DbFieldSetValue(DbField* field, VariantValue value) noexcept;

// ---- Row builders ---------------------------------------------------------------------

// Typed setters of a named column (letter case ignored; set twice keeps one
// node with the second value and type): text [5], bytes [14], Boolean [12],
// double [7], 32-bit [3], 64-bit [19], currency [11], date [8] (a nil date
// sets nothing).
RT_ENTRY void DbRowBuilderSetText(RuntimeObject* builder, StringRecord** name, StringRecord** value) noexcept;
RT_ENTRY void DbRowBuilderSetBytes(RuntimeObject* builder, StringRecord** name, StringRecord** value) noexcept;
RT_ENTRY void DbRowBuilderSetBoolean(RuntimeObject* builder, StringRecord** name, RtBool value) noexcept;
RT_ENTRY void DbRowBuilderSetDouble(RuntimeObject* builder, StringRecord** name, double value) noexcept;
RT_ENTRY void DbRowBuilderSetInteger(RuntimeObject* builder, StringRecord** name, int32_t value) noexcept;
RT_ENTRY void DbRowBuilderSetInt64(RuntimeObject* builder, StringRecord** name, int64_t value) noexcept;
RT_ENTRY void DbRowBuilderSetCurrency(RuntimeObject* builder, StringRecord** name, int64_t units) noexcept;
RT_ENTRY void DbRowBuilderSetDate(RuntimeObject* builder, StringRecord** name, RuntimeObject* date) noexcept;
// The named column's value (nil when missing).
RT_ENTRY StringRecord* DbRowBuilderGet(RuntimeObject* builder, StringRecord** name) noexcept;
// Typed getters by name; a missing column gives false, 0, 0.0 or nil.
// Currency reads the fixed-point text exactly, in every locale.
RT_ENTRY RtBool DbRowBuilderGetBoolean(RuntimeObject* builder, StringRecord** name) noexcept;
RT_ENTRY double DbRowBuilderGetDouble(RuntimeObject* builder, StringRecord** name) noexcept;
RT_ENTRY int32_t DbRowBuilderGetInteger(RuntimeObject* builder, StringRecord** name) noexcept;
RT_ENTRY int64_t DbRowBuilderGetInt64(RuntimeObject* builder, StringRecord** name) noexcept;
RT_ENTRY int64_t DbRowBuilderGetCurrency(RuntimeObject* builder, StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* DbRowBuilderGetDate(RuntimeObject* builder, StringRecord** name) noexcept;
// Node i: names and types count from 0 (nil / -1 past the end), values
// from 1 (nil for 0 or past the end); node 0 is the column added last.
RT_ENTRY int32_t DbRowBuilderCount(RuntimeObject* builder) noexcept;
RT_ENTRY StringRecord* DbRowBuilderNameAt(RuntimeObject* builder, int32_t i) noexcept;
RT_ENTRY int32_t DbRowBuilderTypeAt(RuntimeObject* builder, int32_t i) noexcept;
RT_ENTRY StringRecord* DbRowBuilderValueAt(RuntimeObject* builder, int32_t i) noexcept;

// Appends a node {name (retained, may be null), value (retained), type} at
// the end of the builder's list. False when memory is short.
bool DbRowBuilderAppend(DbRowBuilder* builder, StringRecord* name, StringRecord* value,
                        int32_t type) noexcept;

// ---- Internal: what the picture values build on ------------------------------------

// Decodes `length` bytes (borrowed, only for the call) into a new picture,
// or null.
using DbPictureDecoder = RuntimeObject* (*)(const uint8_t* bytes, uint32_t length);
// The field's current value handed to `decode`: a pending edit's text, or
// the engine's value (asked with type 255) of a bytes type (5, 14, 15, 16)
// or type 18, while the engine still holds it. Null, without calling
// `decode`, where a read gives nil, for a null value and for other types.
RuntimeObject* DbFieldPictureRead(DbField* field, DbPictureDecoder decode) noexcept;
// Whether the field's setters store anything: its cursor is open and
// editing. A null field raises NilObjectException and gives false.
bool DbFieldWritable(DbField* field) noexcept;
// The builder, or null: a null object raises NilObjectException, an object
// of another class is a failed check.
DbRowBuilder* DbRowBuilderChecked(RuntimeObject* builder) noexcept;
