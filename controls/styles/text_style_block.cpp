/*
 * Moves a control's text style from its block into a record that holds its own font-name
 * reference, and turns such a record into a GDI font for a system control.
 */
#include "controls/styles/text_style_block.h"

#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "graphics/styles/text_style.h"

RT_ENTRY void TextStyleCopy(TextStyleRecord* record, const TextStyleBlock* block) noexcept {
  if (!record) return;
  TextStyleRecordClear(record);
  if (!block) return;
  // The record gets its own reference, so releasing the block later leaves the record's name
  // valid.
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

void TextStyleFontSend(HWND control, const TextStyleRecord& record, HFONT* font) noexcept {
  HFONT made = nullptr;
  // A text unit alone makes no font.
  if (record.fontName || record.size > 0 || record.bold || record.italic || record.underline) {
    const std::u16string face = StringUnitsOf(record.fontName);
    LOGFONTW lf{};
    // Negative asks for character height, not cell height: 12 points give -16.
    lf.lfHeight = record.size > 0 ? -LONG(record.size * 96.0f / 72.0f + 0.5f) : 0;
    lf.lfWeight = record.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = record.italic;
    lf.lfUnderline = record.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char16_t* name = face.empty() ? u"Tahoma" : face.c_str();
    // Copies at most 31 units; the zeroed structure supplies the terminator.
    for (int i = 0; i < LF_FACESIZE - 1 && name[i]; ++i) lf.lfFaceName[i] = wchar_t(name[i]);
    made = CreateFontIndirectW(&lf);
  }
  SendMessageW(control, WM_SETFONT,
               WPARAM(made ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), TRUE);
  // Deleted only after WM_SETFONT, since the control used it until then; the stock font is never
  // stored here.
  if (*font) DeleteObject(*font);
  *font = made;
}
