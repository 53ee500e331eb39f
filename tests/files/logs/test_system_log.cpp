// The debug log and the event log: levels and event types, the source name,
// registration of the source on demand in the prefix's registry (under a
// test key of its own, removed afterwards), the fall-back to the default
// source, and the debugger's copy sent first.
#include "files/logs/system_log.h"

#include <windows.h>

#include <string>
#include <vector>

#include "debugger/agent/debugger_install.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Swaps the event log's platform functions for recording fakes and its registry root for a test
// key, then checks what a log call sends and in which order. A system log call tells the debugger
// sink, settles on a source name, registering it in the registry if needed, and then registers,
// reports and deregisters. The fakes note each step in the shared g_capture, which SetUp resets
// for every fixture test. Value writes still reach the real registry, unless the test has chosen
// one to fail.
struct Event {
  std::u16string source;
  uint16_t type;
  uint32_t id;
  std::u16string message;
};
// All the recording functions append to the one order list, so steps of different kinds can be
// compared in sequence; the other lists keep the arguments.
struct Capture {
  std::vector<std::string> order;
  std::vector<Event> events;
  std::vector<std::u16string> debugOutput;
  std::vector<std::pair<int32_t, std::string>> debugger;
  std::u16string executable = u"App.exe";
  int failValueWriteAt = -1;  // index of the copied value whose write fails
  int valueWrites = 0;
};
Capture g_capture;

void* FakeRegister(const char16_t* source) {
  g_capture.order.push_back("register");
  // Opens the event with its source only. FakeReport fills in the last entry, so a report must
  // follow a register.
  g_capture.events.push_back({source, 0, 0, {}});
  // A made-up handle; the fakes for report and deregister ignore it.
  return reinterpret_cast<void*>(0x5150);
}
bool FakeReport(void*, uint16_t type, uint32_t id, const char16_t* message) {
  g_capture.order.push_back("report");
  g_capture.events.back().type = type;
  g_capture.events.back().id = id;
  g_capture.events.back().message = message;
  return true;
}
void FakeDeregister(void*) { g_capture.order.push_back("deregister"); }
void FakeDebugOutput(const char16_t* message) {
  g_capture.order.push_back("debug output");
  g_capture.debugOutput.push_back(message);
}
std::u16string FakeExecutable() { return g_capture.executable; }
long FlakySetValue(void* key, const char16_t* name, uint32_t type, const uint8_t* data,
                   uint32_t size) {
  // Counts every attempt, failed ones too, and compares the index before the increment. With
  // failValueWriteAt = 1 the first write passes and the second is refused; -1 matches no write.
  if (g_capture.valueWrites++ == g_capture.failValueWriteAt) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(static_cast<HKEY>(key), reinterpret_cast<const wchar_t*>(name), 0, type,
                        data, size);
}
// Copies the text out and takes no reference, since the message is only lent for the call.
void RecordDebugger(int32_t level, StringRecord* message) {
  g_capture.order.push_back("debugger");
  g_capture.debugger.push_back({level, BytesOf(message)});
}

const wchar_t kTestRoot[] = L"Software\\apprt-tests\\eventlog";

class SystemLogTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_capture = Capture{};
    // Clears what an interrupted run may have left, so that the "App" source starts out
    // unregistered.
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
    // A default source with three values, as the system registers one.
    HKEY fallback = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestRoot) + L"\\Userenv").c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &fallback, nullptr),
              ERROR_SUCCESS);
    // Keeps its %SystemRoot% unexpanded and is stored as REG_EXPAND_SZ, so a copy has to carry
    // over both the raw text and the type.
    const wchar_t file[] = L"%SystemRoot%\\System32\\userenv.dll";
    const DWORD types = 7;
    const wchar_t name[] = L"Userenv";
    // These writes call the registry directly and so do not count in valueWrites. sizeof includes
    // the terminating null, which belongs to a registry string's data.
    RegSetValueExW(fallback, L"EventMessageFile", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(file), sizeof file);
    RegSetValueExW(fallback, L"TypesSupported", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&types), sizeof types);
    RegSetValueExW(fallback, L"ProviderName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   sizeof name);
    RegCloseKey(fallback);
    EventLogRegistryRootSet(HKEY_CURRENT_USER, reinterpret_cast<const char16_t*>(kTestRoot));
    // The former functions are kept so that TearDown can put them back.
    saved_ = EventLogPlatformSet({&FakeRegister, &FakeReport, &FakeDeregister, &FakeDebugOutput,
                                  &FakeExecutable, &FlakySetValue});
  }
  void TearDown() override {
    EventLogPlatformSet(saved_);
    EventLogRegistryRootSet(nullptr, nullptr);
    DebuggerInstall();  // the debugger's own sink again
    // Deletes the parent of kTestRoot, and with it every key the tests made.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\apprt-tests");
    LeakCheckedTest::TearDown();
  }
  static bool SourceKeyExists(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestRoot) + L"\\" + name).c_str(), 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  // Reads a value's raw bytes and type. RRF_NOEXPAND leaves %SystemRoot% as stored, so that
  // original and copy compare byte for byte. A failed read, including a value above 512 bytes,
  // gives an empty vector.
  static std::vector<uint8_t> Value(const wchar_t* source, const wchar_t* name, DWORD* type) {
    std::vector<uint8_t> data(512);
    DWORD size = DWORD(data.size());
    if (RegGetValueW(HKEY_CURRENT_USER, (std::wstring(kTestRoot) + L"\\" + source).c_str(), name,
                     RRF_RT_ANY | RRF_NOEXPAND, type, data.data(), &size) != ERROR_SUCCESS)
      return {};
    data.resize(size);
    return data;
  }
  EventLogPlatform saved_{};
};

// Levels 1000 to 1003 are errors (1), 1004 is a warning (2) and 1008 gives 0. The other rows,
// those outside the range included, fall back to information (4).
TEST(EventLogLevels, EventTypeOfEachLevel) {
  struct Row {
    int32_t level, type;
  } rows[] = {{999, 4},  {1000, 1}, {1001, 1}, {1002, 1}, {1003, 1}, {1004, 2},
              {1005, 4}, {1006, 4}, {1007, 4}, {1008, 0}, {1009, 4}, {-1, 4}};
  for (const Row& row : rows) EXPECT_EQ(LogLevelEventType(row.level), row.type) << row.level;

  // Only a lower-case ".exe" at the end is cut, and only once: "a.exe.exe" becomes "a.exe", while
  // "APP.EXE" stays whole.
  struct Name {
    const char16_t* file;
    const char16_t* source;
  } names[] = {{u"App.exe", u"App"}, {u"APP.EXE", u"APP.EXE"}, {u"App.Exe", u"App.Exe"},
               {u"tool", u"tool"},   {u".exe", u""},           {u"a.exe.exe", u"a.exe"}};
  for (const Name& n : names) EXPECT_EQ(EventSourceNameOf(n.file), n.source);
}

TEST_F(SystemLogTest, WarningGoesOutUnderTheRegisteredSource) {
  // The three UTF-8 bytes E2 82 AC are the euro sign and must reach the event log as the single
  // UTF-16 unit 20AC.
  Str message("disk almost full \xE2\x82\xAC", Encoding::UTF8);
  SystemLogWrite(1004, message.h());
  ASSERT_EQ(g_capture.events.size(), 1u);
  const Event& event = g_capture.events[0];
  EXPECT_EQ(event.source, u"App");
  EXPECT_EQ(event.type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(event.id, 0xC00003E8u);
  EXPECT_EQ(event.message, u"disk almost full \u20ac");
  EXPECT_EQ(g_capture.order, (std::vector<std::string>{"register", "report", "deregister"}));

  ASSERT_TRUE(SourceKeyExists(L"App")) << "registered on demand";
  for (const wchar_t* name : {L"EventMessageFile", L"TypesSupported", L"ProviderName"}) {
    DWORD copiedType = 0, originalType = 0;
    EXPECT_EQ(Value(L"App", name, &copiedType), Value(L"Userenv", name, &originalType)) << name;
    EXPECT_EQ(copiedType, originalType) << name;
  }
  Str app("App", Encoding::ASCII);
  // The first log call already copied three values, so the counter restarts to show this call
  // alone.
  g_capture.valueWrites = 0;
  EXPECT_TRUE(EventLogSourceEnsure(app.h()));
  EXPECT_EQ(g_capture.valueWrites, 0) << "already registered: nothing copied";

  // 999 and 1009 lie just outside the known levels; both are still logged, as information.
  SystemLogWrite(999, message.h());
  SystemLogWrite(1009, message.h());
  EXPECT_EQ(g_capture.events[1].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(g_capture.events[2].type, EVENTLOG_INFORMATION_TYPE);
  SystemLogWrite(1004, nullptr);
  EXPECT_EQ(g_capture.events.size(), 3u) << "no message: nothing";
}

TEST_F(SystemLogTest, HalfMadeRegistrationIsUndoneAndTheDefaultSourceUsed) {
  g_capture.failValueWriteAt = 1;  // the second value cannot be written
  Str message("m", Encoding::ASCII);
  // The first value is copied and the second refused, so the new key exists for a moment and has
  // to be taken away again. The message still goes out, under the default source.
  SystemLogWrite(1000, message.h());
  ASSERT_EQ(g_capture.events.size(), 1u);
  EXPECT_EQ(g_capture.events[0].source, u"Userenv") << "the default source";
  EXPECT_EQ(g_capture.events[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_FALSE(SourceKeyExists(L"App")) << "no half-made source key is left";

  Str app("App", Encoding::ASCII);
  g_capture.valueWrites = 0;
  // With the counter back at 0, index 0 now refuses the very first copy.
  g_capture.failValueWriteAt = 0;
  EXPECT_FALSE(EventLogSourceEnsure(app.h())) << "still failing: not taken as registered";
  g_capture.valueWrites = 0;
  g_capture.failValueWriteAt = -1;
  // A failed attempt is not remembered: once writes succeed, the same name registers normally.
  EXPECT_TRUE(EventLogSourceEnsure(app.h()));
  EXPECT_EQ(g_capture.valueWrites, 3) << "the later attempt copied every value";
  EXPECT_TRUE(SourceKeyExists(L"App"));
}

TEST_F(SystemLogTest, EmptyOrUnreachableSourcesFallBack) {
  // Cutting ".exe" from this name leaves nothing, so there is no source name to register.
  g_capture.executable = u".exe";
  Str message("m", Encoding::ASCII);
  SystemLogWrite(1005, message.h());
  EXPECT_EQ(g_capture.events.back().source, u"Userenv") << "an empty name is never registered";
  Str empty("", Encoding::ASCII);
  EXPECT_FALSE(EventLogSourceEnsure(empty.h()));

  // The name is usable again, so only the missing root key can cause the fall-back this time.
  g_capture.executable = u"App.exe";
  EventLogRegistryRootSet(HKEY_CURRENT_USER, u"Software\\apprt-tests\\missing");
  SystemLogWrite(1005, message.h());
  EXPECT_EQ(g_capture.events.back().source, u"Userenv") << "the log key cannot be opened";
}

TEST_F(SystemLogTest, DebuggerHearsFirstAndTheDebugOutputAlways) {
  DebugLogSinkSet(&RecordDebugger);
  Str message("hello", Encoding::ASCII);
  DebugLogWrite(message.h());
  SystemLogWrite(1002, message.h());
  // The debug log makes the first two entries and the system log the other four. The system log
  // sends no debug output of its own.
  EXPECT_EQ(g_capture.order, (std::vector<std::string>{"debugger", "debug output", "debugger",
                                                       "register", "report", "deregister"}));
  // The debug log reports to the sink at level 1007, while the system log passes on the level it
  // was given.
  EXPECT_EQ(g_capture.debugger, (std::vector<std::pair<int32_t, std::string>>{
                                    {1007, "hello"}, {1002, "hello"}}));
  EXPECT_EQ(g_capture.debugOutput, (std::vector<std::u16string>{u"hello"}));
  EXPECT_EQ(message.count(), 1) << "the sink borrows the message";

  DebugLogSinkSet(nullptr);
  DebugLogWrite(message.h());
  EXPECT_EQ(g_capture.debugger.size(), 2u) << "no debugger: only the debug output";
  EXPECT_EQ(g_capture.debugOutput.size(), 2u);
  DebugLogWrite(nullptr);
  EXPECT_EQ(g_capture.debugOutput.size(), 2u);
}

}  // namespace
