/*
 * Wraps one PeerConnection in named-pipe mode and stands in for it with empty results while it
 * could not be allocated. Calls go down to inner_; its notifications, raised only inside Poll,
 * come back through forwarder_, which passes the owner this object instead of the inner pointer.
 */
#include "debugger/channel/local_connection.h"

#include "core/base/check.h"

LocalConnection::LocalConnection(ConnectionListener* owner) noexcept
    : owner_(owner), inner_(nullptr) {
  forwarder_.self = this;
  InnerReady();
}

bool LocalConnection::InnerReady() noexcept {
  if (inner_) return true;
  inner_ = PeerConnection::New();
  if (!inner_) return false;
  inner_->listener = &forwarder_;
  // Replays a name stored while there was no inner connection; LocalNameSet also selects pipe
  // mode, without which Connect and Listen would use TCP.
  if (name_) inner_->LocalNameSet(name_);
  return true;
}

LocalConnection::~LocalConnection() {
  if (inner_) {
    // A notification may destroy this object while the inner Poll still holds its own reference,
    // so the inner connection can outlive forwarder_ and must not call it.
    inner_->listener = nullptr;
    inner_->Release();
  }
  StringRelease(name_);
}

void LocalConnection::NameSet(StringRecord* name) noexcept {
  // Retained before the release, so setting the same record again cannot free it.
  StringRetainRecord(name);
  StringRelease(name_);
  name_ = name;
  if (InnerReady()) inner_->LocalNameSet(name);
}

void LocalConnection::Connect() noexcept {
  if (StringByteLength(name_) == 0 || !InnerReady()) return;
  // Pipe mode ignores host and port; a failure reaches the owner as Error at the next Poll.
  inner_->Connect(nullptr, 0);
}

void LocalConnection::Listen() noexcept {
  if (StringByteLength(name_) == 0 || !InnerReady()) return;
  inner_->Listen(0);
}

void LocalConnection::Close() noexcept {
  if (!inner_) return;
  // Queued bytes go out while the handle is open; Disconnect then drops the rest, unread input and
  // any unannounced error.
  inner_->ShutDown(0);
  inner_->Disconnect(1);
}

void LocalConnection::Poll() noexcept {
  if (inner_) inner_->Poll();
}
StringRecord* LocalConnection::Read(uint32_t count) noexcept {
  return inner_ ? inner_->Read(count) : nullptr;
}
StringRecord* LocalConnection::ReadAll() noexcept { return inner_ ? inner_->ReadAll() : nullptr; }
StringRecord* LocalConnection::Lookahead() noexcept {
  return inner_ ? inner_->Lookahead() : nullptr;
}
void LocalConnection::Write(StringRecord* text) noexcept {
  if (inner_)
    inner_->Write(text);
  else
    StringRelease(text);
}
bool LocalConnection::IsConnected() const noexcept { return inner_ && inner_->IsConnected(); }
int32_t LocalConnection::LastError() const noexcept { return inner_ ? inner_->LastError() : 0; }
uint32_t LocalConnection::BytesAvailable() const noexcept {
  return inner_ ? inner_->BytesAvailable() : 0;
}
bool LocalConnection::Find(char byte, uint32_t from, uint32_t* at) const noexcept {
  if (inner_) return inner_->Find(byte, from, at);
  *at = 0;
  return false;
}
// Without an inner connection nothing is queued, hence true.
bool LocalConnection::Flush() noexcept { return !inner_ || inner_->Flush(); }
uint32_t LocalConnection::PendingWriteBytes() const noexcept {
  return inner_ ? inner_->PendingWriteBytes() : 0;
}
bool LocalConnection::IsListening() const noexcept { return inner_ && inner_->IsListening(); }

void LocalConnection::Forwarder::DataAvailable(const void* connection) noexcept {
  if (connection == self->inner_ && self->owner_) self->owner_->DataAvailable(self);
}
void LocalConnection::Forwarder::Connected(const void* connection) noexcept {
  if (connection == self->inner_ && self->owner_) self->owner_->Connected(self);
}
void LocalConnection::Forwarder::Error(const void* connection, int32_t code) noexcept {
  if (connection == self->inner_ && self->owner_) self->owner_->Error(self, code);
}
