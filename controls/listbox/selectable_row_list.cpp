/*
 * Turns clicks, drags, keys and wheel steps into changes of the selected runs, the focus and
 * anchor rows and the top row, and keeps these within range as rows come and go. Selection changes
 * sit in nested ChangeOpen/ChangeClose brackets so that the listener hears about the outermost
 * pair; a mouse press can hold its bracket open until the release or the loss of focus.
 * ListSelectionClear and SelectSingle open no bracket themselves, so their callers must. Geometry
 * is worked out afresh from ListRowsArea, the row height and topRow, and scrolling goes through
 * TopRowApply, which keeps the bar, the screen and the listener in step.
 */
#include "controls/listbox/selectable_row_list.h"

#include <algorithm>

#include "core/base/check.h"
#include "shell/keyboard/keyboard.h"

namespace {

constexpr uint32_t kModCommand = 256, kModShift = 512, kModControl = 4096;

bool PlatformButtonsHeld() {
  // A negative result means the key is down at this moment, even if its release message is still
  // waiting in the queue.
  return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0;
}
ListButtonsHeldReader g_buttonsHeld = nullptr;

bool ButtonsHeld() { return g_buttonsHeld ? g_buttonsHeld() : PlatformButtonsHeld(); }

}  // namespace

// Null goes back to the platform's answer; the returned reader lets the caller restore the
// previous one.
ListButtonsHeldReader ListButtonsHeldReaderSet(ListButtonsHeldReader reader) noexcept {
  ListButtonsHeldReader old = g_buttonsHeld;
  g_buttonsHeld = reader;
  return old;
}

uint32_t ListKeyOfVirtualKey(uint32_t virtualKey) noexcept {
  switch (virtualKey) {
    case VK_HOME: return kListKeyHome;
    case VK_END: return kListKeyEnd;
    case VK_PRIOR: return kListKeyPageUp;
    case VK_NEXT: return kListKeyPageDown;
    case VK_LEFT: return kListKeyLeft;
    case VK_RIGHT: return kListKeyRight;
    case VK_UP: return kListKeyUp;
    case VK_DOWN: return kListKeyDown;
    default: return 0;
  }
}

SelectableRowList::SelectableRowList(SelectionListener* selection, RowMouseListener* mouse,
                                     ControlPeer* owner, WindowView* view, int32_t pageIndex,
                                     int32_t mode, bool shown, uint32_t topLeft,
                                     uint32_t bottomRight) noexcept
    : ScrollingListPeer(owner, view, pageIndex, shown, topLeft, bottomRight),
      mouseListener(mouse),
      selectionMode(mode),
      selectionListener(selection) {
  if (!mouse) RT_CHECK_FAILED("a row list without its mouse listener");
  tracker.lastX = -1;
  tracker.lastY = -1;
  tracker.maxDistanceX = GetSystemMetrics(SM_CXDOUBLECLK);
  tracker.maxDistanceY = GetSystemMetrics(SM_CYDOUBLECLK);
}

SelectableRowList::~SelectableRowList() = default;

// ---- Brackets -------------------------------------------------------------------------

void SelectableRowList::ChangeOpen() noexcept {
  // The count goes up before the listener runs, so a change made inside SelectionChangeBegin nests
  // and is not announced again.
  if (changeNesting++ == 0 && selectionListener) selectionListener->SelectionChangeBegin(this);
}

void SelectableRowList::ChangeClose() noexcept {
  if (changeNesting <= 0) return;
  // The count is already 0 when SelectionChangeEnd runs: a selection change made from there opens
  // a new outermost bracket and brings its own pair of calls.
  if (--changeNesting == 0 && selectionListener) selectionListener->SelectionChangeEnd(this);
}

// ---- Geometry -------------------------------------------------------------------------

void SelectableRowList::ListRowsArea(ShortRect* out) noexcept {
  ShortRect r{};
  ListContentRect(&r);
  // The bars take the window's right and bottom edges.
  const int32_t right = int32_t(bounds.right) - ListVerticalBarWidth();
  const int32_t bottom = int32_t(bounds.bottom) - HorizontalBarHeight();
  if (r.right > right) r.right = int16_t(right);
  if (r.bottom > bottom) r.bottom = int16_t(bottom);
  // A window smaller than its bars would give crossed edges; an empty area instead makes hit tests
  // fail and page counts 0, not negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  *out = r;
}

int32_t SelectableRowList::RowsPerPage() noexcept {
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  // Counts whole rows: an area 105 pixels high with 20-pixel rows gives 5, and an area lower than
  // one row gives 0, which callers must allow for.
  return (area.bottom - area.top) / h;
}

bool SelectableRowList::ListHitTest(int32_t x, int32_t y, int32_t* row, int32_t* xInRow,
                                    int32_t* yInRow) noexcept {
  ShortRect area;
  ListRowsArea(&area);
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return false;
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  // With topRow 7, area.top 10 and 20-pixel rows, y = 55 gives row 7 + 45 / 20 = 9 and, below,
  // yInRow = 55 - 50 = 5. The outputs stay untouched when the test fails.
  const int32_t i = topRow + (y - area.top) / h;
  if (i >= rowCount) return false;
  if (row) *row = i;
  if (xInRow) *xInRow = x - area.left;
  if (yInRow) *yInRow = y - (area.top + (i - topRow) * h);
  return true;
}

bool SelectableRowList::ListRowRect(int32_t row, ShortRect* rect, ShortRect* visiblePart) noexcept {
  if (!VisibleQuery() || row < topRow || row >= rowCount) return false;
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  const int32_t top = area.top + (row - topRow) * h;
  if (top >= area.bottom) return false;
  const ShortRect r = ShortRectMake(top, area.left, top + h, area.right);
  // `rect` is the full row and may reach below the area; `visiblePart` is cut at the area's
  // bottom.
  if (rect) *rect = r;
  if (visiblePart) *visiblePart = ShortRectMake(top, area.left, std::min(top + h, int32_t(area.bottom)), area.right);
  return true;
}

int32_t SelectableRowList::ListLastVisibleRow() noexcept {
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  // The last row that fits whole, by geometry alone: it can lie past the end of a short list, or
  // be topRow - 1 when no row fits, so callers clamp it.
  return topRow + (area.bottom - area.top) / h - 1;
}

// ---- Invalidation ---------------------------------------------------------------------

void SelectableRowList::InvalidateRun(int32_t first, int32_t count) noexcept {
  ListRowsDirty(first, count);  // the painter's cache first
  // The cache call above must come before this exit, or rows changed while the list is hidden
  // would be painted from stale entries later.
  if (count <= 0 || !Handle() || !visible) return;
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  // Only the part that is on screen: rows above the top or below the area
  // cost nothing.
  const int32_t lastShown = topRow + (area.bottom - area.top + h - 1) / h;
  // `lastShown` is one past the last row that shows even in part: 105 pixels of 20-pixel rows from
  // topRow 7 give 7 + 124 / 20 = 13, so rows 7..12 qualify.
  const int32_t lo = std::max(first, topRow), hi = std::min(first + count, lastShown);
  if (lo >= hi) return;
  const int32_t top = area.top + (lo - topRow) * h;
  const int32_t bottom = std::min(int32_t(area.bottom), area.top + (hi - topRow) * h);
  // The area shares its coordinates with `bounds`, while InvalidateRect wants them relative to
  // this window's own corner.
  RECT r{area.left - bounds.left, top - bounds.top, area.right - bounds.left, bottom - bounds.top};
  InvalidateRect(Handle(), &r, FALSE);
}

void SelectableRowList::ListRowInvalidate(int32_t row) noexcept { InvalidateRun(row, 1); }

// The column is ignored: one cell costs its whole row, and a negative row means the entire area.
void SelectableRowList::ListCellsInvalidate(int32_t row, int32_t) noexcept {
  if (row < 0)
    ListInvalidateAll();
  else
    InvalidateRun(row, 1);
}

void SelectableRowList::ListRowsChanged(int32_t firstRow) noexcept {
  // Reaches a page and a row past the end, so that space left empty by removed rows is repainted
  // too. InvalidateRun clips the excess.
  InvalidateRun(firstRow, std::max(rowCount - firstRow, int32_t(1)) + RowsPerPage() + 1);
}

void SelectableRowList::ListInvalidateAll() noexcept {
  ListRowsDirty(0, INT32_MAX);  // the painter's cache first
  if (!Handle() || !visible) return;
  ShortRect area;
  ListRowsArea(&area);
  RECT r{area.left - bounds.left, area.top - bounds.top, area.right - bounds.left,
         area.bottom - bounds.top};
  InvalidateRect(Handle(), &r, FALSE);
}

// ---- Run maintenance ------------------------------------------------------------------

void SelectableRowList::ListRowSelectSet(int32_t row, bool on) noexcept {
  // Asking for the state a row already has opens no bracket, so the listener hears nothing.
  if (row < 0 || row >= rowCount || runs.Contains(row) == on) return;
  ChangeOpen();
  // Mode 0 keeps one row, mode 1 any set of rows, and other modes one unbroken range. With 4..6
  // selected in a range mode, adding 7 gives 4..7 but adding 9 leaves 9 alone; removing 6 gives
  // 4..5, but removing 5 would split the range and so clears it.
  const bool touches = row == runs.First() - 1 || row == runs.Last() + 1;
  const bool atEnd = row == runs.First() || row == runs.Last();
  bool replace = false;
  if (on) {
    replace = selectionMode == 0 || (selectionMode != 1 && !touches);
  } else {
    replace = selectionMode != 1 && !atEnd;
  }
  if (replace) {
    // The old runs have to be invalidated before they are replaced, since afterwards nothing tells
    // which rows were selected.
    if (!repaintSuppression)
      for (int32_t i = 0; i < runs.RunCount(); ++i) InvalidateRun(runs.Run(i).first, runs.Run(i).count);
    if (on)
      runs.Set(row, 1);
    else
      runs.Clear();
  } else if (on) {
    runs.Add(row, 1);
  } else {
    runs.Remove(row, 1);
  }
  if (!repaintSuppression) ListRowInvalidate(row);
  ChangeClose();
}

void SelectableRowList::ListSelectionClear() noexcept {
  if (!repaintSuppression)
    for (int32_t i = 0; i < runs.RunCount(); ++i) InvalidateRun(runs.Run(i).first, runs.Run(i).count);
  runs.Clear();
}

void SelectableRowList::SelectSingle(int32_t row) noexcept {
  ListSelectionClear();
  if (row >= 0) runs.Set(row, 1);
}

void SelectableRowList::ListSelectRow(int32_t row, bool scroll) noexcept {
  // A row outside the list means no row: the selection is cleared.
  if (row < 0 || row >= rowCount) row = -1;
  ChangeOpen();
  SelectSingle(row);
  if (!repaintSuppression && row >= 0) {
    ListRowInvalidate(row);
    if (scroll) ListScrollRowIntoView(row);
  }
  ChangeClose();
}

void SelectableRowList::ListSelectRange(int32_t from, int32_t to) noexcept {
  const bool fromValid = from >= 0 && from < rowCount, toValid = to >= 0 && to < rowCount;
  if (!fromValid || !toValid) {
    // With one end outside the list, such as an anchor of -1, the valid end is selected alone;
    // with neither valid, nothing changes.
    if (fromValid) ListRowSelectSet(from, true);
    else if (toValid) ListRowSelectSet(to, true);
    return;
  }
  const int32_t lo = std::min(from, to), hi = std::max(from, to);
  // One bracket and one run for the whole range: the observers hear of it
  // once, and a range mode keeps the range whole.
  ChangeOpen();
  if (selectionMode == 0) {
    // A single-row list takes the higher row, whichever end the caller named first.
    SelectSingle(hi);
  } else if (selectionMode == 1) {
    // Adds to what is selected already; a caller that wants the range alone must clear first, as
    // the shift press does.
    runs.Add(lo, hi - lo + 1);
  } else {
    ListSelectionClear();
    runs.Set(lo, hi - lo + 1);
  }
  if (!repaintSuppression) InvalidateRun(lo, hi - lo + 1);
  ChangeClose();
}

void SelectableRowList::ListSelectAll() noexcept {
  // A list that is already fully selected leaves without a bracket, so the listener sees no empty
  // change.
  if (selectionMode == 0 || rowCount <= 0 || runs.CoversAll(rowCount)) return;
  ChangeOpen();
  runs.Set(0, rowCount);
  ListCellsInvalidate(-1, -1);
  ChangeClose();
}

void SelectableRowList::ListRowInserted(int32_t row) noexcept {
  // The count must rise first: the invalidation and the bar update below both read it.
  ++rowCount;
  if (!runs.RowInserted(row)) {
    // No memory to split a run: losing the selection is better than
    // shifting it onto the wrong rows.
    ChangeOpen();
    ListSelectionClear();
    ChangeClose();
  }
  ListRowsChanged(row);
  ListVerticalScrollBarUpdate();
}

void SelectableRowList::ListRowsRemoved(int32_t first, int32_t count) noexcept {
  if (count <= 0) return;
  // Rows that merely shift to new indexes are not reported as a selection change; a bracket opens
  // when a selected row itself goes.
  const bool selectedGoes = runs.Intersects(first, count);
  if (selectedGoes) ChangeOpen();
  runs.RowsRemoved(first, count);
  rowCount = std::max(rowCount - count, int32_t(0));
  // An emptied list leaves the focus at 0, while both anchors fall back to -1, meaning none.
  if (focusRow >= rowCount) focusRow = std::max(rowCount - 1, int32_t(0));
  if (anchorRow >= rowCount) anchorRow = -1;
  if (shiftAnchor >= rowCount) shiftAnchor = -1;
  // Closed after the count, focus and anchors are back in range, because the listener may read
  // them.
  if (selectedGoes) ChangeClose();
  ListRowsChanged(first);
  // Re-applies the limit: with 10 rows a page and topRow 20, going from 30 rows to 25 moves the
  // top to 15.
  TopRowApply(topRow);
  ListVerticalScrollBarUpdate();
}

// ---- Scrolling ------------------------------------------------------------------------

int32_t SelectableRowList::TopRowLimit() noexcept {
  // The highest top row that still fills the page: 30 rows at 10 a page give 20. When no whole row
  // fits, the last row can still become the top.
  return std::max(rowCount - std::max(RowsPerPage(), int32_t(1)), int32_t(0));
}

void SelectableRowList::TopRowApply(int32_t row) noexcept {
  row = std::max(std::min(row, TopRowLimit()), int32_t(0));
  // Comes before the early exit because the bar can differ from topRow, for instance after
  // MaximumSet pulled its position down. On a user's scroll the bar has moved already, and this
  // call finds nothing to change.
  if (vertical.PositionSet(row)) ScrollersChanged();
  if (row == topRow) return;
  const int32_t old = topRow;
  topRow = row;
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  // Positive when the rows move down the screen: from top row 5 to 3 with 20-pixel rows gives 40.
  const int32_t pixels = h * (old - row);
  ShortRect area;
  ListRowsArea(&area);
  if (Handle() && visible) {
    // A short move copies what stays on screen; the platform invalidates
    // the strip that comes in.
    if (std::abs(pixels) < area.bottom - area.top)
      ScrollArea(area.left, area.top, area.right, area.bottom, 0, pixels);
    else
      ListInvalidateAll();
  }
  if (selectionListener) selectionListener->SelectionScrolled(this, pixels);
}

void SelectableRowList::ListFirstVisibleRowSet(int32_t row) noexcept { TopRowApply(row); }

void SelectableRowList::ScrollerMoved(bool isVertical, int32_t, int32_t to) noexcept {
  if (isVertical)
    TopRowApply(to);
  else
    ListHorizontalScrollTo(to);
}

void SelectableRowList::ListScrollRowIntoView(int32_t row) noexcept {
  if (row < 0 || row >= rowCount) return;
  if (row < topRow) {
    TopRowApply(row);
    return;
  }
  const int32_t whole = RowsPerPage();
  // The smallest scroll that shows the row whole at the bottom: row 12 with 5 rows a page needs a
  // top row of at least 8. If no row fits whole, the row itself becomes the top.
  const int32_t lowest = whole > 0 ? row - whole + 1 : row;
  if (lowest > topRow) TopRowApply(lowest);
}

void SelectableRowList::ListVerticalScrollBarUpdate() noexcept {
  const auto apply = [this](bool shown) {
    // The flag must change before the relayout, which would otherwise measure an area with the old
    // bar width.
    vertical.ShowSet(shown);
    ListColumnsRelayout();
    ListCellsInvalidate(-1, -1);
    ListLayout();
  };
  int32_t page = std::max(RowsPerPage(), int32_t(1));
  int32_t maximum = rowCount - page;
  if (maximum > 0) {
    if (!vertical.Shown()) apply(true);
  } else if (hideVerticalWhenUnneeded ? vertical.Shown() : !vertical.Shown()) {
    // Too few rows to scroll: the bar disappears if it hides when unneeded, otherwise it is shown
    // with a range of 0.
    apply(!hideVerticalWhenUnneeded);
  }
  // Showing or hiding the bar changes the area.
  page = std::max(RowsPerPage(), int32_t(1));
  maximum = std::max(rowCount - page, int32_t(0));
  vertical.MaximumSet(maximum);
  // A page request moves one row less than the page, so a row of context stays: 10 rows a page
  // step by 9.
  vertical.PageSet(page, page > 1 ? page - 1 : 1);
  // MaximumSet may have lowered the bar's position on its own; topRow has to follow, or bar and
  // rows would disagree.
  if (topRow > maximum) TopRowApply(maximum);
  if (vertical.Dirty()) ScrollersChanged();
}

// ---- Presses --------------------------------------------------------------------------

bool SelectableRowList::ListMouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  if (!enabled) return true;
  // Updated before the area test, so presses outside the rows count in the click history too.
  DoubleClickUpdate(&tracker, x, y, int32_t(modifiers));
  deselectingDrag = 0;
  ShortRect area;
  ListRowsArea(&area);
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
    if (mouseListener) mouseListener->ListOutsideClick(x, y, modifiers);
    return true;
  }
  if (ListCanFocus() && FocusedPeer() != this) PeerFocusSet(this);
  // Taking the focus can run handlers, and one of them may have closed the list.
  if (closed) return true;
  int32_t row = -1, xr = 0, yr = 0;
  if (ListHitTest(x, y, &row, &xr, &yr)) {
    // The mouse listener can claim the press here, before the selection or a double click is
    // considered.
    if (mouseListener && mouseListener->ListRowClick(row, xr, yr, modifiers)) return true;
    // The second click must hit the row of the first, with no drag to another row in between.
    if (tracker.isDoubleClick && row == anchorRow && !moved) {
      if (selectionListener) selectionListener->SelectionDoubleClick(this);
      return true;
    }
    pressOpen_ = 1;
    ChangeOpen();
    // With nothing selected there is nothing to extend, so the modifiers are ignored and the press
    // acts as a plain one.
    const bool multi = MultiRow() && runs.Count() >= 1;
    const bool control = (modifiers & kModControl) != 0, shift = (modifiers & kModShift) != 0;
    if (multi && control && shift) {
      ListSelectRange(anchorRow, row);
      anchorRow = row;
    } else if (multi && control) {
      focusRow = -1;
      // When the selection must not become empty, a control press with at most one row selected
      // can only select.
      const bool on = (keepSelection && runs.Count() <= 1) ? true : !runs.Contains(row);
      // A drag that follows continues what the press did, selecting or deselecting.
      deselectingDrag = on ? 0 : 1;
      ListRowSelectSet(row, on);
      focusRow = anchorRow = row;
    } else if (multi && shift) {
      focusRow = -1;
      ListSelectionClear();
      // Measured from shiftAnchor, which this press leaves alone: a plain press on 5, then shift
      // on 9 and shift on 2, selects 5..9 and then 2..5.
      ListSelectRange(shiftAnchor, row);
      focusRow = anchorRow = row;
    } else {
      shiftAnchor = row;
      ListSelectRow(row, false);
      focusRow = anchorRow = row;
    }
  } else if (!keepSelection) {
    // A press below the last row clears the selection; with no anchor, the next press on a row
    // cannot pass as its double click.
    anchorRow = -1;
    pressOpen_ = 1;
    ChangeOpen();
    ListSelectRow(-1, true);
  }
  if (pressOpen_) {
    // If a handler outlasted the press, the button may be up by now and no release would come to
    // close the bracket, so it closes at once.
    if (ButtonsHeld() && Handle()) {
      CapturePeerSet(this);  // the release closes the bracket
    } else {
      pressOpen_ = 0;
      ChangeClose();
    }
  }
  moved = 0;
  return true;
}

void SelectableRowList::ListMouseUp() noexcept { ListPressAbandon(); }

void SelectableRowList::ListPressAbandon() noexcept {
  if (!pressOpen_) return;
  // Cleared before the close, so that a listener leading back here cannot close the bracket twice.
  pressOpen_ = 0;
  ChangeClose();
}

void SelectableRowList::ListDragSelectTrack(int32_t x, int32_t y) noexcept {
  ShortRect area;
  ListRowsArea(&area);
  const int32_t n = rowCount;
  int32_t row = -1;
  bool haveRow = false;
  if (y < area.top) {
    if (topRow > 0) {
      // Each call scrolls by one row, so the drag's speed depends on how often it is tracked.
      TopRowApply(topRow - 1);
      row = topRow;
      if (row == runs.First()) return;
      haveRow = true;
    } else if (selectionMode == 0) {
      ChangeOpen();
      if (keepSelection) {
        ListSelectRow(0, false);
      } else if (runs.Count() > 0 || focusRow != 0) {
        // Without keepSelection, dragging a single-row list above its first row deselects.
        ListSelectionClear();
        focusRow = 0;
      }
      ChangeClose();
      return;
    } else {
      // At the top already: the drag reaches the first row.
      row = 0;
      haveRow = n > 0;
    }
  } else if (y >= area.bottom) {
    if (topRow < TopRowLimit()) TopRowApply(topRow + 1);
    if (selectionMode != 0) {
      row = std::min(ListLastVisibleRow(), n - 1);
      haveRow = row >= 0;
    }
  } else {
    // A drag that strays sideways still follows the rows.
    const int32_t cx = std::max(int32_t(area.left), std::min(x, int32_t(area.right) - 1));
    haveRow = ListHitTest(cx, y, &row, nullptr, nullptr);
  }
  if (haveRow) {
    if (row != anchorRow) moved = 1;
    if (selectionMode != 0) {
      const bool want = !deselectingDrag;
      // The mouse is still on the row handled last and its state is right, so there is nothing to
      // repeat.
      if (row == anchorRow && runs.Contains(row) == want) return;
      const int32_t from = anchorRow >= 0 ? anchorRow : row;
      const int32_t step = row >= from ? 1 : -1;
      ChangeOpen();
      // A fast drag can skip rows, so the rows between are walked: from 4 to 8 sets 4, 5, 6, 7 and
      // 8. The order matters in a range mode, where going straight to 8 would drop row 4 instead
      // of extending it.
      for (int32_t r = from;; r += step) {
        ListRowSelectSet(r, want);
        if (r == row) break;
      }
      ChangeClose();
      anchorRow = row;
    } else if (row != runs.First()) {
      ListSelectRow(row, false);
    }
    focusRow = row;
    return;
  }
  // What remains is a single-row list with the mouse below the area or below its last row.
  if (selectionMode != 0) return;
  if (!keepSelection) {
    if (runs.Count() > 0) {
      const int32_t next = ListLastVisibleRow() + 1;
      // The selection runs ahead to the row under the last whole one and scrolls it in; past the
      // end of the list it becomes empty.
      ListSelectRow(next < n ? next : -1, true);
    }
    focusRow = std::max(n - 1, int32_t(0));
  } else {
    ListSelectRow(std::min(ListLastVisibleRow(), n - 1), true);
  }
}

// ---- Keys and the wheel ---------------------------------------------------------------

bool SelectableRowList::ListKeyDown(uint32_t code, uint32_t, uint32_t modifiers) noexcept {
  if (modifiers & kModCommand) return false;
  // Left and Right count as handled though they do nothing here; other keys are passed on.
  if (code != kListKeyHome && code != kListKeyEnd && code != kListKeyPageUp &&
      code != kListKeyPageDown && code != kListKeyUp && code != kListKeyDown)
    return code == kListKeyLeft || code == kListKeyRight;
  const int32_t n = rowCount;
  // Taken before the bracket opens: the cases below decide by the selection as it was when the key
  // arrived.
  const int32_t count = runs.Count(), first = runs.First(), last = runs.Last();
  const int32_t page = std::max(RowsPerPage(), int32_t(1));
  const bool shift = (modifiers & kModShift) != 0;
  const int32_t oldFocus = focusRow;
  ChangeOpen();
  switch (code) {
    case kListKeyHome:
      TopRowApply(0);
      ListSelectionClear();
      if (n > 0) {
        runs.Set(0, 1);
        if (!repaintSuppression) ListRowInvalidate(0);
      }
      focusRow = 0;
      break;
    case kListKeyEnd:
      TopRowApply(TopRowLimit());
      ListSelectRow(n - 1, false);
      focusRow = std::max(n - 1, int32_t(0));
      break;
    case kListKeyPageUp: {
      const int32_t t = topRow;
      // The first press goes to the top of the page, the next one turns it. With 10 rows a page,
      // top 20 and focus 25, the focus goes to 20, then to 20 - 10 + 1 = 11, where the old top row
      // is the last one shown.
      if (focusRow > t) {
        ListSelectRow(t, false);
        focusRow = t;
        break;
      }
      int32_t to = std::max(t - page + 1, int32_t(0));
      // One row per page still has to move.
      if (to >= focusRow && focusRow > 0) to = focusRow - 1;
      TopRowApply(to);
      ListSelectRow(to, true);
      focusRow = to;
      break;
    }
    case kListKeyPageDown: {
      const int32_t t = topRow, b = t + page - 1;
      // The mirror of page up: from top 20 and focus 25 the focus goes to 29, then to 29 - 1 + 10
      // = 38 with 29 as the new top row.
      if (focusRow < b) {
        ListSelectRow(std::min(b, n - 1), false);
        focusRow = std::max(std::min(b, n - 1), int32_t(0));
        break;
      }
      const int32_t bottom = std::min(b, n - 1);
      int32_t to = std::min(bottom - 1 + page, n - 1);
      // At one row a page the sum above gives the same row again, so the focus is pushed on by
      // one.
      if (to <= focusRow && focusRow < n - 1) to = focusRow + 1;
      TopRowApply(bottom);
      ListSelectRow(to, true);
      focusRow = std::max(to, int32_t(0));
      break;
    }
    case kListKeyUp:
      if (MultiRow() && shift) {
        if (count > 0 && first > 0) {
          ListScrollRowIntoView(first - 1);
          // The new row touches the selection's edge, so a range mode extends its range instead of
          // starting over.
          ListRowSelectSet(first - 1, true);
          focusRow = first - 1;
        }
      } else if (count > 1) {
        // Several selected rows first collapse to the one nearest the direction of travel: the
        // first for Up, the last for Down.
        ListSelectRow(first, true);
        focusRow = first;
      } else if (count == 1) {
        if (first > 0) {
          ListSelectRow(first - 1, true);
          focusRow = first - 1;
        }
      } else if (n > 0) {
        ListSelectRow(0, true);
        focusRow = 0;
      } else {
        focusRow = 0;
      }
      break;
    case kListKeyDown:
      if (MultiRow() && shift) {
        if (count > 0 && last + 1 < n) {
          ListScrollRowIntoView(last + 1);
          ListRowSelectSet(last + 1, true);
          focusRow = last + 1;
        }
      } else if (count > 1) {
        ListSelectRow(last, true);
        focusRow = last;
      } else if (count == 1) {
        if (last + 1 < n) {
          ListSelectRow(last + 1, true);
          focusRow = last + 1;
        }
      } else if (n > 0) {
        // With nothing selected, Down starts at the first row, just as Up does.
        ListSelectRow(0, true);
        focusRow = 0;
      } else {
        focusRow = 0;
      }
      break;
  }
  anchorRow = focusRow;
  // A shifted key keeps the old pivot, so a later shift press still measures its range from there.
  if (!shift) shiftAnchor = focusRow;
  if (hasFocus && oldFocus != focusRow) {
    ListRowInvalidate(oldFocus);
    ListRowInvalidate(focusRow);
  }
  ChangeClose();
  return true;
}

bool SelectableRowList::ListWheel(int32_t horizontalAmount, int32_t rows) noexcept {
  // Sideways movement needs a visible horizontal bar but works in a disabled list too; vertical
  // movement needs the list enabled.
  if (horizontalAmount != 0 && horizontal.Shown()) {
    ListHorizontalScrollTo(horizontalOffset + horizontalAmount);
  } else if (enabled) {
    TopRowApply(topRow + rows);
  }
  return true;
}

// ---- Focus ----------------------------------------------------------------------------

void SelectableRowList::ListFocusGained() noexcept {
  hasFocus = 1;
  ListFocusRectDraw();
}

void SelectableRowList::ListFocusLost() noexcept {
  // Called while hasFocus is still set, as it is in ListFocusGained, so the flag must not be
  // cleared earlier.
  ListFocusRectDraw();
  hasFocus = 0;
  // A press whose release went elsewhere ends here.
  ListPressAbandon();
}
