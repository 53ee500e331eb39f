// Allocation-failure sweeps: an operation is run again and again with its
// 1st, 2nd, 3rd ... allocation failing, until a run in which no injected
// failure happened (the operation then made all its allocations and
// succeeded). Every run must leave no record, object or heap block behind,
// whatever it returned.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/base/memory.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"
#include "tests/support/harness.h"

// While alive, the nth allocation from its construction fails (and with
// `andLater` every one after it). Construct it right before the operation,
// so that the run's own set-up allocates freely.
class FailingAllocation {
 public:
  explicit FailingAllocation(int32_t n, bool andLater = false) { RtAllocFailNth(n, andLater); }
  ~FailingAllocation() { Stop(); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Ends the injection early (before checking that the structure still
  // works); idempotent. True when the failure happened.
  bool Stop() {
    if (active_) {
      hit_ = RtAllocFailureHit();
      RtAllocFailNth(0);
      active_ = false;
      last_ = hit_;
    }
    return hit_;
  }
  // Whether the most recently stopped injection failed an allocation.
  static bool LastHit() { return last_; }
  static void ForgetLast() { last_ = false; }

 private:
  bool active_ = true, hit_ = false;
  static inline bool last_ = false;
};

// One sweep: the run is a callable taking N (it builds what it needs, makes
// a FailingAllocation(N) for the operation, checks the outcome, and frees
// everything). Failed checks reported during a run are allowed (lack of
// memory may be reported as one); `checksInRun()` says how many there were,
// for runs that must report one.
class AllocationSweepTest : public LeakCheckedTest {
 protected:
  // Returns the number of runs in which an allocation failed. Fails the test
  // when a run leaks, when the sweep reaches `limit` runs, or when the
  // operation never allocates (a sweep that tests nothing).
  int32_t Sweep(const char* what, const std::function<void(int32_t n)>& run,
                int32_t limit = 2000) {
    for (int32_t n = 1; n <= limit; ++n) {
      SCOPED_TRACE(testing::Message() << what << ": allocation " << n << " fails");
      const int32_t strings = StringLiveRecordCount(), texts = TextLiveRecordCount(),
                    objects = ObjectLiveCount(), blocks = RtLiveBlockCount();
      runStartChecks_ = ChecksSinceStart();
      FailingAllocation::ForgetLast();
      run(n);
      RtAllocFailNth(0);
      const size_t checks = ChecksSinceStart() - runStartChecks_;
      ExpectChecks(checks);
      EXPECT_EQ(StringLiveRecordCount(), strings) << "string records";
      EXPECT_EQ(TextLiveRecordCount(), texts) << "text records";
      EXPECT_EQ(ObjectLiveCount(), objects) << "objects";
      EXPECT_EQ(RtLiveBlockCount(), blocks) << "heap blocks";
      if (!FailingAllocation::LastHit()) {
        EXPECT_GT(n, 1) << what << " made no allocation at all";
        return n - 1;
      }
      if (HasFailure()) return n;  // one broken run is enough to read
    }
    ADD_FAILURE() << what << ": still failing after " << limit << " runs";
    return limit;
  }
  size_t checksInRun() const { return ChecksSinceStart() - runStartChecks_; }

 private:
  size_t runStartChecks_ = 0;
};
