// The text style a control carries (font name, size, bold, italic,
// underline, text unit) and its copy into the native side's record.
#pragma once

#include "core/base/api.h"
#include "graphics/context/drawing_types.h"

struct TextStyleBlock {
  StringRecord* fontName;  // owned, null = the default face
  float size;              // points
  uint8_t bold, italic, underline, textUnit;
};
static_assert(sizeof(TextStyleBlock) == 12);
static_assert(offsetof(TextStyleBlock, size) == 4);
static_assert(offsetof(TextStyleBlock, bold) == 8);

// Clears *record and fills it from the block; the record then owns one
// reference to the font name.
RT_ENTRY void TextStyleCopy(TextStyleRecord* record, const TextStyleBlock* block) noexcept;
// Releases what the block owns and clears it.
void TextStyleBlockRelease(TextStyleBlock* block) noexcept;
