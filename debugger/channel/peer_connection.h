// The transport under the peer channel: one byte-stream connection to one
// peer, over TCP or over a named local endpoint (a named pipe).
//
// Everything is non-blocking and driven by Poll: connecting, accepting,
// sending what was written and receiving what arrived all happen inside
// Poll, and so do the listener's notifications. One thread; nothing locked.
//
// Safety: a listening TCP connection binds the loopback address only (a
// debugger peer may read and write the program's memory); a TCP peer whose
// process is known to run as another user is refused, whichever side
// connected (see peer_owner.h); a listening pipe is the first instance of
// its name, refuses remote clients and grants access to the current user
// only; a connecting pipe client talks only to a server of the current user
// and lets it identify the client but not impersonate it; every pipe name
// passes the gate of pipe_name.h.
//
// Memory: received bytes that the holder has not read are limited (see
// kConnectionReceiveLimit), and a lack of memory never ends the process:
// received bytes then wait in the transport, and a write that cannot be
// queued whole is dropped whole.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/strings/string_record.h"
#include "core/base/memory.h"
#include "debugger/channel/byte_queue.h"

// The code of an Error notification that means the peer closed the
// connection. Other codes are the platform's (Winsock or Win32) error codes,
// and the one below.
constexpr int32_t kConnectionPeerClosed = 102;
// The Error code of a connection whose peer sent more than the receive
// limit that the holder left unread (the value of WSAEMSGSIZE, "message too
// long", for both transports).
constexpr int32_t kConnectionMessageTooLong = 10040;

// The most received bytes a connection holds for its holder: far above any
// message of the debugger's protocol, so only a peer that never ends its
// message reaches it. Once the buffer is full, the holder is told of the
// data as usual; when it still leaves the buffer full and the peer sends
// more, the connection ends with kConnectionMessageTooLong.
constexpr uint32_t kConnectionReceiveLimit = 64u << 20;
// Test seam: the limit of every connection from now on (0 restores the
// default).
void PeerConnectionReceiveLimitSet(uint32_t limit) noexcept;

// What a connection tells its holder. `connection` identifies the sender
// (holders ignore notifications from connections they do not own).
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // Bytes have arrived (read them with Lookahead/Read/ReadAll).
  virtual void DataAvailable(const void* connection) noexcept = 0;
  // The connection is established.
  virtual void Connected(const void* connection) noexcept = 0;
  // The connection failed or ended; code kConnectionPeerClosed when the peer
  // closed it. After an Error the connection is closed.
  virtual void Error(const void* connection, int32_t code) noexcept = 0;
};

class PeerConnection {
 public:
  RT_HEAP_ALLOCATED
  // A new connection with one reference for the caller, or null when memory
  // is short.
  static PeerConnection* New() noexcept;
  void Retain() noexcept { ++count_; }
  // Drops one reference; the last one closes and frees the connection.
  void Release() noexcept;

  // Named-local mode: Listen and Connect use the pipe of this name (ASCII or
  // UTF-8; retained) instead of TCP.
  void LocalNameSet(StringRecord* name) noexcept;

  // Starts listening for one peer: TCP on 127.0.0.1:port (0 picks a free
  // port, see BoundPort), or the named pipe. False (and LastError) when it
  // cannot, 123 (ERROR_INVALID_NAME) for a refused pipe name; the Error
  // notification follows at the next Poll. A TCP peer of another user is
  // turned away, and the connection goes on listening.
  bool Listen(uint16_t port) noexcept;
  // Starts connecting to host:port (host borrowed, UTF-8; name resolution
  // may take a moment), or opens the named pipe. False as for Listen. A
  // server of another user ends the attempt with 5 (ERROR_ACCESS_DENIED).
  bool Connect(StringRecord* host, uint16_t port) noexcept;
  // Does the pending work and runs the notifications (see the header note).
  void Poll() noexcept;

  // Queues the record's bytes for sending (sent by this call as far as the
  // transport takes them, the rest by later polls). Takes the reference.
  // Without memory to queue them the bytes are dropped, none sent, and
  // LastError is 14 (ERROR_OUTOFMEMORY); the session goes on.
  void Write(StringRecord* text) noexcept;
  // The first `count` received bytes (fewer when fewer arrived), consumed;
  // all of them; or all of them without consuming. New records (encoding
  // 0xFFFF, caller's reference), null when empty or memory is short.
  StringRecord* Read(uint32_t count) noexcept;
  StringRecord* ReadAll() noexcept;
  StringRecord* Lookahead() noexcept;
  uint32_t BytesAvailable() const noexcept { return uint32_t(received_.size()); }
  // True with *at = the position of the first `byte` at or after `from` in
  // the received bytes; false with *at = the count of received bytes (so a
  // later search may start there). Copies nothing.
  bool Find(char byte, uint32_t from, uint32_t* at) const noexcept;

  // The two steps of closing: ShutDown stops sending (what is queued goes
  // first, as far as the transport takes it without waiting); Disconnect
  // closes the handles. A `discard` Disconnect also drops unread bytes.
  void ShutDown(int32_t how) noexcept;
  void Disconnect(int32_t discard) noexcept;

  // Sends what was written as far as the transport takes it without
  // waiting; true when nothing is left queued. A failure is announced at
  // the next Poll, as for Write.
  bool Flush() noexcept;
  // Bytes written and not yet taken by the transport.
  uint32_t PendingWriteBytes() const noexcept;
  // True while waiting for a peer to connect.
  bool IsListening() const noexcept { return state_ == State::listening; }

  bool IsConnected() const noexcept { return connected_ != 0; }
  int32_t LastError() const noexcept { return lastError_; }
  // The TCP port a listening connection bound (tests listen on port 0).
  uint16_t BoundPort() const noexcept { return boundPort_; }

  ConnectionListener* listener = nullptr;  // borrowed; cleared by the holder before it lets go

 private:
  PeerConnection() = default;
  ~PeerConnection();
  enum class State { idle, listening, connecting, connected, closed };
  void Fail(int32_t code) noexcept;
  void CloseHandles() noexcept;
  void PollTcp() noexcept;
  void PollPipe() noexcept;
  bool FlushTcp() noexcept;
  bool FlushPipe() noexcept;
  bool ReceiveTcp(bool* got) noexcept;
  bool ReceivePipe(bool* got) noexcept;
  void Notify(int which, int32_t code) noexcept;

  int32_t count_ = 1;
  State state_ = State::idle;
  uint8_t connected_ = 0;
  uint8_t namedLocal_ = 0;
  StringRecord* localName_ = nullptr;
  int32_t lastError_ = 0;
  bool connectedPending_ = false;  // announce Connected at the next Poll
  int32_t errorPending_ = 0;       // announce this Error at the next Poll
  uint16_t boundPort_ = 0;
  ByteQueue received_;
  ByteQueue outgoing_;
  // TCP
  uintptr_t socket_ = ~uintptr_t(0);
  uintptr_t listenSocket_ = ~uintptr_t(0);
  // Named pipe (Windows handles and OVERLAPPED blocks, kept opaque here).
  struct PipeState;
  PipeState* pipe_ = nullptr;
};
