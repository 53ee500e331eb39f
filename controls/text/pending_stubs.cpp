// Stand-ins until the styled-text work is merged.
#include "controls/text/native_styled_text.h"

// With these definitions no native object is ever made, so StyledTextOverNative gives null and the
// text operations return their empty results.
NativeStyledText* NativeStyledTextOverRichEdit(HWND) noexcept { return nullptr; }
NativeStyledText* NativeStyledTextOverPlainEdit(HWND) noexcept { return nullptr; }
NativeStyledText* NativeStyledTextNew() noexcept { return nullptr; }
void NativeStyledTextDelete(NativeStyledText* object) noexcept { delete object; }
