#include "debugger/channel/peer_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/base/check.h"
#include "debugger/channel/peer_owner.h"
#include "debugger/channel/pipe_name.h"
#include "files/network/network_services.h"

namespace {

constexpr DWORD kPipeBufferSize = 4096;
// What one TCP receive asks for: large reads keep a fast peer cheap.
constexpr size_t kTcpReceiveChunk = 64 * 1024;
// Host names longer than DNS allows are not looked up.
constexpr uint32_t kHostNameLimit = 255;

uint32_t g_receive_limit = kConnectionReceiveLimit;

bool SetNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

StringRecord* RecordOf(const char* bytes, size_t n) {
  if (n == 0) return nullptr;
  StringRecord* r = StringRecordAllocate(uint32_t(n));
  if (!r) return nullptr;
  std::memcpy(StringBytes(r), bytes, n);
  r->encoding = Encoding::Unknown;
  return r;
}

bool PipePathOfRecord(const StringRecord* name, wchar_t (&path)[kPipePathCapacity]) {
  return name && PipePathOf(StringBytes(name), name->length, path);
}

// A peer that is known to run as another user may not have the process.
bool TcpPeerAdmitted(SOCKET s) { return TcpPeerOwner(uintptr_t(s)) != PeerOwner::otherUser; }

// The connection's error code for a failed pipe call: the errors that mean
// the other end has gone read as the peer closing, the rest as they are.
int32_t PipeErrorCode(DWORD e) {
  const bool closed = e == ERROR_BROKEN_PIPE || e == ERROR_NO_DATA ||
                      e == ERROR_PIPE_NOT_CONNECTED || e == ERROR_HANDLE_EOF;
  return closed ? kConnectionPeerClosed : int32_t(e);
}

// GetOverlappedResult without waiting. The wait on the event, even for no
// time, comes first: Wine finishes a pipe transfer only when the thread
// enters a wait, so a poll loop that never sleeps would see it pending for
// ever.
BOOL OverlappedDone(HANDLE handle, OVERLAPPED* o, DWORD* n) {
  if (o->hEvent) WaitForSingleObject(o->hEvent, 0);
  return GetOverlappedResult(handle, o, n, FALSE);
}

// A DACL that grants the pipe to the current user alone; the default one
// would let every account read it.
struct CurrentUserSecurity {
  SECURITY_ATTRIBUTES attributes{};
  SECURITY_DESCRIPTOR descriptor{};
  alignas(8) unsigned char acl[512];
  alignas(8) unsigned char user[256];
  bool Build() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    const BOOL got = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    if (!got) return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    const DWORD aclSize = DWORD(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    if (aclSize > sizeof acl) return false;
    PACL list = reinterpret_cast<PACL>(acl);
    if (!InitializeAcl(list, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE))
      return false;
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    attributes.bInheritHandle = FALSE;
    return true;
  }
};

// True when the process at the server end of `pipe` runs as the same user
// as this one; anything less certain is refused.
bool PipeServerIsCurrentUser(HANDLE pipe) {
  ULONG serverId = 0;
  if (!GetNamedPipeServerProcessId(pipe, &serverId)) return false;
  return ProcessOwnerOf(serverId) == PeerOwner::sameUser;
}

}  // namespace

struct PeerConnection::PipeState {
  RT_HEAP_ALLOCATED
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool server = false;
  OVERLAPPED connect{};
  OVERLAPPED read{};
  OVERLAPPED write{};
  bool connectPending = false;
  bool readPending = false;
  bool writePending = false;
  ByteQueue writing;   // the bytes of the write in flight
  char buffer[kPipeBufferSize];
};

void PeerConnectionReceiveLimitSet(uint32_t limit) noexcept {
  g_receive_limit = limit ? limit : kConnectionReceiveLimit;
}

PeerConnection* PeerConnection::New() noexcept { return new (std::nothrow) PeerConnection; }

PeerConnection::~PeerConnection() {
  CloseHandles();
  StringRelease(localName_);
}

void PeerConnection::Release() noexcept {
  if (--count_ == 0) delete this;
}

void PeerConnection::LocalNameSet(StringRecord* name) noexcept {
  StringRetainRecord(name);
  StringRelease(localName_);
  localName_ = name;
  namedLocal_ = 1;
}

void PeerConnection::Fail(int32_t code) noexcept {
  lastError_ = code;
  CloseHandles();
  state_ = State::closed;
  errorPending_ = code ? code : -1;
}

void PeerConnection::CloseHandles() noexcept {
  connected_ = 0;
  connectedPending_ = false;
  if (socket_ != INVALID_SOCKET) closesocket(SOCKET(socket_));
  if (listenSocket_ != INVALID_SOCKET) closesocket(SOCKET(listenSocket_));
  socket_ = listenSocket_ = INVALID_SOCKET;
  if (pipe_) {
    if (pipe_->handle != INVALID_HANDLE_VALUE) {
      // The OVERLAPPED blocks must outlive every operation still in flight.
      if (pipe_->connectPending || pipe_->readPending || pipe_->writePending) {
        CancelIo(pipe_->handle);
        DWORD n;
        if (pipe_->connectPending) GetOverlappedResult(pipe_->handle, &pipe_->connect, &n, TRUE);
        if (pipe_->readPending) GetOverlappedResult(pipe_->handle, &pipe_->read, &n, TRUE);
        if (pipe_->writePending) GetOverlappedResult(pipe_->handle, &pipe_->write, &n, TRUE);
      }
      if (pipe_->server) DisconnectNamedPipe(pipe_->handle);
      CloseHandle(pipe_->handle);
    }
    for (OVERLAPPED* o : {&pipe_->connect, &pipe_->read, &pipe_->write})
      if (o->hEvent) CloseHandle(o->hEvent);
    delete pipe_;
    pipe_ = nullptr;
  }
}

bool PeerConnection::Listen(uint16_t port) noexcept {
  CloseHandles();
  outgoing_.Clear();
  if (namedLocal_) {
    wchar_t path[kPipePathCapacity];
    if (!PipePathOfRecord(localName_, path)) {
      Fail(ERROR_INVALID_NAME);
      return false;
    }
    pipe_ = new (std::nothrow) PipeState;
    CurrentUserSecurity security;
    if (!pipe_ || !security.Build()) {
      Fail(pipe_ ? int32_t(GetLastError()) : ERROR_OUTOFMEMORY);
      return false;
    }
    pipe_->server = true;
    pipe_->handle = CreateNamedPipeW(
        path, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kPipeBufferSize, kPipeBufferSize, 0, &security.attributes);
    if (pipe_->handle == INVALID_HANDLE_VALUE) {
      Fail(int32_t(GetLastError()));
      return false;
    }
    pipe_->connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pipe_->connect.hEvent) {
      Fail(int32_t(GetLastError()));
      return false;
    }
    if (ConnectNamedPipe(pipe_->handle, &pipe_->connect)) {
      connectedPending_ = true;
    } else {
      const DWORD e = GetLastError();
      if (e == ERROR_PIPE_CONNECTED) {
        connectedPending_ = true;
      } else if (e == ERROR_IO_PENDING) {
        pipe_->connectPending = true;
      } else {
        Fail(int32_t(e));
        return false;
      }
    }
    state_ = connectedPending_ ? State::connected : State::listening;
    return true;
  }
  if (!SocketServicesReady()) {
    Fail(WSASYSNOTREADY);
    return false;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    Fail(WSAGetLastError());
    return false;
  }
  listenSocket_ = s;
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Loopback only: the peer gets the process's memory, so never the network.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 1) != 0 || !SetNonBlocking(s)) {
    Fail(WSAGetLastError());
    return false;
  }
  int length = sizeof address;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    boundPort_ = ntohs(address.sin_port);
  state_ = State::listening;
  return true;
}

bool PeerConnection::Connect(StringRecord* host, uint16_t port) noexcept {
  CloseHandles();
  if (namedLocal_) {
    wchar_t path[kPipePathCapacity];
    if (!PipePathOfRecord(localName_, path)) {
      Fail(ERROR_INVALID_NAME);
      return false;
    }
    pipe_ = new (std::nothrow) PipeState;
    if (!pipe_) {
      Fail(ERROR_OUTOFMEMORY);
      return false;
    }
    // Identification level: the server may learn who connected, never act as us.
    pipe_->handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
                                    SECURITY_IDENTIFICATION,
                                nullptr);
    if (pipe_->handle == INVALID_HANDLE_VALUE) {
      Fail(int32_t(GetLastError()));
      return false;
    }
    // Anyone may create a pipe of a well-known name first: talk only to a
    // server running as the same user.
    if (!PipeServerIsCurrentUser(pipe_->handle)) {
      Fail(ERROR_ACCESS_DENIED);
      return false;
    }
    state_ = State::connected;
    connectedPending_ = true;
    return true;
  }
  if (!SocketServicesReady()) {
    Fail(WSASYSNOTREADY);
    return false;
  }
  // A name with a zero byte inside would be looked up cut short.
  const uint32_t length = StringByteLength(host);
  char name[kHostNameLimit + 1];
  if (length == 0 || length > kHostNameLimit || std::memchr(StringBytes(host), 0, length)) {
    Fail(WSAHOST_NOT_FOUND);
    return false;
  }
  std::memcpy(name, StringBytes(host), length);
  name[length] = 0;
  char service[8];
  std::snprintf(service, sizeof service, "%u", unsigned(port));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, service, &hints, &found) != 0 || !found) {
    const int e = WSAGetLastError();
    if (found) freeaddrinfo(found);
    Fail(e ? e : WSAHOST_NOT_FOUND);
    return false;
  }
  // A name with both kinds of address (localhost) is tried over IPv4, where
  // a development environment is most likely to listen.
  const addrinfo* chosen = found;
  for (const addrinfo* a = found; a; a = a->ai_next)
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
  SOCKET s = socket(chosen->ai_family, chosen->ai_socktype, chosen->ai_protocol);
  if (s == INVALID_SOCKET || !SetNonBlocking(s)) {
    const int e = WSAGetLastError();
    if (s != INVALID_SOCKET) closesocket(s);
    freeaddrinfo(found);
    Fail(e);
    return false;
  }
  socket_ = s;
  const int result = connect(s, chosen->ai_addr, int(chosen->ai_addrlen));
  freeaddrinfo(found);
  if (result == 0) {
    if (!TcpPeerAdmitted(s)) {
      Fail(ERROR_ACCESS_DENIED);
      return false;
    }
    state_ = State::connected;
    connectedPending_ = true;
    return true;
  }
  const int e = WSAGetLastError();
  if (e != WSAEWOULDBLOCK && e != WSAEINPROGRESS) {
    Fail(e);
    return false;
  }
  state_ = State::connecting;
  return true;
}

void PeerConnection::Notify(int which, int32_t code) noexcept {
  if (!listener) return;
  if (which == 0) listener->Connected(this);
  if (which == 1) listener->DataAvailable(this);
  if (which == 2) listener->Error(this, code);
}

void PeerConnection::Poll() noexcept {
  Retain();  // a notification may drop the holder's reference
  if (!errorPending_ && state_ != State::idle && state_ != State::closed) {
    if (pipe_)
      PollPipe();
    else
      PollTcp();
  }
  // Failures of this poll, or of a Listen/Connect/Write since the last one.
  if (errorPending_) {
    const int32_t code = errorPending_;
    errorPending_ = 0;
    Notify(2, code);
  }
  Release();
}

void PeerConnection::PollTcp() noexcept {
  if (state_ == State::listening) {
    SOCKET s = accept(SOCKET(listenSocket_), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
      const int e = WSAGetLastError();
      if (e != WSAEWOULDBLOCK) Fail(e);
      return;
    }
    // Turned away without a word: the listener waits for the right peer.
    if (!TcpPeerAdmitted(s)) {
      closesocket(s);
      return;
    }
    // One peer: nobody else gets in once it is here.
    closesocket(SOCKET(listenSocket_));
    listenSocket_ = INVALID_SOCKET;
    socket_ = s;
    SetNonBlocking(s);
    state_ = State::connected;
    connectedPending_ = true;
  }
  if (state_ == State::connecting) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(SOCKET(socket_), &writable);
    FD_SET(SOCKET(socket_), &failed);
    timeval none{0, 0};
    if (select(0, nullptr, &writable, &failed, &none) <= 0) return;
    if (FD_ISSET(SOCKET(socket_), &failed)) {
      int e = 0;
      int size = sizeof e;
      getsockopt(SOCKET(socket_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&e), &size);
      Fail(e ? e : WSAECONNREFUSED);
      return;
    }
    if (!TcpPeerAdmitted(SOCKET(socket_))) {
      Fail(ERROR_ACCESS_DENIED);
      return;
    }
    state_ = State::connected;
    connectedPending_ = true;
  }
  if (connectedPending_) {
    connectedPending_ = false;
    connected_ = 1;
    Notify(0, 0);
    if (state_ != State::connected) return;
  }
  if (!FlushTcp()) return;
  bool got = false;
  ReceiveTcp(&got);
  if (got) Notify(1, 0);
}

bool PeerConnection::FlushTcp() noexcept {
  while (!outgoing_.empty() && socket_ != INVALID_SOCKET) {
    const int n = send(SOCKET(socket_), outgoing_.data(), int(outgoing_.size()), 0);
    if (n > 0) {
      outgoing_.Consume(size_t(n));
      continue;
    }
    const int e = WSAGetLastError();
    if (e == WSAEWOULDBLOCK) return true;
    Fail(e);
    return false;
  }
  return true;
}

// Received bytes stop at the limit. A buffer that this poll filled goes to
// the holder first; one that was already full when the poll began, and that
// the peer adds to, is the end of the session. A lack of memory leaves the
// bytes in the transport for a later poll.
bool PeerConnection::ReceiveTcp(bool* got) noexcept {
  const size_t limit = g_receive_limit;
  const bool wasFull = received_.size() >= limit;
  for (;;) {
    const size_t room = received_.size() < limit ? limit - received_.size() : 0;
    if (room == 0 && !wasFull) return true;
    char probe;
    char* into = &probe;
    size_t want = 1;
    if (room) {
      want = room < kTcpReceiveChunk ? room : kTcpReceiveChunk;
      if (!received_.Reserve(want, limit)) return true;
      into = received_.Tail();
    }
    const int n = recv(SOCKET(socket_), into, int(want), 0);
    if (n > 0) {
      if (!room) {
        Fail(kConnectionMessageTooLong);
        return false;
      }
      received_.Commit(size_t(n));
      *got = true;
      continue;
    }
    if (n == 0) {
      Fail(kConnectionPeerClosed);
      return false;
    }
    const int e = WSAGetLastError();
    if (e == WSAEWOULDBLOCK) return true;
    Fail(e);
    return false;
  }
}

void PeerConnection::PollPipe() noexcept {
  DWORD n = 0;
  if (pipe_->connectPending) {
    if (!OverlappedDone(pipe_->handle, &pipe_->connect, &n)) {
      const DWORD e = GetLastError();
      if (e == ERROR_IO_INCOMPLETE) return;
      pipe_->connectPending = false;
      if (e != ERROR_PIPE_CONNECTED) {
        Fail(int32_t(e));
        return;
      }
    }
    pipe_->connectPending = false;
    state_ = State::connected;
    connectedPending_ = true;
  }
  if (connectedPending_) {
    connectedPending_ = false;
    connected_ = 1;
    Notify(0, 0);
    if (state_ != State::connected || !pipe_) return;
  }
  if (!FlushPipe()) return;
  bool got = false;
  ReceivePipe(&got);
  if (got) Notify(1, 0);
}

bool PeerConnection::FlushPipe() noexcept {
  DWORD n = 0;
  for (;;) {
    if (pipe_->writePending) {
      if (!OverlappedDone(pipe_->handle, &pipe_->write, &n)) {
        const DWORD e = GetLastError();
        if (e == ERROR_IO_INCOMPLETE) return true;
        pipe_->writePending = false;
        Fail(PipeErrorCode(e));
        return false;
      }
      pipe_->writePending = false;
      pipe_->writing.Consume(n);
    }
    if (pipe_->writing.empty()) {
      if (outgoing_.empty()) return true;
      pipe_->writing.Swap(outgoing_);
    }
    if (!pipe_->write.hEvent) pipe_->write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pipe_->write.hEvent) return true;  // out of handles: a later poll tries again
    ResetEvent(pipe_->write.hEvent);
    if (WriteFile(pipe_->handle, pipe_->writing.data(), DWORD(pipe_->writing.size()), &n,
                  &pipe_->write)) {
      pipe_->writing.Consume(n);
      continue;
    }
    const DWORD e = GetLastError();
    if (e == ERROR_IO_PENDING) {
      pipe_->writePending = true;
      continue;  // it may already be done
    }
    Fail(PipeErrorCode(e));
    return false;
  }
}

// The limit as for TCP (see ReceiveTcp). The overlapped read lands in the
// pipe's own buffer, and room for it in the received bytes is reserved
// before it starts, so its bytes always have a place when it completes.
bool PeerConnection::ReceivePipe(bool* got) noexcept {
  const size_t limit = g_receive_limit;
  const bool wasFull = received_.size() >= limit;
  DWORD n = 0;
  auto take = [&](DWORD count) {
    if (count > limit - (received_.size() < limit ? received_.size() : limit)) {
      Fail(kConnectionMessageTooLong);
      return false;
    }
    std::memcpy(received_.Tail(), pipe_->buffer, count);
    received_.Commit(count);
    if (count) *got = true;
    return true;
  };
  for (;;) {
    if (pipe_->readPending) {
      if (!OverlappedDone(pipe_->handle, &pipe_->read, &n)) {
        const DWORD e = GetLastError();
        if (e == ERROR_IO_INCOMPLETE) return true;
        pipe_->readPending = false;
        Fail(PipeErrorCode(e));
        return false;
      }
      pipe_->readPending = false;
      if (!take(n)) return false;
    }
    const size_t room = received_.size() < limit ? limit - received_.size() : 0;
    if (room == 0 && !wasFull) return true;
    // A full buffer reads one byte more: whether the peer has more to say
    // (or has gone).
    const DWORD want = room ? DWORD(room < kPipeBufferSize ? room : kPipeBufferSize) : 1;
    if (!received_.Reserve(want, limit + 1)) return true;
    if (!pipe_->read.hEvent) pipe_->read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pipe_->read.hEvent) return true;
    ResetEvent(pipe_->read.hEvent);
    if (ReadFile(pipe_->handle, pipe_->buffer, want, &n, &pipe_->read)) {
      // Completed at once; the result is also posted to the OVERLAPPED block.
      if (!take(n)) return false;
      continue;
    }
    const DWORD e = GetLastError();
    if (e == ERROR_IO_PENDING) {
      pipe_->readPending = true;
      continue;
    }
    if (e == ERROR_MORE_DATA) continue;
    Fail(PipeErrorCode(e));
    return false;
  }
}

void PeerConnection::Write(StringRecord* text) noexcept {
  // No failed check here: the writer may be the failed-check reporter.
  if (text && text->length && !outgoing_.Append(StringBytes(text), text->length))
    lastError_ = ERROR_OUTOFMEMORY;
  StringRelease(text);
  if (state_ == State::connected && connected_) {
    if (pipe_)
      FlushPipe();
    else
      FlushTcp();
  }
}

bool PeerConnection::Flush() noexcept {
  if (state_ == State::connected && connected_) {
    if (pipe_)
      FlushPipe();
    else
      FlushTcp();
  }
  return PendingWriteBytes() == 0;
}

uint32_t PeerConnection::PendingWriteBytes() const noexcept {
  return uint32_t(outgoing_.size() + (pipe_ ? pipe_->writing.size() : 0));
}

StringRecord* PeerConnection::Read(uint32_t count) noexcept {
  const size_t n = count < received_.size() ? count : received_.size();
  StringRecord* r = RecordOf(received_.data(), n);
  if (r || n == 0) received_.Consume(n);
  return r;
}

bool PeerConnection::Find(char byte, uint32_t from, uint32_t* at) const noexcept {
  const size_t size = received_.size();
  if (from < size)
    if (const void* hit = std::memchr(received_.data() + from, byte, size - from)) {
      *at = uint32_t(static_cast<const char*>(hit) - received_.data());
      return true;
    }
  *at = uint32_t(size);
  return false;
}

StringRecord* PeerConnection::ReadAll() noexcept { return Read(uint32_t(received_.size())); }

StringRecord* PeerConnection::Lookahead() noexcept {
  return RecordOf(received_.data(), received_.size());
}

void PeerConnection::ShutDown(int32_t /*how*/) noexcept {
  if (state_ != State::connected) return;
  if (pipe_) {
    FlushPipe();
  } else if (socket_ != INVALID_SOCKET) {
    FlushTcp();
    if (socket_ != INVALID_SOCKET) shutdown(SOCKET(socket_), SD_SEND);
  }
}

void PeerConnection::Disconnect(int32_t discard) noexcept {
  CloseHandles();
  outgoing_.Free();
  // A peer that sent up to the limit leaves a large block behind.
  if (discard) received_.Free();
  if (state_ != State::idle) state_ = State::closed;
  errorPending_ = 0;
}
