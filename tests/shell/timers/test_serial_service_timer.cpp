// Serial ports and handler records share the service timer: it parks only
// when neither needs it, a new user wakes it, and each firing polls the
// ports after the handler records.
#include "files/serial/serial_port.h"
#include "shell/app/handler_record.h"
#include "shell/timers/service_timer.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// A fake native layer lets serial ports open and deliver data without a device, while a recording
// handler record stands for the timer's other kind of user. The first test follows the shared use
// count and the timer's period as ports and records come and go. The second runs the timer's
// action directly and reads the order of work from g_order, to which both the handler and the fake
// read append.
std::vector<std::string> g_order;
bool FakeOpen(SerialPortRecord*) { return true; }
bool FakeApply(SerialPortRecord*) { return true; }
void FakeClose(SerialPortRecord*) {}
StringRecord* FakeRead(SerialPortRecord*) {
  g_order.push_back("serial poll");
  // Each poll delivers one new byte, which is what SerialBytesAvailable later reports.
  return NewBytes("x", Encoding::Unknown);
}
int32_t FakeWrite(SerialPortRecord*, const uint8_t*, int32_t count) { return count; }
void FakePurge(SerialPortRecord*) {}
uint8_t FakeLineState(SerialPortRecord*, int32_t) { return 0; }
void FakeLineOut(SerialPortRecord*, int32_t, bool) {}
constexpr SerialNativeLayer kFakeLayer = {&FakeOpen,  &FakeApply, &FakeClose,     &FakeRead,
                                          &FakeWrite, &FakePurge, &FakeLineState, &FakeLineOut};

class RecordingHandler final : public HandlerRecord {
 public:
  // A record without an object fails one check, so tests that make this handler expect one.
  RecordingHandler() : HandlerRecord(nullptr) {}
  void Run() noexcept override { g_order.push_back("handler"); }
};

class SerialServiceTimerTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // Done before the base SetUp so that what the class lookup keeps stays out of the leak check.
    SerialClassRef();
    LeakCheckedTest::SetUp();
    previous_ = SerialNativeLayerSet(&kFakeLayer);
    g_order.clear();
  }
  void TearDown() override {
    // The earlier layer was kept by value in previous_, so its address is still valid here.
    SerialNativeLayerSet(&previous_);
    LeakCheckedTest::TearDown();
  }
  // Gives -1 while no timer exists, so a comparison fails plainly instead of following a null
  // pointer.
  static int32_t Period() { return ServiceTimerGet() ? ServiceTimerGet()->period : -1; }
  SerialNativeLayer previous_{};
};

TEST_F(SerialServiceTimerTest, PortsAndHandlerRecordsShareOneUseCount) {
  ASSERT_EQ(ServiceTimerUseCount(), 0) << "no user at the start of the program";
  RuntimeObject* port = NewObject(&SerialPortClass);
  ASSERT_NE(ServiceTimerGet(), nullptr) << "the first port makes the timer";
  EXPECT_EQ(Period(), kServiceTimerPeriod);
  EXPECT_EQ(ServiceTimerUseCount(), 1);

  ExpectChecks(1);  // a record without an object
  RecordingHandler handler;
  HandlerListRegister(&handler);
  EXPECT_EQ(ServiceTimerUseCount(), 2);
  // The count falls from 2 to 1 here, which must leave the period alone; only the step to 0 below
  // parks the timer.
  ObjectRelease(port);
  EXPECT_EQ(Period(), kServiceTimerPeriod) << "the handler record still needs the timer";

  HandlerListUnregister(&handler);
  EXPECT_EQ(Period(), kTimerParkedPeriod) << "no user left: parked";

  port = NewObject(&SerialPortClass);
  EXPECT_EQ(Period(), kServiceTimerPeriod) << "a new port wakes it";
  ObjectRelease(port);
  EXPECT_EQ(Period(), kTimerParkedPeriod);
  EXPECT_EQ(ServiceTimerUseCount(), 0);
}

TEST_F(SerialServiceTimerTest, EachFiringPollsThePortsAfterTheHandlers) {
  ExpectChecks(1);
  RecordingHandler handler;
  HandlerListRegister(&handler);
  RuntimeObject* port = NewObject(&SerialPortClass);
  ASSERT_TRUE(SerialOpen(port));
  // Calling the action directly keeps the clock and the message loop out of the test, so one
  // firing gives exactly one entry of each kind.
  ServiceTimerAction();
  EXPECT_EQ(g_order, (std::vector<std::string>{"handler", "serial poll"}));
  EXPECT_EQ(SerialBytesAvailable(port), 1);
  ObjectRelease(port);
  HandlerListUnregister(&handler);
}

}  // namespace
