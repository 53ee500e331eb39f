// The windowless peer a control binds to a data navigator with: it
// unregisters exactly once when it goes, under the kind it was bound with.
// The seam's hooks record the navigator's calls.
#include "controls/binding/data_bound_peer.h"

#include <string>
#include <vector>

#include "tests/controls/control_window_test.h"
#include "tests/support/strings.h"

namespace {

// Bind and Unbind append one line per call: verb, navigator, control, kind, as in "bind Nav Field
// 0". The tests compare the whole list, so a repeated call fails as surely as a missing one. It is
// cleared between connecting and deleting, which keeps the two phases apart.
std::vector<std::string> g_calls;

std::string NameOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? BytesOf(d->name) : "?";
}
void Bind(RuntimeObject* n, RuntimeObject* c, int32_t kind) {
  g_calls.push_back("bind " + NameOf(n) + " " + NameOf(c) + " " + std::to_string(kind));
}
void Unbind(RuntimeObject* n, RuntimeObject* c, int32_t kind) {
  g_calls.push_back("unbind " + NameOf(n) + " " + NameOf(c) + " " + std::to_string(kind));
}
// Leaves no entry, so the expected lists hold binds and unbinds alone.
void Row(RuntimeObject*) {}

// Names the class that Nav is made from in SetUp, so Nav passes as a navigator while the push
// button Field does not.
ClassRef* FakeNavigatorClass() {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "BoundedControl", nullptr, 0);
}

class DataBoundPeerTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    FakeNavigatorClass();
    ControlWindowTest::SetUp();
    // Static, so the table outlives SetUp and still serves calls made from a peer's destructor.
    static const NavigatorBindingHooks hooks = {FakeNavigatorClass(), &Bind, &Unbind, &Row};
    NavigatorBindingHooksSet(&hooks);
    g_calls.clear();
    nav_ = Insert(NewTestControl(AppControls().bounded, "Nav", 200, 10, 80, 20));
    field_ = Insert(NewTestControl(AppControls().pushButton, "Field", 10, 10, 80, 20));
  }
  void TearDown() override {
    // The base fixture is taken down while the hooks are still installed; they go last.
    ControlWindowTest::TearDown();
    NavigatorBindingHooksSet(nullptr);
  }
  // The caller owns the peer and deletes it, which lets a test choose the moment the destructor
  // runs. Setting `control` directly gives the peer an identity in the log without opening a
  // window.
  DataBoundPeer* NewPeer(const char* name) {
    // The corners match Field's own place: left 10, top 10, width 80 and height 20 end at bottom
    // 30 and right 90.
    auto* peer = new DataBoundPeer(nullptr, nullptr, 0, ShortRectPackFirst(10, 10),
                                   ShortRectPackFirst(30, 90));
    peer->control = field_;
    peer->BindingNameSet(NewAscii(name));
    return peer;
  }
  RuntimeObject* nav_ = nullptr;
  RuntimeObject* field_ = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(DataBoundPeerTest, DestructionUnbindsOnceUnderTheKindItWasBoundWith) {
  struct Row {
    const char* name;
    int32_t kind;
    Calls bound, destroyed;
    const char* why;
  } const rows[] = {
      {"NAV", kBindingTextField, {"bind Nav Field 0"}, {"unbind Nav Field 0"},
       "a text field is never taken off as a check box"},
      {"Nav", kBindingListBox, {"bind Nav Field 2"}, {"unbind Nav Field 2"}, "a list box"},
      {"Nav", kBindingCheckBox, {"bind Nav Field 4"}, {"unbind Nav Field 4"}, "a check box"},
      {"Field", kBindingTextField, {}, {}, "a control that is no navigator: nothing to unbind"},
      {"", kBindingTextField, {}, {}, "no name"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    DataBoundPeer* peer = NewPeer(r.name);
    // An empty `bound` list doubles as the expectation that connecting fails.
    EXPECT_EQ(peer->BindingConnect(r.kind), !r.bound.empty());
    EXPECT_EQ(g_calls, r.bound);
    EXPECT_EQ(peer->BoundNavigator(), r.bound.empty() ? nullptr : nav_);
    g_calls.clear();
    // Read while the binding stands, so the difference after the delete is the binding's reference
    // alone: 1 for a bound row, 0 otherwise.
    const int32_t held = nav_->count;
    delete peer;
    EXPECT_EQ(g_calls, r.destroyed);
    EXPECT_EQ(nav_->count, held - (r.bound.empty() ? 0 : 1)) << "the binding's reference goes";
    g_calls.clear();
  }
}

// BindingDisconnect takes no kind, yet the unbind must carry the 1 of the bind. The second
// disconnect and the destructor then find nothing left to undo.
TEST_F(DataBoundPeerTest, AnUnbindBeforeDestructionLeavesNothingForIt) {
  DataBoundPeer* peer = NewPeer("Nav");
  EXPECT_TRUE(peer->BindingConnect(kBindingCaption));
  peer->BindingDisconnect();
  peer->BindingDisconnect();
  EXPECT_EQ(g_calls, (Calls{"bind Nav Field 1", "unbind Nav Field 1"}));
  g_calls.clear();
  delete peer;
  EXPECT_EQ(g_calls, Calls{});
}

}  // namespace
