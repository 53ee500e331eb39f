// Byte and code-unit comparison, search and splitting of string records.
#include <cstring>
#include <vector>

#include "core/base/ascii.h"
#include "core/base/check.h"
#include "core/strings/byte_text.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

namespace {

// Compares, searches and splits string text, by raw bytes where the caller asks for that and
// otherwise by code units or whole characters of the record's encoding. Comparisons of 8-bit text
// end in one shared byte comparison, while wide text is compared unit by unit first. A character
// search turns the text into a table of character start offsets and tests the pattern at those
// offsets, so the table index gives the 1-based result. The byte and character searches share one
// entry, which skips all conversion and reference counting for an exact byte match.
int32_t CompareBytes(const uint8_t* a, uint32_t la, const uint8_t* b, uint32_t lb, bool fold) {
  return ByteTextCompare(a, la, b, lb, fold);
}

}  // namespace

// ---- Comparison and search ------------------------------------------------------------------

RT_ENTRY int32_t ByteCompare(const void* a, uint32_t lengthA, const void* b,
                             uint32_t lengthB) noexcept {
  return CompareBytes(static_cast<const uint8_t*>(a), a ? lengthA : 0,
                      static_cast<const uint8_t*>(b), b ? lengthB : 0, false);
}

RT_ENTRY int32_t ByteCompareIgnoringCase(const void* a, uint32_t lengthA, const void* b,
                                         uint32_t lengthB) noexcept {
  return CompareBytes(static_cast<const uint8_t*>(a), a ? lengthA : 0,
                      static_cast<const uint8_t*>(b), b ? lengthB : 0, true);
}

// Both texts must be in the one given encoding. Wide text is ordered by unit value, not by stored
// bytes: in little-endian UTF-16, U+0100 is stored 00 01 and U+0061 is 61 00, so a byte comparison
// would put them the wrong way round.
int32_t UnitCompare(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB,
                    TextEncoding encoding, bool ignoreCase) noexcept {
  const uint32_t size = EncodingUnitSize(encoding);
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  if (!x) lengthA = 0;
  if (!y) lengthB = 0;
  if (size == 1) return CompareBytes(x, lengthA, y, lengthB, ignoreCase);
  const bool big = EncodingIsBigEndian(encoding);
  const uint32_t n = (lengthA < lengthB ? lengthA : lengthB) / size;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t u = ReadCodeUnit(x + i * size, size, big);
    uint32_t v = ReadCodeUnit(y + i * size, size, big);
    if (ignoreCase) {
      // Only whole units a-z fold; a byte 0x61 inside U+0161 is not a letter.
      if (u < 0x80) u = AsciiToUpper(uint8_t(u));
      if (v < 0x80) v = AsciiToUpper(uint8_t(v));
    }
    if (u != v) return u < v ? -1 : 1;
  }
  // A stray byte behind the last whole unit compares as a byte.
  return CompareBytes(x + n * size, lengthA - n * size, y + n * size, lengthB - n * size, false);
}

// The table ends with the byte length as an extra entry, so the character count is size() - 1 and
// an empty or null record gives just {0}. UTF-8 text of a two-byte character followed by "ab"
// gives {0, 2, 3, 4}. The loop moves on only by what StringCharSize returns, so that must be at
// least 1.
std::vector<uint32_t> StringCharStarts(const StringRecord* record) {
  std::vector<uint32_t> starts;
  const uint8_t* text = StringTextOf(record);
  const uint32_t length = StringByteLength(record);
  const TextEncoding encoding = StringEncodingTag(record);
  uint32_t at = 0;
  while (at < length) {
    starts.push_back(at);
    at += StringCharSize(text + at, length - at, encoding);
  }
  starts.push_back(length);
  return starts;
}

namespace {
bool MatchAt(const uint8_t* text, uint32_t length, uint32_t at, const uint8_t* pattern,
             uint32_t patternLength, TextEncoding encoding, bool ignoreCase) {
  // The subtraction is unsigned, so callers must keep `at` no greater than `length`; otherwise it
  // wraps and the compare reads past the text.
  if (length - at < patternLength) return false;
  if (!ignoreCase) return std::memcmp(text + at, pattern, patternLength) == 0;
  return UnitCompare(text + at, patternLength, pattern, patternLength, encoding, true) == 0;
}
}  // namespace

// Returns a 1-based position, in characters or bytes as byChars says, and 0 when nothing matches.
// Both records are borrowed.
int32_t StringFindInRecord(int32_t start, StringRecord* source, StringRecord* pattern,
                           bool ignoreCase, bool byChars) noexcept {
  if (start < 1) start = 1;
  if (!ignoreCase && !byChars) {
    // Exact bytes need no conversion, so nothing is made or released and the
    // records need no reference of their own.
    const uint32_t length = StringByteLength(source);
    const uint32_t needleLength = StringByteLength(pattern);
    const uint32_t from = uint32_t(start - 1);
    if (from > length) return 0;
    // An empty pattern matches even just behind the text: with length 3, start 4 returns 4 and
    // start 5 has already returned 0.
    if (needleLength == 0) return start;
    if (needleLength > length) return 0;
    const uint32_t at =
        ByteTextFind(StringBytes(source), length, from, StringBytes(pattern), needleLength);
    return at == UINT32_MAX ? 0 : int32_t(at + 1);
  }
  OwnedString sourceHeld = OwnedString::Share(source);
  OwnedString patternHeld = OwnedString::Share(pattern);
  // Byte positions refer to the source as it is; characters survive the
  // conversion to a common encoding.
  if (byChars && StringEncodingTag(source) != StringEncodingTag(pattern) &&
      StringEncodingTag(source) != Encoding::Unknown &&
      StringEncodingTag(pattern) != Encoding::Unknown)
    StringPairReconcile(sourceHeld.holder(), patternHeld.holder());
  // Either holder may now have a converted record, so text, length and encoding are read from
  // these and not from the arguments.
  StringRecord* s = sourceHeld.get();
  StringRecord* p = patternHeld.get();
  int32_t found = 0;
  try {
    const uint8_t* text = StringTextOf(s);
    const uint32_t length = StringByteLength(s);
    const uint8_t* needle = StringTextOf(p);
    const uint32_t needleLength = StringByteLength(p);
    const TextEncoding encoding = StringEncodingTag(s);
    if (byChars) {
      const std::vector<uint32_t> starts = StringCharStarts(s);
      const size_t chars = starts.size() - 1;
      // The last index is the end entry, where only an empty pattern can match. In UTF-8 text of a
      // two-byte character followed by "ab", "b" is found at i = 2 and gives 3, though its byte
      // position is 4.
      for (size_t i = size_t(start - 1); i <= chars; ++i) {
        if (needleLength == 0 ||
            MatchAt(text, length, starts[i], needle, needleLength, encoding, ignoreCase)) {
          if (needleLength == 0 || i < chars) found = int32_t(i + 1);
          break;
        }
      }
    } else {
      for (uint32_t at = uint32_t(start - 1); at <= length; ++at) {
        if (needleLength == 0 ||
            (at < length && MatchAt(text, length, at, needle, needleLength, encoding, ignoreCase))) {
          found = int32_t(at + 1);
          break;
        }
      }
    }
  } catch (...) {
    // Building the offset table can throw when memory is short; this function is noexcept, so the
    // failure becomes "not found".
    found = 0;
  }
  return found;
}

RT_ENTRY int32_t StringFind(int32_t start, StringRecordRef source, StringRecordRef pattern,
                            uint8_t flag) noexcept {
  return StringFindInRecord(start, source, pattern, flag != 0, true);
}

// Consumes the caller's reference to source, even when there is nothing to split.
RT_ENTRY void StringSplitAtByte(uint8_t separator, DynArray* out, StringByValue source) noexcept {
  if (out && source && source->length) {
    const uint32_t unit = EncodingUnitSize(source->encoding);
    const bool big = EncodingIsBigEndian(source->encoding);
    const uint8_t* text = StringBytes(source);
    // Separators are looked for in whole units only; stray bytes at the end stay in the last
    // slice.
    const uint32_t whole = source->length / unit * unit;
    auto add = [&](uint32_t begin, uint32_t end) {
      StringRecord* slice = begin >= end ? StringMakeEmpty()
                                         : StringMake(text + begin, end - begin, source->encoding);
      StringArrayAppend(out, &slice);
      StringRelease(slice);
    };
    uint32_t from = 0;
    for (uint32_t at = 0; at < whole; at += unit) {
      // Comparing the whole unit keeps a separator of 0x2C from splitting inside U+2C61.
      if (ReadCodeUnit(text + at, unit, big) != separator) continue;
      add(from, at);
      from = at + unit;
    }
    // A separator at the very end adds no empty slice: "a,,b," gives "a", "" and "b".
    if (from < source->length) add(from, source->length);
  }
  StringRelease(source);
}
