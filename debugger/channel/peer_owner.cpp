#include "debugger/channel/peer_owner.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>

#include "core/base/memory.h"

namespace {

PeerOwnerLookup g_lookup = nullptr;

// The table, in a block of the library's heap (RtFree it), or null.
void* ConnectionTable(ULONG family) {
  DWORD size = 0;
  void* table = nullptr;
  // Connections come and go between the two calls: try a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD e = GetExtendedTcpTable(table, &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
    if (e == NO_ERROR && table) return table;
    RtFree(table);
    table = nullptr;
    if (e != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    size += 16 * sizeof(MIB_TCP6ROW_OWNER_PID);
    table = RtAlloc(size);
    if (!table) return nullptr;
  }
  RtFree(table);
  return nullptr;
}

uint32_t FarEnd4(const sockaddr_in& local, const sockaddr_in& remote) {
  auto* table = static_cast<MIB_TCPTABLE_OWNER_PID*>(ConnectionTable(AF_INET));
  if (!table) return 0;
  uint32_t owner = 0;
  // The far end's row has our two ends the other way round.
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    if (row.dwLocalAddr == remote.sin_addr.s_addr && row.dwRemoteAddr == local.sin_addr.s_addr &&
        u_short(row.dwLocalPort) == remote.sin_port && u_short(row.dwRemotePort) == local.sin_port) {
      owner = row.dwOwningPid;
      break;
    }
  }
  RtFree(table);
  return owner;
}

uint32_t FarEnd6(const sockaddr_in6& local, const sockaddr_in6& remote) {
  auto* table = static_cast<MIB_TCP6TABLE_OWNER_PID*>(ConnectionTable(AF_INET6));
  if (!table) return 0;
  uint32_t owner = 0;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
    if (std::memcmp(row.ucLocalAddr, &remote.sin6_addr, 16) == 0 &&
        std::memcmp(row.ucRemoteAddr, &local.sin6_addr, 16) == 0 &&
        u_short(row.dwLocalPort) == remote.sin6_port &&
        u_short(row.dwRemotePort) == local.sin6_port) {
      owner = row.dwOwningPid;
      break;
    }
  }
  RtFree(table);
  return owner;
}

// The user of `token` into `buffer`; null when it cannot be read.
PSID TokenUserOf(HANDLE token, unsigned char (&buffer)[256]) {
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) return nullptr;
  return reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
}

}  // namespace

uint32_t TcpFarEndProcess(uintptr_t socket) noexcept {
  sockaddr_storage local{}, remote{};
  int localSize = sizeof local, remoteSize = sizeof remote;
  if (getsockname(SOCKET(socket), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
      getpeername(SOCKET(socket), reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0 ||
      local.ss_family != remote.ss_family)
    return 0;
  if (local.ss_family == AF_INET)
    return FarEnd4(reinterpret_cast<const sockaddr_in&>(local),
                   reinterpret_cast<const sockaddr_in&>(remote));
  if (local.ss_family == AF_INET6)
    return FarEnd6(reinterpret_cast<const sockaddr_in6&>(local),
                   reinterpret_cast<const sockaddr_in6&>(remote));
  return 0;
}

PeerOwner ProcessOwnerOf(uint32_t id) noexcept {
  if (id == 0) return PeerOwner::unknown;
  if (id == GetCurrentProcessId()) return PeerOwner::sameUser;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process)
    return GetLastError() == ERROR_ACCESS_DENIED ? PeerOwner::otherUser : PeerOwner::unknown;
  PeerOwner answer = PeerOwner::unknown;
  HANDLE theirs = nullptr, ours = nullptr;
  alignas(8) unsigned char theirUser[256], ourUser[256];
  if (OpenProcessToken(process, TOKEN_QUERY, &theirs) &&
      OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &ours)) {
    PSID their = TokenUserOf(theirs, theirUser);
    PSID our = TokenUserOf(ours, ourUser);
    if (their && our) answer = EqualSid(their, our) ? PeerOwner::sameUser : PeerOwner::otherUser;
  }
  if (theirs) CloseHandle(theirs);
  if (ours) CloseHandle(ours);
  CloseHandle(process);
  return answer;
}

PeerOwner TcpPeerOwnerFromTable(uintptr_t socket) noexcept {
  return ProcessOwnerOf(TcpFarEndProcess(socket));
}

PeerOwner TcpPeerOwner(uintptr_t socket) noexcept {
  return g_lookup ? g_lookup(socket) : TcpPeerOwnerFromTable(socket);
}

void TcpPeerOwnerLookupSet(PeerOwnerLookup lookup) noexcept { g_lookup = lookup; }
