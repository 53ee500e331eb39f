#include "graphics/media/media_sniff.h"

#include <cstring>

namespace {

constexpr char kWaveMagic[] = "RIFF";
constexpr char kMidiMagic[] = "MThd";

// Compared in this order; the 5-byte one sits between the 4-byte ones.
constexpr const char* kMpegExtensions[] = {".mp3", ".mp2", ".mpa", ".mpga", ".mp1"};

bool TextEquals(const uint8_t* bytes, size_t count, const char* magic) {
  // The bytes count as text up to the first zero, as the magic does.
  size_t length = 0;
  while (length < count && length < 4 && bytes[length] != 0) ++length;
  return length == std::strlen(magic) && std::memcmp(bytes, magic, length) == 0;
}

}  // namespace

SoundKind SoundMagicKind(const uint8_t* bytes, size_t count) noexcept {
  if (!bytes || count == 0) return SoundKind::None;
  if (TextEquals(bytes, count, kWaveMagic)) return SoundKind::Wave;
  if (TextEquals(bytes, count, kMidiMagic)) return SoundKind::Midi;
  return SoundKind::None;
}

bool MpegAudioNameMatches(const char* name, size_t length) noexcept {
  if (!name) return false;
  for (const char* extension : kMpegExtensions) {
    const size_t n = std::strlen(extension);
    if (length >= n && std::memcmp(name + length - n, extension, n) == 0) return true;
  }
  return false;
}

bool MpegFrameHeaderIs(const uint8_t* b) noexcept {
  return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 &&  // frame sync
         ((b[1] >> 3) & 3) != 1 &&                   // version: reserved
         ((b[1] >> 1) & 3) != 0 &&                   // layer: reserved
         (b[2] >> 4) != 15 &&                        // bit rate: invalid
         ((b[2] >> 2) & 3) != 3 &&                   // sampling rate: reserved
         (b[3] & 3) != 2;                            // emphasis: reserved
}

bool MpegFrameHeaderInChunks(const uint8_t* bytes, size_t count) noexcept {
  if (!bytes) return false;
  for (size_t at = 0; at + 4 <= count; at += 4)
    if (bytes[at] == 0xFF && MpegFrameHeaderIs(bytes + at)) return true;
  return false;
}
