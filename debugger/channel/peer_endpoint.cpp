#include "debugger/channel/peer_endpoint.h"

#include <cstring>
#include <new>

#include "debugger/protocol/debug_message.h"
#include "debugger/protocol/debug_protocol.h"
#include "debugger/protocol/debug_text_value.h"

namespace {

uint16_t g_port = 0;
char* g_local_name = nullptr;  // RtStrDup'ed

uint16_t ChannelPort() { return g_port ? g_port : DebugProtocol::kChannelPort; }

StringRecord* RecordOf(std::string_view bytes, TextEncoding encoding) {
  StringRecord* r = StringRecordAllocate(uint32_t(bytes.size()));
  if (!r) return nullptr;
  std::memcpy(StringBytes(r), bytes.data(), bytes.size());
  r->encoding = encoding;
  return r;
}

StringRecord* LocalChannelNameRecord() {
  return RecordOf(g_local_name ? std::string_view(g_local_name)
                             : std::string_view(DebugProtocol::kLocalChannelName),
                  Encoding::ASCII);
}

class PeerLocalEndpoint final : public PeerEndpoint {
 public:
  PeerLocalEndpoint() noexcept : connection_(&events_) {}
  void Listen() noexcept override {
    NameConnection();
    connection_.Listen();
  }
  void Close() noexcept override { connection_.Close(); }
  void Connect() noexcept override {
    NameConnection();
    connection_.Connect();
  }
  void Poll() noexcept override {
    if (DeliverLeftovers()) connection_.Poll();
  }

 protected:
  const void* TransportId() const noexcept override { return &connection_; }
  StringRecord* TransportLookahead() noexcept override { return connection_.Lookahead(); }
  StringRecord* TransportRead(uint32_t count) noexcept override { return connection_.Read(count); }
  void TransportWrite(StringRecord* text) noexcept override { connection_.Write(text); }
  void TransportShutDown() noexcept override { connection_.Close(); }
  bool TransportFind(char byte, uint32_t from, uint32_t* at) noexcept override {
    return connection_.Find(byte, from, at);
  }

 private:
  void NameConnection() {
    StringRecord* name = LocalChannelNameRecord();
    connection_.NameSet(name);
    StringRelease(name);
  }
  LocalConnection connection_;
};

class PeerRemoteEndpoint final : public PeerEndpoint {
 public:
  PeerRemoteEndpoint(StringRecord* host, PeerConnection* connection) noexcept
      : host_(host), connection_(connection) {
    connection_->listener = &events_;
  }
  ~PeerRemoteEndpoint() override {
    connection_->listener = nullptr;
    connection_->Release();
    StringRelease(host_);
  }
  void Listen() noexcept override { connection_->Listen(ChannelPort()); }
  void Close() noexcept override {
    if (connection_->IsConnected()) TransportShutDown();
  }
  void Connect() noexcept override { connection_->Connect(host_, ChannelPort()); }
  void Poll() noexcept override {
    if (DeliverLeftovers()) connection_->Poll();
  }

 protected:
  const void* TransportId() const noexcept override { return connection_; }
  StringRecord* TransportLookahead() noexcept override { return connection_->Lookahead(); }
  StringRecord* TransportRead(uint32_t count) noexcept override {
    return connection_->Read(count);
  }
  void TransportWrite(StringRecord* text) noexcept override { connection_->Write(text); }
  void TransportShutDown() noexcept override {
    connection_->ShutDown(0);
    connection_->Disconnect(0);
  }
  bool TransportFind(char byte, uint32_t from, uint32_t* at) noexcept override {
    return connection_->Find(byte, from, at);
  }

 private:
  StringRecord* host_;
  PeerConnection* connection_;
};

}  // namespace

void ChannelListener::CheckReported(PeerEndpoint& endpoint, const char* file, int32_t line,
                                    const char* message, const char* extra) noexcept {
  endpoint.Send(FailedCheckEventMessage(file, line, message, extra));
}

PeerEndpoint::PeerEndpoint() noexcept { events_.self = this; }

PeerEndpoint::~PeerEndpoint() {
  RestoreReporter();
  if (destroyed_) *destroyed_ = true;
}

void PeerEndpoint::RestoreReporter() noexcept {
  if (!reporter_) return;
  reporter_ = false;
  // Only while still installed: a reporter installed after this one stays.
  if (FailedCheckReporterGet(2) == this) FailedCheckReporterSet(2, savedReporter_);
}

void PeerEndpoint::Report(const char* detail, const char* file, int32_t line,
                          const char* message, const char* extra) noexcept {
  if (reporting_ || !owner) {
    // A check that fails while one is being sent would recurse.
    FailedCheckReporter* saved = savedReporter_;
    if (!saved) {
      FailedCheckReporterSet(2, nullptr);
      saved = FailedCheckReporterGet(2);
      FailedCheckReporterSet(2, this);
    }
    if (saved && saved != this) saved->Report(detail, file, line, message, extra);
    return;
  }
  reporting_ = true;
  bool destroyed = false;
  bool* outer = destroyed_;
  destroyed_ = &destroyed;
  owner->CheckReported(*this, file, line, message, extra);
  if (destroyed) {
    if (outer) *outer = true;
    return;
  }
  destroyed_ = outer;
  reporting_ = false;
}

void PeerEndpoint::Send(std::string_view text) noexcept {
  try {
    DebugMessage framed = MessagePrefixSequence(text, sequenceCounter);
    framed += DebugProtocol::kMessageTerminator;
    const size_t nul = framed.find('\0');
    if (nul != framed.npos) framed.resize(nul);
    if (StringRecord* record = RecordOf(framed, Encoding::Unknown)) TransportWrite(record);
  } catch (...) {
    // Out of memory: the message is dropped, as a failed write would be.
  }
}

bool PeerEndpoint::TransportFind(char byte, uint32_t from, uint32_t* at) noexcept {
  StringRecord* pending = TransportLookahead();
  const uint32_t n = pending ? pending->length : 0;
  bool found = false;
  *at = n;
  if (from < n)
    if (const void* hit = std::memchr(StringBytes(pending) + from, byte, n - from)) {
      *at = uint32_t(static_cast<const uint8_t*>(hit) - StringBytes(pending));
      found = true;
    }
  StringRelease(pending);
  return found;
}

bool PeerEndpoint::DeliverLeftovers() noexcept {
  if (!leftovers_) return true;
  bool destroyed = false;
  bool* outer = destroyed_;
  destroyed_ = &destroyed;
  events_.DataAvailable(TransportId());
  if (destroyed) {
    if (outer) *outer = true;
    return false;
  }
  destroyed_ = outer;
  return true;
}

void PeerEndpoint::Events::DataAvailable(const void* connection) noexcept {
  if (connection != self->TransportId()) return;
  bool destroyed = false;
  bool* outer = self->destroyed_;
  self->destroyed_ = &destroyed;
  PeerEndpoint* endpoint = self;
  endpoint->leftovers_ = false;
  for (;;) {
    uint32_t p = 0;
    // Only the bytes that came since the last search are searched.
    if (!endpoint->TransportFind(DebugProtocol::kMessageTerminator, endpoint->scanned_, &p)) {
      endpoint->scanned_ = p;  // a partial message waits in the connection
      break;
    }
    // Room for the text comes first: a message is taken from the connection
    // only when it can be handed on whole.
    std::string text;
    try {
      text.reserve(p);
    } catch (...) {
      endpoint->leftovers_ = true;
      break;
    }
    StringRecord* taken = endpoint->TransportRead(p + 1);
    if (!taken) {
      endpoint->leftovers_ = true;
      break;
    }
    endpoint->scanned_ = 0;
    text.assign(reinterpret_cast<const char*>(StringBytes(taken)),
                taken->length > p ? p : taken->length);
    StringRelease(taken);
    if (endpoint->owner) endpoint->owner->MessageReceived(text);
    if (destroyed) break;
  }
  if (destroyed) {
    if (outer) *outer = true;
    return;
  }
  endpoint->destroyed_ = outer;
}

void PeerEndpoint::Events::Connected(const void* connection) noexcept {
  if (connection != self->TransportId()) return;
  self->savedReporter_ = FailedCheckReporterSet(2, self);
  self->reporter_ = true;
  self->established_ = true;
  self->failed_ = false;
  self->scanned_ = 0;
  if (self->owner) self->owner->ChannelConnected();
}

void PeerEndpoint::Events::Error(const void* connection, int32_t code) noexcept {
  if (connection != self->TransportId()) return;
  PeerEndpoint* endpoint = self;
  const bool wasEstablished = endpoint->established_;
  endpoint->established_ = false;
  endpoint->leftovers_ = false;
  endpoint->scanned_ = 0;
  if (!wasEstablished && code != kConnectionPeerClosed) endpoint->failed_ = true;
  endpoint->RestoreReporter();
  endpoint->TransportShutDown();
  // Last: the owner may end the session, and the endpoint with it.
  if ((wasEstablished || code == kConnectionPeerClosed) && endpoint->owner)
    endpoint->owner->ChannelDisconnected();
}

PeerEndpoint* PeerEndpointCreate(std::string_view address) noexcept {
  if (address == std::string_view(DebugProtocol::kDefaultChannelAddress))
    return new (std::nothrow) PeerLocalEndpoint;
  StringRecord* host = RecordOf(address, Encoding::UTF8);
  PeerConnection* connection = PeerConnection::New();
  PeerEndpoint* endpoint =
      host && connection ? new (std::nothrow) PeerRemoteEndpoint(host, connection) : nullptr;
  if (!endpoint) {
    StringRelease(host);
    if (connection) connection->Release();
  }
  return endpoint;
}

void PeerChannelPortSet(uint16_t port) noexcept { g_port = port; }

void PeerChannelLocalNameSet(const char* name) noexcept {
  RtFree(g_local_name);
  g_local_name = name ? RtStrDup(name) : nullptr;
}
