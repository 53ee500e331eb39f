// The debugger's per-statement cost: the statement hook when nothing stops
// it, against a call of an empty function from the same generated loop; and
// reading a typical command message against copying it; and a whole read
// command served through the guarded access against building the same reply
// from a plain read. Run it with
// `make bench`; it is no test.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/protocol/debug_message.h"

namespace {

extern "C" __attribute__((noinline)) void EmptyStatement() { asm volatile(""); }

// A generated loop: count times `call target`.
//   push ebp; mov ebp, esp; push ebx; mov ebx, [ebp + 8]
//   L: call target; dec ebx; jnz L
//   pop ebx; leave; ret
using Loop = void (*)(uint32_t count);
Loop MakeLoop(uint8_t* code, const void* target) {
  const uint8_t bytes[] = {0x55, 0x89, 0xE5, 0x53, 0x8B, 0x5D, 0x08, 0xE8, 0, 0, 0, 0,
                           0x4B, 0x75, 0xF8, 0x5B, 0xC9, 0xC3};
  std::memcpy(code, bytes, sizeof bytes);
  const int32_t rel = int32_t(static_cast<const uint8_t*>(target) - (code + 12));
  std::memcpy(code + 8, &rel, 4);
  return reinterpret_cast<Loop>(code);
}

// The best of several runs: a single one on a busy machine says more about
// the machine than about the hook.
double Seconds(void (*run)(void*), void* context) {
  return BestSeconds(5, [&] { run(context); });
}

// An endpoint that frames what it is given and drops it.
class DroppingEndpoint final : public PeerEndpoint {
 public:
  void Listen() noexcept override {}
  void Close() noexcept override {}
  void Connect() noexcept override {}
  void Poll() noexcept override {}

 protected:
  const void* TransportId() const noexcept override { return this; }
  StringRecord* TransportLookahead() noexcept override { return nullptr; }
  StringRecord* TransportRead(uint32_t) noexcept override { return nullptr; }
  void TransportWrite(StringRecord* text) noexcept override { StringRelease(text); }
  void TransportShutDown() noexcept override {}
};

constexpr uint32_t kCalls = 5000000;
constexpr uint32_t kRequests = 200000;
constexpr uint32_t kMessages = 1000000;

}  // namespace

int main() {
  uint8_t* code = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  Loop hooked = MakeLoop(code, reinterpret_cast<const void*>(&DebugStatementHook));
  Loop empty = MakeLoop(code + 64, reinterpret_cast<const void*>(&EmptyStatement));
  DebugAgentState& agent = DebugAgent();
  agent.codeBase = code;
  agent.codeSize = 128;
  agent.bitmap.assign(4, 0);

  auto runLoop = [](void* loop) { reinterpret_cast<Loop>(loop)(kCalls); };
  const double tEmpty = Seconds(runLoop, reinterpret_cast<void*>(empty));
  const double tHook = Seconds(runLoop, reinterpret_cast<void*>(hooked));
  std::printf("statement hook, nothing stops: %.2f ns a statement; empty call %.2f ns; ratio %.1f\n",
              tHook * 1e9 / kCalls, tEmpty * 1e9 / kCalls, tHook / tEmpty);
  BenchRecord("the debugger's statement hook when nothing stops / empty call", tHook / tEmpty, 2);

  static const std::string message = "12|STEPOVER|0040A1B0";
  static volatile uint32_t sink = 0;
  auto parse = [](void*) {
    for (uint32_t i = 0; i < kMessages; ++i) {
      uint64_t sequence = 0;
      MessageSequenceNumber(message, &sequence);
      sink = sink + uint32_t(sequence) + HexToUInt32(MessageArgumentField(message, 0)) +
             uint32_t(MessageCommandField(message).size());
    }
  };
  auto copy = [](void*) {
    for (uint32_t i = 0; i < kMessages; ++i) {
      std::string copied = message;
      sink = sink + uint32_t(copied.size());
    }
  };
  const double tParse = Seconds(parse, nullptr);
  const double tCopy = Seconds(copy, nullptr);
  std::printf("command message read: %.0f ns; copying it %.0f ns; ratio %.1f\n",
              tParse * 1e9 / kMessages, tCopy * 1e9 / kMessages, tParse / tCopy);
  BenchRecord("debugger command message read / copying it", tParse / tCopy);

  // A read request served: dispatch, guarded read, reply, framing.
  agent.host = DebugHostMake();
  agent.endpoint = new DroppingEndpoint;
  static uint32_t word = 0x12345678;
  static std::string request;
  request = "0|RD32|" + BytesToHex(&word, 0) + [] {
    const uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(&word));
    return BytesToHex(&address, 4);
  }();
  auto serve = [](void*) {
    for (uint32_t i = 0; i < kRequests; ++i) sink = sink + DebugCommandDispatch(request);
  };
  auto plain = [](void*) {
    for (uint32_t i = 0; i < kRequests; ++i) {
      const uint32_t address = HexToUInt32(MessageArgumentField(request, 0));
      DebugMessage reply = "I32RD";
      MessageAppendHexPointer(reply, address);
      MessageAppendHexInt32(reply, *reinterpret_cast<const uint32_t*>(uintptr_t(address)));
      const DebugMessage framed = MessagePrefixSequence(reply, 0) + '\n';
      sink = sink + uint32_t(framed.size());
    }
  };
  const double tServe = Seconds(serve, nullptr);
  const double tPlain = Seconds(plain, nullptr);
  std::printf("read command served: %.0f ns; unguarded reply %.0f ns; ratio %.1f\n",
              tServe * 1e9 / kRequests, tPlain * 1e9 / kRequests, tServe / tPlain);
  BenchRecord("debugger read command served / unguarded reply", tServe / tPlain);
  DebugAgentReset();
  VirtualFree(code, 0, MEM_RELEASE);
  return 0;
}
