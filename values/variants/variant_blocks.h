// Converters between the counted raw text blocks of core/strings/
// counted_blocks.h, texts, strings and four-character codes, for dynamic
// values and compiled code.
#pragma once

#include "core/strings/counted_blocks.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"

// A fresh counted wide copy (count 1) of the text's UTF-16 units ("" for
// null); the text (by value) is released. Null only when memory is short.
RT_ENTRY char16_t* TextToWideBlock(TextRecord* text /* by value */) noexcept;
// A new text of the zero-terminated units (null for null or "").
RT_ENTRY TextRecord* TextFromWideBlock(const char16_t* block) noexcept;

// ---- Converters between strings, blocks and four-character codes ----------
// C and Pascal blocks are text in the system code page; wide blocks UTF-16;
// strings made from blocks are UTF-8. Four-character codes are four Mac Roman
// bytes, the first one in the top byte.

// The code of the first four Mac Roman bytes of the string (borrowed); a
// shorter non-empty text is padded with spaces; the empty string gives 0.
RT_ENTRY uint32_t StringToFourCharCode(StringRecordRef string) noexcept;
// A new UTF-8 string of the four bytes (0 gives null; zero bytes at the end
// are left out).
RT_ENTRY StringRecord* FourCharCodeToString(uint32_t code) noexcept;
// New UTF-8 strings of a block's text (null block or empty text: null).
RT_ENTRY StringRecord* CStringBlockToString(const char* block) noexcept;
RT_ENTRY StringRecord* WStringBlockToString(const char16_t* block) noexcept;
RT_ENTRY StringRecord* PStringBlockToString(const uint8_t* block) noexcept;
// New counted blocks (count 1) of a string's text (borrowed; null is ""). A
// Pascal block holds at most 255 bytes: longer texts are cut there. Null
// only when memory is short.
RT_ENTRY char* StringToCStringBlock(StringRecordRef string) noexcept;
RT_ENTRY char16_t* StringToWStringBlock(StringRecordRef string) noexcept;
RT_ENTRY uint8_t* StringToPStringBlock(StringRecordRef string) noexcept;
