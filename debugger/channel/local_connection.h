// A connection over a named local endpoint: a PeerConnection in named-local
// mode under a name of the user's choosing. Its notifications reach the
// owner with the LocalConnection itself as the connection argument.
#pragma once

#include "debugger/channel/peer_connection.h"

class LocalConnection {
 public:
  RT_HEAP_ALLOCATED
  // `owner` (borrowed, may be null) receives the notifications. When memory
  // is short the inner connection is made later, at the first NameSet,
  // Connect or Listen that finds the memory.
  explicit LocalConnection(ConnectionListener* owner) noexcept;
  ~LocalConnection();
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  // Stores the name (retained; the old one released) and puts the inner
  // connection into named-local mode under it.
  void NameSet(StringRecord* name) noexcept;
  StringRecord* Name() const noexcept { return name_; }
  // Connect and Listen do nothing until a non-empty name is set.
  void Connect() noexcept;
  void Listen() noexcept;
  // Shuts the inner connection down and disconnects it, whatever its state.
  void Close() noexcept;

  // Straight to the inner connection (see PeerConnection). Null when the
  // inner connection could not be made.
  void Poll() noexcept;
  StringRecord* Read(uint32_t count) noexcept;
  StringRecord* ReadAll() noexcept;
  StringRecord* Lookahead() noexcept;
  void Write(StringRecord* text) noexcept;  // takes the reference
  bool IsConnected() const noexcept;
  int32_t LastError() const noexcept;
  uint32_t BytesAvailable() const noexcept;
  bool Find(char byte, uint32_t from, uint32_t* at) const noexcept;
  bool Flush() noexcept;
  uint32_t PendingWriteBytes() const noexcept;
  bool IsListening() const noexcept;
  PeerConnection* Inner() const noexcept { return inner_; }

 private:
  class Forwarder final : public ConnectionListener {
   public:
    LocalConnection* self = nullptr;
    void DataAvailable(const void* connection) noexcept override;
    void Connected(const void* connection) noexcept override;
    void Error(const void* connection, int32_t code) noexcept override;
  };
  StringRecord* name_ = nullptr;
  ConnectionListener* owner_;
  bool InnerReady() noexcept;
  Forwarder forwarder_;
  PeerConnection* inner_;
};
