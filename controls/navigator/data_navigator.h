// The data navigator: a control that steps through the rows of a database
// query and keeps its bound controls filled with the current row.
//
// The framework object ("DataControl") keeps the properties, the bound
// controls and the nine events; its peer (DataNavigatorPeer) has no native
// window of its own: the window draws its four buttons and caption and
// hands it the mouse. The peer owns the cursor and the current row number
// and tells the framework object about every step through a listener,
// whose answers may cancel it; each listener call is bracketed on the
// peer, so a handler that closes the window ends the step there.
//
// The cursor stays where the navigator stands: a move forward is one step
// of the cursor, and only moves that need it (backward over an engine that
// steps forward only, going to a row, writing back) reopen the query.
#pragma once

#include "controls/binding/navigator_binding.h"
#include "controls/pattern/user_control.h"
#include "controls/styles/text_style_block.h"
#include "databases/objects/database.h"

// One bound control (newest first): the control (retained) and its kind.
struct DataBindingNode {
  DataBindingNode* next;
  RuntimeObject* control;
  int32_t kind;
};
static_assert(sizeof(DataBindingNode) == 12);

class DataNavigatorListener;

// Private data of the framework class, after the control base.
struct DataNavigatorData {
  UserControlData base;
  DataNavigatorListener* listener;  // made at open
  StringRecord* caption;            // owned
  StringRecord* tableName;          // owned
  StringRecord* statement;          // owned
  DbConnection* connection;         // one reference
  TextStyleBlock style;
  DataBindingNode* bindings;
  int16_t alignment;  // 0 left, 1 centre, 2 right
  uint8_t reserved[2];
  uint32_t colour;  // 0xTTRRGGBB
  uint8_t readOnly, autoCommit;
  uint8_t reserved2[2];
  RuntimeObject* encoding;  // text-encoding object, retained; null = UTF-8
};

RT_DECLARE_BUILTIN_CLASS(DataControl);
RT_DECLARE_BUILTIN_CLASS(DataControlAction);

// The navigator data of a control, or null (null or another class).
DataNavigatorData* DataNavigatorOf(RuntimeObject* control) noexcept;

// What the peer tells its framework object; true answers cancel where said.
class DataNavigatorListener {
 public:
  virtual ~DataNavigatorListener() = default;
  // False: the bound controls are cleared.
  virtual bool RowInserted(RuntimeObject* navigator) noexcept = 0;
  virtual void RowDeleted(RuntimeObject* navigator) noexcept = 0;
  // True: the move is not made.
  virtual bool FirstPressed(RuntimeObject* navigator) noexcept = 0;
  virtual bool LastPressed(RuntimeObject* navigator) noexcept = 0;
  virtual bool NextPressed(RuntimeObject* navigator) noexcept = 0;
  virtual bool PreviousPressed(RuntimeObject* navigator) noexcept = 0;
  // The row is 0-based.
  virtual void RowChanged(RuntimeObject* navigator, int32_t row) noexcept = 0;
  virtual void RowUpdated(RuntimeObject* navigator) noexcept = 0;
  // Kind 0 insert, 1 update, 2 delete; true cancels.
  virtual bool Confirm(RuntimeObject* navigator, int32_t kind) noexcept = 0;
};

// The buttons, as the pressed and hot codes name them.
enum NavigatorButton : int32_t {
  kNavigatorNone = 0, kNavigatorFirst = 1, kNavigatorPrevious = 2, kNavigatorNext = 3,
  kNavigatorLast = 4
};

// How the buttons and the caption's frame are drawn; tests replace it.
struct NavigatorPainter {
  // Whether visual styles are active (the hot button is tracked then).
  bool (*themed)();
  // glyph: 0 first, 1 previous, 5 next, 4 last; state: 0 normal, 1 hot,
  // 2 pressed, 3 disabled; the rectangle in the device context's pixels.
  void (*button)(HDC dc, int32_t glyph, int32_t state, const RECT* rect);
  void (*frame)(HDC dc, const RECT* rect, bool themed);
};
// Null restores the library's own painter.
void NavigatorPainterSet(const NavigatorPainter* painter) noexcept;

class DataNavigatorPeer final : public ControlPeer {
 public:
  DataNavigatorPeer(DataNavigatorListener* listener, ControlPeer* parent, WindowView* view,
                    int32_t page, ShortRect bounds) noexcept;
  ~DataNavigatorPeer() override;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  void Redraw(bool erase) noexcept override;
  void StateApply(int32_t code) noexcept override;
  void DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept override;
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDragAt(int32_t x, int32_t y) noexcept override;
  bool MouseUpAt(int32_t x, int32_t y) noexcept override;
  void TrackedPointSet(int32_t x, int32_t y) noexcept override;

  // Geometry: min(h, w / 5) when w < 5h, else h; at most 35.
  int32_t ButtonWidth() const noexcept;
  ShortRect ButtonRect(int32_t button) const noexcept;
  // The enabled button under the point (window coordinates), or none.
  int32_t ButtonAt(int32_t x, int32_t y) const noexcept;
  bool ButtonEnabled(int32_t button) const noexcept;
  // The state the painter gets for the button.
  int32_t ButtonState(int32_t button) const noexcept;
  void EnabledSet(bool on, bool redraw) noexcept;

  // ---- Rows ----
  void Requery() noexcept;
  void Reopen() noexcept;
  int32_t RowCount() noexcept;
  void Refresh(int32_t row) noexcept;
  void Bind() noexcept;
  bool ControlsChanged() noexcept;
  // True when the row was written (or the write was refused by the
  // listener: nothing may then move the cursor).
  bool WriteBack() noexcept;
  void MoveFirst() noexcept;
  void MovePrevious() noexcept;
  void MoveNext() noexcept;
  void MoveLast() noexcept;
  void MoveTo(int32_t row) noexcept;
  void InsertRow() noexcept;
  void DeleteRow() noexcept;
  void ClearControls() noexcept;
  void Reset() noexcept;
  bool ConnectionHasError() noexcept;

  // Properties handed over by the framework object (each retained here).
  void CaptionSet(StringRecord* caption) noexcept;
  void TableNameSet(StringRecord* name) noexcept;
  void StatementSet(StringRecord* statement) noexcept;
  void ConnectionSet(DbConnection* connection) noexcept;
  void StyleSet(TextStyleRecord style) noexcept;  // the font name taken over

  DataNavigatorListener* listener;
  int32_t rowCountCache = 0;  // 0 or less: not known
  int32_t pressed = kNavigatorNone;
  int32_t hot = kNavigatorNone;
  uint8_t canGoBack = 0, canGoForward = 0;
  RuntimeObject* framework = nullptr;  // not counted: it owns the peer
  StringRecord* caption = nullptr;
  StringRecord* tableName = nullptr;
  StringRecord* statement = nullptr;
  DbConnection* connection = nullptr;  // one reference
  TextStyleRecord style{};
  // The key list: column 1 of the table, one reference per entry.
  StringRecord** keys = nullptr;
  int32_t keyCount = 0, keyCapacity = 0;
  uint8_t requeried = 0;
  DbCursor* cursor = nullptr;  // one reference
  int32_t row = 0;
  int16_t alignment = 0;
  uint32_t colour = 0;

 private:
  DataNavigatorData* Data() const noexcept;
  bool ReadOnly() const noexcept;
  // Runs a listener call inside the peer's bracket: false when the peer
  // went away meanwhile (touch nothing more).
  template <typename F>
  bool Ask(F call) noexcept;
  // Reopens and steps `k` rows forward; the row reached.
  int32_t ReopenAt(int32_t k) noexcept;
  void CursorDrop() noexcept;
  void KeysClear() noexcept;
  void EnableBytesSet(bool back, bool forward) noexcept;
  void InvalidateButton(int32_t button) noexcept;
  // The column value for the binding's control (one reference; null when
  // the row has no such column), in the navigator's encoding.
  StringRecord* ColumnValue(RuntimeObject* control, const NavigatorBoundKind* ops) noexcept;
  // The control's value in the navigator's encoding (one reference).
  StringRecord* ControlValue(RuntimeObject* control, const NavigatorBoundKind* ops) noexcept;
};

// The control's open operation and the binding hooks (ControlsInstall).
void DataNavigatorInstall() noexcept;

// The class references.
RT_ENTRY ClassRef* DataNavigatorClassRef() noexcept;
RT_ENTRY ClassRef* DataNavigatorCommandClassRef() noexcept;

// ---- Exported properties: (navigator, ignored word[, value]) ----
RT_ENTRY StringRecord* DataNavigatorCaptionGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorCaptionSet(RuntimeObject* navigator, int32_t, StringRecordRef caption) noexcept;
RT_ENTRY StringRecord* DataNavigatorTableNameGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorTableNameSet(RuntimeObject* navigator, int32_t, StringRecordRef name) noexcept;
RT_ENTRY StringRecord* DataNavigatorStatementGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorStatementSet(RuntimeObject* navigator, int32_t, StringRecordRef statement) noexcept;
RT_ENTRY DbConnection* DataNavigatorConnectionGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorConnectionSet(RuntimeObject* navigator, int32_t, DbConnection* connection) noexcept;
RT_ENTRY int32_t DataNavigatorAlignmentGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorAlignmentSet(RuntimeObject* navigator, int32_t, int32_t alignment) noexcept;
RT_ENTRY uint32_t DataNavigatorColourGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorColourSet(RuntimeObject* navigator, int32_t, uint32_t colour) noexcept;
RT_ENTRY RtBool DataNavigatorReadOnlyGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorReadOnlySet(RuntimeObject* navigator, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool DataNavigatorAutoCommitGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorAutoCommitSet(RuntimeObject* navigator, int32_t, RtBool value) noexcept;
// The text-encoding object of values of unknown encoding (one reference
// for the caller); nil sets UTF-8 back.
RT_ENTRY RuntimeObject* DataNavigatorEncodingGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorEncodingSet(RuntimeObject* navigator, int32_t, RuntimeObject* encoding) noexcept;
RT_ENTRY StringRecord* DataNavigatorFontNameGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorFontNameSet(RuntimeObject* navigator, int32_t, StringRecordRef name) noexcept;
RT_ENTRY float DataNavigatorFontSizeGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorFontSizeSet(RuntimeObject* navigator, int32_t, float size) noexcept;
RT_ENTRY RtBool DataNavigatorBoldGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorBoldSet(RuntimeObject* navigator, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool DataNavigatorItalicGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorItalicSet(RuntimeObject* navigator, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool DataNavigatorUnderlineGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorUnderlineSet(RuntimeObject* navigator, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool DataNavigatorTextUnitGet(RuntimeObject* navigator, int32_t) noexcept;
RT_ENTRY void DataNavigatorTextUnitSet(RuntimeObject* navigator, int32_t, RtBool value) noexcept;

// ---- Rows and operations (nothing on a closed navigator: 0, nil or false) ----
// The i-th key (0-based, one reference) after a requery when none was
// done; nil for i < 0 or past the end.
RT_ENTRY StringRecord* DataNavigatorKeyAt(RuntimeObject* navigator, int32_t i) noexcept;
RT_ENTRY int32_t DataNavigatorKeyCount(RuntimeObject* navigator) noexcept;
// The current cursor (one reference for the caller) or nil.
RT_ENTRY DbCursor* DataNavigatorCursor(RuntimeObject* navigator) noexcept;
// The current row, 1-based; 0 without a cursor.
RT_ENTRY int32_t DataNavigatorRow(RuntimeObject* navigator) noexcept;
RT_ENTRY int32_t DataNavigatorRowCountGet(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorNext(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorPrevious(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorFirst(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorLast(RuntimeObject* navigator) noexcept;
// n is 1-based; nothing for n <= 0; past the end stops at the last row.
RT_ENTRY void DataNavigatorGoTo(RuntimeObject* navigator, int32_t n) noexcept;
// Ignored while read-only.
RT_ENTRY void DataNavigatorInsert(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorDelete(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorUpdate(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorResetNow(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorClear(RuntimeObject* navigator) noexcept;
RT_ENTRY void DataNavigatorBindNow(RuntimeObject* navigator) noexcept;
RT_ENTRY RtBool DataNavigatorHasError(RuntimeObject* navigator) noexcept;
// Requeries, reopens on the first row and fills the bound controls.
RT_ENTRY void DataNavigatorReload(RuntimeObject* navigator) noexcept;
// Binding a control under a kind: listed once per kind (binding it again
// changes nothing); unbinding removes the first {control, kind} only.
RT_ENTRY void DataNavigatorBindControl(RuntimeObject* navigator, RuntimeObject* control,
                                       int32_t kind) noexcept;
RT_ENTRY void DataNavigatorUnbindControl(RuntimeObject* navigator, RuntimeObject* control,
                                         int32_t kind) noexcept;
// A command (one reference) for "Insert", "Update", "Delete" or "Reset"
// (compared byte for byte, in that order); nil for any other name.
RT_ENTRY RuntimeObject* DataNavigatorCommandByName(RuntimeObject* navigator,
                                                   StringRecord** name) noexcept;
// Runs the command while its navigator is open and not read-only.
RT_ENTRY void DataNavigatorCommandRun(RuntimeObject* command) noexcept;
