// Counted raw text blocks carried by dynamic values: zero-terminated byte
// text (C blocks), zero-terminated UTF-16 text (wide blocks) and
// length-prefixed byte text (Pascal blocks, first byte = length).
//
// Each family has one process-wide map from block address to a count. A
// block is counted only while it is in its map: retain and release of any
// other address do nothing. Blocks are malloc'd and freed with free. The
// maps are unlocked (framework code runs on one thread at a time).
#pragma once

#include "core/string_record.h"
#include "text/text_record.h"

// One count more when the block is in its map.
RT_ENTRY void CStringBlockRetain(char* block) noexcept;
RT_ENTRY void WideStringBlockRetain(char16_t* block) noexcept;
RT_ENTRY void PascalStringBlockRetain(uint8_t* block) noexcept;
// Null does nothing; a block in its map loses one count and is removed and
// freed when the count reaches 0 (or was 0 or below already).
RT_ENTRY void CStringBlockRelease(char* block) noexcept;
RT_ENTRY void WideStringBlockRelease(char16_t* block) noexcept;
RT_ENTRY void PascalStringBlockRelease(uint8_t* block) noexcept;
// Retain the new block, then release the old one.
RT_ENTRY void CStringBlockAssign(char* newBlock, char* oldBlock) noexcept;
RT_ENTRY void WideStringBlockAssign(char16_t* newBlock, char16_t* oldBlock) noexcept;
RT_ENTRY void PascalStringBlockAssign(uint8_t* newBlock, uint8_t* oldBlock) noexcept;

// A fresh counted copy (count 1) of a C text, of "" for null. Null only when
// memory is short.
RT_ENTRY char* CStringBlockDuplicate(const char* text) noexcept;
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
RT_ENTRY uint32_t StringToFourCharCode(StringRecord* string) noexcept;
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
RT_ENTRY char* StringToCStringBlock(StringRecord* string) noexcept;
RT_ENTRY char16_t* StringToWStringBlock(StringRecord* string) noexcept;
RT_ENTRY uint8_t* StringToPStringBlock(StringRecord* string) noexcept;

// ---- Internal helpers ---------------------------------------------------------

// Enter a malloc'd block in its map with count 1 (the block is freed and
// false returned when the map cannot grow).
bool CStringBlockAdopt(char* block) noexcept;
bool WideStringBlockAdopt(char16_t* block) noexcept;
bool PascalStringBlockAdopt(uint8_t* block) noexcept;
// The count of a block, or -1 when it is not in its map (tests).
int32_t CStringBlockCount(const char* block) noexcept;
int32_t WideStringBlockCount(const char16_t* block) noexcept;
int32_t PascalStringBlockCount(const uint8_t* block) noexcept;
// Blocks in the three maps together (tests).
int32_t VariantBlockLiveCount() noexcept;
