#include "debugger/agent/debug_agent.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/startup/exit_cleanup.h"
#include "core/threads/thread_services.h"
#include "core/threads/yield_point.h"
#include "core/timers/tick_clock.h"
#include "debugger/protocol/debug_protocol.h"
#include "debugger/protocol/debug_text_value.h"
#include "values/variants/variant.h"

namespace {

// Ticks of the framework's tick counter between two reconnect prompts.
constexpr uint32_t kConnectPromptTicks = 300;

DebugAgentSeams g_seams;

uint32_t NowTicks() {
  return g_seams.milliseconds ? TicksOfMilliseconds(g_seams.milliseconds()) : TickClockNow();
}

void SleepOne() {
  if (g_seams.sleep)
    g_seams.sleep(1);
  else
    Sleep(1);
}

void ExitWithCode(uint32_t code) {
  if (g_seams.exitProcess)
    g_seams.exitProcess(code);
  else
    ExitProcess(code);
}

void EndpointDestroy(DebugAgentState& agent) {
  if (!agent.endpoint) return;
  PeerEndpoint* endpoint = agent.endpoint;
  agent.endpoint = nullptr;
  endpoint->Close();
  delete endpoint;
}

// A new endpoint for the stored address, connecting. False when none could
// be made.
bool EndpointOpen(DebugAgentState& agent) {
  EndpointDestroy(agent);
  agent.listener.connected = 0;
  agent.endpoint = PeerEndpointCreate(agent.address.empty()
                                          ? std::string_view(DebugProtocol::kDefaultChannelAddress)
                                          : std::string_view(agent.address));
  if (!agent.endpoint) {
    RT_CHECK_FAILED("No endpoint for the debugger's channel");
    return false;
  }
  agent.endpoint->owner = &agent.listener;
  agent.endpoint->Connect();
  return true;
}

// Waits for the connection, asking the host every 300 ticks whether to go
// on; a retry starts a new attempt. False when the program must not stop
// (no endpoint, or the user gave up and a test's exit returned).
bool DebugConnect(DebugAgentState& agent) {
  if (!EndpointOpen(agent)) return false;
  uint32_t start = NowTicks();
  while (!agent.listener.connected) {
    if (NowTicks() - start > kConnectPromptTicks) {
      if (!agent.host || !agent.host->ReconnectPrompt(agent.address)) {
        EndpointDestroy(agent);
        ExitWithCode(1);
        agent.enabled = 0;
        return false;
      }
      if (!EndpointOpen(agent)) return false;
      start = NowTicks();
    }
    SleepOne();
    if (!agent.endpoint) return false;
    agent.endpoint->Poll();
    if (!agent.endpoint) return false;
  }
  return true;
}

bool DebugStart(DebugAgentState& agent) {
  if (!DebugConnect(agent)) {
    // Without a channel the program runs on as if no debugger were asked for.
    agent.enabled = 0;
    return false;
  }
  if (!agent.started) {
    agent.started = 1;
    ObjectFreedHookSet(&DebugObjectFreedHook);
    ExceptionHookSet(&DebugExceptionHook);
    if (agent.host) {
      agent.dataAddress = agent.host->DataAddress();
      agent.codeBase = agent.host->CodeRange(&agent.codeSize);
    }
    try {
      agent.bitmap.assign((size_t(agent.codeSize) + 31) / 32, 0);
    } catch (...) {
      agent.codeSize = 0;  // no breakpoints rather than out-of-range bits
    }
    agent.breakpointCount = 0;
    DebugHookArmedUpdate(agent);
  }
  return true;
}

// Clears the retained lists when the process ends. Made on the first
// retained reference; ended (and made again on a later one) by each run of
// the exit-cleanup list.
class RetainedExitCleanup final : public ExitCleanupNode {
 public:
  // Lives until the exit-cleanup list runs, which may be never in a test
  // program.
  RT_HEAP_ALLOCATED_KEPT
  ~RetainedExitCleanup() override;
};
RetainedExitCleanup* g_retainedExit = nullptr;

RetainedExitCleanup::~RetainedExitCleanup() {
  g_retainedExit = nullptr;
  DebugRetainedObjectsClear();
}

// Without the node (no memory for it) the references still go when the
// program runs on; only a stop that never ends would keep them.
void RetainedExitCleanupEnsure() {
  if (!g_retainedExit) g_retainedExit = new (std::nothrow) RetainedExitCleanup;
}

void ReleaseRetained(DebugAgentState& agent) {
  std::vector<RuntimeObject*> objects;
  objects.swap(agent.retainedObjects);
  for (RuntimeObject* object : objects)
    if (object) ObjectRelease(object);
  std::vector<TextRecord*> texts;
  texts.swap(agent.retainedTexts);
  for (TextRecord* text : texts) TextRelease(text);
  std::vector<uint32_t> values;
  values.swap(agent.retainedValues);
  for (uint32_t value : values) VariantRelease(value);
}

void DebugWaitForResume(DebugAgentState& agent) {
  agent.breakRequested = 0;
  agent.listener.resumed = 0;
  if (!agent.endpoint) {
    RT_CHECK_FAILED("Debugger stop without a channel");
  } else {
    do {
      SleepOne();
      agent.endpoint->Poll();
    } while (!agent.listener.resumed && agent.endpoint);
  }
  DebugRetainedObjectsClear();
}

void SendStopEvent() { DebugSend(DebugProtocol::CommandName(DebugProtocol::Command::Pause)); }

// The statement hook's tests, once something may stop it.
__attribute__((noinline)) void StatementStopTest(DebugAgentState& agent, uintptr_t framePosition,
                                                 uintptr_t returnAddress) {
  const FrameRecord frame{framePosition, returnAddress};
  agent.guard = 1;
  const int32_t position = int32_t(frame.framePosition);
  bool stop = agent.stepMode == kStepInto ||
              (agent.stepMode == kStepOver && position >= agent.savedStackPosition) ||
              (agent.stepMode == kStepOut && position > agent.savedStackPosition);
  if (stop && CurrentThreadGet() != agent.targetThread) stop = false;
  // The 5-byte call that brought us here starts the statement.
  const uintptr_t k = frame.returnAddress - 5 - reinterpret_cast<uintptr_t>(agent.codeBase);
  if (!stop && k < agent.codeSize && BreakpointBit(agent, uint32_t(k))) stop = true;
  if (stop && agent.endpoint) {
    DebugStepModeSet(agent, kStepRun);
    SendStopEvent();
    DebugWaitForResume(agent);
  }
  agent.guard = 0;
}

}  // namespace

namespace {
// In line in the statement hook, where a call to reach the state would cost
// as much as the rest of its work.
__attribute__((always_inline)) inline DebugAgentState& AgentState() noexcept {
  static DebugAgentState state;
  return state;
}
}  // namespace

DebugAgentState& DebugAgent() noexcept { return AgentState(); }

// ---- Listener ---------------------------------------------------------------------------

void DebugListener::MessageReceived(const std::string& text) noexcept {
  // The debugger relies on the last message of a delivery deciding: a
  // resume followed by a read in the same delivery keeps the program
  // stopped.
  resumed = DebugCommandDispatch(text);
}

void DebugListener::ChannelConnected() noexcept { connected = 1; }

void DebugListener::ChannelDisconnected() noexcept {
  connected = 0;
  DebugQuit();
}

void DebugListener::CheckReported(PeerEndpoint& /*endpoint*/, const char* file, int32_t line,
                                  const char* message, const char* extra) noexcept {
  DebugNotifyAndBreak("", file, line, message, extra);
}

// ---- Guard and sending ------------------------------------------------------------------

bool DebugGuardEnter() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (agent.guard) return false;
  agent.guard = 1;
  return true;
}

void DebugGuardLeave(bool taken) noexcept {
  if (taken) DebugAgent().guard = 0;
}

void DebugSend(const std::string& text) noexcept {
  if (PeerEndpoint* endpoint = DebugAgent().endpoint) endpoint->Send(text);
}

void DebugRetainedObjectsClear() noexcept { ReleaseRetained(DebugAgent()); }

void DebugRetainedTextAdd(TextRecord* text) noexcept {
  RetainedExitCleanupEnsure();
  try {
    DebugAgent().retainedTexts.push_back(text);
  } catch (...) {
    TextRelease(text);
  }
}

void DebugRetainedValueAdd(uint32_t value) noexcept {
  RetainedExitCleanupEnsure();
  try {
    DebugAgent().retainedValues.push_back(value);
  } catch (...) {
    VariantRelease(value);
  }
}

bool DebugSequenceIsCurrent(const std::string& message) noexcept {
  const PeerEndpoint* endpoint = DebugAgent().endpoint;
  uint64_t number = 0;
  return MessageSequenceNumber(message, &number) &&
         number == (endpoint ? endpoint->sequenceCounter : 0);
}

RT_ENTRY void DebugRetainedObjectAdd(RuntimeObject* object) noexcept {
  RetainedExitCleanupEnsure();
  if (object && object->count > 0) ObjectRetain(object);
  try {
    DebugAgent().retainedObjects.push_back(object);
  } catch (...) {
    if (object && object->count > 0) ObjectRelease(object);
  }
}

// ---- Entry points -----------------------------------------------------------------------

RT_ENTRY void DebugHostInstall() noexcept {
  DebugAgentState& agent = DebugAgent();
  DebugHost* host = DebugHostMake();
  if (!host) {
    RT_CHECK_FAILED("No debug host");
    return;
  }
  // So that the resume notice may bring this program's window forward.
  AllowSetForegroundWindow(ASFW_ANY);
  delete agent.host;
  agent.host = host;
  agent.getters.clear();
  host->GetterTable(agent.getters);
  agent.enabled = 1;
}

RT_ENTRY void DebugSetAddress(StringRecord** address) noexcept {
  StringRecord* record = address ? *address : nullptr;
  std::string text;
  if (record) {
    const char* bytes = reinterpret_cast<const char*>(StringBytes(record));
    const void* nul = std::memchr(bytes, 0, record->length);
    try {
      text.assign(bytes, nul ? size_t(static_cast<const char*>(nul) - bytes) : record->length);
    } catch (...) {
      RT_CHECK_FAILED("Out of memory storing the debugger's address");
      return;
    }
  }
  DebugAgent().address.swap(text);
}

RT_ENTRY __attribute__((noinline)) void DebugStatementHook() noexcept {
  DebugAgentState& agent = AgentState();
  if (agent.guard) return;  // the agent itself runs compiled code
  // The frame is noted at every statement, stop or not: a step command and
  // the other threads' stacks are read from it. Our own frame holds what
  // CallerFrameGet would report (the generated code's frame and the return
  // address behind its call), read here without the calls.
  const auto* own = static_cast<const uintptr_t*>(__builtin_frame_address(0));
  const FrameRecord frame{own[0], own[1]};
  agent.frameRecord = frame;
  RunningThreadFrameNote(frame);
  if (agent.hookArmed) StatementStopTest(agent, frame.framePosition, frame.returnAddress);
}

RT_ENTRY __attribute__((noinline)) void DebugBreakNow() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (!agent.enabled) return;
  if (!DebugGuardEnter()) return;
  const FrameRecord frame = FrameRecordOf(CallerFrameGet());
  agent.frameRecord = frame;
  ThreadFrameNote(&frame);
  if (!agent.endpoint && !DebugStart(agent)) {
    DebugGuardLeave(true);
    return;
  }
  SendStopEvent();
  DebugWaitForResume(agent);
  DebugGuardLeave(true);
}

RT_ENTRY void DebugPause() noexcept {
  DebugAgentState& agent = DebugAgent();
  DebugStepModeSet(agent, kStepInto);
  agent.savedStackPosition = 0;
  agent.targetThread = MainThreadGet();
  if (agent.breakRequested) return;
  agent.breakRequested = 1;
  if (agent.host) agent.host->Interrupt();
}

RT_ENTRY void DebugExceptionBreakModeSet(int32_t mode) noexcept {
  DebugAgentState& agent = DebugAgent();
  agent.exceptionBreakActive = mode == 0 ? 1 : mode == 1 ? 0 : agent.exceptionBreakRequested;
}

RT_ENTRY void DebugSendValueEvent(int32_t level, StringByValue text) noexcept {
  if (DebugAgent().enabled) {
    try {
      DebugMessage event = DebugProtocol::kValueEventTag;
      MessageAppendHexInt32(event, uint32_t(level));
      StringRetainRecord(text);  // the append takes one; ours goes below
      MessageAppendHexString(event, text);
      DebugSend(event);
    } catch (...) {
    }
  }
  StringRelease(text);
}

RT_ENTRY __attribute__((noinline)) void DebugExceptionHook(RuntimeObject* exception) noexcept {
  DebugAgentState& agent = DebugAgent();
  if (!agent.exceptionBreakActive || !exception) return;
  if (ObjectIsA(exception, &QuitExceptionClass) ||
      ObjectIsA(exception, &ControlFlowExceptionClass))
    return;
  if (!DebugGuardEnter()) return;  // a getter raised while the program is stopped
  const FrameRecord frame = FrameRecordOf(CallerFrameGet());
  agent.frameRecord = frame;
  ThreadFrameNote(&frame);
  RuntimeObject* previousSlot = agent.exceptionSlot;
  agent.exceptionSlot = exception;
  try {
    DebugMessage event = DebugProtocol::CommandName(DebugProtocol::Command::ExceptionBreakSet);
    MessageAppendField(event, exception->cls && exception->cls->name ? exception->cls->name : "");
    MessageAppendHexPointer(event, uint32_t(reinterpret_cast<uintptr_t>(&agent.exceptionSlot)));
    DebugSend(event);
  } catch (...) {
  }
  DebugWaitForResume(agent);
  agent.exceptionSlot = previousSlot;
  DebugGuardLeave(true);
}

RT_ENTRY void DebugObjectFreedHook(RuntimeObject* object) noexcept {
  DebugAgentState& agent = DebugAgent();
  auto at = std::find(agent.watched.begin(), agent.watched.end(), object);
  if (at == agent.watched.end()) return;
  agent.watched.erase(at);
  try {
    DebugMessage event = DebugProtocol::kObjectFreedTag;
    MessageAppendHexPointer(event, uint32_t(reinterpret_cast<uintptr_t>(object)));
    DebugSend(event);
  } catch (...) {
  }
}

RT_ENTRY RtBool DebugNotifyAndBreak(const char* /*empty*/, const char* file, int32_t line,
                                    const char* message, const char* extra) noexcept {
  if (PeerEndpoint* endpoint = DebugAgent().endpoint)
    endpoint->Send(FailedCheckEventMessage(file, line, message, extra));
  DebugBreakNow();
  return 1;
}

RT_ENTRY void DebugQuit() noexcept {
  DebugAgentState& agent = DebugAgent();
  EndpointDestroy(agent);
  if (agent.host) agent.host->Quit();
  ExitWithCode(1);
  // Only a test's exit returns: nothing of the session is left.
  agent.enabled = 0;
  agent.listener.connected = 0;
}

// ---- Yield point ------------------------------------------------------------------------

void DebugYieldService() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (!agent.enabled) return;
  if (agent.breakRequested)
    DebugBreakNow();
  else if (agent.endpoint)
    agent.endpoint->Poll();
  if (YieldPointCancelKeyDown()) DebugPause();
}

// ---- Test seams -------------------------------------------------------------------------

DebugAgentSeams DebugAgentSeamsSet(const DebugAgentSeams& seams) noexcept {
  DebugAgentSeams old = g_seams;
  g_seams = seams;
  return old;
}

void DebugAgentReset() noexcept {
  DebugAgentState& agent = DebugAgent();
  EndpointDestroy(agent);
  DebugRetainedObjectsClear();
  delete agent.host;
  if (agent.started) {
    ObjectFreedHookSet(nullptr);
    ExceptionHookSet(nullptr);
  }
  agent.~DebugAgentState();
  new (&agent) DebugAgentState();
}
