// Listing the machine's serial ports: the device-name rules, and each
// strategy over a fake platform.
#include "files/serial/serial_port_list.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "tests/support/harness.h"

namespace {

using Numbers = std::vector<uint32_t>;

// Checks the parsing of port names on a table, then runs the listing strategies against function
// pointers that answer from one global record instead of the machine. The fixture resets that
// record and installs the pointers before each test, and puts the previous platform back
// afterwards. A test fills in the record, calls a strategy and reads the findings through
// SerialPortNumbers, while the counters in the record show how the strategy used the platform.
TEST(SerialPortListNames, DeviceNamesAndDigitRuns) {
  struct Row {
    const char* name;
    uint32_t number;
    const char* why;
  } rows[] = {
      {"COM10", 10, "two digits"},
      {"COM1", 1, "the first port"},
      {"com3", 3, "letter case does not matter"},
      {"COM255", 255, "the last port"},
      {"COM256", 0, "beyond the range"},
      {"COM99999999999999999999", 0, "an over-long digit run does not wrap"},
      {"COM", 0, "exactly three characters"},
      {"COMX", 0, "not digits"},
      {"COM1X", 0, "digits then a letter"},
      {"LPT1", 0, "another device"},
      {"COM0", 0, "there is no COM0"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SerialPortNumberOfDeviceName(row.name), row.number) << row.name << ": " << row.why;

  EXPECT_TRUE(CStringAllDigits("0123456789"));
  EXPECT_FALSE(CStringAllDigits(""));
  EXPECT_FALSE(CStringAllDigits(nullptr));
  EXPECT_FALSE(CStringAllDigits("12a"));
  EXPECT_FALSE(CStringAllDigits("-1"));
}

// The fake platform: which names exist and how the listing answers.
struct Fake {
  std::set<std::string> openable;          // open works
  std::map<std::string, uint32_t> errors;  // open fails with this error
  std::set<std::string> configurable;
  std::string listing;                     // names joined by NULs, closed by a second NUL
  // Lets a short listing still force retries, by asking for more room than its own length needs.
  uint32_t fitsFrom = 0;                   // smallest buffer the listing fits in
  std::vector<uint32_t> querySizes;
  int allocated = 0, released = 0, closed = 0;
  bool nt = true;
};
Fake g_fake;

void* FakeOpen(const char* name, uint32_t* error) {
  if (g_fake.openable.count(name)) return reinterpret_cast<void*>(0x1234);
  // A name in neither table fails as not found, so a test lists only the ports that matter to it.
  auto it = g_fake.errors.find(name);
  *error = it == g_fake.errors.end() ? ERROR_FILE_NOT_FOUND : it->second;
  return INVALID_HANDLE_VALUE;
}
void FakeClose(void*) { ++g_fake.closed; }
uint32_t FakeQuery(char* buffer, uint32_t size, uint32_t* error) {
  g_fake.querySizes.push_back(size);
  // The buffer must reach fitsFrom and also hold the whole listing, which keeps the copy below
  // within bounds. With fitsFrom at 16384, sizes 4096 and 8192 are refused.
  if (size < g_fake.fitsFrom || size < g_fake.listing.size()) {
    *error = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(buffer, g_fake.listing.data(), g_fake.listing.size());
  return uint32_t(g_fake.listing.size());
}
bool FakeConfig(const char* name) { return g_fake.configurable.count(name) != 0; }
bool FakeNT() { return g_fake.nt; }
void* FakeAllocate(uint32_t size) {
  ++g_fake.allocated;
  return std::malloc(size);
}
void FakeRelease(void* block) {
  ++g_fake.released;
  std::free(block);
}

class SerialPortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is global, so without this a test would start with the names and counters of the
    // one before.
    g_fake = Fake{};
    const SerialListPlatform fake = {&FakeOpen, &FakeClose,    &FakeQuery,  &FakeConfig,
                                     &FakeNT,   &FakeAllocate, &FakeRelease};
    previous_ = SerialListPlatformSet(&fake);
  }
  void TearDown() override { SerialListPlatformSet(&previous_); }
  static std::string Listing(std::initializer_list<const char*> names) {
    std::string joined;
    // Appending a C string leaves out its terminator, so the NUL is pushed by hand: COM1 and AUX
    // become COM1 NUL AUX NUL, and the closing NUL follows after the loop.
    for (const char* n : names) joined.append(n).push_back('\0');
    joined.push_back('\0');
    return joined;
  }
  SerialListPlatform previous_{};
};

TEST_F(SerialPortListTest, ProbeOpenCountsPortsInUse) {
  g_fake.openable = {"\\\\.\\COM3"};
  // COM2 and COM4 fail because the name or path is not found, so they must stay out of the result,
  // unlike the four whose failure shows that a device is there.
  g_fake.errors = {{"\\\\.\\COM1", ERROR_ACCESS_DENIED},     {"\\\\.\\COM7", ERROR_GEN_FAILURE},
                   {"\\\\.\\COM8", ERROR_SHARING_VIOLATION}, {"\\\\.\\COM9", ERROR_SEM_TIMEOUT},
                   {"\\\\.\\COM2", ERROR_FILE_NOT_FOUND},    {"\\\\.\\COM4", ERROR_PATH_NOT_FOUND}};
  EXPECT_TRUE(SerialPortsProbeOpen());
  EXPECT_EQ(SerialPortNumbers(), (Numbers{1, 3, 7, 8, 9})) << "5, 31, 32 and 121 mean present";
  EXPECT_EQ(g_fake.closed, 1) << "the handle that opened is closed";
}

TEST_F(SerialPortListTest, DosDevicesDoublesTheBufferAndSortsWhatItFinds) {
  // Neither this order nor text order (COM1, COM10, COM3) gives the expected 1, 3, 10, so the
  // numbers themselves must be sorted. COM3 appears in two spellings to test the removal of
  // duplicates.
  g_fake.listing = Listing({"COM10", "LPT1", "com3", "COMX", "COM", "COM3", "COM1", "AUX"});
  g_fake.fitsFrom = 16384;
  EXPECT_TRUE(SerialPortsFromDosDevices());
  EXPECT_EQ(g_fake.querySizes, (std::vector<uint32_t>{4096, 8192, 16384}));
  EXPECT_EQ(g_fake.allocated, 3);
  EXPECT_EQ(g_fake.released, 3) << "every buffer freed";
  EXPECT_EQ(SerialPortNumbers(), (Numbers{1, 3, 10})) << "sorted, each port once";

  g_fake.nt = false;
  EXPECT_FALSE(SerialPortsFromDosDevices());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_TRUE(SerialPortNumbers().empty()) << "the earlier findings are gone";
}

TEST_F(SerialPortListTest, EachStrategyKeepsOnlyItsOwnFindings) {
  // The two probes find different ports, so anything carried over from the first would show up
  // beside COM2.
  g_fake.configurable = {"COM5", "COM200"};
  g_fake.openable = {"\\\\.\\COM2"};
  EXPECT_TRUE(SerialPortsProbeConfig());
  EXPECT_EQ(SerialPortNumbers(), (Numbers{5, 200}));
  EXPECT_TRUE(SerialPortsProbeOpen());
  EXPECT_EQ(SerialPortNumbers(), (Numbers{2}));
}

}  // namespace
