/*
 * Puts a Windows EDIT or rich edit control behind a text field and translates text and positions
 * between the field's one-CR line ends and the control's own form. A constructor picks the window
 * class and, through Init, the styles; OpenIn creates the window, and the setters and getters then
 * talk to it by messages. Input runs the other way: typed characters, IME characters and pastes
 * come in through CharTyped and SubclassMessage, are offered to the mask, and reach the control
 * only when nothing before it took them. Change notifications go to the sink. The link to the
 * framework object is cut at finish or detach, so code that needs it tests it first.
 */
#include "controls/text/text_edit_peers.h"

#include <richedit.h>

#include "controls/text/text_edit_positions.h"
#include "core/base/memory.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "files/items/file_system_item.h"
#include "shell/events/control_input.h"
#include "shell/keyboard/keyboard.h"

namespace {

// A UTF-16 copy of a record (any encoding), NUL-terminated, in an RtAlloc
// block; null for an empty text or when memory is short.
char16_t* UnitsOf(StringRecord* text, int32_t* count) {
  *count = 0;
  if (!text || text->length == 0) return nullptr;
  StringRecord* wide = nullptr;
  StringToUTF16(&text, &wide);
  if (!wide) return nullptr;
  // A record's length is in bytes and a UTF-16 unit takes two, so a 6-byte record gives 3 units.
  // The block has one more for the NUL, which the count leaves out.
  const int32_t n = int32_t(wide->length / 2);
  auto* units = static_cast<char16_t*>(RtAlloc((size_t(n) + 1) * sizeof(char16_t)));
  if (units) {
    const char16_t* from = StringUTF16Pointer(&wide);
    for (int32_t i = 0; i < n; ++i) units[i] = from[i];
    units[n] = 0;
    *count = n;
  }
  StringRelease(wide);
  return units;
}

// A UTF-8 record of UTF-16 units; the empty text for none.
StringRecord* RecordOfUnits(const char16_t* units, int32_t count) {
  // A count of zero or less gives the empty text, so a caller can pass on the -1 of a failed read
  // without testing it. A failed conversion ends the same way.
  StringRecord* wide = nullptr;
  if (count > 0) StringFromUTF16Units(&wide, units, count);
  if (!wide) return StringMakeEmpty();
  StringRecord* utf8 = nullptr;
  StringToUTF8(&wide, &utf8);
  StringRelease(wide);
  return utf8 ? utf8 : StringMakeEmpty();
}

// A COLORREF has red in the lowest byte, the reverse of the field's 0x00RRGGBB: r 0x12, g 0x34, b
// 0x56 become 0x00563412.
COLORREF ColourRef(uint8_t r, uint8_t g, uint8_t b) { return RGB(r, g, b); }

}  // namespace

// ---- Construction ------------------------------------------------------------------

TextEditPeer::TextEditPeer(SingleLinePlain, TextEditSink* sink, ControlPeer* parentPeer,
                           WindowView* view, int32_t, int32_t page, uint8_t optionA,
                           TextStyleRecord style, uint32_t topLeft, uint32_t bottomRight) noexcept
    : NativeControlPeer(parentPeer, view, page, nullptr, kNativeEdit, 0, true, topLeft, bottomRight),
      textSink_(sink) {
  Init(sink, page, optionA, style, false, false);
}

// Option C comes before option B in the parameter list. Both are uint8_t, so the compiler accepts
// them swapped; keep the order at each call.
TextEditPeer::TextEditPeer(SingleLineStyled, TextEditSink* sink, ControlPeer* parentPeer,
                           WindowView* view, int32_t, int32_t page, uint8_t optionA,
                           TextStyleRecord style, uint8_t optionC, uint8_t optionB,
                           uint32_t topLeft, uint32_t bottomRight) noexcept
    : NativeControlPeer(parentPeer, view, page, nullptr, kNativeRichEdit, 0, true, topLeft,
                        bottomRight),
      textSink_(sink) {
  optionB_ = optionB, optionC_ = optionC;
  Init(sink, page, optionA, style, false, true);
}

TextEditPeer::TextEditPeer(MultiLinePlain, TextEditSink* sink, ControlPeer* parentPeer,
                           WindowView* view, int32_t page, uint8_t optionA, TextStyleRecord style,
                           uint32_t topLeft, uint32_t bottomRight) noexcept
    : NativeControlPeer(parentPeer, view, page, nullptr, kNativeEdit, 0, true, topLeft, bottomRight),
      textSink_(sink) {
  Init(sink, page, optionA, style, true, false);
}

TextEditPeer::TextEditPeer(MultiLineStyled, TextEditSink* sink, ControlPeer* parentPeer,
                           WindowView* view, int32_t page, uint8_t optionA, TextStyleRecord style,
                           uint8_t optionC, uint8_t optionB, uint32_t topLeft,
                           uint32_t bottomRight) noexcept
    : NativeControlPeer(parentPeer, view, page, nullptr, kNativeRichEdit, 0, true, topLeft,
                        bottomRight),
      textSink_(sink) {
  optionB_ = optionB, optionC_ = optionC;
  Init(sink, page, optionA, style, true, true);
}

// The shared part of the four constructors. No window exists yet, so it only records settings and
// collects window styles for OpenIn to create the control with.
void TextEditPeer::Init(TextEditSink* sink, int32_t, uint8_t optionA, TextStyleRecord style,
                        bool multiLine, bool styled) noexcept {
  // The font name's reference passes to the peer without a retain; StyleSet and the destructor
  // release it.
  style_ = style;
  optionA_ = optionA;
  multiLine_ = multiLine ? 1 : 0;
  styled_ = styled ? 1 : 0;
  PeerPointerSetOnce(this, sink, 0);
  // ES_WANTRETURN makes Enter start a new line even where a dialog would use it for its default
  // button. Multi-line fields go without ES_AUTOHSCROLL, so long lines wrap; a single-line field
  // needs it, or typing would stop at the visible width.
  uint32_t styles = multiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL
                              : ES_AUTOHSCROLL;
  // The rich edit would take OLE drops itself, past the field's mask; the
  // library's drop target reaches the field's events instead.
  if (styled) styles |= ES_NOOLEDRAGDROP;
  ControlStyleAdd(styles);
}

TextEditPeer::~TextEditPeer() {
  // Called inside a destructor, this reaches this class's own version. It can follow an earlier
  // finish: the field and the styled object are null by then. The font goes last because the
  // window may use it until the finish is done.
  BaseFinish();
  StringRelease(style_.fontName);
  style_.fontName = nullptr;
  if (font_) DeleteObject(font_);
}

bool TextEditPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (parentPeer && parentPeer != parent) ControlPeer::OpenIn(parentPeer);
  // A second open finds the window and succeeds without making another or touching its settings.
  if (Control()) return true;
  if (!OpenControl(u"")) return false;
  HWND h = Control();
  if (styled_) {
    // A rich edit sends EN_CHANGE and EN_SELCHANGE only when its event mask asks for them; without
    // this line ChildCommand and ChildNotify would hear nothing from it. A plain EDIT sends
    // EN_CHANGE unasked.
    SendMessageW(h, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    // Plain text in, plain text out: the styles come from the field.
    SendMessageW(h, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  }
  // Single-line plain fields get no styled object, so the pointer stays null for them.
  if (multiLine_ || styled_)
    styledObject_ = styled_ ? NativeStyledTextOverRichEdit(h) : NativeStyledTextOverPlainEdit(h);
  // The style given to the constructor could not be sent before the window existed; this is where
  // it first takes effect.
  FontApply();
  return true;
}

void TextEditPeer::FontApply() noexcept {
  HWND h = Control();
  if (!h) return;
  // One set attribute is enough to need a font of the peer's own: bold alone, with no name and no
  // size, still builds one.
  if (!(style_.fontName || style_.size > 0 || style_.bold || style_.italic || style_.underline)) {
    // Without a style of its own the control shows the system's font.
    if (!font_) return;
    // The control is moved to the stock font before its old one is deleted, so it never draws with
    // a dead handle. Stock objects need no deletion.
    SendMessageW(h, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    DeleteObject(font_);
    font_ = nullptr;
    return;
  }
  int32_t n = 0;
  char16_t* face = UnitsOf(style_.fontName, &n);
  LOGFONTW lf{};
  // Points become pixels at 96 per inch, rounded: size 10 gives 13.33, plus a half is 13.83, cut
  // to 13, so the height is -13. The minus sign asks for character height rather than cell height;
  // 0 leaves the size to the font mapper.
  lf.lfHeight = style_.size > 0 ? -LONG(style_.size * 96.0f / 72.0f + 0.5f) : 0;
  lf.lfWeight = style_.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style_.italic;
  lf.lfUnderline = style_.underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  const char16_t* name = face ? face : u"Tahoma";
  // The copy stops at 31 units, and the zeroed LOGFONTW supplies the terminator, so a longer name
  // is cut instead of overrunning the array.
  for (int i = 0; i < LF_FACESIZE - 1 && name[i]; ++i) lf.lfFaceName[i] = wchar_t(name[i]);
  RtFree(face);
  HFONT made = CreateFontIndirectW(&lf);
  // On failure the control keeps the font it has, and font_ still owns it.
  if (!made) return;
  SendMessageW(h, WM_SETFONT, WPARAM(made), TRUE);
  // The control lets go of the old font only once it has the new one.
  if (font_) DeleteObject(font_);
  font_ = made;
}

// Takes over the caller's reference to the font name. The old name is released first, so the
// caller must hand over a reference of its own even when the name has not changed.
void TextEditPeer::StyleSet(TextStyleRecord style) noexcept {
  StringRelease(style_.fontName);
  style_ = style;
  FontApply();
}

bool TextEditPeer::BaseFinish() noexcept {
  // The field's StyledText views the object this peer owns: it must stop
  // reaching it before the object goes with the control.
  if (field) {
    TextEditData* d = TextEditOf(field);
    if (d && d->styledText) TextEditStyledTextDetach(d->styledText);
    // Clearing the link makes a second finish skip this block and stops later notifications from
    // reaching the sink.
    field = nullptr;
  }
  NativeStyledTextDelete(styledObject_);
  styledObject_ = nullptr;
  return NativeControlPeer::BaseFinish();
}

// Null means detach. The window may outlive this call, and with the field and text sink cleared
// its notifications and mask checks end at their null tests.
void TextEditPeer::UserObjectAttach(RuntimeObject* userControl) noexcept {
  if (!userControl) {
    field = nullptr;
    // The field's sink may go with the field before this peer does.
    if (!sinkOwned) sink = nullptr;
    textSink_ = nullptr;
  }
  NativeControlPeer::UserObjectAttach(userControl);
}

// ---- Text and positions ----------------------------------------------------------------

int32_t TextEditPeer::NativeUnits(char16_t** out) noexcept {
  *out = nullptr;
  // The result is -1, with no block, when there is no window or no memory. An empty text gives 0
  // with a block that holds just the NUL. The caller frees the block.
  HWND h = Control();
  if (!h) return -1;
  const int n = GetWindowTextLengthW(h);
  auto* units = static_cast<char16_t*>(RtAlloc((size_t(n < 0 ? 0 : n) + 1) * sizeof(char16_t)));
  if (!units) return -1;
  // GetWindowTextLengthW may report more than the text really has, so the number of units actually
  // copied is what counts.
  const int got = n > 0 ? GetWindowTextW(h, reinterpret_cast<LPWSTR>(units), n + 1) : 0;
  units[got < 0 ? 0 : got] = 0;
  *out = units;
  return got < 0 ? 0 : got;
}

int32_t TextEditPeer::TextUnits(char16_t** out) noexcept {
  const int32_t n = NativeUnits(out);
  if (n <= 0) return n;
  // Converting in place works because the CR form is never longer: "ab", CR, LF, "cd" is 6 units
  // and becomes 5.
  const int32_t m = TextLineEndsToCR(*out, n, *out);
  (*out)[m] = 0;
  return m;
}

// The one conversion between the field's positions and the control's. The
// rich edit's own positions already count a line end once (only its
// window text has CR LF).
int32_t TextEditPeer::ToNative(int32_t position) noexcept {
  if (position <= 0) return 0;
  char16_t* units = nullptr;
  // A plain EDIT's positions count CR and LF separately, so its conversion has to see the raw
  // text. With "ab", CR, LF, "cd", the field's position 3, before the c, is 4 in a plain control
  // and stays 3 in a rich edit.
  const int32_t n = styled_ ? TextUnits(&units) : NativeUnits(&units);
  // If the text cannot be read, the position is returned unconverted. Each call reads the whole
  // text, which matters when calling it in a loop.
  int32_t at = position;
  if (n >= 0) at = styled_ ? TextPositionSnap(units, n, position) : TextPositionToNative(units, n, position);
  RtFree(units);
  return at;
}

// The inverse of ToNative: in the same example a plain control's 4 comes back as 3. Negative
// positions become 0.
int32_t TextEditPeer::FromNative(int32_t position) noexcept {
  if (position <= 0) return 0;
  char16_t* units = nullptr;
  const int32_t n = styled_ ? TextUnits(&units) : NativeUnits(&units);
  int32_t at = position;
  if (n >= 0) at = styled_ ? TextPositionSnap(units, n, position) : TextPositionFromNative(units, n, position);
  RtFree(units);
  return at;
}

StringRecord* TextEditPeer::TextGet() noexcept {
  char16_t* units = nullptr;
  const int32_t n = TextUnits(&units);
  StringRecord* text = RecordOfUnits(units, n);
  RtFree(units);
  return text;
}

void TextEditPeer::TextSet(StringRecord* text) noexcept {
  HWND h = Control();
  if (!h) return;
  int32_t n = 0;
  char16_t* units = UnitsOf(text, &n);
  if (n > 0 && !units) return;
  // Line ends of any kind are first brought to one CR, so the widening below starts from a single
  // form and mixed input cannot give doubled breaks.
  n = units ? TextLineEndsToCR(units, n, units) : 0;
  char16_t* shown = units;
  // Only a plain multi-line EDIT needs CR LF to break a line. "a", CR, "b" is 3 units and grows to
  // 4, plus one for the NUL.
  if (!styled_ && multiLine_ && n > 0) {
    const int32_t m = TextLineEndsCRLFCount(units, n);
    shown = static_cast<char16_t*>(RtAlloc((size_t(m) + 1) * sizeof(char16_t)));
    if (!shown) {
      RtFree(units);
      return;
    }
    shown[TextLineEndsToCRLF(units, n, shown)] = 0;
  } else if (units) {
    // The conversion may have shortened the text, so the terminator is set again at the new end.
    units[n] = 0;
  }
  SetWindowTextW(h, reinterpret_cast<LPCWSTR>(shown ? shown : u""));
  // Without widening both pointers name the same block; the test keeps it from being freed twice.
  if (shown != units) RtFree(shown);
  RtFree(units);
}

// Counts in the field's positions, a line end as one, so the result can be below the window's own
// text length. SelectRange clamps against it.
int32_t TextEditPeer::TextLength() noexcept {
  char16_t* units = nullptr;
  const int32_t n = TextUnits(&units);
  RtFree(units);
  return n < 0 ? 0 : n;
}

void TextEditPeer::SelectionGet(int32_t* start, int32_t* end) noexcept {
  *start = *end = 0;
  HWND h = Control();
  if (!h) return;
  int32_t s = 0, e = 0;
  if (styled_) {
    CHARRANGE range{0, 0};
    SendMessageW(h, EM_EXGETSEL, 0, LPARAM(&range));
    s = range.cpMin, e = range.cpMax;
  } else {
    DWORD ds = 0, de = 0;
    // The two pointers receive full 32-bit positions; the message's return value would pack each
    // into 16 bits.
    SendMessageW(h, EM_GETSEL, WPARAM(&ds), LPARAM(&de));
    s = int32_t(ds), e = int32_t(de);
  }
  *start = FromNative(s);
  *end = FromNative(e);
  // Callers rely on the end not being before the start, and subtract the two without checking.
  if (*end < *start) *end = *start;
}

void TextEditPeer::SelectRange(int32_t start, int32_t end) noexcept {
  HWND h = Control();
  if (!h) return;
  const int32_t length = TextLength();
  // 0x7FFFFFFF and other positions past the end mean the end.
  if (start < 0) start = 0;
  // The start is clamped before the end is compared with it. In a text of 5, the range 7 to
  // 0x7FFFFFFF becomes 5 to 5, a caret at the end; 3 to 1 becomes 3 to 3.
  if (start > length) start = length;
  if (end < start) end = start;
  if (end > length) end = length;
  const int32_t s = ToNative(start), e = ToNative(end);
  if (styled_) {
    CHARRANGE range{s, e};
    SendMessageW(h, EM_EXSETSEL, 0, LPARAM(&range));
  } else {
    SendMessageW(h, EM_SETSEL, WPARAM(s), LPARAM(e));
  }
}

bool TextEditPeer::HasSelection() noexcept {
  int32_t s = 0, e = 0;
  SelectionGet(&s, &e);
  return e > s;
}

StringRecord* TextEditPeer::SelectedText() noexcept {
  int32_t s = 0, e = 0;
  SelectionGet(&s, &e);
  char16_t* units = nullptr;
  const int32_t n = TextUnits(&units);
  // After a failed read n is -1; the test below then returns the empty text before the null block
  // is used.
  if (e > n) e = n;
  StringRecord* text = n < 0 || e <= s ? StringMakeEmpty() : RecordOfUnits(units + s, e - s);
  RtFree(units);
  return text;
}

// EM_REPLACESEL raises neither WM_CHAR nor WM_PASTE, so the mask is not consulted here; that
// belongs to the caller. A count of 0 deletes the selection.
void TextEditPeer::ReplaceSelection(const char16_t* units, int32_t count) noexcept {
  HWND h = Control();
  if (!h) return;
  // The block is sized for the CR LF form even when the units are copied unchanged, since that
  // form is at least as long.
  char16_t* shown = static_cast<char16_t*>(
      RtAlloc((size_t(count > 0 ? TextLineEndsCRLFCount(units, count) : 0) + 1) * sizeof(char16_t)));
  if (!shown) return;
  int32_t n = 0;
  if (count > 0) {
    if (!styled_ && multiLine_) {
      n = TextLineEndsToCRLF(units, count, shown);
    } else {
      for (int32_t i = 0; i < count; ++i) shown[i] = units[i];
      n = count;
    }
  }
  shown[n] = 0;
  SendMessageW(h, EM_REPLACESEL, TRUE, LPARAM(shown));
  RtFree(shown);
}

void TextEditPeer::Cut() noexcept {
  if (Control()) SendMessageW(Control(), WM_CUT, 0, 0);
}
void TextEditPeer::Copy() noexcept {
  if (Control()) SendMessageW(Control(), WM_COPY, 0, 0);
}
// Sending WM_PASTE, rather than inserting text directly, takes a menu paste through
// SubclassMessage and so through the same mask check as a paste from the keyboard.
void TextEditPeer::Paste() noexcept {
  if (Control()) SendMessageW(Control(), WM_PASTE, 0, 0);
}
void TextEditPeer::Clear() noexcept {
  if (Control()) SendMessageW(Control(), WM_CLEAR, 0, 0);
}

// ---- Properties ----------------------------------------------------------------------

bool TextEditPeer::ReadOnlyGet() noexcept {
  // The window's style bit is the only record of this state in the peer; EM_SETREADONLY changes
  // it.
  HWND h = Control();
  return h && (GetWindowLongW(h, GWL_STYLE) & ES_READONLY) != 0;
}

void TextEditPeer::ReadOnlySet(bool on) noexcept {
  if (Control()) SendMessageW(Control(), EM_SETREADONLY, on ? TRUE : FALSE, 0);
}

void TextEditPeer::PasswordSet(bool on) noexcept {
  HWND h = Control();
  if (!h) return;
  // This affects the display only: the text read back is still the real one. Character 0 shows it
  // again.
  SendMessageW(h, EM_SETPASSWORDCHAR, on ? WPARAM(0x25CF) : 0, 0);
  InvalidateRect(h, nullptr, TRUE);
}

void TextEditPeer::MaximumLengthSet(int32_t length) noexcept {
  HWND h = Control();
  if (!h) return;
  // Zero or less means no limit, and the controls differ on it: EM_LIMITTEXT reads 0 as its
  // largest limit, while EM_EXLIMITTEXT reads 0 as 64K, so the rich edit gets a huge number
  // instead.
  const LPARAM limit = length > 0 ? length : styled_ ? 0x7FFFFFFE : 0;
  SendMessageW(h, styled_ ? EM_EXLIMITTEXT : EM_LIMITTEXT, styled_ ? 0 : WPARAM(limit),
               styled_ ? limit : 0);
}

void TextEditPeer::AlignmentSet(int32_t alignment) noexcept {
  HWND h = Control();
  if (!h) return;
  if (styled_) {
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = WORD(alignment == 1 ? PFA_CENTER : alignment == 2 ? PFA_RIGHT : PFA_LEFT);
    // Paragraph formatting applies to the selected paragraphs, so the whole text (0 to -1) is
    // selected for a moment and the user's selection put back. These moves can raise EN_SELCHANGE.
    CHARRANGE saved{0, 0}, all{0, -1};
    SendMessageW(h, EM_EXGETSEL, 0, LPARAM(&saved));
    SendMessageW(h, EM_EXSETSEL, 0, LPARAM(&all));
    SendMessageW(h, EM_SETPARAFORMAT, 0, LPARAM(&pf));
    SendMessageW(h, EM_EXSETSEL, 0, LPARAM(&saved));
    return;
  }
  // Both bits are cleared first, or going from centre to right would leave the two set together.
  // ES_LEFT is zero.
  LONG styles = GetWindowLongW(h, GWL_STYLE) & ~LONG(ES_CENTER | ES_RIGHT);
  styles |= alignment == 1 ? ES_CENTER : alignment == 2 ? ES_RIGHT : ES_LEFT;
  SetWindowLongW(h, GWL_STYLE, styles);
  InvalidateRect(h, nullptr, TRUE);
}

void TextEditPeer::HideSelectionSet(bool on) noexcept {
  HWND h = Control();
  if (!h) return;
  if (styled_) {
    SendMessageW(h, EM_HIDESELECTION, on ? TRUE : FALSE, 0);
    return;
  }
  LONG styles = GetWindowLongW(h, GWL_STYLE) & ~LONG(ES_NOHIDESEL);
  // The style has the opposite sense to the property: the bit present means the selection stays
  // visible without the focus.
  if (!on) styles |= ES_NOHIDESEL;
  SetWindowLongW(h, GWL_STYLE, styles);
}

void TextEditPeer::TextColourSet(uint8_t r, uint8_t g, uint8_t b, uint8_t) noexcept {
  textColour_ = ColourRef(r, g, b);
  textColourSet_ = 1;
  HWND h = Control();
  // A plain EDIT has no message for its text colour, so for it, and before opening, the colour is
  // only remembered.
  if (!h || !styled_) return;
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_COLOR;
  cf.crTextColor = textColour_;
  SendMessageW(h, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
}

void TextEditPeer::BackColourSet(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency) noexcept {
  HWND h = Control();
  if (!h || !styled_) return;
  // A transparent colour (top byte set) leaves the system's background.
  SendMessageW(h, EM_SETBKGNDCOLOR, transparency ? TRUE : FALSE, LPARAM(ColourRef(r, g, b)));
}

int32_t TextEditPeer::LineOfPosition(int32_t position) noexcept {
  HWND h = Control();
  if (!h) return 0;
  // Lines count from 0 and are lines as displayed, so one long wrapped paragraph spans several
  // numbers.
  const int32_t at = ToNative(position);
  return int32_t(SendMessageW(h, styled_ ? EM_EXLINEFROMCHAR : EM_LINEFROMCHAR,
                              styled_ ? 0 : WPARAM(at), styled_ ? LPARAM(at) : 0));
}

int32_t TextEditPeer::LineStart(int32_t line) noexcept {
  HWND h = Control();
  if (!h) return 0;
  // A line past the last gives -1, which is passed on. Line -1 asks the control for the line with
  // the caret.
  const LRESULT at = SendMessageW(h, EM_LINEINDEX, WPARAM(line), 0);
  return at < 0 ? -1 : FromNative(int32_t(at));
}

int32_t TextEditPeer::LineCount() noexcept {
  HWND h = Control();
  return h ? int32_t(SendMessageW(h, EM_GETLINECOUNT, 0, 0)) : 0;
}

int32_t TextEditPeer::PositionAtPoint(int32_t x, int32_t y) noexcept {
  HWND h = Control();
  if (!h) return 0;
  if (styled_) {
    POINTL p{x, y};
    return FromNative(int32_t(SendMessageW(h, EM_CHARFROMPOS, 0, LPARAM(&p))));
  }
  // A plain EDIT packs two values into the result: the character index in the low word and the
  // line in the high word. The rich edit above takes a pointer to the point and returns just the
  // index.
  const LRESULT r = SendMessageW(h, EM_CHARFROMPOS, 0, MAKELPARAM(x, y));
  return FromNative(int32_t(LOWORD(r)));
}

int32_t TextEditPeer::ScrollPositionGet() noexcept {
  HWND h = Control();
  // A plain single-line EDIT answers with its first visible character instead of a line.
  return h ? int32_t(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0)) : 0;
}

void TextEditPeer::ScrollPositionSet(int32_t line) noexcept {
  HWND h = Control();
  if (!h) return;
  SendMessageW(h, EM_LINESCROLL, 0, LPARAM(line - ScrollPositionGet()));
}

int32_t TextEditPeer::ClientHeight() noexcept {
  RECT r{0, 0, 0, 0};
  if (Control()) GetClientRect(Control(), &r);
  return r.bottom - r.top;
}

// ---- Input ---------------------------------------------------------------------------

bool TextEditPeer::CharTyped(uint32_t code) noexcept {
  // True means the character is dealt with and must not reach the control; false lets the control
  // insert it. The steps below can run code that closes the window, hence the second look at this
  // flag further down.
  if (closed) return false;
  // A character above the BMP arrives as two WM_CHARs: the key event and
  // the mask see the whole code point once.
  if (code >= 0xD800 && code <= 0xDBFF) {
    pendingHigh_ = char16_t(code);
    return true;
  }
  char16_t units[2] = {char16_t(code), 0};
  int32_t count = 1;
  uint32_t point = code;
  if (code >= 0xDC00 && code <= 0xDFFF && pendingHigh_) {
    units[0] = pendingHigh_;
    units[1] = char16_t(code);
    count = 2;
    // Each half carries 10 bits: 0xD83D and 0xDE00 give 0x3D shifted to 0xF400, plus 0x200, plus
    // 0x10000, which is 0x1F600.
    point = 0x10000 + ((uint32_t(pendingHigh_) - 0xD800) << 10) + (code - 0xDC00);
  }
  // Any other character drops a waiting first half, so it cannot pair with a second half that
  // comes much later.
  pendingHigh_ = 0;
  if (sink) {
    EventBegin();
    const bool taken = sink->KeyDown(this, KeyTextOfCharacter(point));
    // EventEnd stands first so that it runs even when the sink took the key. The other operand is
    // a local, so no member is read between the end of the event and the return.
    if (EventEnd() || taken) return true;
  }
  const bool windowsKey = code == 9 || code == 13 || code == 27;
  // Tab stays only in a multi-line field that accepts tabs, and Enter only in a multi-line field;
  // Escape always goes to the window. Enter in a single-line field, for example, is the window's.
  const bool keeps = code == 9 ? (acceptTabs_ != 0 && multiLine_) : code == 13 ? multiLine_ != 0
                                                                              : false;
  if (windowsKey && !keeps) return WindowCharacterFromControl(this, code, true);
  // The window's KeyDown events come before the character lands.
  if (WindowCharacterFromControl(this, point, false) || closed) return true;
  if (MaskedCharacter(units, count)) return true;
  if (count == 2) {
    // The control never saw the first half: the pair goes in whole.
    ReplaceSelection(units, 2);
    return true;
  }
  return false;
}

bool TextEditPeer::MaskedCharacter(const char16_t* units, int32_t count) noexcept {
  if (!field) return false;
  TextEditData* d = TextEditOf(field);
  if (!d || !d->mask) return false;
  int32_t s = 0, e = 0;
  SelectionGet(&s, &e);
  const uint32_t code = units[0];
  if (code == 8) {
    // Backspace deletes the selection, or the character before the caret.
    if (e == s) {
      // Nothing stands before the caret; the key is swallowed as handled.
      if (s == 0) return true;
      char16_t* text = nullptr;
      const int32_t n = TextUnits(&text);
      int32_t before = s - 1;
      // A surrogate pair goes as a whole. With the caret at 5, Backspace normally removes unit 4;
      // if that unit is a second half, the start steps back to 3 and both go.
      if (n > 0 && before > 0 && text[before] >= 0xDC00 && text[before] <= 0xDFFF) --before;
      RtFree(text);
      return TextEditChangeCheck(field, before, s - before, before, nullptr, 0, false);
    }
    return TextEditChangeCheck(field, s, e - s, s, nullptr, 0, false);
  }
  // Other control characters, such as code 3 from Ctrl+C, are commands to the control rather than
  // text, so the mask leaves them alone.
  if (code < 0x20) return false;
  // Keeps the framework object alive until the check returns, even if something run by it drops
  // the last other reference.
  ObjectHold hold(field);
  return TextEditChangeCheck(field, s, e - s, s, units, count, false);
}

bool TextEditPeer::MaskedPaste() noexcept {
  if (!field) return false;
  TextEditData* d = TextEditOf(field);
  if (!d || !d->mask) return false;
  // From here on each outcome is reported as handled: when the clipboard cannot be read nothing is
  // pasted, because false would let the control paste text the mask never saw.
  if (!OpenClipboard(Control())) return true;
  int32_t count = 0;
  char16_t* units = nullptr;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* from = static_cast<const char16_t*>(GlobalLock(data))) {
      while (from[count]) ++count;
      // The clipboard owns its memory, so the text is copied and the clipboard closed before the
      // check runs; other programs are not kept waiting meanwhile.
      units = static_cast<char16_t*>(RtAlloc((size_t(count) + 1) * sizeof(char16_t)));
      if (units) count = TextLineEndsToCR(from, count, units);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (!units) return true;
  int32_t s = 0, e = 0;
  SelectionGet(&s, &e);
  ObjectHold hold(field);
  TextEditChangeCheck(field, s, e - s, s, units, count, false);
  RtFree(units);
  return true;
}

LRESULT TextEditPeer::SubclassMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case WM_PASTE: {
      EventBegin();
      const bool taken = MaskedPaste();
      if (EventEnd() || taken) return 0;
      break;
    }
    case WM_IME_CHAR: {
      // The IME's characters pass the mask as typed ones do.
      EventBegin();
      // CharTyped runs only when there is a mask, by the order of the tests. What it takes ends
      // here, so the control does not insert the character a second time.
      const bool taken = field && TextEditOf(field) && TextEditOf(field)->mask &&
                         CharTyped(uint32_t(wParam));
      if (EventEnd() || taken) return 0;
      break;
    }
    case WM_GETDLGCODE: {
      LRESULT code = NativeControlPeer::SubclassMessage(message, wParam, lParam);
      // Without this bit Tab is left to move the focus; the control's other key requests stay as
      // they were.
      if (!acceptTabs_) code &= ~LRESULT(DLGC_WANTTAB);
      return code;
    }
    default:
      break;
  }
  return NativeControlPeer::SubclassMessage(message, wParam, lParam);
}

bool TextEditPeer::ChildCommand(uint32_t code) noexcept {
  if (code == EN_CHANGE) {
    // The notification counts as handled even with no field attached, for instance after a detach;
    // it just goes no further.
    if (textSink_ && field) textSink_->TextChanged(this);
    return true;
  }
  return NativeControlPeer::ChildCommand(code);
}

bool TextEditPeer::ChildNotify(const NMHDR* header, LRESULT* result) noexcept {
  if (styled_ && header->code == EN_SELCHANGE) {
    if (textSink_ && field) textSink_->SelectionChanged(this);
    *result = 0;
    return true;
  }
  return NativeControlPeer::ChildNotify(header, result);
}

bool TextEditPeer::MenuAction(RuntimeObject* item) noexcept {
  return field && TextEditMenuAction(field, item) != 0;
}

void TextEditPeer::MenuItemsEnable() noexcept {
  if (field) TextEditMenuItemsEnable(field);
}

// ---- File items ----------------------------------------------------------------------

void TextEditPeer::ItemTextInsert(FileSystemItem* item, bool replace) noexcept {
  if (!item || !Control() || !field) return;
  StringRecord* path = nullptr;
  item->NativePath(&path);
  int32_t n = 0;
  char16_t* wide = UnitsOf(path, &n);
  StringRelease(path);
  if (!wide) return;
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(wide), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  RtFree(wide);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  // A text field holds text a person reads; a file past 16 MiB is not one.
  if (!GetFileSizeEx(file, &size) || size.QuadPart > (16 << 20)) {
    CloseHandle(file);
    return;
  }
  // The size check above leaves at most 16,777,216 bytes, so the cast loses nothing and the added
  // byte cannot overflow.
  const DWORD want = DWORD(size.QuadPart);
  // The extra byte makes an empty file ask for one byte instead of none, so a null block can only
  // mean that memory is short.
  auto* bytes = static_cast<uint8_t*>(RtAlloc(want + 1));
  DWORD got = 0;
  const bool read = bytes && ReadFile(file, bytes, want, &got, nullptr);
  CloseHandle(file);
  if (!read) {
    RtFree(bytes);
    return;
  }
  // The record takes the count actually read, not the size asked for, and labels the bytes as
  // UTF-8.
  StringRecord* text = StringMake(bytes, got, Encoding::UTF8);
  RtFree(bytes);
  if (!text) return;
  ObjectHold hold(field);
  // Both ways go through the field's own operations instead of TextSet or the peer's
  // ReplaceSelection, so the stored text is kept up to date and an insertion at the selection
  // passes the mask.
  if (replace) {
    TextEditSetText(field, 0, text);
  } else {
    TextEditReplaceSelection(field, text);
  }
  StringRelease(text);
}

void TextEditPeer::ItemOperationA(FileSystemItem* item) noexcept { ItemTextInsert(item, true); }

void TextEditPeer::ItemOperationB(FileSystemItem* item, int32_t) noexcept {
  ItemTextInsert(item, false);
}
