/*
 * Walks the entries of a .mo catalogue held in memory and hands each key with its translation to a
 * callback, without copying. Two parallel tables of length and offset pairs lead to the strings.
 */
#include "text/catalogues/mo_file.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  bool big;
  // The word at `offset`; the caller has checked offset + 4 <= size.
  uint32_t Word(uint64_t offset) const {
    const uint8_t* p = data + offset;
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // All arithmetic in 64 bits: no 32-bit offset plus length can wrap.
  bool Holds(uint64_t offset, uint64_t length) const {
    // The first test keeps the subtraction from wrapping. With size 28, offset 20 takes a length
    // of 8 but not 9.
    return offset <= size && length <= size - offset;
  }
};

}  // namespace

uint32_t MoFileRead(const uint8_t* data, size_t size, MoEntryCallback callback,
                    void* context) noexcept {
  if (!data || size < kMoHeaderSize || !callback) return 0;
  Reader r{data, size, false};
  if (r.Word(0) != kMoMagic) {
    r.big = true;
    if (r.Word(0) != kMoMagic) r.big = false;
  }
  const uint64_t n = r.Word(8), keys = r.Word(12), translations = r.Word(16);
  // A table entry is 8 bytes, so these two checks cover every Word call in the loop. n comes from
  // 32 bits, so n * 8 fits in 64.
  if (!r.Holds(keys, n * 8) || !r.Holds(translations, n * 8)) return 0;
  uint32_t read = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t keyLength = r.Word(keys + 8 * i), keyOffset = r.Word(keys + 8 * i + 4);
    const uint64_t textLength = r.Word(translations + 8 * i);
    const uint64_t textOffset = r.Word(translations + 8 * i + 4);
    if (!r.Holds(keyOffset, keyLength) || !r.Holds(textOffset, textLength)) continue;
    callback(context, data + keyOffset, uint32_t(keyLength), data + textOffset, uint32_t(textLength));
    ++read;
  }
  return read;
}
