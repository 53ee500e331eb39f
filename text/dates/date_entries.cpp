/*
 * Each entry point that works on a date object asks DateObjectImpl for the object's record and
 * hands the work to the DateImpl functions; without a record it returns zero or null, or does
 * nothing. Entry points that make a date start from NewDate, which gives "now", and then overwrite
 * it from text or components. Ownership matters throughout: a date that could not be filled from
 * its text is released before the call returns.
 */
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "text/dates/date_text.h"

namespace {

// A new date object (now), or null with a failed check.
RuntimeObject* NewDate() {
  RuntimeClass* cls = ClassRefResolve(DateClassRef());
  if (!cls) {
    RT_CHECK_FAILED("the date class does not resolve");
    return nullptr;
  }
  RuntimeObject* date = NewObject(cls);
  // The record is checked as well as the object, because a constructor that ran short of memory
  // leaves an object without one.
  if (!date || !DateObjectImpl(date)) {
    RT_CHECK_FAILED("no date object could be made");
    ObjectRelease(date);
    return nullptr;
  }
  return date;
}

}  // namespace

RT_ENTRY ClassRef* DateClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Date", nullptr, 0);
}

RT_ENTRY int32_t DateComponentGet(RuntimeObject* date, int32_t index) noexcept {
  DateImpl* r = DateObjectImpl(date);
  return r ? DateImplComponentGet(r, index) : 0;
}

RT_ENTRY void DateComponentSet(RuntimeObject* date, int32_t index, int32_t value) noexcept {
  if (DateImpl* r = DateObjectImpl(date)) DateImplComponentSet(r, index, value);
}

RT_ENTRY StringRecord* DateText(RuntimeObject* date, int32_t kind) noexcept {
  DateImpl* r = DateObjectImpl(date);
  if (!r) return nullptr;
  StringRecord* out = nullptr;
  DateImplText(r, &out, kind);
  return out;
}

RT_ENTRY double DateTotalSeconds(RuntimeObject* date) noexcept {
  DateImpl* r = DateObjectImpl(date);
  return r ? DateImplTotalSeconds(r) : 0.0;
}

RT_ENTRY void DateTotalSecondsSet(RuntimeObject* date, int32_t, double seconds) noexcept {
  if (DateImpl* r = DateObjectImpl(date)) DateImplTotalSecondsSet(r, seconds);
}

RT_ENTRY double DateGmtOffset(RuntimeObject* date) noexcept {
  DateImpl* r = DateObjectImpl(date);
  return r ? r->gmtOffset : 0.0;
}

RT_ENTRY void DateGmtOffsetSet(RuntimeObject* date, int32_t, double hours) noexcept {
  DateImpl* r = DateObjectImpl(date);
  if (!r) return;
  // The clock fields move with the offset, so the moment stays the same: going from 1 to 3 hours
  // adds 7200 seconds. The old offset is needed here, so it is overwritten only afterwards.
  DateImplTotalSecondsSet(r, DateImplTotalSeconds(r) + (hours - r->gmtOffset) * 3600.0);
  r->gmtOffset = hours;
}

RT_ENTRY RtBool DateFromString(StringRecord** text, RuntimeObject** holder) noexcept {
  RuntimeObject* date = NewDate();
  if (!date) return 0;
  StringRecord* borrowed = text ? *text : nullptr;
  // Parsing takes over one reference, so one is added for it and the caller keeps its own.
  StringRetainRecord(borrowed);
  if (!DateImplParse(DateObjectImpl(date), borrowed)) {
    ObjectRelease(date);
    return 0;
  }
  // The holder changes only after a successful parse; without a holder the call just tells whether
  // the text is a date.
  if (holder) {
    ObjectRelease(*holder);
    *holder = date;
  } else {
    ObjectRelease(date);
  }
  return 1;
}

RT_ENTRY int32_t DateCompare(RuntimeObject* a, RuntimeObject* b) noexcept {
  // Null sorts before a date, and two nulls are equal.
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  const double x = DateTotalSeconds(a), y = DateTotalSeconds(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

RT_ENTRY RuntimeObject* DateFromComponents(int32_t year, int32_t month, int32_t day, int32_t hour,
                                           int32_t minute, int32_t second) noexcept {
  RuntimeObject* date = NewDate();
  DateImpl* r = DateObjectImpl(date);
  if (!r) return date;
  // One zero among year, month and day keeps today's date, while the time is still set: (0, 5, 3,
  // 10, 0, 0) gives today at 10:00:00.
  if (year != 0 && month != 0 && day != 0) {
    DateImplComponentSet(r, DateComponent::Year, year);
    DateImplComponentSet(r, DateComponent::Month, month);
    DateImplComponentSet(r, DateComponent::Day, day);
  }
  DateImplComponentSet(r, DateComponent::Hour, hour);
  DateImplComponentSet(r, DateComponent::Minute, minute);
  DateImplComponentSet(r, DateComponent::Second, second);
  return date;
}

RT_ENTRY RuntimeObject* DateFromSqlStyleText(StringByValue text) noexcept {
  RuntimeObject* date = NewDate();
  if (date) {
    // The mark limits the test below to exceptions raised by this call.
    const uint32_t mark = RaiseMark();
    DateSqlStyleSet(date, 0, &text);
    // A text of the wrong form gives no date rather than "now".
    if (RaisedSince(mark)) {
      ObjectRelease(date);
      date = nullptr;
    }
  }
  // The text came by value, so its reference is given up here on both paths.
  StringRelease(text);
  return date;
}

RT_ENTRY StringRecord** DateSqlStyleText(StringRecord** out, RuntimeObject* date) noexcept {
  if (!out) return out;
  StringRecord* text = nullptr;
  if (!date) {
    RT_CHECK_FAILED("null date");
  } else {
    text = DateFormatSqlStyle(date);
  }
  StringRelease(*out);
  *out = text;
  return out;
}
