/*
 * Turns text records into UTF-16 units with one CR per line end, and reads line counts and spans
 * from that form. Both assign calls reset the length and the pending-CR flag before appending, so
 * old text can't affect the new. The flag outlives an append, so records added in turn are folded
 * as one text. ExpandToCrLf rewrites the buffer in place, after which it no longer has the form
 * the line functions expect.
 */
#include "controls/text/styled_text_units.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/strings/string_core.h"

CrUnits::~CrUnits() { RtFree(units_); }

// The count limit keeps the doubled capacity at or below 2^29, so doubling can't overflow. On
// failure the old buffer and capacity stay.
bool CrUnits::Reserve(int32_t count) noexcept {
  // One more for the terminator that ExpandToCrLf and the window calls want.
  if (count < 0 || count > INT32_MAX / 4 - 1) return false;
  if (count + 1 <= capacity_) return true;
  int32_t capacity = capacity_ ? capacity_ : 32;
  while (capacity < count + 1) capacity *= 2;
  void* grown = RtRealloc(units_, size_t(capacity) * sizeof(char16_t));
  if (!grown) return false;
  units_ = static_cast<char16_t*>(grown);
  capacity_ = capacity;
  return true;
}

// Reserves for all units up front, since folding only shrinks them; failure therefore leaves the
// earlier text intact.
bool CrUnits::AppendNormalised(const char16_t* units, int32_t count) noexcept {
  if (count < 0 || !Reserve(length_ + count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t u = units[i];
    if (u == u'\n') {
      const bool joinsCr = pendingCr_;
      pendingCr_ = false;
      // Drops this LF even if its CR ended the previous append: "A\r" then "\nB" gives "A\rB".
      if (joinsCr) continue;
      units_[length_++] = u'\r';
      continue;
    }
    pendingCr_ = u == u'\r';
    units_[length_++] = u;
  }
  units_[length_] = 0;
  return true;
}

bool CrUnits::AssignUnits(const char16_t* units, int32_t count) noexcept {
  length_ = 0;
  pendingCr_ = false;
  if (AppendNormalised(units, count)) return true;
  length_ = 0;
  return false;
}

bool CrUnits::AppendRecord(StringRecord* record) noexcept {
  if (!record || record->length == 0) return true;
  StringRecord* wide = nullptr;
  StringToUTF16(&record, &wide);
  if (!wide) return false;
  // The record's length is in bytes, two per unit.
  const bool appended = AppendNormalised(reinterpret_cast<const char16_t*>(StringBytes(wide)),
                                         int32_t(wide->length / 2));
  StringRelease(wide);
  return appended;
}

bool CrUnits::AssignRecord(StringRecord* record) noexcept {
  length_ = 0;
  pendingCr_ = false;
  if (AppendRecord(record)) return true;
  length_ = 0;
  return false;
}

bool CrUnits::ExpandToCrLf() noexcept {
  int32_t crs = 0;
  for (int32_t i = 0; i < length_; ++i) crs += units_[i] == u'\r';
  if (!Reserve(length_ + crs)) return false;
  // From the back, so each unit moves once.
  int32_t to = length_ + crs;
  units_[to] = 0;
  for (int32_t from = length_ - 1; from >= 0; --from) {
    if (units_[from] == u'\r') units_[--to] = u'\n';
    units_[--to] = units_[from];
  }
  length_ += crs;
  pendingCr_ = false;
  return true;
}

StringRecord* Utf8FromUnits(const char16_t* units, int32_t count) noexcept {
  if (count <= 0) return StringMakeEmpty();
  StringRecord* wide = nullptr;
  StringFromUTF16Units(&wide, units, count);
  if (!wide) return nullptr;
  StringRecord* utf8 = nullptr;
  StringToUTF8(&wide, &utf8);
  StringRelease(wide);
  return utf8;
}

int32_t CrLineCount(const char16_t* units, int32_t count) noexcept {
  int32_t breaks = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (units[i] == u'\r' && (i == 0 || units[i - 1] != u'\r')) ++breaks;
  }
  const bool endsWithCr = count > 0 && units[count - 1] == u'\r';
  // A final CR opens no further line: "A\r" has one line, "A\rB" two, and empty text one.
  return breaks + (endsWithCr ? 0 : 1);
}

CrLineSpan CrLineSpanOf(const char16_t* units, int32_t count, int32_t line) noexcept {
  int32_t counter = 0, start = 0, lastCr = -1, stop = count;
  for (int32_t i = 0; i < count; ++i) {
    if (units[i] == u'\r') {
      lastCr = i;
      if (i > 0 && units[i - 1] == u'\r') continue;
      if (++counter == line + 1) {
        stop = i;
        break;
      }
    } else if (i > 0 && units[i - 1] == u'\r') {
      start = i;
    }
  }
  const int32_t end = lastCr > start ? lastCr : stop;
  return {start, end};
}
