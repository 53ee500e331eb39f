/*
 * Presents network adapters as runtime objects that store nothing but an index. Count and the
 * property getters go through the list function in g_layer, which is the Windows adapter table
 * unless NetworkLayerSet replaced it. Every getter on an object with a usable index reads the
 * table again, so results follow the current state, and an index can come to mean another adapter
 * when the table changes. An index without an entry reads as zero addresses and an empty name.
 */
#include "files/system/network_interfaces.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "files/system/launch_environment.h"

namespace {

const char kNetworkInterfaceName[] = "NetworkInterface";
static_assert(sizeof(kNetworkInterfaceName) - 1 == 16);

// Dotted text of the adapter table to a host-order address.
uint32_t AddressOf(const char* text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0;
  return (a & 0xFF) << 24 | (b & 0xFF) << 16 | (c & 0xFF) << 8 | (d & 0xFF);
}

// The adapter table, bound at run time so that the library loads where the
// helper library is missing.
int32_t SystemList(NetworkInterfaceEntry* entries, int32_t capacity, int32_t* total) {
  *total = 0;
  using GetAdaptersInfoFn = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  // Loaded at the first call and kept from then on. A failed load is remembered as well, so later
  // calls report no adapters without trying again.
  static HMODULE library = LoadLibraryW(L"iphlpapi.dll");
  if (!library) return 0;
  auto get = reinterpret_cast<GetAdaptersInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetAdaptersInfo")));
  if (!get) return 0;
  try {
    ULONG size = 16 * 1024;
    std::vector<uint8_t> buffer(size);
    DWORD result = get(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
    // The failed call has put the needed size into size. There is one retry only: if the table
    // outgrows that size as well, the list is reported empty.
    if (result == ERROR_BUFFER_OVERFLOW) {
      buffer.resize(size);
      result = get(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return 0;
    int32_t written = 0;
    // The adapters form a linked list inside buffer, so what is needed must be copied out before
    // the buffer goes.
    for (auto* a = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()); a; a = a->Next) {
      // Entries stop at the capacity but the total goes on counting: capacity 0 with three
      // adapters writes nothing and reports 3.
      if (written < capacity) {
        NetworkInterfaceEntry& e = entries[written++];
        e.address = AddressOf(a->IpAddressList.IpAddress.String);
        e.mask = AddressOf(a->IpAddressList.IpMask.String);
        e.gateway = AddressOf(a->GatewayList.IpAddress.String);
        // With DHCP off the server field is not read and the address stays 0.
        e.dhcpServer = a->DhcpEnabled ? AddressOf(a->DhcpServer.IpAddress.String) : 0;
        // A description too long for the field is cut, and still ends with a zero.
        std::snprintf(e.name, sizeof e.name, "%s", a->Description);
      }
      ++*total;
    }
    return written;
  } catch (...) {
    return 0;
  }
}

// Shared by all interface objects, so replacing it also changes what existing objects report.
NetworkLayer g_layer = {&SystemList};

// The capacity EntryOf offers the layer, which makes 63 the highest index it can fill.
constexpr int32_t kMostInterfaces = 64;

int32_t Count() {
  // C++ has no arrays of length zero, so one element is declared; the capacity of 0 tells the
  // layer to leave it alone.
  NetworkInterfaceEntry entries[1];
  int32_t total = 0;
  g_layer.list(entries, 0, &total);
  return total;
}

// The entry of the object's index; false for -1 and for an index that the
// table no longer has (the entry is then all zero).
bool EntryOf(RuntimeObject* object, NetworkInterfaceEntry* out) {
  // Clearing first is what lets the getters ignore the result: every failure below leaves an entry
  // that reads as "no interface".
  std::memset(out, 0, sizeof *out);
  const int32_t index = reinterpret_cast<NetworkInterfaceRecord*>(object)->index;
  if (index < 0 || index >= kMostInterfaces) return false;
  // The table takes 64 * 276 = 17664 bytes, held on the heap and not on the stack.
  std::vector<NetworkInterfaceEntry> entries;
  try {
    entries.resize(kMostInterfaces);
  } catch (...) {
    return false;
  }
  int32_t total = 0;
  const int32_t written = g_layer.list(entries.data(), kMostInterfaces, &total);
  // Compared with the entries written, not the total, because only those hold data.
  if (index >= written) return false;
  *out = entries[size_t(index)];
  // An installed layer may have filled the whole field; the name getter's strlen needs this zero.
  out->name[sizeof out->name - 1] = 0;
  return true;
}

// The member pointer selects which address is shown, so the four address getters share the null
// check and the lookup.
StringRecord* AddressText(RuntimeObject* object, uint32_t NetworkInterfaceEntry::*field) {
  if (!object) {
    RT_CHECK_FAILED("network interface is nil");
    return nullptr;
  }
  NetworkInterfaceEntry entry;
  EntryOf(object, &entry);
  return IPv4TextAscii(entry.*field);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(NetworkInterface, nullptr, nullptr, sizeof(NetworkInterfaceRecord),
                        EmptyPrivateData, nullptr);

ClassRef* NetworkInterfaceClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kNetworkInterfaceName, nullptr, 0);
}

NetworkLayer NetworkLayerSet(const NetworkLayer* layer) noexcept {
  const NetworkLayer previous = g_layer;
  // The structure is copied, so the caller's need not outlive the call, but the function it points
  // to must stay valid. The returned copy can be passed back to restore the earlier layer.
  g_layer = layer ? *layer : NetworkLayer{&SystemList};
  return previous;
}

RT_ENTRY int32_t NetworkInterfaceCount() noexcept { return Count(); }

RT_ENTRY RuntimeObject* NetworkInterfaceGet(int32_t index) noexcept {
  // With no interfaces Count() - 1 is -1, so -1 is then the only index accepted.
  if (index < -1 || index > Count() - 1) {
    RaiseOutOfBounds();
    return nullptr;
  }
  ClassRef* ref = NetworkInterfaceClassRef();
  RuntimeClass* cls = ref ? ClassRefResolve(ref) : nullptr;
  // Falls back to the built-in class when the class reference cannot be had or resolved.
  RuntimeObject* object = NewObject(cls ? cls : &NetworkInterfaceClass);
  if (object) reinterpret_cast<NetworkInterfaceRecord*>(object)->index = index;
  return object;
}

RT_ENTRY StringRecord* NetworkInterfaceAddress(RuntimeObject* object) noexcept {
  return AddressText(object, &NetworkInterfaceEntry::address);
}
RT_ENTRY StringRecord* NetworkInterfaceMask(RuntimeObject* object) noexcept {
  return AddressText(object, &NetworkInterfaceEntry::mask);
}
RT_ENTRY StringRecord* NetworkInterfaceGateway(RuntimeObject* object) noexcept {
  return AddressText(object, &NetworkInterfaceEntry::gateway);
}
RT_ENTRY StringRecord* NetworkInterfaceDhcpServer(RuntimeObject* object) noexcept {
  return AddressText(object, &NetworkInterfaceEntry::dhcpServer);
}
RT_ENTRY StringRecord* NetworkInterfaceName(RuntimeObject* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("network interface is nil");
    return nullptr;
  }
  NetworkInterfaceEntry entry;
  // The result is ignored on purpose: without an entry the zeroed name gives the empty string.
  EntryOf(object, &entry);
  return StringMake(entry.name, uint32_t(std::strlen(entry.name)), Encoding::UTF8);
}
