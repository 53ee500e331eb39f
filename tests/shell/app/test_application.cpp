// The application object: close-all and quit with refusals, the
// unhandled-exception decision, version information from this program's
// own VERSIONINFO (test_application.rc), the menu-handler table, event
// processing and the flags.
#include "shell/app/application.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/strings/string_core.h"
#include "core/threads/thread.h"
#include "core/threads/thread_services.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/items/temporary_item.h"
#include "files/system/mouse_cursor.h"
#include "shell/platform/platform_hooks.h"
#include "graphics/context/backend_choice.h"
#include "shell/app/handler_record.h"
#include "shell/app/shell_names.h"
#include "shell/app/unhandled_exception.h"
#include "shell/timers/service_timer.h"
#include "shell/windowing/window_view.h"
#include "tests/support/application_class.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// Drives the application object through closing, quitting, exceptions, version texts, menus, event
// processing and documents, and checks what it reports and leaves behind. Event handlers and hooks
// are plain functions without a context argument, so they take their orders from globals and
// record their findings there. The fixture makes a fresh current application for each test, and a
// test installs handlers directly into its event slots. Views derived from the real window class
// answer the close query or note the state seen while a message runs. Process-wide flags and hooks
// that a test changes have to be put back before the next one.
struct Scenario {
  int32_t appCancel = 0;       // the application's cancel-close result
  bool quitInsideEvent = false;
  int iconRemovals = 0;
  // Starts at -1, which is neither answer of AppQuit, so a quit that never ran cannot pass for a
  // refusal.
  int32_t quitResult = -1;
  int32_t unhandledAnswer = 0;
  int unhandledAsked = 0;
  bool inEventDuringHandler = false;
  RuntimeObject* seenException = nullptr;
};
// The handlers below read their answers from here and write back what they saw; tests that loop
// over rows reset it for each row.
Scenario g_s;

int32_t CancelClose(RuntimeObject*) { return g_s.appCancel; }
int32_t Unhandled(RuntimeObject*, RuntimeObject* exception) {
  ++g_s.unhandledAsked;
  // Kept for comparison only; no reference is taken, so it must not be used once the caller has
  // released the exception.
  g_s.seenException = exception;
  // Read here because the state lasts only while the handler runs; after AppUnhandledException
  // returns it is false again.
  g_s.inEventDuringHandler = InExceptionEvent();
  // Quitting from within the handler is how a test reaches AppQuit while the exception event is in
  // progress.
  if (g_s.quitInsideEvent) g_s.quitResult = AppQuit();
  return g_s.unhandledAnswer;
}
int32_t Plain(RuntimeObject*) { return 42; }

// A real native window that counts how often it is asked to close and gives a fixed answer. A null
// user window makes a view that blocks the close query until it is finished.
class TestView final : public WindowView {
 public:
  TestView(RuntimeObject* window, bool refuse) : refuse_(refuse) {
    userWindow = window;
    RECT r{10, 10, 110, 80};
    EXPECT_TRUE(Open(u"view", 0, r, nullptr, false));
  }
  bool CancelCloseRaise(bool appQuitting) noexcept override {
    ++asked;
    EXPECT_TRUE(appQuitting);
    // True means refuse, the opposite sense of the results of AppQuit and AppCloseAllWindows,
    // where 1 means success.
    return refuse_;
  }
  bool CloseFromApplication() noexcept override {
    ++closedByApp;
    return WindowView::CloseFromApplication();
  }
  int asked = 0, closedByApp = 0;

 private:
  bool refuse_;
};

class AppTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    MainThreadRecordInit();
    AppApplicationClass();
    ApplicationClassRef();
    HandlerClassRef();
    // The class references made on first use keep their names for the
    // process: one application object made and gone makes them.
    ObjectRelease(NewObject(AppApplicationClass()));
    LeakCheckedTest::SetUp();
    g_s = Scenario{};
    app_ = NewObject(AppApplicationClass());
    // Creating the object is enough to make it the current application; the functions without an
    // application argument depend on that.
    ASSERT_EQ(AppCurrent, app_);
    window_ = NewObject(&g_plainClass);
    AppNotifyIconsRemoveSet([] { ++g_s.iconRemovals; });
  }
  void TearDown() override {
    AppNotifyIconsRemoveSet(nullptr);
    // Both references go before the base TearDown, which would otherwise count the objects as
    // leaks. A test that has already destroyed the application sets app_ to null, and releasing
    // null does nothing.
    ObjectRelease(window_);
    ObjectRelease(app_);
    EXPECT_EQ(AppCurrent, nullptr) << "destruction clears the current application";
    // A successful quit leaves this process-wide flag at 1, which the next test would inherit.
    AppQuitting = 0;
    LeakCheckedTest::TearDown();
  }
  // Event numbers start at 1 and slots at 0, so event 1 uses slot 0. A null handler empties the
  // slot.
  void Handle(int event, void* handler) { app_->eventSlots[event - 1].handler = handler; }
  RuntimeObject* app_ = nullptr;
  RuntimeObject* window_ = nullptr;
};

TEST_F(AppTest, CloseAllAndQuit) {
  struct Row {
    int32_t appCancel;
    bool secondRefuses;
    bool inEvent;
    bool result;
    bool closed;
    bool quitRaised;
    const char* why;
  } const rows[] = {
      {1, false, false, false, false, false, "the application refuses: no window is asked"},
      {0, true, false, false, false, false, "a window refuses: none is closed"},
      {0, false, false, true, true, true, "all accept: closed, icons gone, quit raised"},
      {0, false, true, true, true, false, "inside the exception event: closed, no quit raised"},
  };
  for (const Row& row : rows) {
    g_s = Scenario{};
    g_s.appCancel = row.appCancel;
    Handle(kAppEventCancelClose, reinterpret_cast<void*>(&CancelClose));
    Handle(kAppEventUnhandledException, reinterpret_cast<void*>(&Unhandled));
    // The third row leaves the flag at 1; without this reset the fourth could pass its check
    // without setting it.
    AppQuitting = 0;
    auto first = std::make_unique<TestView>(window_, false);
    // Opened last, so it lies in front and is asked first. The order of these two lines decides
    // the expected asked counts below.
    auto second = std::make_unique<TestView>(window_, row.secondRefuses);
    // Records a raised QuitException so the test can go on and inspect it; a new one for each row
    // starts the count at zero.
    RaiseCapture raises;
    if (row.inEvent) {
      g_s.quitInsideEvent = true;
      RuntimeObject* e = nullptr;
      ClassNewInstance(&NilObjectExceptionDescriptor, &e);
      // AppQuit is not called directly here: the installed Unhandled handler calls it, so it runs
      // inside the exception event.
      AppUnhandledException(e);
      ObjectRelease(e);
    } else {
      g_s.quitResult = AppQuit();
    }
    EXPECT_EQ(g_s.quitResult, row.result ? 1 : 0) << row.why;
    EXPECT_EQ(first->closed, row.closed ? 1 : 0) << row.why;
    EXPECT_EQ(second->closed, row.closed ? 1 : 0) << row.why;
    EXPECT_EQ(first->Handle() == nullptr, row.closed) << row.why << ": native window destroyed";
    // The views are asked front to back: the refusing one (the newer, in
    // front) ends the query before the other is asked.
    EXPECT_EQ(second->asked, row.appCancel ? 0 : 1) << row.why;
    // In the second row the front view refuses, so the counts are 1 for second and 0 for first;
    // when all accept, both are 1.
    EXPECT_EQ(first->asked, row.appCancel || row.secondRefuses ? 0 : 1) << row.why;
    EXPECT_EQ(g_s.iconRemovals, row.closed ? 1 : 0) << row.why;
    EXPECT_EQ(raises.count(), row.quitRaised ? 1u : 0u) << row.why;
    if (row.quitRaised) {
      EXPECT_EQ(raises.lastClassName(), "QuitException") << row.why;
    }
    // The flag follows the success of the quit, not the raise: in the last row it is 1 although no
    // QuitException was raised.
    EXPECT_EQ(AppQuitting, row.result ? 1 : 0) << row.why;
    EXPECT_EQ(AppPrivate(app_)->closing, 0) << row.why << ": the closing byte is clear again";
  }
}

TEST_F(AppTest, AViewWithoutItsWindowStopsTheQuery) {
  TestView orphan(nullptr, false);
  TestView normal(window_, false);
  // The query finishes before any window is closed, so one blocking view is enough to keep the
  // normal one open.
  EXPECT_EQ(AppCloseAllWindows(), 0);
  EXPECT_EQ(normal.closed, 0);
  orphan.Finish();  // a finished view has no native window: it no longer blocks
  EXPECT_EQ(AppCloseAllWindows(), 1);
  EXPECT_EQ(normal.closed, 1);
}

TEST_F(AppTest, UnhandledExceptionDecision) {
  struct Row {
    ClassDescriptor* descriptor;  // null: a null exception
    bool handler;
    int32_t answer;
    RtBool handled;
    bool asked;
    const char* why;
  } const rows[] = {
      {&ControlFlowExceptionDescriptor, true, 0, 1, false, "control flow: handled without asking"},
      {&QuitExceptionDescriptor, true, 1, 0, false, "a quit request: never handled"},
      {&NilObjectExceptionDescriptor, true, 1, 1, true, "the handler says handled"},
      {&NilObjectExceptionDescriptor, true, 0x100, 0, true, "only the low byte of the answer counts"},
      {&NilObjectExceptionDescriptor, false, 1, 0, false, "no handler: unhandled"},
      {nullptr, true, 1, 1, true, "a null exception goes to the handler too"},
  };
  for (const Row& row : rows) {
    g_s = Scenario{};
    g_s.unhandledAnswer = row.answer;
    Handle(kAppEventUnhandledException, row.handler ? reinterpret_cast<void*>(&Unhandled) : nullptr);
    RuntimeObject* e = nullptr;
    // For the row without a descriptor e stays null, and that null is what the handler must
    // receive.
    if (row.descriptor) ClassNewInstance(row.descriptor, &e);
    // The answer 0x100 is non-zero as a whole, but its low byte is 0, so the result is unhandled.
    EXPECT_EQ(AppUnhandledException(e), row.handled) << row.why;
    EXPECT_EQ(g_s.unhandledAsked, row.asked ? 1 : 0) << row.why;
    if (row.asked) {
      EXPECT_EQ(g_s.seenException, e) << row.why;
      EXPECT_TRUE(g_s.inEventDuringHandler) << row.why;
    }
    // Checked for every row, so the state must be clear whether the handler ran, was skipped or
    // was absent.
    EXPECT_FALSE(InExceptionEvent()) << row.why;
    ObjectRelease(e);
  }
}

// Copies the text and then releases the record, so the caller hands over its reference and must
// not use the record again. A null record gives a visible marker and cannot be mistaken for an
// empty text.
std::string Text(StringRecord* record) {
  std::string s = record ? std::string(reinterpret_cast<const char*>(StringBytes(record)),
                                       record->length)
                         : "<null>";
  StringRelease(record);
  return s;
}

TEST_F(AppTest, VersionInformation) {
  struct { int32_t kind; std::string text; } const texts[] = {
      {0, "3.14.15 long"}, {1, "Fixture Product"}, {2, "Fixture Co"}, {3, ""}, {-1, ""}};
  for (const auto& row : texts)
    EXPECT_EQ(Text(AppVersionText(row.kind)), row.text) << "kind " << row.kind;
  struct { int32_t kind, value; const char* why; } const numbers[] = {
      {0, 3, "first field"}, {1, 14, "second field"}, {2, 15, "third field"},
      {4, 0, "a missing fourth field converts the empty text"}, {3, 2, "the stage Beta"},
      {5, -1, "an unknown kind"}, {-1, -1, "a negative kind"},
  };
  for (const auto& row : numbers) EXPECT_EQ(AppVersionNumber(row.kind), row.value) << row.why;
  StringRecord* name = nullptr;
  StringFromCString(&name, "NoSuchValue", Encoding::UTF8);
  EXPECT_EQ(Text(AppVersionInfoString(name)), "");

  // A module whose information cannot be read gives empty values and is
  // not cached: the next call with a good module reads again.
  AppVersionModuleSet(reinterpret_cast<HMODULE>(0x10));
  EXPECT_EQ(Text(AppVersionText(2)), "");
  // Kind 0 is valid, so the unreadable information gives empty text, which converts to 0; -1 is
  // kept for unknown kinds.
  EXPECT_EQ(AppVersionNumber(0), 0);
  // Null selects the program's own module again, both for the next check and for later tests.
  AppVersionModuleSet(nullptr);
  EXPECT_EQ(Text(AppVersionText(2)), "Fixture Co");
}

// Invented addresses that are stored and compared but must never be called.
void* g_handlerA = reinterpret_cast<void*>(0x1111);
void* g_handlerB = reinterpret_cast<void*>(0x2222);

TEST_F(AppTest, MenuHandlerTable) {
  StringRecord* save = nullptr;
  StringRecord* shout = nullptr;
  StringRecord* other = nullptr;
  StringFromCString(&save, "FileSave", Encoding::UTF8);
  StringFromCString(&shout, "FILESAVE", Encoding::UTF8);
  StringFromCString(&other, "FileOpen", Encoding::UTF8);
  EXPECT_EQ(AppMenuHandlerFind(app_, save), nullptr) << "no table yet";
  AppMenuHandlerAdd(app_, &save, g_handlerA);
  AppMenuHandlerAdd(app_, &shout, g_handlerB);
  AppMenuHandlerAdd(app_, &other, nullptr);  // a null handler adds nothing
  EXPECT_EQ(AppMenuHandlerFind(app_, save), g_handlerB) << "names differing in case replace";
  EXPECT_EQ(AppMenuHandlerFind(app_, other), nullptr);
  StringRecord* none = nullptr;
  AppMenuHandlerAdd(app_, &none, g_handlerA);
  AppMenuHandlerAdd(app_, nullptr, g_handlerA);
  AppMenuHandlerAdd(nullptr, &save, g_handlerA);
  // One check each for the null name, the null pointer to a name and the null application. Adding
  // a null handler above is ignored without a report, so it does not count.
  ExpectChecks(3);
  StringRelease(save);
  StringRelease(shout);
  StringRelease(other);
}

std::vector<int32_t> g_waits;

class PumpView final : public WindowView {
 public:
  PumpView() {
    RECT r{0, 0, 50, 50};
    EXPECT_TRUE(Open(u"pump", 0, r, nullptr, false));
  }
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l) noexcept override {
    // The state is sampled while the message is being handled, since ProcessEventsEntry restores
    // it before returning.
    if (message == WM_USER + 7) {
      mouseDownSeen = MouseDownActive;
      flagSeen = EventProcessingFlagGet();
      ++delivered;
      return 0;
    }
    return WindowView::OnMessage(message, w, l);
  }
  int delivered = 0;
  // The 9 is neither clear nor set, so a message that never arrived fails the comparison with 0.
  uint8_t mouseDownSeen = 9;
  RtBool flagSeen = 9;
};

TEST_F(AppTest, ProcessEventsEntry) {
  // Replaces the real wait with a recorder, so the test sees the requested milliseconds without
  // sleeping. The previous function must be put back at the end.
  ThreadWaitFn previous = CurrentThreadWaitSeamSet([](int32_t ms) { g_waits.push_back(ms); });
  PumpView view;
  struct { int32_t ms; std::vector<int32_t> waits; const char* why; } const rows[] = {
      {-1, {}, "a negative count does not wait"},
      {0, {0}, "zero waits for a zero count"},
      {25, {25}, "a count is passed on"},
  };
  for (const auto& row : rows) {
    g_waits.clear();
    view.delivered = 0;
    // Posted, not sent: it stays in the queue until ProcessEventsEntry runs the pending events.
    PostMessageW(view.Handle(), WM_USER + 7, 0, 0);
    // Set to 1 so that both the clearing during events and the restoring afterwards can be seen.
    MouseDownActive = 1;
    ProcessEventsEntry(0, row.ms);
    EXPECT_EQ(view.delivered, 1) << row.why << ": pending events ran";
    EXPECT_EQ(view.mouseDownSeen, 0) << row.why << ": cleared while events run";
    EXPECT_EQ(view.flagSeen, 0) << row.why << ": the event-processing flag is clear meanwhile";
    EXPECT_EQ(MouseDownActive, 1) << row.why << ": restored";
    EXPECT_EQ(EventProcessingFlagGet(), 1) << row.why;
    EXPECT_EQ(g_waits, row.waits) << row.why;
  }
  MouseDownActive = 0;
  // Goes through the same replaced wait function, so its 5 becomes the last recorded value.
  AppSleepCurrentThread(app_, 5);
  EXPECT_EQ(g_waits.back(), 5);
  CurrentThreadWaitSeamSet(previous);
}

TEST_F(AppTest, PropertiesAndGuards) {
  EXPECT_EQ(AppFlagAGet(app_), 1) << "on unless the MDI frame mode is on";
  AppFlagASet(app_, 0);
  EXPECT_EQ(AppFlagAGet(app_), 0);

  AppUseGdiPlusSet(app_, 1);
  EXPECT_EQ(AppUseGdiPlusGet(app_), 1);
  EXPECT_TRUE(DrawingGdiPlusPreferred()) << "the drawing layer learns the choice";
  AppUseGdiPlusSet(app_, 0);
  EXPECT_FALSE(DrawingGdiPlusPreferred());

  RuntimeObject* defaults = AppDefaultObjectGet(app_);
  ASSERT_NE(defaults, nullptr) << "made at initialisation";
  EXPECT_EQ(std::string(defaults->cls->name), kAppDefaultObjectClassName);
  // The getter returned a reference of its own, which the caller has to release; the cursor, menu
  // bar and application getters below work the same way.
  ObjectRelease(defaults);

  RuntimeObject* cursor = MouseCursorObjectNew(LoadCursorW(nullptr, IDC_CROSS), false);
  AppMouseCursorSet(app_, cursor);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_CROSS)) << "shown at once";
  RuntimeObject* got = AppMouseCursorGet(app_);
  EXPECT_EQ(got, cursor);
  EXPECT_EQ(cursor->count, 3) << "ours, the application's and the getter's";
  ObjectRelease(got);
  AppMouseCursorSet(app_, nullptr);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "null shows the arrow";
  // From 3, the getter's reference was released above and setting null dropped the application's,
  // which leaves ours.
  EXPECT_EQ(cursor->count, 1);
  ObjectRelease(cursor);

  RuntimeObject* menu = NewObject(&g_plainClass);
  AppMenuBarSet(app_, menu);
  got = AppMenuBarGet(app_);
  EXPECT_EQ(got, menu);
  ObjectRelease(got);
  ObjectRelease(menu);  // the application keeps its own reference

  Handle(kAppEventPlain, reinterpret_cast<void*>(&Plain));
  EXPECT_EQ(AppPlainEventRaise(app_), 42);
  Handle(kAppEventPlain, nullptr);
  EXPECT_EQ(AppPlainEventRaise(app_), 0) << "no handler: 0";

  RuntimeObject* current = AppObjectGet();
  EXPECT_EQ(current, app_);
  ObjectRelease(current);

  // Null application objects: reported, nothing dereferenced.
  EXPECT_EQ(AppFlagAGet(nullptr), 0);
  AppFlagASet(nullptr, 1);
  EXPECT_EQ(AppMenuBarGet(nullptr), nullptr);
  AppMenuBarSet(nullptr, nullptr);
  EXPECT_EQ(AppMouseCursorGet(nullptr), nullptr);
  // Five calls above got a null application, two for flag A, two for the menu bar and one for the
  // cursor, and each is reported once.
  ExpectChecks(5);
}

TEST_F(AppTest, HandlerRecordsOfTheApplication) {
  RuntimeObject* a = NewObject(&g_plainClass);
  RuntimeObject* b = NewObject(&g_plainClass);
  HandlerAdd(0, a);
  HandlerAdd(0, b);
  HandlerAdd(0, a);
  EXPECT_EQ(AppHandlerCount(), 3);
  EXPECT_EQ(HandlerListCount(), 3);
  // One reference is the test's own and each of the two records holds another, so the same object
  // may be added twice.
  EXPECT_EQ(a->count, 3);
  HandlerRemove(0, a);
  EXPECT_EQ(AppHandlerCount(), 1) << "every record of the object goes";
  EXPECT_EQ(a->count, 1);
  // The record of b is still there, so the service timer must keep running at its normal period.
  EXPECT_EQ(ServiceTimerGet()->period, kServiceTimerPeriod);
  HandlerRemoveAll();
  EXPECT_EQ(HandlerListCount(), 0);
  EXPECT_EQ(ServiceTimerGet()->period, kTimerParkedPeriod) << "parked with the last user";
  HandlerAdd(0, b);
  EXPECT_EQ(ServiceTimerGet()->period, kServiceTimerPeriod) << "un-parked by the next";
  // Destroying the application object removes its records.
  ObjectRelease(app_);
  // Keeps TearDown from releasing the destroyed application a second time.
  app_ = nullptr;
  EXPECT_EQ(AppHandlerCount(), 0);
  EXPECT_EQ(b->count, 1);
  ObjectRelease(a);
  ObjectRelease(b);
}

RuntimeObject* g_openedItem = nullptr;
std::u16string g_recent;

TEST_F(AppTest, OpenDocumentRaisesTheEventAndRemembersTheDocument) {
  // Starts from a copy of the current hooks so that only the recent-documents entry changes; the
  // complete old set is restored at the end.
  PlatformHooks hooks = PlatformHooksCurrent();
  hooks.addToRecentDocs = [](const char16_t* path) { g_recent = path; };
  const PlatformHooks previous = PlatformHooksSet(hooks);
  // The plus sign turns the lambda into a plain function pointer, which the cast to void* needs.
  Handle(kAppEventOpenDocument, reinterpret_cast<void*>(+[](RuntimeObject*, RuntimeObject* item) {
    g_openedItem = item;
  }));
  RuntimeObject* item = TemporaryFileItemNew();
  ASSERT_NE(item, nullptr);
  g_recent.clear();
  AppOpenDocumentRaise(app_, item);
  EXPECT_EQ(g_openedItem, item);
  EXPECT_NE(g_recent.find(u".tmp"), std::u16string::npos) << "the item's path in UTF-16";
  g_recent.clear();
  AppOpenDocumentRaise(app_, nullptr);
  EXPECT_TRUE(g_recent.empty()) << "no item: nothing remembered";
  // Deletes the temporary file while the object still gives access to its item; after the release
  // the item may not be reached.
  FileItemObjectItem(item)->Delete();
  ObjectRelease(item);
  PlatformHooksSet(previous);
}

HMENU g_preparedMenu = nullptr;

TEST_F(AppTest, MdiFrameModeGivesTheFrameTheMenuBar) {
  PumpView frame;
  // The mode is switched on after the fixture made app_, so only an application created from here
  // on can show the changed starting value of flag A.
  MdiFrameMode = 1;
  MdiFrameWindow = frame.Handle();
  RuntimeObject* second = NewObject(AppApplicationClass());
  EXPECT_EQ(AppFlagAGet(second), 0) << "flag A starts off in MDI frame mode";
  ObjectRelease(second);
  g_preparedMenu = CreateMenu();
  // Stands in for the step that turns a menu bar object into a native menu. The function cannot
  // capture, so the menu is passed through a global.
  AppMenuBarPrepare previous = AppMenuBarPrepareSet([](RuntimeObject*, HWND window) {
    EXPECT_EQ(window, MdiFrameWindow);
    return g_preparedMenu;
  });
  RuntimeObject* menu = NewObject(&g_plainClass);
  AppMenuBarSet(app_, menu);
  EXPECT_EQ(GetMenu(frame.Handle()), g_preparedMenu) << "the frame shows the menu bar's native menu";
  // Also takes the native menu off the frame. Windows destroys a menu still attached to a window
  // together with that window, so only after this may the test destroy it itself.
  AppMenuBarSet(app_, nullptr);
  EXPECT_EQ(GetMenu(frame.Handle()), nullptr) << "no menu bar: no menu";
  AppMenuBarPrepareSet(previous);
  MdiFrameMode = 0;
  // Cleared before the frame view goes out of scope, so that no handle of a destroyed window stays
  // behind.
  MdiFrameWindow = nullptr;
  DestroyMenu(g_preparedMenu);
  ObjectRelease(menu);
}

}  // namespace
