// The pulled item list pulls items from its first event on demand.
#include "files/items/pulled_item_list.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

class PulledItemListTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // The getter keeps its name for the life of the process: make it
    // before the leak count starts.
    PulledItemListClassRef();
    LeakCheckedTest::SetUp();
  }
};

int g_pulls = 0;
int g_available = 0;
RuntimeClass* g_itemClass = nullptr;
RuntimeObject* NextItemHandler(RuntimeObject*) {
  ++g_pulls;
  return g_pulls <= g_available ? NewObject(g_itemClass) : nullptr;
}

TEST_F(PulledItemListTest, PulledItemListPullsOnDemandAndStopsForGood) {
  RuntimeClassBuilder itemClass("PulledThing");
  g_itemClass = itemClass;
  g_pulls = 0;
  g_available = 4;
  // A user subclass that puts its handler into the first (inherited) slot.
  RuntimeObject* list = NewObject(&PulledItemListClass);
  list->eventSlots[0].handler = reinterpret_cast<void*>(&NextItemHandler);

  RuntimeObject* third = PulledItemListItemAt(list, 3);
  EXPECT_EQ(g_pulls, 3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->count, 2) << "the list's reference and the caller's";
  RuntimeObject* second = PulledItemListItemAt(list, 2);
  EXPECT_EQ(g_pulls, 3) << "already pulled: no call";
  EXPECT_EQ(PulledItemListItemAt(list, 0), nullptr);
  EXPECT_EQ(PulledItemListCount(list), 4);
  EXPECT_EQ(g_pulls, 5) << "pulled to the end: one call gave none";
  EXPECT_EQ(PulledItemListNext(list), nullptr);
  EXPECT_EQ(PulledItemListItemAt(list, 5), nullptr);
  EXPECT_EQ(g_pulls, 5) << "exhausted for good";
  ObjectRelease(third);
  ObjectRelease(second);
  ObjectRelease(list);  // releases the four items
}

}  // namespace
