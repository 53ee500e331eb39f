// The debugger agent: the run-time half of the source-level debugger.
//
// Code compiled for debugging calls DebugStatementHook before every
// statement; the agent stops there when a breakpoint or the step mode says
// so, sends the stop event to the development environment's debugger and
// serves its commands until one lets the program run on. It also breaks on
// exceptions and failed checks, reports freed objects that the debugger
// watches and forwards log values. It has no thread of its own: while the
// program is stopped it sleeps a millisecond and polls its endpoint, on the
// thread that stopped, without yielding.
//
// Whoever is on the channel can read and write the program's memory and
// end it: the endpoint only ever connects out (or listens on loopback).
#pragma once

#include <string>
#include <vector>

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"
#include "core/threads/thread.h"
#include "debugger/agent/debug_host.h"
#include "debugger/channel/peer_endpoint.h"

// The endpoint's owner: turns channel notifications into agent work.
class DebugListener final : public ChannelListener {
 public:
  // Dispatches the command; its result replaces `resumed`, so of several
  // messages delivered in one poll the last one decides whether the program
  // runs on.
  void MessageReceived(const std::string& text) noexcept override;
  void ChannelConnected() noexcept override;
  // The session is over: the program ends (DebugQuit).
  void ChannelDisconnected() noexcept override;
  // A failed check while connected: the event, then a stop.
  void CheckReported(PeerEndpoint& endpoint, const char* file, int32_t line,
                     const char* message, const char* extra) noexcept override;
  uint8_t resumed = 0;
  uint8_t connected = 0;
};

enum StepMode : int32_t { kStepRun = 0, kStepInto = 1, kStepOver = 2, kStepOut = 3 };

// The one state of the process; all zero or empty at start.
struct DebugAgentState {
  uint8_t enabled = 0;                  // DebugHostInstall ran
  uint8_t exceptionBreakRequested = 0;  // the debugger's break-on-exceptions setting
  uint8_t exceptionBreakActive = 0;     // the setting the exception hook obeys
  uint8_t breakRequested = 0;           // a pause is pending
  uint8_t guard = 0;                    // the agent itself is active
  uint8_t started = 0;                  // hooks registered, bitmap made
  uint8_t hookArmed = 0;                // a step, a pause or a breakpoint may stop the hook
  uint8_t* codeBase = nullptr;
  uint32_t codeSize = 0;
  std::vector<uint8_t> bitmap;          // one bit per aligned 4 code bytes
  uint32_t breakpointCount = 0;         // bits set in it (never fewer)
  int32_t stepMode = kStepRun;
  PeerEndpoint* endpoint = nullptr;     // owned
  int32_t savedStackPosition = 0;
  uint8_t* dataAddress = nullptr;
  RuntimeThread* targetThread = nullptr;
  FrameRecord frameRecord{};
  DebugHost* host = nullptr;            // owned
  std::string address;                  // empty: the default address
  DebugListener listener;
  std::vector<RuntimeObject*> watched;  // no references held
  std::vector<RuntimeObject*> retainedObjects;
  std::vector<TextRecord*> retainedTexts;
  std::vector<uint32_t> retainedValues;  // dynamic value words, one reference each
  GetterMap getters;                     // filled by the host at install
  RuntimeObject* exceptionSlot = nullptr;  // the exception of an exception stop (borrowed)
};

// The process's agent.
DebugAgentState& DebugAgent() noexcept;

// ---- Entry points ----------------------------------------------------------------------

// Makes the host (the previous one is destroyed), lets any process bring
// its windows forward and enables the agent. Does not connect: the first
// break does.
RT_ENTRY void DebugHostInstall() noexcept;
// Stores the debugger's address: the holder's text up to its first zero
// byte; a null holder, a null record or an empty text mean the default.
RT_ENTRY void DebugSetAddress(StringRecord** address) noexcept;
// Called by generated code (a 5-byte call) before every statement: stops
// when the step mode or a breakpoint at the call says so. Keeps the
// caller's registers as any C function does (EAX, ECX, EDX may change).
RT_ENTRY void DebugStatementHook() noexcept;
// Stops now (connecting first at the first break) until the debugger lets
// the program run on. Nothing while disabled or while the agent is active.
RT_ENTRY void DebugBreakNow() noexcept;
// Asks for a stop as soon as possible: the next statement of the main
// thread, the yield point or the host's interrupt, whichever comes first.
RT_ENTRY void DebugPause() noexcept;
// 0 turns exception breaks on, 1 off, anything else back to the debugger's
// own setting.
RT_ENTRY void DebugExceptionBreakModeSet(int32_t mode) noexcept;
// While enabled, sends the value event (level, text). The text (by value)
// is released in every case.
RT_ENTRY void DebugSendValueEvent(int32_t level, StringByValue text) noexcept;
// The run time's hooks (exception raised, object freed), installed at the
// first break.
RT_ENTRY void DebugExceptionHook(RuntimeObject* exception) noexcept;
RT_ENTRY void DebugObjectFreedHook(RuntimeObject* object) noexcept;
// A failed check while connected: sends the failed-check event, then stops.
// Returns true.
RT_ENTRY RtBool DebugNotifyAndBreak(const char* empty, const char* file, int32_t line,
                                    const char* message, const char* extra) noexcept;
// Ends the session and the process: closes the endpoint, runs the host's
// clean-up, exit code 1.
RT_ENTRY void DebugQuit() noexcept;
// Keeps one more reference to `object` until the program runs on (an
// immortal object, count 0, and null are kept as they are).
RT_ENTRY void DebugRetainedObjectAdd(RuntimeObject* object) noexcept;

// ---- For the command handlers ---------------------------------------------------------

// Hands a reply or event (without sequence prefix or terminator) to the
// endpoint; dropped when there is none.
void DebugSend(const std::string& text) noexcept;
// Keeps a text reference (taken over) until the program runs on.
void DebugRetainedTextAdd(TextRecord* text) noexcept;
// Drops every reference the retained lists hold (objects, texts, dynamic
// values) and frees their storage. Runs when the program runs on, at a
// test's reset and, through the exit-cleanup list, when the process ends,
// so that a stop the process never returns from leaks nothing it kept.
void DebugRetainedObjectsClear() noexcept;
// Keeps a dynamic value's reference (taken over) until the program runs on.
void DebugRetainedValueAdd(uint32_t value) noexcept;
// True when `message` carries the sequence number the data commands need
// (the endpoint's current counter; 0 without an endpoint).
bool DebugSequenceIsCurrent(const std::string& message) noexcept;
// True when this caller took the guard (it was free); leave with the result.
bool DebugGuardEnter() noexcept;
void DebugGuardLeave(bool taken) noexcept;
// The command handlers: the dispatcher (1 when the program may run on),
// stepping, resume, breakpoints.
uint8_t DebugCommandDispatch(const std::string& message) noexcept;
void DebugStep(StepMode mode, const std::string& message) noexcept;
void DebugResume() noexcept;
void BreakpointSet(const std::string& message, bool set) noexcept;
// The bit of code offset k (k < codeSize).
inline bool BreakpointBit(const DebugAgentState& agent, uint32_t k) {
  return (agent.bitmap[k >> 5] >> ((k >> 2) & 7)) & 1;
}
// The statement hook runs before every statement and, with hookArmed 0,
// only notes the frame. So every change of the step mode or of the
// bitmap's bits goes through these: the flag is never 0 while a step, a
// pause or a breakpoint is pending (a 1 with nothing pending only costs the
// hook its full test).
inline void DebugHookArmedUpdate(DebugAgentState& agent) {
  agent.hookArmed = agent.stepMode != kStepRun || agent.breakpointCount != 0;
}
inline void DebugStepModeSet(DebugAgentState& agent, int32_t mode) {
  agent.stepMode = mode;
  DebugHookArmedUpdate(agent);
}

// The agent's share of each yield point pass (installed by DebuggerInstall):
// while enabled, a requested break, else a poll of the endpoint; then
// Ctrl-Break pauses.
void DebugYieldService() noexcept;

// Test seams. The millisecond clock, the 1 ms sleep and the process exit
// (null members keep the tick clock, Sleep and ExitProcess). A test's exit
// that returns leaves the agent disabled and without endpoint.
struct DebugAgentSeams {
  uint32_t (*milliseconds)() = nullptr;
  void (*sleep)(uint32_t milliseconds) = nullptr;
  void (*exitProcess)(uint32_t code) = nullptr;
};
DebugAgentSeams DebugAgentSeamsSet(const DebugAgentSeams& seams) noexcept;
// Destroys the endpoint and the host, unhooks the run time and clears the
// state back to its start (tests).
void DebugAgentReset() noexcept;
