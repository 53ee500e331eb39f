// The native peers of a text field: the system EDIT (single-line and
// multi-line plain fields) and the rich edit (the styled variants), over
// the system controls' one subclass (shell/windowing/native_controls.h).
//
// Every position the peer takes or gives is the field's (text_edit.h); the
// peer alone talks to the control in its own positions, through
// text_edit_positions.h. The rich edit counts a line end once already; the
// EDIT counts CR LF twice, so its positions are converted.
#pragma once

#include "controls/text/native_styled_text.h"
#include "controls/text/text_edit.h"
#include "shell/windowing/native_controls.h"

class TextEditPeer final : public NativeControlPeer {
 public:
  // The four variants' argument lists: the sink, the parent peer (null: the
  // view), then the single-line value 1 where it applies, the page, option
  // A, the text style (taken over), options C and B for the styled ones,
  // and the packed bounds.
  struct SingleLinePlain {};
  struct SingleLineStyled {};
  struct MultiLinePlain {};
  struct MultiLineStyled {};
  TextEditPeer(SingleLinePlain, TextEditSink* sink, ControlPeer* parent, WindowView* view,
               int32_t one, int32_t page, uint8_t optionA, TextStyleRecord style,
               uint32_t topLeft, uint32_t bottomRight) noexcept;
  TextEditPeer(SingleLineStyled, TextEditSink* sink, ControlPeer* parent, WindowView* view,
               int32_t one, int32_t page, uint8_t optionA, TextStyleRecord style, uint8_t optionC,
               uint8_t optionB, uint32_t topLeft, uint32_t bottomRight) noexcept;
  TextEditPeer(MultiLinePlain, TextEditSink* sink, ControlPeer* parent, WindowView* view,
               int32_t page, uint8_t optionA, TextStyleRecord style, uint32_t topLeft,
               uint32_t bottomRight) noexcept;
  TextEditPeer(MultiLineStyled, TextEditSink* sink, ControlPeer* parent, WindowView* view,
               int32_t page, uint8_t optionA, TextStyleRecord style, uint8_t optionC,
               uint8_t optionB, uint32_t topLeft, uint32_t bottomRight) noexcept;
  ~TextEditPeer() override;

  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  // The peer's finish: the field's StyledText stops reaching the styled
  // object this peer owns, the link to the field goes, then the base finish.
  bool BaseFinish() noexcept override;
  void UserObjectAttach(RuntimeObject* userControl) noexcept override;

  bool IsStyled() const noexcept { return styled_ != 0; }
  bool IsMultiLine() const noexcept { return multiLine_ != 0; }

  // The text with CR line ends (UTF-8, one reference; the empty text when
  // memory is short or the control is gone). Set: the whole text.
  StringRecord* TextGet() noexcept;
  void TextSet(StringRecord* text) noexcept;
  int32_t TextLength() noexcept;
  // Fills `out` with the text as UTF-16 units, CR line ends (RtAlloc
  // block, the caller frees it); the count, or -1 without memory.
  int32_t TextUnits(char16_t** out) noexcept;
  // The selection [start, end).
  void SelectionGet(int32_t* start, int32_t* end) noexcept;
  void SelectRange(int32_t start, int32_t end) noexcept;
  StringRecord* SelectedText() noexcept;
  bool HasSelection() noexcept;
  // Replaces the selection without the mask (the caller checked it).
  void ReplaceSelection(const char16_t* units, int32_t count) noexcept;
  void Cut() noexcept;
  void Copy() noexcept;
  void Paste() noexcept;
  void Clear() noexcept;

  bool ReadOnlyGet() noexcept;
  void ReadOnlySet(bool on) noexcept;
  void PasswordSet(bool on) noexcept;
  void MaximumLengthSet(int32_t length) noexcept;
  void AlignmentSet(int32_t alignment) noexcept;
  void AcceptTabsSet(bool on) noexcept { acceptTabs_ = on ? 1 : 0; }
  bool AcceptTabs() const noexcept { return acceptTabs_ != 0; }
  void HideSelectionSet(bool on) noexcept;
  // Replaces the text style (taken over) and, once the control exists,
  // its font.
  void StyleSet(TextStyleRecord style) noexcept;
  void OptionISet(int32_t value) noexcept { optionI_ = value; }
  void DoublesSet(double a, double b) noexcept { doubles_[0] = a, doubles_[1] = b; }
  void TextColourSet(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency) noexcept;
  void BackColourSet(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency) noexcept;

  int32_t LineOfPosition(int32_t position) noexcept;
  int32_t LineStart(int32_t line) noexcept;
  int32_t LineCount() noexcept;
  int32_t PositionAtPoint(int32_t x, int32_t y) noexcept;
  int32_t ScrollPositionGet() noexcept;
  void ScrollPositionSet(int32_t line) noexcept;
  int32_t ClientHeight() noexcept;

  // The styled-text object over this peer's control (the peer owns it), or
  // null before the control is made.
  NativeStyledText* StyledObject() const noexcept { return styledObject_; }

  // The control's input: characters (the key event, then the mask), the
  // text notifications, the commands chosen in a menu.
  bool CharTyped(uint32_t code) noexcept override;
  bool ChildCommand(uint32_t code) noexcept override;
  bool ChildNotify(const NMHDR* header, LRESULT* result) noexcept override;
  LRESULT SubclassMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
  bool MenuAction(RuntimeObject* item) noexcept override;
  void MenuItemsEnable() noexcept override;
  // A file item: its text replaces the field's (A), or goes in at the
  // caret (B).
  void ItemOperationA(FileSystemItem* item) noexcept override;
  void ItemOperationB(FileSystemItem* item, int32_t flag) noexcept override;

  RuntimeObject* field = nullptr;  // the text field, not counted

 private:
  void Init(TextEditSink* sink, int32_t page, uint8_t optionA, TextStyleRecord style,
            bool multiLine, bool styled) noexcept;
  // The native text (CR LF from the EDIT, CR from the rich edit) as an
  // RtAlloc block; its count, or -1.
  int32_t NativeUnits(char16_t** out) noexcept;
  int32_t ToNative(int32_t position) noexcept;
  int32_t FromNative(int32_t position) noexcept;
  // A character the field's mask decides on (a whole code point's units);
  // true when the field took it.
  bool MaskedCharacter(const char16_t* units, int32_t count) noexcept;
  bool MaskedPaste() noexcept;
  void ItemTextInsert(FileSystemItem* item, bool replace) noexcept;
  void FontApply() noexcept;

  TextEditSink* textSink_;
  TextStyleRecord style_{};
  HFONT font_ = nullptr;
  NativeStyledText* styledObject_ = nullptr;
  uint8_t multiLine_ = 0, styled_ = 0, optionA_ = 0, optionB_ = 0, optionC_ = 0;
  uint8_t acceptTabs_ = 0;
  char16_t pendingHigh_ = 0;  // the first half of a typed surrogate pair
  int32_t optionI_ = 0;
  double doubles_[2] = {0, 0};
  COLORREF textColour_ = 0;
  uint8_t textColourSet_ = 0;
};

// The sink of a text field: its eight events, the key event of the
// bounded controls, the focus changes with the number format. Holds the
// field without a reference (the field owns it). A peer that edits for
// another control (a list's cell) has a sink derived from this one, which
// tells that control after the field's own events.
class TextEditSink : public ControlEventSink {
 public:
  explicit TextEditSink(RuntimeObject* field) noexcept : ControlEventSink(field) {}

  bool GotFocus(ControlPeer* peer) noexcept override;
  bool LostFocus(ControlPeer* peer) noexcept override;
  // The text changed (EN_CHANGE): TextChanged once at a time, then the
  // number format.
  virtual void TextChanged(TextEditPeer* peer) noexcept;
  // The selection changed (the rich edit's EN_SELCHANGE): SelChange once at
  // a time.
  void SelectionChanged(TextEditPeer* peer) noexcept;
  // MaskRejected (prospective text, 1-based position): false without a
  // handler.
  bool MaskRejected(TextEditPeer* peer, StringRecord* text, int32_t position) noexcept;
  void MenuItemsEnabled(TextEditPeer* peer) noexcept;
};

// The number format's rewrite of an open field (formatted while it does
// not have the focus).
void TextEditNumberFormatApply(RuntimeObject* field) noexcept;
