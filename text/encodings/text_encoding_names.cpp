/*
 * Reads the shared encoding table in both directions, from id to name and from name to id; a miss
 * gives null or 0xFFFF.
 */
#include "text/encodings/text_encoding_names.h"

#include "core/strings/encoding_table.h"

RT_ENTRY const char* TextEncodingCharsetName(uint32_t encoding) noexcept {
  const EncodingTableEntry* entry = EncodingTableFind(encoding);
  return entry ? entry->charsetName : nullptr;
}

uint32_t TextEncodingOfCharsetName(const char* name) noexcept {
  const EncodingTableEntry* entry = EncodingTableFindName(name);
  return entry ? entry->encoding : 0xFFFF;
}
