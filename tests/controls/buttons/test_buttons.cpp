// Push buttons, check boxes and radio buttons over real system buttons: the
// value setters, the order in which a change is told (observers, Action,
// the targets of the new state), the notifying byte, binders made from mode
// names, and radio groups in which the library tells the radios the system
// unchecked.
// test-alone: its checks follow the keyboard focus and the active window
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "controls/buttons/buttons.h"
#include "shell/app/app_listeners.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// What the fake observers, targets and handlers heard, in order.
std::vector<std::string> g_log;
// Labels for the log, filled by Fake and Button. An object without a label would log an empty
// string. SetUp clears the map because a later object may be given the address of an earlier one.
std::map<RuntimeObject*, std::string> g_names;

// The body of both fake interface methods, so observers and targets log their bare label, while
// the control's own handler adds the prefix "Action:".
void Heard(RuntimeObject* object) { g_log.push_back(g_names[object]); }

// The action and state interfaces and one class implementing each, for
// the life of the program.
struct FakeListeners {
  // The members are built in this order before the constructor body runs, so both interfaces exist
  // when the classes below declare that they implement them.
  RuntimeClassBuilder actionInterface{kCloseListenerName};
  RuntimeClassBuilder stateInterface{kActivationWatchName};
  RuntimeClassBuilder observer{"FakeActionObserver"};
  RuntimeClassBuilder target{"FakeStateTarget"};
  FakeListeners() {
    observer.Method(kCloseListenerMethod, reinterpret_cast<void*>(&Heard)).Implements(actionInterface);
    target.Method(kActivationWatchMethod, reinterpret_cast<void*>(&Heard)).Implements(stateInterface);
    // The interfaces are registered; the observer and target classes are used directly through
    // their builders when Fake makes an object.
    for (RuntimeClass* c : {actionInterface.Build(), stateInterface.Build()}) ClassRegister(c);
  }
};
// Made on the first call and never deleted, so the interfaces are registered once and the class
// pointers stay valid from test to test.
FakeListeners& Listeners() {
  static FakeListeners* made = new FakeListeners();
  return *made;
}

// What the Action handler does besides logging.
struct ActionPlan {
  // Used when closeWindow is set; SetUp points it at the fixture's window.
  RuntimeObject* window = nullptr;
  int32_t setValue = -1;          // >= 0: sets the check box's value again
  bool closeWindow = false;
  RuntimeObject** dropLast = nullptr;  // released (and cleared) after closing
};
// Shared by the handlers of a test's buttons. A test may change it between clicks; SetUp puts back
// the plan that just logs.
ActionPlan g_plan;

// The label is logged first, because the later steps may destroy the control. setValue goes
// through the check box setter, so it suits check boxes alone, and it changes the box while its
// first change is still being told. The window is closed before the last reference is dropped, so
// the code that raised the event returns to a control that has lost its view and its owner.
int32_t ActionHandler(RuntimeObject* control) {
  g_log.push_back("Action:" + g_names[control]);
  if (g_plan.setValue >= 0) CheckBoxValueSet(control, 0, g_plan.setValue);
  if (g_plan.closeWindow) WindowClose(g_plan.window, 0);
  if (g_plan.dropLast && *g_plan.dropLast) {
    ObjectRelease(*g_plan.dropLast);
    *g_plan.dropLast = nullptr;
  }
  return 0;
}

// Controls made by Button and listeners made by Fake write to one log, so a test can check the
// order between them and not just who was told.
class ButtonsTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    Listeners();
    InterfaceClassRefB();
    InterfaceClassRefD();
    ControlWindowTest::SetUp();
    g_log.clear();
    g_names.clear();
    g_plan = ActionPlan{};
    // Has to follow the reset above, which leaves the window null.
    g_plan.window = window_;
  }
  // Gives up the fixture's reference to each fake. One that is still listed on a control lives on
  // through the listing's own reference.
  void TearDown() override {
    for (RuntimeObject* o : fakes_) ObjectRelease(o);
    fakes_.clear();
    ControlWindowTest::TearDown();
  }
  // The new object's single reference stays with fakes_ until TearDown, so a test must not release
  // it. Reference counts in the tests start from this 1.
  RuntimeObject* Fake(RuntimeClass* cls, const std::string& name) {
    RuntimeObject* o = NewObject(cls);
    g_names[o] = name;
    fakes_.push_back(o);
    return o;
  }
  RuntimeObject* Observer(const std::string& name) { return Fake(Listeners().observer, name); }
  RuntimeObject* Target(const std::string& name) { return Fake(Listeners().target, name); }
  // A control of the family, named, logged under its name, with the
  // logging Action handler.
  RuntimeObject* Button(RuntimeClass* cls, ControlClassId id, const char* name, int32_t top,
                        int32_t page = 0) {
    RuntimeObject* c = Insert(NewTestControl(cls, name, 10, top, 120, 20));
    // Set before the window opens. Radios on different pages form separate groups.
    UserControlOf(c)->page = page;
    g_names[c] = name;
    SetControlHandler(c, id, kButtonEventAction, reinterpret_cast<void*>(&ActionHandler));
    return c;
  }
  // Null while the control is closed, which the tests also use to check whether a window is open.
  static HWND Native(RuntimeObject* c) {
    auto* peer = dynamic_cast<ButtonPeer*>(UserControlOf(c)->peer);
    return peer ? peer->Control() : nullptr;
  }
  // SendMessageW returns after the click has been handled, so the log can be read on the next
  // line. The control has to be open.
  static void Click(RuntimeObject* c) { SendMessageW(Native(c), BM_CLICK, 0, 0); }
  // Drops the binder as soon as the target is listed: the listing belongs to the control and
  // outlives the binder.
  static void Bind(RuntimeObject* binder, RuntimeObject* target) {
    ButtonBinderAdd(binder, target);
    ObjectRelease(binder);
  }
  // Swaps the log out, so each check sees what happened since the last one.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
  }
  std::vector<RuntimeObject*> fakes_;
};

using Log = std::vector<std::string>;

// The value and the checked byte are set apart from each other. From value 2, setting false leaves
// the value and the native state mixed, yet the checked getter answers 0.
TEST_F(ButtonsTest, TheBooleanSetterKeepsAMixedValueMixed) {
  struct Row {
    int32_t start;
    bool checked;
    int32_t value;       // afterwards
    LRESULT native;      // the open button's state afterwards
    const char* why;
  } rows[] = {
      {0, true, 1, BST_CHECKED, "unchecked to checked"},
      {1, false, 0, BST_UNCHECKED, "checked to unchecked"},
      {1, true, 1, BST_CHECKED, "no change"},
      {2, true, 2, BST_INDETERMINATE, "mixed stays mixed, checked byte set"},
      {2, false, 2, BST_INDETERMINATE, "mixed stays mixed, checked byte clear"},
  };
  for (bool open : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.why) + (open ? " (open)" : " (closed)"));
      // A window per case, since the open and closed runs need the box in different states and
      // nothing may carry over.
      RuntimeObject* window = NewTestWindow(true);
      RuntimeObject* box = Insert(NewTestControl(AppControls().checkBox, "Box", 10, 10, 120, 20), window);
      EXPECT_EQ(CheckBoxValueSet(box, 0, r.start), RtBoolOf(r.start != 0));
      // Opened after the value is set, so the native button must pick up the start value when it
      // is created.
      if (open) WindowCreateView(window);
      ASSERT_EQ(Native(box) != nullptr, open);
      CheckBoxCheckedSet(box, 0, RtBoolOf(r.checked));
      EXPECT_EQ(CheckBoxValueGet(box, 0), r.value);
      EXPECT_EQ(CheckBoxCheckedGet(box, 0), RtBoolOf(r.checked));
      if (open) {
        EXPECT_EQ(SendMessageW(Native(box), BM_GETCHECK, 0, 0), r.native);
      }
      // Closed with appQuitting set, so no handler can refuse and the release below can drop the
      // window.
      WindowClose(window, 1);
      ObjectRelease(window);
    }
  }
}

// A three-state system button goes from mixed to unchecked, then checked, then mixed. The first
// two clicks, giving 0 and 1, would look the same in either style; the third tells them apart,
// giving 0 where a three-state button would give 2.
TEST_F(ButtonsTest, AClickOutOfTheMixedStateMakesTheBoxTwoStateAgain) {
  RuntimeObject* box = Button(AppControls().checkBox, kCheckBox, "Box", 10);
  CheckBoxValueSet(box, 0, 2);
  Open();
  EXPECT_EQ(GetWindowLongW(Native(box), GWL_STYLE) & BS_TYPEMASK, BS_AUTO3STATE);
  const int32_t seen[] = {0, 1, 0};  // never mixed again by clicks
  for (int32_t want : seen) {
    Click(box);
    EXPECT_EQ(CheckBoxValueGet(box, 0), want);
  }
  EXPECT_EQ(GetWindowLongW(Native(box), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
}

// The box goes from 0 to 1 by a click, then by code to 0, to 0 again and to 2. The new value picks
// the target: 1 and 2 reach "on", 0 reaches "off". The push button has no state, so it has an
// observer but no targets, and the radio has a target but no observer, so each log shows the part
// of the order that applies.
TEST_F(ButtonsTest, AChangeTellsObserversThenActionThenTheTargetsOfTheNewState) {
  RuntimeObject* box = Button(AppControls().checkBox, kCheckBox, "Box", 10);
  CheckBoxObserverAdd(box, Observer("first"));
  CheckBoxObserverAdd(box, Observer("second"));
  Bind(CheckBoxTargetBinderMake(box, Str(NewAscii("Checked")).get()), Target("on"));
  Bind(CheckBoxTargetBinderMake(box, Str(NewAscii("Unchecked")).get()), Target("off"));
  RuntimeObject* push = Button(AppControls().pushButton, kPushButton, "Push", 40);
  PushButtonObserverAdd(push, Observer("pushed"));
  RuntimeObject* radio = Button(AppControls().radioButton, kRadioButton, "Radio", 70);
  Bind(RadioButtonTargetBinderMake(radio, Str(NewAscii("Chosen")).get()), Target("chosen"));
  Open();

  Click(box);
  EXPECT_EQ(TakeLog(), (Log{"second", "first", "Action:Box", "on"})) << "newest observer first";
  CheckBoxValueSet(box, 0, 0);
  EXPECT_EQ(TakeLog(), (Log{"second", "first", "Action:Box", "off"})) << "a change by code too";
  CheckBoxValueSet(box, 0, 0);
  EXPECT_EQ(TakeLog(), Log{}) << "no change, no word";
  CheckBoxValueSet(box, 0, 2);
  EXPECT_EQ(TakeLog(), (Log{"second", "first", "Action:Box", "on"})) << "mixed counts as checked";
  EXPECT_EQ(CheckBoxCheckedGet(box, 0), 1);

  PushButtonPush(push);
  EXPECT_EQ(TakeLog(), (Log{"pushed", "Action:Push"})) << "the action method, as for check boxes";
  Click(radio);
  EXPECT_EQ(TakeLog(), (Log{"Action:Radio", "chosen"}));
}

// The click takes the box from 0 to 1; during the telling the handler sets it back to 0. That
// inner change reaches the value and the native button but starts no second round, which would
// otherwise call the handler again.
TEST_F(ButtonsTest, AChangeMadeByTheHandlersIsNotToldAgainAndLaterChangesAre) {
  RuntimeObject* box = Button(AppControls().checkBox, kCheckBox, "Box", 10);
  CheckBoxObserverAdd(box, Observer("observer"));
  Open();
  g_plan.setValue = 0;  // the handler unchecks what the click checked
  Click(box);
  EXPECT_EQ(TakeLog(), (Log{"observer", "Action:Box"})) << "told once";
  EXPECT_EQ(CheckBoxValueGet(box, 0), 0);
  EXPECT_EQ(SendMessageW(Native(box), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Stops the handler from resetting the box, so the second click shows that the silence ended
  // with the first change.
  g_plan.setValue = -1;
  Click(box);
  EXPECT_EQ(TakeLog(), (Log{"observer", "Action:Box"})) << "the box still listens";
}

TEST_F(ButtonsTest, AnObserverAddedTwiceIsToldTwiceAndRemovedOnePerRemove) {
  RuntimeObject* push = Button(AppControls().pushButton, kPushButton, "Push", 10);
  RuntimeObject* o = Observer("o");
  for (int i = 0; i < 2; ++i) PushButtonObserverAdd(push, o);
  // One reference from the fixture and one for each of the two listings.
  EXPECT_EQ(o->count, 3) << "each listing holds a reference";
  Open();
  // Each round pushes first and removes afterwards: two listings are heard as 2, then 1, then 0.
  // The third and fourth removes find nothing and must not release the observer again, or the
  // final count would fall below 1.
  const size_t heard[] = {2, 1, 0, 0};  // a remove past the last does nothing
  for (size_t want : heard) {
    PushButtonPush(push);
    Log log = TakeLog();
    EXPECT_EQ(size_t(std::count(log.begin(), log.end(), "o")), want);
    PushButtonObserverRemove(push, o);
  }
  EXPECT_EQ(o->count, 1);
}

// The mode name is matched exactly and against the maker's own class, so a right name on the wrong
// kind of control gives null. The selector is the state that will be told: 1 for Checked or
// Chosen, 0 for the opposite.
TEST_F(ButtonsTest, BindersComeFromTheirClassesTwoModeNamesOnly) {
  RuntimeObject* box = Insert(NewTestControl(AppControls().checkBox, "Box", 0, 0, 10, 10));
  RuntimeObject* radio = Insert(NewTestControl(AppControls().radioButton, "Radio", 0, 0, 10, 10));
  using Make = RuntimeObject* (*)(RuntimeObject*, StringRecordRef);
  struct Row {
    Make make;
    RuntimeObject* control;
    const char* mode;
    int32_t selector;  // -1: no binder
  } rows[] = {
      {&CheckBoxTargetBinderMake, box, "Checked", 1},
      {&CheckBoxTargetBinderMake, box, "Unchecked", 0},
      {&CheckBoxTargetBinderMake, box, "checked", -1},    // the names are exact
      {&CheckBoxTargetBinderMake, box, "", -1},
      {&CheckBoxTargetBinderMake, box, "Chosen", -1},     // the radio's name
      {&CheckBoxTargetBinderMake, radio, "Checked", -1},  // not a check box
      {&RadioButtonTargetBinderMake, radio, "Chosen", 1},
      {&RadioButtonTargetBinderMake, radio, "NotChosen", 0},
      {&RadioButtonTargetBinderMake, box, "Chosen", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    // Taken before the binder is made: the control's count must rise by one for the binder's life
    // and come back when the binder goes.
    const int32_t before = r.control->count;
    RuntimeObject* binder = r.make(r.control, Str(NewAscii(r.mode)).get());
    if (r.selector < 0) {
      EXPECT_EQ(binder, nullptr);
      continue;
    }
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->count, 1);
    EXPECT_EQ(r.control->count, before + 1) << "the binder holds its control";
    // The maker is the row's one sign of which binder class to expect, so the descriptor is chosen
    // by comparing the function pointer.
    auto* b = ClassPrivateDataIfInstance<ButtonBinderData>(
        r.make == &CheckBoxTargetBinderMake ? CheckBoxTargetBindDescriptor
                                            : RadioButtonTargetBindDescriptor,
        binder);
    ASSERT_NE(b, nullptr) << "an object of the binder class";
    EXPECT_EQ(b->selector, r.selector);
    ObjectRelease(binder);
    EXPECT_EQ(r.control->count, before);
  }
}

// Releasing a binder cuts it off from its control while the binder object lives on. Adding and
// removing through it then do nothing, but what it listed earlier stays: "early" keeps two
// references, the fixture's and the listing's, and still hears the click.
TEST_F(ButtonsTest, AReleasedBinderNoLongerTouchesItsControl) {
  RuntimeObject* box = Button(AppControls().checkBox, kCheckBox, "Box", 10);
  RuntimeObject* binder = CheckBoxTargetBinderMake(box, Str(NewAscii("Checked")).get());
  RuntimeObject* early = Target("early");
  RuntimeObject* late = Target("late");
  ButtonBinderAdd(binder, early);
  ButtonBinderRelease(binder);
  EXPECT_EQ(box->count, 2) << "fixture and table";
  ButtonBinderAdd(binder, late);
  ButtonBinderRemove(binder, early);
  EXPECT_EQ(late->count, 1) << "not listed";
  EXPECT_EQ(early->count, 2) << "still listed";
  // Repeated on purpose: the control was given up the first time, so this call has nothing to
  // release. The binder object itself goes on the next line.
  ButtonBinderRelease(binder);
  ObjectRelease(binder);
  Open();
  Click(box);
  EXPECT_EQ(TakeLog(), (Log{"Action:Box", "early"}));
}

// The system unchecks the other radios of a group without a click on them, so the library has to
// tell their NotChosen targets itself. With A chosen, a click on B logs "other A" and then
// "Action:B"; A gets no Action of its own. No radio here has a Chosen target, so the newly chosen
// one adds just its Action.
TEST_F(ButtonsTest, TheLibraryTellsTheRadiosTheSystemUnchecked) {
  RuntimeObject* a = Button(AppControls().radioButton, kRadioButton, "A", 10);
  RuntimeObject* b = Button(AppControls().radioButton, kRadioButton, "B", 40);
  RuntimeObject* c = Button(AppControls().radioButton, kRadioButton, "C", 70, 2);  // another page
  for (RuntimeObject* r : {a, b, c})
    Bind(RadioButtonTargetBinderMake(r, Str(NewAscii("NotChosen")).get()), Target("other " + g_names[r]));
  Open();
  // WS_GROUP marks the first control of a group. Exactly one of A and B may carry it, and the
  // check does not depend on which.
  auto group = [](RuntimeObject* r) { return (GetWindowLongW(Native(r), GWL_STYLE) & WS_GROUP) != 0; };
  EXPECT_NE(group(a), group(b)) << "A and B make one group, whichever comes first";
  EXPECT_TRUE(group(c)) << "another page starts its own";

  Click(c);
  Click(a);
  EXPECT_EQ(TakeLog(), (Log{"Action:C", "Action:A"})) << "nobody was chosen before";
  Click(b);
  EXPECT_EQ(TakeLog(), (Log{"other A", "Action:B"})) << "A is told; C's group is not touched";
  EXPECT_EQ(RadioButtonValueGet(a, 0), 0);
  EXPECT_EQ(RadioButtonValueGet(c, 0), 1);

  // The setter must also clear B, both its value and its native button, as the checks below
  // confirm.
  RadioButtonValueSet(a, 0, 1);
  EXPECT_EQ(TakeLog(), (Log{"other B", "Action:A"})) << "checking by code acts as a click";
  EXPECT_EQ(SendMessageW(Native(b), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(RadioButtonValueGet(b, 0), 0);
}

TEST_F(ButtonsTest, AHandlerThatClosesTheWindowAndDropsTheRadioEndsTheChange) {
  RuntimeObject* keep = Button(AppControls().radioButton, kRadioButton, "Keep", 10);
  // Made without the fixture's Insert, so this variable holds the test's own reference, which the
  // handler can drop in the middle of the change.
  RuntimeObject* radio = NewTestControl(AppControls().radioButton, "Radio", 10, 40, 120, 20);
  WindowControlInsert(window_, radio);
  g_names[radio] = "Radio";
  SetControlHandler(radio, kRadioButton, kButtonEventAction, reinterpret_cast<void*>(&ActionHandler));
  Bind(RadioButtonTargetBinderMake(radio, Str(NewAscii("Chosen")).get()), Target("chosen"));
  Open();
  // Chosen first, so the click on the other radio has one to uncheck and runs the whole path of a
  // group change.
  Click(keep);
  TakeLog();
  g_plan.closeWindow = true;
  // The address of the local variable, so the handler can both release the radio and null the
  // variable for the check below.
  g_plan.dropLast = &radio;
  // By the time the handler returns, the window is closed and the test's reference is gone. The
  // change must stop there: telling the Chosen target would add "chosen" to the log.
  Click(radio);
  EXPECT_EQ(TakeLog(), (Log{"Action:Radio"})) << "the targets are not told after the close";
  EXPECT_EQ(radio, nullptr);
  EXPECT_EQ(WindowViewOf(window_), nullptr);
}

TEST_F(ButtonsTest, TheDefaultButtonShowsAsTheDefault) {
  RuntimeObject* push = Button(AppControls().pushButton, kPushButton, "Push", 10);
  PushButtonDefaultSet(push, 0, 1);
  Open();
  // Reads the live style at each call, so one lambda serves before and after every change.
  auto type = [&] { return GetWindowLongW(Native(push), GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(type(), BS_DEFPUSHBUTTON) << "set before opening";
  PushButtonDefaultSet(push, 0, 0);
  EXPECT_EQ(type(), BS_PUSHBUTTON);
  EXPECT_EQ(PushButtonDefaultGet(push, 0), 0);
  // The low byte of 0x100 is zero, so the value counts as false although the whole integer is not.
  PushButtonDefaultSet(push, 0, 0x100);
  EXPECT_EQ(type(), BS_PUSHBUTTON) << "a Boolean counts by its low byte";
}

// The first caption arrives as UTF-16 and the second as UTF-8, where the two bytes c3 a0 are the
// one character U+00E0. Both are read back with the wide call and compared by UTF-16 unit, so a
// character split or lost on the way shows up.
TEST_F(ButtonsTest, AUtf16CaptionReachesTheButtonWhole) {
  RuntimeObject* box = Button(AppControls().checkBox, kCheckBox, "Box", 10);
  Str caption(U16(u"\u00e9t\u00e9 \u4e2d"), Encoding::UTF16LE);
  CheckBoxCaptionSet(box, 0, caption.get());
  Open();
  wchar_t text[16] = {};
  GetWindowTextW(Native(box), text, 16);
  // wchar_t is 16 bits wide on Windows, so the buffer can be viewed as char16_t.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"\u00e9t\u00e9 \u4e2d");
  Str other(NewUtf8("\xc3\xa0 b"));
  ButtonCaptionSet(box, 0, other.get());
  GetWindowTextW(Native(box), text, 16);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"\u00e0 b");
  EXPECT_EQ(other.count(), 3) << "caller, control and peer";
}

}  // namespace

namespace {

// Kept apart from g_log, which still takes the Action lines of these buttons; this list holds
// presses and focus changes.
std::vector<std::string> g_events;
// What OnDown returns. Nonzero makes the peer's MouseDown return true.
int32_t g_downResult = 0;
int32_t OnDown(RuntimeObject*, int32_t x, int32_t y) {
  g_events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  return g_downResult;
}
int32_t OnUp(RuntimeObject*, int32_t x, int32_t y) {
  g_events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  return 0;
}
int32_t OnGot(RuntimeObject*) { g_events.push_back("got"); return 0; }
int32_t OnLost(RuntimeObject*) { g_events.push_back("lost"); return 0; }

// The system control's presses (at the peer operations its messages arrive
// at) and its own focus changes raise the class's own events, the point
// relative to the control.
TEST_F(ButtonsTest, PressesAndFocusRaiseTheClassEventsOfEachButton) {
  struct Row {
    RuntimeClass* cls;
    ControlClassId id;
    const char* name;
  } rows[] = {{AppControls().pushButton, kPushButton, "Push"},
              {AppControls().checkBox, kCheckBox, "Box"},
              {AppControls().radioButton, kRadioButton, "Radio"}};
  std::vector<RuntimeObject*> made;
  int32_t top = 10;
  for (const Row& r : rows) {
    // The tops come out as 40, 70 and 100, which keeps the 20-high buttons from overlapping.
    RuntimeObject* c = Button(r.cls, r.id, r.name, top += 30);
    SetControlHandler(c, r.id, kButtonEventMouseDown, reinterpret_cast<void*>(&OnDown));
    SetControlHandler(c, r.id, kButtonEventMouseUp, reinterpret_cast<void*>(&OnUp));
    SetControlHandler(c, r.id, 4, reinterpret_cast<void*>(&OnGot));
    SetControlHandler(c, r.id, 5, reinterpret_cast<void*>(&OnLost));
    made.push_back(c);
  }
  Open();
  for (RuntimeObject* c : made) {
    auto* peer = dynamic_cast<ButtonPeer*>(UserControlOf(c)->peer);
    ASSERT_NE(peer, nullptr);
    // Cleared for each button, so events raised by opening or by the previous button do not count.
    g_events.clear();
    g_downResult = 1;
    EXPECT_TRUE(peer->MouseDown(3, 4, 1)) << "the handler's true keeps the press from the system";
    g_downResult = 0;
    EXPECT_FALSE(peer->MouseDown(5, 6, 1));
    // Leaves no trace in the expected list either: "down 7,8" is missing there, so the handler was
    // not called at all.
    EXPECT_FALSE(peer->MouseDown(7, 8, 2)) << "only the primary button";
    EXPECT_FALSE(peer->MouseUp(9, 10, 1));
    // The system control takes the keyboard focus and gives it up.
    HWND window = GetAncestor(peer->Control(), GA_ROOT);
    SetActiveWindow(window);
    // The focus goes to the window first, so that the next call is a real change and raises "got";
    // moving it back raises "lost". SetFocus on the window that already has the focus would raise
    // nothing.
    SetFocus(window);
    SetFocus(peer->Control());
    SetFocus(window);
    EXPECT_EQ(g_events, (std::vector<std::string>{"down 3,4", "down 5,6", "up 9,10", "got", "lost"}));
  }
}

}  // namespace
