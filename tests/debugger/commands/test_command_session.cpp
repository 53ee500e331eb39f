// The data commands over a real channel: a scripted debugger stops a piece
// of hand-assembled code at a breakpoint and inspects memory, some of it
// inaccessible, with the current and an old sequence number.
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debugger/agent/debug_agent.h"
#include "tests/debugger/debug_peer.h"
#include "tests/support/harness.h"

namespace {

// push ebp; mov ebp, esp; call DebugStatementHook (at 3); leave; ret
class TinyCode {
 public:
  TinyCode() {
    code_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    const uint8_t bytes[] = {0x55, 0x89, 0xE5, 0xE8, 0, 0, 0, 0, 0xC9, 0xC3};
    std::memcpy(code_, bytes, sizeof bytes);
    const int32_t rel =
        int32_t(reinterpret_cast<uint8_t*>(&DebugStatementHook) - (code_ + 3 + 5));
    std::memcpy(code_ + 4, &rel, 4);
  }
  ~TinyCode() { VirtualFree(code_, 0, MEM_RELEASE); }
  void Run() const { reinterpret_cast<void (*)()>(code_)(); }
  uint8_t* base() const { return code_; }

 private:
  uint8_t* code_;
};

TinyCode* g_code = nullptr;

class TinyHost final : public DebugHost {
 public:
  uint8_t* CodeRange(uint32_t* size) noexcept override {
    *size = 16;
    return g_code->base();
  }
  uint8_t* DataAddress() noexcept override { return nullptr; }
  void ResumeNotify() noexcept override {}
};

std::string Hex4(const void* address) {
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(address));
  return BytesToHex(&word, 4);
}

class CommandSession : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    DebugAgentReset();
    DebugHostFactorySet([]() -> DebugHost* { return new TinyHost; });
  }
  void TearDown() override {
    DebugAgentReset();
    DebugHostFactorySet(nullptr);
    PeerChannelLocalNameSet(nullptr);
    LeakCheckedTest::TearDown();
  }
};

TEST_F(CommandSession, AStoppedProgramIsInspectedOverThePipe) {
  TinyCode code;
  g_code = &code;
  uint8_t* page = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  DWORD old;
  VirtualProtect(page, 4096, PAGE_NOACCESS, &old);
  static const uint8_t known[4] = {0x34, 0x12, 0x00, 0x00};

  DebugPeer peer(DebugPeer::Kind::pipe);
  ASSERT_TRUE(peer.ready());
  PeerChannelLocalNameSet(peer.name.c_str());
  DebugHostInstall();

  std::vector<std::string> heard;
  std::thread debugger([&] {
    if (!peer.Accept()) return;
    std::string m;
    int stop = 0;
    while (peer.Receive(&m)) {
      heard.push_back(m);
      if (MessageCommandField(m) != "PAUSE") continue;
      if (stop++ == 0) {
        peer.SendRaw("0|BPSET|00000003\n0|RESUME\n");
        continue;
      }
      // At the breakpoint: the counter is 1 now.
      peer.SendRaw("1|RD16|" + Hex4(known) + "\n" +
                   "1|MEMBLOCK|" + Hex4(page) + "|00000004\n" +
                   "1|RD32|" + Hex4(page) + "\n" +
                   "0|RD16|" + Hex4(known) + "\n" +
                   "1|RD32|" + Hex4(known) + "\n" +
                   "1|RESUME\n");
    }
  });
  DebugBreakNow();  // connects; the first stop sets the breakpoint
  code.Run();       // stops at the breakpoint and is inspected
  DebugAgentReset();
  debugger.join();
  g_code = nullptr;
  VirtualFree(page, 0, MEM_RELEASE);

  const std::vector<std::string> expected = {
      "0|PAUSE", "1|PAUSE", "1|I16RD|" + Hex4(known) + "|1234",
      "1|I32RD|" + Hex4(known) + "|00001234"};
  EXPECT_EQ(heard, expected)
      << "the inaccessible page and the old counter get no reply; the program lives on";
}

}  // namespace
