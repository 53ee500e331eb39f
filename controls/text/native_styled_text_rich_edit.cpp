// The native styled text over a rich edit window: character formats and
// paragraph alignments live in the window, set and read over a selection
// that is put back afterwards; the runs are the library's. Its own object
// is a hidden rich edit of its own, so that a StyledText the application
// makes behaves exactly as a field's does.
#include <windows.h>

#include <richedit.h>

#include <cstring>

#include "controls/text/native_styled_text.h"
#include "controls/text/native_styled_text_runs.h"
#include "core/strings/string_core.h"

namespace {

// Paragraph alignments as StyledText numbers them.
constexpr int32_t kAlignDefault = 0, kAlignLeft = 1, kAlignCentre = 2, kAlignRight = 3;

// COLORREF keeps red in the lowest byte, the reverse of the 0x00RRGGBB used outside: 0x00332211
// has red 0x11, green 0x22 and blue 0x33 and becomes 0x112233.
uint32_t RgbFromColorRef(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF ColorRefFromRgb(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Each range call goes through Select, one format message and Restore, because the messages act on
// the selection. Apply and Read wrap this for characters; AlignmentOf and AlignmentSet do it for
// paragraphs. No format is cached here, so what is read is what the window holds.
class RichEditStyledText final : public RunListStyledText {
 public:
  RichEditStyledText(HWND window, bool ownsWindow) : window_(window), ownsWindow_(ownsWindow) {}
  ~RichEditStyledText() override {
    // Only the hidden window made by NativeStyledTextNew is ended here. IsWindow covers the case
    // that it has already been destroyed.
    if (ownsWindow_ && IsWindow(window_)) DestroyWindow(window_);
  }

  void RangeBoldSet(int32_t start, int32_t length, bool on) noexcept override {
    EffectSet(start, length, CFM_BOLD, CFE_BOLD, on);
  }
  void RangeItalicSet(int32_t start, int32_t length, bool on) noexcept override {
    EffectSet(start, length, CFM_ITALIC, CFE_ITALIC, on);
  }
  void RangeUnderlineSet(int32_t start, int32_t length, bool on) noexcept override {
    EffectSet(start, length, CFM_UNDERLINE, CFE_UNDERLINE, on);
  }
  void RangeFontSet(int32_t start, int32_t length, StringRecord* name) noexcept override {
    CHARFORMAT2W format = Empty();
    format.dwMask = CFM_FACE;
    StringRecord* wide = nullptr;
    StringToUTF16(&name, &wide);
    // The record's length is in bytes, two to a UTF-16 unit.
    const uint32_t units = wide ? wide->length / 2 : 0;
    // LF_FACESIZE is 32 with the terminator, so at most 31 units fit. An empty or longer name
    // leaves the font as it was rather than being cut to some other name.
    if (units == 0 || units >= LF_FACESIZE) {
      StringRelease(wide);
      return;
    }
    // No terminator is copied: Empty() zeroed the array and the test above leaves at least one
    // unit free.
    std::memcpy(format.szFaceName, StringBytes(wide), units * sizeof(wchar_t));
    StringRelease(wide);
    Apply(start, length, format);
  }
  void RangeSizeSet(int32_t start, int32_t length, float size) noexcept override {
    if (!(size > 0) || size > 1638) return;  // yHeight is in twips and must stay positive
    CHARFORMAT2W format = Empty();
    format.dwMask = CFM_SIZE;
    // A twip is a twentieth of a point, and the half rounds to the nearest: 10.3 points give 206.
    format.yHeight = LONG(size * 20.0f + 0.5f);
    Apply(start, length, format);
  }
  void RangeColourSet(int32_t start, int32_t length, uint32_t colour) noexcept override {
    CHARFORMAT2W format = Empty();
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0;  // no CFE_AUTOCOLOR: the colour given counts
    format.crTextColor = ColorRefFromRgb(colour);
    Apply(start, length, format);
  }

  bool RangeBold(int32_t start, int32_t length) noexcept override {
    return EffectOf(start, length, CFM_BOLD, CFE_BOLD);
  }
  bool RangeItalic(int32_t start, int32_t length) noexcept override {
    return EffectOf(start, length, CFM_ITALIC, CFE_ITALIC);
  }
  bool RangeUnderline(int32_t start, int32_t length) noexcept override {
    return EffectOf(start, length, CFM_UNDERLINE, CFE_UNDERLINE);
  }
  StringRecord* RangeFont(int32_t start, int32_t length) noexcept override {
    const CHARFORMAT2W format = Read(start, length);
    // A range in several fonts comes back without the mask bit and reads as null, not as the font
    // of its first character.
    if (!(format.dwMask & CFM_FACE)) return nullptr;
    StringRecord* wide = nullptr;
    // The count is bounded by the array, so a name that filled it without a terminator would not
    // be read past its end.
    StringFromUTF16Units(&wide, reinterpret_cast<const char16_t*>(format.szFaceName),
                         int32_t(wcsnlen(format.szFaceName, LF_FACESIZE)));
    if (!wide) return nullptr;
    StringRecord* utf8 = nullptr;
    StringToUTF8(&wide, &utf8);
    StringRelease(wide);
    return utf8;
  }
  double RangeSize(int32_t start, int32_t length) noexcept override {
    const CHARFORMAT2W format = Read(start, length);
    return (format.dwMask & CFM_SIZE) ? format.yHeight / 20.0 : 0.0;
  }
  uint32_t RangeColour(int32_t start, int32_t length) noexcept override {
    const CHARFORMAT2W format = Read(start, length);
    // A range of several colours reads as 0, which is also black; the caller cannot tell the two
    // apart.
    if (!(format.dwMask & CFM_COLOR)) return 0;
    // Under the automatic colour crTextColor does not say what is drawn, so the system's window
    // text colour is given.
    if (format.dwEffects & CFE_AUTOCOLOR) return RgbFromColorRef(GetSysColor(COLOR_WINDOWTEXT));
    return RgbFromColorRef(format.crTextColor);
  }

  int32_t AlignmentOf(int32_t start, int32_t length) noexcept override {
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    const CHARRANGE saved = Select(start, length);
    SendMessageW(window_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    Restore(saved);
    // Paragraphs of different alignments leave the mask bit clear.
    if (!(format.dwMask & PFM_ALIGNMENT)) return kAlignDefault;
    switch (format.wAlignment) {
      case PFA_CENTER:
        return kAlignCentre;
      case PFA_RIGHT:
        return kAlignRight;
      // Left, and whatever else the window reports, such as justified text.
      default:
        return kAlignLeft;
    }
  }
  void AlignmentSet(int32_t start, int32_t length, int32_t alignment) noexcept override {
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    format.dwMask = PFM_ALIGNMENT;
    // The default alignment and unknown numbers are set as left, so a line set to 0 reads back as
    // 1.
    format.wAlignment = alignment == kAlignCentre  ? PFA_CENTER
                        : alignment == kAlignRight ? PFA_RIGHT
                                                   : PFA_LEFT;
    const CHARRANGE saved = Select(start, length);
    SendMessageW(window_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    Restore(saved);
  }

  StringRecord* TextGet() noexcept override {
    Resync();
    CrUnits text;
    if (!WindowCrText(window_, &text)) return nullptr;
    return Utf8FromUnits(text.units(), text.length());
  }

 protected:
  // Replaces only what differs, so the formats of the text kept stay.
  bool ShowText(const CrUnits& target) noexcept override {
    CrUnits current;
    if (!WindowCrText(window_, &current)) return false;
    const char16_t* a = current.units();
    const char16_t* b = target.units();
    const int32_t na = current.length(), nb = target.length();
    int32_t prefix = 0;
    while (prefix < na && prefix < nb && a[prefix] == b[prefix]) ++prefix;
    // Never between the halves of a surrogate pair.
    if (prefix > 0 && IS_HIGH_SURROGATE(a[prefix - 1])) --prefix;
    int32_t suffix = 0;
    // The bounds keep the suffix off units the prefix already took. From "aa" to "aaa" the prefix
    // is 2 and nothing of the old text is left, so the suffix stays 0 and one "a" goes in at 2;
    // without them the range would run backwards.
    while (suffix < na - prefix && suffix < nb - prefix &&
           a[na - 1 - suffix] == b[nb - 1 - suffix]) {
      ++suffix;
    }
    // Two characters may differ in their high half and share the low one. The suffix then begins
    // inside the pair, and giving back one unit moves the whole pair into the replaced part.
    if (suffix > 0 && IS_LOW_SURROGATE(a[na - suffix])) --suffix;
    // The texts are equal: the window is left alone, its selection included.
    if (prefix + suffix == na && na == nb) return true;
    const int32_t middle = nb - prefix - suffix;
    // One unit more for the zero that EM_REPLACESEL needs. A middle of 0 is a plain deletion with
    // an empty string.
    auto* inserted = static_cast<wchar_t*>(RtAlloc((size_t(middle) + 1) * sizeof(wchar_t)));
    if (!inserted) return false;
    std::memcpy(inserted, b + prefix, size_t(middle) * sizeof(wchar_t));
    inserted[middle] = 0;
    // From "abcd" to "abXd" the prefix is 2 and the suffix 1, so the range is 2 to 3 and the
    // middle one unit. These offsets suit the window because its text was read with single CR line
    // ends.
    CHARRANGE range{prefix, na - suffix};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // FALSE keeps the replacement out of the undo list.
    SendMessageW(window_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(inserted));
    RtFree(inserted);
    return true;
  }

 private:
  static CHARFORMAT2W Empty() {
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    return format;
  }

  int32_t TextLength() const {
    // Code page 1200 counts UTF-16 units. GTL_USECRLF is not asked for, so a line end counts as
    // one, as in the positions.
    GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(window_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0);
    return n < 0 ? 0 : int32_t(n);
  }

  // Selects (start, length) clipped to the text; gives the selection it
  // replaced.
  CHARRANGE Select(int32_t start, int32_t length) const {
    CHARRANGE saved{};
    SendMessageW(window_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    const int64_t n = TextLength();
    // 64-bit sums, since a start and a length near the int32 limit would overflow together. In a
    // text of 10 units, (8, 5) selects 8 to 10. A negative start becomes 0 without shortening the
    // length: (-3, 5) selects 0 to 5.
    int64_t from = start < 0 ? 0 : start;
    if (from > n) from = n;
    int64_t to = from + (length < 0 ? 0 : length);
    if (to > n) to = n;
    CHARRANGE range{LONG(from), LONG(to)};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return saved;
  }
  void Restore(CHARRANGE saved) const {
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
  }

  void Apply(int32_t start, int32_t length, CHARFORMAT2W& format) {
    const CHARRANGE saved = Select(start, length);
    SendMessageW(window_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    Restore(saved);
  }
  void EffectSet(int32_t start, int32_t length, DWORD mask, DWORD effect, bool on) {
    CHARFORMAT2W format = Empty();
    format.dwMask = mask;
    // The mask names the one effect to change; with it set and the effect bit clear, the effect is
    // turned off and the others stay.
    format.dwEffects = on ? effect : 0;
    Apply(start, length, format);
  }

  // EM_GETCHARFORMAT fills in dwMask itself, leaving set the attributes that are the same over the
  // whole selection, so callers test the mask before they use a value.
  CHARFORMAT2W Read(int32_t start, int32_t length) const {
    CHARFORMAT2W format = Empty();
    const CHARRANGE saved = Select(start, length);
    SendMessageW(window_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    Restore(saved);
    return format;
  }
  // True only when the whole range has the effect (a mixed range clears the
  // mask bit).
  bool EffectOf(int32_t start, int32_t length, DWORD mask, DWORD effect) const {
    const CHARFORMAT2W format = Read(start, length);
    return (format.dwMask & mask) && (format.dwEffects & effect);
  }

  HWND window_;
  bool ownsWindow_;
};

}  // namespace

const wchar_t* NativeRichEditClassName() noexcept {
  // Loaded once and kept: windows of the class may live until the process
  // ends.
  static const wchar_t* name = [] {
    // Loading the library registers its class, so each name must stay with its own library.
    if (LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
    if (LoadLibraryW(L"riched20.dll")) return L"RichEdit20W";
    // The null is kept as well: later calls do not try to load again.
    return static_cast<const wchar_t*>(nullptr);
  }();
  return name;
}

NativeStyledText* NativeStyledTextOverRichEdit(HWND richEdit) noexcept {
  if (!richEdit) return nullptr;
  // The window belongs to the field's peer, so the object must not destroy it.
  return new RichEditStyledText(richEdit, false);
}

NativeStyledText* NativeStyledTextNew() noexcept {
  const wchar_t* className = NativeRichEditClassName();
  if (!className) return nullptr;
  // A message-only parent: the window is never shown and serves only to hold text and formats.
  HWND window = CreateWindowExW(0, className, L"", WS_CHILD | ES_MULTILINE, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  // A rich edit takes 32,767 characters unless told otherwise, and starts in
  // the system font, which is bold.
  SendMessageW(window, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  NativeStyledText* object = new RichEditStyledText(window, true);
  // Until the object exists nobody else would destroy the window.
  if (!object) DestroyWindow(window);
  return object;
}

void NativeStyledTextDelete(NativeStyledText* object) noexcept { delete object; }
