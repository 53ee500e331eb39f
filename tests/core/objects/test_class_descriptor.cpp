// Class descriptors: the link pass, event resolution, private data and
// instances made from descriptors.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/objects/class_descriptor.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "core/base/memory.h"

namespace {

// Tests descriptors, which tie a runtime class, found by name, to private data and event slots.
// Many tests build classes and descriptors on the stack and either chain them into lists for
// ClassDescriptorsLinkLists or set the two pointers between class and descriptor by hand, which
// isolates the private-data code from linking. Tests on the process-wide descriptor list use
// static descriptors instead, since nothing removes an entry from it; they take their classes off
// the class list before the builders go out of scope. Expected failures are counted as checks.
ClassDescriptor MakeDescriptor(const char* name, ClassDescriptor* parent = nullptr,
                               uint32_t size = 8, uint32_t alignment = 4) {
  return {nullptr, parent, size, alignment, name, nullptr, 0, nullptr, nullptr};
}

// Links records given in list order through their `next` words.
RuntimeClass* ChainClasses(std::vector<RuntimeClass*> classes) {
  // Every `next` word is overwritten and the last one set to null, so whatever a record pointed to
  // before does not matter.
  for (size_t i = 0; i < classes.size(); ++i)
    classes[i]->next = i + 1 < classes.size() ? classes[i + 1] : nullptr;
  return classes.empty() ? nullptr : classes[0];
}
// The first element becomes the head, the place a push gives to the newest descriptor. Tests about
// duplicates therefore list the newest first.
ClassDescriptor* ChainDescriptors(std::vector<ClassDescriptor*> descriptors) {
  for (size_t i = 0; i < descriptors.size(); ++i)
    descriptors[i]->next = i + 1 < descriptors.size() ? descriptors[i + 1] : nullptr;
  return descriptors.empty() ? nullptr : descriptors[0];
}

class ClassDescriptorTest : public LeakCheckedTest {};

TEST_F(ClassDescriptorTest, LinkMatchesByExactNameAndResolvesEvents) {
  RuntimeClassBuilder window("Window");
  // Slots are numbered from 1 in the order the events are added: Opened is 1, Closed is 2. That
  // leaves 0 free to mean unresolved.
  window.Event("Opened").Event("Closed");
  RuntimeClassBuilder other("window");  // differs in case only
  EventIndexPair pairs[] = {{"Closed", 0}, {"Opened", 0}, {"Missing", 0}};
  ClassDescriptor d = MakeDescriptor("Window");
  d.pairs = pairs;
  d.pairCount = 3;
  ClassDescriptor unmatched = MakeDescriptor("Nothing");
  EventIndexPair unmatchedPairs[] = {{"Opened", 0}};
  unmatched.pairs = unmatchedPairs;
  unmatched.pairCount = 1;

  // The near-miss class "window" and the unmatched descriptor both stand first in their lists, so
  // a match that ignored case, or a pass that stopped at the first failure, would be caught.
  ClassDescriptorsLinkLists(ChainClasses({other, window}), ChainDescriptors({&unmatched, &d}),
                            nullptr);
  EXPECT_EQ(d.linkedClass, window.Build());
  EXPECT_EQ(window->descriptor, &d);
  EXPECT_EQ(other->descriptor, nullptr);
  EXPECT_EQ(pairs[0].slot, 2) << "names resolve in any order";
  EXPECT_EQ(pairs[1].slot, 1);
  EXPECT_EQ(pairs[2].slot, 0) << "a missing name stays unresolved";
  EXPECT_EQ(unmatched.linkedClass, nullptr);
  EXPECT_EQ(unmatchedPairs[0].slot, 0) << "pairs of an unlinked descriptor stay 0";
}

TEST_F(ClassDescriptorTest, LinkScenarioChecks) {
  struct Scenario {
    const char* why;
    size_t checks;
    // A plain function pointer takes only lambdas without captures, so each scenario builds its
    // own classes and descriptors and shares none with the next.
    void (*run)();
  } scenarios[] = {
      {"two descriptors of one name: the one pushed last wins", 1,
       [] {
         RuntimeClassBuilder cls("Doc");
         ClassDescriptor older = MakeDescriptor("Doc"), newer = MakeDescriptor("Doc");
         ClassDescriptorsLinkLists(ChainClasses({cls}), ChainDescriptors({&newer, &older}),
                                   nullptr);
         EXPECT_EQ(newer.linkedClass, cls.Build());
         EXPECT_EQ(older.linkedClass, nullptr);
         // The holder starts as a non-null value to prove that a refused ClassNewInstance writes
         // null into it.
         RuntimeObject* holder = reinterpret_cast<RuntimeObject*>(1);
         EXPECT_EQ(ClassNewInstance(&older, &holder), &holder);  // the one check
         EXPECT_EQ(holder, nullptr);
       }},
      {"a class marked not linkable is reported and still linked", 1,
       [] {
         RuntimeClassBuilder cls("Sealed");
         cls.Flags(kClassFlagNotLinkable);
         ClassDescriptor d = MakeDescriptor("Sealed");
         ClassDescriptorsLinkLists(ChainClasses({cls}), ChainDescriptors({&d}), nullptr);
         EXPECT_EQ(d.linkedClass, cls.Build());
         EXPECT_EQ(cls->descriptor, &d);
       }},
      {"a class already linked is reported and its descriptor replaced", 1,
       [] {
         ClassDescriptor earlier = MakeDescriptor("Linked"), d = MakeDescriptor("Linked");
         RuntimeClassBuilder cls("Linked");
         // Setting the descriptor by hand puts the class in the state of one that was linked
         // before.
         cls.Descriptor(&earlier);
         ClassDescriptorsLinkLists(ChainClasses({cls}), ChainDescriptors({&d}), nullptr);
         EXPECT_EQ(cls->descriptor, &d);
       }},
      {"second-list records: a linkable class is reported, both are linked", 1,
       [] {
         RuntimeClassBuilder sealed("SealedRef"), open("OpenRef");
         sealed.Flags(kClassFlagNotLinkable);
         // Built from the tail, because r1 needs the address of r2 for its `next` word.
         ClassLinkRecord r2 = {nullptr, nullptr, "OpenRef"};
         ClassLinkRecord r1 = {&r2, nullptr, "SealedRef"};
         // The rule is the reverse of the one for descriptors: here the class marked not linkable
         // passes quietly and the ordinary one causes the check.
         ClassDescriptorsLinkLists(ChainClasses({sealed, open}), nullptr, &r1);
         EXPECT_EQ(r1.linkedClass, sealed.Build());
         EXPECT_EQ(r2.linkedClass, open.Build());
       }},
      {"a parent descriptor not linked to an ancestor is reported", 1,
       [] {
         RuntimeClassBuilder base("Base"), stranger("Stranger");
         RuntimeClassBuilder child("Derived", &base);
         // The parent descriptor links to Stranger, which is no ancestor of Derived. Both
         // descriptors keep the default size 8 and alignment 4, so no size or alignment check adds
         // to the count.
         ClassDescriptor pd = MakeDescriptor("Stranger");
         ClassDescriptor cd = MakeDescriptor("Derived", &pd);
         ClassDescriptorsLinkLists(ChainClasses({base, stranger, child}),
                                   ChainDescriptors({&cd, &pd}), nullptr);
         EXPECT_EQ(cd.linkedClass, child.Build());
       }},
      {"a parent descriptor linked to the parent class is fine", 0,
       [] {
         RuntimeClassBuilder base("Base");
         RuntimeClassBuilder child("Derived", &base);
         ClassDescriptor pd = MakeDescriptor("Base");
         // 16 and 8 are not below the parent's 8 and 4, so nothing is reported.
         ClassDescriptor cd = MakeDescriptor("Derived", &pd, 16, 8);
         ClassDescriptorsLinkLists(ChainClasses({base, child}), ChainDescriptors({&cd, &pd}),
                                   nullptr);
       }},
      {"private size and alignment below an ancestor's are both reported", 2,
       [] {
         RuntimeClassBuilder base("Base");
         RuntimeClassBuilder child("Derived", &base);
         ClassDescriptor pd = MakeDescriptor("Base", nullptr, 16, 8);
         // Size 8 is below 16 and alignment 4 is below 8; each comparison reports by itself, hence
         // two checks.
         ClassDescriptor cd = MakeDescriptor("Derived", &pd, 8, 4);
         ClassDescriptorsLinkLists(ChainClasses({base, child}), ChainDescriptors({&cd, &pd}),
                                   nullptr);
       }},
  };
  for (const Scenario& s : scenarios) {
    // The difference isolates this scenario from the checks of those before it.
    const size_t before = ChecksSinceStart();
    s.run();
    EXPECT_EQ(ChecksSinceStart() - before, s.checks) << s.why;
    ExpectChecks(s.checks);
  }
}

TEST_F(ClassDescriptorTest, ResolveEventsSeesOnlyTheClassesOwnSlots) {
  RuntimeClassBuilder parent("Parent");
  parent.Event("Inherited");
  RuntimeClassBuilder child("Child", &parent);
  // A child's slots continue after its parent's: Inherited is 1 in the parent, so Own becomes 2
  // and the second Inherited 3.
  child.Event("Own").Event("Inherited");  // a second slot of the same name
  // Absent starts at 5 rather than 0, so the test can tell an index left alone from one reset to
  // 0.
  EventIndexPair pairs[] = {{"Own", 0}, {"Inherited", 0}, {"Absent", 5}};
  ClassDescriptorResolveEvents(child, pairs, 3);
  EXPECT_EQ(pairs[0].slot, 2);
  EXPECT_EQ(pairs[1].slot, 3) << "the child's own slot, not the parent's slot 1";
  EXPECT_EQ(pairs[2].slot, 5) << "a name not found keeps its old index";

  EventIndexPair onlyParent[] = {{"Inherited", 0}};
  RuntimeClassBuilder plainChild("PlainChild", &parent);
  ClassDescriptorResolveEvents(plainChild, onlyParent, 1);
  EXPECT_EQ(onlyParent[0].slot, 0) << "an inherited slot does not resolve";

  ExpectChecks(1);
  // A null class is reported with one check, whatever pairs come with it.
  ClassDescriptorResolveEvents(nullptr, pairs, 3);
}

TEST_F(ClassDescriptorTest, PrivateDataAddressTable) {
  const uint32_t sizes[] = {24, 30, 40};
  const uint32_t alignments[] = {4, 8, 16};
  for (uint32_t size : sizes) {
    for (uint32_t alignment : alignments) {
      RuntimeClassBuilder cls("Native");
      cls.Size(size);
      ClassDescriptor d = MakeDescriptor("Native", nullptr, 12, alignment);
      // The class gets its descriptor before NewObject runs: the object's block includes the
      // private data, and NewObject is given nothing but the class to learn its size from.
      cls.Descriptor(&d);
      d.linkedClass = cls;
      RuntimeObject* o = NewObject(cls);
      // The address is rounded up, not the offset. With an object at 0x1000, size 30 and alignment
      // 8, the fields end at 0x101E and the data begins at (0x101E + 7) & ~7 = 0x1020.
      const uintptr_t base = reinterpret_cast<uintptr_t>(o) + size;
      const uintptr_t expected = (base + alignment - 1) & ~uintptr_t(alignment - 1);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(ClassPrivateData(&d, o)), expected)
          << "size " << size << " alignment " << alignment;
      EXPECT_EQ(ClassPrivateDataAlt(&d, o), ClassPrivateData(&d, o));
      // The private data lies inside the object's block: writing it is safe.
      std::memset(ClassPrivateData(&d, o), 0x5A, 12);
      ObjectRelease(o);
    }
  }
}

// The block is sized for the private data with the same reading of the
// alignment as the one that finds the data: an alignment the block cannot
// spare room for must not send the data past the block's end.
TEST_F(ClassDescriptorTest, PrivateDataLiesInsideTheBlockTable) {
  struct Row {
    // readAs is the alignment the code is expected to use in place of the one the descriptor asks
    // for.
    uint32_t size, privateSize, alignment, readAs;
    const char* why;
  } rows[] = {
      {24, 16, 8192, 4, "above 4096: read as 4"},
      {26, 16, 8192, 4, "above 4096 after fields that end unaligned"},
      {26, 16, 65536, 4, "far above 4096"},
      {26, 16, 4096, 4096, "4096 is still honoured"},
      {26, 16, 12, 4, "not a power of two: read as 4"},
      {24, 16, 24, 4, "not a power of two, fields a multiple of 4"},
  };
  for (const Row& row : rows) {
    RuntimeClassBuilder cls("Native");
    cls.Size(row.size);
    ClassDescriptor d = MakeDescriptor("Native", nullptr, row.privateSize, row.alignment);
    cls.Descriptor(&d);
    d.linkedClass = cls;
    for (int i = 0; i < 4; ++i) {  // several blocks: several start addresses
      RuntimeObject* o = NewObject(cls);
      ASSERT_NE(o, nullptr) << row.why;
      auto* data = static_cast<uint8_t*>(ClassPrivateData(&d, o));
      const uintptr_t fieldsEnd = reinterpret_cast<uintptr_t>(o) + row.size;
      // Masking with alignment - 1 rounds correctly for powers of two only. For 12 the mask would
      // clear bits 0, 1 and 3 but keep bit 2, so such a value is read as 4.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(data), (fieldsEnd + row.readAs - 1) &
                                                       ~uintptr_t(row.readAs - 1))
          << row.why;
      // The word just before an object holds the start of its heap block, the pointer _msize
      // needs.
      auto* block = static_cast<uint8_t*>(reinterpret_cast<void**>(o)[-1]);
      // The end of the private data may touch the end of the block but not pass it.
      EXPECT_LE(data + row.privateSize, block + _msize(block)) << row.why;
      ObjectRelease(o);
    }
  }
}

TEST_F(ClassDescriptorTest, PrivateDataIsTheSameForEveryDescriptorOfTheChain) {
  struct Row {
    uint32_t size, parentAlignment, childAlignment;
  } rows[] = {{40, 4, 16}, {28, 4, 8}, {36, 8, 16}, {24, 4, 64}};
  for (const Row& row : rows) {
    RuntimeClassBuilder base("Base");
    RuntimeClassBuilder child("Derived", &base);
    // Only the child's size is set; the private data of either descriptor starts after the fields
    // of the object's real class.
    child.Size(row.size);
    ClassDescriptor pd = MakeDescriptor("Base", nullptr, 8, row.parentAlignment);
    ClassDescriptor cd = MakeDescriptor("Derived", &pd, 32, row.childAlignment);
    base.Descriptor(&pd);
    child.Descriptor(&cd);
    pd.linkedClass = base;
    cd.linkedClass = child;
    // The start address decides whether the alignments disagree. In the row 28, 4, 8 an object at
    // 0x1000 ends its fields at 0x101C: alignment 4 would stay there, alignment 8 moves to 0x1020.
    // An object at 0x1004 would give 0x1020 for both and hide a parent lookup that used its own
    // alignment.
    for (int i = 0; i < 4; ++i) {  // several blocks: several start addresses
      RuntimeObject* o = NewObject(child);
      EXPECT_EQ(ClassPrivateData(&pd, o), ClassPrivateData(&cd, o))
          << "the parent's part must lie where the derived data begins; size " << row.size
          << ", alignments " << row.parentAlignment << "/" << row.childAlignment;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(ClassPrivateData(&cd, o)) % row.childAlignment, 0u);
      ObjectRelease(o);
    }
  }
}

TEST_F(ClassDescriptorTest, PrivateDataRefusals) {
  RuntimeClassBuilder cls("Native"), unrelated("Unrelated");
  ClassDescriptor d = MakeDescriptor("Native");
  cls.Descriptor(&d);
  d.linkedClass = cls;
  ClassDescriptor unlinked = MakeDescriptor("Unlinked");
  RuntimeObject* o = NewObject(cls);
  // An object of a class that neither is nor derives from the one linked to d.
  RuntimeObject* stranger = NewObject(unrelated);
  // A null object, an unlinked descriptor and an object of a foreign class each cost one check and
  // return null.
  ExpectChecks(3);
  EXPECT_EQ(ClassPrivateData(&d, nullptr), nullptr);
  EXPECT_EQ(ClassPrivateData(&unlinked, o), nullptr);
  EXPECT_EQ(ClassPrivateData(&d, stranger), nullptr);
  ObjectRelease(o);
  ObjectRelease(stranger);
}

TEST_F(ClassDescriptorTest, AlignmentZeroIsReadAsOne) {
  RuntimeClassBuilder cls("Native");
  cls.Size(30);
  // Put straight into the rounding formula, an alignment of 0 would produce a mask that clears the
  // low 32 bits of the address. Read as 1, it leaves the address where the fields end.
  ClassDescriptor d = MakeDescriptor("Native", nullptr, 0, 0);
  cls.Descriptor(&d);
  d.linkedClass = cls;
  RuntimeObject* o = NewObject(cls);
  ExpectChecks(1);  // object + 30 is not 4-byte aligned: reported, still returned
  EXPECT_EQ(ClassPrivateData(&d, o), reinterpret_cast<uint8_t*>(o) + 30);
  ObjectRelease(o);
}

TEST_F(ClassDescriptorTest, ConstructZeroesAndPushes) {
  // Static: the start-up list has no removal and outlives the test.
  static ClassDescriptor d;
  // The filler makes every field non-zero, so the zeros expected below must have been written by
  // ClassDescriptorConstruct.
  std::memset(&d, 0x7F, sizeof d);
  // Taken before the push: the new entry has to point at the old head, or the rest of the list
  // would be lost.
  ClassDescriptor* head = ClassDescriptorListHead();
  EXPECT_EQ(ClassDescriptorConstruct(&d), &d);
  EXPECT_EQ(ClassDescriptorListHead(), &d);
  EXPECT_EQ(d.next, head);
  EXPECT_EQ(d.operations, nullptr);
  EXPECT_EQ(d.parent, nullptr);
  EXPECT_EQ(d.privateSize, 0u);
  EXPECT_EQ(d.name, nullptr);
  EXPECT_EQ(d.linkedClass, nullptr);
}

TEST_F(ClassDescriptorTest, LinkRunsOnceAndLinksLateClasses) {
  RuntimeClassBuilder early("LateLinkEarly"), late("LateLinkLate"), missed("LateLinkMissed");
  static ClassDescriptor earlyDescriptor = MakeDescriptor("LateLinkEarly");
  static ClassDescriptor lateDescriptor = MakeDescriptor("LateLinkLate");
  static ClassDescriptor missedDescriptor = MakeDescriptor("LateLinkMissed");
  // Pushed before their classes are registered. If another test has already run the link pass, the
  // early class is then linked on registration instead, and the expectations hold in either order.
  ClassDescriptorPush(&earlyDescriptor);
  ClassDescriptorPush(&lateDescriptor);
  ClassRegister(early);
  // Registered while its descriptor is not on the list yet, so neither the pass nor the
  // registration can match the two.
  ClassRegister(missed);
  // The built-in classes are on the list with their own descriptors: they
  // are not reported as linked twice.
  ClassDescriptorsLink();
  EXPECT_TRUE(ClassDescriptorsLinked());
  EXPECT_EQ(earlyDescriptor.linkedClass, early.Build());
  ClassDescriptorPush(&missedDescriptor);
  ClassDescriptorsLink();  // returns at once: the new descriptor stays unlinked
  EXPECT_EQ(missedDescriptor.linkedClass, nullptr);
  ClassRegister(late);
  EXPECT_EQ(lateDescriptor.linkedClass, late.Build()) << "a class added later is linked as it arrives";
  // The builders live on this stack frame, so their classes must leave the process-wide list
  // before the test returns.
  for (RuntimeClass* c : {early.Build(), late.Build(), missed.Build()}) ClassListRemove(c);
  // The static descriptors outlive the classes they were linked to and must not keep pointers to
  // them. The missed one was never linked.
  earlyDescriptor.linkedClass = lateDescriptor.linkedClass = nullptr;
}

// Classes registered after start-up get the tree checks too, in whichever
// order parent and child arrive.
TEST_F(ClassDescriptorTest, LateClassesGetTheTreeChecks) {
  // Once the pass has run, registering a class is what links and checks it, which is the path
  // tested here. If it ran earlier, this call does nothing.
  ClassDescriptorsLink();
  struct Row {
    bool childFirst;
    uint32_t childSize, childAlignment;
    size_t checks;
    const char* why;
  } rows[] = {
      {false, 8, 4, 2, "parent first: size and alignment below the parent's"},
      {true, 8, 4, 2, "child first: reported when the parent arrives"},
      {true, 16, 8, 0, "child first, large enough: nothing"},
      {false, 32, 4, 1, "parent first: alignment alone"},
  };
  int round = 0;
  for (const Row& r : rows) {
    // Names of their own per row: the descriptors stay on the process list.
    static char names[4][2][24];
    // Descriptors keep a pointer to their name, so the names need static storage as well; a name
    // reused in a later row could match a descriptor of an earlier one.
    std::snprintf(names[round][0], 24, "LateTreeBase%d", round);
    std::snprintf(names[round][1], 24, "LateTreeChild%d", round);
    RuntimeClassBuilder base(names[round][0]);
    RuntimeClassBuilder child(names[round][1], &base);
    static ClassDescriptor descriptors[4][2];
    // The name and descriptor arrays have four entries, one for each row. Adding a row means
    // enlarging both, or `round` runs past their ends.
    ClassDescriptor& pd = descriptors[round][0];
    ClassDescriptor& cd = descriptors[round][1];
    // The parent has size 16 and alignment 8. A child with 8 and 4 fails both comparisons, one
    // with 32 and 4 fails the alignment alone, and one with exactly 16 and 8 passes.
    pd = MakeDescriptor(names[round][0], nullptr, 16, 8);
    cd = MakeDescriptor(names[round][1], &pd, r.childSize, r.childAlignment);
    ClassDescriptorPush(&pd);
    ClassDescriptorPush(&cd);
    const size_t before = ChecksSinceStart();
    if (r.childFirst) {
      // The child is linked at once, but the comparison with its parent has to wait for
      // ClassRegister(base), which then reports what was held back.
      ClassRegister(child);
      EXPECT_EQ(ChecksSinceStart() - before, 0u) << "the parent is not known yet: " << r.why;
      ClassRegister(base);
    } else {
      ClassRegister(base);
      ClassRegister(child);
    }
    EXPECT_EQ(cd.linkedClass, child.Build()) << r.why;
    EXPECT_EQ(ChecksSinceStart() - before, r.checks) << r.why;
    ExpectChecks(r.checks);
    // Both classes belong to builders that end with this round, so they leave the list and the
    // static descriptors drop their pointers.
    ClassListRemove(child.Build());
    ClassListRemove(base.Build());
    pd.linkedClass = cd.linkedClass = nullptr;
    ++round;
  }
}

TEST_F(ClassDescriptorTest, NewInstanceAndFinalisers) {
  // Static, because a member function of a local struct cannot use the automatic variables of the
  // enclosing function.
  static int deletes = 0;
  struct Owned : OwnedObject {
    ~Owned() override { ++deletes; }
  };
  RuntimeClassBuilder cls("Owner");
  // The private data is one pointer wide, room for the owned object's address.
  ClassDescriptor d = MakeDescriptor("Owner", nullptr, sizeof(void*), 4);
  cls.Descriptor(&d);
  d.linkedClass = cls;
  RuntimeObject* o = nullptr;
  ClassNewInstance(&d, &o);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->cls, cls.Build());
  auto** word = static_cast<OwnedObject**>(ClassPrivateData(&d, o));
  *word = new Owned;
  // Deletes the object the word points to and sets the word to null, which makes the second call
  // harmless.
  PrivatePointerDestroy(&d, o);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(*word, nullptr);
  PrivatePointerDestroy(&d, o);  // null word: nothing
  *word = reinterpret_cast<OwnedObject*>(0x10);
  // Only forgets the pointer. 0x10 is no object, so an attempt to delete it would crash here.
  PrivatePointerClear(&d, o);
  EXPECT_EQ(*word, nullptr);
  ObjectRelease(o);

  OwnedObject* holder = new Owned;
  // The same contract for a pointer held outside an object: delete, set to null, and accept null
  // on the next call.
  OwnedObjectDestroy(&holder);
  EXPECT_EQ(deletes, 2);
  OwnedObjectDestroy(&holder);
  // The buffer is the second word of the record; the first is left null and plays no part here.
  void* record[2] = {nullptr, RtAlloc(16)};
  OwnedBufferFree(record);
  EXPECT_EQ(record[1], nullptr);
  // The first call set the word to null, so this one has nothing left to free.
  OwnedBufferFree(record);
}

}  // namespace
