// Stand-ins until the mask and styled-text work is merged.
#include "controls/text/input_mask.h"
#include "controls/text/native_styled_text.h"

RT_ENTRY bool TextEditMaskCheck(StringRecord**, StringRecord**, StringRecord**,
                                StringRecord**) noexcept {
  return true;
}
NativeStyledText* NativeStyledTextOverRichEdit(HWND) noexcept { return nullptr; }
NativeStyledText* NativeStyledTextOverPlainEdit(HWND) noexcept { return nullptr; }
NativeStyledText* NativeStyledTextNew() noexcept { return nullptr; }
void NativeStyledTextDelete(NativeStyledText* object) noexcept { delete object; }
