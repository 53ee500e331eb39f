// Recognising sound files by their first bytes and MPEG audio by its name
// or its frame headers. Pure code over bytes (no platform header): it reads
// outside input and is fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SoundKind : int32_t {
  None = 0,
  Wave = 1,  // "RIFF": loaded into memory whole
  Midi = 2,  // "MThd"
  Mpeg = 3,  // MPEG audio: by name or by a frame header
};

// The kind the first `count` bytes (at most 4 are looked at) announce:
// Wave or Midi when they, read as text that ends at the first zero byte,
// equal that kind's magic; None otherwise.
SoundKind SoundMagicKind(const uint8_t* bytes, size_t count) noexcept;

// Whether the name (`length` bytes, not zero-terminated) ends, byte for
// byte and case-sensitive, in one of the MPEG audio extensions. A name
// shorter than an extension does not match it.
bool MpegAudioNameMatches(const char* name, size_t length) noexcept;

// Whether the 4 bytes are an MPEG audio frame header: frame sync, and no
// reserved version, layer, bit rate, sampling rate or emphasis.
bool MpegFrameHeaderIs(const uint8_t* chunk) noexcept;

// Whether one of the whole 4-byte chunks of `bytes` (from its start; a
// trailing part of fewer than 4 bytes is not a chunk) is a frame header.
// The scan of a file feeds it blocks that start at multiples of 4.
bool MpegFrameHeaderInChunks(const uint8_t* bytes, size_t count) noexcept;
