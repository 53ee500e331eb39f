// The input mask walk over any text, mask and separators. The input is
// five length bytes (four separators, the mask) followed by the separators,
// the mask and the text. Beyond not faulting, a text that fits must go on
// fitting once the field has completed it with the following text, and
// walking the accepted text again must give it back unchanged.
// Malformed UTF-8 anywhere is walked byte by byte without a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/text/mask_walk.h"

namespace {

// A stand-in for the factory's mapping: one letter each way, and one that
// maps to two characters (which the walk must refuse).
int32_t CaseMap(void*, bool upper, const uint8_t* c, uint32_t length, uint8_t* out,
                uint32_t capacity) {
  if (length != 2 || capacity < 2 || c[0] != 0xC3) return 0;
  if (upper && c[1] == 0xA9) return out[0] = 0xC3, out[1] = 0x89, 2;
  if (!upper && c[1] == 0x89) return out[0] = 0xC3, out[1] = 0xA9, 2;
  if (upper && c[1] == 0x9F) return out[0] = 'S', out[1] = 'S', 2;
  return 0;
}

bool WellFormed(const uint8_t* bytes, uint32_t length) {
  for (uint32_t at = 0; at < length;) {
    const uint32_t n = Utf8CharLength(bytes, length, at);
    if (n == 1 && bytes[at] >= 0x80) return false;
    at += n;
  }
  return true;
}

MaskOutcome Walk(const std::vector<uint8_t>& text, const std::vector<uint8_t>& mask,
                 const MaskSeparators& separators, MaskBuffer* accepted, MaskBuffer* following) {
  return MaskWalk({text.data(), uint32_t(text.size())}, {mask.data(), uint32_t(mask.size())},
                  separators, &CaseMap, nullptr, accepted, following);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  size_t lengths[5];
  for (int i = 0; i < 4; ++i) lengths[i] = data[i] % 5;
  lengths[4] = data[4];
  size_t at = 5;
  // Heap blocks of exactly each part's size, so reads past either end are caught.
  std::vector<uint8_t> parts[5];
  for (int i = 0; i < 5; ++i) {
    const size_t n = lengths[i] < size - at ? lengths[i] : size - at;
    parts[i].assign(data + at, data + at + n);
    at += n;
  }
  const std::vector<uint8_t> text(data + at, data + size);
  const std::vector<uint8_t>& mask = parts[4];
  const MaskSeparators separators{{parts[0].data(), uint32_t(parts[0].size())},
                                  {parts[1].data(), uint32_t(parts[1].size())},
                                  {parts[2].data(), uint32_t(parts[2].size())},
                                  {parts[3].data(), uint32_t(parts[3].size())}};
  MaskBuffer accepted, following;
  const MaskOutcome outcome = Walk(text, mask, separators, &accepted, &following);
  if (outcome == MaskOutcome::kNoMemory) std::abort();
  if (WellFormed(text.data(), uint32_t(text.size())) &&
      !WellFormed(accepted.bytes(), accepted.length())) {
    std::abort();
  }
  if (Utf8CharCount(accepted.bytes(), accepted.length()) >
      Utf8CharCount(text.data(), uint32_t(text.size()))) {
    std::abort();
  }
  if (outcome != MaskOutcome::kFits) return 0;
  // Pieces of malformed UTF-8 may join into one character when the field
  // puts them together, so the completion holds only for well-formed masks
  // and separators (what the locale and the string conversions give).
  if (!WellFormed(mask.data(), uint32_t(mask.size()))) return 0;
  for (int i = 0; i < 4; ++i) {
    if (!WellFormed(parts[i].data(), uint32_t(parts[i].size()))) return 0;
  }

  std::vector<uint8_t> completed(accepted.bytes(), accepted.bytes() + accepted.length());
  completed.insert(completed.end(), following.bytes(), following.bytes() + following.length());
  MaskBuffer again, unused;
  if (Walk(completed, mask, separators, &again, &unused) != MaskOutcome::kFits) std::abort();

  const std::vector<uint8_t> same(accepted.bytes(), accepted.bytes() + accepted.length());
  MaskBuffer once, rest;
  if (Walk(same, mask, separators, &once, &rest) != MaskOutcome::kFits) std::abort();
  if (once.length() != accepted.length() ||
      (once.length() && std::memcmp(once.bytes(), accepted.bytes(), once.length()) != 0)) {
    std::abort();
  }
  return 0;
}
