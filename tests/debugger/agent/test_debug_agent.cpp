// The debugger agent against a scripted debugger peer: hand-assembled code
// that calls the statement hook, breakpoints, each step mode, exception and
// failed-check breaks, and the ends of a session (quit, disconnect) in a
// child process.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/startup/exit_cleanup.h"
#include "core/threads/thread_services.h"
#include "core/threads/yield_point.h"
#include "debugger/agent/debug_agent.h"
#include "shell/app/application.h"
#include "shell/platform/platform_hooks.h"
#include "shell/timers/service_timer.h"
#include "shell/windowing/window_view.h"
#include "tests/debugger/debug_peer.h"
#include "tests/debugger/transportless_endpoint.h"
#include "tests/support/harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/plain_class.h"
#include "tests/support/texts.h"

namespace {

// f: push ebp; mov ebp, esp; call hook (3); call g (8); call hook (13); leave; ret
// g (at 32): push ebp; mov ebp, esp; call hook (35); call hook (40); leave; ret
constexpr uint32_t kF1 = 3, kF2 = 13, kG = 32, kG1 = 35, kG2 = 40, kCodeSize = 48;

// Builds f and g by hand in an executable page, so a test knows the exact offset of each hook
// call. One run of f reaches the hook at 3 (kF1), 35 (kG1), 40 (kG2) and 13 (kF2), in that order.
// Each call instruction is five bytes long, so a return address minus 5 gives the call's own
// offset.
class HandCode {
 public:
  HandCode() {
    code_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    // 0xCC is the x86 breakpoint instruction, so a jump to an offset that is not filled in below
    // traps at once instead of running on through stray bytes.
    std::memset(code_, 0xCC, 4096);
    const uint8_t prologue[] = {0x55, 0x89, 0xE5};
    std::memcpy(code_, prologue, 3);
    Call(kF1, reinterpret_cast<uint8_t*>(&DebugStatementHook));
    Call(8, code_ + kG);
    Call(kF2, reinterpret_cast<uint8_t*>(&DebugStatementHook));
    code_[18] = 0xC9;
    code_[19] = 0xC3;
    std::memcpy(code_ + kG, prologue, 3);
    Call(kG1, reinterpret_cast<uint8_t*>(&DebugStatementHook));
    Call(kG2, reinterpret_cast<uint8_t*>(&DebugStatementHook));
    code_[45] = 0xC9;
    code_[46] = 0xC3;
  }
  ~HandCode() { VirtualFree(code_, 0, MEM_RELEASE); }
  void RunF() const { reinterpret_cast<void (*)()>(code_)(); }
  uint8_t* base() const { return code_; }

 private:
  // Writes a near call, 0xE8 and a 32-bit distance counted from the end of the five-byte
  // instruction. For the call at 8 to g at 32 the distance is 32 - (8 + 5) = 19.
  void Call(uint32_t at, const uint8_t* target) {
    code_[at] = 0xE8;
    const int32_t rel = int32_t(target - (code_ + at + 5));
    std::memcpy(code_ + at + 1, &rel, 4);
  }
  uint8_t* code_;
};

// The code that TestHost reports and StopRecorder measures offsets from. It points at a test's
// local HandCode, so the test sets it back to null before that object goes.
HandCode* g_code = nullptr;

// Counts the agent's calls to TestHost. It lives outside the host because the agent creates the
// host through the factory and the tests hold no pointer to it. SetUp clears it for each test.
struct HostLog {
  int interrupts = 0, resumes = 0, quits = 0, prompts = 0;
  bool promptAnswer = false;
};
HostLog g_host;

class TestHost final : public DebugHost {
 public:
  // With no hand-made code in place it reports a null address together with size 0, so the tests
  // that run no code have an empty range.
  uint8_t* CodeRange(uint32_t* size) noexcept override {
    *size = g_code ? kCodeSize : 0;
    return g_code ? g_code->base() : nullptr;
  }
  uint8_t* DataAddress() noexcept override { return reinterpret_cast<uint8_t*>(0x00402000); }
  // Gives the prepared answer once and then false. With promptAnswer set to true, the first prompt
  // says retry and the second gives up, which makes two prompts in all.
  bool ReconnectPrompt(const std::string&) noexcept override {
    ++g_host.prompts;
    const bool answer = g_host.promptAnswer;
    g_host.promptAnswer = false;  // retry once at most
    return answer;
  }
  void ResumeNotify() noexcept override { ++g_host.resumes; }
  void Interrupt() noexcept override { ++g_host.interrupts; }
  void Quit() noexcept override { ++g_host.quits; }
};

// An endpoint with no transport: records what is sent and polled, and
// answers every stop with a resume.
std::vector<std::string> g_events;
class FakeEndpoint final : public TransportlessEndpoint {
 public:
  void Poll() noexcept override {
    g_events.push_back("poll");
    // The number 0 fits the first stop of a new endpoint, because the counter moves on with each
    // resume or step. An endpoint that has to answer several stops builds the number from
    // sequenceCounter, as StopRecorder does.
    if (owner) owner->MessageReceived("0|RESUME");
  }

 protected:
  void Sent(std::string framed) noexcept override { g_events.push_back("send:" + framed); }
};

class DebugAgentTest : public LeakCheckedTest {
 protected:
  // The agent is process-wide state, so it is reset here as well as in TearDown and a test never
  // starts with another one's endpoint, breakpoints or step mode.
  void SetUp() override {
    LeakCheckedTest::SetUp();
    DebugAgentReset();
    g_host = HostLog{};
    g_events.clear();
    // DebugHostInstall gets its host from this factory. Tests of the real host's behaviour make a
    // DebugHost of their own instead.
    DebugHostFactorySet([]() -> DebugHost* { return new TestHost; });
  }
  // The agent and the replaced hooks are put back before the base class's TearDown, so that what
  // the agent still holds is gone when leaks are counted.
  void TearDown() override {
    DebugAgentReset();
    DebugHostFactorySet(nullptr);
    DebugAgentSeamsSet({});
    YieldPointSeamsSet({});
    PeerChannelPortSet(0);
    PeerChannelLocalNameSet(nullptr);
    LeakCheckedTest::TearDown();
  }
  // Puts the agent in the state of a connected session without connecting. The owner link leads
  // the endpoint's incoming messages back to the agent's listener. The agent takes the endpoint
  // over, and a later DebugAgentReset disposes of it.
  void UseFakeEndpoint() {
    DebugAgentState& agent = DebugAgent();
    agent.endpoint = new FakeEndpoint;
    agent.endpoint->owner = &agent.listener;
  }
};

// One bit stands for four bytes of code, so offset k is bit (k / 4) % 8 of byte k / 32. Offset 37
// is group 9, which is bit 1 of byte 1, and offset 42 is group 10, which is bit 2 of byte 1.
TEST_F(DebugAgentTest, BreakpointBitmapCoversTheCodeInGroupsOfFour) {
  DebugAgentState& agent = DebugAgent();
  agent.codeSize = 100;
  agent.bitmap.assign((agent.codeSize + 31) / 32, 0);
  ASSERT_EQ(agent.bitmap.size(), 4u) << "ceil(100 / 32)";
  struct Row {
    const char* why;
    uint32_t set;
    uint32_t byte, bit;
    std::vector<uint32_t> hits;
  } rows[] = {
      {"offset 0: bit 0 of byte 0", 0, 0, 0, {0, 1, 2, 3}},
      {"offset 3 shares the first group", 3, 0, 0, {0, 3}},
      {"offset 37: bit 1 of byte 1", 37, 1, 1, {36, 37, 39}},
      {"offset 99, the last byte of code", 99, 3, 0, {96, 99}},
      {"4m + 2 hits a hook at 4m", 42, 1, 2, {40}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Each row starts from an empty bitmap, so the comparison of the whole byte also shows that no
    // neighbouring bit was set.
    agent.bitmap.assign(4, 0);
    BreakpointSet("0|BPSET|" + BytesToHex(&row.set, 4), true);
    EXPECT_EQ(agent.bitmap[row.byte], 1u << row.bit);
    for (uint32_t k : row.hits) EXPECT_TRUE(BreakpointBit(agent, k)) << k;
    BreakpointSet("0|BPCLEAR|" + BytesToHex(&row.set, 4), false);
    EXPECT_EQ(agent.bitmap, std::vector<uint8_t>(4, 0)) << "cleared again";
  }
  // The refused breakpoint raises one failed check, which is announced here so that it does not
  // fail the test. Offset 100 would be bit 1 of byte 3, still inside the four-byte bitmap, so the
  // limit under test is codeSize and not the bitmap's length.
  ExpectChecks(1);
  BreakpointSet("0|BPSET|00000064", true);  // offset 100 is past the code
  EXPECT_EQ(agent.bitmap, std::vector<uint8_t>(4, 0));
}

// Records the code offset of each stop and resumes at once.
std::vector<int64_t> g_stops;
class StopRecorder final : public TransportlessEndpoint {
 public:
  // Several stops can happen on one endpoint here, so the resume has to carry the current sequence
  // number and not a fixed 0.
  void Poll() noexcept override {
    if (owner) owner->MessageReceived(std::to_string(sequenceCounter) + "|RESUME");
  }

 protected:
  // The agent has already noted the frame when it sends the stop, so the hook's return address can
  // be read here. A hook called at 35 returns to offset 40, and 40 - 5 records 35, which is kG1.
  void Sent(std::string) noexcept override {
    g_stops.push_back(int64_t(DebugAgent().frameRecord.returnAddress) - 5 -
                      int64_t(reinterpret_cast<uintptr_t>(g_code->base())));
  }
};

// Builds the same message a debugger would send. It needs codeSize and the bitmap in place first,
// and as a free function it can be called from the captureless lambdas in the rows.
void Breakpoint(uint32_t k, bool set) {
  BreakpointSet((set ? "0|BPSET|" : "0|BPCLEAR|") + BytesToHex(&k, 4), set);
}

// Runs f twice for each row. A breakpoint stays and stops once in each run, so it is listed twice.
// A pause or a step is used up by its first stop, so it is listed once and the second run goes
// through.
TEST_F(DebugAgentTest, TheHookStopsOnlyWhileAStepAPauseOrABreakpointIsPending) {
  MainThreadRecordInit();  // so that the running thread has a record to note frames in
  HandCode code;
  g_code = &code;
  struct Row {
    const char* why;
    void (*arm)();
    std::vector<int64_t> stops;  // over two runs of f
  } rows[] = {
      {"nothing pending", [] {}, {}},
      {"a breakpoint", [] { Breakpoint(kG1, true); }, {kG1, kG1}},
      {"two breakpoints, one cleared",
       [] {
         Breakpoint(kF1, true);
         Breakpoint(kG2, true);
         Breakpoint(kF1, false);
       },
       {kG2, kG2}},
      {"a clear of a breakpoint never set leaves the set one",
       [] {
         Breakpoint(kG1, true);
         Breakpoint(kF2, false);
       },
       {kG1, kG1}},
      {"set through two offsets of one group, cleared through a third",
       [] {
         Breakpoint(kG2, true);
         Breakpoint(kG2 + 1, true);
         // Offsets 40, 41 and 42 all fall in group 10 and share one bit. There is no count of how
         // often it was set, so a single clear removes both breakpoints.
         Breakpoint(kG2 + 2, false);
       },
       {}},
      {"a pause: the next statement, once", [] { DebugPause(); }, {kF1}},
      {"a step into: the next statement, once",
       [] { DebugStep(kStepInto, "0|STEPIN|00000000"); }, {kF1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugAgentReset();
    DebugAgentState& agent = DebugAgent();
    // This test does not install a host, so the code range and the bitmap are filled in by hand.
    // Both must be there before arm() runs, because setting a breakpoint checks its offset against
    // codeSize.
    agent.codeBase = code.base();
    agent.codeSize = kCodeSize;
    agent.bitmap.assign((kCodeSize + 31) / 32, 0);
    agent.endpoint = new StopRecorder;
    agent.endpoint->owner = &agent.listener;
    g_stops.clear();
    row.arm();
    code.RunF();
    code.RunF();
    EXPECT_EQ(g_stops, row.stops);
    // Stop or not, each statement notes its frame: f's last one here.
    EXPECT_EQ(int64_t(agent.frameRecord.returnAddress) - 5 -
                  int64_t(reinterpret_cast<uintptr_t>(code.base())),
              int64_t(kF2));
    // A null thread asks for the running thread's record. The agent's own copy and the thread's
    // must name the same statement, here the last hook call of f.
    FrameRecord noted{};
    ASSERT_TRUE(ThreadFrameRecordGet(nullptr, &noted)) << "the running thread's record too";
    EXPECT_EQ(noted.returnAddress, agent.frameRecord.returnAddress);
    EXPECT_EQ(noted.framePosition, agent.frameRecord.framePosition);
  }
  g_code = nullptr;
}

TEST_F(DebugAgentTest, ExceptionBreaksObeyTheModeTheClassAndTheGuard) {
  struct ModeRow {
    const char* why;
    uint8_t requested;
    int32_t mode;
    uint8_t active;
  } modes[] = {
      {"0 turns breaks on", 0, 0, 1},
      {"1 turns them off", 1, 1, 0},
      {"2 goes back to the debugger's setting (on)", 1, 2, 1},
      {"2 goes back to the debugger's setting (off)", 0, 2, 0},
      {"any other value as 2", 1, -7, 1},
  };
  for (const ModeRow& row : modes) {
    SCOPED_TRACE(row.why);
    DebugAgent().exceptionBreakRequested = row.requested;
    // Starts from the opposite of the expected value, so a call that left the flag alone would
    // fail the row.
    DebugAgent().exceptionBreakActive = 1 - row.active;
    DebugExceptionBreakModeSet(row.mode);
    EXPECT_EQ(DebugAgent().exceptionBreakActive, row.active);
  }

  // One endpoint serves all the rows below. Only the first row stops, so its event is numbered 0
  // and the fixed resume of the fake endpoint fits it.
  UseFakeEndpoint();
  struct Row {
    const char* why;
    uint8_t active;
    RuntimeClass* cls;
    // A guard of 1 means the agent is already at work. An exception raised then must not start a
    // second stop inside the first.
    uint8_t guard;
    bool stops;
  } rows[] = {
      {"an ordinary exception while active", 1, &InvalidArgumentExceptionClass, 0, true},
      {"not while inactive", 0, &InvalidArgumentExceptionClass, 0, false},
      {"never the quit request", 1, &QuitExceptionClass, 0, false},
      {"never a control-flow exception", 1, &ControlFlowExceptionClass, 0, false},
      {"not while the agent is already active", 1, &InvalidArgumentExceptionClass, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    g_events.clear();
    DebugAgent().exceptionBreakActive = row.active;
    DebugAgent().guard = row.guard;
    RuntimeObject* exception = NewObject(row.cls);
    DebugExceptionHook(exception);
    if (row.stops) {
      ASSERT_EQ(g_events.size(), 2u);
      // Only the start of the message is compared, up to the exception's class name. What follows
      // depends on the exception and is not part of this test.
      const std::string expected = "send:0|EXCBREAK|InvalidArgumentException|";
      EXPECT_EQ(g_events[0].substr(0, expected.size()), expected) << g_events[0];
      EXPECT_EQ(g_events[1], "poll") << "waits for the resume";
    } else {
      EXPECT_TRUE(g_events.empty());
    }
    EXPECT_EQ(DebugAgent().guard, row.guard) << "the guard is left as found";
    ObjectRelease(exception);
  }
}

// First two pauses in a row, which must reach the host as one interrupt, then the yield point,
// which either serves a requested break or polls the endpoint. The pause itself only leaves a
// request and a step mode for the main thread.
TEST_F(DebugAgentTest, PauseAsksTheHostOnceAndTheYieldPointServesIt) {
  DebugHostInstall();
  DebugPause();
  DebugPause();
  EXPECT_EQ(g_host.interrupts, 1) << "two pauses, one interrupt";
  EXPECT_EQ(DebugAgent().stepMode, kStepInto);
  EXPECT_EQ(DebugAgent().targetThread, MainThreadGet());

  // Static, because the seam is a plain function pointer and its lambda cannot capture a local.
  static bool keyDown = false;
  YieldPointSeams seams;
  seams.cancelKeyDown = [] { return keyDown; };
  YieldPointSeamsSet(seams);
  UseFakeEndpoint();
  struct Row {
    const char* why;
    uint8_t enabled, breakRequested;
    bool key;
    std::vector<std::string> events;
    int interrupts;
  } rows[] = {
      {"disabled: nothing at all", 0, 1, true, {}, 0},
      {"a requested break stops (and waits)", 1, 1, false, {"send:0|PAUSE\n", "poll"}, 0},
      {"otherwise the endpoint is polled", 1, 0, false, {"poll"}, 0},
      {"Ctrl-Break after the poll pauses", 1, 0, true, {"poll"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    g_events.clear();
    g_host.interrupts = 0;
    DebugAgent().enabled = row.enabled;
    DebugAgent().breakRequested = row.breakRequested;
    keyDown = row.key;
    DebugYieldService();
    EXPECT_EQ(g_events, row.events);
    EXPECT_EQ(g_host.interrupts, row.interrupts);
  }
}

// The real host registers a record with the service timer instead of stopping at once. The handler
// and timer-use counts show when the record is there, and the events show whether its firing led
// to a stop.
TEST_F(DebugAgentTest, HostInterruptFiresOnceAndBreaksOnlyIfStillRequested) {
  struct Row {
    const char* why;
    bool stillRequested;
    std::vector<std::string> events;
  } rows[] = {
      {"the pause is still pending: a stop", true, {"send:0|PAUSE\n", "poll"}},
      {"the program stopped meanwhile: nothing", false, {}},
  };
  const int32_t start = HandlerListCount();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugAgentReset();
    DebugAgent().enabled = 1;
    UseFakeEndpoint();
    g_events.clear();
    const int32_t handlers = HandlerListCount(), users = ServiceTimerUseCount();
    // Made anew for each row, after the agent's reset, and destroyed at the end of the row while
    // its last interrupt is still pending. The check after the loop relies on that.
    DebugHost host;  // the real one: its interrupt is a service-timer record
    host.Interrupt();
    host.Interrupt();
    EXPECT_EQ(HandlerListCount(), handlers + 1) << "two pauses, one registration";
    EXPECT_EQ(ServiceTimerUseCount(), users + 1);
    // Stands for what happens between the interrupt and the timer's firing. If the program has
    // stopped for another reason, the request is gone and the late firing must do nothing.
    DebugAgent().breakRequested = row.stillRequested;
    // The service timer's own firing, then long enough for a second one.
    for (int i = 0; i < 150 && host.InterruptRecord().registered; ++i) Pump(5);
    // The loop above ends as soon as the record has fired and taken itself off. This extra wait
    // gives a wrongly repeated firing time to show up as a second pair of events.
    Pump(400);
    EXPECT_EQ(g_events, row.events) << "two interrupts, at most one stop";
    EXPECT_EQ(HandlerListCount(), handlers) << "the record took itself off";
    EXPECT_EQ(ServiceTimerUseCount(), users);
    host.Interrupt();
    EXPECT_EQ(HandlerListCount(), handlers + 1) << "the next pause registers again";
  }
  EXPECT_EQ(HandlerListCount(), start)
      << "a host that goes while its interrupt is pending leaves no record for the timer";
}

// Delivers one batch of messages a poll, as the channel hands on all the
// messages one read brought; once the script is out, a resume ends the wait.
class BatchEndpoint final : public TransportlessEndpoint {
 public:
  // One inner list is what a single Poll delivers. A test sets this before the stop and reads
  // polls afterwards to learn how many deliveries the stop lasted.
  std::vector<std::vector<std::string>> batches;
  size_t polls = 0;
  void Poll() noexcept override {
    // The closing resume takes the current sequence number, so a stop that outlives its script
    // still ends. The test then fails on the count of polls instead of hanging.
    const std::vector<std::string> batch =
        polls < batches.size() ? batches[polls]
                               : std::vector<std::string>{std::to_string(sequenceCounter) + "|RESUME"};
    ++polls;
    for (const std::string& message : batch)
      if (owner) owner->MessageReceived(message);
  }

 protected:
  void Sent(std::string framed) noexcept override { g_events.push_back("send:" + framed); }
};

// A stop is left only between deliveries, by what the last message of the batch decided. In the
// first row the resume moves the counter from 0 to 1, so the read is numbered 1, and because it
// comes last the program stays stopped until the second batch.
TEST_F(DebugAgentTest, TheLastMessageOfADeliveryDecidesWhetherTheProgramRunsOn) {
  // A word with a fixed address and a known value, so that the read command has something real to
  // read and the whole reply can be compared.
  static const uint32_t word = 0x0BADF00D;
  const uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(&word));
  const std::string read = "RD32|" + BytesToHex(&address, 4);
  const std::string reply = "I32RD|" + BytesToHex(&address, 4) + "|0BADF00D\n";
  struct Row {
    const char* why;
    std::vector<std::vector<std::string>> batches;
    size_t polls;  // the stop lasts this many deliveries
    std::vector<std::string> events;
  } rows[] = {
      {"a resume then a read: stopped until the next resume",
       {{"0|RESUME", "1|" + read}, {"1|RESUME"}}, 2, {"send:0|PAUSE\n", "send:1|" + reply}},
      {"a read then a resume: runs on", {{"0|" + read, "0|RESUME"}}, 1,
       {"send:0|PAUSE\n", "send:0|" + reply}},
      {"a step then a watch: stopped", {{"0|STEPIN|00000000", "1|WATCH|00000000"}, {"1|RESUME"}},
       2, {"send:0|PAUSE\n"}},
      {"a resume then a pause: runs on", {{"0|RESUME", "1|PAUSE"}}, 1, {"send:0|PAUSE\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugAgentReset();
    g_events.clear();
    DebugHostInstall();
    auto* endpoint = new BatchEndpoint;
    endpoint->batches = row.batches;
    DebugAgent().endpoint = endpoint;
    endpoint->owner = &DebugAgent().listener;
    // Returns only when the stop has ended, so the poll count and the events are complete on the
    // next line. The endpoint still belongs to the agent until the next reset, which keeps the
    // pointer usable.
    DebugBreakNow();
    EXPECT_EQ(endpoint->polls, row.polls);
    EXPECT_EQ(g_events, row.events);
  }
}

// Whether an event is sent or dropped, the text passed in is released by the call. The test does
// not release it, so a path that forgot to would show up in the fixture's leak check.
TEST_F(DebugAgentTest, ValueEventsReleaseTheirTextSentOrNot) {
  UseFakeEndpoint();
  for (uint8_t enabled : {1, 0}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    g_events.clear();
    DebugAgent().enabled = enabled;
    StringRecord* text = StringRecordAllocate(2);
    std::memcpy(StringBytes(text), "ab", 2);
    text->encoding = Encoding::UTF8;
    DebugSendValueEvent(1007, text);  // taken over
    // The event number 1007 is sent as hexadecimal 3EF in eight digits, and the bytes of "ab" as
    // 61 62. A disabled agent sends nothing.
    const std::vector<std::string> expected =
        enabled ? std::vector<std::string>{"send:0|VALUEEV|000003EF|08000100:6162\n"}
                : std::vector<std::string>{};
    EXPECT_EQ(g_events, expected);
  }
}

TEST_F(DebugAgentTest, ReconnectPromptAsksThroughThePlatformTable) {
  // Both are static because the hook is a plain function pointer. The recorded styles show that
  // exactly one box was asked for in each row, and which kind.
  static std::vector<uint32_t> styles;
  static int32_t answer = 0;
  PlatformHooks hooks;
  hooks.messageBox = [](void*, const char16_t*, const char16_t*, uint32_t style) -> int32_t {
    styles.push_back(style);
    return answer;
  };
  // Replaces the platform table for this test. The old table has to go back at the end, or later
  // message boxes would be answered by this lambda.
  const PlatformHooks old = PlatformHooksSet(hooks);
  struct Row {
    const char* why;
    const char* address;
    int32_t button;
    bool keepWaiting;
    uint32_t style;
  } rows[] = {
      {"default address, Retry: keep waiting", "", IDRETRY, true, 0x35},
      {"default address, Cancel: give up", "", IDCANCEL, false, 0x35},
      {"a configured address: a notice, never a retry", "10.1.2.3", IDOK, false, MB_OK},
  };
  DebugHost host;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    styles.clear();
    answer = row.button;
    EXPECT_EQ(host.ReconnectPrompt(row.address), row.keepWaiting);
    EXPECT_EQ(styles, std::vector<uint32_t>{row.style});
  }
  PlatformHooksSet(old);
}

// A read gives all the bytes asked for or none. Four bytes from offset 4094 cross into the closed
// page by two, and the result is empty, not the two readable bytes.
TEST_F(DebugAgentTest, GuardedReadNeverFaults) {
  uint8_t* pages = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  std::memset(pages, 0x5A, 4096);
  DWORD old;
  // The second page stays committed but closed to reading, so touching it raises an access
  // violation that GuardedRead has to absorb.
  VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old);
  const uintptr_t base = reinterpret_cast<uintptr_t>(pages);
  struct Row {
    const char* why;
    uintptr_t address;
    uint32_t count;
    size_t expected;
  } rows[] = {
      {"readable memory", base + 10, 4, 4},
      {"a count of 0", base, 0, 0},
      {"a no-access page", base + 4096, 4, 0},
      {"a range running into it", base + 4094, 4, 0},
      {"an unmapped address", 0x10, 4, 0},
  };
  DebugHost host;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::vector<uint8_t> bytes = host.GuardedRead(row.address, row.count);
    EXPECT_EQ(bytes.size(), row.expected);
    if (!bytes.empty()) {
      EXPECT_EQ(bytes[0], 0x5A);
    }
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

// A framework window's native view, opened with a style code, in front of
// every other window.
class FrontView final : public WindowView {
 public:
  FrontView(int32_t styleCode, bool visible) {
    const RECT r{10, 10, 110, 60};
    EXPECT_TRUE(Open(u"view", styleCode, r, nullptr, false));
    // The view moves to the top of the window order without taking the focus. A hidden one is
    // moved too, so the test of a hidden view in front really has it in front.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : 0));
  }
  uintptr_t handle() const { return reinterpret_cast<uintptr_t>(Handle()); }
};

std::string MainWindowReply(uintptr_t window) { return "MWND|" + std::to_string(window); }

// Every row puts a second view before the document window. If the search accepts it, its handle is
// the answer, and otherwise the search must go on to the document behind it. The view closes at
// the end of its row, so the rows do not affect each other.
TEST_F(DebugAgentTest, MainWindowIsTheFrontmostVisibleViewOfAnApplicationKind) {
  FrontView document(0, true);
  struct Row {
    const char* why;
    int32_t styleCode;
    bool visible;
    bool taken;  // else the document window behind it is
  } rows[] = {
      {"a visible document window in front", 0, true, true},
      {"a dialog-like code other than 1", 2, true, true},
      {"hidden", 0, false, false},
      {"style code 1", 1, true, false},
      {"style code 9", 9, true, false},
  };
  DebugHost host;
  std::string reply;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    FrontView front(row.styleCode, row.visible);
    const uintptr_t expected = row.taken ? front.handle() : document.handle();
    EXPECT_EQ(DebugHost::MainWindowFind(), expected);
    // The search and the debugger's command must agree. The reply gives the handle in decimal,
    // with 0 when there is no main window.
    ASSERT_TRUE(host.ExtraCommand("0|MAINWINDOW", &reply));
    EXPECT_EQ(reply, MainWindowReply(expected));
  }
  ShowWindow(reinterpret_cast<HWND>(document.handle()), SW_HIDE);
  EXPECT_EQ(DebugHost::MainWindowFind(), 0u) << "only hidden views: none";
  ASSERT_TRUE(host.ExtraCommand("0|MAINWINDOW", &reply));
  EXPECT_EQ(reply, "MWND|0");
  EXPECT_FALSE(host.ExtraCommand("0|TOFRONT|12x", &reply)) << "no reply, nothing done";
  EXPECT_FALSE(host.ExtraCommand("0|RD32|00000000", &reply)) << "not a host command";
}

TEST_F(DebugAgentTest, InMdiFrameModeTheFrameIsTheMainWindow) {
  FrontView document(0, true);
  // Hidden and no view: the mode alone decides.
  HWND frame = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  MdiFrameMode = 1;
  MdiFrameWindow = frame;
  EXPECT_EQ(DebugHost::MainWindowFind(), reinterpret_cast<uintptr_t>(frame));
  // The mode and the handle are cleared before the frame is destroyed, so the search goes back to
  // the views and no later test sees a dead window.
  MdiFrameMode = 0;
  MdiFrameWindow = nullptr;
  EXPECT_EQ(DebugHost::MainWindowFind(), document.handle());
  DestroyWindow(frame);
}

// The search runs while a message box is up (from the box's own message
// loop): the box is visible and in front, but no view.
struct BoxCheck {
  uintptr_t expected = 0;
  // Starts as all ones, because 0 is a real answer in the case without a view. A search that never
  // ran cannot pass for one that found nothing.
  uintptr_t found = ~uintptr_t(0);
  bool boxSeen = false;
  int ticks = 0;
};
BoxCheck g_box;

// Called from the message loop of the box itself, every 10 ms, until the box is visible. After 200
// ticks, about two seconds, it gives up and leaves boxSeen false. #32770 is the window class of
// Windows dialogs and message boxes.
void CALLBACK BoxTimer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(L"#32770", L"box caption");
  const bool ready = box && IsWindowVisible(box);
  if (!ready && ++g_box.ticks < 200) return;
  KillTimer(nullptr, id);
  if (ready) {
    // Raises the box above the document window, so the search meets it first and has to pass over
    // it.
    SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    g_box.boxSeen = true;
    g_box.found = DebugHost::MainWindowFind();
  }
  // Posted, not sent, so the box handles its OK after this callback has returned. Without it
  // MessageBoxW would never return to the test.
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(DebugAgentTest, AMessageBoxIsNeverTheMainWindow) {
  for (bool withView : {true, false}) {
    SCOPED_TRACE(withView ? "a document window behind the box" : "the box alone");
    std::unique_ptr<FrontView> document;
    if (withView) document = std::make_unique<FrontView>(0, true);
    g_box = BoxCheck{};
    g_box.expected = document ? document->handle() : 0;
    // A timer without a window gets its id from the system, and the callback receives that id to
    // stop the timer. It must be started first, because MessageBoxW blocks until the box is
    // closed.
    ASSERT_NE(SetTimer(nullptr, 0, 10, &BoxTimer), 0u);
    MessageBoxW(nullptr, L"box text", L"box caption", MB_OK);
    ASSERT_TRUE(g_box.boxSeen) << "the message box never showed";
    EXPECT_EQ(g_box.found, g_box.expected);
  }
}

// The agent holds on to objects and texts it has told the debugger about, and the exit cleanup has
// to let them go. The counts go from 1 to 2 when a reference is added and back to 1 after the
// cleanup.
TEST_F(DebugAgentTest, RetainedReferencesGoWhenTheProcessEnds) {
  RuntimeObject* object = NewObject(&g_plainClass);
  TextRecord* text = NewText("kept");
  // The second round: the list's node went with the first run and a new
  // stop's references need one again.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The list takes its own reference to an object, while for a text it takes over the one passed
    // in, hence the TextRetain two lines below. A null object is accepted and changes no count.
    DebugRetainedObjectAdd(object);
    DebugRetainedObjectAdd(nullptr);
    DebugRetainedTextAdd(TextRetain(text));
    ASSERT_EQ(object->count, 2);
    ASSERT_EQ(text->count, 2);
    ExitCleanupRun();  // what the end of the application's code and the detach run
    EXPECT_EQ(object->count, 1);
    EXPECT_EQ(text->count, 1);
    EXPECT_EQ(DebugAgent().retainedObjects.capacity(), 0u) << "the storage is freed too";
    EXPECT_TRUE(DebugAgent().retainedTexts.empty());
  }
  ObjectRelease(object);
  TextRelease(text);
}

TEST_F(DebugAgentTest, NoDebuggerListeningPromptsRetriesThenEndsTheProgram) {
  // The time is simulated and moves only when it is read, 500 ms at a time. Together with a sleep
  // that does nothing, the waiting for a connection passes without real delay.
  static uint32_t clock = 0;
  static std::vector<uint32_t> exits;
  exits.clear();
  DebugAgentSeams seams;
  seams.milliseconds = [] { return clock += 500; };  // 30 ticks a reading
  seams.sleep = [](uint32_t) {};
  // Records the exit code and returns, so the test process survives and can check the state in
  // which the agent leaves the program.
  seams.exitProcess = [](uint32_t code) { exits.push_back(code); };
  DebugAgentSeamsSet(seams);
  // A port nobody listens on.
  uint16_t port = 0;
  {
    // The peer takes a free port and gives it up again at the end of the block. Connecting to it
    // afterwards finds no listener.
    DebugPeer gone(DebugPeer::Kind::tcp);
    port = gone.port;
  }
  PeerChannelPortSet(port);
  StringRecord* address = StringRecordAllocate(9);
  std::memcpy(StringBytes(address), "127.0.0.1", 9);
  DebugSetAddress(&address);
  // The test gives up its own reference at once, so the agent has to hold the address by itself
  // from here on.
  StringRelease(address);
  DebugHostInstall();
  g_host.promptAnswer = true;  // Retry once, then give up
  DebugBreakNow();
  EXPECT_EQ(g_host.prompts, 2);
  EXPECT_EQ(exits, std::vector<uint32_t>{1});
  EXPECT_EQ(DebugAgent().enabled, 0) << "the program runs on without a debugger";
  EXPECT_EQ(DebugAgent().endpoint, nullptr);
}

// ---- A session with the scripted peer ------------------------------------------------

class DebugSessionTest : public DebugAgentTest,
                         public ::testing::WithParamInterface<DebugPeer::Kind> {};

// A whole session over each transport. The peer thread answers stop number n with script entry n,
// while this thread runs f three times, fails a check and raises an exception. That makes ten
// stops: the first break, seven in the code, the check and the exception.
TEST_P(DebugSessionTest, BreakpointsStepsFailedChecksAndExceptions) {
  HandCode code;
  g_code = &code;
  DebugPeer peer(GetParam());
  ASSERT_TRUE(peer.ready());
  if (GetParam() == DebugPeer::Kind::tcp) {
    PeerChannelPortSet(peer.port);
    StringRecord* address = StringRecordAllocate(9);
    std::memcpy(StringBytes(address), "127.0.0.1", 9);
    DebugSetAddress(&address);
    StringRelease(address);
  } else {
    // No address is set for the pipe, because the default address is what selects the named local
    // endpoint.
    PeerChannelLocalNameSet(peer.name.c_str());  // the default address: the named endpoint
  }
  DebugHostInstall();

  // Set during the first stop and cleared at the fourth. It causes only the first stop in the
  // code, at 35 in the first run, and the others there come from steps.
  const std::string bp = "BPSET|" + BytesToHex(&kG1, 4);
  // What the peer sends at each stop, in order.
  const std::vector<std::vector<std::string>> script = {
      // Malformed and unknown messages are refused and the session goes on
      // (the breakpoint past the code as a failed check the peer hears);
      // the resume comes last, as the last message of a delivery decides.
      {"", "\x01\xFE", "||||", "quit", "QUITX", "RD32|ZZ", "MAINWINDOW", "BPSET|FFFFFFFF",
       bp, "RESUME"},
      {"STEPOVER|00000000"},                     // at g1 (breakpoint)
      {"STEPOUT|00000000"},                      // at g2
      {"BPCLEAR|" + BytesToHex(&kG1, 4), "STEPIN|00000000"},  // at f2
      {"STEPOVER|00000000"},                     // at f1 of the second call
      {"STEPIN|00000000"},                     // at f2: over g, not into it
      {"STEPIN|00000000"},                     // at f1 of the third call
      {"EXCBREAK|01", "RESUME"},                 // at g1: break on exceptions from now on
      {"RESUME"},                                // the failed check
      {"RESUME"},                                // the exception
  };
  // Filled by the peer's thread and read by this one only after the join.
  std::vector<int64_t> stops;
  std::vector<std::string> heard;
  std::thread debugger([&] {
    if (!peer.Accept()) return;
    size_t next = 0;
    std::string m;
    while (peer.Receive(&m)) {
      heard.push_back(m);
      const std::string command = MessageCommandField(m);
      // Replies and notices such as MWND and FC are noted but are not stops. Answering them would
      // use up a script entry too early.
      if (command != "PAUSE" && command != "EXCBREAK") continue;
      // The program's thread is waiting in the stop now, so its frame record does not change until
      // the answer goes out.
      const DebugAgentState& agent = DebugAgent();
      stops.push_back(int64_t(agent.frameRecord.returnAddress) - 5 -
                      int64_t(reinterpret_cast<uintptr_t>(code.base())));
      // Further stops beyond the script are resumed, so that an unexpected one makes the counts
      // wrong instead of leaving the program waiting.
      peer.Send(next < script.size() ? script[next++] : std::vector<std::string>{"RESUME"});
    }
  });

  DebugBreakNow();  // connects, and stops outside the generated code
  code.RunF();
  code.RunF();
  code.RunF();
  RT_CHECK_FAILED("probe");
  RuntimeObject* exception = NewObject(&InvalidArgumentExceptionClass);
  // Setting the hook returns the one before it. Setting the same hook again therefore checks what
  // was installed and changes nothing.
  EXPECT_EQ(ExceptionHookSet(&DebugExceptionHook), &DebugExceptionHook) << "installed at start";
  ExceptionDispatch(exception);  // unhandled here; the hook stops first
  // Read before the reset, which takes the endpoint and its counter away.
  const uint64_t counter = DebugAgent().endpoint ? DebugAgent().endpoint->sequenceCounter : 0;
  // This has to come before the join. The peer's loop ends only when the channel closes, so
  // joining first would wait forever.
  DebugAgentReset();  // the endpoint goes, the peer sees the end
  debugger.join();
  g_code = nullptr;

  std::string all;
  for (const std::string& m : heard) all += m + " ";
  ASSERT_EQ(stops.size(), script.size()) << all;
  // Leaves out the first stop, made by DebugBreakNow outside the code, and the last two, the
  // failed check and the exception.
  const std::vector<int64_t> inCode(stops.begin() + 1, stops.begin() + 8);
  EXPECT_EQ(inCode, (std::vector<int64_t>{kG1, kG2, kF2, kF1, kF2, kF1, kG1}));
  // Ten stops were each left by one resume or step. Breakpoint commands and the refused messages
  // of the first stop do not move the counter.
  EXPECT_EQ(counter, 10u) << "one step per resume or step";
  // Steps give no notice. The four are the first stop, the stop at g1 in the third run, the failed
  // check and the exception.
  EXPECT_EQ(g_host.resumes, 4) << "the resume notice on each RESUME";
  std::string failedCheck, exceptionEvent;
  // The last match is kept, so failedCheck is the probe and not the refused breakpoint of the
  // first stop, which is also an FC message.
  for (const std::string& m : heard) {
    if (MessageCommandField(m) == "FC") failedCheck = m;
    if (MessageCommandField(m) == "EXCBREAK") exceptionEvent = m;
  }
  // Eight stops were resumed or stepped from before the probe, so its message is numbered 8 and
  // the exception after it 9. The hexadecimal bytes looked for below spell "probe".
  EXPECT_EQ(failedCheck.rfind("8|FC|", 0), 0u) << failedCheck;
  EXPECT_EQ(heard[1].rfind("0|MWND|", 0), 0u) << "the host's own command: " << heard[1];
  EXPECT_EQ(heard[2].rfind("0|FC|", 0), 0u) << "the refused breakpoint: " << heard[2];
  EXPECT_NE(failedCheck.find("|00000600:70726F6265|"), std::string::npos) << failedCheck;
  EXPECT_EQ(MessageArgumentField(exceptionEvent, 0), "InvalidArgumentException");
  EXPECT_EQ(MessageFieldAt(exceptionEvent, 0), "9");
}

INSTANTIATE_TEST_SUITE_P(Transports, DebugSessionTest,
                         ::testing::Values(DebugPeer::Kind::tcp, DebugPeer::Kind::pipe),
                         [](const ::testing::TestParamInfo<DebugPeer::Kind>& info) {
                           return info.param == DebugPeer::Kind::tcp ? "tcp" : "pipe";
                         });

// ---- The end of a session ends the program ---------------------------------------------

// Runs in the child process only: connects and stops until the parent's
// peer ends the session. Returning from the stop is a failure (exit 7).
TEST(DebugAgentChild, StopsUntilTheSessionEnds) {
  const char* port = std::getenv("RTL_DEBUG_CHILD_PORT");
  const char* pipe = std::getenv("RTL_DEBUG_CHILD_PIPE");
  // In an ordinary run of all the tests neither variable is set and this test is skipped. Only the
  // parent test sets one of them, just for the child it starts.
  if (!port && !pipe) GTEST_SKIP() << "run by SessionEndsTheProgramWithExitCode1";
  DebugHostFactorySet([]() -> DebugHost* { return new TestHost; });
  if (port) {
    PeerChannelPortSet(uint16_t(std::atoi(port)));
    StringRecord* address = StringRecordAllocate(9);
    std::memcpy(StringBytes(address), "127.0.0.1", 9);
    DebugSetAddress(&address);
    StringRelease(address);
  } else {
    PeerChannelLocalNameSet(pipe);  // a server in another process, same user
  }
  DebugHostInstall();
  DebugBreakNow();
  // Reached only if the stop returns. Exit code 7 then tells the parent that the program ran on,
  // where it expects 1.
  ExitProcess(7);
}

// The end of a session ends the whole process, so it is tried in a child: this same program,
// started with a filter for the one test above. The parent plays the debugger, waits for the first
// stop and then ends the session in the row's way.
TEST(DebugAgentEnd, SessionEndsTheProgramWithExitCode1) {
  struct Row {
    const char* why;
    bool quit;  // else the peer just goes away
    bool reset;
    DebugPeer::Kind kind;
  } rows[] = {
      {"the quit command", true, false, DebugPeer::Kind::tcp},
      {"the peer closes the channel", false, false, DebugPeer::Kind::tcp},
      {"the connection is reset", false, true, DebugPeer::Kind::tcp},
      {"the quit command over the named pipe", true, false, DebugPeer::Kind::pipe},
      {"the pipe's server goes away", false, false, DebugPeer::Kind::pipe},
  };
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugPeer peer(row.kind);
    ASSERT_TRUE(peer.ready());
    const wchar_t* variable =
        row.kind == DebugPeer::Kind::tcp ? L"RTL_DEBUG_CHILD_PORT" : L"RTL_DEBUG_CHILD_PIPE";
    // The child inherits the environment as it is when it is created, so the variable is set just
    // before that. It is removed right after, because a port left over would win over the pipe
    // name in the later rows.
    SetEnvironmentVariableW(variable, row.kind == DebugPeer::Kind::tcp
                                          ? std::to_wstring(peer.port).c_str()
                                          : std::wstring(peer.name.begin(), peer.name.end()).c_str());
    // The path is in quotes because it may contain spaces. The string is a writable one because
    // CreateProcessW may change the command line in place.
    std::wstring command = std::wstring(L"\"") + exe +
                           L"\" --gtest_filter=DebugAgentChild.StopsUntilTheSessionEnds";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
    SetEnvironmentVariableW(variable, nullptr);
    ASSERT_TRUE(peer.Accept());
    std::string m;
    ASSERT_TRUE(peer.Receive(&m));
    // The child is known to be waiting in its stop once this message is here, so the session ends
    // in the middle of a stop and not during the connection.
    EXPECT_EQ(m, "0|PAUSE");
    if (row.quit)
      peer.Send({"QUIT"});
    else
      peer.Close(row.reset);
    // Bounds the wait to 20 seconds, so a child that stays in its stop fails the row instead of
    // hanging the run.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 1u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

}  // namespace
