// Log messages reach the development environment as value events while the
// debugger's channel is connected, and only then.
#include <windows.h>

#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/agent/debugger_install.h"
#include "files/logs/system_log.h"
#include "tests/debugger/transportless_endpoint.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Kept at file scope because the endpoint belongs to the agent and the test holds no pointer to
// it; SetUp empties it, so each test compares only its own frames, in sending order.
std::vector<std::string> g_sent;
class RecordingEndpoint final : public TransportlessEndpoint {
 protected:
  void Sent(std::string framed) noexcept override { g_sent.push_back(std::move(framed)); }
};

std::vector<std::u16string> g_output;
void KeepOutput(const char16_t* text) { g_output.push_back(text); }

class DebugLogEventsTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    DebugAgentReset();
    DebuggerInstall();
    g_sent.clear();
    g_output.clear();
    EventLogPlatform platform{};
    platform.debugOutput = &KeepOutput;
    // The previous platform is kept for TearDown to put back; otherwise KeepOutput would stay
    // installed for whatever runs next.
    saved_ = EventLogPlatformSet(platform);
    DebugAgentState& agent = DebugAgent();
    agent.enabled = 1;
    agent.endpoint = new RecordingEndpoint;
    agent.endpoint->owner = &agent.listener;
  }
  void TearDown() override {
    EventLogPlatformSet(saved_);
    DebugAgentReset();
    LeakCheckedTest::TearDown();
  }
  EventLogPlatform saved_{};
};

TEST_F(DebugLogEventsTest, ValueEventOnlyWhileConnected) {
  Str message("ab", Encoding::UTF8);
  // The flag is set by hand, so no transport is involved: the same write is made in both states
  // and only this value differs.
  DebugAgent().listener.connected = 0;
  DebugLogWrite(message.h());
  EXPECT_TRUE(g_sent.empty()) << "not connected: nothing sent";
  EXPECT_EQ(g_output.size(), 1u) << "the debugger output still gets it";

  DebugAgent().listener.connected = 1;
  DebugLogWrite(message.h());
  // The frame carries its numbers in hex: 000003EF is 1007, and 6162 is the two bytes of "ab". The
  // newline ends the frame.
  EXPECT_EQ(g_sent, (std::vector<std::string>{"0|VALUEEV|000003EF|08000100:6162\n"}))
      << "level 1007 and the text";
  EXPECT_EQ(message.count(), 1) << "the event took its own reference";
  DebugAgent().listener.connected = 0;
}

}  // namespace
