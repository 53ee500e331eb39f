// The date record: one moment held as local wall-clock fields plus a GMT
// offset, counting seconds from 1904-01-01 00:00:00 local time. Fields may
// be set out of range (month 14, day 0, minute -5); the record is then
// marked changed and brought back into range on the next read.
//
// Years the platform's date conversions do not reach (before 1601, after
// 30827) cannot be normalised, counted or converted: those operations
// leave the fields as they are (and give 0 where they return a value).
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/strings/string_record.h"
#include "core/base/memory.h"

struct _FILETIME;
struct _SYSTEMTIME;

// Date text kinds of DateImplText.
namespace DateTextKind {
constexpr int32_t ShortDate = 0;
constexpr int32_t LongDate = 1;
constexpr int32_t AbbreviatedDate = 2;
constexpr int32_t Time = 3;             // without seconds
constexpr int32_t TimeWithSeconds = 4;
}  // namespace DateTextKind

// Component indexes of DateImplComponentGet/Set.
namespace DateComponent {
constexpr int32_t Year = 0, Month = 1, Day = 2, Hour = 3, Minute = 4, Second = 5;
constexpr int32_t DayOfWeek = 6, DayOfYear = 7, WeekOfYear = 8;  // read only
}  // namespace DateComponent

// The virtual operations are the record's operation table, in its fixed
// slot order; call them through the DateImpl... functions below.
class DateImpl {
 public:
  RT_HEAP_ALLOCATED
  virtual ~DateImpl();
  virtual void Normalize() noexcept;
  virtual void EnsureValid() noexcept;
  virtual void ComponentSet(int32_t index, int32_t value) noexcept;
  virtual int32_t ComponentGet(int32_t index) noexcept;
  virtual StringRecord** Text(StringRecord** out, int32_t kind) noexcept;
  virtual double TotalSeconds() noexcept;
  virtual void TotalSecondsSet(double seconds) noexcept;
  virtual bool Parse(StringRecord* text /* by value */) noexcept;
  virtual void FromUtcFileTime(const _FILETIME* time) noexcept;
  virtual void ToUtcFileTime(_FILETIME* time) noexcept;

  double gmtOffset = 0;     // hours east of Greenwich when the record was made
  uint8_t valid = 0;        // the fields hold a date
  uint8_t changed = 0;      // a field was written and may be out of range
  int16_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  int16_t dayOfWeek = 0;    // 1 = Sunday to 7 = Saturday
  int16_t milliseconds = 0;
  uint8_t normalising = 0;  // set while a normalisation runs
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(DateImpl, gmtOffset) == 8);
static_assert(offsetof(DateImpl, valid) == 16);
static_assert(offsetof(DateImpl, changed) == 17);
static_assert(offsetof(DateImpl, day) == 18);
static_assert(offsetof(DateImpl, year) == 22);
static_assert(offsetof(DateImpl, second) == 28);
static_assert(offsetof(DateImpl, dayOfWeek) == 30);
static_assert(offsetof(DateImpl, milliseconds) == 32);
static_assert(offsetof(DateImpl, normalising) == 34);
static_assert(sizeof(DateImpl) == 40);
#pragma GCC diagnostic pop

// ---- The record's operations (through its operation table) -------------------
// Reads first make the record valid (now, when it never held a date) and
// normalise it: ComponentGet, Text, TotalSeconds, ToUtcFileTime; Parse only
// makes it valid.

// Brings changed fields back into range: months carry into years, then
// days, hours, minutes and seconds of any sign carry across months and
// years; milliseconds become 0. Does nothing unless changed.
inline void DateImplNormalize(DateImpl* r) noexcept { r->Normalize(); }
// Fills the fields with the current local time when the record is not valid.
inline void DateImplEnsureValid(DateImpl* r) noexcept { r->EnsureValid(); }
// Stores the low 16 bits of the value: 0 year, 1 month, 2 day, 3 hour,
// 4 minute, 5 second (milliseconds become 0); marks the record changed.
inline void DateImplComponentSet(DateImpl* r, int32_t index, int32_t value) noexcept {
  r->ComponentSet(index, value);
}
// 0-5 as above, 6 day of week (1 = Sunday), 7 day of the year (1 for
// 1 January), 8 week of the year (weeks begin on Sunday; the week holding
// 1 January is 1); other indexes 0.
inline int32_t DateImplComponentGet(DateImpl* r, int32_t index) noexcept {
  return r->ComponentGet(index);
}
// out = the date as text of a DateTextKind in the user locale (UTF-8;
// empty for other kinds or dates the locale cannot show). Returns out.
inline StringRecord** DateImplText(DateImpl* r, StringRecord** out, int32_t kind) noexcept {
  return r->Text(out, kind);
}
// Seconds from 1904-01-01 00:00:00 of the local fields (milliseconds give
// the fraction).
inline double DateImplTotalSeconds(DateImpl* r) noexcept { return r->TotalSeconds(); }
// Sets every field from seconds since 1904-01-01 00:00:00 (the fraction
// gives the milliseconds, truncated); valid and unchanged afterwards. A
// value outside the platform's range (NaN included) changes nothing.
inline void DateImplTotalSecondsSet(DateImpl* r, double seconds) noexcept {
  r->TotalSecondsSet(seconds);
}
// Reads a date typed in the user's date order (text taken over); true when
// it named a valid date, which is then set (time of day midnight, unless the
// date is the one held already).
inline bool DateImplParse(DateImpl* r, StringRecord* text /* by value */) noexcept {
  return r->Parse(text);
}
// Sets the fields to the local time of a UTC file time, by the time-zone
// rules in force at that moment (not today's daylight-saving state); marks
// the record changed, so the next read drops the milliseconds.
inline void DateImplFromUtcFileTime(DateImpl* r, const _FILETIME* time) noexcept {
  r->FromUtcFileTime(time);
}
// *time = the UTC file time of the local fields, by the rules in force at
// that moment; 0 when the fields lie outside the platform's range.
inline void DateImplToUtcFileTime(DateImpl* r, _FILETIME* time) noexcept { r->ToUtcFileTime(time); }

// ---- Construction and helpers ----------------------------------------------------

// Builds a record in raw storage: all fields zero (not valid, not
// changed), the GMT offset of the time zone as it is now. Returns it.
RT_ENTRY DateImpl* DateImplConstruct(void* storage) noexcept;
// A new record (delete it with `delete`), or null when memory is short.
RT_ENTRY DateImpl* DateImplNew() noexcept;
// ComponentSet with index 0, 1 or 2.
RT_ENTRY void DateImplYearSet(DateImpl* record, int32_t value) noexcept;
RT_ENTRY void DateImplMonthSet(DateImpl* record, int32_t value) noexcept;
RT_ENTRY void DateImplDaySet(DateImpl* record, int32_t value) noexcept;
// The time zone's bias, standard bias and daylight bias in minutes
// (UTC = local time + bias) and which applies now: 0 none, 1 standard,
// 2 daylight (the platform's TIME_ZONE_ID values; -1 when unknown). A null
// address is a failed check and gives -1.
RT_ENTRY int32_t TimeZoneBiasGet(int32_t* bias, int32_t* standardBias,
                                 int32_t* daylightBias) noexcept;
// Copies the fields to and from a SYSTEMTIME (its day of week counts from
// 0 = Sunday, the record's from 1). A null SYSTEMTIME is a failed check.
RT_ENTRY void DateImplToSystemTime(DateImpl* record, _SYSTEMTIME* out) noexcept;
RT_ENTRY void DateImplFromSystemTime(DateImpl* record, const _SYSTEMTIME* time) noexcept;
// Zero-based day of the year of the fields; *weekday (when given) receives
// the day of week of 1 January (0 = Sunday). -1 outside the platform's range.
RT_ENTRY int32_t DateImplDayOfYear(DateImpl* record, int16_t* weekday) noexcept;

// ---- The date class ----------------------------------------------------------------

// Private data of a date object: its record (null until the constructor
// hook has run).
struct DateObjectData {
  DateImpl* impl;
};
// DateClass / DateDescriptor: the framework's date class, named "Date".
RT_DECLARE_BUILTIN_CLASS(Date);
// Constructor hook: gives the object a record set to now (no memory for it:
// OutOfMemoryException, the object stays without a record). Null: nothing.
RT_ENTRY void DateObjectConstructor(RuntimeObject* object) noexcept;
// Destructor hook: deletes the record. Null: nothing.
RT_ENTRY void DateObjectDestructor(RuntimeObject* object) noexcept;
// The record of a date object; null for null, another class or no record.
DateImpl* DateObjectImpl(RuntimeObject* object) noexcept;
