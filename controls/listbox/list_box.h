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
  uint8_t hasBorder, hierarchical, reserved[2];
  uint8_t columnTypes[64];          // 0 text, 2 check box, 3 and 4 editable
};
static_assert(sizeof(ListBoxData) == 60 + 32 + 64);

RT_DECLARE_BUILTIN_CLASS(ListBox);

// The list data of a list box, or null.
ListBoxData* ListBoxOf(RuntimeObject* control) noexcept;
// Registers the class's open operation (ControlsInstall).
void ListBoxInstall() noexcept;

// The cached handler of each event, in the order of the list's slot table
// (the third is the bounded control's key down).
inline constexpr int kListHandlerCount = 24;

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

  uint8_t ownRowsDrag = 0;
  int32_t dropRow = -1, dropDepth = 0;
  int32_t* draggedRows = nullptr;  // ascending, while an own-rows drag runs
  int32_t draggedCount = 0;
  int32_t expandingRow = -1;       // the folder whose expand handler runs
  int32_t expandingCount = 0;

  ListRowStore rows;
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
// A row outside the list raises OutOfBoundsException.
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
