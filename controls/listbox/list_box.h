// The multi-column list box: the framework class "ListBox" and its peer,
// MultiColumnListControl, at the end of the peer chain
// ControlPeer -> ColumnListPeer -> ScrollingListPeer -> SelectableRowList.
//
// The peer is a child window of the library's own class that paints
// itself through an offscreen picture of its size: the background, each
// visible row's first cell and the selection colour. Rows live in the
// peer: a list that is not open has none, and the row entry points do
// nothing on it.
//
// Handlers that user code sets may close the list while the peer is busy:
// every message and entry point holds the peer in its event bracket, and
// the peer's deletion waits for the outermost bracket to close.
#pragma once

#include "controls/binding/navigator_binding.h"
#include "controls/listbox/list_input.h"
#include "controls/listbox/list_cells.h"
#include "controls/listbox/list_editor.h"
#include "controls/listbox/list_paint.h"
#include "controls/listbox/list_rows.h"
#include "controls/listbox/selectable_row_list.h"
#include "controls/pattern/user_control.h"
#include "graphics/pictures/dib_picture.h"

// Private data of the list class, after the control base.
struct ListBoxData {
  UserControlData base;
  int32_t selectionMode;            // 0 one row, 1 any rows, other: one range
  int32_t rowHeight;                // negative (or 0): the font's height
  int32_t defaultHorizontalBorder;  // border styles where a cell sets none
  int32_t defaultVerticalBorder;
  int32_t rowsUnavailable;          // set while the framework tears the list down
  int32_t fillEmptyArea;
  int32_t columnCount;              // kept for a list that is not open yet
  uint8_t hasBorder, hierarchical;
  uint8_t changeEndGuard;           // a selection-changed raise is running
  uint8_t reserved;
  uint8_t columnTypes[64];          // 0 text, 2 check box, 3 and 4 editable
  // Input and binding (list_input.cpp): the navigator's name (owned) and
  // the objects told when the list gains and loses the focus (owned).
  StringRecord* dataSource;
  ObjectListNode* focusReceivedObservers;
  ObjectListNode* focusLostObservers;
  StringRecord* dataField;  // owned: the navigator's column the list shows
};
static_assert(sizeof(ListBoxData) == 60 + 32 + 64 + 16);

RT_DECLARE_BUILTIN_CLASS(ListBox);

// The list data of a list box, or null.
ListBoxData* ListBoxOf(RuntimeObject* control) noexcept;
// Registers the class's open operation (ControlsInstall).
void ListBoxInstall() noexcept;

// The cached handler of each event, in the order of the list's slot table
// (the third is the bounded control's key down).
inline constexpr int kListHandlerCount = 24;

class ListEditorSinkOf;

class MultiColumnListControl final : public SelectableRowList,
                                     private SelectionListener,
                                     private RowMouseListener {
 public:
  // control: the framework object (null: a list without events).
  MultiColumnListControl(RuntimeObject* control, ControlPeer* owner, WindowView* view,
                         int32_t page, uint32_t topLeft, uint32_t bottomRight) noexcept;
  ~MultiColumnListControl() override;

  // ---- Rows and cells
  // Null when rows are unavailable or past the end.
  ListRow* ListRowGet(int32_t row) noexcept;
  ListCellNode* ListRowFirstCell(int32_t row) noexcept;
  // Inserts a row (text borrowed) at 0..count (-1 appends): its index, or
  // -1 when memory is short, the index is outside or rows are unavailable.
  int32_t ListRowInsert(int32_t row, StringRecord* text) noexcept;
  bool ListRowRemove(int32_t row) noexcept;
  void ListRowsRemoveAll() noexcept;
  // The cell's text (one reference for the caller; null when empty).
  StringRecord* ListCellText(int32_t row, int32_t column) noexcept;
  // False when there is no such row or memory is short.
  bool ListCellTextSet(int32_t row, int32_t column, StringRecord* text) noexcept;

  int32_t ListRowHeight() noexcept override;
  // Forgets the cached default height (the font changed).
  void ListFontChanged() noexcept { rowHeightCached = 0; }
  void ListColumnCountSet(int32_t count) noexcept override;
  // False (OutOfBoundsException raised) for a column outside the count;
  // the entry takes the given reference.
  bool ListColumnObjectSet(int32_t column, RuntimeObject* object) noexcept;
  RuntimeObject* ListColumnObject(int32_t column) const noexcept;

  void* Handler(int index) const noexcept { return handlers_[index]; }
  DibPicture* Offscreen() const noexcept { return offscreen_; }

  // ---- The window
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseUp(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseMove(int32_t x, int32_t y) noexcept override;
  bool MouseWheel(int32_t x, int32_t y, int32_t delta) noexcept override;
  bool KeyDown(uint32_t virtualKey) noexcept override;
  void FocusGained() noexcept override;
  void FocusLost() noexcept override;
  bool FocusTake() noexcept override { return ListCanFocus(); }
  // Ends the press without events, then the rows, then the base close.
  void Close() noexcept override;
  void UserObjectAttach(RuntimeObject* userControl) noexcept override;

  // Paints the whole peer into its offscreen picture (window coordinates
  // shifted to the picture's corner); false without a picture.
  bool PaintOffscreen() noexcept;

  // ---- Input routing, commands, observers, binding (list_input.cpp)
  // Mouse: presses, drags and releases in window coordinates, moves
  // relative to the list. Down: true when taken or the peer went away.
  bool ListPeerMouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept;
  void ListPeerMouseDrag(int32_t x, int32_t y) noexcept;
  void ListPeerMouseUp(int32_t x, int32_t y) noexcept;
  void ListPeerMouseMove(int32_t x, int32_t y) noexcept;
  void ListPeerMouseExit() noexcept;
  void MouseLeft() noexcept override;
  // Shows the help text of the cell under (x, y) (relative to the list).
  void ListHelpTagUpdate(int32_t x, int32_t y) noexcept;
  void ListHelpTagHide() noexcept;
  const CellHelpTag& HelpTag() const noexcept { return helpTag_; }
  void ListControlFocusGained() noexcept;
  void ListControlFocusLost() noexcept;
  // Keys: (character code, key code, modifiers) -> handled.
  bool ListKeyDownHandle(uint32_t code, uint32_t key, uint32_t modifiers) noexcept;
  bool ListKeyCodeHandle(uint32_t code, uint32_t key, uint32_t modifiers) noexcept;
  // The edit menu: enabling before a menu shows, and a chosen item.
  void ListMenuItemsEnable() noexcept;
  // The menus' state update asks the focused peer first.
  void MenuItemsEnable() noexcept override { ListMenuItemsEnable(); }
  bool MenuAction(RuntimeObject* item) noexcept override;
  // The selected rows' text (lines of tab-separated cells), one
  // reference for the caller; null when none is selected.
  StringRecord* ListSelectedRowsText() noexcept;
  // Borrowed; false when the clipboard could not be had.
  bool ListClipboardTextSet(StringRecord* text) noexcept;
  // The observer is retained while listed.
  bool ListObserverAdd(RuntimeObject* observer) noexcept;
  void ListObserverRemove(RuntimeObject* observer) noexcept;
  ObjectListNode* Observers() const noexcept { return observers_; }
  void ListTwoValueRaise(int32_t a, int32_t b) noexcept;
  // Raises the cell action: true only when a handler answered true.
  bool ListCellAction(int32_t row, int32_t column) noexcept;
  // Binds to the navigator named by the framework object's data source
  // (kind kBindingListBox); true when bound afterwards.
  bool ListDataBindingConnect() noexcept;
  void ListDataBindingDisconnect() noexcept;
  RuntimeObject* BoundNavigator() const noexcept { return binding_.navigator; }
  // Stores the page; a tab or paged panel around the list decides whether
  // it shows. Without one the page is only kept.
  void PageSet(int32_t pageIndex) noexcept override;

  // Where presses go that the cells, hierarchy and drag code take (never null).
  ListPressTargets* pressTargets = ListPressTargetsNeutral();
  // ---- Painting (list_paint.cpp). Rectangles are window coordinates;
  // `context` draws in them (its origin maps them to its target).
  void ListPaint(DrawingContext* context) noexcept;
  void ListPaintRows(DrawingContext* context) noexcept;
  void ListPaintRow(DrawingContext* context, int32_t row, const ShortRect& rect,
                    bool selected) noexcept;
  void ListPaintCell(DrawingContext* context, const ShortRect& rect, ListRow* record,
                     ListCellNode* node, int32_t row, int32_t column, bool selected) noexcept;
  // True when the application's background handler took the paint.
  bool ListCellBackground(DrawingContext* context, const ShortRect& rect, int32_t row,
                          int32_t column, bool selected) noexcept;
  void ListRowBackgroundPaint(DrawingContext* context, const ShortRect& rect,
                              bool selected) noexcept;
  void ListEmptyCellPaint(DrawingContext* context, const ShortRect& rect, int32_t row,
                          int32_t column, bool selected) noexcept;
  void ListAreaClear(DrawingContext* context, const ShortRect& rect) noexcept;
  void ListCellTextDraw(DrawingContext* context, const ShortRect& textRect, ListCellNode* node,
                        int32_t row, int32_t column, bool highlighted,
                        bool highlightBackground) noexcept;
  DrawColour ListCellTextColour(int32_t column, bool highlighted) noexcept;
  void ListCellBordersDraw(DrawingContext* context, const ShortRect& cell, int32_t row,
                           int32_t column) noexcept;
  void ListCheckBoxDraw(DrawingContext* context, int32_t row, int32_t column) noexcept;
  void ListDisclosureRect(ShortRect* out, int32_t row) noexcept;
  void ListDisclosureDraw(DrawingContext* context, const ShortRect& rect, int32_t folderState,
                          bool selected) noexcept;
  void ListFocusRectDraw(DrawingContext* context) noexcept;
  void ListDropLineDraw(DrawingContext* context) noexcept;
  void ListFrameDraw(DrawingContext* context) noexcept;
  void ListCellRect(ShortRect* out, int32_t row, int32_t column) noexcept;
  // Cuts the cell (-1: all) out of the scroll image's clean block and
  // redraws; an index below -1 raises OutOfBoundsException.
  void ListCellsInvalidate(int32_t row, int32_t column) noexcept override;
  void ListRowsDirty(int32_t first, int32_t count) noexcept override;
  void ListFocusRectDraw() noexcept override;
  void ListColumnInvalidate(int32_t column) noexcept { ListCellsInvalidate(-1, column); }
  void ListColumnsChangedFrom(int32_t column) noexcept;
  void ListScrollImageRelease() noexcept;
  const ListCleanRange& CleanRange() const noexcept { return clean_; }

  // ---- Cells (list_cells.cpp)
  // Null while rows are unavailable or for no such row; with `create` a
  // missing node is appended to the row's chain.
  ListCellNode* ListCellNodeFind(int32_t row, int32_t column, bool create) noexcept;
  // -1 for the row, the column or both sets a whole column, row or list
  // (the last with headings first when `headings`); out-of-range indexes
  // raise OutOfBoundsException. False when nothing was set.
  bool ListCellTextSet(int32_t row, int32_t column, StringRecord* text, bool headings) noexcept;
  // One reference for the caller (null: nothing to read): the cells of row
  // (or all rows) and column (or all columns), or, not explicit, the
  // selected rows.
  StringRecord* ListCellRangeText(bool explicitRange, int32_t row, int32_t column) noexcept;
  uint8_t ListCellTypeGet(int32_t row, int32_t column) noexcept;
  void ListCellCheckSet(int32_t row, int32_t column, int32_t state) noexcept;
  int32_t ListCellBorderGet(int32_t side, int32_t row, int32_t column, bool combine) noexcept;
  void ListCellBorderSet(int32_t side, int32_t row, int32_t column, int32_t style) noexcept;
  void ListCellInnerRect(ShortRect* out, const ShortRect& cell, int32_t row,
                         int32_t column) noexcept;
  void ListCellBorderPen(DrawingContext* context, bool enabledPen, int32_t style) noexcept;
  void ListCheckBoxRect(ShortRect* out, int32_t row, int32_t column) noexcept;
  bool ListCellCheckPress(int32_t row, int32_t column, int32_t x, int32_t y) noexcept;
  // A press on a cell (window coordinates): true when taken.
  bool ListCellPress(int32_t row, int32_t column, int32_t x, int32_t y,
                     uint32_t modifiers) noexcept;
  bool ListCellAt(int32_t x, int32_t y, int32_t* row, int32_t* column) noexcept;
  void ListCellScrollIntoView(int32_t row, int32_t column) noexcept;
  void ListColumnScrollIntoView(int32_t column) noexcept;

  // ---- In-place editing (list_editor.cpp)
  void ListEditBegin(int32_t row, int32_t column) noexcept;
  // The edited row, -1 when nothing is edited, 0 when an end is running
  // (callers must not rely on the value: it reads like row 0).
  int32_t ListEditEnd(bool commit, bool quiet) noexcept;
  void ListEditorPlace() noexcept;
  // Rows are about to go: an edit on them is dropped, one below moves up.
  void ListEditRowsRemoving(int32_t first, int32_t count) noexcept;
  ListCellEditor* Editor() const noexcept { return editor_; }
  bool ListEditorKey(uint32_t key) noexcept;
  void ListEditorTextChanged() noexcept;
  void ListEditorFocusGained() noexcept;
  void ListEditorFocusLost() noexcept;

  // Painting state: drawing through the scroll image (tests turn it off
  // to compare), the drag's drop indicator (set by row dragging).
  uint8_t scrollImageWanted = 1;
  uint8_t ownRowsDrag = 0, dropAllowed = 1;
  int32_t dropRow = -1, dropDepth = 0;
  uint8_t editEnding = 0;  // the editing guard
  // Presses the cells take (list_cells.cpp), handed on by the routing.
  ListCellPressTargets cellPressTargets_{this};
  // ---- Sorting and hierarchical rows (list_sort.cpp)
  // Sorts by the column in its direction, the selection kept on its rows;
  // a sort of this list from one of its own handlers is refused.
  void ListSortByColumn(int32_t column) noexcept override;
  // The heading-press event; unless it is handled, the heading sorts.
  void ListHeadingPress(int32_t column) noexcept override;
  // Folder rows (state 0 collapsed, 1 expanded): true when the state
  // changed. Rows appended by the expand handler become the folder's
  // children; collapsing removes the descendants in one step.
  bool ListRowExpand(int32_t row) noexcept;
  bool ListRowCollapse(int32_t row) noexcept;
  bool ListRowExpandedQuery(int32_t row) noexcept;
  // 0 for rows outside.
  int16_t ListRowDepth(int32_t row) noexcept;
  // The first row after `row` that is not deeper, or the row count.
  int32_t ListSubtreeEnd(int32_t row) noexcept;
  void ListRowRemoveDescendants(int32_t row) noexcept;
  // A press at (x, y) within the row: true when it hit the disclosure
  // triangle (the press is taken).
  bool ListDisclosurePress(int32_t row, int32_t x, int32_t y) noexcept;
  // Left collapses and Right expands the first selected row.
  bool ListHierarchyKey(uint32_t code) noexcept;

  // ---- Rows in and out, row drags (list_row_edit.cpp)
  // A row of `text` (borrowed) at 0..count, or -1 to append (under the
  // folder whose expand handler runs, as its child): its index; -1 when
  // the index is outside, memory is short, rows are unavailable or a sort
  // compares rows.
  int32_t ListRowInsertAt(int32_t index, StringRecord* text, int16_t depth,
                          int16_t folderState) noexcept;
  // False only for a row outside; a removal of a row whose removal is
  // running (re-entry from a handler) is ignored.
  bool ListRowRemoveAt(int32_t row) noexcept;
  // The edit ends and the selection follows the rows going.
  void ListRowsRemoving(int32_t first, int32_t count) noexcept;
  void ListRowsRemoveAllRows() noexcept;
  // Destroys every record that no removal is finishing (the close).
  void ListRowsDestroy() noexcept;
  // The row's picture (borrowed), null outside; the setter retains it.
  RuntimeObject* ListRowPictureGet(int32_t row) noexcept;
  void ListRowPictureSet(int32_t row, RuntimeObject* picture) noexcept;
  // A press on a row with row dragging on: true when a drag ran.
  bool ListRowPressDrag(int32_t row) noexcept;
  bool ListRowDrag(int32_t row) noexcept;
  // Whether the dragged rows may land at the drop row and depth.
  bool ListDropAllowed() noexcept;
  // The row the drop lands under: the nearest row above the drop row that
  // is shallower than the drop depth, -1 for none.
  int32_t ListDropParent() noexcept;
  bool DragTakes(int32_t x, int32_t y, RuntimeObject* package) noexcept override;
  bool DragOverPeer(int32_t x, int32_t y, RuntimeObject* package, bool* accepted) noexcept override;
  void DragExitPeer(RuntimeObject* package) noexcept override;
  void DropPeer(int32_t x, int32_t y, int32_t action, RuntimeObject* package) noexcept override;

  int32_t* draggedRows = nullptr;  // ascending, while an own-rows drag runs
  int32_t draggedCount = 0;
  int32_t expandingRow = -1;       // the folder whose expand handler runs
  int32_t expandingCount = 0;

  ListRowStore rows;
  uint8_t headerTracking = 0;  // the header took a press made through the list
  uint8_t pressSeen = 0;
  uint8_t twoValueGuard = 0;
  uint8_t userMouse = 0;  // the list's mouse-down handler took the press
  uint8_t hierarchical = 0;
  uint8_t rowHeightCached = 0;
  int32_t defaultRowHeight = 0;
  int32_t defaultHorizontalBorder = 0, defaultVerticalBorder = 0;
  int32_t editRow = -1, editColumn = -1;

 private:
  ListBoxData* Data() const noexcept;
  bool RowsUnavailable() const noexcept;
  // The three bracket ends around a raise (true: the peer went away).
  bool RaisePlain(int index) noexcept;
  int32_t RaiseXY(int index, int32_t x, int32_t y) noexcept;

  // SelectionListener
  void SelectionDoubleClick(SelectableRowList* list) noexcept override;
  void SelectionChangeBegin(SelectableRowList* list) noexcept override;
  void SelectionChangeEnd(SelectableRowList* list) noexcept override;
  void SelectionScrolled(SelectableRowList* list, int32_t pixels) noexcept override;
  bool SelectionRowsDropped(SelectableRowList* list, int32_t newIndex,
                            int32_t parentRow) noexcept override;
  // RowMouseListener
  void ListOutsideClick(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool ListRowClick(int32_t row, int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  // The column under x within the row (the column count past the last);
  // *within: x within that column.
  int32_t ColumnAtRowX(int32_t x, int32_t* within) noexcept;
  // The cell under (x, y) in window coordinates.
  bool CellAtPoint(int32_t x, int32_t y, int32_t* row, int32_t* column) noexcept;

  ObjectListNode* observers_ = nullptr;
  NavigatorBinding binding_{};
  CellHelpTag helpTag_;
  ListCellNode* helpTagCell_ = nullptr;

  // Handler `index` with `argc` (1 or 2) words after the list: its
  // result's low byte; *gone when the peer went away meanwhile.
  bool RaiseWords(int index, int argc, int32_t a, int32_t b, bool* gone) noexcept;
  void SortRows(int32_t column, int32_t direction) noexcept;
  void SelectionFromMarks(SelectionRuns* fresh) noexcept;
  void DraggedRowsReorder(int32_t target) noexcept;

  uint8_t sorting_ = 0;    // a sort of this list runs
  uint8_t comparing_ = 0;  // rows are compared: the row list must not change
  void* handlers_[kListHandlerCount] = {};
  RuntimeObject** columnObjects_ = nullptr;  // one retained entry per column
  int32_t columnObjectCount_ = 0;
  DibPicture* offscreen_ = nullptr;
  // Painting and editing state (list_paint.cpp, list_editor.cpp).
  DibPicture* scrollImage_ = nullptr;
  DrawingContext* scrollContext_ = nullptr;
  ShortRect scrollArea_{};  // where the image sits
  ListCleanRange clean_;
  uint8_t paintFlag_ = 1;
  ListCellEditor* editor_ = nullptr;
  ListEditorSinkOf* editorSink_ = nullptr;
  bool ScrollImageEnsure(const ShortRect& area) noexcept;
  void EditorDestroy() noexcept;
};

// ---- Exported entry points: (list, ...) ----
// Rows: a text argument is lent; a list that is not open has no rows.
RT_ENTRY void ListBoxRowAdd(RuntimeObject* list, StringRecordRef text) noexcept;
RT_ENTRY void ListBoxRowInsert(RuntimeObject* list, int32_t row, StringRecordRef text) noexcept;
// A row outside the list raises OutOfBoundsException.
RT_ENTRY void ListBoxRowRemove(RuntimeObject* list, int32_t row) noexcept;
RT_ENTRY void ListBoxRowsRemoveAll(RuntimeObject* list) noexcept;
// out = the cell's text (the empty string for an empty cell or no row);
// returns out.
RT_ENTRY StringRecord** ListBoxCellGet(StringRecord** out, RuntimeObject* list, int32_t row,
                                       int32_t column) noexcept;
// Row or column -1 sets a whole column, row or list (tabs and line breaks
// cut the text); indexes outside raise OutOfBoundsException.
RT_ENTRY void ListBoxCellSet(RuntimeObject* list, int32_t row, int32_t column,
                             StringRecordRef text) noexcept;
// Properties: (list, ignored word[, value]).
RT_ENTRY int32_t ListBoxListCountGet(RuntimeObject* list, int32_t) noexcept;
// The first selected row, -1 for none.
RT_ENTRY int32_t ListBoxListIndexGet(RuntimeObject* list, int32_t) noexcept;
// Selects the one row (-1 or a row outside: no selection) and shows it.
RT_ENTRY void ListBoxListIndexSet(RuntimeObject* list, int32_t, int32_t row) noexcept;
RT_ENTRY int32_t ListBoxSelectionCountGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY int32_t ListBoxColumnCountGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxColumnCountSet(RuntimeObject* list, int32_t, int32_t count) noexcept;
RT_ENTRY int32_t ListBoxSelectionModeGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxSelectionModeSet(RuntimeObject* list, int32_t, int32_t mode) noexcept;
RT_ENTRY int32_t ListBoxRowHeightGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxRowHeightSet(RuntimeObject* list, int32_t, int32_t height) noexcept;
// The top row.
RT_ENTRY int32_t ListBoxScrollPositionGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxScrollPositionSet(RuntimeObject* list, int32_t, int32_t row) noexcept;
// Per-row selection: (list, row[, value]); rows outside read false.
RT_ENTRY RtBool ListBoxSelectedGet(RuntimeObject* list, int32_t row) noexcept;
RT_ENTRY void ListBoxSelectedSet(RuntimeObject* list, int32_t row, RtBool value) noexcept;
RT_ENTRY void ListBoxSelectAll(RuntimeObject* list) noexcept;
// Hierarchical rows: a collapsed folder appended (under the folder whose
// expand event runs, as its child); depth and the expanded state of a row
// (rows outside read 0; the setter raises OutOfBoundsException for them).
RT_ENTRY void ListBoxFolderAdd(RuntimeObject* list, StringRecordRef text) noexcept;
RT_ENTRY int32_t ListBoxRowDepthGet(RuntimeObject* list, int32_t row) noexcept;
RT_ENTRY RtBool ListBoxExpandedGet(RuntimeObject* list, int32_t row) noexcept;
RT_ENTRY void ListBoxExpandedSet(RuntimeObject* list, int32_t row, RtBool value) noexcept;
// Sorting: by the sorted column (-1 none) in its direction (1 ascending,
// -1 descending, 0 not sorted); ListBoxSort sorts again.
RT_ENTRY void ListBoxSort(RuntimeObject* list) noexcept;
RT_ENTRY int32_t ListBoxSortedColumnGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxSortedColumnSet(RuntimeObject* list, int32_t, int32_t column) noexcept;
RT_ENTRY int32_t ListBoxColumnSortDirectionGet(RuntimeObject* list, int32_t column) noexcept;
RT_ENTRY void ListBoxColumnSortDirectionSet(RuntimeObject* list, int32_t column,
                                            int32_t direction) noexcept;
// The row's picture: the getter gives one reference, the setter retains.
RT_ENTRY RuntimeObject* ListBoxRowPictureGet(RuntimeObject* list, int32_t row) noexcept;
RT_ENTRY void ListBoxRowPictureSet(RuntimeObject* list, int32_t row, RuntimeObject* picture) noexcept;
