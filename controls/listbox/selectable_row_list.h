// The rows of the multi-column list as equal-height lines: which rows are
// selected, which row is at the top, which has the keyboard focus, how a
// point maps to a row, and how presses, drags, keys and the wheel change
// the selection.
//
// Every change of the selection is bracketed by the selection listener's
// SelectionChangeBegin and SelectionChangeEnd. The brackets nest under one
// rule for both ends: Begin when the nesting count leaves 0, End when it
// comes back to 0. A press opens a bracket that stays open while the button
// is held and closes on the release, or when the press can no longer end
// normally (capture lost, focus lost, the peer closed).
//
// Selection modes: 0 one row at most; 1 any set of rows; any other value one
// contiguous range: a row that touches the range extends it, any other
// single-row change replaces it, and ranges (Shift, drags, select all) are
// set as one run.
#pragma once

#include "controls/listbox/scrolling_list_peer.h"
#include "controls/listbox/selection_runs.h"
#include "shell/events/double_click.h"

class SelectableRowList;

// What the list is told about its selection (the list's own sub-object).
class SelectionListener {
 public:
  virtual ~SelectionListener() = default;
  virtual void SelectionDoubleClick(SelectableRowList* list) noexcept = 0;
  virtual void SelectionChangeBegin(SelectableRowList* list) noexcept = 0;
  virtual void SelectionChangeEnd(SelectableRowList* list) noexcept = 0;
  // The rows moved by `pixels` (positive: the content moved down).
  virtual void SelectionScrolled(SelectableRowList* list, int32_t pixels) noexcept = 0;
  // Rows dropped at `newIndex` under `parentRow`: true when handled.
  virtual bool SelectionRowsDropped(SelectableRowList* list, int32_t newIndex,
                                    int32_t parentRow) noexcept = 0;
};

// The presses the row code hands on (the list's own sub-object).
class RowMouseListener {
 public:
  virtual ~RowMouseListener() = default;
  // A press outside the rows area (header, bars), window coordinates.
  virtual void ListOutsideClick(int32_t x, int32_t y, uint32_t modifiers) noexcept = 0;
  // A press on `row` at (x, y) within the row: true when fully handled.
  virtual bool ListRowClick(int32_t row, int32_t x, int32_t y, uint32_t modifiers) noexcept = 0;
};

// Whether the left or right button is held now (the platform's answer
// under the headless driver is always "up": tests install their own).
using ListButtonsHeldReader = bool (*)();
ListButtonsHeldReader ListButtonsHeldReaderSet(ListButtonsHeldReader reader) noexcept;

// The navigation keys as the list reads them.
enum ListKey : uint32_t {
  kListKeyHome = 1, kListKeyEnd = 4, kListKeyPageUp = 11, kListKeyPageDown = 12,
  kListKeyLeft = 28, kListKeyRight = 29, kListKeyUp = 30, kListKeyDown = 31
};
// The list's key of a virtual key, 0 for keys that do not navigate.
uint32_t ListKeyOfVirtualKey(uint32_t virtualKey) noexcept;

class SelectableRowList : public ScrollingListPeer {
 public:
  // The mouse listener must not be null (a failed check reports it).
  SelectableRowList(SelectionListener* selection, RowMouseListener* mouse, ControlPeer* owner,
                    WindowView* view, int32_t page, int32_t mode, bool visible,
                    uint32_t topLeft, uint32_t bottomRight) noexcept;
  ~SelectableRowList() override;

  // ---- Geometry (window coordinates)
  // The rows area: the content rectangle less the shown scroll bars.
  void ListRowsArea(ShortRect* out) noexcept;
  virtual int32_t ListRowHeight() noexcept { return 16; }
  int32_t RowCount() const noexcept { return rowCount; }
  // Whole rows the area shows (0 when a row is taller than the area).
  int32_t RowsPerPage() noexcept;
  bool ListHitTest(int32_t x, int32_t y, int32_t* row, int32_t* xInRow, int32_t* yInRow) noexcept;
  bool ListRowRect(int32_t row, ShortRect* rect, ShortRect* visiblePart) noexcept;

  // ---- Selection
  void ListSelectionClear() noexcept;
  void ListSelectRow(int32_t row, bool scroll) noexcept;
  void ListSelectRange(int32_t from, int32_t to) noexcept;
  void ListRowSelectSet(int32_t row, bool on) noexcept;
  void ListSelectAll() noexcept;
  bool ListRowSelectedQuery(int32_t row) const noexcept { return runs.Contains(row); }
  int32_t ListSelectionCount() const noexcept { return runs.Count(); }
  int32_t ListFirstSelected() const noexcept { return runs.First(); }
  const SelectionRuns& Runs() const noexcept { return runs; }
  // Keeps the runs and the top row in step with rows inserted and removed.
  void ListRowInserted(int32_t row) noexcept;
  void ListRowsRemoved(int32_t first, int32_t count) noexcept;

  // ---- Input (window coordinates, modifier bits as the events carry them)
  bool ListMouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept;
  void ListDragSelectTrack(int32_t x, int32_t y) noexcept;
  // The release of a press: closes the press's bracket.
  void ListMouseUp() noexcept;
  // Closes an open press's bracket without a release.
  void ListPressAbandon() noexcept;
  bool ListKeyDown(uint32_t code, uint32_t key, uint32_t modifiers) noexcept;
  bool ListWheel(int32_t horizontal, int32_t rows) noexcept;

  // ---- Scrolling
  void ListFirstVisibleRowSet(int32_t row) noexcept;
  void ListScrollRowIntoView(int32_t row) noexcept;
  int32_t ListLastVisibleRow() noexcept;
  void ListInvalidateAll() noexcept;
  // The vertical bar's range after the row count or the area changed.
  void ListVerticalScrollBarUpdate() noexcept;
  void ScrollerMoved(bool isVertical, int32_t from, int32_t to) noexcept override;

  // ---- Focus and bounds
  void ListFocusGained() noexcept;
  void ListFocusLost() noexcept;
  bool ListCanFocus() noexcept { return EnabledQuery() && VisibleQuery(); }

  // ---- What the list overrides (the defaults invalidate the window).
  virtual void ListRowInvalidate(int32_t row) noexcept;
  virtual void ListCellsInvalidate(int32_t row, int32_t column) noexcept;
  virtual void ListRowsChanged(int32_t firstRow) noexcept;
  virtual void ListHorizontalScrollTo(int32_t x) noexcept { horizontalOffset = x; }
  virtual void ListFocusRectDraw() noexcept { ListRowInvalidate(focusRow); }
  // Rows whose pixels go stale (count INT32_MAX: all), told before the
  // window is invalidated, so that a painter caching rows drops them.
  virtual void ListRowsDirty(int32_t first, int32_t count) noexcept { (void)first, (void)count; }

  SelectionRuns runs;
  uint8_t deselectingDrag = 0;
  DoubleClickTracker tracker{};
  int32_t rowCount = 0;
  RowMouseListener* mouseListener;
  int32_t focusRow = 0;
  uint8_t hasFocus = 0, moved = 0;
  int32_t paintRow = -1;
  int32_t selectionMode;
  int32_t anchorRow = -1, shiftAnchor = -1;
  // optionFirst is read by painting; dragRows and reorderRows govern row
  // dragging; keepSelection: a press on empty space keeps the selection,
  // and a Control-press cannot turn off the only selected row.
  uint8_t optionFirst = 1, dragRows = 0, reorderRows = 0, keepSelection = 0;
  int16_t changeNesting = 0;
  int16_t repaintSuppression = 0;
  SelectionListener* selectionListener;

 protected:
  // One bracket end each; the rule is the same for every caller.
  void ChangeOpen() noexcept;
  void ChangeClose() noexcept;
  bool MultiRow() const noexcept { return selectionMode != 0; }

 private:
  // The top row, kept in 0..max(0, row count - rows per page).
  void TopRowApply(int32_t row) noexcept;
  int32_t TopRowLimit() noexcept;
  void InvalidateRun(int32_t first, int32_t count) noexcept;
  void SelectSingle(int32_t row) noexcept;

  uint8_t pressOpen_ = 0;  // the press's bracket is open until the release
};
