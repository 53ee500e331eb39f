// Class references, event slots, method lookup and object lists.
#include <cstring>
#include <vector>

#include "core/objects/class_ref.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// Tests get their references from Ref(), which files each one twice: in refs_ so its name can be
// released, and in owned_ so the struct itself is deleted.
class ClassRefTest : public LeakCheckedTest {
 protected:
  // The names are released before the base TearDown, so the strings behind these references are
  // gone when the base fixture does its own closing work. The structs stay alive until the fixture
  // is destroyed, and the nulled name keeps them from pointing at a released string meanwhile.
  void TearDown() override {
    for (ClassRef* r : refs_) {
      StringRelease(r->name);
      r->name = nullptr;
    }
    LeakCheckedTest::TearDown();
  }
  // The reference starts unresolved, with a null class, and holds the new string's reference. The
  // fixture keeps ownership of both, so a test must neither delete the result nor release its
  // name.
  ClassRef* Ref(const char* name) {
    auto* ref = new ClassRef{NewAscii(name), nullptr};
    owned_.emplace_back(ref);
    refs_.push_back(ref);
    return ref;
  }

 private:
  // Borrowed pointers to the same structs that owned_ deletes.
  std::vector<ClassRef*> refs_;
  std::vector<std::unique_ptr<ClassRef>> owned_;
};

// The test stores and compares these addresses but never calls them, so any two distinct non-null
// values will do.
void* const kHandler1 = reinterpret_cast<void*>(0x111);
void* const kHandler3 = reinterpret_cast<void*>(0x333);

TEST_F(ClassRefTest, EventHandlerGetTable) {
  RuntimeClassBuilder cls("Button");
  // Slots are numbered from 1: "Action" is 1, "Open" is 2 and "Close" is 3, while the array behind
  // them starts at 0. "Open" has no handler, which separates a valid empty slot (null, no failed
  // check) from an index out of range (null, one failed check).
  cls.Event("Action", kHandler1).Event("Open").Event("Close", kHandler3);
  RuntimeClassBuilder noSlots("Bare");
  RuntimeObject* o = NewObject(cls);
  RuntimeObject* bare = NewObject(noSlots);
  // A stack object with count 0, so it is never released. Its class has three slots but its own
  // table pointer is null, and the lookup must not fall back to the class's table.
  RuntimeObject noTable = {0, cls, nullptr, 0, {-1, -1}};
  struct Row {
    RuntimeObject* object;
    int32_t index;
    void* expected;
    size_t checks;
    const char* why;
  } rows[] = {
      {nullptr, 1, nullptr, 0, "null object: no report"},
      {o, 0, nullptr, 1, "index 0"},
      {o, -1, nullptr, 1, "negative index"},
      {o, 1, kHandler1, 0, "first slot"},
      {o, 2, nullptr, 0, "a slot without a handler"},
      {o, 3, kHandler3, 0, "index = count: the last slot"},
      {o, 4, nullptr, 1, "count + 1"},
      {&noTable, 1, nullptr, 0, "no table of its own: no report"},
      {bare, 1, nullptr, 1, "class count 0: past the slots"},
  };
  for (const Row& row : rows) {
    // Taking the difference ties a failed check to its own row, whatever the earlier rows added.
    const size_t before = ChecksSinceStart();
    EXPECT_EQ(EventHandlerGet(row.object, row.index), row.expected) << row.why;
    EXPECT_EQ(ChecksSinceStart() - before, row.checks) << row.why;
    ExpectChecks(row.checks);
  }
  // A handler put into the object's own table is found there, not in the class's.
  o->eventSlots[1].handler = kHandler3;
  // Array element 1 belongs to index 2, the slot that gave null in the table above.
  EXPECT_EQ(EventHandlerGet(o, 2), kHandler3);
  EXPECT_EQ(cls->eventSlots[1].handler, nullptr);

  // The second member is a slot number on the same scale from 1: 3 reaches kHandler3, while 0 (not
  // resolved) and 9 fall outside 1 to 3 and give null.
  EventIndexPair unresolved = {"Open", 0}, resolved = {"Close", 3}, past = {"X", 9};
  ExpectChecks(3);
  EXPECT_EQ(EventHandlerForPair(o, &unresolved), nullptr);
  EXPECT_EQ(EventHandlerForPair(o, &resolved), kHandler3);
  EXPECT_EQ(EventHandlerForPair(o, &past), nullptr);
  EXPECT_EQ(EventHandlerForPair(&noTable, &resolved), nullptr);
  ObjectRelease(o);
  ObjectRelease(bare);
}

TEST_F(ClassRefTest, ResolveByExactNameCachesAndRetriesAMiss) {
  RuntimeClassBuilder cls("RefTarget");
  ScopedClass registered2(cls);
  ClassRef* exact = Ref("RefTarget");
  ClassRef* caseVariant = Ref("reftarget");
  // The first resolve searches by name and writes the class it finds into the reference, which the
  // next line reads back.
  EXPECT_EQ(ClassRefResolve(exact), cls.Build());
  EXPECT_EQ(exact->cls, cls.Build()) << "cached";
  EXPECT_EQ(ClassRefResolve(caseVariant), nullptr) << "names compare byte-exactly";

  ClassRef* later = Ref("ArrivesLater");
  // The null result must not be remembered as final, because the same reference is resolved again
  // once the class has been registered.
  EXPECT_EQ(ClassRefResolve(later), nullptr);
  RuntimeClassBuilder arriving("ArrivesLater");
  ScopedClass registered3(arriving);
  EXPECT_EQ(ClassRefResolve(later), arriving.Build()) << "a miss is looked up again";

  // A null reference and a reference whose class cannot be found both hand null back to the
  // caller.
  ExpectChecks(2);
  EXPECT_EQ(ClassRefResolve(nullptr), nullptr);
  EXPECT_EQ(ClassRefNewInstance(caseVariant), nullptr);

  RuntimeObject* o = ClassRefNewInstance(exact);
  ASSERT_NE(o, nullptr);
  // The type test also copes with an unresolved reference: it answers 0 and does not treat the
  // missing class as a match.
  EXPECT_EQ(ClassRefIsInstance(o, exact), 1);
  EXPECT_EQ(ClassRefIsInstance(o, caseVariant), 0);
  ObjectRelease(o);

  // Both fields start as unusable addresses. Construct has to overwrite them without reading them;
  // releasing the old name first would follow address 1.
  ClassRef empty = {reinterpret_cast<StringRecord*>(1), reinterpret_cast<RuntimeClass*>(1)};
  ClassRefConstruct(&empty);
  EXPECT_EQ(empty.name, nullptr);
  EXPECT_EQ(empty.cls, nullptr);
}

TEST_F(ClassRefTest, ResolveNamesUsesOnlyTheClassesOwnSlots) {
  RuntimeClassBuilder parent("EvParent");
  parent.Event("ParentOnly");
  RuntimeClassBuilder child("EvChild", &parent);
  child.Event("ChildOnly");
  ScopedClass registered4(parent);
  ScopedClass registered5(child);
  // Slot 0 means "not resolved". The null name in the last pair must be passed over without being
  // compared as text.
  EventIndexPair pairs[] = {{"ChildOnly", 0}, {"ParentOnly", 0}, {nullptr, 0}};
  ClassRefResolveNames(Ref("EvChild"), pairs, 3);
  // The parent's single slot takes number 1, so the child's first own event gets 1 + 1 = 2.
  EXPECT_EQ(pairs[0].slot, 2);
  EXPECT_EQ(pairs[1].slot, 0) << "only the parent declares it";
  EXPECT_EQ(pairs[2].slot, 0) << "a null name matches nothing";
}

TEST_F(ClassRefTest, GetterResolvesPairsOnceTheClassArrives) {
  // Static storage outlives the test body, so whatever the getter puts in here has to be undone by
  // hand at the end.
  static ClassRefStatic s;
  static EventIndexPair pairs[] = {{"Fired", 0}};
  // This call comes before the class exists. It must leave the pair open for a later call and not
  // count the set-up as finished.
  ClassRefGetterEnsure(&s.ref, "GetterTarget", pairs, 1);
  EXPECT_EQ(pairs[0].slot, 0) << "not registered yet";
  RuntimeClassBuilder cls("GetterTarget");
  cls.Event("Fired");
  ScopedClass registered6(cls);
  ClassRef* ref = ClassRefGetterEnsure(&s.ref, "GetterTarget", pairs, 1);
  EXPECT_EQ(ref, &s.ref);
  EXPECT_EQ(pairs[0].slot, 1) << "resolved as soon as the class is there";
  // This reference did not come from Ref(), so TearDown does not know its name. The class pointer
  // is cleared too, because the builder it refers to ends with this test.
  StringRelease(s.ref.name);
  s.ref = {nullptr, nullptr};
}

TEST_F(ClassRefTest, MethodLookupsIgnoreCaseStayInTheOwnClassAndReleaseTheName) {
  RuntimeClassBuilder ifaceA("LookupIface");
  ScopedClass registered7(ifaceA);
  RuntimeClassBuilder parent("MethodParent");
  parent.Method("Inherited", reinterpret_cast<void*>(0x1));
  RuntimeClassBuilder cls("MethodOwner", &parent);
  // Two names differ only in case, and their order matters: "DOWORK" fits both, and the first one
  // added, 0x2, must win.
  cls.Method("DoWork", reinterpret_cast<void*>(0x2))
      .Method("doWork", reinterpret_cast<void*>(0x3))
      .Method("CallOnA", reinterpret_cast<void*>(0x4))
      .Implements(ifaceA);
  // It has the right method but lacks the interface, so a lookup by method name alone would
  // wrongly succeed.
  RuntimeClassBuilder plain("NoInterface");
  plain.Method("CallOnA", reinterpret_cast<void*>(0x4));
  RuntimeObject* o = NewObject(cls);
  RuntimeObject* p = NewObject(plain);

  struct Row {
    const char* name;
    void* expected;
    const char* why;
  } rows[] = {
      {"DOWORK", reinterpret_cast<void*>(0x2), "case-insensitive, first in table order"},
      {"Inherited", nullptr, "own class only"},
      {"Missing", nullptr, "no such method"},
  };
  for (const Row& row : rows) {
    StringRecord* name = NewAscii(row.name);
    StringRetainRecord(name);  // count 2: the lookup must release exactly one
    EXPECT_EQ(ClassNamedMethodLookup(o, name), row.expected) << row.why;
    // Checked for the misses as well: a lookup that finds nothing still has to give up its
    // reference.
    EXPECT_EQ(name->count, 1) << row.why;
    StringRelease(name);
  }
  EXPECT_EQ(ClassNamedMethodLookup(nullptr, NewAscii("DoWork")), nullptr);  // released too

  ClassRef* a = Ref("LookupIface");
  // The lookup consumes the name here too, which is why the fresh string is not kept in a
  // variable.
  EXPECT_EQ(InterfaceMethodLookup(o, a, NewAscii("CallOnA")),
            reinterpret_cast<void*>(0x4));
  EXPECT_EQ(InterfaceMethodLookup(p, a, NewAscii("CallOnA")), nullptr)
      << "the interface is required";
  ObjectRelease(o);
  ObjectRelease(p);
}

// ---- Object lists ----------------------------------------------------------------

std::vector<RuntimeObject*> g_notified;
// A notify callback receives only the object, so one that changes the list has to reach it through
// this pointer. The test sets it before the walk starts.
ObjectListNode** g_list = nullptr;
void RecordNotify(RuntimeObject* object) { g_notified.push_back(object); }
// The recorded pointer may outlive the object, since the removal can drop the last reference. It
// is used later only as an address to compare.
void RemoveSelfNotify(RuntimeObject* object) {
  g_notified.push_back(object);
  ObjectListRemove(g_list, object);
}

TEST_F(ClassRefTest, ObjectListsRemoveReleaseAndNotifyImplementers) {
  RuntimeClassBuilder ifaceB("StateIface"), ifaceD("ActionIface");
  ScopedClass registered8(ifaceB);
  ScopedClass registered9(ifaceD);
  RuntimeClassBuilder listenerB("ListenerB");
  listenerB.Method("StateMethod", reinterpret_cast<void*>(&RecordNotify)).Implements(ifaceB);
  RuntimeClassBuilder selfRemover("SelfRemover");
  selfRemover.Method("StateMethod", reinterpret_cast<void*>(&RemoveSelfNotify))
      .Implements(ifaceB);
  RuntimeClassBuilder listenerD("ListenerD");
  listenerD.Method("ActionMethod", reinterpret_cast<void*>(&RecordNotify)).Implements(ifaceD);

  RuntimeObject* b1 = NewObject(listenerB);
  RuntimeObject* remover = NewObject(selfRemover);
  RuntimeObject* d1 = NewObject(listenerD);
  RuntimeObject* b2 = NewObject(listenerB);
  ObjectListNode* list = nullptr;
  g_list = &list;
  // The order matters: d1 lacks the first interface and must be skipped, and nodes follow the
  // remover, so the walk has to go on after the removal. Each append adds one reference.
  for (RuntimeObject* x : {b1, remover, d1, b2}) ObjectListAppend(&list, x);
  // The list is now the only owner of the remover: removing itself during the
  // walk destroys neither it nor the node the walk reads.
  ObjectRelease(remover);

  g_notified.clear();
  ClassRef* stateRef = Ref("StateIface");
  ClassRef* actionRef = Ref("ActionIface");
  ObjectListNotifyImplementers(&list, stateRef, "StateMethod");
  EXPECT_EQ(g_notified, (std::vector<RuntimeObject*>{b1, remover, b2}));
  g_notified.clear();
  // The remover has left the list by now, which leaves b1, d1 and b2.
  ObjectListNotifyImplementers(&list, actionRef, "ActionMethod");
  EXPECT_EQ(g_notified, (std::vector<RuntimeObject*>{d1}));

  // Remove takes the first of two copies only.
  ObjectListAppend(&list, b1);
  // One reference belongs to the test and one to each of the two list entries. Removing the front
  // copy leaves d1, b2, b1 and a count of 2.
  EXPECT_EQ(b1->count, 3);
  ObjectListRemove(&list, b1);
  EXPECT_EQ(b1->count, 2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->object, d1) << "the first node went";
  ObjectListRemove(&list, nullptr);  // not in the list: nothing

  ObjectListRemoveAll(&list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(b1->count, 1);
  EXPECT_EQ(b2->count, 1);
  // The remover is missing here on purpose: its last reference went with its list entry.
  for (RuntimeObject* x : {b1, d1, b2}) ObjectRelease(x);
}

// The result is 1 for different and 0 for equal, the opposite sense of an equality test.
TEST_F(ClassRefTest, StringDiffersFromCStringTable) {
  StringRecord* abc = NewAscii("abc");
  StringRecord* empty = NewAscii("");
  StringRecord* none = nullptr;
  struct Row {
    StringRecord** holder;
    const char* text;
    RtBool expected;
    const char* why;
  } rows[] = {
      {&none, "", 0, "null record is the empty text"},
      {&empty, "", 0, "empty equals empty"},
      {&abc, "abc", 0, "same bytes"},
      {&abc, "ABC", 1, "case differs"},
      {&abc, "ab", 1, "prefix"},
      {&none, nullptr, 1, "a null C text differs from every string"},
      {&abc, nullptr, 1, "a null C text differs from every string"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(StringDiffersFromCString(row.holder, row.text), row.expected) << row.why;
  StringRelease(abc);
  StringRelease(empty);
}

}  // namespace
