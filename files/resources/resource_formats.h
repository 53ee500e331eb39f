// The layouts inside embedded resources: pure code (no platform header),
// fuzzable. Every read is checked against the record's byte count.
#pragma once

#include <cstdint>
#include <string_view>

// A database resource: u32 LE engine-name length L, L name bytes, u32 LE
// payload size P, P payload bytes. Views into the record's bytes.
struct DatabaseResourceView {
  std::string_view engine;
  const uint8_t* payload;
  uint32_t payloadSize;
};
// False (view untouched) when the bytes are null or 4 + L + 4 + P exceeds
// `size`.
bool DatabaseResourceParse(const uint8_t* bytes, uint32_t size, DatabaseResourceView* view) noexcept;

// The file-name extension (with its dot) for movie bytes: ".avi" for a RIFF
// file of form "AVI", ".asf" for an ASF header object, ".mov" otherwise.
const char* MovieExtensionSniff(const uint8_t* bytes, uint32_t size) noexcept;
