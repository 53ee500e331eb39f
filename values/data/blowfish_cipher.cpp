/*
 * Expands a key into a per-object Blowfish state and runs that state over pairs of 32-bit halves,
 * singly or across a memory block; the byte search at the end is independent of it. The block path
 * runs from ApplyBlock, which asks the installed getter for the bytes, through ApplyBytes, which
 * loads and stores the halves, to the round functions. Setting a key runs the encryption on the
 * half-built state to fill its tables, so the state must not be used for data meanwhile.
 * Enciphering and deciphering only read it.
 */
#include "values/data/blowfish_cipher.h"

#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"

namespace {

// Runs the full key schedule with no key bytes, so an object that was never given a key already
// has usable tables, derived from the constants alone.
void CipherConstruct(void* data, RuntimeObject*) {
  BlowfishStateSetKey(static_cast<BlowfishState*>(data), nullptr, 0);
}

const ClassDescriptorOperations kCipherOperations = {&CipherConstruct, nullptr};

// Null until BlowfishMemoryBlockAccessSet is called; ApplyBlock then returns without touching the
// block.
MemoryBlockBytesGetter g_blockAccess = nullptr;

// The four bytes of x, highest first, each index their own S-box. The additions wrap modulo 2^32,
// and the order add, xor, add must be kept for results to match the cipher.
inline uint32_t F(const BlowfishState* s, uint32_t x) {
  return ((s->s[0][x >> 24] + s->s[1][(x >> 16) & 0xFF]) ^ s->s[2][(x >> 8) & 0xFF]) +
         s->s[3][x & 0xFF];
}

// Bytes 01 02 03 04 load as 0x04030201 when little and 0x01020304 otherwise. Widening before the
// shift keeps a high top byte out of the sign bit of an int.
inline uint32_t Load(const uint8_t* p, bool little) {
  return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void Store(uint8_t* p, uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (little ? 8 * i : 24 - 8 * i));
}

bool ApplyBytes(const BlowfishState* state, uint8_t* data, uint32_t size, bool little,
                void (*op)(const BlowfishState*, uint32_t*, uint32_t*)) {
  // Tested before the loop so that a refused block is left whole: 12 bytes raise, and the first 8
  // are not enciphered. A size of 0 passes and does nothing.
  if (size % 8 != 0) {
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0,
                      "The memory block's size must be a multiple of 8 bytes.");
    return false;
  }
  for (uint32_t k = 0; k < size; k += 8) {
    uint32_t l = Load(data + k, little), r = Load(data + k + 4, little);
    op(state, &l, &r);
    Store(data + k, l, little);
    Store(data + k + 4, r, little);
  }
  return true;
}

// The block is looked at before the cipher, so a block without data returns before a bad cipher
// object can fail its check. The bool from the byte functions is dropped, as the exception already
// reports a bad size.
void ApplyBlock(RuntimeObject* cipher, RuntimeObject* block, bool encrypt) {
  if (!block || !g_blockAccess) return;
  MemoryBlockBytes bytes{nullptr, 0, true};
  if (!g_blockAccess(block, &bytes) || !bytes.data) return;
  const BlowfishState* state = BlowfishStateOf(cipher);
  if (!state) return;
  if (encrypt)
    BlowfishEncryptBytes(state, bytes.data, bytes.size, bytes.littleEndian);
  else
    BlowfishDecryptBytes(state, bytes.data, bytes.size, bytes.littleEndian);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(BlowfishCipher, nullptr, nullptr, sizeof(RuntimeObject), BlowfishState,
                        &kCipherOperations);

void BlowfishMemoryBlockAccessSet(MemoryBlockBytesGetter getter) noexcept { g_blockAccess = getter; }

BlowfishState* BlowfishStateOf(RuntimeObject* cipher) noexcept {
  // The class is tested first because the private data of some other class would be misread as a
  // BlowfishState.
  if (!cipher || !ObjectIsA(cipher, BlowfishCipherDescriptor.linkedClass)) {
    RT_CHECK_FAILED("not a cipher object");
    return nullptr;
  }
  return static_cast<BlowfishState*>(ClassPrivateData(&BlowfishCipherDescriptor, cipher));
}

void BlowfishStateEncrypt(const BlowfishState* s, uint32_t* left, uint32_t* right) noexcept {
  uint32_t l = *left, r = *right;
  for (int i = 0; i < 16; ++i) {
    l ^= s->p[i];
    r ^= F(s, l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  // Undoes the swap made by the sixteenth round, so that the last two P words meet the right
  // halves.
  const uint32_t t = l;
  l = r;
  r = t;
  r ^= s->p[16];
  l ^= s->p[17];
  *left = l;
  *right = r;
}

void BlowfishStateDecrypt(const BlowfishState* s, uint32_t* left, uint32_t* right) noexcept {
  uint32_t l = *left, r = *right;
  // The same rounds with the P words taken from 17 down to 2, leaving 1 and 0 for the end. This
  // reverses BlowfishStateEncrypt without needing an inverse of F.
  for (int i = 17; i > 1; --i) {
    l ^= s->p[i];
    r ^= F(s, l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  const uint32_t t = l;
  l = r;
  r = t;
  r ^= s->p[1];
  l ^= s->p[0];
  *left = l;
  *right = r;
}

// The key may be null only when length is 0, since it is then not read.
void BlowfishStateSetKey(BlowfishState* state, const uint8_t* key, uint32_t length) noexcept {
  uint32_t j = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b) {
      // The key repeats to fill 18 words, 72 bytes in all. A 3-byte key 01 02 03 gives 0x01020301,
      // then 0x02030102.
      word = word << 8 | (length ? key[j] : 0);
      if (length && ++j == length) j = 0;
    }
    state->p[i] = kBlowfishInitialP[i] ^ word;
  }
  std::memcpy(state->s, kBlowfishInitialS, sizeof state->s);
  // The halves carry over from one encryption to the next, through the P words and on into the
  // S-boxes, and each call already sees the entries replaced before it. Resetting them or changing
  // the order would give different tables.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    BlowfishStateEncrypt(state, &l, &r);
    state->p[i] = l;
    state->p[i + 1] = r;
  }
  for (auto& box : state->s)
    for (int i = 0; i < 256; i += 2) {
      BlowfishStateEncrypt(state, &l, &r);
      box[i] = l;
      box[i + 1] = r;
    }
}

bool BlowfishEncryptBytes(const BlowfishState* state, uint8_t* data, uint32_t size,
                          bool littleEndian) noexcept {
  return ApplyBytes(state, data, size, littleEndian, &BlowfishStateEncrypt);
}

bool BlowfishDecryptBytes(const BlowfishState* state, uint8_t* data, uint32_t size,
                          bool littleEndian) noexcept {
  return ApplyBytes(state, data, size, littleEndian, &BlowfishStateDecrypt);
}

RT_ENTRY void BlowfishKeySchedule(RuntimeObject* cipher, StringRecord** key) noexcept {
  if (!key) {
    RT_CHECK_FAILED("null cipher key");
    return;
  }
  BlowfishState* state = BlowfishStateOf(cipher);
  if (!state) return;
  // The whole byte length: a key cut at its first zero byte would be a
  // weaker key than the caller asked for.
  const StringRecord* k = *key;
  BlowfishStateSetKey(state, k ? StringBytes(k) : nullptr, StringByteLength(k));
}

RT_ENTRY void BlowfishEncryptBuffer(RuntimeObject* cipher, RuntimeObject* block) noexcept {
  ApplyBlock(cipher, block, true);
}

RT_ENTRY void BlowfishDecryptBuffer(RuntimeObject* cipher, RuntimeObject* block) noexcept {
  ApplyBlock(cipher, block, false);
}

RT_ENTRY void BlowfishEncryptBlock(RuntimeObject* cipher, uint32_t* left, uint32_t* right) noexcept {
  if (!left || !right) return;
  if (const BlowfishState* state = BlowfishStateOf(cipher)) BlowfishStateEncrypt(state, left, right);
}

// Takes the state itself, where BlowfishEncryptBlock takes the cipher object, so no class check
// happens here.
RT_ENTRY void BlowfishDecryptBlock(BlowfishState* state, uint32_t* left, uint32_t* right) noexcept {
  if (!state || !left || !right) return;
  BlowfishStateDecrypt(state, left, right);
}

RT_ENTRY int32_t HorspoolSearch(const uint8_t* pattern, int32_t m, const uint8_t* text,
                                int32_t n) noexcept {
  if (m < 0) m = 0;
  if (n < 0) n = 0;
  if (m == 0) return 0;
  if (m > n || !pattern || !text) return n;
  int32_t shift[256];
  for (int32_t& s : shift) s = m;
  // Later positions overwrite earlier ones, leaving the distance from a byte's last occurrence to
  // the pattern's end. For "abc" that is a 2, b 1, c 0, and 3 for other bytes.
  for (int32_t j = 0; j < m; ++j) shift[pattern[j]] = m - 1 - j;
  int32_t i = m - 1, j = m - 1;
  for (;;) {
    if (text[i] != pattern[j]) {
      // i has moved back by the bytes already matched, so m - j is the least step that moves the
      // window forward. Searching "ababc" for "abc", the a at index 2 steps by 2, and the match is
      // found at 2.
      const int32_t step = shift[text[i]] > m - j ? shift[text[i]] : m - j;
      i += step;
      if (i >= n) return n;
      j = m - 1;
    } else {
      --i;
      if (--j < 0) return i + 1;
    }
  }
}
