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
#include "shell/app/handler_record.h"

// The host's interrupt: a handler record that the service timer runs once
// after a pause request. Registered with the handler list only while a
// request is pending, so the timer costs nothing the rest of the time.
class DebugHostInterruptRecord final : public HandlerRecord {
 public:
  DebugHostInterruptRecord() noexcept = default;
  // Leaves the handler list when still on it.
  ~DebugHostInterruptRecord() override;
  // Registers the record unless it is registered already.
  void Register() noexcept;
  // The service timer's run: unregisters, then DebugBreakNow when the
  // agent's pause is still pending.
  void Run() noexcept override;
  uint8_t registered = 0;
};

class DebugHost {
 public:
  RT_HEAP_ALLOCATED
  DebugHost() noexcept = default;
  DebugHost(const DebugHost&) = delete;
  DebugHost& operator=(const DebugHost&) = delete;
  // Takes the interrupt off the service timer when it is pending.
  virtual ~DebugHost() = default;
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
  // Arranges for DebugBreakNow at the service timer's next firing, once
  // however often it is called before that firing (the timer fires while
  // messages pump and from the yield point's polling).
  virtual void Interrupt() noexcept;
  // The process id.
  virtual uint32_t SystemNumber() noexcept;
  // Fills the agent's getter map with the library's getter table.
  virtual void GetterTable(GetterMap& map) noexcept;
  // The clean-up before the agent ends the process (the exit-cleanup list).
  virtual void Quit() noexcept;
  // The host's own commands: true and *reply for one that answers.
  virtual bool ExtraCommand(const DebugMessage& message, std::string* reply) noexcept;

  // The main window: in MDI frame mode the frame window; otherwise the
  // first top-level window, in the order Windows enumerates them, that is a
  // visible view on the native window list whose style code is neither 1
  // nor 9 (those kinds never stand for the application). 0 when none: a
  // message box, or any other window that is no view, is never taken.
  static uintptr_t MainWindowFind() noexcept;
  // True when every byte of [address, address + count) lies in committed
  // memory that can be read (and, with `write`, written); no guard pages.
  // Count 0 gives false.
  static bool RangeAccessible(uintptr_t address, uint32_t count, bool write) noexcept;

  const DebugHostInterruptRecord& InterruptRecord() const noexcept { return interrupt_; }

 private:
  DebugHostInterruptRecord interrupt_;
};

// Test seam: makes the host DebugHostInstall installs (null: the default).
using DebugHostFactory = DebugHost* (*)();
void DebugHostFactorySet(DebugHostFactory factory) noexcept;
DebugHost* DebugHostMake() noexcept;
