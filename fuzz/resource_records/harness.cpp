// Resource record layouts and hardware-address texts as a code image or an
// application hands them over: any bytes. The views a parse gives must lie
// inside the input, and the address reader must never read past it.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "files/network/wake_on_lan_packet.h"
#include "files/resources/resource_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  const uint8_t* begin = input.data();
  const uint8_t* end = begin + input.size();
  DatabaseResourceView view{};
  if (DatabaseResourceParse(begin, uint32_t(input.size()), &view)) {
    const auto* name = reinterpret_cast<const uint8_t*>(view.engine.data());
    if (name < begin || name + view.engine.size() > end) std::abort();
    if (view.payload < begin || view.payload + view.payloadSize > end) std::abort();
  }
  const char* extension = MovieExtensionSniff(begin, uint32_t(input.size()));
  if (!extension || extension[0] != '.') std::abort();
  uint8_t address[6];
  if (HardwareAddressParse(std::string_view(reinterpret_cast<const char*>(begin), input.size()),
                           address)) {
    uint8_t packet[kWakeOnLanPacketSize];
    WakeOnLanPacketBuild(address, packet);
  }
  return 0;
}
