// The service timer: made once by its first user, runs the handler records
// (the last registered first), then the pending work and the service poll;
// parked after its last user and un-parked by the next one.
#include "shell/timers/service_timer.h"

#include <windows.h>

#include <vector>

#include "core/startup/run_state.h"
#include "core/timers/tick_clock.h"
#include "shell/app/handler_record.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"

namespace {

// Handler records are put on the service timer's list and their runs read back from g_log. Most
// tests drive the timer without real time: PollOnce advances the fake clock by one period and
// polls, or the list or action is called directly, while one test restores the real clock and
// pumps messages. Registering and unregistering records moves the timer between its working and
// parked periods. The last tests cover the callback a record takes from its object and a timer
// built in memory the caller supplies.
uint64_t g_clockMs = 0;
uint64_t FakeClock() { return g_clockMs; }

std::vector<std::string> g_log;

// A record whose run is logged under a name.
class NamedRecord final : public HandlerRecord {
 public:
  NamedRecord(RuntimeObject* object, std::string name, HandlerRecord* victim = nullptr)
      : HandlerRecord(object), name_(std::move(name)), victim_(victim) {}
  void Run() noexcept override {
    g_log.push_back(name_);
    // Takes another record off the list while the list is being run, so the walk has to cope with
    // losing an entry it has not reached yet.
    if (victim_) HandlerListUnregister(victim_);
  }

 private:
  std::string name_;
  HandlerRecord* victim_;
};

class ServiceTimerTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    HandlerClassRef();  // its name record lives for the process
    LeakCheckedTest::SetUp();
    // The real source is kept for TearDown, and also for the test that needs real time.
    previous_ = TickClockSourceSet(&FakeClock);
    g_log.clear();
  }
  void TearDown() override {
    TickClockSourceSet(previous_);
    // The poll function is global, so one left set would go on logging in later tests.
    ServiceTimerPollSet(nullptr);
    LeakCheckedTest::TearDown();
  }
  // One poll at a time one period later than the last.
  void PollOnce() {
    // The period counts sixtieths of a second, and adding 59 rounds the milliseconds up: a period
    // of 1 gives 1059 / 60 = 17 ms, where 16 would fall just short of due. The clock is not reset
    // between tests, so it only moves forward.
    g_clockMs += (uint64_t(kServiceTimerPeriod) * 1000 + 59) / 60;
    TimerPollAll(0);
  }
  TickClockSource previous_ = nullptr;
};

TEST_F(ServiceTimerTest, LifecycleParksAndUnparks) {
  ServiceTimerPollSet([] { g_log.push_back("poll"); });
  RuntimeObject* object = NewObject(&g_plainClass);
  NamedRecord first(object, "first");
  EXPECT_EQ(ServiceTimerGet(), nullptr) << "no user yet, no timer";
  HandlerListRegister(&first);
  TimerRecord* timer = ServiceTimerGet();
  ASSERT_NE(timer, nullptr) << "the first user makes it";
  EXPECT_EQ(timer->period, kServiceTimerPeriod);
  EXPECT_NE(timer->nativeId, 0u) << "started at once";

  PollOnce();
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "poll"}));

  HandlerListUnregister(&first);
  EXPECT_EQ(timer->period, kTimerParkedPeriod) << "the last user parks it";
  // Emptied before the two polls so that any entry found afterwards must come from the parked
  // timer.
  g_log.clear();
  PollOnce();
  PollOnce();
  EXPECT_TRUE(g_log.empty()) << "a parked timer is never found due";

  NamedRecord second(object, "second");
  HandlerListRegister(&second);
  EXPECT_EQ(ServiceTimerGet(), timer) << "made once";
  EXPECT_EQ(timer->period, kServiceTimerPeriod) << "a new user un-parks it";
  PollOnce();
  EXPECT_EQ(g_log, (std::vector<std::string>{"second", "poll"}));
  HandlerListUnregister(&second);
  EXPECT_EQ(ServiceTimerUseCount(), 0);
  ObjectRelease(object);
}

TEST_F(ServiceTimerTest, RecordsRunLastRegisteredFirstAndMayUnregisterOthers) {
  RuntimeObject* object = NewObject(&g_plainClass);
  NamedRecord a(object, "a");
  NamedRecord b(object, "b");
  NamedRecord c(object, "c", &b);  // runs first and takes b off the list
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (HandlerRecord* r : {static_cast<HandlerRecord*>(&a), static_cast<HandlerRecord*>(&b),
                           static_cast<HandlerRecord*>(&c)})
    HandlerListRegister(r);
  HandlerListRun();
  // b was registered before c, so its turn would come after c's; by then c has removed it, leaving
  // two records on the list.
  EXPECT_EQ(g_log, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(HandlerListCount(), 2);
  HandlerListUnregister(&c);
  HandlerListUnregister(&a);
  HandlerListUnregister(&a);  // not on the list any more: the list keeps what it has
  EXPECT_EQ(HandlerListCount(), 0);
  ObjectRelease(object);
}

TEST_F(ServiceTimerTest, PendingWorkRunsOnceFromTheAction) {
  // Static so that the lambda needs no capture and can be passed as a plain function; it is set to
  // 0 separately because a static keeps its value if the test is repeated.
  static int runs;
  runs = 0;
  RuntimePendingWorkRequest([] { ++runs; });
  ServiceTimerAction();
  ServiceTimerAction();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(RuntimePendingWorkFlag());
}

TEST_F(ServiceTimerTest, FiresFromTheRealMessagePump) {
  // A native timer message finds the timer due only if the clock advances, and nothing moves the
  // fake one here.
  TickClockSourceSet(previous_);
  RuntimeObject* object = NewObject(&g_plainClass);
  NamedRecord record(object, "pumped");
  HandlerListRegister(&record);
  // Limits the wait to five seconds, so a timer that never fires fails the test instead of hanging
  // it.
  const ULONGLONG end = GetTickCount64() + 5000;
  MSG msg;
  while (g_log.empty() && GetTickCount64() < end) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  EXPECT_FALSE(g_log.empty()) << "the native timer ran the handler records";
  HandlerListUnregister(&record);
  ObjectRelease(object);
}

TEST_F(ServiceTimerTest, HandlerRecordTakesTheCallbackOfHandlerObjects) {
  // The callback is a plain function pointer, so its lambda can't capture and reports through this
  // static.
  static RuntimeObject* called;
  called = nullptr;
  RuntimeObject* handler = NewObject(HeartbeatDescriptor.linkedClass);
  auto* data = static_cast<HandlerPrivate*>(ClassPrivateData(&HeartbeatDescriptor, handler));
  data->callback = [](RuntimeObject* o) { called = o; };
  RuntimeObject* plain = NewObject(&g_plainClass);
  {
    // The inner scope ends both records before the count is read again: the handler goes from 2
    // references back to 1.
    HandlerRecord withCallback(handler), without(plain);
    EXPECT_EQ(handler->count, 2) << "the record holds a reference";
    withCallback.Run();
    without.Run();
    EXPECT_EQ(called, handler);
    EXPECT_EQ(without.callback, nullptr) << "not of the handler class: runs nothing";
  }
  EXPECT_EQ(handler->count, 1);
  // Making a record without an object reports one check, and running it afterwards must still do
  // nothing.
  ExpectChecks(1);
  HandlerRecord none(nullptr);
  none.Run();
  ObjectRelease(handler);
  ObjectRelease(plain);
}

}  // namespace

namespace {
TEST_F(ServiceTimerTest, ConstructInCallerMemory) {
  alignas(8) unsigned char memory[16];
  EXPECT_EQ(ServiceTimerConstruct(nullptr), nullptr);
  // May be null or a timer left by an earlier user; the test accepts both, and only in the first
  // case must the new timer become the shared one.
  TimerRecord* shared = ServiceTimerGet();
  TimerRecord* own = ServiceTimerConstruct(memory);
  ASSERT_EQ(static_cast<void*>(own), static_cast<void*>(memory));
  EXPECT_EQ(own->period, kServiceTimerPeriod);
  EXPECT_EQ(own->lastFire, 0u);
  EXPECT_NE(own->nativeId, 0u) << "started at once";
  bool onArray = false;
  for (int32_t i = 0; i < TimerArrayCount(); ++i) onArray |= TimerArrayAt(i) == own;
  EXPECT_TRUE(onArray);
  if (!shared) {
    EXPECT_EQ(ServiceTimerGet(), own) << "the first one built is the shared one";
  }
  // The timer sits in a local array, so its destructor is called by hand and nothing is deleted.
  // It must run before the array goes out of scope, as the timer array and perhaps the shared
  // pointer still refer to it.
  own->~TimerRecord();
  EXPECT_NE(ServiceTimerGet(), own) << "a destroyed one is no longer shared";
}
}  // namespace
