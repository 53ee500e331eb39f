// The few services of the debugger agent that lower layers reach: pausing,
// breaking, polling the connection, value events and the connected flag.
//
// Until the agent itself is built these are stand-ins with the final
// signatures: the agent's state lives here, and a debug host (installed by
// the agent, or by a test) does the work that needs the development
// environment.
#pragma once

#include "core/base/api.h"
#include "core/strings/string_record.h"

// The agent's connection to the development environment. Slot order: the
// destructor, Close, Start, Poll, then Send.
class DebugConnection {
 public:
  virtual ~DebugConnection() = default;
  virtual void Close() noexcept {}
  virtual void Start() noexcept {}
  // Serves the commands that arrived so far without waiting, and returns.
  virtual void Poll() noexcept {}
  // Sends one message of the channel (bytes borrowed).
  virtual void Send(const char* /*bytes*/, uint32_t /*size*/) noexcept {}
};

// What only the real agent can do: interrupt the running program, and stop
// in the debugger until resumed.
class DebugHost {
 public:
  virtual ~DebugHost() = default;
  virtual void Interrupt() noexcept {}
  virtual void StopUntilResumed() noexcept {}
};

// The agent's process-wide state. Bytes as the agent keeps them.
struct DebugAgentState {
  uint8_t enabled;           // the program runs under the debugger
  uint8_t breakRequested;    // the development environment asked for a break
  uint8_t connected;         // the debugger-connected flag
  uint8_t interrupting;      // an interrupt is under way
  int32_t stepMode;          // 1 = stop at the next statement
  DebugConnection* connection;  // borrowed; null when none
  DebugHost* host;              // borrowed; null when none
};

// The one state of the process (all zero at start).
DebugAgentState& DebugAgent() noexcept;

// True while the debugger channel is connected.
inline bool DebuggerConnected() noexcept { return DebugAgent().connected != 0; }

// Step mode 1, then, unless an interrupt is already under way, marks one and
// asks the host to interrupt. The result is not used.
RT_ENTRY void DebugPause() noexcept;
// While the agent is enabled: clears the break request and stops in the
// debugger (the host) until resumed; nothing when disabled.
RT_ENTRY void DebugBreakNow() noexcept;
// The poll of the agent's connection: serves pending commands without
// waiting; nothing without a connection.
void DebugConnectionPoll() noexcept;
// The agent's work at each pass of the yield point: while enabled, a
// requested break, else a poll of the connection; then Ctrl-Break pauses.
void DebugYieldService() noexcept;
// When connected, sends the event message "VALUEEV", the number as 8 hex
// digits and the text's bytes as hex, through the connection. `text` is
// taken over (by value) and released on every path.
RT_ENTRY void DebugSendValueEvent(int32_t number, StringRecord* text) noexcept;
