// Reader of message-catalogue files in the machine-object format of GNU
// gettext (.mo), in either byte order. Pure code over a byte range: the
// file's contents come from outside, so every count, length and offset is
// checked against the range before use.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMoMagic = 0x950412DE;
constexpr size_t kMoHeaderSize = 20;  // magic, revision, N, O, T

// Called once per entry in file order with the key and translation bytes
// (borrowed; they point into the range and are not zero-terminated).
using MoEntryCallback = void (*)(void* context, const uint8_t* key, uint32_t keyLength,
                                 const uint8_t* translation, uint32_t translationLength);

// Reads the catalogue in `data`/`size`. The magic decides the byte order
// (a magic that matches in neither order is read little-endian). Returns
// the number of entries handed to the callback. A header or a key or
// translation table that lies outside the range gives 0 entries; an entry
// whose key or translation lies outside the range is skipped, the others
// are read.
uint32_t MoFileRead(const uint8_t* data, size_t size, MoEntryCallback callback,
                    void* context) noexcept;
