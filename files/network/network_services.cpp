/*
 * Answers whether the network is up, turns host names into addresses or canonical names, and sends
 * Wake-on-LAN packets over UDP. The lookups go through one process-wide function table, filled on
 * first request, which also starts the socket services; an empty entry there steers them to an
 * older call or back to the name they were given. A wake request parses the hardware address,
 * builds the packet and passes it to the datagram sender, which uses the system's resolver
 * directly. The entry points taking holders add a reference first, because the services behind
 * them consume their texts.
 */
#include "files/network/network_services.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "files/network/wake_on_lan_packet.h"
#include "files/system/launch_environment.h"

namespace {

ResolverFunctions g_resolver;
bool g_resolverBound = false;

// The name's text in the system code page, as the resolver reads it; false
// for a name that cannot reach it whole (an embedded NUL).
bool ResolverName(StringRecord* name, std::string& out) {
  if (!name) return false;
  // The conversion takes over a reference; this extra one leaves the caller's own intact.
  StringRetainRecord(name);
  OwnedString system;
  StringConvertEncoding(system.out(), Encoding::Unknown, name);
  out.assign(system.bytes());
  // An empty name is refused too, so the lookups return the empty text for it without asking the
  // resolver.
  return !out.empty() && out.find('\0') == std::string::npos;
}

// An IPv4 address as it lies in socket structures (network byte order).
StringRecord* DottedText(uint32_t networkOrder) { return IPv4TextAscii(ntohl(networkOrder)); }

// Gives the adopted reference back as the result, so the text consumed on entry is neither
// released nor copied.
StringRecord* Same(OwnedString& name) { return name.release(); }

// The services consume their texts; compiled code only lends its holders.
StringRecord* Lent(StringRecord** holder) {
  StringRecord* record = holder ? *holder : nullptr;
  StringRetainRecord(record);
  return record;
}

}  // namespace

bool SocketServicesReady() noexcept {
  // Started once and never stopped: sockets of every layer use them until
  // the process ends.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

ResolverFunctions* ResolverFunctionsGet() noexcept {
  // The entries are filled in once, so one that is cleared afterwards stays cleared on later
  // calls.
  if (!g_resolverBound) {
    g_resolverBound = true;
    SocketServicesReady();
    g_resolver.getAddrInfo = &getaddrinfo;
    g_resolver.freeAddrInfo = &freeaddrinfo;
    // The table's types avoid the socket headers' own names, so this entry and getNameInfo need a
    // cast to the plain parameter types.
    g_resolver.inetNtop = reinterpret_cast<const char*(__stdcall*)(int, const void*, char*, size_t)>(
        &inet_ntop);
    g_resolver.getHostByName = &gethostbyname;
    g_resolver.inetAddr = &inet_addr;
    g_resolver.getNameInfo = reinterpret_cast<int(__stdcall*)(
        const void*, int, char*, unsigned long, char*, unsigned long, int)>(&getnameinfo);
  }
  return &g_resolver;
}

RT_ENTRY RtBool NetworkStateQuery(StringByValue text) noexcept {
  // The text is released before the first return, so that every path consumes it.
  StringRelease(text);
  wchar_t path[MAX_PATH + 16];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  // On success the length excludes the closing zero and is at most 259. The appended name needs 12
  // characters and a zero, so 259 + 13 = 272 units fit in the 276 of the buffer.
  if (length == 0 || length >= MAX_PATH) return 0;
  std::wcscpy(path + length, L"\\sensapi.dll");
  // With a full path, this flag makes the search for the library's own dependencies begin in its
  // folder instead of the program's.
  HMODULE library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return 0;
  using Query = BOOL(WINAPI*)(LPDWORD);
  RtBool alive = 0;
  if (auto query = reinterpret_cast<Query>(
          reinterpret_cast<void*>(GetProcAddress(library, "IsNetworkAlive")))) {
    // The call fills in the kind of connection here, but only its return value counts.
    DWORD flags = 0;
    alive = query(&flags) ? 1 : 0;
  }
  FreeLibrary(library);
  return alive;
}

RT_ENTRY StringRecord* HostNameCanonical(StringByValue name) noexcept {
  OwnedString owned = OwnedString::Adopt(name);
  ResolverFunctions* r = ResolverFunctionsGet();
  std::string text;
  if (!ResolverName(owned.get(), text)) return StringMakeEmpty();
  if (r->getAddrInfo && r->freeAddrInfo) {
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE | AI_CANONNAME;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (r->getAddrInfo(text.c_str(), nullptr, &hints, &list) != 0) return StringMakeEmpty();
    StringRecord* result = nullptr;
    // The name comes from a reverse lookup of the first address; the list's own canonical name
    // field is not read.
    if (list && list->ai_addr && r->getNameInfo) {
      char host[1025] = {};
      if (r->getNameInfo(list->ai_addr, int(list->ai_addrlen), host, sizeof host, nullptr, 0,
                         NI_NOFQDN) == 0 &&
          host[0])
        result = StringMake(host, uint32_t(std::strlen(host)), SystemTextEncodingGet());
    }
    // The list is freed before either result is returned. A null result here means no address or
    // no name was found, and the caller gets its own text back.
    r->freeAddrInfo(list);
    return result ? result : Same(owned);
  }
  if (!r->inetAddr) return Same(owned);
  // This fallback does no name lookup: it reads dotted numbers only. INADDR_NONE means the text
  // was not one; the all-ones broadcast address has the same value and so also comes back as its
  // own text.
  const unsigned long address = r->inetAddr(text.c_str());
  if (address == INADDR_NONE) return Same(owned);
  return DottedText(address);
}

RT_ENTRY StringRecord* HostNameToAddress(StringByValue name) noexcept {
  OwnedString owned = OwnedString::Adopt(name);
  ResolverFunctions* r = ResolverFunctionsGet();
  std::string text;
  if (!ResolverName(owned.get(), text)) return StringMakeEmpty();
  if (r->getAddrInfo && r->freeAddrInfo) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (r->getAddrInfo(text.c_str(), nullptr, &hints, &list) != 0) return StringMakeEmpty();
    OwnedString result;
    // The first IPv4 entry ends the loop. An IPv6 entry is noted but the search goes on, so a
    // later IPv6 entry replaces it and an IPv4 one wins over both.
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
      if (!entry->ai_addr) continue;
      const bool v4 = entry->ai_family == AF_INET;
      if (r->inetNtop) {
        const void* address =
            v4 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr)
               : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr);
        // The longest IPv6 text has 45 characters, which leaves one byte for the closing zero.
        char buffer[46] = {};
        if (r->inetNtop(entry->ai_family, address, buffer, sizeof buffer))
          *result.out() = StringMake(buffer, uint32_t(std::strlen(buffer)), Encoding::UTF8);
        if (v4) break;
      } else if (v4) {
        *result.out() = DottedText(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        break;
      }
    }
    r->freeAddrInfo(list);
    return result.get() ? result.release() : Same(owned);
  }
  if (!r->getHostByName) return Same(owned);
  hostent* host = r->getHostByName(text.c_str());
  if (!host || !host->h_addr_list || !host->h_addr_list[0] || host->h_addrtype != AF_INET)
    return Same(owned);
  uint32_t address = 0;
  // The host entry belongs to the socket library, so the address is copied out and nothing is
  // freed. The AF_INET test above ensures that it has four bytes.
  std::memcpy(&address, host->h_addr_list[0], sizeof address);
  return DottedText(address);
}

bool DatagramSend(const char* host, uint16_t port, const void* data, size_t size) noexcept {
  // Called for its side effect of starting the socket services; the lookup below does not use the
  // table, so cleared entries do not change it.
  ResolverFunctionsGet();
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host, service.c_str(), &hints, &list) != 0) return false;
  bool sent = false;
  // Tries the host's addresses in turn, with a new socket for each, until one send takes the whole
  // datagram. Success means that the system accepted it, not that it arrived.
  for (addrinfo* entry = list; entry && !sent; entry = entry->ai_next) {
    SOCKET s = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    const BOOL broadcast = TRUE;
    // Without this option the system refuses to send to a broadcast address.
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&broadcast), sizeof broadcast);
    const DWORD timeout = 2000;  // a send never holds the application thread for long
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sent = sendto(s, static_cast<const char*>(data), int(size), 0, entry->ai_addr,
                  int(entry->ai_addrlen)) == int(size);
    closesocket(s);
  }
  freeaddrinfo(list);
  return sent;
}

bool WakeOnLanSendTo(StringRecord* host, uint16_t port, StringRecord* hardwareAddress) noexcept {
  uint8_t address[6];
  const std::string_view text =
      hardwareAddress ? std::string_view(reinterpret_cast<const char*>(StringBytes(hardwareAddress)),
                                         hardwareAddress->length)
                      : std::string_view();
  // Wide text is read through its UTF-8 form so that its digits are found.
  OwnedString utf8;
  std::string_view digits = text;
  if (hardwareAddress && EncodingIsWide(hardwareAddress->encoding)) {
    StringRecord* source = hardwareAddress;
    StringToUTF8(&source, utf8.out());
    // The view points into utf8, which must therefore outlive the parse below.
    digits = utf8.bytes();
  }
  // The hardware address is checked before the host, so a malformed one costs no conversion or
  // lookup.
  if (!HardwareAddressParse(digits, address)) return false;
  std::string hostText;
  if (!ResolverName(host, hostText)) return false;
  uint8_t packet[kWakeOnLanPacketSize];
  WakeOnLanPacketBuild(address, packet);
  return DatagramSend(hostText.c_str(), port, packet, sizeof packet);
}

RT_ENTRY void WakeOnLanSend(StringByValue host, StringByValue hardwareAddress) noexcept {
  OwnedString ownedHost = OwnedString::Adopt(host), ownedAddress = OwnedString::Adopt(hardwareAddress);
  WakeOnLanSendTo(ownedHost.get(), 9, ownedAddress.get());
}

RT_ENTRY RtBool NetworkAvailable() noexcept {
  // The query takes over a text that it never reads.
  static constexpr char kProbe[] = "network status";
  return NetworkStateQuery(StringMake(kProbe, sizeof kProbe - 1, Encoding::ASCII));
}

// If the lookup answers with the name itself, the caller receives the reference that Lent added,
// and the holder keeps its own.
RT_ENTRY StringRecord* HostNameToAddressText(StringRecord** host) noexcept {
  return HostNameToAddress(Lent(host));
}

RT_ENTRY StringRecord* HostNameCanonicalText(StringRecord** host) noexcept {
  return HostNameCanonical(Lent(host));
}

RT_ENTRY void WakeOnLanEntry(StringRecord** host, StringRecord** hardwareAddress) noexcept {
  WakeOnLanSend(Lent(host), Lent(hardwareAddress));
}
