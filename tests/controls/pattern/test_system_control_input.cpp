// Input to system controls (real BUTTON controls in a shown window): their
// own focus changes, presses and keys reach their peers, the window's focus
// record and the controls' events; Tab walks the window's controls in table
// order; Enter and Escape press the default and cancel buttons.
// test-alone: its checks follow the keyboard focus and the active window
#include <windows.h>

#include <string>

#include "controls/buttons/buttons.h"
#include "controls/container/control_container.h"
#include "controls/install/controls_install.h"
#include "controls/painted/painted_control.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/pattern/control_names.h"
#include "core/objects/class_descriptor.h"
#include "files/system/mouse_cursor.h"
#include "shell/events/control_input.h"
#include "shell/windowing/native_controls.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// The classes as an application brings them: the button family and the
// canvas below the bounded control (so their key events are the bounded
// control's), the oval directly below the control base.
struct Classes {
  RuntimeClassBuilder control{"Control"};
  RuntimeClassBuilder bounded{ControlClassName(kBoundedControl), &control};
  RuntimeClassBuilder pushButton{"PushButton", &bounded};
  RuntimeClassBuilder checkBox{"CheckBox", &bounded};
  RuntimeClassBuilder radioButton{"RadioButton", &bounded};
  RuntimeClassBuilder canvas{"Canvas", &bounded};
  RuntimeClassBuilder oval{"Oval", &control};
  Classes() {
    auto events = [](RuntimeClassBuilder& b, ControlClassId id) {
      for (int i = 1; i <= ControlClassEventCount(id); ++i) b.Event(ControlClassEventName(id, i));
    };
    events(control, kControlBase);
    events(bounded, kBoundedControl);
    events(pushButton, kPushButton);
    events(checkBox, kCheckBox);
    events(radioButton, kRadioButton);
    events(canvas, kPaintedControl);
    events(oval, kOvalShape);
    for (RuntimeClassBuilder* b : {&control, &bounded, &pushButton, &checkBox, &radioButton,
                                   &canvas, &oval})
      ClassRegister(b->Build());
    ClassDescriptorsLink();
  }
};
Classes& TestClasses() {
  static Classes* classes = new Classes();
  return *classes;
}

// The button family's events by their place in the class's list.
constexpr int kAction = 1, kMouseDown = 2, kMouseUp = 3, kGotFocus = 4, kLostFocus = 5;

std::string g_log;
int32_t g_pressResult = 0;   // what the MouseDown handlers answer
int32_t g_keyResult = 0;     // what the controls' KeyDown handlers answer
RuntimeObject* g_closeWindow = nullptr;  // closed by the next focus handler

std::string NameOf(RuntimeObject* control) {
  StringRecord* name = UserControlOf(control)->name;
  return std::string(reinterpret_cast<const char*>(StringBytes(name)), name->length);
}
std::string TextOf(StringRecord* text) {
  return text ? std::string(reinterpret_cast<const char*>(StringBytes(text)), text->length) : "";
}

int32_t OnAction(RuntimeObject* c) {
  g_log += NameOf(c) + ".action ";
  return 0;
}
int32_t OnDown(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".down(" + std::to_string(x) + "," + std::to_string(y) + ") ";
  return g_pressResult;
}
int32_t OnUp(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += NameOf(c) + ".up(" + std::to_string(x) + "," + std::to_string(y) + ") ";
  return 0;
}
int32_t OnFocus(RuntimeObject* c, const char* what) {
  g_log += NameOf(c) + what;
  if (RuntimeObject* w = g_closeWindow) {
    g_closeWindow = nullptr;
    WindowClose(w, 0);
  }
  return 0;
}
int32_t OnGot(RuntimeObject* c) { return OnFocus(c, ".got "); }
int32_t OnLost(RuntimeObject* c) { return OnFocus(c, ".lost "); }
int32_t OnKey(RuntimeObject* c, StringRecord* text) {
  g_log += NameOf(c) + ".key(" + TextOf(text) + ") ";
  return g_keyResult;
}
int32_t OnWindowKey(RuntimeObject*, StringRecord* text) {
  g_log += "window.key(" + TextOf(text) + ") ";
  return 0;
}

class SystemControlInputTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    ControlsInstall();
    TestClasses();
    AppWindowClass();
    WindowClassRef();
    for (int id = 0; id < kControlClassCount; ++id) ControlClassRefOf(ControlClassId(id));
    MouseCursorClassRef();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_pressResult = g_keyResult = 0;
    g_closeWindow = nullptr;
    window_ = NewTestWindow(true);
    SetWindowHandler(window_, kWindowEventKeyDown, reinterpret_cast<void*>(&OnWindowKey));
  }
  void TearDown() override {
    NativeWindowsCloseAll();
    for (RuntimeObject* c : controls_) ObjectRelease(c);
    controls_.clear();
    ObjectRelease(window_);
    LeakCheckedTest::TearDown();
  }

  // A control of `cls` in the window's table (insertion order is the
  // table's order), with every handler of the tests set.
  RuntimeObject* Add(RuntimeClassBuilder& cls, ControlClassId id, const char* name, int32_t left,
                     int32_t top, int32_t width = 60, int32_t height = 24) {
    RuntimeObject* c = NewObject(cls.Build());
    UserControlData* d = UserControlOf(c);
    d->name = NewAscii(name);
    d->arrayIndex = kNotInArray;
    d->visible = d->enabled = 1;
    d->bounds = {int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
    auto set = [&](ControlClassId cid, int number, void* h) {
      const int32_t slot = ControlEventSlot(cid, number);
      ASSERT_GT(slot, 0);
      c->eventSlots[slot - 1].handler = h;
    };
    if (id == kPushButton || id == kCheckBox || id == kRadioButton) {
      set(id, kAction, reinterpret_cast<void*>(&OnAction));
      set(id, kMouseDown, reinterpret_cast<void*>(&OnDown));
      set(id, kMouseUp, reinterpret_cast<void*>(&OnUp));
      set(id, kGotFocus, reinterpret_cast<void*>(&OnGot));
      set(id, kLostFocus, reinterpret_cast<void*>(&OnLost));
    }
    if (id != kOvalShape) set(kBoundedControl, kBoundedEventKeyDown, reinterpret_cast<void*>(&OnKey));
    WindowControlInsert(window_, c);
    controls_.push_back(c);
    return c;
  }
  RuntimeObject* Button(const char* name, int32_t left, int32_t top) {
    return Add(TestClasses().pushButton, kPushButton, name, left, top);
  }

  // Opens the window and makes it the active one; the buttons raise their
  // own events through their classes' sinks.
  HWND Open() {
    WindowCreateView(window_);
    UserWindowView* view = WindowViewOf(window_);
    EXPECT_NE(view, nullptr);
    if (!view) return nullptr;
    SetActiveWindow(view->Handle());
    SetFocus(view->Handle());
    return view->Handle();
  }
  static HWND NativeOf(RuntimeObject* control) {
    ControlPeer* peer = UserControlOf(control)->peer;
    return peer ? static_cast<HWND>(peer->WindowViewHandleGet()) : nullptr;
  }
  static ControlPeer* PeerOf(RuntimeObject* control) { return UserControlOf(control)->peer; }
  UserWindowView* View() { return WindowViewOf(window_); }

  RuntimeObject* window_ = nullptr;
  std::vector<RuntimeObject*> controls_;
};

// Pumps what the thread's queue holds, translating keys as the message
// loop does.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Holds Shift down in the thread's key state (what the event modifiers are
// read from) while alive.
class ShiftHeld {
 public:
  explicit ShiftHeld(bool on) : on_(on) {
    if (!on_) return;
    GetKeyboardState(saved_);
    BYTE state[256];
    memcpy(state, saved_, sizeof state);
    state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    SetKeyboardState(state);
  }
  ~ShiftHeld() {
    if (on_) SetKeyboardState(saved_);
  }

 private:
  bool on_;
  BYTE saved_[256]{};
};

TEST_F(SystemControlInputTest, TheWindowsFocusedPeerFollowsTheControlsOwnFocus) {
  RuntimeObject* a = Button("a", 10, 10);
  RuntimeObject* b = Button("b", 80, 10);
  RuntimeObject* box = Add(TestClasses().checkBox, kCheckBox, "box", 150, 10);
  ASSERT_NE(Open(), nullptr);
  struct Row {
    RuntimeObject* target;
    bool byClick;  // a person's press on the control, else SetFocus
    const char* log;
    const char* why;
  } const rows[] = {
      {a, false, "a.got ", "the first focus"},
      {b, false, "a.lost b.got ", "the old control hears first"},
      {box, true, "box.down(3,4) b.lost box.got box.up(40,40) ",
       "a click: the press first, then the control takes the focus"},
      {box, false, "", "no change, no event"},
      {a, true, "a.down(3,4) box.lost a.got a.up(40,40) ", "and back by a click"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    HWND native = NativeOf(row.target);
    if (row.byClick) {
      SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
      SendMessageW(native, WM_LBUTTONUP, 0, MAKELPARAM(40, 40));  // released outside: no click
    } else {
      SetFocus(native);
    }
    EXPECT_EQ(GetFocus(), native) << row.why;
    EXPECT_EQ(FocusedPeer(), PeerOf(row.target)) << row.why;
    EXPECT_EQ(View()->focusedPeer, PeerOf(row.target)) << row.why;
    EXPECT_EQ(g_log, row.log) << row.why;
  }
  // The focus leaving for the window itself: the control loses it, the
  // record empties.
  g_log.clear();
  SetFocus(View()->Handle());
  EXPECT_EQ(FocusedPeer(), nullptr);
  EXPECT_EQ(g_log, "a.lost ");
}

TEST_F(SystemControlInputTest, APressRaisesMouseDownAndMouseUpAroundTheAction) {
  RuntimeObject* a = Button("a", 10, 10);
  ASSERT_NE(Open(), nullptr);
  HWND native = NativeOf(a);
  struct Row {
    int32_t pressResult;
    bool realClick;  // BM_CLICK, else a press and release at (5, 6)
    const char* log;
    const char* why;
  } const rows[] = {
      {0, true, "a.down(0,0) a.got a.action a.up(0,0) ", "BM_CLICK presses and releases at 0,0"},
      {0, false, "a.down(5,6) a.action a.up(5,6) ", "relative to the control"},
      {1, false, "a.down(5,6) a.up(5,6) ", "a press the handler took never presses the button"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    g_pressResult = row.pressResult;
    if (row.realClick) {
      SendMessageW(native, BM_CLICK, 0, 0);
    } else {
      SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
      SendMessageW(native, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    }
    EXPECT_EQ(g_log, row.log) << row.why;
    EXPECT_NE(GetCapture(), native) << row.why << ": the release let the mouse go";
  }
}

TEST_F(SystemControlInputTest, AKeyOnAFocusedButtonRaisesTheControlsKeyDownFirst) {
  RuntimeObject* a = Button("a", 10, 10);
  ASSERT_NE(Open(), nullptr);
  HWND native = NativeOf(a);
  Pump();  // what opening the window left queued (its activation) first
  SetFocus(native);
  struct Row {
    int32_t controlTakes;
    const char* log;
    const char* why;
  } const rows[] = {
      {1, "a.key(q) ", "the control's handler took it"},
      {0, "a.key(q) window.key(q) ", "what the control leaves goes to the window"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    g_keyResult = row.controlTakes;
    // As the person's key arrives: a key down that the loop turns into
    // the character.
    PostMessageW(native, WM_KEYDOWN, 'Q', 1 | (MapVirtualKeyW('Q', MAPVK_VK_TO_VSC) << 16));
    Pump();
    EXPECT_EQ(g_log, row.log) << row.why;
  }
}

TEST_F(SystemControlInputTest, TabWalksTheTableOrderSkippingWhatTakesNoFocus) {
  RuntimeObject* a = Button("a", 10, 10);
  Add(TestClasses().oval, kOvalShape, "oval", 10, 40);  // no window: takes no focus
  RuntimeObject* box = Add(TestClasses().checkBox, kCheckBox, "box", 80, 10);
  RuntimeObject* hidden = Button("hidden", 150, 10);
  UserControlOf(hidden)->visible = 0;
  RuntimeObject* off = Add(TestClasses().radioButton, kRadioButton, "off", 10, 80);
  UserControlOf(off)->enabled = 0;
  RuntimeObject* canvas = Add(TestClasses().canvas, kPaintedControl, "canvas", 80, 80, 40, 40);
  PaintedControlOf(canvas)->acceptFocus = 1;
  RuntimeObject* b = Button("b", 150, 80);
  ASSERT_NE(Open(), nullptr);
  struct Row {
    RuntimeObject* from;  // null: nothing focused
    bool backward;
    RuntimeObject* to;
    const char* why;
  } const rows[] = {
      {nullptr, false, a, "from nothing to the first"},
      {nullptr, true, b, "from nothing back to the last"},
      {a, false, box, "the windowless oval is skipped"},
      {box, false, canvas, "hidden and disabled controls are skipped"},
      {canvas, false, b, "a library-drawn control is a stop too"},
      {b, false, a, "wraps around"},
      {a, true, b, "and back"},
      {canvas, true, box, "back over the skipped ones"},
  };
  for (const Row& row : rows) {
    ControlPeerTakeFocus(nullptr);
    View()->focusedPeer = nullptr;
    SetFocus(View()->Handle());
    if (row.from) ControlFocusSet(row.from);
    EXPECT_TRUE(WindowFocusStep(View(), row.backward)) << row.why;
    EXPECT_EQ(FocusedPeer(), PeerOf(row.to)) << row.why;
    EXPECT_EQ(GetFocus(), NativeOf(row.to)) << row.why;
  }
}

TEST_F(SystemControlInputTest, TabFromTheViewAndFromASystemControlMovesTheFocus) {
  RuntimeObject* a = Button("a", 10, 10);
  RuntimeObject* box = Add(TestClasses().checkBox, kCheckBox, "box", 80, 10);
  RuntimeObject* b = Button("b", 150, 10);
  HWND hwnd = Open();
  ASSERT_NE(hwnd, nullptr);
  struct Row {
    bool shift;
    RuntimeObject* to;
    const char* window;
    const char* why;
  } const rows[] = {
      {false, a, "window.key(\t) ", "a Tab at the view: the window's KeyDown first, then the focus"},
      {false, box, "a.key(\t) window.key(\t) ", "from the button, which would eat it"},
      {true, a, "box.key(\t) window.key(\t) ", "Shift+Tab goes back"},
      {true, b, "a.key(\t) window.key(\t) ", "and wraps"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    ShiftHeld shift(row.shift);
    HWND target = GetFocus();
    SendMessageW(target, WM_CHAR, 9, 0);
    EXPECT_EQ(FocusedPeer(), PeerOf(row.to)) << row.why;
    EXPECT_EQ(GetFocus(), NativeOf(row.to)) << row.why;
    EXPECT_NE(g_log.find(row.window), std::string::npos) << row.why << ": " << g_log;
  }
  // A control's KeyDown handler that takes the Tab keeps the focus.
  g_keyResult = 1;
  SendMessageW(GetFocus(), WM_CHAR, 9, 0);
  EXPECT_EQ(FocusedPeer(), PeerOf(b));
}

TEST_F(SystemControlInputTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
  RuntimeObject* ok = Button("ok", 10, 10);
  RuntimeObject* cancel = Button("cancel", 80, 10);
  RuntimeObject* box = Add(TestClasses().checkBox, kCheckBox, "box", 150, 10);
  PushButtonDefaultSet(ok, 0, 1);
  PushButtonCancelSet(cancel, 0, 1);
  ASSERT_NE(Open(), nullptr);
  auto type = [](HWND native) { return GetWindowLongW(native, GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(type(NativeOf(ok)), BS_DEFPUSHBUTTON) << "made as the default button";
  EXPECT_EQ(type(NativeOf(cancel)), BS_PUSHBUTTON);
  SetFocus(NativeOf(box));
  struct Row {
    WPARAM key;
    const char* log;
    const char* why;
  } const rows[] = {
      {13, "box.key(\r) window.key(\r) ok.action ", "Enter: the default button's click only"},
      {27, "box.key(\x1b) window.key(\x1b) cancel.action ", "Escape: the cancel button's"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    SendMessageW(NativeOf(box), WM_CHAR, row.key, 0);
    EXPECT_EQ(g_log, row.log) << row.why;
    EXPECT_EQ(FocusedPeer(), PeerOf(box)) << row.why << ": the focus stays";
  }
  // No longer the default: shown as a plain button, Enter presses nothing.
  PushButtonDefaultSet(ok, 0, 0);
  EXPECT_EQ(type(NativeOf(ok)), BS_PUSHBUTTON);
  g_log.clear();
  SendMessageW(NativeOf(box), WM_CHAR, 13, 0);
  EXPECT_EQ(g_log.find("action"), std::string::npos) << g_log;
  // A disabled cancel button is not pressed either.
  ControlEnabledSet(cancel, 0, 0);
  g_log.clear();
  SendMessageW(NativeOf(box), WM_CHAR, 27, 0);
  EXPECT_EQ(g_log.find("action"), std::string::npos) << g_log;
}

TEST_F(SystemControlInputTest, AFocusHandlerMayCloseTheWindowUnderTheControl) {
  RuntimeObject* a = Button("a", 10, 10);
  RuntimeObject* b = Button("b", 80, 10);
  ASSERT_NE(Open(), nullptr);
  SetFocus(NativeOf(a));
  g_log.clear();
  g_closeWindow = window_;
  // a's LostFocus closes the window: b's peer goes before it could gain.
  SetFocus(NativeOf(b));
  EXPECT_EQ(g_log, "a.lost ");
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(PeerOf(a), nullptr);
  EXPECT_EQ(PeerOf(b), nullptr);
  EXPECT_EQ(FocusedPeer(), nullptr);
}

}  // namespace
