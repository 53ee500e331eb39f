// The hash of texts used as hash keys, and the byte hash under it.
#pragma once

#include "core/strings/text_record.h"

// MurmurHash3 in its published x86 32-bit form over `count` bytes (0 or
// less: none) with an explicit seed. Pure; any alignment.
uint32_t MurmurHash3Seeded(const void* data, int32_t count, uint32_t seed) noexcept;

// The per-process seed: drawn from the system's random source on first use
// and kept for the life of the process, so hash values are never stored or
// exchanged.
uint32_t TextHashSeed() noexcept;

// *result = MurmurHash3Seeded (data, count, the process seed). A null result
// address does nothing.
RT_ENTRY void MurmurHash3(const void* data, int32_t count, uint32_t* result) noexcept;

// The hash of *text (borrowed; null = empty): MurmurHash3 over the UTF-16
// units (host order) of the text case-folded (full default folding, the
// folding the text comparison uses) and then brought to NFC. Texts that the
// default comparison calls equal, and texts that differ only in canonical
// composition, hash alike. A null address hashes the empty text.
RT_ENTRY uint32_t TextHash(TextRecord** text) noexcept;
