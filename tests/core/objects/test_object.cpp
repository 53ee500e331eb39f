// Run-time objects: counting, creation with private data and event slots,
// destruction, type tests, weak slots, raw allocation and the class list.
#include <cstring>
#include <vector>

#include "core/objects/class_descriptor.h"
#include "core/exceptions/exception_classes.h"
#include "core/objects/object.h"
#include "core/exceptions/raise.h"
#include "core/base/memory.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// The construct and destruct callbacks are plain functions with no link to the running test, so
// they report through this global record.
struct Counters {
  int constructs = 0, destructs = 0;
  RuntimeObject* lastObject = nullptr;
  void* lastData = nullptr;
};
Counters g_counters;

// Writes 8 bytes, so a class whose objects are built through it needs at least 8 bytes of private
// data. The raw allocation test gives 0 and relies on construct not being run.
void CountingConstruct(void* data, RuntimeObject* object) {
  ++g_counters.constructs;
  g_counters.lastObject = object;
  g_counters.lastData = data;
  std::memset(data, 0xAB, 8);
}
// Compares against the latest construct call only, so a test using it must not have two such
// objects alive at once.
void CountingDestruct(void* data, RuntimeObject* object) {
  ++g_counters.destructs;
  EXPECT_EQ(object->count, 0) << "clean-up runs after the last release";
  EXPECT_EQ(data, g_counters.lastData) << "clean-up sees the private data construct built";
}
const ClassDescriptorOperations kCounting = {&CountingConstruct, &CountingDestruct};

class ObjectTest : public LeakCheckedTest {
 protected:
  // The counters are global and would otherwise carry over from the test before.
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_counters = {};
  }
};

TEST_F(ObjectTest, RetainAndReleaseTable) {
  RuntimeClassBuilder cls("Counted");
  ClassDescriptor d = {&kCounting, nullptr, 8, 4, "Counted", nullptr, 0, nullptr, nullptr};
  cls.Descriptor(&d);
  // Class and descriptor refer to each other: the builder was given the descriptor above, and this
  // sets the way back. Both links are in place before the first object is made.
  d.linkedClass = cls;

  ObjectRetain(nullptr);  // null: nothing happens
  ObjectRelease(nullptr);

  struct Row {
    int32_t count;
    bool retain;
    // A value of -1 marks a row that destroys its object. The count must not be read afterwards,
    // so that row is judged by its destruct count alone.
    int32_t expected;
    int destructs;
    const char* why;
  } rows[] = {
      {0, true, 0, 0, "immortal stays 0 on retain"},
      {0, false, 0, 0, "immortal stays 0 on release"},
      {2, false, 1, 0, "2 goes to 1"},
      {1, true, 2, 0, "1 goes to 2"},
      {1, false, -1, 1, "1 destroys, finaliser once"},
  };
  for (const Row& row : rows) {
    g_counters = {};
    RuntimeObject* o = NewObject(cls);
    ASSERT_NE(o, nullptr);
    // Kept so that the count can be put back after the row has forced its own value. With the
    // forced 0 left in place, the last release would do nothing and the object would leak.
    const int32_t original = o->count;
    o->count = row.count;
    if (row.retain) ObjectRetain(o);
    else ObjectRelease(o);
    // Read before the tidying release below, so it counts only what the tested call did.
    EXPECT_EQ(g_counters.destructs, row.destructs) << row.why;
    if (row.expected >= 0) {
      EXPECT_EQ(o->count, row.expected) << row.why;
      o->count = original;
      ObjectRelease(o);
    }
  }
}

TEST_F(ObjectTest, NewObjectFillsHeaderZeroesFieldsAndBuildsPrivateData) {
  RuntimeClassBuilder cls("Widget");
  // The size includes the header: 40 less 24 leaves 16 bytes of fields, which the zero check
  // further down walks through.
  cls.Size(40).Event("Opened", reinterpret_cast<void*>(0x1234)).Event("Closed");
  ClassDescriptor d = {&kCounting, nullptr, 16, 8, "Widget", nullptr, 0, nullptr, nullptr};
  cls.Descriptor(&d);
  d.linkedClass = cls;

  RuntimeObject* o = NewObject(cls);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->reserved, 0u);
  EXPECT_EQ(o->cls, cls.Build());
  EXPECT_EQ(o->count, 1);
  EXPECT_EQ(o->registration[0], -1);
  EXPECT_EQ(o->registration[1], -1);
  const auto* fields = reinterpret_cast<const uint8_t*>(o) + sizeof(RuntimeObject);
  for (int i = 0; i < 40 - 24; ++i) ASSERT_EQ(fields[i], 0) << "field byte " << i;
  // The object's own slot table starts as a copy of the class's.
  ASSERT_NE(o->eventSlots, nullptr);
  // With separate tables, a handler set on one object does not change its class.
  EXPECT_NE(o->eventSlots, cls->eventSlots);
  EXPECT_EQ(o->eventSlots[0].handler, reinterpret_cast<void*>(0x1234));
  EXPECT_STREQ(o->eventSlots[1].name, "Closed");
  EXPECT_EQ(g_counters.constructs, 1);
  // The address given to construct and the one computed from descriptor and object must agree,
  // because the two are used interchangeably for the same private data.
  EXPECT_EQ(g_counters.lastData, ClassPrivateData(&d, o));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_counters.lastData) % 8, 0u);
  ObjectRelease(o);
  EXPECT_EQ(g_counters.destructs, 1);
}

TEST_F(ObjectTest, SubclassWithoutDescriptorUsesTheNearestAncestorsOperations) {
  RuntimeClassBuilder base("NativeBase");
  ClassDescriptor d = {&kCounting, nullptr, 8, 4, "NativeBase", nullptr, 0, nullptr, nullptr};
  base.Descriptor(&d);
  d.linkedClass = base;
  RuntimeClassBuilder child("UserChild", &base);
  // Private data follows the object's full size, not the base's. With 36 bytes it starts at offset
  // 36, already a multiple of 4, so no padding is added.
  child.Size(36);  // the child's own fields push the private data further

  RuntimeObject* o = NewObject(child);
  EXPECT_EQ(g_counters.constructs, 1);
  EXPECT_EQ(g_counters.lastData, reinterpret_cast<uint8_t*>(o) + 36);
  // Only the base's descriptor is passed in, so the lookup has to take the size from the object's
  // own class to arrive at 36.
  EXPECT_EQ(ClassPrivateData(&d, o), g_counters.lastData);
  ObjectRelease(o);
  EXPECT_EQ(g_counters.destructs, 1);
}

TEST_F(ObjectTest, ObjectIsAFollowsParentsAndInterfaces) {
  RuntimeClassBuilder iface("Listener");
  RuntimeClassBuilder other("OtherInterface");
  RuntimeClassBuilder parent("Parent");
  parent.Implements(iface);
  // The child does not name the interface itself. To find it, the type test has to climb to the
  // parent and look at that class's interfaces.
  RuntimeClassBuilder child("Child", &parent);
  RuntimeClassBuilder unrelated("Unrelated");
  RuntimeObject* o = NewObject(child);
  struct Row {
    RuntimeClass* cls;
    RtBool expected;
    const char* why;
  } rows[] = {
      {child, 1, "its own class"},
      {parent, 1, "its parent"},
      {iface, 1, "an interface its parent implements"},
      {other, 0, "an interface nobody implements"},
      {unrelated, 0, "an unrelated class"},
      {nullptr, 0, "no class"},
  };
  for (const Row& row : rows) EXPECT_EQ(ObjectIsA(o, row.cls), row.expected) << row.why;
  EXPECT_EQ(ObjectIsA(nullptr, child), 0);
  RuntimeObject* p = NewObject(parent);
  EXPECT_EQ(ObjectIsA(p, child), 0) << "a parent is not an instance of its child";
  ObjectRelease(p);
  ObjectRelease(o);
}

TEST_F(ObjectTest, WeakSlotsReadNullAfterTheTargetDies) {
  RuntimeClassBuilder cls("Target");
  RuntimeObject* target = NewObject(cls);
  // An unusable address on purpose: setting the slot must overwrite the old content without
  // following it.
  RuntimeObject* a = reinterpret_cast<RuntimeObject*>(1);
  RuntimeObject* b = nullptr;
  RuntimeObject* cancelled = nullptr;
  WeakRefSet(target, &a);
  WeakRefSet(target, &b);
  WeakRefSet(target, &cancelled);
  EXPECT_EQ(a, target);
  EXPECT_EQ(target->count, 1) << "a weak slot counts no reference";
  WeakRefClear(target, &cancelled);
  EXPECT_EQ(cancelled, nullptr);
  RuntimeObject* stillHere = target;
  // Putting the address back makes a stray write visible. If the slot were still on the target's
  // watch list, it would turn null when the target dies.
  cancelled = stillHere;  // a cancelled slot is not touched when the target dies
  ObjectRelease(target);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  // Compares addresses only; the object behind them is already gone.
  EXPECT_EQ(cancelled, stillHere);

  RuntimeObject* slot = reinterpret_cast<RuntimeObject*>(1);
  WeakRefSet(nullptr, &slot);
  EXPECT_EQ(slot, nullptr) << "a null target leaves the slot null";
}

TEST_F(ObjectTest, WeakRefClearOfAnUnwatchedSlotIsAFailedCheck) {
  RuntimeClassBuilder cls("Target");
  RuntimeObject* target = NewObject(cls);
  // The slot holds the right address but was never put on the watch list. Clearing goes by the
  // list, not by the content, so this counts as a failed check.
  RuntimeObject* slot = target;
  ExpectChecks(1);
  WeakRefClear(target, &slot);
  ObjectRelease(target);
}

TEST_F(ObjectTest, RawAllocationIsDestroyedThroughTheClassCleanUp) {
  RuntimeClassBuilder cls("RawThing");
  cls.Size(32);
  // No private data is asked for, and construct is not run for a raw object, so its 8-byte write
  // cannot happen.
  ClassDescriptor d = {&kCounting, nullptr, 0, 4, "RawThing", nullptr, 0, nullptr, nullptr};
  cls.Descriptor(&d);
  d.linkedClass = cls;
  const int32_t live = ObjectLiveCount();
  // The size is passed separately and matches the 32 set on the class. The memory counts as a live
  // object at once, before its header is filled in.
  auto* o = static_cast<RuntimeObject*>(ObjectAllocateRaw(cls, 32));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(ObjectLiveCount(), live + 1);
  *o = {0, cls, nullptr, 1, {-1, -1}};
  EXPECT_EQ(ObjectRegister(o), o);
  EXPECT_EQ(g_counters.constructs, 0) << "raw objects are built by their maker";
  // Construct normally records this address for the check in destruct. Here it is set by hand:
  // private data begins right after the object's 32 bytes.
  g_counters.lastData = reinterpret_cast<uint8_t*>(o) + 32;
  ObjectRelease(o);
  EXPECT_EQ(g_counters.destructs, 1);
  EXPECT_EQ(ObjectLiveCount(), live);
}

TEST_F(ObjectTest, OutOfMemoryRaisesAndGivesAnImmortalStandIn) {
  RaiseCapture raises;
  RuntimeClassBuilder cls("Big");
  cls.Size(64);
  // 0 makes the very next object allocation fail. The later call with -1 switches this off before
  // any result is checked.
  ObjectAllocationFailAfter(0);
  RuntimeObject* o = NewObject(cls);
  ObjectAllocationFailAfter(-1);
  ASSERT_NE(o, nullptr) << "callers never see null";
  EXPECT_EQ(o->cls, cls.Build());
  EXPECT_EQ(o->count, 0);
  ObjectRetain(o);
  ObjectRelease(o);
  EXPECT_EQ(o->count, 0);
  ASSERT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "OutOfMemoryException");

  // A class larger than the stand-in gives null, still after the raise.
  RuntimeClassBuilder huge("Huge");
  huge.Size(0x7FFFFFF0u);
  EXPECT_EQ(NewObject(huge), nullptr);
  EXPECT_EQ(raises.count(), 2u);
}

TEST_F(ObjectTest, NewObjectOfNullIsAFailedCheck) {
  ExpectChecks(1);
  EXPECT_EQ(NewObject(nullptr), nullptr);
}

TEST_F(ObjectTest, HolderReleaseAndOutPointerStore) {
  RuntimeClassBuilder cls("Held");
  RuntimeObject* o = NewObject(cls);
  // Raises the count to 2, one for the variable and one for the holder, so the holder's release
  // can be seen without destroying the object.
  ObjectRetain(o);
  RuntimeObject* holder = o;
  ObjectHolderRelease(&holder);
  EXPECT_EQ(o->count, 1);
  RuntimeObject* empty = nullptr;
  // Nothing to release in either case: first a holder that contains null, then no holder at all.
  ObjectHolderRelease(&empty);
  ObjectHolderRelease(nullptr);
  void* out = nullptr;
  EXPECT_EQ(OutPointerStore(&out, o), &out);
  EXPECT_EQ(out, o);
  ObjectRelease(o);
}

TEST_F(ObjectTest, ClassRegisterPutsClassesOnTheListOnce) {
  RuntimeClassBuilder a("RegisteredA"), b("RegisteredB");
  ClassRegister(a);
  ClassRegister(b);
  ClassRegister(a);  // again: stays where it is
  // New classes go to the front, so b comes before a. Registering a once more must not move it
  // forward or link it twice.
  EXPECT_EQ(ClassListHead(), b.Build());
  EXPECT_EQ(b->next, a.Build());
  int seen = 0;
  for (RuntimeClass* c = ClassListHead(); c; c = c->next) seen += c == a.Build();
  EXPECT_EQ(seen, 1);
  // The library's built-in classes are on the list from the start.
  EXPECT_TRUE(ClassListContains(&NilObjectExceptionClass));
  // The classes belong to local builders, so they have to leave the list before those go out of
  // scope.
  ClassListRemove(b);
  ClassListRemove(a);
  EXPECT_FALSE(ClassListContains(a));
}

// Membership as the list itself tells it.
bool OnTheList(const RuntimeClass* cls) {
  for (RuntimeClass* c = ClassListHead(); c; c = c->next)
    if (c == cls) return true;
  return false;
}

TEST_F(ObjectTest, ClassListMembershipFollowsPushesAndRemovals) {
  // Enough classes for the membership set to grow several times, the first
  // 64 of them 16 KiB apart so that their addresses share one probe run at
  // any table size up to 2048; removals then leave holes inside that run.
  constexpr size_t kColliding = 64, kPacked = 600, kStride = 16384;
  // 64 strides of 16384 bytes take 1 MiB, followed by the 600 packed classes. The extra 16 bytes
  // cover the rounding on the next line.
  std::vector<uint8_t> storage(kColliding * kStride + kPacked * sizeof(RuntimeClass) + 16);
  // Rounds up to a multiple of 16: an address ending in 0x08 becomes 0x17 after adding 15 and 0x10
  // after masking. At most 15 bytes are lost.
  uint8_t* base = reinterpret_cast<uint8_t*>((uintptr_t(storage.data()) + 15) & ~uintptr_t(15));
  std::vector<RuntimeClass*> classes;
  for (size_t i = 0; i < kColliding; ++i)
    classes.push_back(reinterpret_cast<RuntimeClass*>(base + i * kStride));
  for (size_t i = 0; i < kPacked; ++i)
    classes.push_back(
        reinterpret_cast<RuntimeClass*>(base + kColliding * kStride + i * sizeof(RuntimeClass)));
  struct Case {
    const char* what;
    int failFrom;  // allocation that starts failing while pushing (0: none)
  } cases[] = {{"with memory", 0}, {"memory short while the set grows", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Wipes the links of the previous case. That is possible because the previous case ended with
    // all of these classes off the list.
    for (RuntimeClass* c : classes) std::memset(static_cast<void*>(c), 0, sizeof(RuntimeClass));
    if (k.failFrom) RtAllocFailNth(k.failFrom, true);
    for (RuntimeClass* c : classes) {
      ClassRegister(c);
      ClassRegister(c);  // again: still once on the list
    }
    // Ends the forced failure before the checks, so only the registrations run short of memory.
    RtAllocFailNth(0);
    size_t count = 0;
    for (RuntimeClass* c = ClassListHead(); c; c = c->next)
      count += uintptr_t(c) >= uintptr_t(base) && uintptr_t(c) < uintptr_t(base) + storage.size();
    // The total is 64 + 600 = 664. Double registration must not raise it, and failed growth of the
    // set must not lower it.
    EXPECT_EQ(count, classes.size());
    // Removes every third class, then every second, then all. Index 6, for example, comes up in
    // each pass, so removing a class that is already off the list must do no harm.
    for (size_t step : {3u, 2u, 1u}) {
      for (size_t i = 0; i < classes.size(); i += step) ClassListRemove(classes[i]);
      for (size_t i = 0; i < classes.size(); ++i)
        ASSERT_EQ(ClassListContains(classes[i]), OnTheList(classes[i])) << "class " << i;
      // A removed class can come back.
      ClassListPush(classes[0]);
      EXPECT_TRUE(ClassListContains(classes[0]));
      EXPECT_TRUE(OnTheList(classes[0]));
      ClassListRemove(classes[0]);
    }
    for (RuntimeClass* c : classes) EXPECT_FALSE(ClassListContains(c));
    // A built-in class shares the list and the set with the test's classes and has to survive all
    // the removals.
    EXPECT_TRUE(ClassListContains(&NilObjectExceptionClass));
  }
}

}  // namespace
