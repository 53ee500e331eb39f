/*
 * Reads a hardware address from text and lays out the packet that wakes its machine. The parser
 * first looks for a separator anywhere in the text, which decides between the grouped form and the
 * plain twelve digits; the builder then repeats the six bytes it produced.
 */
#include "files/network/wake_on_lan_packet.h"

#include <cstring>

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsSeparator(char c) { return c == ':' || c == '-' || c == '.'; }
}  // namespace

// On false, the first bytes of the address may already be overwritten, so the caller must not use
// it.
bool HardwareAddressParse(std::string_view text, uint8_t address[6]) noexcept {
  bool separated = false;
  for (char c : text) separated |= IsSeparator(c);
  if (!separated) {
    if (text.size() != 12) return false;
    for (size_t i = 0; i < 6; ++i) {
      const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
      if (high < 0 || low < 0) return false;
      address[i] = uint8_t(high << 4 | low);
    }
    return true;
  }
  size_t group = 0, start = 0;
  // Runs one step past the end so that the last group is closed like the others. A trailing
  // separator thus leaves an empty piece and fails.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsSeparator(text[i])) continue;
    const std::string_view piece = text.substr(start, i - start);
    if (group >= 6 || piece.empty() || piece.size() > 2) return false;
    int value = 0;
    for (char c : piece) {
      const int digit = HexValue(c);
      if (digit < 0) return false;
      // For 1a the value goes from 1 to 1 * 16 + 10 = 26.
      value = value << 4 | digit;
    }
    address[group++] = uint8_t(value);
    start = i + 1;
  }
  return group == 6;
}

void WakeOnLanPacketBuild(const uint8_t address[6], uint8_t packet[kWakeOnLanPacketSize]) noexcept {
  std::memset(packet, 0xFF, 6);
  // The last copy starts at 6 + 6 * 15 = 96 and ends at 102, the packet size.
  for (size_t copy = 0; copy < 16; ++copy) std::memcpy(packet + 6 + 6 * copy, address, 6);
}
