// The yield point with an injected clock, key state and debugger state, and
// the debugger stand-ins it calls.
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/startup.h"
#include "core/threads/yield_point.h"
#include "debugger/agent/debug_agent.h"
#include "tests/support/harness.h"

namespace {

std::vector<std::string> g_calls;
uint32_t g_now = 0;           // milliseconds
uint32_t g_advance = 0;       // the clock moves this far while the yield runs
bool g_keyDown = false;

class RecordingConnection final : public DebugConnection {
 public:
  void Poll() noexcept override { g_calls.push_back("poll"); }
  void Send(const char* bytes, uint32_t size) noexcept override { sent.assign(bytes, size); }
  std::string sent;
};

class RecordingHost final : public DebugHost {
 public:
  void Interrupt() noexcept override { g_calls.push_back("pause"); }
  void StopUntilResumed() noexcept override { g_calls.push_back("break"); }
};

class YieldPointTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    StartupInitialise();
    YieldPointSeams seams;
    seams.milliseconds = [] { return g_now; };
    seams.cancelKeyDown = [] { return g_keyDown; };
    seams.yield = [] {
      g_calls.push_back("yield");
      g_now += g_advance;
    };
    old_ = YieldPointSeamsSet(seams);
    saved_ = DebugAgent();
    g_calls.clear();
    g_advance = 0;
    g_keyDown = false;
  }
  void TearDown() override {
    YieldPointSeamsSet(old_);
    DebugAgent() = saved_;
    LeakCheckedTest::TearDown();
  }
  YieldPointSeams old_;
  DebugAgentState saved_{};
  RecordingConnection connection_;
  RecordingHost host_;
};

TEST_F(YieldPointTest, EachPassDoesItsWorkInOrder) {
  using Calls = std::vector<std::string>;
  struct Row {
    const char* why;
    bool enabled, breakRequested, hasConnection, keyDown;
    Calls expected;
  } rows[] = {
      {"disabled: only the yield, Ctrl-Break ignored", false, true, true, true, {"yield"}},
      {"enabled, nothing to serve", true, false, false, false, {"yield"}},
      {"a requested break wins over the poll", true, true, true, false, {"yield", "break"}},
      {"break without a connection", true, true, false, false, {"yield", "break"}},
      {"the connection is polled", true, false, true, false, {"yield", "poll"}},
      {"Ctrl-Break after the poll", true, false, true, true, {"yield", "poll", "pause"}},
      {"Ctrl-Break after a break", true, true, false, true, {"yield", "break", "pause"}},
      {"Ctrl-Break alone", true, false, false, true, {"yield", "pause"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugAgentState& agent = DebugAgent();
    agent = {};
    agent.enabled = row.enabled;
    agent.breakRequested = row.breakRequested;
    agent.connection = row.hasConnection ? &connection_ : nullptr;
    agent.host = &host_;
    g_keyDown = row.keyDown;
    g_calls.clear();
    g_now += 1000;  // a new tick
    YieldPoint();
    EXPECT_EQ(g_calls, row.expected);
    if (row.enabled && row.breakRequested) {
      EXPECT_EQ(agent.breakRequested, 0) << "served";
    }
    if (row.enabled && row.keyDown) {
      EXPECT_EQ(agent.stepMode, 1);
    }
  }
}

TEST_F(YieldPointTest, YieldsAtMostOncePerTick) {
  struct Row {
    const char* why;
    uint32_t first, second;  // milliseconds of two passes
    uint32_t advance;        // time spent in the first pass's yield
    size_t yields;
  } rows[] = {
      {"the same millisecond", 5000, 5000, 0, 1},
      {"16 ms later is still the same tick (0.06 ticks per ms)", 5000, 5016, 0, 1},
      {"17 ms later is the next tick", 5000, 5017, 0, 2},
      {"the time spent yielding is stamped: the clock ran on into the second pass's tick", 5000,
       5100, 100, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugAgent() = {};
    YieldPointLastTickSet(0);
    g_calls.clear();
    g_now = row.first;
    g_advance = row.advance;
    YieldPoint();
    EXPECT_EQ(YieldPointLastTick(), uint32_t(double(row.first + row.advance) * kTickFactor));
    g_advance = 0;
    g_now = row.second;
    YieldPoint();
    EXPECT_EQ(g_calls.size(), row.yields);
  }
}

TEST_F(YieldPointTest, PauseInterruptsOnlyOnce) {
  DebugAgent() = {};
  DebugAgent().host = &host_;
  DebugPause();
  DebugPause();
  EXPECT_EQ(g_calls, std::vector<std::string>{"pause"});
  EXPECT_EQ(DebugAgent().stepMode, 1);
  EXPECT_EQ(DebugAgent().interrupting, 1);
}

TEST_F(YieldPointTest, BreakNowDoesNothingWhileDisabled) {
  DebugAgent() = {};
  DebugAgent().host = &host_;
  DebugAgent().breakRequested = 1;
  DebugBreakNow();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(DebugAgent().breakRequested, 1);
}

TEST_F(YieldPointTest, ValueEventReleasesItsTextConnectedOrNot) {
  struct Row {
    const char* why;
    bool connected;
    const char* sent;
  } rows[] = {
      {"connected: tag, the number in hex, the text in hex", true, "VALUEEV0000002A6162"},
      {"not connected: nothing sent, the text still released", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DebugAgent() = {};
    DebugAgent().connected = row.connected;
    DebugAgent().connection = &connection_;
    connection_.sent.clear();
    StringRecord* text = StringRecordAllocate(2);
    std::memcpy(StringBytes(text), "ab", 2);
    StringRetainRecord(text);  // keep one to look at the count afterwards
    DebugSendValueEvent(42, text);
    EXPECT_EQ(text->count, 1);
    EXPECT_EQ(connection_.sent, row.sent);
    EXPECT_EQ(DebuggerConnected(), row.connected);
    StringRelease(text);
  }
}

}  // namespace
