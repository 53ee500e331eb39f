// The application listener notifications reach implementers of their own
// interface only.
#include <vector>

#include "shell/app/app_listeners.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

class AppListenersTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // The getters keep their names for the life of the process: make them
    // before the leak count starts.
    InterfaceClassRefB();
    InterfaceClassRefD();
    InterfaceClassRefE();
    LeakCheckedTest::SetUp();
  }
};

std::vector<RuntimeObject*> g_notified;
void RecordNotify(RuntimeObject* object) { g_notified.push_back(object); }

TEST_F(AppListenersTest, NotifyBAndDCallTheirOwnInterfacesMethod) {
  RuntimeClassBuilder watch(kActivationWatchName), close(kCloseListenerName);
  ScopedClass registeredWatch(watch);
  ScopedClass registeredClose(close);
  RuntimeClassBuilder watcher("Watcher");
  watcher.Method(kActivationWatchMethod, reinterpret_cast<void*>(&RecordNotify)).Implements(watch);
  RuntimeClassBuilder closer("Closer");
  closer.Method(kCloseListenerMethod, reinterpret_cast<void*>(&RecordNotify)).Implements(close);
  // Has the close method but not the interface: never called.
  RuntimeClassBuilder impostor("Impostor");
  impostor.Method(kCloseListenerMethod, reinterpret_cast<void*>(&RecordNotify));

  RuntimeObject* w = NewObject(watcher);
  RuntimeObject* c = NewObject(closer);
  RuntimeObject* i = NewObject(impostor);
  ObjectListNode* list = nullptr;
  for (RuntimeObject* x : {c, w, i}) ObjectListAppend(&list, x);

  g_notified.clear();
  ObjectListNotifyB(&list);
  EXPECT_EQ(g_notified, (std::vector<RuntimeObject*>{w}));
  g_notified.clear();
  ObjectListNotifyD(&list);
  EXPECT_EQ(g_notified, (std::vector<RuntimeObject*>{c}));

  ObjectListRemoveAll(&list);
  for (RuntimeObject* x : {w, c, i}) ObjectRelease(x);
  InterfaceClassRefB()->cls = nullptr;
  InterfaceClassRefD()->cls = nullptr;
}

}  // namespace
