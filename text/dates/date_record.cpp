/*
 * Dates are kept as plain clock fields that writers may leave out of range and readers repair.
 * ComponentSet only stores a value and sets changed; the reading methods first call EnsureValid,
 * then Normalize, and work on the repaired fields. Calendar arithmetic goes through FILETIME
 * ticks: fields are converted to a tick count, moved by plain addition, and converted back by
 * StoreTicks. The class hooks at the end create and delete the record that each date object owns.
 */
#include "text/dates/date_record.h"

#include <windows.h>

#include <cmath>
#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/raise.h"

namespace {

// FILETIME counts in steps of 100 nanoseconds, so a day is 86400 times this number.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = 864000000000;
constexpr int64_t kHalfDayTicks = 432000000000;

using DynamicTimeZoneQuery = DWORD(WINAPI*)(PDYNAMIC_TIME_ZONE_INFORMATION);

// The high half is widened before the shift; shifted as 32 bits it would be lost.
int64_t Ticks(const FILETIME& t) { return int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime); }

FILETIME FromTicks(int64_t ticks) {
  FILETIME t;
  t.dwLowDateTime = DWORD(uint64_t(ticks));
  t.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
  return t;
}

// Each value keeps its low 16 bits, so a negative one turns into a large number that the
// platform's conversion refuses. The day of week stays 0, which that conversion ignores.
SYSTEMTIME Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int ms = 0) {
  SYSTEMTIME s{};
  s.wYear = WORD(year);
  s.wMonth = WORD(month);
  s.wDay = WORD(day);
  s.wHour = WORD(hour);
  s.wMinute = WORD(minute);
  s.wSecond = WORD(second);
  s.wMilliseconds = WORD(ms);
  return s;
}

// The FILETIME ticks of a SYSTEMTIME; false outside the platform's range.
bool TicksOf(const SYSTEMTIME& s, int64_t* ticks) {
  FILETIME t{};
  if (!SystemTimeToFileTime(&s, &t)) return false;
  *ticks = Ticks(t);
  return true;
}

// Ticks from 1601 to the start of 1904, computed on first use and then kept.
int64_t EpochTicks() {
  static const int64_t epoch = [] {
    int64_t t = 0;
    TicksOf(Fields(1904, 1, 1), &t);
    return t;
  }();
  return epoch;
}

// Stores every field of a SYSTEMTIME; false when the ticks are outside the
// platform's range (nothing stored).
bool StoreTicks(DateImpl* r, int64_t ticks) {
  // FILETIME begins in 1601, and a negative count would be read as a huge unsigned one.
  if (ticks < 0) return false;
  const FILETIME t = FromTicks(ticks);
  SYSTEMTIME s{};
  if (!FileTimeToSystemTime(&t, &s)) return false;
  DateImplFromSystemTime(r, &s);
  return true;
}

void ClassConstruct(void*, RuntimeObject* object) { DateObjectConstructor(object); }
void ClassDestruct(void*, RuntimeObject* object) { DateObjectDestructor(object); }
const ClassDescriptorOperations kDateOperations = {&ClassConstruct, &ClassDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Date, nullptr, nullptr, sizeof(RuntimeObject), DateObjectData,
                        &kDateOperations);

DateImpl::~DateImpl() = default;

RT_ENTRY int32_t TimeZoneBiasGet(int32_t* bias, int32_t* standardBias,
                                 int32_t* daylightBias) noexcept {
  if (!bias || !standardBias || !daylightBias) {
    RT_CHECK_FAILED("null time-zone bias address");
    return -1;
  }
  static bool looked = false;
  static DynamicTimeZoneQuery dynamicQuery = nullptr;
  // The lookup runs once, and a failed one is not repeated. The library handle is never freed, so
  // the function pointer stays usable.
  if (!looked) {
    looked = true;
    if (HMODULE kernel = LoadLibraryA("kernel32.dll"))
      dynamicQuery = reinterpret_cast<DynamicTimeZoneQuery>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "GetDynamicTimeZoneInformation")));
  }
  DWORD which;
  if (dynamicQuery) {
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    which = dynamicQuery(&info);
    *bias = info.Bias;
    *standardBias = info.StandardBias;
    *daylightBias = info.DaylightBias;
  } else {
    TIME_ZONE_INFORMATION info{};
    which = GetTimeZoneInformation(&info);
    *bias = info.Bias;
    *standardBias = info.StandardBias;
    *daylightBias = info.DaylightBias;
  }
  return which == TIME_ZONE_ID_INVALID ? -1 : int32_t(which);
}

RT_ENTRY DateImpl* DateImplConstruct(void* storage) noexcept {
  if (!storage) return nullptr;
  auto* r = new (storage) DateImpl();
  int32_t bias = 0, standard = 0, daylight = 0;
  const int32_t which = TimeZoneBiasGet(&bias, &standard, &daylight);
  // The bias is minutes to add to local time to get UTC, hence the sign change below: -60 with a
  // daylight bias of -60 gives -120, an offset of +2 hours. When neither season applies, the base
  // bias stands alone.
  int32_t total = bias;
  if (which == TIME_ZONE_ID_STANDARD) total += standard;
  if (which == TIME_ZONE_ID_DAYLIGHT) total += daylight;
  // Floating-point division: zones such as UTC+5:30 have half hours.
  r->gmtOffset = -double(total) / 60.0;
  return r;
}

RT_ENTRY DateImpl* DateImplNew() noexcept {
  void* storage = RtAlloc(sizeof(DateImpl));
  return storage ? DateImplConstruct(storage) : nullptr;
}

// Copies the fields as they are, out-of-range values included, so callers that need a real date
// normalise first.
RT_ENTRY void DateImplToSystemTime(DateImpl* r, _SYSTEMTIME* out) noexcept {
  if (!r || !out) {
    RT_CHECK_FAILED("null date or SYSTEMTIME");
    return;
  }
  *out = Fields(r->year, r->month, r->day, r->hour, r->minute, r->second, r->milliseconds);
  out->wDayOfWeek = WORD(r->dayOfWeek - 1);
}

// Leaves valid and changed alone; each caller sets them to suit its own case. The platform's last
// year, 30827, still fits a signed 16-bit field.
RT_ENTRY void DateImplFromSystemTime(DateImpl* r, const _SYSTEMTIME* s) noexcept {
  if (!r || !s) {
    RT_CHECK_FAILED("null date or SYSTEMTIME");
    return;
  }
  r->year = int16_t(s->wYear);
  r->month = int16_t(s->wMonth);
  r->day = int16_t(s->wDay);
  r->hour = int16_t(s->wHour);
  r->minute = int16_t(s->wMinute);
  r->second = int16_t(s->wSecond);
  r->milliseconds = int16_t(s->wMilliseconds);
  r->dayOfWeek = int16_t(s->wDayOfWeek + 1);
}

// Subtracts the same time of day on 1 January, so the difference is whole days: 1 February gives
// 31. The fields must be in range already, since nothing is normalised here.
RT_ENTRY int32_t DateImplDayOfYear(DateImpl* r, int16_t* weekday) noexcept {
  if (!r) return -1;
  SYSTEMTIME s;
  DateImplToSystemTime(r, &s);
  SYSTEMTIME first = s;
  first.wMonth = 1;
  first.wDay = 1;
  int64_t at = 0, start = 0;
  if (!TicksOf(s, &at) || !TicksOf(first, &start)) return -1;
  if (weekday) {
    // The copied fields still carry the weekday of the date itself, so the weekday of 1 January is
    // obtained by converting its ticks back.
    const FILETIME t = FromTicks(start);
    SYSTEMTIME jan1{};
    FileTimeToSystemTime(&t, &jan1);
    *weekday = int16_t(jan1.wDayOfWeek);
  }
  return int32_t((at - start + kHalfDayTicks) / kTicksPerDay);
}

void DateImpl::EnsureValid() noexcept {
  if (valid) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DateImplFromSystemTime(this, &now);
  valid = 1;
}

// Months are settled first because their lengths differ; everything smaller is then a number of
// seconds from the first of that month. 31 February in a common year thus becomes 3 March.
void DateImpl::Normalize() noexcept {
  if (!changed || normalising) return;
  normalising = 1;
  int m = month - 1;
  int16_t y = year;
  // Years carry in 16 bits, as the record holds them.
  if (m > 11) {
    // Month 14 is m = 13, so k = 1 and the result is February of the next year.
    const int k = (m - 12) / 12 + 1;
    y = int16_t(y + k);
    m -= 12 * k;
  } else if (m < 0) {
    // Division truncates toward zero, so the negative side is turned round first. Month 0 is m =
    // -1, k = 1: December of the year before. Month -12 is m = -13, k = 2: December two years
    // back.
    const int k = (-1 - m) / 12 + 1;
    y = int16_t(y - k);
    m += 12 * k;
  }
  // Day 0 counts as minus one day and so lands on the last day of the month before. The sum is
  // 64-bit because a 16-bit day alone can reach about 2.8 billion seconds.
  const int64_t seconds = ((int64_t(day) - 1) * 24 + hour) * 3600 + int64_t(minute) * 60 + second;
  int64_t start = 0;
  // Outside the platform's range the fields stay as they are.
  if (TicksOf(Fields(uint16_t(y), m + 1, 1), &start)) StoreTicks(this, start + seconds * kTicksPerSecond);
  // The flags are cleared even when nothing could be stored, so an unreachable date is not tried
  // again at each read.
  valid = 1;
  changed = 0;
  normalising = 0;
}

// No calendar work happens here, so going from 31 January to 10 February may write the month first
// without passing through March, as long as nothing reads in between. The record should already be
// valid: otherwise the next read fills every field with the current time and the value is lost.
void DateImpl::ComponentSet(int32_t index, int32_t value) noexcept {
  changed = 1;
  const int16_t v = int16_t(value);
  switch (index) {
    case DateComponent::Year: year = v; break;
    case DateComponent::Month: month = v; break;
    case DateComponent::Day: day = v; break;
    case DateComponent::Hour: hour = v; break;
    case DateComponent::Minute: minute = v; break;
    case DateComponent::Second:
      second = v;
      milliseconds = 0;
      break;
    default: break;
  }
}

int32_t DateImpl::ComponentGet(int32_t index) noexcept {
  // The order matters: Normalize marks a changed record valid, so run first it would keep fields
  // that never held a date.
  EnsureValid();
  Normalize();
  switch (index) {
    case DateComponent::Year: return uint16_t(year);
    case DateComponent::Month: return month;
    case DateComponent::Day: return day;
    case DateComponent::Hour: return hour;
    case DateComponent::Minute: return minute;
    case DateComponent::Second: return second;
    case DateComponent::DayOfWeek: return dayOfWeek;
    case DateComponent::DayOfYear: {
      const int32_t d = DateImplDayOfYear(this, nullptr);
      return d < 0 ? 0 : d + 1;
    }
    case DateComponent::WeekOfYear: {
      int16_t weekday = 0;
      const int32_t d = DateImplDayOfYear(this, &weekday);
      // The weekday of 1 January pads the first week. If that is a Wednesday (3), Saturday the 4th
      // gives (3 + 3) / 7 + 1 = 1 and Sunday the 5th gives 2.
      return d < 0 ? 0 : (d + weekday) / 7 + 1;
    }
    default: return 0;
  }
}

double DateImpl::TotalSeconds() noexcept {
  EnsureValid();
  Normalize();
  SYSTEMTIME s;
  DateImplToSystemTime(this, &s);
  int64_t t = 0;
  if (!TicksOf(s, &t)) return 0.0;
  // The subtraction is done in integers, since present-day tick counts are too large for a double
  // to hold exactly. Dates before 1904 come out negative.
  return double(t - EpochTicks()) / double(kTicksPerSecond);
}

void DateImpl::TotalSecondsSet(double seconds) noexcept {
  const double ticks = double(EpochTicks()) + seconds * double(kTicksPerSecond);
  // Outside the 64-bit range (and NaN) the conversion would be undefined.
  if (!(ticks >= 0 && ticks < 9.2e18)) return;
  if (!StoreTicks(this, int64_t(ticks))) return;
  valid = 1;
  // Cleared so that the next read does not normalise and drop the milliseconds just stored.
  changed = 0;
}

void DateImpl::FromUtcFileTime(const _FILETIME* time) noexcept {
  if (!time) return;
  SYSTEMTIME utc{}, local{};
  // The zone's rules for that moment, not today's daylight-saving bias.
  if (!FileTimeToSystemTime(time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return;
  DateImplFromSystemTime(this, &local);
  valid = 1;
  changed = 1;
}

void DateImpl::ToUtcFileTime(_FILETIME* time) noexcept {
  if (!time) return;
  // Zeroed first, so that every failure below leaves 0.
  time->dwLowDateTime = time->dwHighDateTime = 0;
  EnsureValid();
  Normalize();
  SYSTEMTIME local, utc{};
  DateImplToSystemTime(this, &local);
  FILETIME out{};
  if (TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) && SystemTimeToFileTime(&utc, &out))
    *time = out;
}

RT_ENTRY void DateImplYearSet(DateImpl* r, int32_t value) noexcept {
  if (r) r->ComponentSet(DateComponent::Year, value);
}
RT_ENTRY void DateImplMonthSet(DateImpl* r, int32_t value) noexcept {
  if (r) r->ComponentSet(DateComponent::Month, value);
}
RT_ENTRY void DateImplDaySet(DateImpl* r, int32_t value) noexcept {
  if (r) r->ComponentSet(DateComponent::Day, value);
}

DateImpl* DateObjectImpl(RuntimeObject* object) noexcept {
  // The class is tested before the private data is read, because the cast below relies on it.
  if (!object || !ObjectIsA(object, DateDescriptor.linkedClass)) return nullptr;
  auto* data = static_cast<DateObjectData*>(ObjectPrivateDataUnchecked(object, &DateDescriptor));
  return data ? data->impl : nullptr;
}

RT_ENTRY void DateObjectConstructor(RuntimeObject* object) noexcept {
  if (!object || ObjectIsStandIn(object)) return;
  auto* data = static_cast<DateObjectData*>(ObjectPrivateDataUnchecked(object, &DateDescriptor));
  // A record already present is kept, so running the hook twice neither leaks it nor resets its
  // date.
  if (!data->impl) data->impl = DateImplNew();
  if (data->impl)
    data->impl->EnsureValid();
  else
    RaiseOutOfMemory();  // a date without its state would silently do nothing
}

RT_ENTRY void DateObjectDestructor(RuntimeObject* object) noexcept {
  if (!object || ObjectIsStandIn(object)) return;
  auto* data = static_cast<DateObjectData*>(ObjectPrivateDataUnchecked(object, &DateDescriptor));
  delete data->impl;
  // With the pointer cleared, a second run deletes nothing and DateObjectImpl reports no record.
  data->impl = nullptr;
}
