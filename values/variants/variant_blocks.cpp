// Converters between counted raw text blocks, texts, strings and
// four-character codes.
#include "values/variants/variant_blocks.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/strings/counted_blocks.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "text/records/text_conversions.h"
#include "core/base/memory.h"

namespace {

// Counts UTF-16 units up to the terminating zero, not characters: a surrogate pair counts as two.
size_t WideLength(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Allocates one unit beyond `count` for the terminator, so 3 units take 8 bytes, and a count of 0
// gives a block holding just the terminator rather than null.
char16_t* WideBlockOf(const char16_t* units, size_t count) {
  auto* block = static_cast<char16_t*>(RtAlloc((count + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  // memcpy needs valid pointers even for zero bytes, so a count of 0 skips it.
  if (count) std::memcpy(block, units, count * sizeof(char16_t));
  block[count] = 0;
  // A failed adoption looks the same to callers as a failed allocation: null.
  return WideStringBlockAdopt(block) ? block : nullptr;
}

// A new string of `length` bytes in `encoding`, converted to UTF-8; null for
// no bytes.
StringRecord* Utf8StringOf(const void* bytes, uint32_t length, TextEncoding encoding) {
  if (length == 0) return nullptr;
  StringRecord* record = StringMake(bytes, length, encoding);
  // UTF-8 bytes need no second step, and a failed StringMake leaves nothing to convert.
  if (!record || encoding == Encoding::UTF8) return record;
  StringRecord* out = nullptr;
  StringConvertEncoding(&out, Encoding::UTF8, record);  // takes the record over
  return out;
}

// The string's text in `encoding` (a new reference; null for null).
StringRecord* Converted(StringRecord* string, TextEncoding encoding) {
  if (!string) return nullptr;
  // StringConvertEncoding takes over the reference it is given; this extra one is spent there, so
  // the caller's borrowed string keeps its own.
  StringRetainRecord(string);
  StringRecord* out = nullptr;
  StringConvertEncoding(&out, encoding, string);
  return out;
}

}  // namespace

RT_ENTRY char16_t* TextToWideBlock(TextRecord* text) noexcept {
  char16_t* block = WideBlockOf(TextUnits(text), size_t(TextUnitLength(text)));
  // The units belong to the text record, so the release has to follow the copy.
  TextRelease(text);
  return block;
}

RT_ENTRY TextRecord* TextFromWideBlock(const char16_t* block) noexcept {
  if (!block) return nullptr;
  TextRecord* out = nullptr;
  TextFromWideCString(&out, block);
  return out;
}

// ---- Converters ------------------------------------------------------------------

RT_ENTRY uint32_t StringToFourCharCode(StringRecordRef string) noexcept {
  // Without this exit an empty string would be padded to four spaces, 0x20202020, instead of
  // giving 0.
  if (StringByteLength(string) == 0) return 0;
  StringRecord* roman = Converted(string, Encoding::MacRoman);
  // Measured after the conversion, because a character of several UTF-8 bytes can be a single Mac
  // Roman byte.
  uint32_t length = StringByteLength(roman);
  const uint8_t* bytes = StringTextOf(roman);
  uint32_t code = 0;
  // Fills the code from the top byte down: "ab" gives 0x61622020. Bytes after the fourth are
  // ignored.
  for (uint32_t i = 0; i < 4; ++i) code = (code << 8) | (i < length ? bytes[i] : uint8_t(' '));
  StringRelease(roman);
  return code;
}

RT_ENTRY StringRecord* FourCharCodeToString(uint32_t code) noexcept {
  uint8_t bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                      uint8_t(code)};
  // Drops zeros at the end only: 0x61620000 becomes "ab", while 0x61006200 keeps its inner zero
  // and has three bytes.
  uint32_t length = 4;
  while (length > 0 && bytes[length - 1] == 0) --length;
  return Utf8StringOf(bytes, length, Encoding::MacRoman);
}

RT_ENTRY StringRecord* CStringBlockToString(const char* block) noexcept {
  if (!block) return nullptr;
  return Utf8StringOf(block, uint32_t(std::strlen(block)), Encoding::Unknown);
}

RT_ENTRY StringRecord* WStringBlockToString(const char16_t* block) noexcept {
  if (!block) return nullptr;
  // Utf8StringOf takes a length in bytes, hence two per unit.
  return Utf8StringOf(block, uint32_t(WideLength(block) * 2), Encoding::UTF16);
}

RT_ENTRY StringRecord* PStringBlockToString(const uint8_t* block) noexcept {
  if (!block) return nullptr;
  // The length comes from the first byte, so zero bytes inside the text are kept.
  return Utf8StringOf(block + 1, block[0], Encoding::Unknown);
}

RT_ENTRY char* StringToCStringBlock(StringRecordRef string) noexcept {
  StringRecord* system = Converted(string, Encoding::Unknown);
  uint32_t length = StringByteLength(system);
  auto* block = static_cast<char*>(RtAlloc(length + 1));
  if (block) {
    if (length) std::memcpy(block, StringTextOf(system), length);
    block[length] = 0;
  }
  StringRelease(system);
  return block && CStringBlockAdopt(block) ? block : nullptr;
}

RT_ENTRY char16_t* StringToWStringBlock(StringRecordRef string) noexcept {
  StringRecord* holder = string;
  StringRecord* wide = nullptr;
  StringToUTF16(&holder, &wide);
  char16_t* block = nullptr;
  uint32_t length = StringByteLength(wide);
  // Bytes are read as UTF-16 units only if the result really is wide; a non-empty result in
  // another encoding gives null. An empty one passes and yields a block with just the terminator.
  if (length == 0 || EncodingIsWide(StringEncodingTag(wide))) {
    block = WideBlockOf(reinterpret_cast<const char16_t*>(StringTextOf(wide)), length / 2);
  }
  StringRelease(wide);
  return block;
}

RT_ENTRY uint8_t* StringToPStringBlock(StringRecordRef string) noexcept {
  StringRecord* system = Converted(string, Encoding::Unknown);
  uint32_t length = StringByteLength(system);
  // The length must fit the single prefix byte: 300 bytes are cut to 255, in a block of 256.
  if (length > 255) length = 255;
  auto* block = static_cast<uint8_t*>(RtAlloc(length + 1));
  if (block) {
    block[0] = uint8_t(length);
    if (length) std::memcpy(block + 1, StringTextOf(system), length);
  }
  StringRelease(system);
  return block && PascalStringBlockAdopt(block) ? block : nullptr;
}
