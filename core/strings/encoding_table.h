// The one table of text encodings: each id's character-set name and its
// Windows code page. Pure table code, no platform header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/strings/string_record.h"

struct EncodingTableEntry {
  TextEncoding encoding;
  // The name under which converters know the encoding (static, never null).
  const char* charsetName;
  // The Windows code page that converts it, or 0 when none does.
  uint32_t codePage;
};

// The entries, in the order reverse look-ups prefer them when two ids share
// a name or a code page.
extern const EncodingTableEntry kEncodingTable[];
extern const size_t kEncodingTableSize;

// The entry of an id, or null when the table has none (0xFFFF has none).
const EncodingTableEntry* EncodingTableFind(TextEncoding encoding) noexcept;
// The first entry whose character-set name is `name` (exact spelling), or
// null; a null name finds nothing.
const EncodingTableEntry* EncodingTableFindName(const char* name) noexcept;
// The first entry whose code page is `codePage`, or null; 0 finds nothing.
const EncodingTableEntry* EncodingTableFindCodePage(uint32_t codePage) noexcept;
