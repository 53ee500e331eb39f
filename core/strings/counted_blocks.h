// Counted raw text blocks carried by dynamic values: zero-terminated byte
// text (C blocks), zero-terminated UTF-16 text (wide blocks) and
// length-prefixed byte text (Pascal blocks, first byte = length).
//
// Each family has one process-wide map from block address to a count. A
// block is counted only while it is in its map: retain and release of any
// other address do nothing. Blocks are RtAlloc blocks, freed with RtFree. The
// maps are unlocked (framework code runs on one thread at a time).
#pragma once

#include "core/base/api.h"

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
// ---- Internal helpers ---------------------------------------------------------

// Enter an RtAlloc block in its map with count 1 (the block is freed and
// false returned when the map cannot grow).
bool CStringBlockAdopt(char* block) noexcept;
bool WideStringBlockAdopt(char16_t* block) noexcept;
bool PascalStringBlockAdopt(uint8_t* block) noexcept;
// The count of a block, or -1 when it is not in its map (tests).
int32_t CStringBlockCount(const char* block) noexcept;
int32_t WideStringBlockCount(const char16_t* block) noexcept;
int32_t PascalStringBlockCount(const uint8_t* block) noexcept;
// Blocks in the three maps together (tests).
int32_t CountedBlockLiveCount() noexcept;
