// An endpoint with no transport, for tests of what the agent sends: nothing
// ever arrives, and each message the agent writes reaches Sent as framed.
#pragma once

#include <string>
#include <utility>

#include "core/strings/string_core.h"
#include "debugger/channel/peer_endpoint.h"

class TransportlessEndpoint : public PeerEndpoint {
 public:
  void Listen() noexcept override {}
  void Close() noexcept override {}
  void Connect() noexcept override {}
  void Poll() noexcept override {}

 protected:
  // One message as the agent wrote it (sequence prefix and terminator kept).
  virtual void Sent(std::string framed) noexcept = 0;

  const void* TransportId() const noexcept override { return this; }
  StringRecord* TransportLookahead() noexcept override { return nullptr; }
  StringRecord* TransportRead(uint32_t) noexcept override { return nullptr; }
  void TransportWrite(StringRecord* text) noexcept override {
    std::string framed(reinterpret_cast<const char*>(StringBytes(text)), text->length);
    StringRelease(text);
    Sent(std::move(framed));
  }
  void TransportShutDown() noexcept override {}
};
