// The command dispatcher: the steering commands, obeyed whatever sequence
// number they carry, and the host path for everything else.
#include <algorithm>
#include <cstring>

#include "core/base/check.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/protocol/debug_protocol.h"

namespace {

using DebugProtocol::Command;

// The command of `name`, or Count when it names none of the first `limit`.
Command CommandOf(const std::string& name, int limit) {
  for (int i = 0; i < limit; ++i)
    if (name == DebugProtocol::kCommandNames[i]) return Command(i);
  return Command::Count;
}

void WatchSet(const std::string& message, bool watch) {
  DebugAgentState& agent = DebugAgent();
  auto* object = reinterpret_cast<RuntimeObject*>(uintptr_t(HexToUInt32(MessageArgumentField(message, 0))));
  if (!object) return;
  auto at = std::find(agent.watched.begin(), agent.watched.end(), object);
  if (watch && at == agent.watched.end()) agent.watched.push_back(object);
  if (!watch && at != agent.watched.end()) agent.watched.erase(at);
}

// Runs a steering command; 1 when the program may run on.
uint8_t RunSteering(Command command, const std::string& message) {
  DebugAgentState& agent = DebugAgent();
  switch (command) {
    case Command::Quit:
      DebugQuit();
      return 1;  // only a test's exit comes back here: do not stay stopped
    case Command::Resume:
      DebugResume();
      return 1;
    case Command::BreakpointSet:
      BreakpointSet(message, true);
      return 0;
    case Command::BreakpointClear:
      BreakpointSet(message, false);
      return 0;
    case Command::DataAddress: {
      DebugMessage reply = DebugProtocol::CommandName(command);
      MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(agent.dataAddress)));
      DebugSend(reply);
      return 0;
    }
    case Command::SystemNumber: {
      DebugMessage reply = DebugProtocol::CommandName(command);
      MessageAppendHexInt32(reply, agent.host ? agent.host->SystemNumber() : 0);
      DebugSend(reply);
      return 0;
    }
    case Command::Watch:
    case Command::Unwatch:
      WatchSet(message, command == Command::Watch);
      return 0;
    case Command::ExceptionBreakSet:
      agent.exceptionBreakRequested = agent.exceptionBreakActive =
          HexToUInt8(MessageArgumentField(message, 0));
      return 0;
    case Command::StepInto:
      DebugStep(kStepInto, message);
      return 1;
    case Command::StepOver:
      DebugStep(kStepOver, message);
      return 1;
    case Command::StepOut:
      DebugStep(kStepOut, message);
      return 1;
    case Command::Pause:
      DebugPause();
      return 1;
    default:
      return 0;
  }
}

}  // namespace

uint8_t DebugCommandDispatch(const std::string& message) noexcept {
  try {
    const std::string name = MessageCommandField(message);
    const Command steering = CommandOf(name, DebugProtocol::kSteeringCommandCount);
    if (steering != Command::Count) return RunSteering(steering, message);
    // The data commands (current sequence number only) have no handlers in
    // this agent yet: like stale ones and unknown names, they take the host
    // path, which answers only the host's own commands.
    DebugAgentState& agent = DebugAgent();
    std::string reply;
    if (agent.host && agent.host->ExtraCommand(message, &reply)) DebugSend(reply);
  } catch (...) {
    RT_CHECK_FAILED("Out of memory serving a debugger command");
  }
  return 0;
}

void DebugStep(StepMode mode, const std::string& message) noexcept {
  DebugAgentState& agent = DebugAgent();
  agent.stepMode = mode;
  if (agent.endpoint) ++agent.endpoint->sequenceCounter;
  auto* thread = reinterpret_cast<RuntimeThread*>(uintptr_t(HexToUInt32(MessageArgumentField(message, 0))));
  if (!thread) thread = CurrentThreadGet();
  agent.targetThread = thread;
  agent.savedStackPosition = 0;
  if (mode == kStepInto) return;
  if (thread == MainThreadGet() || thread == CurrentThreadGet()) {
    agent.savedStackPosition = int32_t(thread == MainThreadGet() ? agent.frameRecord.framePosition
                                                                 : thread->LatestFrame().framePosition);
    return;
  }
  if (!MainThreadGet()) {
    agent.stepMode = kStepInto;
    return;
  }
  // Another thread's record, as the peer named it: read it without trusting it.
  const uintptr_t field = reinterpret_cast<uintptr_t>(thread) +
                          (reinterpret_cast<uintptr_t>(&MainThreadGet()->LatestFrame()) -
                           reinterpret_cast<uintptr_t>(MainThreadGet()));
  std::vector<uint8_t> bytes =
      agent.host ? agent.host->GuardedRead(field, sizeof(FrameRecord)) : std::vector<uint8_t>();
  if (bytes.size() != sizeof(FrameRecord)) {
    RT_CHECK_FAILED("Step on a thread record that cannot be read");
    agent.stepMode = kStepInto;  // stop at the next statement rather than never
    return;
  }
  FrameRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  agent.savedStackPosition = int32_t(record.framePosition);
}

void DebugResume() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (agent.endpoint) ++agent.endpoint->sequenceCounter;
  if (agent.host) agent.host->ResumeNotify();
  agent.stepMode = kStepRun;
  agent.breakRequested = 0;
}

void BreakpointSet(const std::string& message, bool set) noexcept {
  DebugAgentState& agent = DebugAgent();
  const uint32_t k = HexToUInt32(MessageArgumentField(message, 0));
  if (k >= agent.codeSize || agent.bitmap.size() * 32 < agent.codeSize) {
    RT_CHECK_FAILED("Breakpoint outside the generated code");
    return;
  }
  const uint8_t bit = uint8_t(1u << ((k >> 2) & 7));
  if (set)
    agent.bitmap[k >> 5] |= bit;
  else
    agent.bitmap[k >> 5] &= uint8_t(~bit);
}
