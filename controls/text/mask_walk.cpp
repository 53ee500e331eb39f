#include "controls/text/mask_walk.h"

#include <cstring>

#include "core/base/memory.h"

MaskBuffer::~MaskBuffer() { RtFree(bytes_); }

bool MaskBuffer::Append(const uint8_t* bytes, uint32_t length) noexcept {
  if (length == 0) return true;
  if (length > UINT32_MAX - length_) return false;
  if (length_ + length > capacity_) {
    uint32_t capacity = capacity_ ? capacity_ : 16;
    while (capacity < length_ + length) capacity = capacity > UINT32_MAX / 2 ? length_ + length
                                                                            : capacity * 2;
    void* grown = RtRealloc(bytes_, capacity);
    if (!grown) return false;
    bytes_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
  }
  std::memcpy(bytes_ + length_, bytes, length);
  length_ += length;
  return true;
}

uint32_t Utf8CharLength(const uint8_t* bytes, uint32_t length, uint32_t offset) noexcept {
  if (offset >= length) return 0;
  const uint8_t* p = bytes + offset;
  const uint32_t left = length - offset;
  const uint8_t lead = p[0];
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead: it excludes overlong forms,
  // the surrogates (ED A0..BF) and code points above U+10FFFF.
  uint32_t n = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (left < n || p[1] < low || p[1] > high) return 1;
  for (uint32_t i = 2; i < n; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 1;
  }
  return n;
}

uint32_t Utf8CharCount(const uint8_t* bytes, uint32_t length) noexcept {
  uint32_t count = 0;
  for (uint32_t at = 0; at < length; at += Utf8CharLength(bytes, length, at)) ++count;
  return count;
}

namespace {

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool IsLetter(uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
// '&' and 'C' take anything but the control characters.
bool IsPrintableLead(uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

enum class Conversion { kNone, kUpper, kLower };

// Room for the longest full case mapping of one character (three code
// points) with margin.
constexpr uint32_t kMappedRoom = 32;

struct Walker {
  MaskText text, mask;
  const MaskSeparators& separators;
  MaskCaseMap caseMap;
  void* caseContext;
  Conversion conversion = Conversion::kNone;

  // The character at `offset` of the text after the active conversion, into
  // `out`; its length in *mapped. False when memory ran out.
  bool Converted(uint32_t offset, uint32_t length, uint8_t* out, uint32_t* mapped) const {
    const uint8_t* c = text.bytes + offset;
    std::memcpy(out, c, length);
    *mapped = length;
    if (conversion == Conversion::kNone) return true;
    const bool upper = conversion == Conversion::kUpper;
    if (length == 1) {
      if (upper && c[0] >= 'a' && c[0] <= 'z') out[0] = uint8_t(c[0] - 32);
      if (!upper && c[0] >= 'A' && c[0] <= 'Z') out[0] = uint8_t(c[0] + 32);
      return true;
    }
    if (!caseMap) return true;
    const int32_t written = caseMap(caseContext, upper, c, length, out, kMappedRoom);
    if (written < 0) return false;
    // A mapping to several characters ("\u00DF" to "SS") is not taken: one
    // place of the mask holds one character, and the field counts its caret
    // in the characters typed.
    if (written > 0 && uint32_t(written) <= kMappedRoom &&
        Utf8CharLength(out, uint32_t(written), 0) == uint32_t(written)) {
      *mapped = uint32_t(written);
    } else {
      std::memcpy(out, c, length);
    }
    return true;
  }

  const MaskText* SeparatorFor(uint8_t maskByte) const {
    switch (maskByte) {
      case ',':
        return &separators.thousands;
      case '.':
        return &separators.decimal;
      case '/':
        return &separators.date;
      case ':':
        return &separators.time;
      default:
        return nullptr;
    }
  }

  // How much of `separator` the text holds from `offset` on, character by
  // character, as typed or converted: the text bytes taken and the
  // separator bytes they matched.
  // False when memory ran out.
  bool SeparatorPrefix(uint32_t offset, const MaskText& separator, uint32_t* textTaken,
                       uint32_t* separatorMatched) const {
    uint32_t t = offset, s = 0;
    while (s < separator.length && t < text.length) {
      const uint32_t n = Utf8CharLength(text.bytes, text.length, t);
      const uint32_t k = Utf8CharLength(separator.bytes, separator.length, s);
      uint8_t c[kMappedRoom];
      uint32_t mapped = 0;
      if (!Converted(t, n, c, &mapped)) return false;
      // The separator is the locale's own text: typed as it is, it matches
      // whatever conversion is active (a completed "h" stays an "h" under '>').
      const uint8_t* wanted = separator.bytes + s;
      const bool asTyped = n == k && std::memcmp(text.bytes + t, wanted, k) == 0;
      if (!asTyped && (mapped != k || std::memcmp(c, wanted, k) != 0)) break;
      t += n;
      s += k;
    }
    *textTaken = t - offset;
    *separatorMatched = s;
    return true;
  }
};

bool IsPlaceholder(uint8_t byte) {
  return std::strchr("#&9<>?ACa~", byte) != nullptr && byte != 0;
}

}  // namespace

MaskOutcome MaskWalk(MaskText text, MaskText mask, const MaskSeparators& separators,
                     MaskCaseMap caseMap, void* caseContext, MaskBuffer* accepted,
                     MaskBuffer* following) noexcept {
  Walker w{text, mask, separators, caseMap, caseContext};
  uint32_t t = 0, m = 0;
  bool fits = true, take = true;
  // The part of a separator still owed when the text ended inside it.
  MaskText owed;
  while (t < text.length) {
    fits = w.conversion != Conversion::kNone;
    take = true;
    const uint32_t n = Utf8CharLength(text.bytes, text.length, t);
    uint8_t c[kMappedRoom];
    uint32_t cLength = 0;
    if (!w.Converted(t, n, c, &cLength)) return MaskOutcome::kNoMemory;
    const uint8_t* append = c;
    uint32_t appendLength = cLength, consumed = n;
    if (m >= mask.length) {
      if (!fits) return MaskOutcome::kFails;
    } else {
      const uint32_t k = Utf8CharLength(mask.bytes, mask.length, m);
      uint32_t step = k;
      const uint8_t* literal = mask.bytes + m;
      uint32_t literalLength = k;
      const uint8_t mc = k == 1 ? mask.bytes[m] : 0;
      const uint8_t first = c[0];
      switch (mc) {
        case '#':
          fits = IsDigit(first);
          literal = nullptr;
          break;
        case '9':
        case 'a':
        case '&':
        case 'C': {
          const bool matches = mc == '9'   ? IsDigit(first)
                               : mc == 'a' ? IsDigit(first) || IsLetter(first)
                                           : IsPrintableLead(first);
          fits = true;
          take = matches;
          literal = nullptr;
          break;
        }
        case '?':
          fits = IsLetter(first);
          literal = nullptr;
          break;
        case 'A':
          if (IsDigit(first) || IsLetter(first)) fits = true;
          literal = nullptr;
          break;
        case '<':
        case '>':
          // The later conversion replaces an earlier one, so ">?<???" capitalises.
          w.conversion = mc == '>' ? Conversion::kUpper : Conversion::kLower;
          fits = true;
          take = false;
          literal = nullptr;
          break;
        case '~':
          return MaskOutcome::kReserved;
        case '\\':
          if (m + 1 >= mask.length) return MaskOutcome::kFails;
          literal = mask.bytes + m + 1;
          literalLength = Utf8CharLength(mask.bytes, mask.length, m + 1);
          step = 1 + literalLength;
          break;
        case ',':
        case '.':
        case '/':
        case ':': {
          literal = nullptr;
          const MaskText& separator = *w.SeparatorFor(mc);
          uint32_t taken = 0, matched = 0;
          if (separator.length == 0) break;
          if (!w.SeparatorPrefix(t, separator, &taken, &matched)) return MaskOutcome::kNoMemory;
          if (matched == 0) break;
          fits = true;
          append = separator.bytes;
          appendLength = matched;
          consumed = taken;
          if (matched < separator.length && t + taken == text.length) {
            owed = {separator.bytes + matched, separator.length - matched};
          }
          break;
        }
        default:
          break;
      }
      if (literal && literalLength == cLength && std::memcmp(literal, c, cLength) == 0) {
        fits = true;
      }
      if (!fits) return MaskOutcome::kFails;
      m += step;
    }
    if (take) {
      if (!accepted->Append(append, appendLength)) return MaskOutcome::kNoMemory;
      t += consumed;
    }
  }
  if (!following) return MaskOutcome::kFits;
  if (!following->Append(owed.bytes, owed.length)) return MaskOutcome::kNoMemory;
  while (m < mask.length) {
    const uint32_t k = Utf8CharLength(mask.bytes, mask.length, m);
    const uint8_t mc = k == 1 ? mask.bytes[m] : 0;
    if (k == 1 && IsPlaceholder(mc)) break;
    const uint8_t* piece = mask.bytes + m;
    uint32_t pieceLength = k, step = k;
    if (mc == '\\') {
      if (m + 1 >= mask.length) break;
      pieceLength = Utf8CharLength(mask.bytes, mask.length, m + 1);
      piece = mask.bytes + m + 1;
      step = 1 + pieceLength;
    } else if (const MaskText* separator = w.SeparatorFor(mc)) {
      // Nothing typed can pass an empty separator, so nothing after it is
      // offered either.
      if (separator->length == 0) break;
      piece = separator->bytes;
      pieceLength = separator->length;
    }
    if (!following->Append(piece, pieceLength)) return MaskOutcome::kNoMemory;
    m += step;
  }
  return MaskOutcome::kFits;
}
