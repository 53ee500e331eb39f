/*
 * Writes one text line per symbol of a loaded code image, building each line as a record of its
 * exact length and handing it to a stream opened only once there is a symbol to write.
 */
#include "files/image/symbol_map.h"

#include <cstring>

#include "core/base/ascii.h"
#include "core/strings/string_core.h"
#include "files/streams/typed_stream_values.h"

RT_ENTRY void CodeImageWriteSymbolMap(CodeImage* image, FileSystemItem* item) noexcept {
  if (!image || !item) return;
  int32_t count = 0;
  const CodeImageSymbol* symbols = CodeImageSymbols(image, &count);
  if (!symbols || count <= 0) return;
  ByteStream* stream = item->CreateStream(OwnedString());
  if (!stream) return;
  const uintptr_t base = uintptr_t(CodeImageCodeBase(image));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t address = uint32_t(base + symbols[i].offset);
    const StringRecord* name = symbols[i].name;
    const uint32_t nameLength = StringByteLength(name);
    StringRecord* line = StringMake(nullptr, 10 + nameLength, Encoding::UTF8);
    if (!line) break;
    uint8_t* at = StringBytes(line);
    // Highest four bits first: the shift runs from 28 down to 0, so 0x00401A2B becomes 00401A2B
    // with its leading zeros.
    for (int digit = 0; digit < 8; ++digit) at[digit] = uint8_t(kHexDigits[(address >> (28 - 4 * digit)) & 0xF]);
    std::memcpy(at + 8, kSymbolMapSeparator, 2);
    if (nameLength) std::memcpy(at + 10, StringBytes(name), nameLength);
    if (!StreamWriteLine(stream, line)) break;
  }
  stream->Close();
  delete stream;
}
