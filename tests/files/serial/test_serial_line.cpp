// A serial port over a real line: a pseudo-terminal pair (made by the
// serial_line fixture with socat) whose ends are COM41, the port under test,
// and COM42, the far end the test drives with plain Windows calls.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/serial/serial_port.h"
#include "shell/timers/service_timer.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Runs a serial port object over a real line and checks device settings, bytes in both directions
// and line changes. The test holds the far end itself: what FarWrite sends reaches the port when
// ServiceTimerAction polls it, and the data event then calls OnData, which gathers the bytes in
// g_received. Modem line states come from g_modemStatus once a test installs FakeModemStatus. The
// handlers are plain functions, so their results sit in globals that SetUp clears.
constexpr int32_t kPortNumber = 41;

// "41 42" when the fixture made the line, "none" when socat cannot run.
std::string LineStatus() {
  // A missing file gives an empty status, which SetUp reports as a failure; the word "none" makes
  // it skip instead.
  std::FILE* f = std::fopen("C:\\serial-line.txt", "r");
  if (!f) return "";
  char text[32] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  std::string status(text, n);
  while (!status.empty() && (status.back() == '\n' || status.back() == '\r')) status.pop_back();
  return status;
}

std::string g_received;
int g_dataEvents = 0;
std::vector<int32_t> g_lineCodes;
// One write may arrive in several pieces with an event for each, so the bytes are appended, not
// assigned.
void OnData(RuntimeObject* port) {
  ++g_dataEvents;
  Str all(SerialReadAll(port, nullptr));
  g_received += all.bytes();
}
void OnLines(RuntimeObject*, RuntimeArray* codes) {
  // The bound is the last index, not the count, hence <=.
  for (int32_t i = 0; i <= ArrayUBound(codes); ++i)
    g_lineCodes.push_back(static_cast<const int32_t*>(codes->data)[i]);
}

uint32_t g_modemStatus = 0;
// Returning true reports a successful query; the bits are whatever the test last put in
// g_modemStatus.
bool FakeModemStatus(void*, uint32_t* status) {
  *status = g_modemStatus;
  return true;
}

class SerialLineTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    const std::string status = LineStatus();
    // Skipping returns before the base SetUp has run, which is why TearDown asks IsSkipped before
    // it calls the base teardown.
    if (status == "none") GTEST_SKIP() << "socat cannot run here: no serial line";
    ASSERT_EQ(status, "41 42") << "the serial_line fixture did not run";
    SerialClassRef();
    LeakCheckedTest::SetUp();
    g_received.clear();
    g_dataEvents = 0;
    g_lineCodes.clear();
    farEnd_ = CreateFileW(L"\\\\.\\COM42", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(farEnd_, INVALID_HANDLE_VALUE) << "the far end does not open: " << GetLastError();
    COMMTIMEOUTS timeouts{};
    // A read ends after a gap of 50 ms between bytes or after about 2 s in total, so a silent line
    // cannot block the test for good.
    timeouts.ReadIntervalTimeout = 50;
    timeouts.ReadTotalTimeoutConstant = 2000;
    SetCommTimeouts(farEnd_, &timeouts);
  }
  void TearDown() override {
    SerialModemStatusSourceSet(nullptr);
    // TearDown also runs after a skip or a failed open, when there is no handle to close.
    if (farEnd_ != INVALID_HANDLE_VALUE) CloseHandle(farEnd_);
    if (!IsSkipped()) LeakCheckedTest::TearDown();
  }
  RuntimeObject* NewPort() {
    RuntimeObject* port = NewObject(&SerialPortClass);
    // The slots hold untyped pointers, so the compiler does not check that a handler's signature
    // fits its slot: 0 is data, 2 is line changes.
    port->eventSlots[0].handler = reinterpret_cast<void*>(&OnData);
    port->eventSlots[2].handler = reinterpret_cast<void*>(&OnLines);
    SerialPortNumberSet(port, kPortNumber);
    return port;
  }
  void FarWrite(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(farEnd_, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  std::string FarRead(size_t count) {
    std::string bytes(count, '\0');
    DWORD got = 0, total = 0;
    // A read may return part of what was asked, so the loop continues until count is reached. A
    // timeout shows as a read of 0 bytes and ends it, and the result is then shorter than count.
    while (total < count && ReadFile(farEnd_, bytes.data() + total, DWORD(count - total), &got,
                                     nullptr) && got)
      total += got;
    bytes.resize(total);
    return bytes;
  }
  // Runs the service timer's work until the data event came (or 3 s).
  void PollUntilData(int events) {
    for (int i = 0; i < 300 && g_dataEvents < events; ++i) {
      ServiceTimerAction();
      Sleep(10);
    }
  }
  HANDLE farEnd_ = INVALID_HANDLE_VALUE;
};

TEST_F(SerialLineTest, SettingsReachTheDevice) {
  // The first four values are the port's own setting codes, not the physical values: speed 13
  // stands for 9600 baud, data bits 3 for 8, parity 2 for even, stop bits 2 for two.
  struct Row {
    int32_t speed, bits, parity, stop;
    DWORD baud;
    BYTE byteSize, dcbParity, dcbStop;
    const char* why;
  } rows[] = {
      {13, 3, 0, 0, 9600, 8, NOPARITY, ONESTOPBIT, "the defaults: 9600 8N1"},
      {18, 2, 2, 2, 115200, 7, EVENPARITY, TWOSTOPBITS, "115200 7E2"},
      {8, 3, 1, 0, 1200, 8, ODDPARITY, ONESTOPBIT, "1200 8O1"},
  };
  for (const Row& row : rows) {
    RuntimeObject* port = NewPort();
    SerialSpeedSet(port, row.speed);
    SerialDataBitsSet(port, row.bits);
    SerialParitySet(port, row.parity);
    SerialStopBitsSet(port, row.stop);
    ASSERT_TRUE(SerialOpen(port)) << row.why << ": " << GetLastError();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Asks the device itself through the port's handle, so speed and stop bits are checked where
    // they took effect.
    ASSERT_TRUE(GetCommState(SerialHandle(port), &dcb)) << row.why;
    EXPECT_EQ(dcb.BaudRate, row.baud) << row.why;
    EXPECT_EQ(dcb.StopBits, row.dcbStop) << row.why;
    // A pseudo-terminal always frames 8 bits without parity: the rest is
    // what the port asked of the device.
    DCB asked{};
    SerialSettingsToDcb(reinterpret_cast<SerialPortRecord*>(port), &asked);
    EXPECT_EQ(asked.BaudRate, row.baud) << row.why;
    EXPECT_EQ(asked.ByteSize, row.byteSize) << row.why;
    EXPECT_EQ(asked.Parity, row.dcbParity) << row.why;
    EXPECT_EQ(asked.fParity, row.dcbParity != NOPARITY) << row.why;
    SerialClose(port);
    EXPECT_EQ(SerialHandle(port), INVALID_HANDLE_VALUE);
    ObjectRelease(port);
  }
}

TEST_F(SerialLineTest, BytesCrossBothWaysAndTheServiceTimerRaisesData) {
  RuntimeObject* port = NewPort();
  ASSERT_TRUE(SerialOpen(port)) << GetLastError();
  // A control byte and a byte above 0x7F show that nothing on the way treats the data as text.
  FarWrite("ping\x01\xff");
  PollUntilData(1);
  EXPECT_GE(g_dataEvents, 1);
  EXPECT_EQ(g_received, std::string("ping\x01\xff")) << "every byte, as sent";

  Str reply("pong!", Encoding::ASCII);
  SerialWrite(port, reply.h());
  EXPECT_TRUE(SerialSendComplete(port));
  EXPECT_EQ(FarRead(5), "pong!");
  ObjectRelease(port);
}

TEST_F(SerialLineTest, LineChangesComeFromTheModemStatus) {
  // A pseudo-terminal has no modem lines: their states come from the seam.
  SerialModemStatusSourceSet(&FakeModemStatus);
  g_modemStatus = 0;
  RuntimeObject* port = NewPort();
  ASSERT_TRUE(SerialOpen(port));
  // The second argument is the upper bound, so 0 makes an array of one element. That element
  // combines two lines in one value, 1 | 2 = 3.
  RuntimeArray* watch = ArrayNew1(kArrayKindInt32, 0);
  static_cast<int32_t*>(watch->data)[0] = 1 | 2;  // CTS and DSR
  // Monitoring starts with both lines down; later states are compared with that.
  SerialLinesMonitor(port, watch);
  ArrayRelease(watch);
  g_modemStatus = MS_DSR_ON;
  ServiceTimerAction();
  EXPECT_EQ(g_lineCodes, (std::vector<int32_t>{2}));
  g_lineCodes.clear();
  // CTS rises and DSR falls in the same step, and both count as changes, so codes 1 and 2 are
  // reported together.
  g_modemStatus = MS_CTS_ON;
  ServiceTimerAction();
  EXPECT_EQ(g_lineCodes, (std::vector<int32_t>{1, 2}));
  ObjectRelease(port);
}

}  // namespace
