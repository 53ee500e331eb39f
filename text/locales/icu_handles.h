// One-word holders of ICU handles: each closes its non-null handle when it
// dies.
#pragma once

#include <unicode/ubrk.h>
#include <unicode/ucal.h>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/usearch.h>

#include <utility>

#include "core/base/api.h"

template <typename Handle, void (*Close)(Handle*)>
class IcuHandleHolder {
 public:
  IcuHandleHolder() noexcept = default;
  explicit IcuHandleHolder(Handle* handle) noexcept : handle_(handle) {}
  IcuHandleHolder(const IcuHandleHolder&) = delete;
  IcuHandleHolder& operator=(const IcuHandleHolder&) = delete;
  IcuHandleHolder(IcuHandleHolder&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  IcuHandleHolder& operator=(IcuHandleHolder&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  ~IcuHandleHolder() { reset(); }
  Handle* get() const noexcept { return handle_; }
  Handle** slot() noexcept { return &handle_; }
  void reset(Handle* handle = nullptr) noexcept {
    if (handle_) Close(handle_);
    handle_ = handle;
  }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  Handle* handle_ = nullptr;
};

using BreakIteratorHolder = IcuHandleHolder<UBreakIterator, ubrk_close>;
using CollatorHolder = IcuHandleHolder<UCollator, ucol_close>;
using StringSearchHolder = IcuHandleHolder<UStringSearch, usearch_close>;
using CalendarHolder = IcuHandleHolder<UCalendar, ucal_close>;
using DateFormatHolder = IcuHandleHolder<UDateFormat, udat_close>;
using NumberFormatHolder = IcuHandleHolder<UNumberFormat, unum_close>;

// *holder (empty on entry) receives a character break iterator over the
// units for the locale identifier (null = ICU default, "" = root); null on
// failure. The status goes to *status (which must start as U_ZERO_ERROR).
RT_ENTRY UBreakIterator** BreakIteratorOpen(UBreakIterator** holder, const char* locale,
                                            const UChar* units, int32_t length,
                                            UErrorCode* status) noexcept;
// *holder receives a collator for the locale identifier; null on failure.
RT_ENTRY UCollator** CollatorOpen(UCollator** holder, const char* locale,
                                  UErrorCode* status) noexcept;

// A holder of a handle opened by name with an ICU open function of (name,
// status), e.g. NamedHandleOpen<UConverter, ucnv_close>(ucnv_open, "UTF-8",
// &status); null on failure.
template <typename Handle, void (*Close)(Handle*)>
IcuHandleHolder<Handle, Close> NamedHandleOpen(Handle* (*open)(const char*, UErrorCode*),
                                               const char* name, UErrorCode* status) noexcept {
  Handle* handle = open(name, status);
  if (U_FAILURE(*status) && handle) {
    Close(handle);
    handle = nullptr;
  }
  return IcuHandleHolder<Handle, Close>(handle);
}

// Holder makers for the locale implementations.
CalendarHolder CalendarOpen(const UChar* zone, UErrorCode* status) noexcept;
DateFormatHolder DateFormatOpen(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle,
                                const char* locale, const UChar* zone, const UChar* pattern,
                                UErrorCode* status) noexcept;
NumberFormatHolder NumberFormatOpen(UNumberFormatStyle style, const UChar* pattern,
                                    const char* locale, UErrorCode* status) noexcept;
