// Grapheme-cluster boundaries of UTF-16 units, over character break
// iterators lent from a small process-wide cache, so that cutting, counting
// and searching texts do not each pay for opening an iterator.
#pragma once

#include <unicode/ubrk.h>

#include "core/base/api.h"

// A character break iterator for a locale identifier ("" = root, null = ICU's
// default locale), set over the units. It comes from the cache when one of
// that locale is free, otherwise it is opened for this lease alone; either
// way it goes back (or is closed) when the lease dies. get() is null when no
// iterator could be opened; *status then tells why. The units must outlive
// the lease.
class BreakIteratorLease {
 public:
  BreakIteratorLease(const char* locale, const char16_t* units, int32_t length,
                     UErrorCode* status) noexcept;
  ~BreakIteratorLease();
  BreakIteratorLease(const BreakIteratorLease&) = delete;
  BreakIteratorLease& operator=(const BreakIteratorLease&) = delete;
  UBreakIterator* get() const noexcept { return iterator_; }

 private:
  UBreakIterator* iterator_ = nullptr;
  int slot_ = -1;  // cache slot, -1 for an iterator of this lease alone
};

// A forward walk over the cluster boundaries of `length` units (borrowed for
// the cursor's life). It starts at boundary 0, the start of cluster 0; the
// last boundary is the end of the units. When no break iterator could be
// opened, ok() is false and the cursor never moves (every walk ends at once).
class ClusterCursor {
 public:
  ClusterCursor(const char16_t* units, int32_t length, const char* locale) noexcept;
  ClusterCursor(const ClusterCursor&) = delete;
  ClusterCursor& operator=(const ClusterCursor&) = delete;

  bool ok() const noexcept { return lease_.get() != nullptr; }
  // Clusters before the current boundary, and the boundary's unit offset.
  int32_t index() const noexcept { return index_; }
  int32_t offset() const noexcept { return offset_; }
  bool atEnd() const noexcept { return offset_ >= length_; }

  // One boundary on. False, without moving, at the end.
  bool Next() noexcept;
  // To the boundary that starts cluster k (k = the cluster count: the end).
  // Steps back to boundary 0 first when k lies behind. False when the text
  // has fewer than k clusters; the cursor then stays at the end.
  bool SeekCluster(int32_t k) noexcept;
  // Forward to the first boundary at or after the unit offset (the end when
  // the offset lies past it).
  void AdvanceTo(int32_t unitOffset) noexcept;
  // Back to boundary 0.
  void Rewind() noexcept;

 private:
  UErrorCode status_ = U_ZERO_ERROR;
  BreakIteratorLease lease_;
  int32_t length_;
  int32_t index_ = 0;
  int32_t offset_ = 0;
};

// The unit offset of the boundary `count` clusters before the end of the
// units (0 when the text has count clusters or fewer; *taken then tells how
// many there were). Walks backwards from the end: the work is in proportion
// to `count`, not to the text. -1 when no break iterator could be opened.
int32_t ClusterOffsetFromEnd(const char16_t* units, int32_t length, const char* locale,
                             int32_t count, int32_t* taken) noexcept;
