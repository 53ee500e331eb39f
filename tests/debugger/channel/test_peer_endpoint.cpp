// The peer channel: framing over a scripted transport, and real sessions
// with a peer over loopback TCP and over a named pipe.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debugger/channel/peer_endpoint.h"
#include "tests/debugger/debug_peer.h"
#include "tests/support/harness.h"

namespace {

// Tests a debugger endpoint that frames messages as counter, bar, text and newline. The framing
// and state tests replace the transport with strings in memory, so bytes and notifications arrive
// synchronously when a test asks for them. The connection and session tests use real pipes and
// loopback sockets, where nothing is awaited by blocking: they poll in bounded loops until the
// listener's counters show the expected event. Connecting also registers the endpoint as
// failed-check reporter 2, global state that several tests save beforehand and expect to find
// restored.
class RecordingOwner final : public ChannelListener {
 public:
  void MessageReceived(const std::string& text) noexcept override { messages.push_back(text); }
  void ChannelConnected() noexcept override { ++connected; }
  void ChannelDisconnected() noexcept override { ++disconnected; }
  std::vector<std::string> messages;
  int connected = 0, disconnected = 0;
};

// An endpoint over an in-memory transport: the test delivers bytes and
// drives the connection's notifications.
class ScriptedEndpoint final : public PeerEndpoint {
 public:
  void Listen() noexcept override {}
  void Close() noexcept override {}
  void Connect() noexcept override {}
  void Poll() noexcept override {}
  // Appends before notifying, because the endpoint pulls the bytes back through TransportLookahead
  // and TransportRead. Whatever it does not read stays in received and is joined by the next
  // delivery.
  void Deliver(const std::string& bytes) {
    received += bytes;
    events_.DataAvailable(this);
  }
  void ConnectedNow() { events_.Connected(this); }
  void ErrorNow(int32_t code) { events_.Error(this, code); }
  // Passes an address that differs from the one TransportId returns, so the notification appears
  // to come from another connection.
  void FromStranger() { events_.DataAvailable(&received); }
  std::string received, written;
  int shutDowns = 0;

 protected:
  const void* TransportId() const noexcept override { return this; }
  // Hands out a copy of everything buffered without consuming it; only TransportRead removes
  // bytes. With nothing buffered the result is null, not an empty record.
  StringRecord* TransportLookahead() noexcept override { return Record(received); }
  StringRecord* TransportRead(uint32_t count) noexcept override {
    // Both substr and erase clamp the count to what is buffered, so asking for too much gives a
    // short record, or null when the buffer is empty.
    StringRecord* r = Record(received.substr(0, count));
    received.erase(0, count);
    return r;
  }
  // Takes over the caller's reference and releases it here. The copy goes by the record's length,
  // not up to a NUL, so written shows exactly what was framed.
  void TransportWrite(StringRecord* text) noexcept override {
    written.append(reinterpret_cast<const char*>(StringBytes(text)), text->length);
    EXPECT_EQ(text->encoding, 0xFFFFu);
    StringRelease(text);
  }
  void TransportShutDown() noexcept override { ++shutDowns; }

 private:
  static StringRecord* Record(const std::string& s) {
    if (s.empty()) return nullptr;
    StringRecord* r = StringRecordAllocate(uint32_t(s.size()));
    std::memcpy(StringBytes(r), s.data(), s.size());
    return r;
  }
};

class PeerEndpointTest : public LeakCheckedTest {};

// Each row gets a fresh endpoint, so no remainder leaks between cases. In the second row
// "0|A\n2|C" yields "0|A" and leaves "2|C" in the transport; "D\n" then completes it to "2|CD".
// The counter prefix is still on the text the owner receives.
TEST_F(PeerEndpointTest, IncomingBytesAreCutAtTheTerminator) {
  using Messages = std::vector<std::string>;
  struct Row {
    const char* why;
    std::vector<std::string> deliveries;
    Messages expected;
    std::string left;  // still buffered afterwards
  } rows[] = {
      {"two and a half messages at once", {"0|A\n1|B\n2|C"}, {"0|A", "1|B"}, "2|C"},
      {"the half completes later", {"0|A\n2|C", "D\n"}, {"0|A", "2|CD"}, ""},
      {"a terminator as the first byte is an empty message", {"\n0|A\n"}, {"", "0|A"}, ""},
      {"a terminator in a read of its own", {"0|A", "\n"}, {"0|A"}, ""},
      {"nothing complete yet", {"0|PAU", "SE"}, {}, "0|PAUSE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ScriptedEndpoint endpoint;
    RecordingOwner owner;
    endpoint.owner = &owner;
    for (const std::string& d : row.deliveries) endpoint.Deliver(d);
    EXPECT_EQ(owner.messages, row.expected);
    EXPECT_EQ(endpoint.received, row.left);
  }
}

// The prefix is the current counter in decimal, so 1234 with "DAT|00401000" becomes
// "1234|DAT|00401000\n". The NUL row needs the explicit length 5, since a plain literal would
// already end at "AB" and never carry the NUL into Send.
TEST_F(PeerEndpointTest, OutgoingMessagesCarryTheCounterAndTheTerminator) {
  struct Row {
    const char* why;
    uint64_t counter;
    std::string text;
    const char* framed;
  } rows[] = {
      {"counter 0 still prefixed", 0, "PAUSE", "0|PAUSE\n"},
      {"a larger counter", 1234, "DAT|00401000", "1234|DAT|00401000\n"},
      {"a NUL cuts the text and the terminator with it", 5, std::string("AB\0CD", 5), "5|AB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ScriptedEndpoint endpoint;
    endpoint.sequenceCounter = row.counter;
    endpoint.Send(row.text);
    EXPECT_EQ(endpoint.written, row.framed);
    EXPECT_EQ(endpoint.sequenceCounter, row.counter) << "sending leaves the counter alone";
  }
}

// The owner hears of a disconnect if a session was established or if the code is 102. Hence 10061
// before connecting gives 0 disconnects and 102 gives 1, while shutdown happens in all four rows.
TEST_F(PeerEndpointTest, AnErrorEndsAnEstablishedSessionWhateverItsCode) {
  struct Row {
    const char* why;
    bool connectFirst;
    int32_t code;
    int disconnects;
  } rows[] = {
      {"the peer closed", true, 102, 1},
      {"a reset is a disconnect too", true, 10054, 1},
      {"a failed attempt is no session: owner not told", false, 10061, 0},
      {"102 before the session still tells the owner", false, 102, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Read before the endpoint exists, so the later comparison is against whatever was registered
    // outside this test.
    FailedCheckReporter* before = FailedCheckReporterGet(2);
    ScriptedEndpoint endpoint;
    RecordingOwner owner;
    endpoint.owner = &owner;
    if (row.connectFirst) {
      endpoint.ConnectedNow();
      EXPECT_EQ(FailedCheckReporterGet(2), &endpoint) << "connected: the second reporter";
    }
    endpoint.ErrorNow(row.code);
    EXPECT_EQ(owner.disconnected, row.disconnects);
    EXPECT_EQ(endpoint.shutDowns, 1) << "the connection is shut down on every error";
    EXPECT_EQ(FailedCheckReporterGet(2), before) << "the reporter is back";
    EXPECT_FALSE(endpoint.IsConnected());
    // True for just one row, the 10061 without a session. An error that ends an established
    // session, or code 102, does not count as a failure.
    EXPECT_EQ(endpoint.Failed(), !row.connectFirst && row.code != 102);
  }
}

TEST_F(PeerEndpointTest, NotificationsOfOtherConnectionsAndDestructionWhileReporting) {
  FailedCheckReporter* before = FailedCheckReporterGet(2);
  {
    ScriptedEndpoint endpoint;
    RecordingOwner owner;
    endpoint.owner = &owner;
    // Set directly instead of through Deliver, so no notification goes out yet. A complete message
    // is waiting, and it would reach the owner if the foreign notification were accepted.
    endpoint.received = "0|A\n";
    endpoint.FromStranger();
    EXPECT_TRUE(owner.messages.empty()) << "someone else's connection is ignored";
    endpoint.ConnectedNow();
    RT_CHECK_FAILED("probe");  // reaches the endpoint, which sends the event
    EXPECT_NE(endpoint.written.find("|FC|"), std::string::npos) << endpoint.written;
  }
  EXPECT_EQ(FailedCheckReporterGet(2), before) << "a destroyed endpoint does not stay registered";
}

TEST_F(PeerEndpointTest, LocalConnectionWithoutANameIgnoresConnectAndListen) {
  class Owner final : public ConnectionListener {
   public:
    void DataAvailable(const void*) noexcept override { ++calls; }
    void Connected(const void*) noexcept override { ++calls; }
    void Error(const void*, int32_t) noexcept override { ++calls; }
    int calls = 0;
  } owner;
  // Covers both ways of having no name: NameSet never called, and NameSet given a zero-length
  // record. A single callback of any kind would make calls nonzero.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(name ? "empty name" : "no name");
    LocalConnection connection(&owner);
    if (name) {
      StringRecord* empty = StringRecordAllocate(0);
      connection.NameSet(empty);
      StringRelease(empty);
    }
    connection.Connect();
    connection.Listen();
    connection.Poll();
    EXPECT_EQ(owner.calls, 0);
    EXPECT_FALSE(connection.IsConnected());
  }
}

TEST_F(PeerEndpointTest, LocalConnectionsListenAndConnectUnderOneName) {
  class Owner final : public ConnectionListener {
   public:
    void DataAvailable(const void*) noexcept override { ++data; }
    void Connected(const void*) noexcept override { ++connected; }
    void Error(const void*, int32_t code) noexcept override { errors.push_back(code); }
    int data = 0, connected = 0;
    std::vector<int32_t> errors;
  } serverOwner, clientOwner, secondOwner;
  // The process id keeps test processes running at the same time from claiming the same pipe name.
  const std::string pipeName = "rtl-test-local-" + std::to_string(GetCurrentProcessId());
  StringRecord* name = StringRecordAllocate(uint32_t(pipeName.size()));
  std::memcpy(StringBytes(name), pipeName.data(), pipeName.size());
  // Declared after their listeners, so they are destroyed first and never point to a dead
  // listener.
  LocalConnection server(&serverOwner), client(&clientOwner), second(&secondOwner);
  server.NameSet(name);
  client.NameSet(name);
  second.NameSet(name);
  StringRelease(name);
  server.Listen();
  // The name is taken: a second listener under it is refused, not shared.
  second.Listen();
  second.Poll();
  EXPECT_EQ(secondOwner.errors.size(), 1u);
  client.Connect();
  // Both ends live on this thread, so each round must poll both for the connection to complete.
  // The bound turns a hang into a failed assertion below.
  for (int i = 0; i < 2000 && !(serverOwner.connected && clientOwner.connected); ++i) {
    Sleep(1);
    server.Poll();
    client.Poll();
  }
  ASSERT_EQ(serverOwner.connected, 1);
  ASSERT_EQ(clientOwner.connected, 1);
  StringRecord* hello = StringRecordAllocate(5);
  std::memcpy(StringBytes(hello), "hello", 5);
  // The reference goes with the call, so no release follows, unlike NameSet above, after which the
  // test still drops its own.
  client.Write(hello);
  // Waits for all five bytes, because a read after a partial arrival would return only part of
  // "hello".
  for (int i = 0; i < 2000 && server.BytesAvailable() < 5; ++i) {
    Sleep(1);
    server.Poll();
  }
  StringRecord* got = server.ReadAll();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(StringBytes(got)), got->length), "hello");
  StringRelease(got);
  EXPECT_GE(serverOwner.data, 1);
  client.Close();
  for (int i = 0; i < 2000 && serverOwner.errors.empty(); ++i) {
    Sleep(1);
    server.Poll();
  }
  EXPECT_EQ(serverOwner.errors, std::vector<int32_t>{kConnectionPeerClosed});
}

// ---- Real sessions --------------------------------------------------------------------

struct SessionRow {
  // Also becomes the test name's suffix, so it may hold only letters, digits and underscores, and
  // must be unique among the rows.
  const char* why;
  DebugPeer::Kind kind;
  bool reset;
};

class PeerSessionTest : public LeakCheckedTest, public ::testing::WithParamInterface<SessionRow> {
 protected:
  // The port and the local name are set globally, not per endpoint, so they are cleared here to
  // keep one session's address out of the next test.
  void TearDown() override {
    PeerChannelPortSet(0);
    PeerChannelLocalNameSet(nullptr);
    LeakCheckedTest::TearDown();
  }
};

TEST_P(PeerSessionTest, FailedChecksReachThePeerAndTheEndRestoresTheReporter) {
  const SessionRow& row = GetParam();
  DebugPeer peer(row.kind);
  ASSERT_TRUE(peer.ready());
  PeerEndpoint* endpoint;
  if (row.kind == DebugPeer::Kind::tcp) {
    PeerChannelPortSet(peer.port);
    endpoint = PeerEndpointCreate("127.0.0.1");
  } else {
    PeerChannelLocalNameSet(peer.name.c_str());
    endpoint = PeerEndpointCreate("localpipe");  // exactly the default address
  }
  ASSERT_NE(endpoint, nullptr);
  RecordingOwner owner;
  endpoint->owner = &owner;
  FailedCheckReporter* before = FailedCheckReporterGet(2);

  std::vector<std::string> heard;
  HANDLE saidHello = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Holds the peer open until both its messages have been seen, so that the close cannot race with
  // their delivery.
  HANDLE mayClose = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The peer's calls block, so they run beside the polling thread. Receive comes before Send: the
  // peer answers only once the failed check has reached it, which makes the probe below a
  // precondition for the two messages.
  std::thread script([&] {
    if (!peer.Accept()) return;
    std::string m;
    if (peer.Receive(&m)) heard.push_back(m);
    peer.Send({"RESUME", "PAUSE"});
    SetEvent(saidHello);
    WaitForSingleObject(mayClose, DebugPeer::kWait);
    peer.Close(row.reset);
  });

  endpoint->Connect();
  auto pollUntil = [&](auto done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      Sleep(1);
      endpoint->Poll();
    }
  };
  pollUntil([&] { return owner.connected == 1; });
  ASSERT_EQ(owner.connected, 1);
  EXPECT_EQ(FailedCheckReporterGet(2), endpoint);
  RT_CHECK_FAILED("probe");
  pollUntil([&] { return owner.messages.size() == 2; });
  EXPECT_EQ(owner.messages, (std::vector<std::string>{"0|RESUME", "0|PAUSE"}));
  SetEvent(mayClose);
  pollUntil([&] { return owner.disconnected == 1; });
  script.join();
  EXPECT_EQ(owner.disconnected, 1);
  EXPECT_EQ(FailedCheckReporterGet(2), before);
  // Safe to read without a lock only after the join, as the script thread fills heard.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].rfind("0|FC|", 0), 0u) << heard[0];
  // The text travels as hex bytes: 70 72 6F 62 65 are the letters of "probe".
  EXPECT_NE(heard[0].find("|00000600:70726F6265|"), std::string::npos) << "the message 'probe'";
  delete endpoint;
  CloseHandle(saidHello);
  CloseHandle(mayClose);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, PeerSessionTest,
    ::testing::Values(SessionRow{"tcp_close", DebugPeer::Kind::tcp, false},
                      SessionRow{"tcp_reset", DebugPeer::Kind::tcp, true},
                      SessionRow{"pipe_close", DebugPeer::Kind::pipe, false}),
    [](const ::testing::TestParamInfo<SessionRow>& info) { return info.param.why; });

TEST_F(PeerEndpointTest, ListeningOverTcpAcceptsOneLoopbackPeer) {
  PeerConnection* connection = PeerConnection::New();
  // Port 0 lets the system pick a free port, which BoundPort then reports for the client to use.
  ASSERT_TRUE(connection->Listen(0));
  ASSERT_NE(connection->BoundPort(), 0);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(connection->BoundPort());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Succeeds before any Poll, since the system completes the handshake for a listening socket. The
  // client may therefore close at once, and the connection still waits to be accepted.
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  closesocket(client);
  class Quiet final : public ConnectionListener {
   public:
    void DataAvailable(const void*) noexcept override {}
    void Connected(const void*) noexcept override { ++connected; }
    void Error(const void*, int32_t) noexcept override {}
    int connected = 0;
  } quiet;
  connection->listener = &quiet;
  for (int i = 0; i < 2000 && !quiet.connected; ++i) {
    Sleep(1);
    connection->Poll();
  }
  EXPECT_EQ(quiet.connected, 1);
  // Detached first, so that nothing done during the release can call back into the local listener.
  connection->listener = nullptr;
  connection->Release();
}

}  // namespace
