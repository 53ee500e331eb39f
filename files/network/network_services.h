// Network state, host-name lookups and Wake-on-LAN.
//
// Text arguments are consumed (released by the operation); text results are
// new references. Nothing here raises.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/api.h"
#include "core/strings/string_record.h"

struct addrinfo;
struct hostent;

// The resolver's entry points, bound to the system's socket library on first
// use (which also starts the socket services). A null entry makes the
// lookups take their fallback path; tests clear entries to reach it.
struct ResolverFunctions {
  int (__stdcall* getAddrInfo)(const char*, const char*, const addrinfo*, addrinfo**);
  void (__stdcall* freeAddrInfo)(addrinfo*);
  const char* (__stdcall* inetNtop)(int, const void*, char*, size_t);
  hostent* (__stdcall* getHostByName)(const char*);
  unsigned long (__stdcall* inetAddr)(const char*);
  int (__stdcall* getNameInfo)(const void*, int, char*, unsigned long, char*, unsigned long, int);
};
// Starts the system's socket services once for the process (they are never
// stopped); true when they run. Every socket user calls it first.
bool SocketServicesReady() noexcept;

// The process's table (never null; its entries may be).
ResolverFunctions* ResolverFunctionsGet() noexcept;

// True when the system reports the network as available (the text is
// unused). The system library is loaded from the system folder only.
RT_ENTRY RtBool NetworkStateQuery(StringByValue text) noexcept;
// The canonical name of the host's first address; the name itself when the
// lookup gives no address or no name; the empty text on a lookup error.
RT_ENTRY StringRecord* HostNameCanonical(StringByValue name) noexcept;
// The host's first IPv4 address as text (else its last IPv6 address); the
// name itself when it has none; the empty text on a lookup error.
RT_ENTRY StringRecord* HostNameToAddress(StringByValue name) noexcept;
// Sends the magic packet for `hardwareAddress` to UDP port 9 of `host`.
// An address that does not read as six bytes sends nothing; nothing is
// reported.
RT_ENTRY void WakeOnLanSend(StringByValue host, StringByValue hardwareAddress) noexcept;

// The same for compiled code: the holders are borrowed, results are new
// references for the caller.
RT_ENTRY RtBool NetworkAvailable() noexcept;
RT_ENTRY StringRecord* HostNameToAddressText(StringRecord** host) noexcept;
RT_ENTRY StringRecord* HostNameCanonicalText(StringRecord** host) noexcept;
RT_ENTRY void WakeOnLanEntry(StringRecord** host, StringRecord** hardwareAddress) noexcept;

// As WakeOnLanSend to any port, with borrowed texts; true when sent.
bool WakeOnLanSendTo(StringRecord* host, uint16_t port, StringRecord* hardwareAddress) noexcept;
// One UDP datagram to host:port (broadcast allowed), waiting at most two
// seconds for the send; true when it went out.
bool DatagramSend(const char* host, uint16_t port, const void* data, size_t size) noexcept;
