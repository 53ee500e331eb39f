// The freed-object hook sees each object as it is freed.
#include "core/objects/object.h"

#include <vector>

#include "tests/support/harness.h"
#include "tests/support/plain_class.h"

namespace {

// Holds the freed objects' addresses in the order the hook reported them. They are compared as
// values and not followed, since the objects are gone by then. The list sits outside the test
// because the hook lambda captures nothing and can reach no local of the test.
std::vector<RuntimeObject*> g_freed;

class ObjectHookTest : public LeakCheckedTest {
 protected:
  // Takes the hook away before the base class's tear-down, so that no later release reaches this
  // file's lambda.
  void TearDown() override {
    ObjectFreedHookSet(nullptr);
    LeakCheckedTest::TearDown();
  }
};

TEST_F(ObjectHookTest, FreedObjectsReachTheHook) {
  ObjectFreedHookSet([](RuntimeObject* o) {
    EXPECT_EQ(o->count, 0) << "only dying objects";
    g_freed.push_back(o);
  });
  RuntimeObject* a = NewObject(&g_plainClass);
  RuntimeObject* b = NewObject(&g_plainClass);
  ObjectRetain(a);
  // The count of a goes 1, 2, 1 up to here, so this release frees nothing; a dies at its second
  // release, after b.
  ObjectRelease(a);
  EXPECT_TRUE(g_freed.empty()) << "a release that leaves a count frees nothing";
  ObjectRelease(b);
  ObjectRelease(a);
  EXPECT_EQ(g_freed, (std::vector<RuntimeObject*>{b, a}));
  ObjectFreedHookSet(nullptr);
  ObjectRelease(NewObject(&g_plainClass));
  EXPECT_EQ(g_freed.size(), 2u) << "no hook: nothing called";
}

}  // namespace
