// Field values by type code, pending edits of fields, and the row builder's
// typed setters and getters.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_ref.h"
#include "core/objects/object.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/number_entries.h"
#include "core/strings/number_text.h"
#include "databases/objects/database.h"
#include "databases/objects/db_fields.h"
#include "text/dates/date_text.h"
#include "text/numbers/currency_text.h"
#include "text/numbers/number_format.h"
#include "text/numbers/string_number_entries.h"
#include "values/variants/variant.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

namespace {

// The setters store these texts and DbRowBuilderGetBoolean compares with the same constant, so
// writer and reader must keep sharing them.
constexpr const char* kTrueText = kDbTrueText;
constexpr const char* kFalseText = kDbFalseText;

StringRecord* Ascii(const char* text) {
  return StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII);
}

StringRecord* DecimalText(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator, which fits in
  // 24.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  return Ascii(buffer);
}

StringRecord* DoubleText(double value, int32_t digits) {
  StringRecord* out = nullptr;
  DoubleToStringWithPrecision(&out, -1, digits, value);
  return out;
}

// The cursor whose current row a field reads: null (and no engine call) for a
// null field, a closed cursor, a cursor off its rows or without the entry.
DbCursor* ReadableCursor(DbField* field) {
  // Only a null field raises. The other cases return null quietly, so a read on a closed cursor or
  // past the last row comes out as nil or zero.
  if (!field) {
    RaiseNilObject();
    return nullptr;
  }
  DbCursor* cursor = field->cursor;
  if (!cursor || !cursor->handle || !cursor->table) return nullptr;
  // These are the flags left by the last move or end query; the engine is not asked again here.
  if (cursor->atEnd || cursor->atBeginning || !cursor->table->columnValue) return nullptr;
  return cursor;
}

// One engine value, released when this goes out of scope, whatever its type.
class EngineValue {
 public:
  // The type goes both ways: it carries the requested code in, and the engine may replace it with
  // the code of what it delivers. Readers must therefore look at the type afterwards, not at what
  // they asked for.
  EngineValue(DbCursor* cursor, int32_t column, uint8_t requested) : cursor_(cursor) {
    type = requested;
    cursor->table->columnValue(cursor->handle, column, &data, &type, &length);
  }
  ~EngineValue() {
    // The data pointer is good only until this call, so results have to be copied or retained
    // before the object goes out of scope. A cursor closed in the meantime has no handle left to
    // release through.
    if (cursor_->handle && cursor_->table->releaseValue) cursor_->table->releaseValue(cursor_->handle);
  }
  // A copy would release the same engine value twice.
  EngineValue(const EngineValue&) = delete;
  EngineValue& operator=(const EngineValue&) = delete;

  const void* data = nullptr;
  uint8_t type = 255;
  int32_t length = 0;

 private:
  DbCursor* cursor_;
};

// Reads big-endian 16-bit words; false when the engine gave fewer bytes.
bool Words(const EngineValue& v, int count, uint16_t* out) {
  if (!v.data || v.length < count * 2) return false;
  const auto* bytes = static_cast<const uint8_t*>(v.data);
  // The high byte comes first whatever the machine's own order: bytes 07 E8 give 0x07E8, the year
  // 2024.
  for (int i = 0; i < count; ++i) out[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  return true;
}

template <typename T>
bool Scalar(const EngineValue& v, T* out) {
  // Takes the first bytes in the machine's own order, unlike Words. The copy avoids reading
  // through a pointer that may not be aligned for T.
  if (!v.data || v.length < int32_t(sizeof(T))) return false;
  std::memcpy(out, v.data, sizeof(T));
  return true;
}

// Units must leave out the terminator. The UTF-16 record is only a step on the way and is released
// once the UTF-8 text exists.
StringRecord* FromWide(const wchar_t* text, int units) {
  StringRecord* wide = nullptr;
  StringFromUTF16Units(&wide, reinterpret_cast<const char16_t*>(text), uint32_t(units));
  StringRecord* out = nullptr;
  StringToUTF8(&wide, &out);
  StringRelease(wide);
  return out;
}

// The locale's texts come through the wide calls so that names outside
// ASCII keep their encoding; the pictures are numeric, and an invalid date
// falls back to the same layout from the words themselves.
StringRecord* LocaleDateText(const uint16_t* w) {
  SYSTEMTIME st;
  // Fills the whole structure with valid values first, so the time fields that are not set below
  // hold nothing random.
  GetLocalTime(&st);
  st.wYear = w[0];
  st.wMonth = w[1];
  st.wDay = w[2];
  st.wDayOfWeek = 0;
  wchar_t buffer[256];
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, L"yyyy'-'MM'-'dd", buffer, 256);
  // Windows counts the terminator in its result, hence the minus one. Zero means it refused the
  // date, as it does for years before 1601; the words 1500, 3, 5 then give 1500-03-05 from the
  // fallback.
  if (n > 0) return FromWide(buffer, n - 1);
  char fallback[32];
  std::snprintf(fallback, sizeof fallback, "%04u-%02u-%02u", w[0], w[1], w[2]);
  return Ascii(fallback);
}

StringRecord* LocaleTimeText(const uint16_t* w) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  st.wHour = w[0];
  st.wMinute = w[1];
  st.wSecond = w[2];
  st.wMilliseconds = 0;
  wchar_t buffer[256];
  int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, L"HH':'mm':'ss", buffer, 256);
  // Hour 24 is outside what Windows accepts, so the words 24, 0, 0 take the fallback and still
  // read 24:00:00.
  if (n > 0) return FromWide(buffer, n - 1);
  char fallback[32];
  std::snprintf(fallback, sizeof fallback, "%02u:%02u:%02u", w[0], w[1], w[2]);
  return Ascii(fallback);
}

// The bytes are passed on without claiming an encoding, since the engine does not say which one
// they are in.
StringRecord* BytesText(const EngineValue& v) {
  if (!v.data || v.length <= 0) return StringMake(nullptr, 0, Encoding::Unknown);
  return StringMake(v.data, uint32_t(v.length), Encoding::Unknown);
}

// The text of an engine value by its type code; nil for null, 13, 17 and
// unknown codes, or when the engine handed out too few bytes.
StringRecord* ValueText(const EngineValue& v) {
  switch (v.type) {
    case 1: { uint8_t x; return Scalar(v, &x) ? DecimalText(x) : nullptr; }
    case 2: { int16_t x; return Scalar(v, &x) ? DecimalText(x) : nullptr; }
    case 3: { int32_t x; return Scalar(v, &x) ? DecimalText(x) : nullptr; }
    case 19: { int64_t x; return Scalar(v, &x) ? DecimalText(x) : nullptr; }
    case 4: case 5: case 14: case 15: case 16: return BytesText(v);
    case 6: { float x; return Scalar(v, &x) ? DoubleText(double(x), 7) : nullptr; }
    case 7: { double x; return Scalar(v, &x) ? DoubleText(x, 10) : nullptr; }
    case 8: { uint16_t w[3]; return Words(v, 3, w) ? LocaleDateText(w) : nullptr; }
    case 9: { uint16_t w[3]; return Words(v, 3, w) ? LocaleTimeText(w) : nullptr; }
    // Twelve bytes: three date words, then three time words. The words 2024, 3, 5, 14, 7, 9 become
    // 2024-03-05 14:07:09.
    case 10: {
      uint16_t w[6];
      if (!Words(v, 6, w)) return nullptr;
      StringRecord* text = LocaleDateText(w);
      StringRecord* time = LocaleTimeText(w + 3);
      StringAppendCString(&text, " ");
      StringAppend(&text, &time);
      StringRelease(time);
      return text;
    }
    case 11: { int64_t x; return Scalar(v, &x) ? CurrencyToString(x) : nullptr; }
    case 12: { uint8_t x; return Scalar(v, &x) ? Ascii(x ? kTrueText : kFalseText) : nullptr; }
    case 18: {
      // For this code the data pointer is itself a string record, not raw bytes, so it is shared
      // by taking a reference and the length is not used.
      StringRecord* s = static_cast<StringRecord*>(const_cast<void*>(v.data));
      StringRetainRecord(s);
      return s;
    }
    default: return nullptr;
  }
}

// A dynamic value of an engine value by its type code (nil where the text
// would be nil).
VariantValue ValueVariant(const EngineValue& v) {
  switch (v.type) {
    case 1: { uint8_t x; return Scalar(v, &x) ? VariantFromInt32(x) : 0; }
    case 2: { int16_t x; return Scalar(v, &x) ? VariantFromInt32(x) : 0; }
    case 3: { int32_t x; return Scalar(v, &x) ? VariantFromInt32(x) : 0; }
    case 19: { int64_t x; return Scalar(v, &x) ? VariantFromInt64(x) : 0; }
    case 6: { float x; return Scalar(v, &x) ? VariantFromDouble(double(x)) : 0; }
    case 7: { double x; return Scalar(v, &x) ? VariantFromDouble(x) : 0; }
    case 11: { int64_t x; return Scalar(v, &x) ? VariantFromCurrency(x) : 0; }
    case 12: { uint8_t x; return Scalar(v, &x) ? VariantFromBoolean(x) : 0; }
    case 8: case 9: case 10: {
      // The array starts at zero and only as many words as the type carries are read: six for code
      // 10, three for 8 and 9.
      uint16_t w[6] = {};
      const int count = v.type == 10 ? 6 : 3;
      if (!Words(v, count, w)) return 0;
      RuntimeObject* date = nullptr;
      // The part a type lacks is passed as zeros, so a plain date comes out at midnight.
      if (v.type == 8) date = DateFromComponents(w[0], w[1], w[2], 0, 0, 0);
      else if (v.type == 9) date = DateFromComponents(0, 0, 0, w[0], w[1], w[2]);
      else date = DateFromComponents(w[0], w[1], w[2], w[3], w[4], w[5]);
      VariantValue value = VariantFromObject(date);
      // The value keeps its own reference to the date, so the one from creation is given back
      // here.
      ObjectRelease(date);
      return value;
    }
    default: {
      OwnedString text = OwnedString::Adopt(ValueText(v));
      // For the text codes even a null text becomes a string value, so such a column stays a
      // string. Unknown codes give nil instead.
      return text.get() || v.type == 4 || v.type == 5 || v.type == 14 || v.type == 15 ||
                     v.type == 16 || v.type == 18
                 ? VariantFromString(text.get())
                 : 0;
    }
  }
}

// Gives the field back only while its cursor is open and in an edit. Otherwise the write is
// silently dropped; only a null field raises.
DbField* WritableField(DbField* field) {
  if (!field) {
    RaiseNilObject();
    return nullptr;
  }
  DbCursor* cursor = field->cursor;
  return cursor && cursor->handle && cursor->editing ? field : nullptr;
}

DbRowBuilder* Builder(RuntimeObject* object) {
  RuntimeClass* cls = DatabaseRecordDescriptor.linkedClass;
  if (!object) {
    RaiseNilObject();
    return nullptr;
  }
  if (!cls || !ObjectIsA(object, cls)) {
    RT_CHECK_FAILED("A row builder operation on no row builder");
    return nullptr;
  }
  return reinterpret_cast<DbRowBuilder*>(object);
}

// The text `make` gives, taken over; false (a failed check) when it is null
// because memory ran short while making it: storing the null value in its
// place would write NULL for a value that is there.
template <typename Make>
bool MadeText(Make make, OwnedString* out) {
  // A null text alone proves nothing, as a maker may rightly return null. Only a null together
  // with a new refused allocation counts as failure; a plain null passes and is stored as such.
  const uint32_t refused = RtAllocFailureCount();
  *out = OwnedString::Adopt(make());
  if (out->get() || RtAllocFailureCount() == refused) return true;
  RT_CHECK_FAILED("Out of memory for a database value");
  return false;
}

// Stores nothing when the text could not be made, so an earlier value of that name survives. The
// list takes its own reference, and the local one goes when the function ends.
template <typename Make>
void BuilderSetMade(RuntimeObject* builder, StringRecord** name, int32_t type, Make make) {
  OwnedString value;
  if (!MadeText(make, &value)) return;
  StringRecord* held = value.get();
  DbRowBuilderSet(builder, name, &held, type);
}

StringRecord* DateStoreText(RuntimeObject* date) {
  StringRecord* out = nullptr;
  DateSqlStyleText(&out, date);
  return out;
}

}  // namespace


// ---- Reading a field ----------------------------------------------------------------

RT_ENTRY StringRecord* DbFieldName(DbField* field) noexcept {
  if (!field) {
    RaiseNilObject();
    return nullptr;
  }
  DbCursor* cursor = field->cursor;
  // Does not go through ReadableCursor, because a column's name does not depend on the row: it can
  // be asked for before the first row or past the last.
  if (cursor && cursor->handle && cursor->table && cursor->table->columnName)
    return cursor->table->columnName(cursor->handle, field->column);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%ld", kDbColumnLiteral, long(field->column) + 1);
  return Ascii(buffer);
}

RT_ENTRY StringRecord* DbFieldValueText(DbField* field) noexcept {
  DbCursor* cursor = ReadableCursor(field);
  if (!cursor) return nullptr;
  // An unsaved edit hides the engine's value, and an edit to null reads as nil. DbCursorUpdate
  // leaves the pending list in place, so the edited value keeps showing until the cursor moves or
  // closes.
  if (DbPendingEdit* edit = DbCursorPendingFind(cursor, field->column)) {
    StringRetainRecord(edit->value);
    return edit->value;
  }
  // The text reads pass 255 here, where the typed getters pass the code they would like to
  // receive.
  EngineValue value(cursor, field->column, 255);
  return ValueText(value);
}

RT_ENTRY StringRecord* DbFieldRawText(DbField* field) noexcept {
  DbCursor* cursor = ReadableCursor(field);
  if (!cursor) return nullptr;
  // Goes straight to the engine even if the column has a pending edit, and converts nothing: a
  // 32-bit integer comes back as its four bytes, not as digits.
  EngineValue value(cursor, field->column, 255);
  if (value.type == 18) {
    auto* s = static_cast<StringRecord*>(const_cast<void*>(value.data));
    StringRetainRecord(s);
    return s;
  }
  return BytesText(value);
}

RT_ENTRY VariantValue DbFieldTypedValue(DbField* field, int32_t type) noexcept {
  DbCursor* cursor = ReadableCursor(field);
  if (!cursor) return 0;
  // Pending edits hold only text, so this gives a string value whatever type was asked for. The
  // typed getters below must therefore cope with strings as well as with the type they requested.
  if (DbPendingEdit* edit = DbCursorPendingFind(cursor, field->column))
    return edit->value ? VariantFromString(edit->value) : 0;
  EngineValue value(cursor, field->column, uint8_t(type));
  return ValueVariant(value);
}

namespace {

// The typed read's dynamic value, released when the read is done.
class TypedRead {
 public:
  TypedRead(DbField* field, int32_t type) : value(DbFieldTypedValue(field, type)) {}
  ~TypedRead() { VariantRelease(value); }
  // Two copies would release the same value twice.
  TypedRead(const TypedRead&) = delete;
  TypedRead& operator=(const TypedRead&) = delete;
  VariantValue value;
};

}  // namespace

RT_ENTRY int32_t DbFieldIntegerValue(DbField* field) noexcept {
  TypedRead read(field, 3);
  int32_t result = 0;
  // Nil is no mismatch: a null column, a closed cursor or a position off the rows reads as 0. Only
  // a value that is there but cannot be converted raises.
  if (read.value && !VariantToInt32Try(read.value, &result)) {
    RaiseTypeMismatch();
    return 0;
  }
  return result;
}

RT_ENTRY double DbFieldDoubleValue(DbField* field) noexcept {
  TypedRead read(field, 7);
  double result = 0.0;
  if (read.value && !VariantToDoubleTry(read.value, &result)) {
    RaiseTypeMismatch();
    return 0.0;
  }
  return result;
}

RT_ENTRY RtBool DbFieldBooleanValue(DbField* field) noexcept {
  TypedRead read(field, 12);
  RtBool result = 0;
  if (read.value && !VariantToBooleanTry(read.value, &result)) {
    RaiseTypeMismatch();
    return 0;
  }
  return result ? 1 : 0;
}

RT_ENTRY RuntimeObject* DbFieldDateValue(DbField* field) noexcept {
  TypedRead read(field, 8);
  if (!read.value) return nullptr;
  RuntimeObject* object = nullptr;
  if (VariantToObjectTry(read.value, &object)) {
    // The reference obtained from the value passes to the caller. An object of another class is
    // released and falls through to the mismatch.
    if (object && ClassRefIsInstance(object, DateClassRef())) return object;
    ObjectRelease(object);
  } else if (StringRecord* text = VariantToString(read.value)) {
    // A pending edit holds the SQL-style text the setters store.
    StringRecord* copy = text;
    RuntimeObject* date = nullptr;
    // Parsing works on a copy of the pointer, so the release below uses the original whatever the
    // call does to its argument.
    const bool parsed = DateFromString(&copy, &date);
    StringRelease(text);
    if (parsed) return date;
  }
  RaiseTypeMismatch();
  return nullptr;
}

RT_ENTRY int64_t DbFieldCurrencyValue(DbField* field) noexcept {
  TypedRead read(field, 11);
  if (!read.value) return 0;
  // Only string values, such as pending edits, are parsed here as fixed point: 12.5 gives 125000
  // units, at 10000 units to one. Text that does not parse exactly takes the general conversion
  // below.
  if (StringRecord* text = VariantKindOf(read.value) == kValueString
                               ? VariantToString(read.value)
                               : nullptr) {
    const std::string bytes(reinterpret_cast<const char*>(StringBytes(text)), text->length);
    StringRelease(text);
    uint8_t exact = 0;
    const int64_t units = CurrencyParseCString(bytes.c_str(), &exact);
    if (exact) return units;
  }
  return VariantToCurrency(read.value);
}

RT_ENTRY int64_t DbFieldInt64Value(DbField* field) noexcept {
  TypedRead read(field, 19);
  return read.value ? VariantToInt64(read.value) : 0;
}

// ---- Writing a field ----------------------------------------------------------------

RT_ENTRY void DbFieldSetPending(DbField* field, StringRecord** text, int32_t type) noexcept {
  if (!WritableField(field)) return;
  // A null pointer and a pointer to a null record both store a null value. The pending list takes
  // its own reference, so the caller keeps its own.
  if (!DbCursorPendingSet(field->cursor, field->column, text ? *text : nullptr, type))
    RT_CHECK_FAILED("Out of memory for a pending field value");
}

namespace {

// If the text could not be made, nothing is stored and an earlier pending edit of the column stays
// as it was.
template <typename Make>
void SetPendingMade(DbField* field, int32_t type, Make make) {
  OwnedString value;
  if (!MadeText(make, &value)) return;
  StringRecord* held = value.get();
  DbFieldSetPending(field, &held, type);
}

// Goes around MadeText, because here the null is the value itself and not a sign of failure.
void SetPendingNull(DbField* field, int32_t type) {
  StringRecord* none = nullptr;
  DbFieldSetPending(field, &none, type);
}

}  // namespace

RT_ENTRY void DbFieldSetText(DbField* field, StringRecord** text) noexcept {
  DbFieldSetPending(field, text, 255);
}

RT_ENTRY void DbFieldSetDouble(DbField* field, double value) noexcept {
  // Checked before the text is made, so a dropped write costs no formatting and cannot fail for
  // lack of memory.
  if (WritableField(field)) SetPendingMade(field, 255, [&] { return DoubleText(value, 20); });
}

RT_ENTRY void DbFieldSetInteger(DbField* field, int32_t value) noexcept {
  if (WritableField(field)) SetPendingMade(field, 255, [&] { return DecimalText(value); });
}

RT_ENTRY void DbFieldSetInt64(DbField* field, int64_t value) noexcept {
  if (WritableField(field)) SetPendingMade(field, 255, [&] { return DecimalText(value); });
}

RT_ENTRY void DbFieldSetCurrency(DbField* field, int64_t units) noexcept {
  if (WritableField(field)) SetPendingMade(field, 255, [&] { return CurrencyToString(units); });
}

RT_ENTRY void DbFieldSetBoolean(DbField* field, RtBool value) noexcept {
  // Only the low byte of the flag decides; higher bits are ignored.
  if (WritableField(field))
    SetPendingMade(field, 255, [&] { return Ascii((value & 0xFF) ? kTrueText : kFalseText); });
}

RT_ENTRY void DbFieldSetDate(DbField* field, RuntimeObject* date) noexcept {
  if (!WritableField(field)) return;
  // A null date clears the column, unlike DbRowBuilderSetDate, which leaves the row as it was.
  if (date) SetPendingMade(field, 255, [&] { return DateStoreText(date); });
  else SetPendingNull(field, 255);
}

RT_ENTRY void DbFieldSetValue(DbField* field, VariantValue value) noexcept {
  if (!WritableField(field)) return;
  if (!value) {
    SetPendingNull(field, 0);
    return;
  }
  // Stores a type code along with the text, from the same numbering ValueText reads: an integer 42
  // becomes the text 42 with code 3. The plain setters above pass 255 instead.
  switch (VariantTypeCode(value, 0)) {
    case kTypeInt32: SetPendingMade(field, 3, [&] { return DecimalText(VariantToInt32(value)); }); return;
    case kTypeInt64: SetPendingMade(field, 19, [&] { return DecimalText(VariantToInt64(value)); }); return;
    case kTypeDouble: SetPendingMade(field, 7, [&] { return DoubleText(VariantToDouble(value), 7); }); return;
    case kTypeString: SetPendingMade(field, 5, [&] { return VariantToString(value); }); return;
    case kTypeBoolean:
      SetPendingMade(field, 12, [&] { return Ascii(VariantToBoolean(value) ? kTrueText : kFalseText); });
      return;
    case kTypeDate:
    case kTypeObject: {
      RuntimeObject* date = nullptr;
      // Objects share this branch with dates. One that is not a date leaves the switch and is
      // stored through its general text form.
      if (VariantToObjectTry(value, &date) && date && ClassRefIsInstance(date, DateClassRef())) {
        SetPendingMade(field, 8, [&] { return DateStoreText(date); });
        // The text has been made by now, so the reference taken for the conversion is no longer
        // needed.
        ObjectRelease(date);
        return;
      }
      ObjectRelease(date);
      break;
    }
    default: break;
  }
  SetPendingMade(field, 255, [&] { return VariantToString(value); });
}

// ---- Row builders ---------------------------------------------------------------------

RT_ENTRY void DbRowBuilderSetText(RuntimeObject* builder, StringRecord** name,
                                  StringRecord** value) noexcept {
  // Builder runs first so that a null object raises; DbRowBuilderSet alone would only fail a
  // check. The other setters rely on the same order.
  if (Builder(builder)) DbRowBuilderSet(builder, name, value, 5);
}

RT_ENTRY void DbRowBuilderSetBytes(RuntimeObject* builder, StringRecord** name,
                                   StringRecord** value) noexcept {
  // Handled like text apart from the type code, which is what marks the value as bytes for whoever
  // reads the row.
  if (Builder(builder)) DbRowBuilderSet(builder, name, value, 14);
}

RT_ENTRY void DbRowBuilderSetBoolean(RuntimeObject* builder, StringRecord** name, RtBool value) noexcept {
  if (Builder(builder))
    BuilderSetMade(builder, name, 12, [&] { return Ascii((value & 0xFF) ? kTrueText : kFalseText); });
}

RT_ENTRY void DbRowBuilderSetDouble(RuntimeObject* builder, StringRecord** name, double value) noexcept {
  if (Builder(builder)) BuilderSetMade(builder, name, 7, [&] { return DoubleText(value, 20); });
}

RT_ENTRY void DbRowBuilderSetInteger(RuntimeObject* builder, StringRecord** name, int32_t value) noexcept {
  if (Builder(builder)) BuilderSetMade(builder, name, 3, [&] { return DecimalText(value); });
}

RT_ENTRY void DbRowBuilderSetInt64(RuntimeObject* builder, StringRecord** name, int64_t value) noexcept {
  if (Builder(builder)) BuilderSetMade(builder, name, 19, [&] { return DecimalText(value); });
}

RT_ENTRY void DbRowBuilderSetCurrency(RuntimeObject* builder, StringRecord** name, int64_t units) noexcept {
  if (Builder(builder)) BuilderSetMade(builder, name, 11, [&] { return CurrencyToString(units); });
}

RT_ENTRY void DbRowBuilderSetDate(RuntimeObject* builder, StringRecord** name, RuntimeObject* date) noexcept {
  // A null date stores nothing, so a value set earlier under that name remains.
  if (Builder(builder) && date) BuilderSetMade(builder, name, 8, [&] { return DateStoreText(date); });
}

namespace {

// Returns the first match. If DbRowBuilderAppend added the same name twice, the earlier one is
// found and the later can be reached only by position.
DbValueNode* FindNode(DbRowBuilder* builder, StringRecord** name) {
  StringRecord* key = name ? *name : nullptr;
  for (DbValueNode* node = builder->first; node; node = node->next) {
    StringRecord* nodeName = node->name;
    if (StringCompare(&nodeName, &key) == 0) return node;
  }
  return nullptr;
}

// Counts from 0 at the head of the list: 2 takes two steps and gives the third node. Negative
// positions and those past the end give null.
DbValueNode* NodeAt(DbRowBuilder* builder, int32_t i) {
  if (i < 0) return nullptr;
  DbValueNode* node = builder->first;
  while (node && i-- > 0) node = node->next;
  return node;
}

// The value text of the named column as a NUL-terminated byte copy.
std::string ValueBytes(RuntimeObject* object, StringRecord** name, bool* found) {
  *found = false;
  DbRowBuilder* builder = Builder(object);
  if (!builder) return {};
  DbValueNode* node = FindNode(builder, name);
  // A missing column and a null value both return empty bytes; only found tells them apart.
  if (!node) return {};
  *found = true;
  if (!node->value) return {};
  return std::string(reinterpret_cast<const char*>(StringBytes(node->value)), node->value->length);
}

}  // namespace

RT_ENTRY StringRecord* DbRowBuilderGet(RuntimeObject* object, StringRecord** name) noexcept {
  DbRowBuilder* builder = Builder(object);
  if (!builder) return nullptr;
  DbValueNode* node = FindNode(builder, name);
  if (!node) return nullptr;
  StringRetainRecord(node->value);
  return node->value;
}

RT_ENTRY RtBool DbRowBuilderGetBoolean(RuntimeObject* builder, StringRecord** name) noexcept {
  OwnedString value = OwnedString::Adopt(DbRowBuilderGet(builder, name));
  StringRecord* held = value.get();
  StringRecord* trueText = nullptr;
  StringFromCString(&trueText, kTrueText, Encoding::ASCII);
  // Only a match with the stored true text gives 1. A missing column, a null value or any other
  // text, a number included, reads as false.
  const bool same = held && StringCompare(&held, &trueText) == 0;
  StringRelease(trueText);
  return same ? 1 : 0;
}

RT_ENTRY double DbRowBuilderGetDouble(RuntimeObject* builder, StringRecord** name) noexcept {
  OwnedString value = OwnedString::Adopt(DbRowBuilderGet(builder, name));
  return value.get() ? StringToDouble(value.holder(), nullptr) : 0.0;
}

RT_ENTRY int32_t DbRowBuilderGetInteger(RuntimeObject* builder, StringRecord** name) noexcept {
  bool found = false;
  // The parser needs terminated text, hence the byte copy. A missing column and a null value both
  // reach it as empty text.
  const std::string bytes = ValueBytes(builder, name, &found);
  return CTextToInteger(bytes.c_str());
}

RT_ENTRY int64_t DbRowBuilderGetInt64(RuntimeObject* builder, StringRecord** name) noexcept {
  OwnedString value = OwnedString::Adopt(DbRowBuilderGet(builder, name));
  return value.get() ? StringToInt64(value.holder()) : 0;
}

// The setter stores CurrencyToString's C-locale text, so the text is read
// back exactly as fixed point; reading it through the locale's separators
// (a '.' group separator makes "12.5" read as 125) or a double (which loses
// units above about 9e11) would not give back what was set.
RT_ENTRY int64_t DbRowBuilderGetCurrency(RuntimeObject* builder, StringRecord** name) noexcept {
  bool found = false;
  const std::string bytes = ValueBytes(builder, name, &found);
  if (!found) return 0;
  uint8_t exact = 0;
  const int64_t units = CurrencyParseCString(bytes.c_str(), &exact);
  if (exact) return units;
  // Texts of other forms (an exponent, say) keep the numeric reading.
  OwnedString value = OwnedString::Adopt(StringMake(bytes.data(), uint32_t(bytes.size()), Encoding::ASCII));
  const double scaled = StringToDouble(value.holder(), nullptr) * 10000.0;
  // Written as a negated comparison so that a NaN is caught along with infinities and values too
  // large for 64 bits; converting any of these to an integer would be undefined.
  if (!(std::fabs(scaled) < 9.2e18)) return 0;
  // Rounds halves away from zero: a scaled 2.5 gives 3 and -2.5 gives -3. The text 1.25e1 scales
  // to 125000 and stays as it is.
  return int64_t(scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5));
}

RT_ENTRY RuntimeObject* DbRowBuilderGetDate(RuntimeObject* builder, StringRecord** name) noexcept {
  StringRecord* value = DbRowBuilderGet(builder, name);
  return value ? DateFromSqlStyleText(value) : nullptr;
}

RT_ENTRY int32_t DbRowBuilderCount(RuntimeObject* object) noexcept {
  DbRowBuilder* builder = Builder(object);
  int32_t n = 0;
  // Counts by walking the list, and a loop that fetches entries by position walks it again each
  // time, so the cost grows with the square of the columns.
  for (DbValueNode* node = builder ? builder->first : nullptr; node; node = node->next) ++n;
  return n;
}

RT_ENTRY StringRecord* DbRowBuilderNameAt(RuntimeObject* object, int32_t i) noexcept {
  DbRowBuilder* builder = Builder(object);
  DbValueNode* node = builder ? NodeAt(builder, i) : nullptr;
  if (!node) return nullptr;
  StringRetainRecord(node->name);
  return node->name;
}

RT_ENTRY int32_t DbRowBuilderTypeAt(RuntimeObject* object, int32_t i) noexcept {
  DbRowBuilder* builder = Builder(object);
  DbValueNode* node = builder ? NodeAt(builder, i) : nullptr;
  // -1 stands for no entry at that position, which no stored code used by the setters here equals.
  return node ? node->type : -1;
}

RT_ENTRY StringRecord* DbRowBuilderValueAt(RuntimeObject* object, int32_t i) noexcept {
  DbRowBuilder* builder = Builder(object);
  // Positions count from 1 here but from 0 in DbRowBuilderNameAt and DbRowBuilderTypeAt: the first
  // entry is value 1, name 0 and type 0. A loop over all three must shift one of them.
  DbValueNode* node = builder && i >= 1 ? NodeAt(builder, i - 1) : nullptr;
  if (!node) return nullptr;
  StringRetainRecord(node->value);
  return node->value;
}

// ---- Internal: what the picture values build on ------------------------------------

RuntimeObject* DbFieldPictureRead(DbField* field, DbPictureDecoder decode) noexcept {
  DbCursor* cursor = ReadableCursor(field);
  if (!cursor) return nullptr;
  if (DbPendingEdit* edit = DbCursorPendingFind(cursor, field->column))
    return edit->value && edit->value->length ? decode(StringBytes(edit->value), edit->value->length)
                                              : nullptr;
  // The value is released only after decode has returned, so the decoder may read the engine's
  // buffer directly but must not keep a pointer into it.
  EngineValue value(cursor, field->column, 255);
  switch (value.type) {
    // Only these codes and the string record of 18 are tried as picture data; numbers, dates and
    // code 4 give nil without calling the decoder.
    case 5: case 14: case 15: case 16:
      return value.data && value.length > 0
                 ? decode(static_cast<const uint8_t*>(value.data), uint32_t(value.length))
                 : nullptr;
    case 18: {
      const auto* s = static_cast<const StringRecord*>(value.data);
      return s && s->length ? decode(StringBytes(s), s->length) : nullptr;
    }
    default: return nullptr;
  }
}

// Not a silent test: a null field raises as well as giving false.
bool DbFieldWritable(DbField* field) noexcept { return WritableField(field) != nullptr; }

DbRowBuilder* DbRowBuilderChecked(RuntimeObject* builder) noexcept { return Builder(builder); }
