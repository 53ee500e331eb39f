// The transport under the channels: the limit on unread bytes against a
// peer that never ends its message, the gate on pipe names, and the check
// on who owns a TCP peer.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debugger/channel/peer_connection.h"
#include "debugger/channel/peer_endpoint.h"
#include "debugger/channel/peer_owner.h"
#include "debugger/channel/pipe_name.h"
#include "debugger/ipc/local_channel.h"
#include "tests/debugger/debug_peer.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Stands for the holder of a connection. With `reader` null it only counts, so unread bytes pile
// up in the connection; with `reader` set it empties the connection inside each DataAvailable
// call, as a holder that keeps up would.
class Recorder final : public ConnectionListener {
 public:
  void DataAvailable(const void*) noexcept override {
    ++data;
    if (reader) {
      received += Take(reader->ReadAll());
    }
  }
  void Connected(const void*) noexcept override { ++connected; }
  void Error(const void*, int32_t code) noexcept override { errors.push_back(code); }
  PeerConnection* reader = nullptr;  // reads everything as it comes
  std::string received;
  int data = 0, connected = 0;
  // Kept whole and in order, so comparing with a one-element vector checks both the code and that
  // it was told exactly once.
  std::vector<int32_t> errors;
};

// Polls until `done` holds or about ten seconds pass.
template <typename Done>
bool PollUntil(std::initializer_list<PeerConnection*> connections, Done done) {
  // `done` is asked again after the polls, so a condition they have just met costs no sleep. The
  // connections are used without a null check, so callers must pass live ones.
  for (int i = 0; i < 10000 && !done(); ++i) {
    for (PeerConnection* c : connections) c->Poll();
    if (!done()) Sleep(1);
  }
  return done();
}

// The listener is stored as a bare pointer, so the Recorder must stay alive until Drop clears it.
PeerConnection* NamedConnection(const std::string& name, Recorder* listener) {
  PeerConnection* c = PeerConnection::New();
  c->listener = listener;
  Str record(name, Encoding::UTF8);
  c->LocalNameSet(record.get());
  return c;
}

// The listener is cleared before the release, so nothing the release sets off can call into a
// Recorder that is about to leave scope.
void Drop(PeerConnection* c) {
  c->listener = nullptr;
  c->Release();
}

// The process id keeps names apart between test programs running at once, and the counter keeps
// them apart within one run.
std::string Unique(const char* stem) {
  static int serial = 0;
  return std::string(stem) + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++serial);
}

class PeerConnectionTest : public LeakCheckedTest {
 protected:
  // The socket helpers below call Winsock directly, so it has to be started before the first test
  // rather than left to the library.
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  // These four settings are global to the process. Putting them back here rather than at the end
  // of a test also covers a test that an ASSERT ended early.
  void TearDown() override {
    PeerConnectionReceiveLimitSet(0);
    PeerChannelPortSet(0);
    PeerChannelLocalNameSet(nullptr);
    TcpPeerOwnerLookupSet(nullptr);
    LeakCheckedTest::TearDown();
  }
};

// ---- The limit on unread bytes ---------------------------------------------------------

constexpr uint32_t kSmallLimit = 256 * 1024;

// A peer that sends `total` bytes without a terminator, in large writes,
// until it has sent them all or the library has gone. Then it closes, or
// with `waitForHangUp` it first waits (DebugPeer::kWait at most) for the
// library to end the session.
// With `waitForHangUp`, *hungUp (when given) tells whether the library hung
// up while the peer waited, rather than the peer giving up: timed around the
// wait alone, so a slow machine's sending does not count.
std::thread EndlessPeer(DebugPeer& peer, size_t total, bool waitForHangUp,
                        bool* hungUp = nullptr) {
  // The thread holds `peer` and `hungUp` by reference or pointer, so the caller must join it
  // before either goes out of scope.
  return std::thread([&peer, total, waitForHangUp, hungUp] {
    if (!peer.Accept()) return;
    // Both callers ask for a total that should be reached in steps of 64 KiB: four small limits
    // are 1 MiB, or 16 chunks. The text is all 'x', so no chunk can end a message by chance.
    const std::string chunk(64 * 1024, 'x');
    size_t sent = 0;
    while (sent < total && peer.SendRaw(chunk)) sent += chunk.size();
    std::string nothing;
    if (waitForHangUp) {
      const DWORD start = GetTickCount();
      // What Receive returns is not looked at. It comes back early when the session ends and late
      // when the wait runs out, so the elapsed time tells the two apart.
      peer.Receive(&nothing);
      // The unsigned subtraction stays right even if the tick count wraps during the wait.
      if (hungUp) *hungUp = GetTickCount() - start < DebugPeer::kWait;
    } else if (sent >= total) {
      // Reached only when everything was sent; a failed send means the library has already gone.
      peer.Drain();
    }
    peer.Close(false);
  });
}

// Runs the same 1 MiB stream against a holder that reads and one that does not, over both
// transports. Only the unread amount may end a session: the idle holder gets the too-long code,
// while the reading one sees the peer's ordinary close after taking four times the limit.
TEST_F(PeerConnectionTest, UnreadBytesStopAtTheLimitAndAReadingHolderIsNeverCutOff) {
  struct Row {
    const char* why;
    DebugPeer::Kind kind;
    bool holderReads;
    int32_t endCode;
  } rows[] = {
      {"tcp: nothing read, the session ends past the limit", DebugPeer::Kind::tcp, false,
       kConnectionMessageTooLong},
      {"pipe: the same", DebugPeer::Kind::pipe, false, kConnectionMessageTooLong},
      {"tcp: four limits' worth read as it comes", DebugPeer::Kind::tcp, true,
       kConnectionPeerClosed},
      {"pipe: the same", DebugPeer::Kind::pipe, true, kConnectionPeerClosed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    PeerConnectionReceiveLimitSet(kSmallLimit);
    DebugPeer peer(row.kind);
    ASSERT_TRUE(peer.ready());
    // 4 × 256 KiB is 1 MiB, well past the limit, so a limit that counted all bytes received
    // instead of those unread would cut off the reading holder too.
    const size_t total = 4 * kSmallLimit;
    // The peer needs its own thread because its writes can block until this one polls and takes
    // bytes.
    std::thread script = EndlessPeer(peer, total, false);
    Recorder recorder;
    PeerConnection* c;
    if (row.kind == DebugPeer::Kind::tcp) {
      c = PeerConnection::New();
      c->listener = &recorder;
      Str host(NewAscii("127.0.0.1"));
      c->Connect(host.get(), peer.port);
    } else {
      c = NamedConnection(peer.name, &recorder);
      c->Connect(nullptr, 0);
    }
    if (row.holderReads) recorder.reader = c;
    PollUntil({c}, [&] { return !recorder.errors.empty(); });
    // The peer must be finished before `peer` is destroyed at the end of the row.
    script.join();
    EXPECT_EQ(recorder.connected, 1);
    EXPECT_EQ(recorder.errors, std::vector<int32_t>{row.endCode});
    EXPECT_FALSE(c->IsConnected());
    if (row.holderReads) {
      // Bytes that came in without a further DataAvailable are still in the connection, so both
      // places are added up.
      EXPECT_EQ(recorder.received.size() + c->BytesAvailable(), total) << "every byte arrived";
    } else {
      // Exactly 262144 bytes: the buffer fills to the limit and not beyond, and ending the session
      // does not throw them away.
      EXPECT_EQ(c->BytesAvailable(), kSmallLimit) << "the limit's worth stays to be read";
      EXPECT_GE(recorder.data, 1) << "the holder heard of the full buffer before the end";
    }
    Drop(c);
  }
}

struct EndlessRow {
  const char* why;
  DebugPeer::Kind kind;
  uint32_t limit;  // 0: the real one
};

// Deriving from PeerConnectionTest brings its Winsock start and its reset of the global limit,
// port and name to each parameter.
class EndlessPeerTest : public PeerConnectionTest,
                        public ::testing::WithParamInterface<EndlessRow> {};

// The debugger's own path: a peer that never sends the terminator ends the
// session as a disconnect does, and the process goes on.
TEST_P(EndlessPeerTest, EndsTheSessionAsADisconnect) {
  class Owner final : public ChannelListener {
   public:
    void MessageReceived(const std::string&) noexcept override { ++messages; }
    void ChannelConnected() noexcept override { ++connected; }
    void ChannelDisconnected() noexcept override { ++disconnected; }
    int messages = 0, connected = 0, disconnected = 0;
  } owner;
  const EndlessRow& row = GetParam();
  PeerConnectionReceiveLimitSet(row.limit);
  // Row value 0 selects the built-in limit in the setter, so the test has to use the same constant
  // to know how much the peer must send to pass it.
  const uint32_t limit = row.limit ? row.limit : kConnectionReceiveLimit;
  DebugPeer peer(row.kind);
  ASSERT_TRUE(peer.ready());
  bool hungUp = false;
  // The limit is widened to size_t before 2 MiB is added, so the sum is not made in 32 bits. With
  // the small limit the peer sends 2.25 MiB, then waits to be hung up on.
  std::thread script = EndlessPeer(peer, size_t(limit) + 2 * 1024 * 1024, true, &hungUp);
  PeerEndpoint* endpoint;
  if (row.kind == DebugPeer::Kind::tcp) {
    // PeerEndpointCreate takes only an address, so the port or the pipe name has to be in the
    // global setting beforehand.
    PeerChannelPortSet(peer.port);
    endpoint = PeerEndpointCreate("127.0.0.1");
  } else {
    PeerChannelLocalNameSet(peer.name.c_str());
    endpoint = PeerEndpointCreate("localpipe");
  }
  ASSERT_NE(endpoint, nullptr);
  // The owner is set before Connect so that the connected callback has somewhere to go.
  endpoint->owner = &owner;
  // Remembered to show below that the session's end leaves the installed reporter as it was.
  FailedCheckReporter* before = FailedCheckReporterGet(2);
  endpoint->Connect();
  // As the agent polls while it waits, less the sleep.
  const DWORD start = GetTickCount();
  while (!owner.disconnected && GetTickCount() - start < 30000) endpoint->Poll();
  const DWORD took = GetTickCount() - start;
  // The join comes before `hungUp` is read: the peer's thread writes it without a lock, and the
  // join is what orders that write before the check.
  script.join();
  EXPECT_EQ(owner.connected, 1);
  EXPECT_EQ(owner.disconnected, 1);
  EXPECT_TRUE(hungUp) << "the library ended it, not the peer (" << took << " ms)";
  // The unterminated bytes must not be handed over as a message, not even a cut one, when the
  // session ends.
  EXPECT_EQ(owner.messages, 0);
  EXPECT_FALSE(endpoint->IsConnected());
  EXPECT_EQ(FailedCheckReporterGet(2), before);
  // Put in the test report rather than checked, as the time depends on the machine.
  RecordProperty("milliseconds", int(took));
  delete endpoint;
}

// Here `why` becomes the test name's suffix, so it must be unique and made of letters, digits and
// underscores, unlike the free text in the other tables.
INSTANTIATE_TEST_SUITE_P(
    Transports, EndlessPeerTest,
    ::testing::Values(EndlessRow{"tcp_small_limit", DebugPeer::Kind::tcp, kSmallLimit},
                      EndlessRow{"pipe_small_limit", DebugPeer::Kind::pipe, kSmallLimit},
                      EndlessRow{"tcp_real_limit", DebugPeer::Kind::tcp, 0},
                      EndlessRow{"pipe_real_limit", DebugPeer::Kind::pipe, 0}),
    [](const ::testing::TestParamInfo<EndlessRow>& info) { return info.param.why; });

// ---- Pipe names ----------------------------------------------------------------------

std::string TempFile() {
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"rtl", 0, path);  // makes the file
  // One UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for two
  // units), so MAX_PATH * 3 holds any path of that length.
  char utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

std::wstring Wide(const std::string& utf8) {
  wchar_t out[MAX_PATH * 2];
  // The length -1 converts the terminating zero as well, so a successful call leaves `out`
  // terminated and `n` at least 1; invalid or overlong text gives an empty string.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out, MAX_PATH * 2);
  return n > 0 ? std::wstring(out) : std::wstring();
}

// Each name goes through the two gate functions and then through a real Listen and Connect, so the
// gate's answer and the transport's behaviour cannot drift apart. Names around the limit are
// padded from the stem: one comes to exactly kPipeNameLimit bytes, the other to one more.
TEST_F(PeerConnectionTest, PipeNamesStayInThePipeFolder) {
  const std::string file = TempFile();  // a real file that no name may reach
  const std::string stem = Unique("rtl-names-");
  struct Row {
    const char* why;
    // A std::string, since one name contains a zero byte: "-cut", the zero and "rest" are 9 bytes,
    // and the explicit length keeps all of them.
    std::string name;
    bool allowed;
    // Set it only on a refused row, because the decoy is dropped in that branch alone.
    std::string decoy = "";  // a listening pipe that the refused name must not reach
  } rows[] = {
      {"a plain name", stem + "-plain", true},
      {"a drive letter is a pipe named so", "C:\\" + stem + "-drive", true},
      {"an absolute file path names a pipe, not the file", file, true},
      {"one leading separator stays inside", "\\" + stem + "-rooted", true},
      {"the longest name", stem + std::string(kPipeNameLimit - stem.size(), 'n'), true},
      {"a parent component reaches the real file", "..\\" + file, false},
      {"forward slashes climb as well", "../" + file, false},
      {"climbing from inside", "a\\..\\..\\" + file, false},
      {"a current component", "a\\.\\" + stem, false},
      {"another machine's pipe", "\\\\host\\pipe\\" + stem, false},
      {"the device namespace", "//./C:/" + stem, false},
      {"a zero byte would cut the name", stem + std::string("-cut\0rest", 9), false,
       stem + "-cut"},
      {"not UTF-8", stem + "\xff", false},
      {"empty", "", false},
      {"one byte too long", stem + std::string(kPipeNameLimit + 1 - stem.size(), 'n'), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Passed as bytes with a length, not as a C string, so the gate sees what follows an embedded
    // zero.
    const auto* bytes = reinterpret_cast<const uint8_t*>(row.name.data());
    EXPECT_EQ(PipeNameAllowed(bytes, uint32_t(row.name.size())), row.allowed);
    EXPECT_EQ(LocalChannelPathAllowed(bytes, uint32_t(row.name.size())), row.allowed)
        << "the inter-process channel object applies the same gate";
    Recorder decoyOwner, listenerOwner, clientOwner;
    PeerConnection* decoy = nullptr;
    if (!row.decoy.empty()) {
      decoy = NamedConnection(row.decoy, &decoyOwner);
      ASSERT_TRUE(decoy->Listen(0));
    }
    PeerConnection* listener = NamedConnection(row.name, &listenerOwner);
    PeerConnection* client = NamedConnection(row.name, &clientOwner);
    if (row.allowed) {
      // No pipe of the name yet: the file of an absolute path is not opened.
      EXPECT_FALSE(client->Connect(nullptr, 0));
      // For the absolute path this is the telling check: the file does exist, so "not found" shows
      // that the name was looked up among the pipes.
      EXPECT_EQ(client->LastError(), ERROR_FILE_NOT_FOUND);
      // The poll lets the failed attempt report itself; the errors are then cleared so that the
      // check after the second attempt sees only that attempt.
      client->Poll();
      clientOwner.errors.clear();
      EXPECT_TRUE(listener->Listen(0));
      EXPECT_TRUE(client->Connect(nullptr, 0));
      EXPECT_TRUE(PollUntil({listener, client}, [&] {
        return listenerOwner.connected && clientOwner.connected;
      }));
      EXPECT_TRUE(listenerOwner.errors.empty() && clientOwner.errors.empty());
    } else {
      EXPECT_FALSE(listener->Listen(0));
      EXPECT_EQ(listener->LastError(), ERROR_INVALID_NAME);
      EXPECT_FALSE(client->Connect(nullptr, 0));
      EXPECT_EQ(client->LastError(), ERROR_INVALID_NAME)
          << "the same answer whether or not a file of that path exists";
      // The refusal is also told to the listeners, once each, and it is the poll that gives it the
      // chance to arrive.
      listener->Poll();
      client->Poll();
      EXPECT_EQ(listenerOwner.errors, std::vector<int32_t>{ERROR_INVALID_NAME});
      EXPECT_EQ(clientOwner.errors, std::vector<int32_t>{ERROR_INVALID_NAME});
      if (decoy) {
        // Several polls give the decoy the chance to notice a client, so that a count of 0 means
        // something.
        for (int i = 0; i < 20; ++i) decoy->Poll();
        EXPECT_EQ(decoyOwner.connected, 0) << "the cut name is not reached";
        Drop(decoy);
      }
    }
    Drop(client);
    Drop(listener);
  }
  // Nobody holds the file open: it can be taken without sharing.
  HANDLE h = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  DeleteFileW(Wide(file).c_str());
}

// ---- The owner of a TCP peer -----------------------------------------------------------

PeerOwner g_answer = PeerOwner::unknown;
// Zeroed before each connection, so a port left from an earlier one cannot satisfy a check.
uint16_t g_asked_about = 0;  // the far end's port of the last socket asked about

// Takes the place of the real owner lookup: it gives the row's answer whatever the socket, and
// notes the far end's port so the test can tell that the right socket was asked about. A socket
// without a peer leaves 0.
PeerOwner ScriptedOwner(uintptr_t socket) {
  sockaddr_in other{};
  int size = sizeof other;
  g_asked_about = getpeername(SOCKET(socket), reinterpret_cast<sockaddr*>(&other), &size) == 0
                      ? ntohs(other.sin_port)
                      : 0;
  return g_answer;
}

SOCKET LoopbackListener(uint16_t* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port stays 0, so the system picks a free one at bind; getsockname then reads back which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(s, 2);
  int n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  *port = ntohs(a.sin_port);
  return s;
}

// The connect blocks but needs no accept at the other end: the system completes it from the listen
// backlog. That lets one thread play both sides. `ownPort` may be null.
SOCKET LoopbackClient(uint16_t port, uint16_t* ownPort) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  if (ownPort) *ownPort = ntohs(a.sin_port);
  return s;
}

// True when the far end closed or reset `s` within a second.
bool TurnedAway(SOCKET s) {
  // A socket becomes readable on data, on a close and on a reset alike, so recv decides: 0 is a
  // close, an error is a reset, and 1 means the peer sent a byte and the session is alive. No
  // event within the second counts as not turned away.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval t{1, 0};
  if (select(0, &readable, nullptr, nullptr, &t) != 1) return false;
  char c;
  return recv(s, &c, 1, 0) <= 0;
}

// Goes through the three lookup answers, first with the library connecting out and then with it
// listening. Only otherUser refuses. A refused outgoing connection ends with an error, while a
// refused incoming one leaves the listener waiting without one.
TEST_F(PeerConnectionTest, ATcpPeerOfAnotherUserIsRefusedOnEitherSide) {
  struct Row {
    const char* why;
    PeerOwner owner;
    bool admitted;
  } rows[] = {
      {"the same user", PeerOwner::sameUser, true},
      {"no answer (a remote host, or Wine) lets the peer in", PeerOwner::unknown, true},
      {"another user is refused", PeerOwner::otherUser, false},
  };
  TcpPeerOwnerLookupSet(&ScriptedOwner);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    g_answer = row.owner;
    {
      // Connecting: the listener that answered is the one asked about.
      g_asked_about = 0;
      uint16_t port = 0;
      SOCKET server = LoopbackListener(&port);
      Recorder recorder;
      PeerConnection* c = PeerConnection::New();
      c->listener = &recorder;
      Str host(NewAscii("127.0.0.1"));
      c->Connect(host.get(), port);
      // Either outcome ends the wait, so a refused row does not run through the full ten seconds.
      PollUntil({c}, [&] { return recorder.connected || !recorder.errors.empty(); });
      EXPECT_EQ(g_asked_about, port);
      EXPECT_EQ(recorder.connected, row.admitted ? 1 : 0);
      EXPECT_EQ(c->IsConnected(), row.admitted);
      if (!row.admitted) {
        EXPECT_EQ(recorder.errors, std::vector<int32_t>{ERROR_ACCESS_DENIED});
        EXPECT_EQ(c->LastError(), ERROR_ACCESS_DENIED);
      }
      Drop(c);
      closesocket(server);
    }
    {
      // Listening: a refused peer is turned away and the right one still
      // gets in.
      g_asked_about = 0;
      Recorder recorder;
      PeerConnection* c = PeerConnection::New();
      c->listener = &recorder;
      ASSERT_TRUE(c->Listen(0));
      uint16_t clientPort = 0;
      SOCKET first = LoopbackClient(c->BoundPort(), &clientPort);
      // A refusal raises neither a connect nor an error here, so the lookup having been asked
      // about this client's port is the only sign to wait for.
      PollUntil({c}, [&] { return recorder.connected || g_asked_about == clientPort; });
      // The lookup happens before its answer is acted on, so a few more polls let a wrong connect
      // or error show itself before the checks.
      for (int i = 0; i < 20; ++i) c->Poll();
      EXPECT_EQ(g_asked_about, clientPort);
      EXPECT_EQ(recorder.connected, row.admitted ? 1 : 0);
      EXPECT_TRUE(recorder.errors.empty());
      if (!row.admitted) {
        EXPECT_TRUE(c->IsListening());
        EXPECT_TRUE(TurnedAway(first));
        // The same listening connection is used again with a new answer, which shows that the
        // refusal did not use it up. The count of 1 below then belongs to the second client alone.
        g_answer = PeerOwner::sameUser;
        SOCKET second = LoopbackClient(c->BoundPort(), nullptr);
        EXPECT_TRUE(PollUntil({c}, [&] { return recorder.connected == 1; }));
        closesocket(second);
        g_answer = row.owner;
      }
      closesocket(first);
      Drop(c);
    }
  }
}

// Uses the real lookup instead of the scripted one. The answer may be `unknown` where the system
// names no owner, but must not be `otherUser` for this user's own processes, as that would refuse
// a legitimate peer.
TEST_F(PeerConnectionTest, ThePlatformsAnswerNeverTakesThisUserForAnother) {
  EXPECT_EQ(ProcessOwnerOf(GetCurrentProcessId()), PeerOwner::sameUser);
  EXPECT_EQ(ProcessOwnerOf(0), PeerOwner::unknown) << "no owner named";
  // Another process of this user: a suspended copy of this program.
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // The path is quoted because it may contain spaces. The flag makes the copy list its tests and
  // not run them, should it ever be resumed.
  std::wstring command = std::wstring(L"\"") + exe + L"\" --gtest_list_tests";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to the command line, hence the mutable buffer. Suspended, the copy
  // exists and has an owner but cannot exit before it is asked about.
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                             nullptr, nullptr, &si, &pi));
  EXPECT_EQ(ProcessOwnerOf(pi.dwProcessId), PeerOwner::sameUser);
  // The copy is never resumed, so it would stay behind if it were not ended here.
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(ProcessOwnerOf(0x7FFFFFFC), PeerOwner::unknown) << "no such process";

  // Both ends of a loopback connection are ours. Where the table names an
  // owner it is this process; Wine names none for a listener's connections.
  uint16_t port = 0;
  SOCKET server = LoopbackListener(&port);
  // Connecting before accepting works on one thread because the backlog completes the connection.
  SOCKET client = LoopbackClient(port, nullptr);
  SOCKET accepted = accept(server, nullptr, nullptr);
  ASSERT_NE(accepted, INVALID_SOCKET);
  // One byte sent across shows that both ends are established before the connection table is
  // searched for them.
  send(accepted, "x", 1, 0);
  char c;
  recv(client, &c, 1, 0);
  for (SOCKET s : {client, accepted}) {
    // 0 stands for no owner named, which is why it passes next to this process's own id.
    const uint32_t owner = TcpFarEndProcess(uintptr_t(s));
    EXPECT_TRUE(owner == 0 || owner == GetCurrentProcessId()) << owner;
    EXPECT_NE(TcpPeerOwnerFromTable(uintptr_t(s)), PeerOwner::otherUser);
  }
  EXPECT_EQ(TcpFarEndProcess(uintptr_t(server)), 0u) << "a listening socket has no far end";
  closesocket(accepted);
  closesocket(client);
  closesocket(server);
}

}  // namespace
