// The whole road of a click: a window opens with a push button; a click
// delivered to the button's native window reaches the button's handler (a
// function standing in for generated code) through the event slot; the
// handler takes part of a string through the exported entry point and owns
// the result; an exception raised inside reaches the application's
// unhandled-exception event; a handler may close the window under the
// click.
#include <string>

#include "core/exceptions/exception_classes.h"
#include "core/strings/string_entries.h"
#include "graphics/styles/text_style.h"
#include "shell/app/application.h"
#include "shell/app/shell_names.h"
#include "controls/container/control_container.h"
#include "core/exceptions/exception_dispatch.h"
#include "tests/controls/control_classes.h"
#include "tests/core/exceptions/exception_builder.h"
#include "tests/support/application_class.h"
#include "tests/support/harness.h"

namespace {

struct Road {
  RuntimeObject* clicked = nullptr;
  std::string piece;
  int32_t pieceCount = 0;
  bool raise = false;
  bool closeWindow = false;
  RuntimeObject* window = nullptr;
  int unhandled = 0;
  std::string unhandledClass;
  bool afterRaise = false;
};
Road g_road;

// Stands in for the generated handler of the button's Action event.
int32_t ActionHandler(RuntimeObject* button) {
  g_road.clicked = button;
  StringRecord* text = NewAscii("Hello, road");
  StringRecord* piece = StringCharsMidEntry(text, 8, 4);  // 1-based, as the language counts
  if (piece) {
    g_road.piece.assign(reinterpret_cast<const char*>(StringBytes(piece)), piece->length);
    g_road.pieceCount = piece->count;
  }
  StringRelease(piece);
  StringRelease(text);
  if (g_road.raise) {
    // A misuse: the font family past the end raises.
    StringRecord* none = FontFamilyName(-1);
    StringRelease(none);
    g_road.afterRaise = true;
  }
  if (g_road.closeWindow) WindowClose(g_road.window, 0);
  return 0;
}

int32_t Unhandled(RuntimeObject*, RuntimeObject* exception) {
  ++g_road.unhandled;
  g_road.unhandledClass = exception && exception->cls ? exception->cls->name : "";
  return 1;
}

// The part of a generated handler that misuses the library.
int32_t Misuse() {
  StringRecord* none = FontFamilyName(-1);
  StringRelease(none);
  return 0;
}

// Generated code's try block: machine code with a frame, an exception
// variable at [ebp-8] and a 1041 handler marker after its call of Misuse;
// it returns the caught exception (the variable's reference), else 0.
using TryBlock = RuntimeObject* (*)();
TryBlock g_tryBlock = nullptr;

int32_t CatchingHandler(RuntimeObject* button) {
  g_road.clicked = button;
  RuntimeObject* caught = g_tryBlock();
  g_road.unhandledClass = caught && caught->cls ? caught->cls->name : "";
  g_road.afterRaise = caught != nullptr;
  ObjectRelease(caught);
  return 0;
}

class OneRoadTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppControls();
    AppApplicationClass();
    ApplicationClassRef();
    FontFamilyCount();  // the family list lives for the process
    ObjectRelease(NewObject(AppApplicationClass()));
    LeakCheckedTest::SetUp();
    g_road = Road{};
    app_ = NewObject(AppApplicationClass());
    app_->eventSlots[kAppEventUnhandledException - 1].handler = reinterpret_cast<void*>(&Unhandled);
    window_ = NewTestWindow(true);
    g_road.window = window_;
    button_ = NewTestControl(AppControls().pushButton, "Go", 20, 20, 100, 24);
    Str caption(NewAscii("Go"));
    ButtonCaptionSet(button_, 0, caption.get());
    SetControlHandler(button_, kPushButton, kButtonEventAction, reinterpret_cast<void*>(&ActionHandler));
    WindowControlInsert(window_, button_);
    WindowCreateView(window_);
  }
  void TearDown() override {
    WindowClose(window_, 1);
    ObjectRelease(button_);
    ObjectRelease(window_);
    ObjectRelease(app_);
    LeakCheckedTest::TearDown();
  }
  // The button's native window, as the person's click would find it.
  HWND ButtonWindow() {
    auto* peer = dynamic_cast<ButtonPeer*>(UserControlOf(button_)->peer);
    return peer ? peer->Control() : nullptr;
  }
  RuntimeObject* app_ = nullptr;
  RuntimeObject* window_ = nullptr;
  RuntimeObject* button_ = nullptr;
};

TEST_F(OneRoadTest, AClickReachesTheHandlerWhichTakesPartOfAString) {
  HWND native = ButtonWindow();
  ASSERT_NE(native, nullptr) << "opening the window opened the button";
  EXPECT_EQ(button_->count, 2) << "caller and control table: the button's own sink holds none";
  SendMessageW(native, BM_CLICK, 0, 0);
  EXPECT_EQ(g_road.clicked, button_) << "the handler gets the control first";
  EXPECT_EQ(g_road.piece, "road");
  EXPECT_EQ(g_road.pieceCount, 1) << "the handler owned the one reference of the result";
  EXPECT_EQ(g_road.unhandled, 0);
}

TEST_F(OneRoadTest, AnExceptionInsideTheHandlerReachesTheUnhandledExceptionEvent) {
  g_road.raise = true;
  SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
  EXPECT_EQ(g_road.piece, "road");
  EXPECT_EQ(g_road.unhandled, 1);
  EXPECT_EQ(g_road.unhandledClass, "OutOfBoundsException");
  // Handled by the application: the raise returned its neutral value and
  // the handler went on; the button still works.
  EXPECT_TRUE(g_road.afterRaise);
  g_road = Road{};
  g_road.window = window_;
  SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
  EXPECT_EQ(g_road.clicked, button_);
}

TEST_F(OneRoadTest, AHandlerMayCloseTheWindowUnderTheClick) {
  g_road.closeWindow = true;
  // The peer is closed inside its own bracket and goes when the bracket
  // ends; the heap checks catch any later touch of it.
  SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
  EXPECT_EQ(g_road.clicked, button_);
  EXPECT_EQ(WindowViewOf(window_), nullptr);
  EXPECT_EQ(UserControlOf(button_)->peer, nullptr);
  EXPECT_EQ(button_->count, 2) << "the caller's and the table's: nothing else kept it";
}

TEST_F(OneRoadTest, WithoutAHandlerTheClickDoesNothing) {
  button_->eventSlots[ControlEventSlot(kPushButton, kButtonEventAction) - 1].handler = nullptr;
  SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
  EXPECT_EQ(g_road.clicked, nullptr);
}

}  // namespace

namespace {

TEST_F(OneRoadTest, AnExceptionInsideTheHandlerReachesAHandlerInGeneratedCode) {
  ExecutablePages pages(1);
  CodeWriter32 c(pages.base());
  c.Prologue(16);
  c.ZeroLocal(-8);
  c.CallAbsolute(reinterpret_cast<const void*>(&Misuse));
  uint8_t* h = c.HandlerBegin(-8);
  c.MovEaxLocal(-8);
  c.LeaveRet();
  c.HandlerEnd(h);
  c.MovEaxImm(0);
  c.LeaveRet();
  ExceptionCodeRangeSet(pages.base(), uint32_t(c.here() - pages.base()));
  g_tryBlock = reinterpret_cast<TryBlock>(pages.base());
  SetControlHandler(button_, kPushButton, kButtonEventAction, reinterpret_cast<void*>(&CatchingHandler));
  SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
  ExceptionCodeRangeSet(nullptr, 0);
  EXPECT_EQ(g_road.clicked, button_);
  EXPECT_TRUE(g_road.afterRaise) << "the marker's handler got the exception";
  EXPECT_EQ(g_road.unhandledClass, "OutOfBoundsException");
  EXPECT_EQ(g_road.unhandled, 0) << "handled in generated code: the application is not asked";
}

}  // namespace

namespace {

TEST_F(OneRoadTest, FocusGoesToTheButtonsPeerAndLeavesWithItsClose) {
  ControlPeer* peer = UserControlOf(button_)->peer;
  ControlFocusSet(button_);
  EXPECT_EQ(WindowViewOf(window_)->focusedPeer, peer) << "the window remembers its focused peer";
  WindowChildControlsClose(button_);
  EXPECT_EQ(UserControlOf(button_)->peer, nullptr);
  EXPECT_NE(FocusedPeer(), peer) << "a closed peer keeps no focus";
  Str name(NewAscii("Go"));
  EXPECT_EQ(WindowControlByName(window_, name.h()), nullptr) << "closing the control took it out";
}

}  // namespace
