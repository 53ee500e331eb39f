// Item lists: the pop-up list ("PopupMenu", a system drop-down list, or a
// system list box when its ListStyle is 1) and the editable item list
// ("ComboBox", a system combo box whose rows can be typed over), each a
// list of text rows with an optional tag value per row and one selected
// row (the list index).
//
// While the control is closed its rows are one joined text (line endings
// between them) and its list index a stored number; opening splits the
// text into rows and selects the index, and from then on every row
// operation goes to the list object, the control's peer over the system
// control. Selection changes, the person's and code's alike, are told
// once per change: the list object posts itself a private message when
// the selection may have changed and, on that message, raises Change only
// when the selected index differs from the one it last reported.
//
// Tags are values (one reference each, held by the list object beside the
// system control's rows, so a control destroyed with its window leaks
// none). A binder made from the control's one mode name (an observer
// pushed onto the control) tells its targets of every Change and answers
// for the selection; it watches the control through a weak slot, so a
// binder user code keeps past the control reads as having no control.
#pragma once

#include "controls/binding/navigator_binding.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_properties.h"
#include "shell/windowing/native_controls.h"
#include "values/arrays/array.h"
#include "values/variants/variant.h"

class ItemListPeer;
class ItemListSink;

// Private data of both classes, after the control base.
struct ItemListData {
  UserControlData base;
  StringRecord* dataSource;   // owned: the navigator's name
  StringRecord* dataField;    // owned: the navigator's column
  TextStyleBlock style;
  StringRecord* initialRows;  // owned: the rows joined while closed
  ObjectListNode* observers;  // retained, newest first
  int32_t initialIndex;       // -1 = none; selected when the control opens
  uint8_t listStyle, listOption;
  uint8_t notifying;          // set while Change runs
  uint8_t reserved;
  ItemListPeer* list;         // the list object, null while closed
  ItemListSink* sink;         // owned; made at the first open
};
static_assert(offsetof(ItemListData, dataSource) == sizeof(UserControlData));
static_assert(sizeof(ItemListData) == 104);

// The binder: {the control (a weak slot), its targets (retained)}.
struct ItemListBinderData {
  RuntimeObject* control;
  ObjectListNode* targets;
};

RT_DECLARE_BUILTIN_CLASS(PopupMenu);
RT_DECLARE_BUILTIN_CLASS(ComboBox);
RT_DECLARE_BUILTIN_CLASS(ItemListObserve);

// The data of an item list of either class, or null.
ItemListData* ItemListOf(RuntimeObject* control) noexcept;
// True for an editable item list.
bool ItemListIsEditable(RuntimeObject* control) noexcept;

// The mode name the binder factory accepts.
inline constexpr const char* kItemListBinderMode = "Selection";

// ---- The list object -----------------------------------------------------------------

// The list object: the system list box or combo box, its rows' tags, its
// own copy of the text style and its data binding. Its operations come in
// the order of its operation table; row indexes are checked by the caller.
class ItemListPeer final : public NativeControlPeer {
 public:
  // editable: a combo box whose text can be typed; style: the ListStyle
  // (1: a list box for the pop-up list, an always-open list for the
  // editable one). The record's font-name reference is taken over.
  ItemListPeer(ControlPeer* parent, WindowView* view, const UserControlData& base, bool editable,
               uint8_t listStyle, TextStyleRecord style) noexcept;
  ~ItemListPeer() override;

  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  void UserObjectAttach(RuntimeObject* userControl) noexcept override;
  void SelectionChanged() noexcept override;
  void SelectionCheck() noexcept override;
  bool ChildCommand(uint32_t code) noexcept override;
  bool CharTyped(uint32_t code) noexcept override;

  // -- The operation table --
  // The list's own handling of a typed character; true when it took it
  // (the system control handles its keys itself, so it takes none).
  virtual bool KeyHandle(uint32_t code) noexcept;
  // Appends a row with `tag` (retained for the row); false when the
  // platform or memory refused.
  virtual bool RowAdd(StringRecord* text, VariantValue tag) noexcept;
  // Appends `count` rows at once (nulls are empty rows).
  virtual void RowsAdd(StringRecord* const* texts, int32_t count) noexcept;
  virtual int32_t SelectedIndex() noexcept;
  // notify 0: opening (the selection is the reported one); 1: a change
  // by code, reported as a person's.
  virtual void Select(int32_t index, int32_t notify) noexcept;
  // With one reference for the caller.
  virtual VariantValue RowTag(int32_t index) noexcept;
  virtual void RowTagSet(int32_t index, VariantValue tag) noexcept;
  // UTF-8, one reference for the caller.
  virtual StringRecord* RowText(int32_t index) noexcept;
  // The first row whose tag is `tag` itself (identity), or -1.
  virtual int32_t RowIndexOfTag(VariantValue tag) noexcept;
  // Keeps the row's tag and the selection.
  virtual void RowTextSet(int32_t index, StringRecord* text) noexcept;
  virtual void RowsRemoveAll() noexcept;
  virtual void RowRemove(int32_t index) noexcept;
  virtual bool RowInsert(int32_t index, StringRecord* text, VariantValue tag) noexcept;
  virtual int32_t RowCount() noexcept;
  // Takes the record's font-name reference over.
  virtual void TextStyleApply(TextStyleRecord record) noexcept;
  // The editable list's text, else the selected row's (UTF-8; one
  // reference for the caller; null for none).
  virtual StringRecord* CurrentText() noexcept;
  // The editable list takes `text` as typed; the others select the first
  // row of exactly that text (none: no selection), reported as a change.
  virtual void CurrentTextSet(StringRecord* text) noexcept;
  // The first row shown, and whether the list is dropped down.
  virtual int32_t TopRowGet() noexcept;
  virtual bool DroppedDownGet() noexcept;
  virtual void TopRowSet(int32_t index) noexcept;
  virtual void DroppedDownSet(bool dropped) noexcept;
  // Stored for the next opening (the system control's kind is fixed when
  // it is made); the option is kept for the list only.
  virtual void ListStyleSet(uint8_t listStyle) noexcept;
  virtual void ListOptionSet(uint8_t listOption) noexcept;

  // The baseline of a vertically centred line of the list's font, from
  // the peer's top; always true.
  bool TextBaseline(int32_t* out) noexcept;

  // The data binding: resolves the navigator named `name` (taken over).
  void BinderNameSet(StringRecord* name) noexcept;
  bool BinderResolve() noexcept;
  void BinderUnbind() noexcept;
  RuntimeObject* BoundNavigator() const noexcept { return binding_.navigator; }

  const TextStyleRecord& TextStyle() const noexcept { return style_; }
  int32_t LastReported() const noexcept { return lastReported_; }
  uint8_t ListOption() const noexcept { return listOption_; }

  RuntimeObject* owner = nullptr;  // the control, not counted; null once detached

 private:
  // The tags beside the rows: make room, insert, remove.
  bool TagsReserve(int32_t count) noexcept;
  void TagInsert(int32_t index, VariantValue tag) noexcept;
  void TagRemove(int32_t index) noexcept;
  void TagsClear() noexcept;
  // The system control's row insert (-1 appends); the index or -1.
  int32_t NativeInsert(int32_t index, StringRecord* text) noexcept;
  UINT Message(UINT listBox, UINT comboBox) const noexcept {
    return kind == kNativeListBox ? listBox : comboBox;
  }

  TextStyleRecord style_;
  HFONT font_ = nullptr;
  VariantValue* tags_ = nullptr;  // one per row, retained
  int32_t tagCount_ = 0, tagCapacity_ = 0;
  int32_t lastReported_ = -1;
  uint8_t editable_, listStyle_, listOption_ = 0;
  StringRecord* binderName_ = nullptr;
  NavigatorBinding binding_{};
};

// The item list's events. Holds the control without a reference.
class ItemListSink final : public ControlEventSink {
 public:
  using ControlEventSink::ControlEventSink;
  // GotFocus bracketed, LostFocus a plain call.
  bool GotFocus(ControlPeer* peer) noexcept override;
  bool LostFocus(ControlPeer* peer) noexcept override;
  // MouseDown and MouseUp relative to the control; true only when the
  // handler returned exactly 1.
  bool MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept override;
  bool MouseReleased(ControlPeer* peer, int32_t x, int32_t y) noexcept override;
};

// Registers the open operations (ControlsInstall calls it).
void ItemListsInstall() noexcept;

// ---- Exported operations --------------------------------------------------------------
// Either class. Without a list object the row operations do nothing and
// the getters give 0, -1 or null; an index outside 0 .. count - 1 (for
// RowInsert 0 .. count) raises OutOfBoundsException and changes nothing.
// Texts are borrowed; returned texts and tags carry one reference.

// Closed: the text is joined to the rows (after a line ending).
RT_ENTRY void ItemListRowAdd(RuntimeObject* control, StringRecordRef text) noexcept;
// The elements 0 .. upper bound of a string array.
RT_ENTRY void ItemListRowsAdd(RuntimeObject* control, RuntimeArray* texts) noexcept;
RT_ENTRY void ItemListRowInsert(RuntimeObject* control, int32_t index, StringRecordRef text) noexcept;
RT_ENTRY void ItemListRowRemove(RuntimeObject* control, int32_t index) noexcept;
RT_ENTRY void ItemListRowsRemoveAll(RuntimeObject* control) noexcept;
RT_ENTRY StringRecord* ItemListItemText(RuntimeObject* control, int32_t index) noexcept;
// Value first, as compiled code passes it.
RT_ENTRY void ItemListRowTextSet(StringRecordRef text, RuntimeObject* control, int32_t index) noexcept;
RT_ENTRY VariantValue ItemListRowTag(RuntimeObject* control, int32_t index) noexcept;
// The two argument orders compiled code uses; the tag is borrowed.
RT_ENTRY void ItemListRowTagSet(VariantValue tag, RuntimeObject* control, int32_t index) noexcept;
RT_ENTRY void ItemListRowTagSetAlt(RuntimeObject* control, int32_t index, VariantValue tag) noexcept;
RT_ENTRY int32_t ItemListRowCount(RuntimeObject* control) noexcept;
RT_ENTRY int32_t ItemListListIndex(RuntimeObject* control) noexcept;
// Closed: stored, selected when the control opens. Open: a change of the
// selection (-1 selects none), told once it is complete.
RT_ENTRY void ItemListListIndexSet(RuntimeObject* control, int32_t index) noexcept;
RT_ENTRY StringRecord* ItemListText(RuntimeObject* control) noexcept;
RT_ENTRY void ItemListTextSet(RuntimeObject* control, StringRecordRef text) noexcept;
RT_ENTRY RtBool ItemListHasSelection(RuntimeObject* control) noexcept;
// The first row whose tag is that very value, or -1.
RT_ENTRY int32_t ItemListRowIndexOfTag(RuntimeObject* control, VariantValue tag) noexcept;
// (control, ignored word[, value]).
RT_ENTRY int32_t ItemListTopRowGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListTopRowSet(RuntimeObject* control, int32_t, int32_t index) noexcept;
RT_ENTRY RtBool ItemListDroppedDownGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListDroppedDownSet(RuntimeObject* control, int32_t, RtBool dropped) noexcept;
RT_ENTRY int32_t ItemListStyleGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListStyleSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY int32_t ItemListOptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListOptionSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
// The initial rows (the joined text; cleared when the control opens).
RT_ENTRY StringRecord* ItemListInitialRowsGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListInitialRowsSet(RuntimeObject* control, int32_t, StringRecordRef rows) noexcept;
// The navigator's name and column; setting either on an open list binds
// it again (kind 3: the navigator selects the row of its column's text).
RT_ENTRY StringRecord* ItemListDataSourceGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListDataSourceSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY StringRecord* ItemListDataFieldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListDataFieldSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
// Observers (retained), told of every Change with the action method.
RT_ENTRY void ItemListObserverAdd(RuntimeObject* control, RuntimeObject* observer) noexcept;
RT_ENTRY void ItemListObserverRemove(RuntimeObject* control, RuntimeObject* observer) noexcept;

// A binder (one reference for the caller) for the mode name, or null.
RT_ENTRY RuntimeObject* ItemListBinderMake(RuntimeObject* control, StringRecordRef mode) noexcept;
RT_ENTRY void ItemListBinderAdd(RuntimeObject* binder, RuntimeObject* target) noexcept;
RT_ENTRY void ItemListBinderRemove(RuntimeObject* binder, RuntimeObject* target) noexcept;
// Empties the target list.
RT_ENTRY void ItemListBinderRelease(RuntimeObject* binder) noexcept;
// False without a control or a selection.
RT_ENTRY RtBool ItemListBinderHasSelection(RuntimeObject* binder) noexcept;
// The selected row's tag as text; null without a selection or a control.
RT_ENTRY StringRecord* ItemListBinderSelectedTagText(RuntimeObject* binder) noexcept;

// The text style (see text_style_properties.h); the size is kept as a
// whole number (truncated toward zero).
RT_ENTRY StringRecord* ItemListFontNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListFontNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY float ItemListFontSizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListFontSizeSet(RuntimeObject* control, int32_t, float size) noexcept;
RT_ENTRY RtBool ItemListBoldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListBoldSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool ItemListItalicGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListItalicSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool ItemListUnderlineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListUnderlineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool ItemListTextUnitGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ItemListTextUnitSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
