// Lack of memory in the channels: connecting, sending and receiving with
// one allocation failing either work whole or fail cleanly (no connection,
// or nothing sent, or nothing delivered yet), leak nothing, and leave the
// connection able to go on once memory is back; a message is never lost,
// cut or delivered twice.
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "debugger/channel/peer_connection.h"
#include "debugger/channel/peer_endpoint.h"
#include "debugger/ipc/local_channel.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

class Recorder final : public ConnectionListener {
 public:
  void DataAvailable(const void*) noexcept override {}
  void Connected(const void*) noexcept override { ++connected; }
  void Error(const void*, int32_t code) noexcept override { errors.push_back(code); }
  int connected = 0;
  std::vector<int32_t> errors;
};

std::string Unique() {
  static int serial = 0;
  return "rtl-sweep-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
}

// Polls the connections (null ones skipped) until `done` holds, `rounds`
// times at most.
bool PollUntil(std::initializer_list<PeerConnection*> connections, const std::function<bool()>& done,
               int rounds = 300) {
  for (int i = 0; i < rounds && !done(); ++i) {
    for (PeerConnection* c : connections)
      if (c) c->Poll();
    if (!done()) Sleep(1);
  }
  return done();
}

void Drop(PeerConnection* c) {
  if (!c) return;
  c->listener = nullptr;
  c->Release();
}

// A listening and a connecting connection under one fresh pipe name.
struct PipePair {
  Recorder serverOwner, clientOwner;
  PeerConnection* server = nullptr;
  PeerConnection* client = nullptr;
  Str name{Unique(), Encoding::ASCII};

  void Listen() {
    server = PeerConnection::New();
    server->listener = &serverOwner;
    server->LocalNameSet(name.get());
    ASSERT_TRUE(server->Listen(0));
  }
  // Makes and connects the client; false when memory ran short on the way.
  bool Connect() {
    if (!client) client = PeerConnection::New();
    if (!client) return false;
    client->listener = &clientOwner;
    client->LocalNameSet(name.get());
    client->Connect(nullptr, 0);
    return PollUntil({server, client}, [&] {
      return (serverOwner.connected && clientOwner.connected) || !clientOwner.errors.empty();
    }) && clientOwner.errors.empty();
  }
  ~PipePair() {
    Drop(client);
    Drop(server);
  }
};

std::string Received(PeerConnection* c) { return Take(c->ReadAll()); }

class ChannelSweep : public AllocationSweepTest {
 protected:
  void TearDown() override {
    PeerChannelLocalNameSet(nullptr);
    AllocationSweepTest::TearDown();
  }
};

TEST_F(ChannelSweep, APipeConnectionIsMadeWholeOrNotAtAll) {
  Sweep("connecting over a pipe", [&](int32_t n) {
    PipePair pair;
    pair.Listen();
    bool connected;
    {
      FailingAllocation fail(n);
      connected = pair.Connect();
    }
    if (!connected) {
      // Memory is back: the client (or a new one) gets in.
      EXPECT_EQ(pair.serverOwner.connected, 0) << "no half-made session";
      pair.clientOwner.errors.clear();
      EXPECT_TRUE(pair.Connect());
    }
    StringRecord* ping = NewAscii("ping");
    pair.client->Write(ping);
    PollUntil({pair.server, pair.client}, [&] { return pair.server->BytesAvailable() == 4; });
    EXPECT_EQ(Received(pair.server), "ping");
  });
}

TEST_F(ChannelSweep, ATcpConnectionIsMadeWholeOrNotAtAll) {
  Sweep("listening and connecting over loopback TCP", [&](int32_t n) {
    Recorder serverOwner, clientOwner;
    PeerConnection* server = nullptr;
    PeerConnection* client = nullptr;
    Str host(NewAscii("127.0.0.1"));
    {
      FailingAllocation fail(n);
      server = PeerConnection::New();
      client = PeerConnection::New();
      if (server && client) {
        server->listener = &serverOwner;
        client->listener = &clientOwner;
        if (server->Listen(0)) client->Connect(host.get(), server->BoundPort());
        PollUntil({server, client}, [&] {
          return (serverOwner.connected && clientOwner.connected) || !clientOwner.errors.empty();
        });
      }
    }
    if (server && client) {
      // The owner lookup may have lacked memory: that lets the peer in.
      EXPECT_EQ(serverOwner.connected, 1);
      EXPECT_EQ(clientOwner.connected, 1);
      EXPECT_TRUE(clientOwner.errors.empty());
    }
    Drop(client);
    Drop(server);
  });
}

TEST_F(ChannelSweep, AWriteIsSentWholeOrDropped) {
  Sweep("writing", [&](int32_t n) {
    PipePair pair;
    pair.Listen();
    ASSERT_TRUE(pair.Connect());
    StringRecord* first = NewAscii("0|first\n");
    StringRecord* second = NewAscii("0|second\n");
    {
      FailingAllocation fail(n);
      pair.client->Write(first);
      pair.client->Flush();
    }
    pair.client->Write(second);
    std::string got;
    PollUntil({pair.server, pair.client}, [&] {
      got += Received(pair.server);
      return got.find("second\n") != std::string::npos;
    });
    if (FailingAllocation::LastHit() && got == "0|second\n") {
      EXPECT_EQ(pair.client->LastError(), ERROR_OUTOFMEMORY) << "the drop is told";
    } else {
      EXPECT_EQ(got, "0|first\n0|second\n");
    }
    EXPECT_TRUE(pair.clientOwner.errors.empty()) << "the session goes on";
  });
}

class EndpointOwner final : public ChannelListener {
 public:
  void MessageReceived(const std::string& text) noexcept override { messages.push_back(text); }
  void ChannelConnected() noexcept override { ++connected; }
  void ChannelDisconnected() noexcept override { ++disconnected; }
  std::vector<std::string> messages;
  int connected = 0, disconnected = 0;
};

// The development environment's side: a listening connection under a
// fresh name that the local endpoint uses.
struct EndpointPeer {
  EndpointPeer() {
    const std::string name = Unique();
    Str record(name, Encoding::ASCII);
    server = PeerConnection::New();
    server->listener = &owner;
    server->LocalNameSet(record.get());
    EXPECT_TRUE(server->Listen(0));
    PeerChannelLocalNameSet(name.c_str());
  }
  ~EndpointPeer() {
    PeerChannelLocalNameSet(nullptr);
    Drop(server);
  }
  // Polls both sides until `done` holds, a few hundred rounds at most.
  void PollUntil(PeerEndpoint* endpoint, const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      server->Poll();
      endpoint->Poll();
      if (!done()) Sleep(1);
    }
  }
  Recorder owner;
  PeerConnection* server;
};

TEST_F(ChannelSweep, AnEndpointConnectsOrCanTryAgain) {
  Sweep("making and connecting a local endpoint", [&](int32_t n) {
    EndpointPeer peer;
    EndpointOwner owner;
    PeerEndpoint* endpoint;
    {
      FailingAllocation fail(n);
      endpoint = PeerEndpointCreate("localpipe");
      if (endpoint) {
        endpoint->owner = &owner;
        endpoint->Connect();
        peer.PollUntil(endpoint, [&] { return owner.connected && peer.owner.connected; });
      }
    }
    if (!endpoint) return;
    // Memory is back: the agent's next attempt gets through.
    if (!owner.connected) {
      endpoint->Connect();
      peer.PollUntil(endpoint, [&] { return owner.connected && peer.owner.connected; });
    }
    EXPECT_EQ(owner.connected, 1);
    EXPECT_TRUE(endpoint->IsConnected());
    endpoint->Close();
    delete endpoint;
  });
}

TEST_F(ChannelSweep, ReceivedMessagesReachTheOwnerOnceEachInOrder) {
  Sweep("receiving through an endpoint", [&](int32_t n) {
    EndpointPeer peer;
    EndpointOwner owner;
    PeerEndpoint* endpoint = PeerEndpointCreate("localpipe");
    ASSERT_NE(endpoint, nullptr);
    endpoint->owner = &owner;
    endpoint->Connect();
    peer.PollUntil(endpoint, [&] { return owner.connected && peer.owner.connected; });
    ASSERT_EQ(owner.connected, 1);
    peer.server->Write(NewAscii("0|A\n0|B"));
    peer.server->Write(NewAscii("\n0|C\n"));
    ASSERT_TRUE(peer.server->Flush());
    const std::vector<std::string> all{"0|A", "0|B", "0|C"};
    {
      FailingAllocation fail(n);
      peer.PollUntil(endpoint, [&] { return owner.messages.size() >= 3; });
    }
    // Memory is back: what waited comes without the peer sending again.
    peer.PollUntil(endpoint, [&] { return owner.messages.size() >= 3; });
    EXPECT_EQ(owner.messages, all);
    EXPECT_EQ(owner.disconnected, 0);
    endpoint->Close();
    delete endpoint;
  });
}

// ---- The inter-process channel object ---------------------------------------------------

RuntimeClassBuilder* g_class = nullptr;
ScopedClass* g_registered = nullptr;

class LocalPipeSweep : public AllocationSweepTest {
 protected:
  static void SetUpTestSuite() {
    g_class = new RuntimeClassBuilder("LocalPipe");
    g_registered = new ScopedClass(*g_class);
    LocalChannelClassRef();  // resolved once, its name kept for the run
  }
  static void TearDownTestSuite() {
    delete g_registered;
    delete g_class;
  }
  static RuntimeObject* Make(StringRecord** path) {
    RuntimeObject* o = ClassRefNewInstance(LocalChannelClassRef());
    LocalChannelPathSet(o, path);
    return o;
  }
  static bool PollUntil(RuntimeObject* a, RuntimeObject* b, const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      LocalChannelPoll(a);
      LocalChannelPoll(b);
      if (!done()) Sleep(1);
    }
    return done();
  }
  // Listens, connects and sends "hello" from the client to the server;
  // the bytes the server read.
  static std::string Exchange(RuntimeObject* server, RuntimeObject* client) {
    LocalChannelListen(server);
    LocalChannelConnect(client);
    PollUntil(server, client, [&] {
      return (LocalChannelIsConnected(server) && LocalChannelIsConnected(client)) ||
             LocalChannelHasError(client);
    });
    Str hello(NewAscii("hello"));
    LocalChannelWrite(client, hello.h());
    PollUntil(server, client, [&] { return LocalChannelBytesAvailable(server) >= 5; });
    return Take(LocalChannelReadAll(server, nullptr));
  }
};

TEST_F(LocalPipeSweep, TwoObjectsExchangeWholeOrNothingAndThenAgain) {
  Sweep("listening, connecting, writing and reading", [&](int32_t n) {
    Str path(NewAscii(Unique().c_str()));
    RuntimeObject* server = Make(path.h());
    RuntimeObject* client = Make(path.h());
    std::string got;
    {
      FailingAllocation fail(n);
      got = Exchange(server, client);
    }
    EXPECT_TRUE(got.empty() || got == "hello") << got;
    if (got.empty()) {
      // Memory is back: closed and opened again, the pair works.
      LocalChannelClose(client);
      LocalChannelClose(server);
      EXPECT_EQ(Exchange(server, client), "hello");
    }
    LocalChannelClose(client);
    LocalChannelClose(server);
    ObjectRelease(client);
    ObjectRelease(server);
  });
}

}  // namespace
