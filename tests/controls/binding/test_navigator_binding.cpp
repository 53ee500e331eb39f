// A check box bound by name to a data navigator of its window, through the
// one seam every bound control uses. A fake navigator class (the bounded
// control class stands in for it) and recording calls are installed in the
// seam, as the navigator's own install will do.
#include <string>
#include <vector>

#include "controls/binding/navigator_binding.h"
#include "controls/buttons/buttons.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/strings.h"

namespace {

// Filled by the three hooks and emptied by Taken, so each comparison covers just the calls since
// the previous one. The order of entries matters: a bind is expected ahead of the row call that
// follows it.
std::vector<std::string> g_calls;

std::string NameOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? BytesOf(d->name) : "?";
}
void Bind(RuntimeObject* navigator, RuntimeObject* control, int32_t kind) {
  g_calls.push_back("bind " + NameOf(navigator) + " " + NameOf(control) + " " + std::to_string(kind));
}
void Unbind(RuntimeObject* navigator, RuntimeObject* control, int32_t kind) {
  g_calls.push_back("unbind " + NameOf(navigator) + " " + NameOf(control) + " " +
                    std::to_string(kind));
}
void Row(RuntimeObject* navigator) { g_calls.push_back("row " + NameOf(navigator)); }

ClassRef* FakeNavigatorClass() {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "BoundedControl", nullptr, 0);
}

// The box is bound by giving it a source name, and the binding is held by its peer. Before Open()
// there is no peer, so setting the name makes no hook call yet.
class NavigatorBindingTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    FakeNavigatorClass();
    ControlWindowTest::SetUp();
    g_calls.clear();
    Install(true);
    nav_ = Insert(NewTestControl(AppControls().bounded, "Nav", 200, 10, 80, 20));
    Insert(NewTestControl(AppControls().pushButton, "Push", 200, 40, 80, 20));
    box_ = Insert(NewTestControl(AppControls().checkBox, "Box", 10, 10, 120, 20));
  }
  // The hooks outlast the base fixture's teardown, so a peer closed there can still report its
  // unbind.
  void TearDown() override {
    ControlWindowTest::TearDown();
    NavigatorBindingHooksSet(nullptr);
  }
  // Switching off passes null, the state in which no control counts as a navigator.
  static void Install(bool on) {
    static const NavigatorBindingHooks hooks = {FakeNavigatorClass(), &Bind, &Unbind, &Row};
    NavigatorBindingHooksSet(on ? &hooks : nullptr);
  }
  // The temporary string lives to the end of the full expression, so it outlasts the setter and
  // whatever hooks the setter runs.
  void SourceSet(const char* name) { CheckBoxDataSourceSet(box_, 0, Str(NewAscii(name)).get()); }
  // Null means either that the box is closed, since the cast of a null peer gives null, or that an
  // open box is unbound.
  RuntimeObject* Bound() {
    auto* peer = dynamic_cast<CheckBoxPeer*>(UserControlOf(box_)->peer);
    return peer ? peer->BoundNavigator() : nullptr;
  }
  std::vector<std::string> Taken() {
    std::vector<std::string> calls;
    calls.swap(g_calls);
    return calls;
  }
  RuntimeObject* nav_ = nullptr;
  RuntimeObject* box_ = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(NavigatorBindingTest, OnlyANavigatorOfTheWindowBindsTheBox) {
  struct Row {
    const char* source;
    bool installed;
    bool bound;
    Calls calls;
    const char* why;
  } rows[] = {
      {"nAV", true, true, {"bind Nav Box 4", "row Nav"}, "letter case ignored; an open navigator fills the box"},
      {"Nowhere", true, false, {}, "no control of that name"},
      {"Push", true, false, {}, "a control of that name that is no navigator"},
      {"", true, false, {}, "no name"},
      {"Nav", false, false, {}, "nothing installed: nothing is a navigator"},
  };
  Open();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    // Installed ahead of the name, because the name is resolved while it is being set.
    Install(r.installed);
    SourceSet(r.source);
    EXPECT_EQ(Taken(), r.calls);
    EXPECT_EQ(Bound(), r.bound ? nav_ : nullptr);
    // Returns the box to unbound so the next row starts clean. A bound row owes exactly one unbind
    // here, the others nothing.
    SourceSet("");
    EXPECT_EQ(Taken(), r.bound ? Calls{"unbind Nav Box 4"} : Calls{});
  }
}

TEST_F(NavigatorBindingTest, ABindingLastsAsLongAsThePeerAndIsNeverMadeTwice) {
  SourceSet("Nav");
  EXPECT_EQ(Taken(), Calls{}) << "a closed box binds when it opens";
  Open();
  Calls opened = Taken();
  // Guards the index below. Just the first call is pinned; what follows it during opening is left
  // open.
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened[0], "bind Nav Box 4");
  EXPECT_EQ(nav_->count, 4) << "fixture, table, its peer's sink and the binding";

  CheckBoxDataFieldSet(box_, 0, Str(NewAscii("Done")).get());
  EXPECT_EQ(Taken(), Calls{}) << "resolving again finds the navigator it is bound to";
  Str field(CheckBoxDataFieldGet(box_, 0));
  EXPECT_EQ(field.bytes(), "Done");

  SourceSet("NAV");
  EXPECT_EQ(Taken(), (Calls{"unbind Nav Box 4", "bind Nav Box 4", "row Nav"}))
      << "a new name unbinds first";
  WindowClose(window_, 1);
  EXPECT_EQ(Taken(), Calls{"unbind Nav Box 4"}) << "the closing peer unbinds";
  // Two of the four references counted while open are gone: the binding's with the unbind, the
  // sink's with the navigator's own peer.
  EXPECT_EQ(nav_->count, 2);
}

TEST_F(NavigatorBindingTest, AHookThatUnbindsInsideTheBindLeavesNothingBound) {
  // A navigator whose row fill changes the box's source (user code may):
  // the binding must end consistent, never with a dangling navigator.
  static RuntimeObject* box = nullptr;
  // A lambda passed as a plain function pointer cannot capture, so the box reaches it through a
  // static.
  box = box_;
  static const NavigatorBindingHooks hooks = {
      FakeNavigatorClass(), &Bind, &Unbind, [](RuntimeObject* n) {
        // Logged before the source is cleared, so the list shows the unbind happening inside the
        // row call, while the setter that made the binding is still running.
        Row(n);
        CheckBoxDataSourceSet(box, 0, nullptr);
      }};
  NavigatorBindingHooksSet(&hooks);
  Open();
  // Taken with the window open but no source set, so it holds the sink's reference and none for a
  // binding.
  const int32_t before = nav_->count;
  SourceSet("Nav");
  EXPECT_EQ(Taken(), (Calls{"bind Nav Box 4", "row Nav", "unbind Nav Box 4"}));
  EXPECT_EQ(Bound(), nullptr);
  EXPECT_EQ(nav_->count, before) << "the binding's reference went with it";
}

}  // namespace
