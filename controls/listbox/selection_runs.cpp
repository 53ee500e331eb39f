/*
 * Edits a sorted array of disjoint row runs in place, each run being the half-open span from first
 * to first + count. Most queries and edits start from LowerRun, which finds the one run that could
 * hold a row or else the next run after it. Edits that may lengthen the array call Reserve before
 * touching a run, so a failed allocation leaves the selection as it was. total_ must agree with
 * the runs after each edit, so it is adjusted, summed again by Recount, or left alone where the
 * count cannot change.
 */
#include "controls/listbox/selection_runs.h"

#include <cstring>

// Sorted, disjoint runs also have rising ends, so the ends can be searched by halving. With rows
// 2..4 and 8..9 selected, row 3 gives 0, row 5 gives 1 and row 10 gives 2, which is size_, so
// callers test the index before using it.
int32_t SelectionRuns::LowerRun(int32_t row) const noexcept {
  int32_t lo = 0, hi = size_;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (runs_[mid].first + runs_[mid].count > row)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

bool SelectionRuns::Contains(int32_t row) const noexcept {
  const int32_t i = LowerRun(row);
  // The run found ends after `row`, so only its start is left to test; for a row in a gap that
  // start lies past it.
  return i < size_ && runs_[i].first <= row;
}

bool SelectionRuns::Intersects(int32_t first, int32_t count) const noexcept {
  if (count <= 0) return false;
  const int32_t i = LowerRun(first);
  return i < size_ && runs_[i].first < first + count;
}

bool SelectionRuns::Reserve(int32_t size) noexcept {
  if (size <= capacity_) return true;
  int32_t want = capacity_ ? capacity_ * 2 : 4;
  if (want < size) want = size;
  // The result goes to a separate pointer so that runs_ still holds the old block when null comes
  // back.
  void* grown = RtRealloc(runs_, size_t(want) * sizeof(SelectionRun));
  if (!grown) return false;
  runs_ = static_cast<SelectionRun*>(grown);
  capacity_ = want;
  return true;
}

void SelectionRuns::Recount() noexcept {
  int32_t total = 0;
  for (int32_t i = 0; i < size_; ++i) total += runs_[i].count;
  total_ = total;
}

bool SelectionRuns::Add(int32_t first, int32_t count) noexcept {
  if (count <= 0) return true;
  int32_t end = first + count;
  // Runs that overlap or touch [first, end) fold into one: from the first
  // run whose end reaches `first` to the last whose start is within `end`.
  int32_t lo = LowerRun(first - 1);
  int32_t hi = lo;
  while (hi < size_ && runs_[hi].first <= end) ++hi;
  if (lo == hi) {
    if (!Reserve(size_ + 1)) return false;
    std::memmove(runs_ + lo + 1, runs_ + lo, size_t(size_ - lo) * sizeof(SelectionRun));
    runs_[lo] = {first, count};
    ++size_;
    total_ += count;
    return true;
  }
  // Adding rows 5..7 to 2..4 and 8..9 touches both runs, giving the single run {2, 8}.
  if (runs_[lo].first < first) first = runs_[lo].first;
  const int32_t lastEnd = runs_[hi - 1].first + runs_[hi - 1].count;
  if (lastEnd > end) end = lastEnd;
  runs_[lo] = {first, end - first};
  std::memmove(runs_ + lo + 1, runs_ + hi, size_t(size_ - hi) * sizeof(SelectionRun));
  size_ -= hi - lo - 1;
  Recount();
  return true;
}

bool SelectionRuns::Remove(int32_t first, int32_t count) noexcept {
  if (count <= 0 || size_ == 0) return true;
  const int32_t end = first + count;
  int32_t lo = LowerRun(first);
  if (lo == size_ || runs_[lo].first >= end) return true;
  const SelectionRun head = runs_[lo];
  if (head.first < first && head.first + head.count > end) {
    // The removed rows lie inside one run: it splits in two.
    if (!Reserve(size_ + 1)) return false;
    std::memmove(runs_ + lo + 2, runs_ + lo + 1, size_t(size_ - lo - 1) * sizeof(SelectionRun));
    runs_[lo] = {head.first, first - head.first};
    runs_[lo + 1] = {end, head.first + head.count - end};
    ++size_;
    total_ -= count;
    return true;
  }
  // With the split handled above, a run leaves at most one piece, so write never passes read and
  // the array can be compacted in place.
  int32_t write = lo;
  for (int32_t read = lo; read < size_; ++read) {
    SelectionRun r = runs_[read];
    const int32_t rEnd = r.first + r.count;
    if (r.first < end && rEnd > first) {
      if (r.first < first) {
        r.count = first - r.first;
      } else if (rEnd > end) {
        r = {end, rEnd - end};
      } else {
        continue;
      }
    }
    runs_[write++] = r;
  }
  size_ = write;
  Recount();
  return true;
}

bool SelectionRuns::Set(int32_t first, int32_t count) noexcept {
  if (count <= 0) {
    Clear();
    return true;
  }
  if (!Reserve(1)) return false;
  runs_[0] = {first, count};
  size_ = 1;
  total_ = count;
  return true;
}

bool SelectionRuns::RowInserted(int32_t row) noexcept {
  int32_t i = LowerRun(row);
  if (i < size_ && runs_[i].first < row) {
    if (!Reserve(size_ + 1)) return false;
    const SelectionRun r = runs_[i];
    std::memmove(runs_ + i + 2, runs_ + i + 1, size_t(size_ - i - 1) * sizeof(SelectionRun));
    runs_[i] = {r.first, row - r.first};
    runs_[i + 1] = {row + 1, r.first + r.count - row};
    ++size_;
    // Both halves already have their final positions, so the shift below must start after them.
    i += 2;
  }
  for (; i < size_; ++i) ++runs_[i].first;
  return true;
}

bool SelectionRuns::RowsRemoved(int32_t first, int32_t count) noexcept {
  if (count <= 0 || size_ == 0) return false;
  const int32_t end = first + count;
  bool removedSelected = false;
  int32_t write = 0;
  for (int32_t read = 0; read < size_; ++read) {
    SelectionRun r = runs_[read];
    const int32_t rEnd = r.first + r.count;
    if (r.first >= end) {
      r.first -= count;
    } else if (rEnd > first) {
      removedSelected = true;
      // What is left: the part before the removed rows and the part after
      // them, which now start where the removed rows began.
      const int32_t before = first > r.first ? first - r.first : 0;
      const int32_t after = rEnd > end ? rEnd - end : 0;
      // Removing rows 5..6 from the run 3..8 keeps two rows before and two after, giving {3, 4}.
      r = {r.first < first ? r.first : first, before + after};
      if (r.count == 0) continue;
    }
    // Removing the rows between two runs makes them touch.
    if (write > 0 && runs_[write - 1].first + runs_[write - 1].count >= r.first) {
      SelectionRun& prev = runs_[write - 1];
      const int32_t rEndNow = r.first + r.count;
      if (rEndNow > prev.first + prev.count) prev.count = rEndNow - prev.first;
      continue;
    }
    runs_[write++] = r;
  }
  size_ = write;
  Recount();
  return removedSelected;
}
