// The machine's network interfaces as framework objects. An object holds an
// index into the network layer's table; -1 is "no interface" (its addresses
// read 0.0.0.0 and its name is empty, and the layer is never asked about it).
#pragma once

#include <cstdint>

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

struct NetworkInterfaceRecord {
  RuntimeObject header;
  int32_t index;
};
static_assert(offsetof(NetworkInterfaceRecord, index) == 24);
RT_DECLARE_BUILTIN_CLASS(NetworkInterface);
ClassRef* NetworkInterfaceClassRef() noexcept;  // "NetworkInterface", 16 characters

// What the interface object asks of the network. Addresses are in host
// order (192.168.0.1 = 0xC0A80001).
struct NetworkInterfaceEntry {
  uint32_t address, mask, gateway, dhcpServer;
  char name[260];  // UTF-8
};
struct NetworkLayer {
  // The current interfaces (count of entries written, at most `capacity`;
  // the total may be larger and comes back in *total).
  int32_t (*list)(NetworkInterfaceEntry* entries, int32_t capacity, int32_t* total);
};
// Installs `layer` (null: the system's adapter table) and returns the
// previous one.
NetworkLayer NetworkLayerSet(const NetworkLayer* layer) noexcept;

RT_ENTRY int32_t NetworkInterfaceCount() noexcept;
// A new interface object for 0..count-1, or for -1 (no interface); other
// indexes raise OutOfBoundsException and give null.
RT_ENTRY RuntimeObject* NetworkInterfaceGet(int32_t index) noexcept;
// The interface's addresses as ASCII dotted texts, and its name (UTF-8). A
// null object is a failed check and gives null.
RT_ENTRY StringRecord* NetworkInterfaceAddress(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* NetworkInterfaceMask(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* NetworkInterfaceGateway(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* NetworkInterfaceDhcpServer(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* NetworkInterfaceName(RuntimeObject* object) noexcept;
