// The Blowfish block cipher (64-bit blocks, 16 rounds, key-dependent
// S-boxes) as a framework class, applied to memory blocks in electronic
// codebook mode, and a byte-pattern search.
//
// The buffer mode enciphers every 8-byte block on its own, with no chaining
// and no integrity check: it keeps old data readable, it does not protect
// it.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/strings/string_record.h"

// The private data of a cipher object: the four S-boxes, then the P-array.
struct BlowfishState {
  uint32_t s[4][256];
  uint32_t p[18];
};
static_assert(sizeof(BlowfishState) == 4 * 1024 + 72);
static_assert(offsetof(BlowfishState, p) == 4096);

// The published initial values: the fractional hexadecimal digits of pi,
// the P-array first, then the S-boxes.
extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

// BlowfishCipherClass / BlowfishCipherDescriptor. A new object holds the
// initial state (as for an empty key).
RT_DECLARE_BUILTIN_CLASS(BlowfishCipher);

// The bytes of a framework memory block, as the cipher reads them.
struct MemoryBlockBytes {
  uint8_t* data;      // null for a block without data
  uint32_t size;
  bool littleEndian;  // the block's byte order for 32-bit reads and writes
};
// Fills *out for a memory block object; false when the object is not one.
using MemoryBlockBytesGetter = bool (*)(RuntimeObject* block, MemoryBlockBytes* out);
// The layer that owns memory blocks installs its getter here; until one is
// installed the buffer entry points treat every block as one without data.
void BlowfishMemoryBlockAccessSet(MemoryBlockBytesGetter getter) noexcept;

// ---- Entry points ------------------------------------------------------------

// The cipher's state for the key (borrowed holder): every byte of the
// string counts, zero bytes included; an empty key acts as a key of zero
// bytes. A null key holder or a null cipher is a failed check and leaves
// the state as it was.
RT_ENTRY void BlowfishKeySchedule(RuntimeObject* cipher, StringRecord** key) noexcept;
// Enciphers (deciphers) the whole memory block in place, 8 bytes at a time,
// each half read and written in the block's own byte order. A null block or
// one without data is left alone; a size that is not a multiple of 8 raises
// InvalidArgumentException and changes nothing.
RT_ENTRY void BlowfishEncryptBuffer(RuntimeObject* cipher, RuntimeObject* block) noexcept;
RT_ENTRY void BlowfishDecryptBuffer(RuntimeObject* cipher, RuntimeObject* block) noexcept;
// One 64-bit block as two 32-bit halves, in place. Null arguments do nothing.
RT_ENTRY void BlowfishEncryptBlock(RuntimeObject* cipher, uint32_t* left, uint32_t* right) noexcept;
RT_ENTRY void BlowfishDecryptBlock(BlowfishState* state, uint32_t* left, uint32_t* right) noexcept;

// Index of the first occurrence of the m pattern bytes in the n text bytes,
// or n when there is none; an empty pattern is found at 0. Negative lengths
// count as 0. Re-entrant (the shift table is the caller's stack).
RT_ENTRY int32_t HorspoolSearch(const uint8_t* pattern, int32_t m, const uint8_t* text,
                                int32_t n) noexcept;

// ---- Internal ------------------------------------------------------------------

// The state of a cipher object, or null (with a failed check) for null or
// another class.
BlowfishState* BlowfishStateOf(RuntimeObject* cipher) noexcept;
// The initial state, then the key schedule over `length` key bytes.
void BlowfishStateSetKey(BlowfishState* state, const uint8_t* key, uint32_t length) noexcept;
void BlowfishStateEncrypt(const BlowfishState* state, uint32_t* left, uint32_t* right) noexcept;
void BlowfishStateDecrypt(const BlowfishState* state, uint32_t* left, uint32_t* right) noexcept;
// The buffer modes over a byte range. A size that is not a multiple of 8
// raises InvalidArgumentException and changes nothing (false).
bool BlowfishEncryptBytes(const BlowfishState* state, uint8_t* data, uint32_t size,
                          bool littleEndian) noexcept;
bool BlowfishDecryptBytes(const BlowfishState* state, uint8_t* data, uint32_t size,
                          bool littleEndian) noexcept;
