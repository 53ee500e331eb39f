// The selected rows of a list as runs of consecutive rows.
//
// The runs are kept sorted by their first row, and touching or overlapping
// runs are merged as they arise, so a membership query is a binary search
// and the count, first and last selected rows are read in constant time,
// however many presses built the selection. The storage comes from the
// library's allocator; an operation that would need more storage and
// cannot get it changes nothing and answers false.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/memory.h"

struct SelectionRun {
  int32_t first;
  int32_t count;
};

class SelectionRuns {
 public:
  SelectionRuns() noexcept = default;
  SelectionRuns(const SelectionRuns&) = delete;
  SelectionRuns& operator=(const SelectionRuns&) = delete;
  ~SelectionRuns() { RtFree(runs_); }

  bool Contains(int32_t row) const noexcept;
  // True when some row of first..first+count-1 is selected.
  bool Intersects(int32_t first, int32_t count) const noexcept;
  // Number of selected rows.
  int32_t Count() const noexcept { return total_; }
  // Smallest and largest selected row, -1 when nothing is selected.
  int32_t First() const noexcept { return size_ ? runs_[0].first : -1; }
  int32_t Last() const noexcept {
    return size_ ? runs_[size_ - 1].first + runs_[size_ - 1].count - 1 : -1;
  }
  int32_t RunCount() const noexcept { return size_; }
  const SelectionRun& Run(int32_t i) const noexcept { return runs_[i]; }
  // True when one run covers rows 0..rows-1 exactly.
  bool CoversAll(int32_t rows) const noexcept {
    return size_ == 1 && runs_[0].first == 0 && runs_[0].count == rows;
  }

  // Selects rows first..first+count-1 besides those already selected
  // (count <= 0: nothing). False: no memory, unchanged.
  bool Add(int32_t first, int32_t count) noexcept;
  // Deselects rows first..first+count-1. False: no memory (a run would have
  // been split), unchanged.
  bool Remove(int32_t first, int32_t count) noexcept;
  // Nothing selected; the storage is kept for the next selection.
  void Clear() noexcept {
    size_ = 0;
    total_ = 0;
  }
  // Exchanges the selections and their storage (never needs memory).
  void Swap(SelectionRuns& other) noexcept {
    std::swap(runs_, other.runs_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(total_, other.total_);
  }
  // The selection becomes the one run (count <= 0: nothing). False: no
  // memory, unchanged.
  bool Set(int32_t first, int32_t count) noexcept;

  // A row was inserted at `row`: selected rows at or after it move down
  // one; a run that held `row` inside it is split around the new row,
  // which is not selected. False: no memory, unchanged.
  bool RowInserted(int32_t row) noexcept;
  // Rows first..first+count-1 were removed: their selection goes, later
  // rows move up, and runs that now touch are merged (never needs memory).
  // Answers whether a selected row was removed.
  bool RowsRemoved(int32_t first, int32_t count) noexcept;

 private:
  // Index of the first run whose end (first + count) is greater than `row`.
  int32_t LowerRun(int32_t row) const noexcept;
  bool Reserve(int32_t size) noexcept;
  void Recount() noexcept;

  SelectionRun* runs_ = nullptr;
  int32_t size_ = 0, capacity_ = 0, total_ = 0;
};
