#include "debugger/agent/debug_agent.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/ascii.h"
#include "core/threads/yield_point.h"

DebugAgentState& DebugAgent() noexcept {
  static DebugAgentState state{};
  return state;
}

void DebugPause() noexcept {
  DebugAgentState& agent = DebugAgent();
  agent.stepMode = 1;
  if (agent.interrupting) return;
  agent.interrupting = 1;
  if (agent.host) agent.host->Interrupt();
}

void DebugBreakNow() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (!agent.enabled) return;
  agent.breakRequested = 0;
  if (agent.host) agent.host->StopUntilResumed();
}

void DebugConnectionPoll() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (agent.connection) agent.connection->Poll();
}

void DebugYieldService() noexcept {
  DebugAgentState& agent = DebugAgent();
  if (!agent.enabled) return;
  if (agent.breakRequested)
    DebugBreakNow();
  else if (agent.connection)
    DebugConnectionPoll();
  if (YieldPointCancelKeyDown()) DebugPause();
}

void DebugSendValueEvent(int32_t number, StringRecord* text) noexcept {
  DebugAgentState& agent = DebugAgent();
  if (agent.connected && agent.connection) {
    const uint32_t length = StringByteLength(text);
    const uint32_t size = 7 + 8 + 2 * length;
    char* message = new (std::nothrow) char[size + 1];
    if (message) {
      std::memcpy(message, "VALUEEV", 7);
      std::snprintf(message + 7, 9, "%08X", unsigned(number));
      const uint8_t* bytes = text ? StringBytes(text) : nullptr;
      for (uint32_t i = 0; i < length; ++i) {
        message[15 + 2 * i] = kHexDigits[bytes[i] >> 4];
        message[15 + 2 * i + 1] = kHexDigits[bytes[i] & 15];
      }
      message[size] = 0;
      agent.connection->Send(message, size);
      delete[] message;
    }
  }
  // The record was handed over: it is released whether or not it was sent.
  StringRelease(text);
}
