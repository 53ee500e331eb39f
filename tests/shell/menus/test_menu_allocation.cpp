// Menus when memory runs out: each run gives the whole result or the
// neutral one, leaks nothing, and leaves the tree usable.
#include "shell/menus/menu_item.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"

namespace {

// AppMenus() runs ahead of the base set-up, so the menu classes already exist when a sweep starts
// to fail allocations.
class MenuAllocationTest : public AllocationSweepTest {
 protected:
  void SetUp() override {
    AppMenus();
    AllocationSweepTest::SetUp();
  }
};

TEST_F(MenuAllocationTest, BuildingATree) {
  Sweep("new item and append", [](int32_t n) {
    RuntimeObject* root = NewMenuItem("root");
    RuntimeObject* child = nullptr;
    {
      FailingAllocation fail(n);
      RaiseCapture raises;
      child = NewObject(AppMenus().item.Build());
      if (!ObjectIsStandIn(child)) MenuItemAppend(root, child);
    }
    const int32_t count = MenuItemCount(root);
    // Zero is a fair outcome too, since either the object or the append may be what failed.
    // MenuItemAt hands out a reference, which is given back below.
    EXPECT_LE(count, 1);
    if (count == 1) {
      RuntimeObject* at = MenuItemAt(root, 0);
      EXPECT_EQ(at, child);
      ObjectRelease(at);
    }
    // Still usable once memory is back.
    RuntimeObject* more = NewMenuItem("more");
    MenuItemAppend(root, more);
    EXPECT_EQ(MenuItemCount(root), count + 1);
    ObjectRelease(more);
    ObjectRelease(child);
    ObjectRelease(root);
  });
}

TEST_F(MenuAllocationTest, CloningATree) {
  Sweep("clone", [](int32_t n) {
    RuntimeObject* source = NewMenuItem("Source", "Source", true);
    RuntimeObject* a = NewMenuItem("A", "A", true);
    RuntimeObject* b = NewMenuItem("B", "B", true);
    MenuItemAppend(source, a);
    MenuItemAppend(a, b);
    RuntimeObject* copy = nullptr;
    {
      FailingAllocation fail(n);
      RaiseCapture raises;
      copy = MenuItemClone(source);
    }
    // Null is the accepted failure result. Otherwise both levels must be there: a copy holding A
    // without B would be a partial clone.
    if (copy) {
      EXPECT_EQ(Captions(copy), "A") << "a clone is whole";
      RuntimeObject* firstCopy = MenuItemAt(copy, 0);
      EXPECT_EQ(Captions(firstCopy), "B");
      ObjectRelease(firstCopy);
    }
    ObjectRelease(copy);
    ObjectRelease(a);
    ObjectRelease(b);
    ObjectRelease(source);
  });
}

}  // namespace
