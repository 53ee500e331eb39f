// Delegates and weak holders.
#include "core/objects/delegate.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// The delegates store these addresses and the tests compare them, but nothing here calls them. The
// second function exists so that two delegates can differ in function alone.
void* const kEntry = reinterpret_cast<void*>(0x1000);
void* const kFunction = reinterpret_cast<void*>(0x2000);
void* const kOtherFunction = reinterpret_cast<void*>(0x3000);

class DelegateTest : public LeakCheckedTest {
 protected:
  // As a fixture member the class outlives the objects that a test body creates from it.
  RuntimeClassBuilder targetClass{"Target"};
};

TEST_F(DelegateTest, NewRequiresEntryAndFunction) {
  // Catches the raises so that control returns to the test, which can then check both the null
  // result and the class of the exception.
  RaiseCapture raises;
  struct Row {
    void* entry;
    void* function;
  } rows[] = {{nullptr, kFunction}, {kEntry, nullptr}, {nullptr, nullptr}};
  for (const Row& row : rows) {
    EXPECT_EQ(DelegateNew(row.entry, row.function, nullptr, "sig", 0), nullptr);
    EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  }
  // One raise for each of the three rows, so a call with both arguments missing raises once, not
  // twice.
  EXPECT_EQ(raises.count(), 3u);
}

TEST_F(DelegateTest, NewFillsTheRecord) {
  RuntimeObject* target = NewObject(targetClass);
  // The flag 0 makes a strong delegate. It holds its own reference to the target, so the test
  // still owes one release for each of the two objects.
  DelegateRecord* d = DelegateNew(kEntry, kFunction, target, "(I)V", 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->header.cls, &DelegateClass);
  EXPECT_EQ(d->header.count, 1);
  EXPECT_EQ(d->header.registration[0], -1);
  EXPECT_EQ(d->entry, kEntry);
  EXPECT_EQ(d->function, kFunction);
  EXPECT_EQ(d->target, target);
  EXPECT_STREQ(d->signature, "(I)V");
  EXPECT_EQ(d->weak, 0);
  ObjectRelease(&d->header);
  ObjectRelease(target);
}

TEST_F(DelegateTest, CastAndSignatureTest) {
  RaiseCapture raises;
  DelegateRecord* d = DelegateNew(kEntry, kFunction, nullptr, "(I)V", 0);
  RuntimeObject* notDelegate = NewObject(targetClass);
  struct Row {
    RuntimeObject* object;
    const char* signature;
    // A null object is why this is kept apart from the raise flag: it gives neither a match nor a
    // raise.
    bool same;
    bool raises;
    const char* why;
  } rows[] = {
      {nullptr, "(I)V", false, false, "null gives null, no raise"},
      {&d->header, "(I)V", true, false, "exact match"},
      {&d->header, "(I)W", false, true, "one byte differs"},
      {&d->header, "(I)", false, true, "a prefix"},
      {&d->header, "(I)VV", false, true, "longer"},
      {notDelegate, "(I)V", false, true, "not a delegate"},
  };
  for (const Row& row : rows) {
    // Without this, raises from earlier rows would be counted against the current one.
    raises.clear();
    RuntimeObject* result = DelegateCast(row.object, row.signature);
    if (row.same) {
      EXPECT_EQ(result, row.object) << row.why;
      // A successful cast returns the same object with one more reference, 1 to 2. Releasing the
      // result brings it back to 1 for the next row.
      EXPECT_EQ(row.object->count, 2) << row.why;
      ObjectRelease(result);
    } else {
      EXPECT_EQ(result, nullptr) << row.why;
    }
    EXPECT_EQ(raises.count(), row.raises ? 1u : 0u) << row.why;
    if (row.raises) {
      EXPECT_EQ(raises.lastClassName(), "TypeMismatchException") << row.why;
    }
    // Runs after the raise count has been read, so that count covers the cast alone. A null object
    // has to answer 0 here.
    EXPECT_EQ(DelegateSignatureIs(row.object, row.signature), RtBool(row.same)) << row.why;
  }
  ObjectRelease(notDelegate);
  ObjectRelease(&d->header);
}

TEST_F(DelegateTest, EqualsComparesFunctionAndTarget) {
  RuntimeObject* t1 = NewObject(targetClass);
  RuntimeObject* t2 = NewObject(targetClass);
  DelegateRecord* a = DelegateNew(kEntry, kFunction, t1, "A", 0);
  // Differs from the first delegate in two ways at once, signature and weakness, and must still
  // compare equal.
  DelegateRecord* sameOtherSig = DelegateNew(kEntry, kFunction, t1, "B", 1);
  DelegateRecord* otherTarget = DelegateNew(kEntry, kFunction, t2, "A", 0);
  DelegateRecord* otherFunction = DelegateNew(kEntry, kOtherFunction, t1, "A", 0);
  struct Row {
    DelegateRecord *x, *y;
    RtBool expected;
    const char* why;
  } rows[] = {
      {nullptr, nullptr, 1, "both null"},
      {a, nullptr, 0, "null and non-null"},
      {nullptr, a, 0, "non-null and null"},
      {a, a, 1, "itself"},
      {a, sameOtherSig, 1, "signatures and weakness are not compared"},
      {a, otherTarget, 0, "other target"},
      {a, otherFunction, 0, "other function"},
  };
  for (const Row& row : rows) EXPECT_EQ(DelegateEquals(row.x, row.y), row.expected) << row.why;
  // The delegates go before the targets, so the weak one cancels its watch while its target is
  // still alive.
  for (DelegateRecord* d : {a, sameOtherSig, otherTarget, otherFunction}) ObjectRelease(&d->header);
  ObjectRelease(t1);
  ObjectRelease(t2);
}

TEST_F(DelegateTest, StrongTargetIsRetainedWeakTargetIsWatched) {
  RuntimeObject* target = NewObject(targetClass);
  DelegateRecord* strong = DelegateNew(kEntry, kFunction, target, "", 0);
  EXPECT_EQ(target->count, 2);
  // Only the low byte of the flag word counts: 0x100 is "strong".
  DelegateRecord* highBitsOnly = DelegateNew(kEntry, kFunction, target, "", 0x100);
  EXPECT_EQ(highBitsOnly->weak, 0);
  EXPECT_EQ(target->count, 3);
  // The reverse case: the low byte is 1, so this is weak whatever the upper bits say.
  DelegateRecord* weak = DelegateNew(kEntry, kFunction, target, "", 0xFFFFFF01);
  EXPECT_NE(weak->weak, 0);
  EXPECT_EQ(target->count, 3) << "the weak form takes no reference";
  // Each strong delegate gives back one reference, 3 to 1, leaving just the test's own.
  ObjectRelease(&strong->header);
  ObjectRelease(&highBitsOnly->header);
  EXPECT_EQ(target->count, 1) << "finalise released the strong references";
  EXPECT_EQ(weak->target, target);
  // This drops the last reference although a delegate still points at the target. The weak
  // delegate is kept alive so that its field can be read afterwards.
  ObjectRelease(target);
  EXPECT_EQ(weak->target, nullptr) << "the weak field goes null when the target dies";
  ObjectRelease(&weak->header);
}

TEST_F(DelegateTest, WeakDelegateDiesBeforeItsTarget) {
  RuntimeObject* target = NewObject(targetClass);
  DelegateRecord* weak = DelegateNew(kEntry, kFunction, target, "", 1);
  // Guards the later check for 0: without it, a delegate that never registered a watch would pass
  // as well.
  ASSERT_NE(target->reserved, 0u) << "the weak delegate watches its target";
  ObjectRelease(&weak->header);  // cancels its watch
  // The target's weak-slot list (headed by its reserved word) is empty
  // again, so the target's death writes into no freed delegate.
  EXPECT_EQ(target->reserved, 0u);
  ObjectRelease(target);
}

TEST_F(DelegateTest, FinaliseOfNullIsAFailedCheck) {
  ExpectChecks(1);
  DelegateFinalise(nullptr);
}

TEST_F(DelegateTest, WeakHolderLife) {
  // Creation and initialisation are separate calls. A holder set up with null watches nothing and
  // reads as null.
  WeakHolderRecord* empty = WeakHolderNew();
  WeakHolderInit(empty, nullptr);
  EXPECT_EQ(WeakHolderValue(empty), nullptr);
  ObjectRelease(&empty->header);  // clean-up has nothing to cancel

  RuntimeObject* target = NewObject(targetClass);
  WeakHolderRecord* holder = WeakHolderNew();
  WeakHolderInit(holder, target);
  // The holder adds no reference of its own, so the count stays at the test's 1.
  EXPECT_EQ(target->count, 1);
  // The second pass shows that reading does not use up the holder. If the value came back without
  // a reference of its own, the release would take the count from 1 to 0 and destroy the target.
  for (int i = 0; i < 2; ++i) {
    RuntimeObject* value = WeakHolderValue(holder);
    EXPECT_EQ(value, target);
    EXPECT_EQ(target->count, 2) << "each value is one reference for the caller";
    ObjectRelease(value);
  }
  ObjectRelease(target);
  EXPECT_EQ(WeakHolderValue(holder), nullptr) << "the target died";
  ObjectRelease(&holder->header);

  // A holder that dies first leaves nothing behind in its live target.
  RuntimeObject* survivor = NewObject(targetClass);
  WeakHolderRecord* shortLived = WeakHolderNew();
  WeakHolderInit(shortLived, survivor);
  // The order is the point: a watch left behind would make the survivor's death write into the
  // freed holder.
  ObjectRelease(&shortLived->header);
  ObjectRelease(survivor);

  // An immortal target is given back with its count left at 0.
  RuntimeObject immortal = {0, targetClass, nullptr, 0, {-1, -1}};
  WeakHolderRecord* h = WeakHolderNew();
  WeakHolderInit(h, &immortal);
  EXPECT_EQ(WeakHolderValue(h), &immortal);
  EXPECT_EQ(immortal.count, 0);
  // The holder must go first, because its clean-up takes it off the watch list of an object that
  // lives on this stack frame.
  ObjectRelease(&h->header);
  EXPECT_EQ(immortal.reserved, 0u) << "its watch list is empty again";
}

}  // namespace
