// The dispatcher: steering commands whatever the sequence number, data
// commands only with the current one, and the host path for the rest.
#include <cstdint>
#include <string>

#include "core/threads/thread.h"
#include "tests/debugger/commands/command_session.h"

namespace {

using Dispatch = CommandSessionTest;

// Rows are independent: the counter stands at 5 before each message, so "5|" is current, and "4|",
// "1|" and "0|" are stale. The rows compare both the replies and the result byte, where 1 means
// the program runs on and 0 means it stays stopped.
TEST_F(Dispatch, SequenceRuleDecidesWhichCommandsAreObeyed) {
  static const uint32_t word = 0x12345678;
  const std::string read = "RD32|" + P(&word);
  const std::string readReply = "I32RD|" + P(&word) + "|12345678";
  endpoint_->sequenceCounter = 5;
  struct Row {
    const char* why;
    std::string message;
    std::vector<std::string> replies;
    uint8_t result;
  } rows[] = {
      {"a data command with the current number", "5|" + read, {readReply}, 0},
      {"a data command from an earlier stop", "4|" + read, {}, 0},
      {"a sequence field that is no number", "x|" + read, {}, 0},
      {"a sequence number past 64 bits", "99999999999999999999|" + read, {}, 0},
      {"a steering command is obeyed when stale", "0|DAT", {"DAT|00000000"}, 0},
      {"a step with a stale number runs on", "1|STEPOVER|00000000", {}, 1},
      {"a pause runs on", "x|PAUSE", {}, 1},
      {"letter case differs: no command", "5|rd32|" + P(&word), {}, 0},
      {"an empty command field", "5||" + P(&word), {}, 0},
      {"a stale data command still reaches the host", "1|MAINWINDOW", {"MWND|0"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // No row expects 9, so a result that was never written fails the comparison below.
    uint8_t result = 9;
    EXPECT_EQ(RunRaw(row.message, &result), row.replies);
    EXPECT_EQ(result, row.result);
    // Without this reset the rows after the step would meet a higher counter, and their "5|" would
    // be stale for the wrong reason.
    endpoint_->sequenceCounter = 5;  // steps count one up
    DebugAgent().stepMode = kStepRun;
  }
}

TEST_F(Dispatch, AReadWithTheCounterOfAFinishedStopGetsNoReply) {
  static const uint32_t word = 7;
  // The message is built once, with the counter from before the resume, and sent twice unchanged:
  // first it is current, then stale.
  const std::string message = std::to_string(endpoint_->sequenceCounter) + "|RD32|" + P(&word);
  EXPECT_EQ(RunRaw(message).size(), 1u);
  uint8_t result = 0;
  RunRaw("0|RESUME", &result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(RunRaw(message).empty()) << "the counter moved on with the resume";
  EXPECT_EQ(Run("RD32|" + P(&word)).size(), 1u) << "the new counter is answered";
}

TEST_F(Dispatch, AStepOnARecordThatIsNoThreadStopsAtTheNextStatement) {
  // This is readable memory of zeros, so the record must be turned down for not being a thread
  // rather than for an unreadable address.
  static uint32_t notAThread[16] = {};
  ExpectChecks(1);
  uint8_t result = 0;
  RunRaw("0|STEPOVER|" + P(notAThread), &result);
  EXPECT_EQ(result, 1);
  DebugAgentState& agent = DebugAgent();
  EXPECT_EQ(agent.stepMode, kStepInto);
  EXPECT_EQ(agent.targetThread, CurrentThreadGet()) << "the record was never used";

  // The same path with a real record is the contrast: here the requested step and the requested
  // thread are both taken.
  RunRaw("0|STEPOUT|" + P(MainThreadGet()), &result);
  EXPECT_EQ(agent.stepMode, kStepOut) << "the main thread's record is a thread";
  EXPECT_EQ(agent.targetThread, MainThreadGet());
}

}  // namespace
