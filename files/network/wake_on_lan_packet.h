// The Wake-on-LAN magic packet: pure code (no platform header), fuzzable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kWakeOnLanPacketSize = 102;  // 6 x FF, then 16 copies of the address

// Reads a hardware address written as six groups of one or two hex digits
// separated by ':', '-' or '.' (a one-digit group is read with a leading 0),
// or as twelve hex digits without separators. False for anything else
// (wrong group count, empty or long groups, non-hex characters): nothing is
// then to be sent.
bool HardwareAddressParse(std::string_view text, uint8_t address[6]) noexcept;

// Six 0xFF bytes, then the address sixteen times.
void WakeOnLanPacketBuild(const uint8_t address[6], uint8_t packet[kWakeOnLanPacketSize]) noexcept;
