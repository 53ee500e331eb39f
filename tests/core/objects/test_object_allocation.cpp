// Lack of memory in the object model: a refused object, delegate or weak
// slot raises the out-of-memory exception (or reports a failed check where
// nothing can raise), hands out nothing half made and leaks nothing.
#include "core/objects/delegate.h"
#include "core/objects/object.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/plain_class.h"

namespace {

using ObjectSweep = AllocationSweepTest;

void Function() {}

TEST_F(ObjectSweep, DelegatesAreWholeOrAbsent) {
  for (int32_t weak : {0, 1}) {
    Sweep(weak ? "a weak delegate" : "a strong delegate", [&](int32_t n) {
      ClassRegister(&g_plainClass);
      RuntimeObject* target = NewObject(&g_plainClass);
      ASSERT_NE(target, nullptr);
      RaiseCapture raised;
      DelegateRecord* delegate;
      {
        FailingAllocation fail(n);
        delegate = DelegateNew(reinterpret_cast<void*>(&Function),
                               reinterpret_cast<void*>(&Function), target, "(i)i", weak);
      }
      if (delegate) {
        EXPECT_TRUE(DelegateSignatureIs(reinterpret_cast<RuntimeObject*>(delegate), "(i)i"));
      } else {
        ASSERT_EQ(raised.count(), 1u);
        EXPECT_EQ(raised.lastClassName(), "OutOfMemoryException");
      }
      ObjectRelease(reinterpret_cast<RuntimeObject*>(delegate));
      // The target outlives its delegate and dies cleanly afterwards.
      ObjectRelease(target);
    });
  }
}

TEST_F(ObjectSweep, WeakSlotsThatWereTakenAreCleared) {
  Sweep("three weak slots", [&](int32_t n) {
    ClassRegister(&g_plainClass);
    RuntimeObject* target = NewObject(&g_plainClass);
    ASSERT_NE(target, nullptr);
    RuntimeObject* slots[3] = {};
    {
      FailingAllocation fail(n);
      for (RuntimeObject*& slot : slots) WeakRefSet(target, &slot);
    }
    // A slot the target could not register stays null rather than keep a
    // pointer that would dangle.
    ObjectRelease(target);
    for (RuntimeObject* slot : slots) EXPECT_EQ(slot, nullptr);
  });
}

}  // namespace
