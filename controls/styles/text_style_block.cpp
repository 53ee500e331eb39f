#include "controls/styles/text_style_block.h"

#include "core/strings/string_core.h"
#include "graphics/styles/text_style.h"

RT_ENTRY void TextStyleCopy(TextStyleRecord* record, const TextStyleBlock* block) noexcept {
  if (!record) return;
  TextStyleRecordClear(record);
  if (!block) return;
  StringRetainRecord(block->fontName);
  record->fontName = block->fontName;
  record->size = block->size;
  record->bold = block->bold;
  record->italic = block->italic;
  record->underline = block->underline;
  record->textUnit = block->textUnit;
}

void TextStyleBlockRelease(TextStyleBlock* block) noexcept {
  if (!block) return;
  StringRelease(block->fontName);
  *block = TextStyleBlock{};
}
