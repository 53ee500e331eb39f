// The text field: single-line fields and multi-line areas, plain (the
// system EDIT) or styled (the rich edit), as one framework class.
//
// The framework object keeps every property, so a field can be set up
// before it opens; opening makes one of four peers (multi-line x styled)
// and hands it the stored properties in a fixed order; while open, the
// setters forward to the peer and the getters ask it.
//
// Positions (selection, line starts, MaskRejected's position) are UTF-16
// units of the text with each line end one CR, as the field's StyledText
// counts them; the text the field gives back has CR line ends. The
// conversion to a native control's own positions lives in
// text_edit_positions.h and nowhere else.
//
// What the field adds to the native control:
// - a number format: while the field does not have the focus it shows its
//   value formatted, while it has the focus the raw text, wholly selected;
//   the rewrites raise no TextChanged;
// - an input mask, checked for every way text arrives (typed characters,
//   IME characters, paste; the rich edit takes no OLE drops of its own, so
//   drops reach the field's DropObject event instead of the text);
// - the edit commands (cut, copy, paste, clear, select all): enabled while
//   the menus are brought up to date with the field focused, and handled
//   when chosen;
// - the binding to a data navigator (kind 0, controls/binding).
#pragma once

#include "controls/binding/navigator_binding.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_block.h"

class TextEditPeer;
class TextEditSink;

// Private data of the class, after the control base.
struct TextEditData {
  UserControlData base;
  StringRecord* dataSource;  // owned: the navigator's name
  StringRecord* dataField;   // owned: the navigator's column
  TextStyleBlock style;
  TextEditSink* sink;        // owned; made at the first open
  uint8_t border;            // option A: every variant
  uint8_t styled;            // the rich edit
  uint8_t optionB, optionC;  // styled variants only: kept for the peer
  uint8_t readOnly;
  uint8_t acceptTabs;        // option E: a typed Tab stays in the field
  uint8_t reserved0[2];
  StringRecord* text;        // owned: the stored (raw) text, CR line ends
  int32_t maximumLength;     // 0 or less: none
  uint32_t textColour;       // 0x00RRGGBB, transparency byte on top
  uint32_t backColour;
  uint8_t textChangedGuard;  // set while TextChanged runs or a rewrite is under way
  uint8_t secondGuard;       // the same for SelChange
  uint8_t password;
  uint8_t multiLine;         // used at open
  uint8_t alignment;         // option F: 0 left, 1 centre, 2 right
  uint8_t optionG;           // stored only
  uint8_t hideSelection;     // option H: the selection hides while unfocused
  uint8_t reserved1;
  RuntimeObject* observer;   // retained: the attached observer
  int32_t optionI;           // stored and handed to the peer
  int32_t savedStart, savedEnd;  // the number format's saved selection
  StringRecord* numberFormat;    // owned, null: none
  StringRecord* formattedText;   // owned: the last formatted text
  StringRecord* mask;            // owned, null: none
  RuntimeObject* styledText;     // retained: multi-line fields, while open
  StringRecord* further;         // owned
  double doubles[2];             // handed to the peer at open
  NavigatorBinding binding;
};

RT_DECLARE_BUILTIN_CLASS(TextField);
static_assert(sizeof("TextField") - 1 == 9);

// The data of a text field, or null (null or another class).
TextEditData* TextEditOf(RuntimeObject* control) noexcept;
// The open peer of a text field, or null.
TextEditPeer* TextEditPeerOf(RuntimeObject* control) noexcept;

// The names of the edit commands' menu items.
inline constexpr char kCutItemName[] = "EditCut";             // 7
inline constexpr char kCopyItemName[] = "EditCopy";           // 8
inline constexpr char kClearItemName[] = "EditClear";         // 9
inline constexpr char kPasteItemName[] = "EditPaste";         // 9
inline constexpr char kSelectAllItemName[] = "EditSelectAll";  // 13
static_assert(sizeof(kCutItemName) == 8 && sizeof(kCopyItemName) == 9 &&
              sizeof(kClearItemName) == 10 && sizeof(kPasteItemName) == 10 &&
              sizeof(kSelectAllItemName) == 14);

// The attached observer's interface and its two methods.
inline constexpr char kTextObserverName[] = "TextObserver";                           // 12
inline constexpr char kTextObserverDetachMethod[] = "TextObserverDetachedFromAField";  // 30
inline constexpr char kTextObserverAttachMethod[] = "TextObserverAttachedToField";    // 27
static_assert(sizeof(kTextObserverName) == 13 && sizeof(kTextObserverDetachMethod) == 31 &&
              sizeof(kTextObserverAttachMethod) == 28);

// Whether the clipboard holds text, as the paste command asks it; tests
// replace it. Null restores the system clipboard's answer. Returns the old.
using ClipboardTextQuery = bool (*)();
ClipboardTextQuery TextEditClipboardQuerySet(ClipboardTextQuery query) noexcept;

// Registers the class's open operation (ControlsInstall).
void TextEditInstall() noexcept;

// The change check of a typed character, an IME character, a paste or a
// deletion (positions of the field): false when there is no mask (the peer
// applies the change itself); true when the field handled it (refused, or
// the accepted text and selection shown).
bool TextEditChangeCheck(RuntimeObject* control, int32_t start, int32_t deleted, int32_t at,
                         const char16_t* inserted, int32_t insertedCount, bool keepSelected) noexcept;

// The field's StyledText stops reaching the peer's styled object (the
// peer's finish calls it before the object goes).
void TextEditStyledTextDetach(RuntimeObject* styled) noexcept;

// ---- Exported operations --------------------------------------------------------------
// Accessors take (control, ignored word[, value]); a control of another
// class reads as 0, false or null and ignores a set.

RT_ENTRY ClassRef* TextFieldClassRef() noexcept;

// The text: the peer's when open (the raw text while a number format shows
// its formatted one), else the stored one; one reference for the caller.
RT_ENTRY StringRecord* TextEditControlText(RuntimeObject* control, int32_t) noexcept;
// Stores the text (retained) and shows it; the two differ only in the order
// of the two steps.
RT_ENTRY void TextEditSetText(RuntimeObject* control, int32_t, StringRecordRef text) noexcept;
RT_ENTRY void TextEditSetTextShownFirst(RuntimeObject* control, int32_t,
                                        StringRecordRef text) noexcept;
// Appends at the end, keeping the newest text under the maximum length and
// the view at the end when it was there.
RT_ENTRY void TextEditAppendText(RuntimeObject* control, StringRecordRef text) noexcept;

RT_ENTRY int32_t TextEditSelStartGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditSelStartSet(RuntimeObject* control, int32_t, int32_t start) noexcept;
RT_ENTRY int32_t TextEditSelLengthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditSelLengthSet(RuntimeObject* control, int32_t, int32_t length) noexcept;
RT_ENTRY int32_t TextEditSelEndGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditSelectRange(RuntimeObject* control, int32_t start, int32_t end) noexcept;
RT_ENTRY void TextEditSelectAll(RuntimeObject* control) noexcept;
RT_ENTRY StringRecord* TextEditSelectedText(RuntimeObject* control, int32_t) noexcept;
// Replaces the selection with the text (through the mask when there is one).
RT_ENTRY void TextEditReplaceSelection(RuntimeObject* control, StringRecordRef text) noexcept;
RT_ENTRY int32_t TextEditLengthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY int32_t TextEditLineOfPosition(RuntimeObject* control, int32_t position) noexcept;
RT_ENTRY int32_t TextEditLineStart(RuntimeObject* control, int32_t line) noexcept;

RT_ENTRY RtBool TextEditReadOnlyGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditReadOnlySet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TextEditPasswordGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditPasswordSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY int32_t TextEditMaximumLengthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditMaximumLengthSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY int32_t TextEditAlignmentGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditAlignmentSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY RtBool TextEditMultiLineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditMultiLineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TextEditStyledGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditStyledSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TextEditAcceptTabsGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditAcceptTabsSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY uint32_t TextEditTextColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditTextColourSet(RuntimeObject* control, int32_t, uint32_t colour) noexcept;
RT_ENTRY uint32_t TextEditBackColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditBackColourSet(RuntimeObject* control, int32_t, uint32_t colour) noexcept;

// The number format (null: none) and the last formatted text; one
// reference for the caller.
RT_ENTRY StringRecord* TextEditNumberFormat(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditSetNumberFormat(RuntimeObject* control, int32_t,
                                      StringRecordRef format) noexcept;
RT_ENTRY StringRecord* TextEditFormattedText(RuntimeObject* control, int32_t) noexcept;
// The input mask (null: none). Set on an open field, the present text is
// checked against it at once.
RT_ENTRY StringRecord* TextEditMask(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditSetMask(RuntimeObject* control, int32_t, StringRecordRef mask) noexcept;

// The field's StyledText (multi-line fields once opened; one reference),
// or null.
RT_ENTRY RuntimeObject* TextEditStyledText(RuntimeObject* control, int32_t) noexcept;

// The attached observer: the old one hears the detach method, the new one
// (retained) the attach method, whose result is returned.
RT_ENTRY int32_t TextEditAttachObserver(RuntimeObject* control, RuntimeObject* observer) noexcept;
// A nil object raises NilObjectException; the rich edit's object insertion
// is not offered, so the result is 0.
RT_ENTRY int32_t TextEditInsertObject(RuntimeObject* control, RuntimeObject* object,
                                      int32_t position) noexcept;

// Enables the five edit commands' items as the field's state allows, then
// raises EnableMenuItems; a closed field enables nothing.
RT_ENTRY void TextEditMenuItemsEnable(RuntimeObject* control) noexcept;
// Carries out a chosen edit command: true when the item was one of the
// five and enabled for the field.
RT_ENTRY RtBool TextEditMenuAction(RuntimeObject* control, RuntimeObject* item) noexcept;

// The navigator's name and column; set on an open field, the binding is
// made again (once: a field is never bound twice).
RT_ENTRY StringRecord* TextEditDataSourceGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditDataSourceSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY StringRecord* TextEditDataFieldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextEditDataFieldSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
