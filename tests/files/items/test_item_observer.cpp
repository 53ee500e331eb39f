// The item observer interface and its change-method call.
#include <cstring>

#include "core/strings/string_core.h"
#include "files/items/item_observer.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

class ItemObserverTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // The getters keep their names for the life of the process: make them
    // before the leak count starts.
    InterfaceClassRefA();
    InterfaceClassRefC();
    LeakCheckedTest::SetUp();
  }
};

int32_t ChangedMethod(RuntimeObject*, int32_t argument) { return argument * 2; }

TEST_F(ItemObserverTest, CallOnACallsTheChangeMethodOfImplementersOnly) {
  RuntimeClassBuilder observer(kItemObserverName);
  ScopedClass registered(observer);
  RuntimeClassBuilder implementer("WatchesItems");
  implementer.Method(kItemObserverChangedMethod, reinterpret_cast<void*>(&ChangedMethod))
      .Implements(observer);
  RuntimeClassBuilder plain("NoInterface");
  plain.Method(kItemObserverChangedMethod, reinterpret_cast<void*>(&ChangedMethod));
  RuntimeObject* o = NewObject(implementer);
  RuntimeObject* p = NewObject(plain);
  EXPECT_EQ(InterfaceMethodCallOnA(0, o, 21), 42);
  EXPECT_EQ(InterfaceMethodCallOnA(0, p, 21), 0) << "the interface is required";
  EXPECT_EQ(InterfaceMethodCallOnA(0, nullptr, 21), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(StringBytes(InterfaceClassRefC()->name)),
               kItemListenerName);
  ObjectRelease(o);
  ObjectRelease(p);
  InterfaceClassRefA()->cls = nullptr;  // the interface class goes away with this test
}

}  // namespace
