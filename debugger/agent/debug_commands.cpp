// The command dispatcher: the steering commands, obeyed whatever sequence
// number they carry; the data commands, obeyed only with the current one;
// and the host path for stale data commands and names that are no command.
#include <algorithm>
#include <cstring>

#include "core/base/check.h"
#include "core/threads/thread.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/commands/data_commands.h"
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
    // Data commands answer only for the stop they were asked in.
    if (DebugSequenceIsCurrent(message)) {
      const Command data = CommandOf(name, DebugProtocol::kCommandCount);
      if ((data >= Command::GetArray && data <= Command::CallGlobal) ||
          data == Command::GetValueTyped) {
        DebugGetterCommandRun(data, message);
        return 0;
      }
      if (data != Command::Count) {
        DebugInspectionCommandRun(data, message);
        return 0;
      }
    }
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
  DebugStepModeSet(agent, mode);
  if (agent.endpoint) ++agent.endpoint->sequenceCounter;
  auto* thread = reinterpret_cast<RuntimeThread*>(uintptr_t(HexToUInt32(MessageArgumentField(message, 0))));
  if (!thread) thread = CurrentThreadGet();
  agent.savedStackPosition = 0;
  // The record is the debugger's word: a pointer that is no live thread's
  // record is never asked anything; the step then stops at the next
  // statement of the running thread rather than never.
  if (MainThreadGet() && !ThreadListContains(thread)) {
    RT_CHECK_FAILED("Step on a record that is no live thread");
    DebugStepModeSet(agent, kStepInto);
    agent.targetThread = CurrentThreadGet();
    return;
  }
  agent.targetThread = thread;
  if (mode == kStepInto) return;
  agent.savedStackPosition = int32_t(thread == MainThreadGet() ? agent.frameRecord.framePosition
                                                               : thread->LatestFrame().framePosition);
}

void DebugResume() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (agent.endpoint) ++agent.endpoint->sequenceCounter;
  if (agent.host) agent.host->ResumeNotify();
  DebugStepModeSet(agent, kStepRun);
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
  uint8_t& byte = agent.bitmap[k >> 5];
  const bool wasSet = (byte & bit) != 0;
  if (set && !wasSet) {
    byte |= bit;
    ++agent.breakpointCount;
  } else if (!set && wasSet) {
    byte &= uint8_t(~bit);
    if (agent.breakpointCount) --agent.breakpointCount;
  }
  DebugHookArmedUpdate(agent);
}
