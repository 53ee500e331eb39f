// The text style a control carries (font name, size, bold, italic,
// underline, text unit) and its copy into the native side's record.
#pragma once

#include <windows.h>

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

// Gives a system control the font of a text style: the style's face (or
// Tahoma), size in points at 96 dots per inch (0 keeps the system size)
// and weight, or the default GUI font when the style sets none of them.
// The font made for an earlier call is `*font` (owned by the caller):
// destroyed once the control has the new one.
void TextStyleFontSend(HWND control, const TextStyleRecord& record, HFONT* font) noexcept;
