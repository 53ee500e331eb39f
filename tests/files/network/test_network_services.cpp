// Wake-on-LAN packets, host lookups over loopback, the network state.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "files/network/network_services.h"
#include "files/network/wake_on_lan_packet.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// The accepted rows spell the same six bytes, so one expected array serves them all. With
// separators, groups of one or two digits count and there must be exactly six; without them,
// exactly twelve digits are needed.
TEST(HardwareAddress, SeparatorsAndPlainDigitsReadAlike) {
  const uint8_t expected[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  struct Row { const char* text; bool ok; const char* why; } rows[] = {
      {"001A2B3C4D5E", true, "twelve digits read in pairs"},
      {"00:1a:2B:3c:4D:5e", true, "colons, either letter case"},
      {"00-1A-2B-3C-4D-5E", true, "hyphens"},
      {"0.1A.2B.3C.4D.5E", true, "a one-digit group gets its leading 0"},
      {"00:1A:2B:3C:4D", false, "five groups"},
      {"00:1A:2B:3C:4D:5E:6F", false, "seven groups"},
      {"00::2B:3C:4D:5E", false, "an empty group"},
      {"001:A2:B3:C4:D5:E", false, "a three-digit group is not cut"},
      {"001A2B3C4D5", false, "eleven digits"},
      {"001A2B3C4D5G", false, "not hex"},
      {"", false, "empty"},
  };
  for (const Row& row : rows) {
    uint8_t got[6] = {};
    EXPECT_EQ(HardwareAddressParse(row.text, got), row.ok) << row.why;
    // The output is compared only for accepted text, so what a failed parse leaves in the array is
    // not fixed by this test.
    if (row.ok) {
      EXPECT_EQ(std::memcmp(got, expected, 6), 0) << row.why;
    }
  }
}

// The packet is 6 + 16 * 6 = 102 bytes. Copy number n starts at 6 + 6 * n, so the last one fills
// bytes 96 to 101.
TEST(WakeOnLan, PacketIsSixFFsAndSixteenCopies) {
  const uint8_t address[6] = {1, 2, 3, 4, 5, 6};
  uint8_t packet[kWakeOnLanPacketSize];
  WakeOnLanPacketBuild(address, packet);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF);
  for (int copy = 0; copy < 16; ++copy)
    EXPECT_EQ(std::memcmp(packet + 6 + 6 * copy, address, 6), 0) << copy;
}

// The resolver function table is shared and writable, and a test may null its entries to force the
// older lookups. Saving it before each test and putting it back afterwards keeps such a change
// from reaching later tests.
class Network : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    saved_ = *ResolverFunctionsGet();
  }
  void TearDown() override {
    *ResolverFunctionsGet() = saved_;
    LeakCheckedTest::TearDown();
  }
  ResolverFunctions saved_{};
};

TEST_F(Network, MagicPacketReachesALoopbackSocket) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(s, INVALID_SOCKET);
  // The port stays zero, so bind picks a free one and getsockname below reads back which. No fixed
  // port is needed because WakeOnLanSendTo takes the port as an argument.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  int length = sizeof local;
  getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
  // With a three second limit, a lost packet makes recv fail instead of hanging the test run.
  const DWORD timeout = 3000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

  Str host(NewAscii("127.0.0.1")), bad(NewAscii("00:11")), mac(NewAscii("00-1A-2B-3C-4D-5E"));
  // The malformed address goes first on purpose: had it sent anything, that datagram would be the
  // first one recv returns.
  EXPECT_FALSE(WakeOnLanSendTo(host.get(), ntohs(local.sin_port), bad.get())) << "sends nothing";
  ASSERT_TRUE(WakeOnLanSendTo(host.get(), ntohs(local.sin_port), mac.get()));
  char buffer[256];
  const int got = recv(s, buffer, sizeof buffer, 0);
  closesocket(s);
  ASSERT_EQ(got, 102) << "only the good address's packet arrives";
  // Offset 96 is the last of the sixteen copies. The explicit length is needed because the address
  // begins with a zero byte, which would end a C string at once.
  EXPECT_EQ(std::string(buffer + 96, 6), std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6));
}

// The lookups are tried in three states: with getaddrinfo, with only the older calls, and with
// neither. A failed lookup gives empty text, but having no function to look up with gives the name
// back, so callers can't take a non-empty result for an address.
TEST_F(Network, LookupsOfLoopbackWithAndWithoutTheResolver) {
  auto address = [](const char* name) { return Take(HostNameToAddress(NewAscii(name))); };
  EXPECT_EQ(address("127.0.0.1"), "127.0.0.1");
  const std::string local = address("localhost");
  // Which loopback address comes first depends on the machine's setup, so both families are
  // accepted.
  EXPECT_TRUE(local == "127.0.0.1" || local == "::1") << local;
  EXPECT_FALSE(Take(HostNameCanonical(NewAscii("localhost"))).empty());
  // The .invalid domain is reserved and never resolves, so this fails with or without a network.
  EXPECT_EQ(address("no-such-host.invalid"), "") << "a lookup error gives the empty text";
  // The name is three bytes with a zero in the middle. Passed on as a C string it would be cut to
  // "a" and look up a different host.
  EXPECT_EQ(Take(HostNameToAddress(NewBytes(std::string("a\0b", 3), Encoding::UTF8))), "")
      << "a name that cannot reach the resolver whole";

  // Without getaddrinfo: the older calls.
  ResolverFunctionsGet()->getAddrInfo = nullptr;
  EXPECT_EQ(address("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(Take(HostNameCanonical(NewAscii("127.0.0.1"))), "127.0.0.1");
  EXPECT_EQ(Take(HostNameCanonical(NewAscii("not-dotted"))), "not-dotted")
      << "not an address: the name itself";
  ResolverFunctionsGet()->getHostByName = nullptr;
  EXPECT_EQ(address("localhost"), "localhost") << "nothing to look up with: the name itself";
}

// The machine may be online or offline, so only the range of the answer and the agreement of the
// two calls can be tested.
TEST_F(Network, NetworkStateIsABoolean) {
  const RtBool state = NetworkStateQuery(NewAscii("unused"));
  EXPECT_TRUE(state == 0 || state == 1);
  EXPECT_EQ(NetworkAvailable(), state) << "the entry asks the same question";
}

// The entries compiled code calls lend their holders: the services consume
// texts, so a missing retain would free the caller's record.
TEST_F(Network, EntriesLeaveTheCallersHoldersAlone) {
  Str dotted(NewAscii("127.0.0.1")), local(NewAscii("localhost"));
  EXPECT_EQ(Take(HostNameToAddressText(dotted.h())), "127.0.0.1");
  const std::string address = Take(HostNameToAddressText(local.h()));
  EXPECT_TRUE(address == "127.0.0.1" || address == "::1") << address;
  EXPECT_FALSE(Take(HostNameCanonicalText(local.h())).empty());
  EXPECT_EQ(Take(HostNameToAddressText(nullptr)), "") << "no holder: no name to look up";
  EXPECT_EQ(Take(HostNameCanonicalText(nullptr)), "");
  // A count of one means the entries balanced their retains and releases, and reading the bytes
  // afterwards shows that the record is still intact.
  EXPECT_EQ(dotted.count(), 1);
  EXPECT_EQ(local.count(), 1);
  EXPECT_EQ(dotted.bytes(), "127.0.0.1");
}

// This entry takes no port, so the test has to listen on port 9 itself, unlike the test above that
// lets the system choose.
TEST_F(Network, WakeOnLanEntrySendsToTheDiscardPort) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(9);
  // Another program may hold the port, which says nothing about the sender, so the test is
  // skipped. The socket is closed first because the skip returns from the test.
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    closesocket(s);
    GTEST_SKIP() << "port 9 of the loopback address cannot be bound here";
  }
  const DWORD timeout = 3000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

  Str host(NewAscii("127.0.0.1")), mac(NewAscii("00:1A:2B:3C:4D:5E"));
  WakeOnLanEntry(host.h(), mac.h());
  char buffer[256];
  const int got = recv(s, buffer, sizeof buffer, 0);
  closesocket(s);
  ASSERT_EQ(got, 102);
  EXPECT_EQ(std::string(buffer, 6), std::string(6, '\xFF'));
  EXPECT_EQ(std::string(buffer + 6, 6), std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6));
  EXPECT_EQ(host.count(), 1);
  EXPECT_EQ(mac.count(), 1);
}

}  // namespace
