// The debug host: what the debugger agent needs of the running application
// and of Windows. One per process, made by DebugHostInstall; tests install
// a subclass through DebugHostFactorySet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "debugger/commands/getter_map.h"
#include "debugger/protocol/debug_message.h"

class DebugHost {
 public:
  RT_HEAP_ALLOCATED
  DebugHost() noexcept = default;
  DebugHost(const DebugHost&) = delete;
  DebugHost& operator=(const DebugHost&) = delete;
  // Stops the interrupt timer when one is pending.
  virtual ~DebugHost();
  // The main code image's code base, its size in bytes into *codeSize.
  virtual uint8_t* CodeRange(uint32_t* codeSize) noexcept;
  // The main code image's data section.
  virtual uint8_t* DataAddress() noexcept;
  // Asks whether to keep waiting for the debugger. With the default address
  // (empty) a retry/cancel message box: true for Retry; with a configured
  // address a notice and false.
  virtual bool ReconnectPrompt(const std::string& address) noexcept;
  // Brings the application's main window to the front (when there is one).
  virtual void ResumeNotify() noexcept;
  // `count` bytes at `address`, or empty when any of them cannot be read
  // (or count is 0). Never faults.
  virtual std::vector<uint8_t> GuardedRead(uintptr_t address, uint32_t count) noexcept;
  // Copies `count` bytes to `address` when every byte of the range is
  // committed and writable (never faults; nothing is written otherwise).
  // False when nothing was written.
  virtual bool GuardedWrite(uintptr_t address, const void* bytes, uint32_t count) noexcept;
  // Arranges for DebugBreakNow at the next timer firing, once however often
  // it is called before that firing (the timer fires while messages pump).
  virtual void Interrupt() noexcept;
  // The process id.
  virtual uint32_t SystemNumber() noexcept;
  // Fills the agent's getter map with the library's getter table.
  virtual void GetterTable(GetterMap& map) noexcept;
  // The clean-up before the agent ends the process (the exit-cleanup list).
  virtual void Quit() noexcept;
  // The host's own commands: true and *reply for one that answers.
  virtual bool ExtraCommand(const DebugMessage& message, std::string* reply) noexcept;

  // The main window: the first visible top-level window of this process, in
  // the order Windows enumerates them; 0 when none.
  static uintptr_t MainWindowFind() noexcept;
  // True when every byte of [address, address + count) lies in committed
  // memory that can be read (and, with `write`, written); no guard pages.
  // Count 0 gives false.
  static bool RangeAccessible(uintptr_t address, uint32_t count, bool write) noexcept;

 private:
  static void InterruptFire(uint32_t id);
  uint32_t interruptTimer_ = 0;  // non-zero while the interrupt is registered
};

// Test seam: makes the host DebugHostInstall installs (null: the default).
using DebugHostFactory = DebugHost* (*)();
void DebugHostFactorySet(DebugHostFactory factory) noexcept;
DebugHost* DebugHostMake() noexcept;
