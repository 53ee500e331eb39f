// The native styled text over a plain multi-line EDIT window: the text and
// its runs only. Such a window has one font and one alignment for all of
// its text, so the range styles are not kept and read as unset.
#include <windows.h>

#include "controls/text/native_styled_text.h"
#include "controls/text/native_styled_text_runs.h"

namespace {

class PlainEditStyledText final : public RunListStyledText {
 public:
  explicit PlainEditStyledText(HWND window) : window_(window) {}

  void RangeBoldSet(int32_t, int32_t, bool) noexcept override {}
  void RangeItalicSet(int32_t, int32_t, bool) noexcept override {}
  void RangeUnderlineSet(int32_t, int32_t, bool) noexcept override {}
  void RangeFontSet(int32_t, int32_t, StringRecord*) noexcept override {}
  void RangeSizeSet(int32_t, int32_t, float) noexcept override {}
  void RangeColourSet(int32_t, int32_t, uint32_t) noexcept override {}
  bool RangeBold(int32_t, int32_t) noexcept override { return false; }
  bool RangeItalic(int32_t, int32_t) noexcept override { return false; }
  bool RangeUnderline(int32_t, int32_t) noexcept override { return false; }
  StringRecord* RangeFont(int32_t, int32_t) noexcept override { return nullptr; }
  double RangeSize(int32_t, int32_t) noexcept override { return 0; }
  uint32_t RangeColour(int32_t, int32_t) noexcept override { return 0; }
  int32_t AlignmentOf(int32_t, int32_t) noexcept override { return 0; }
  void AlignmentSet(int32_t, int32_t, int32_t) noexcept override {}

  StringRecord* TextGet() noexcept override {
    Resync();
    CrUnits text;
    if (!WindowCrText(window_, &text)) return nullptr;
    return Utf8FromUnits(text.units(), text.length());
  }

 protected:
  bool ShowText(const CrUnits& text) noexcept override {
    // An EDIT breaks lines only at CR LF.
    CrUnits shown;
    if (!shown.AssignUnits(text.units(), text.length()) || !shown.ExpandToCrLf()) return false;
    SetWindowTextW(window_, reinterpret_cast<const wchar_t*>(shown.units()));
    return true;
  }

 private:
  HWND window_;
};

}  // namespace

NativeStyledText* NativeStyledTextOverPlainEdit(HWND edit) noexcept {
  if (!edit) return nullptr;
  return new PlainEditStyledText(edit);
}
