// A scripted development-environment peer for the debugger channel tests:
// it listens (loopback TCP on a free port, or a named pipe of its own
// name), accepts the library's connection and reads and writes framed
// messages, every wait bounded. Its script runs on an OS thread of its own.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string>
#include <vector>

class DebugPeer {
 public:
  enum class Kind { tcp, pipe };
  static constexpr DWORD kWait = 10000;  // milliseconds for any one wait

  explicit DebugPeer(Kind kind) : kind_(kind) {
    if (kind == Kind::tcp) {
      WSADATA data;
      WSAStartup(MAKEWORD(2, 2), &data);
      listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
      ::listen(listen_, 1);
      int n = sizeof a;
      getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
      port = ntohs(a.sin_port);
    } else {
      static int serial = 0;
      name = "rtl-test-peer-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++serial);
      const std::wstring path = L"\\\\.\\pipe\\" + std::wstring(name.begin(), name.end());
      pipe_ = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                               nullptr);
    }
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~DebugPeer() {
    Close(false);
    if (listen_ != INVALID_SOCKET) closesocket(listen_);
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    CloseHandle(event_);
  }
  DebugPeer(const DebugPeer&) = delete;
  DebugPeer& operator=(const DebugPeer&) = delete;

  bool ready() const { return kind_ == Kind::tcp ? listen_ != INVALID_SOCKET : pipe_ != INVALID_HANDLE_VALUE; }

  // Waits for the library to connect.
  bool Accept() {
    if (kind_ == Kind::tcp) {
      fd_set r;
      FD_ZERO(&r);
      FD_SET(listen_, &r);
      timeval t{long(kWait / 1000), 0};
      if (select(0, &r, nullptr, nullptr, &t) != 1) return false;
      socket_ = accept(listen_, nullptr, nullptr);
      return socket_ != INVALID_SOCKET;
    }
    OVERLAPPED o{};
    o.hEvent = event_;
    ResetEvent(event_);
    if (ConnectNamedPipe(pipe_, &o)) return true;
    const DWORD e = GetLastError();
    if (e == ERROR_PIPE_CONNECTED) return true;
    if (e != ERROR_IO_PENDING) return false;
    return Finish(&o) >= 0;
  }

  // The next message without its terminator; false on timeout or close.
  bool Receive(std::string* message) {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *message = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      char chunk[4096];
      int n = 0;
      if (kind_ == Kind::tcp) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(socket_, &r);
        timeval t{long(kWait / 1000), 0};
        if (select(0, &r, nullptr, nullptr, &t) != 1) return false;
        n = recv(socket_, chunk, sizeof chunk, 0);
      } else {
        OVERLAPPED o{};
        o.hEvent = event_;
        ResetEvent(event_);
        DWORD got = 0;
        if (ReadFile(pipe_, chunk, sizeof chunk, &got, &o))
          n = int(got);
        else if (GetLastError() == ERROR_IO_PENDING)
          n = Finish(&o);
        else
          n = -1;
      }
      if (n <= 0) return false;
      buffer_.append(chunk, size_t(n));
    }
  }

  // Writes raw bytes (the caller frames them).
  bool SendRaw(const std::string& bytes) {
    if (kind_ == Kind::tcp)
      return send(socket_, bytes.data(), int(bytes.size()), 0) == int(bytes.size());
    OVERLAPPED o{};
    o.hEvent = event_;
    ResetEvent(event_);
    DWORD n = 0;
    if (WriteFile(pipe_, bytes.data(), DWORD(bytes.size()), &n, &o)) return true;
    return GetLastError() == ERROR_IO_PENDING && Finish(&o) == int(bytes.size());
  }
  // Sends each text framed as "0|text\n", all in one write.
  bool Send(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& t : texts) bytes += "0|" + t + "\n";
    return SendRaw(bytes);
  }

  // Waits until the library has read every byte sent over the pipe (a
  // server that disconnects drops what is still in the pipe); TCP delivers
  // what was sent before its close by itself.
  void Drain() {
    if (pipe_ != INVALID_HANDLE_VALUE) FlushFileBuffers(pipe_);
  }

  // Ends the connection; `reset` aborts a TCP connection instead of closing it.
  void Close(bool reset) {
    if (socket_ != INVALID_SOCKET) {
      if (reset) {
        linger l{1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
      }
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
    if (pipe_ != INVALID_HANDLE_VALUE) {
      DisconnectNamedPipe(pipe_);
      CloseHandle(pipe_);
      pipe_ = INVALID_HANDLE_VALUE;
    }
  }

  uint16_t port = 0;
  std::string name;

 private:
  int Finish(OVERLAPPED* o) {
    if (WaitForSingleObject(o->hEvent, kWait) != WAIT_OBJECT_0) {
      CancelIo(pipe_);
      DWORD n;
      GetOverlappedResult(pipe_, o, &n, TRUE);
      return -1;
    }
    DWORD n = 0;
    return GetOverlappedResult(pipe_, o, &n, FALSE) ? int(n) : -1;
  }
  Kind kind_;
  SOCKET listen_ = INVALID_SOCKET;
  SOCKET socket_ = INVALID_SOCKET;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  std::string buffer_;
};
