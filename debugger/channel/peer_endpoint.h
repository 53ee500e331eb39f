// The peer channel: text messages between the library and one outside peer
// (the development environment's debugger).
//
// An endpoint is made from an address: the default address selects the
// named local endpoint, anything else is a host reached over TCP. Outgoing
// messages are framed as the decimal sequence counter, the field separator,
// the text and the terminator; incoming bytes are cut into messages at the
// terminator. While connected the endpoint is the second failed-check
// reporter, so failed checks reach the peer.
//
// Any error on an established connection ends the session exactly as the
// peer closing it does: the reporter is put back and the owner is told. So
// does a peer that sends more than the connection's receive limit without a
// terminator (kConnectionMessageTooLong). A message that cannot be taken
// for lack of memory stays in the connection and is delivered by a later
// poll.
// Remote sessions are plain text and unauthenticated: use them on trusted
// networks only. (A TCP peer on this machine that is known to run as
// another user is refused by the connection: see peer_owner.h.)
#pragma once

#include <string>
#include <string_view>

#include "core/base/check.h"
#include "debugger/channel/local_connection.h"
#include "core/base/memory.h"

class PeerEndpoint;

// The owner of an endpoint (the debugger agent).
class ChannelListener {
 public:
  virtual ~ChannelListener() = default;
  // One complete message without its terminator (borrowed for the call).
  virtual void MessageReceived(const std::string& text) noexcept = 0;
  virtual void ChannelConnected() noexcept = 0;
  // The session ended (the peer closed it, or it failed once established).
  virtual void ChannelDisconnected() noexcept = 0;
  // A failed check while the endpoint is the second reporter. The default
  // sends the failed-check event to the peer.
  virtual void CheckReported(PeerEndpoint& endpoint, const char* file, int32_t line,
                             const char* message, const char* extra) noexcept;
};

class PeerEndpoint : public FailedCheckReporter {
 public:
  RT_HEAP_ALLOCATED
  // Puts the saved reporter back when this endpoint is still the second one.
  ~PeerEndpoint() override;
  // The failed-check reporter operation: to the owner's CheckReported (a
  // report raised while one is being sent goes to the saved reporter).
  void Report(const char* detail, const char* file, int32_t line, const char* message,
              const char* extra) noexcept override;
  // Start listening for the peer / connecting to it; both return at once and
  // success is announced by ChannelConnected from a later Poll.
  virtual void Listen() noexcept = 0;
  // Ends the connection (the owner is not told).
  virtual void Close() noexcept = 0;
  virtual void Connect() noexcept = 0;
  // Does the transport's pending work; the owner's notifications run here.
  virtual void Poll() noexcept = 0;
  // Frames and writes `text` (see the header note); bytes from the first
  // NUL on are not sent. The counter is not changed.
  void Send(std::string_view text) noexcept;

  // True from ChannelConnected to the end of the session.
  bool IsConnected() const noexcept { return established_; }
  // True when a connection attempt failed before it was established.
  bool Failed() const noexcept { return failed_; }

  ChannelListener* owner = nullptr;  // borrowed; set by the creator before connecting
  uint64_t sequenceCounter = 0;      // raised by the agent at every resume

 protected:
  PeerEndpoint() noexcept;
  // The transport under the endpoint.
  virtual const void* TransportId() const noexcept = 0;
  virtual StringRecord* TransportLookahead() noexcept = 0;
  virtual StringRecord* TransportRead(uint32_t count) noexcept = 0;
  virtual void TransportWrite(StringRecord* text) noexcept = 0;
  virtual void TransportShutDown() noexcept = 0;
  // As PeerConnection::Find. The default searches a Lookahead; transports
  // that can search in place override it, so that a long partial message
  // is not copied at every arrival.
  virtual bool TransportFind(char byte, uint32_t from, uint32_t* at) noexcept;
  void RestoreReporter() noexcept;
  // For the transports' Poll: first delivers what an earlier notification
  // could not take for lack of memory. False when the owner destroyed the
  // endpoint meanwhile (then touch nothing of it).
  bool DeliverLeftovers() noexcept;

  class Events final : public ConnectionListener {
   public:
    PeerEndpoint* self = nullptr;
    void DataAvailable(const void* connection) noexcept override;
    void Connected(const void* connection) noexcept override;
    void Error(const void* connection, int32_t code) noexcept override;
  };
  Events events_;

 private:
  FailedCheckReporter* savedReporter_ = nullptr;
  bool reporter_ = false;
  bool established_ = false;
  bool failed_ = false;
  bool reporting_ = false;
  bool leftovers_ = false;     // a complete message waits for memory
  uint32_t scanned_ = 0;       // received bytes known to hold no terminator
  bool* destroyed_ = nullptr;  // set while a notification that may destroy us runs
};

// A new endpoint for `address` (see the header note; the default address
// must match exactly, byte for byte), or null when memory is short. The
// caller sets the owner, then connects or listens, and destroys it with delete.
PeerEndpoint* PeerEndpointCreate(std::string_view address) noexcept;

// Test seams: the TCP port (0 restores 13897) and the local endpoint's name
// (null restores the default). Each returns nothing and affects endpoints
// connected afterwards.
void PeerChannelPortSet(uint16_t port) noexcept;
void PeerChannelLocalNameSet(const char* name) noexcept;
