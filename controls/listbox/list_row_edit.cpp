/*
 * Inserts rows into the multi-column list, removes them, and runs drags that begin on a row. A
 * removal is announced before the store changes, and the announcement runs handlers, so the code
 * looks the record up again afterwards; g_removals lets nested removals recognise a record already
 * on its way out. A row drag goes from ListRowPressDrag to ListRowDrag, which records the selected
 * indexes in draggedRows. DragOverPeer then keeps dropRow and dropDepth current, and DropPeer
 * turns them into a listener call or, in a flat list, a reorder. The entry points at the end
 * resolve a list object to its peer and forward to it.
 */
#include "controls/listbox/list_row_edit.h"

#include <algorithm>
#include <cstring>

#include "controls/listbox/list_box.h"
#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_core.h"
#include "files/system/mouse_cursor.h"
#include "graphics/context/drawing_context.h"
#include "shell/drag/drag_package.h"

namespace {

// DragDetect runs its own message wait until the mouse leaves the drag rectangle or the button is
// released, so ListRowDrag takes its starting point before the call. Without a window the answer
// is no drag.
bool PlatformDragStartTest(HWND window, POINT start) { return window && DragDetect(window, start); }

// The text is put on the package even when the answer is false, because a reordering list starts
// its drag regardless of that answer.
bool DefaultRowDrag(MultiColumnListControl* list, RuntimeObject* package, int32_t row) {
  if (ListCellNode* cell = list->ListRowFirstCell(row); cell && cell->text)
    DragTextSet(package, 0, cell->text);
  return list->dragRows != 0;
}

ListDragStartTest g_dragStartTest = &PlatformDragStartTest;
ListRowDragOperation g_rowDrag = &DefaultRowDrag;

// The records whose removal is running, innermost last. Plain: UI thread.
struct RemovalStack {
  // Borrowed pointers, compared by address and never followed here.
  ListRow** items = nullptr;
  int32_t count = 0, capacity = 0;

  bool Has(const ListRow* row) const {
    for (int32_t i = count; i-- > 0;)
      if (items[i] == row) return true;
    return false;
  }
  // Capacity goes 8, 16, 32 and so on. When growing fails the fields are left as they were and the
  // caller gets false, on which ListRowRemoveAt leaves the row in the list.
  bool Push(ListRow* row) {
    if (count == capacity) {
      const int32_t want = capacity ? capacity * 2 : 8;
      void* grown = RtRealloc(items, size_t(want) * sizeof(ListRow*));
      if (!grown) return false;
      items = static_cast<ListRow**>(grown);
      capacity = want;
    }
    items[count++] = row;
    return true;
  }
  void Pop(ListRow* row) {
    // Removals nest, so the one that ends must be the innermost. Anything else is reported and
    // nothing is popped.
    if (count == 0 || items[count - 1] != row) {
      RT_CHECK_FAILED("the row removal stack is out of step");
      return;
    }
    if (--count == 0) {
      // Nothing is being removed: the storage goes, so a leak check
      // between removals sees none of it.
      RtFree(items);
      items = nullptr;
      capacity = 0;
    }
  }
};
RemovalStack g_removals;

}  // namespace

ListDragStartTest ListDragStartTestSet(ListDragStartTest test) noexcept {
  ListDragStartTest old = g_dragStartTest;
  // Null puts the default back, so the pointer is never null and ListRowDrag calls it without a
  // check. ListRowDragOperationSet does the same.
  g_dragStartTest = test ? test : &PlatformDragStartTest;
  return old;
}

ListRowDragOperation ListRowDragOperationSet(ListRowDragOperation operation) noexcept {
  ListRowDragOperation old = g_rowDrag;
  g_rowDrag = operation ? operation : &DefaultRowDrag;
  return old;
}

bool ListRowRemovalRunning(const ListRow* row) noexcept { return row && g_removals.Has(row); }

// ---- Insertion and removal -------------------------------------------------------------

int32_t MultiColumnListControl::ListRowInsertAt(int32_t index, StringRecord* text, int16_t depth,
                                                int16_t folderState) noexcept {
  if (RowsUnavailable() || closed || comparing_) return -1;
  // The place is decided now, against the rows as they are.
  const int32_t count = rows.Count();
  // Index -1 appends. While a row is being expanded that means the end of its subtree, one level
  // deeper, whatever depth was passed: with row 2 at depth 1 expanding and its subtree ending
  // before row 5, the new row goes to index 5 with depth 2.
  if (index == -1) {
    index = count;
    if (expandingCount > 0 && rows.Get(expandingRow)) {
      index = ListSubtreeEnd(expandingRow);
      depth = int16_t(rows.Get(expandingRow)->depth + 1);
    }
  }
  if (index < 0 || index > count) return -1;
  ListRow* made = ListRow::Make(text);
  if (!made) return -1;
  made->depth = depth < 0 ? 0 : depth;
  made->folderState = folderState < 0 ? -1 : folderState > 0 ? 1 : 0;
  // The store owns the record only once Insert succeeds; until then it is deleted here.
  if (!rows.Insert(index, made)) {
    delete made;
    return -1;
  }
  // expandingRow is an index and must follow its record: with 4 expanding, an insertion at 4 or
  // above it makes it 5, while a child added below leaves it alone.
  if (expandingCount > 0 && expandingRow >= index) ++expandingRow;
  ListRowInserted(index);
  return index;
}

// Called while the rows are still in the store; the callers take them out afterwards, so the
// indexes passed on still match the rows.
void MultiColumnListControl::ListRowsRemoving(int32_t first, int32_t count) noexcept {
  // An edit of a row that goes is dropped, another one committed
  // (list_editor.cpp).
  ListEditRowsRemoving(first, count);
  if (editRow >= first && editRow < first + count) editRow = editColumn = -1;
  ListRowsRemoved(first, count);
}

bool MultiColumnListControl::ListRowRemoveAt(int32_t row) noexcept {
  if (RowsUnavailable() || closed) return false;
  ListRow* record = rows.Get(row);
  if (!record) return false;
  // Re-entry for the same row, a sort comparing rows, or no room to note
  // the removal: the row stays.
  if (comparing_ || g_removals.Has(record) || !g_removals.Push(record)) return true;
  EventBegin();
  ListRowsRemoving(row, 1);
  // The handlers may have moved the record, or emptied the list (which
  // spares a record on the stack): it is found again, or already out.
  int32_t at = rows.Get(row) == record ? row : -1;
  for (int32_t i = 0; at < 0 && i < rows.Count(); ++i)
    if (rows.Get(i) == record) at = i;
  // When the record is no longer in the store, a handler emptied the list and left the record to
  // this call, which still deletes it below. Otherwise expandingRow follows its row: 6 becomes 5
  // when row 2 goes, and -1 when it is row 6 itself that goes.
  if (at >= 0) {
    rows.Take(at);
    if (expandingCount > 0 && expandingRow >= at)
      expandingRow = expandingRow == at ? -1 : expandingRow - 1;
  }
  // Read from the store, not counted down, so that rows the handlers added or removed are
  // included.
  if (!closed) rowCount = rows.Count();
  delete record;
  g_removals.Pop(record);
  EventEnd();
  return true;
}

void MultiColumnListControl::ListRowsDestroy() noexcept {
  int32_t n = 0;
  // The store is empty before the first destructor runs, so code reached from one finds no
  // half-destroyed rows. Records on the removal stack are left for the ListRowRemoveAt that is
  // working on them.
  ListRow** all = rows.TakeAll(&n);
  for (int32_t i = n; i-- > 0;)
    if (!g_removals.Has(all[i])) delete all[i];
  RtFree(all);
}

void MultiColumnListControl::ListRowsRemoveAllRows() noexcept {
  if (RowsUnavailable() || closed || comparing_) return;
  const int32_t n = rows.Count();
  if (n == 0) return;
  EventBegin();
  ListRowsRemoving(0, n);
  // The handlers ran: what the list holds now is what goes.
  if (!closed && !RowsUnavailable()) {
    ListRowsDestroy();
    // Whatever rowCount still counts once the store is empty, such as rows a handler added, is
    // reported as removed too.
    if (rowCount > 0) ListRowsRemoved(0, rowCount);
    rowCount = 0;
    expandingRow = -1;
  }
  EventEnd();
}

// The picture is borrowed from the cell; ListBoxRowPictureGet adds the caller's reference.
RuntimeObject* MultiColumnListControl::ListRowPictureGet(int32_t row) noexcept {
  ListCellNode* cell = ListRowFirstCell(row);
  return cell ? cell->tag : nullptr;
}

void MultiColumnListControl::ListRowPictureSet(int32_t row, RuntimeObject* picture) noexcept {
  ListCellNode* cell = ListRowFirstCell(row);
  if (!cell || cell->tag == picture) return;
  // The new picture is retained and stored before the old one is released, so code run by that
  // release already sees the new one in the cell.
  ObjectRetain(picture);
  RuntimeObject* old = cell->tag;
  cell->tag = picture;
  ObjectRelease(old);
  ListCellsInvalidate(row, 0);
}

// ---- Row drags ------------------------------------------------------------------------

bool MultiColumnListControl::ListRowPressDrag(int32_t row) noexcept {
  if (closed) return false;
  EventBegin();
  // No row has the focus while the drag runs. It comes back below only when no drag took place and
  // the row is still selected.
  focusRow = -1;
  // The row is selected without a bracket of its own: the change is told
  // once, after the drag, and only when there was one.
  const bool selectedNow = !runs.Contains(row);
  if (selectedNow) {
    // The raised nesting count keeps ListSelectRow from opening a bracket itself. The test before
    // the decrement keeps the count from going negative if it was reset meanwhile.
    ++changeNesting;
    ListSelectRow(row, true);
    if (changeNesting > 0) --changeNesting;
  }
  const bool dragged = ListRowDrag(row);
  if (!closed) {
    if (dragged) {
      if (selectedNow && selectionListener) selectionListener->SelectionChangeEnd(this);
    } else if (runs.Contains(row)) {
      focusRow = row;
    }
    ActivePeerStateReset();
  }
  EventEnd();
  return dragged;
}

// True means that the pointer moved far enough, even if the operation then refused the drag or the
// list was closed. False means that nothing was started.
bool MultiColumnListControl::ListRowDrag(int32_t row) noexcept {
  if (closed || !ListRowGet(row)) return false;
  POINT p0{};
  GetCursorPos(&p0);
  if (!g_dragStartTest(Handle(), p0)) return false;
  EventBegin();
  const bool own = reorderRows != 0;
  ownRowsDrag = own ? 1 : 0;
  if (own) {
    // Every drop row DragOverPeer works out is 0 or more, so -1 makes its first call count as a
    // change and set dropAllowed.
    dropRow = -1;
    // The runs are in ascending order and never overlap: so are the rows.
    const int32_t n = runs.Count();
    // Runs of 2 rows from 2 and 1 row from 7 give 2, 3, 7. If memory is short the count stays 0
    // and DraggedRowsReorder has nothing to move.
    draggedRows = n > 0 ? static_cast<int32_t*>(RtAlloc(size_t(n) * sizeof(int32_t))) : nullptr;
    draggedCount = 0;
    if (draggedRows)
      for (int32_t r = 0; r < runs.RunCount(); ++r)
        for (int32_t i = 0; i < runs.Run(r).count; ++i)
          draggedRows[draggedCount++] = runs.Run(r).first + i;
  }
  // The list's own window: the bounds walk out through the windows it is
  // embedded in from there.
  const UserControlData* data = UserControlOf(control);
  RuntimeObject* window = data ? data->window : nullptr;
  RuntimeObject* package = nullptr;
  ShortRect visible{};
  // The drag outline is the row's visible rectangle shifted by how far the pointer moved during
  // the start test: a left edge of 10 becomes 14 when the pointer went from 100 to 104. With no
  // such package, an empty-bounds one is made below.
  if (dragRows && ListRowRect(row, nullptr, &visible)) {
    POINT p1{};
    GetCursorPos(&p1);
    package = DragPackageForControl(window, visible.left + p1.x - p0.x, visible.top + p1.y - p0.y,
                                    visible.right - visible.left, visible.bottom - visible.top);
  }
  if (!package) {
    package = ClassRefNewInstance(DragPackageClassRef());
    if (!package) RT_CHECK_FAILED("no drag package class");
    else DragPackageSetBounds(package, window, 0, 0, 0, 0, nullptr);
  }
  if (DragPackageData* d = DragPackageOf(package)) {
    d->listReorder = reorderRows;
    const bool ok = g_rowDrag(this, package, row);
    // A reordering list drags even when the operation refuses, then with the plain arrow as
    // cursor. The package takes over the new cursor's reference, so the object it held before is
    // released first.
    if (!ok && reorderRows) {
      RuntimeObject* arrow = MouseCursorObjectNew(LoadCursorW(nullptr, IDC_ARROW), false);
      if (!arrow) RT_CHECK_FAILED("no mouse cursor class");
      ObjectRelease(d->owned);
      d->owned = arrow;
    }
    // The operation may have closed the list, hence the test. DropPeer and DragOverPeer read
    // draggedRows during this call, so the array is freed only after it.
    if ((ok || reorderRows) && !closed) DragPackageStart(package);
  }
  RtFree(draggedRows);
  draggedRows = nullptr;
  draggedCount = 0;
  ownRowsDrag = 0;
  ObjectRelease(package);
  if (!closed) {
    ListCellsInvalidate(-1, -1);
    moved = 1;  // the release of this press is no double click
  }
  EventEnd();
  return true;
}

// The nearest row above the drop line that is shallower than dropDepth becomes the parent; -1 is
// the top level. With depths 0, 1, 1, 0 and dropRow 3, a dropDepth of 2 gives row 2 and a
// dropDepth of 1 gives row 0. The minimum covers rows removed since dropRow was set.
int32_t MultiColumnListControl::ListDropParent() noexcept {
  for (int32_t i = std::min(dropRow, rows.Count()) - 1; i >= 0; --i)
    if (rows.Get(i)->depth < dropDepth) return i;
  return -1;
}

bool MultiColumnListControl::ListDropAllowed() noexcept {
  const int32_t count = rows.Count();
  // Dropping after the last row is allowed: with 5 rows, dropRow 5 passes and 6 does not.
  if (dropRow - 1 >= count) return false;
  const int32_t parent = ListDropParent();
  for (int32_t i = 0; i < draggedCount; ++i) {
    const int32_t k = draggedRows[i];
    if (k == parent || k < 0 || k >= count) return false;
    // Into its own subtree.
    if (parent > k && parent < ListSubtreeEnd(k)) return false;
  }
  return true;
}

bool MultiColumnListControl::DragTakes(int32_t x, int32_t y, RuntimeObject* package) noexcept {
  return (ownRowsDrag && !closed) || SelectableRowList::DragTakes(x, y, package);
}

bool MultiColumnListControl::DragOverPeer(int32_t x, int32_t y, RuntimeObject* package,
                                          bool* accepted) noexcept {
  if (ownRowsDrag && !closed) {
    // Near the top or bottom edge the list scrolls by one row per call. The zones are the header
    // and the horizontal bar, or 5 pixels where these are not shown.
    const int32_t topMargin = headerShown ? ListHeaderHeight() : 5;
    const int32_t bottomMargin =
        horizontal.Shown() && HorizontalBarHeight() > 0 ? HorizontalBarHeight() : 5;
    if (vertical.Shown()) {
      const int32_t v = topRow;
      if (y < topMargin && v > 0)
        ListFirstVisibleRowSet(v - 1);
      else if (y >= bounds.bottom - bounds.top - bottomMargin && v < vertical.Maximum())
        ListFirstVisibleRowSet(v + 1);
    }
    // Away from any row the drop goes after the last one. Over a row the upper half means before
    // it and the lower half after it: in a 16 pixel row 3, yr 7 gives 3 and yr 8 gives 4.
    int32_t hit = -1, xr = x, yr = 0, d = rows.Count();
    if (ListHitTest(x + bounds.left, y + bounds.top, &hit, &xr, &yr))
      d = yr >= ListRowHeight() / 2 ? hit + 1 : hit;
    else
      xr = x;
    ListRow* above = rows.Get(d - 1);
    // The gap limits the depth: at most u, the depth of the row above, plus one if that is a
    // folder; at least l, the depth of the row below, or 0 at the end.
    const int32_t u = d == 0 || !above ? 0 : above->depth + (above->folderState != -1 ? 1 : 0);
    const int32_t l = d < rows.Count() ? rows.Get(d)->depth : 0;
    int32_t depth = l;
    if (l < u) {
      ShortRect area;
      ListRowsArea(&area);
      const int32_t c0 = columns[0].left - area.left;
      const auto start = [&](int32_t k) { return hierarchical ? c0 + k * 12 + 20 : c0 + 4; };
      // The pointer's x picks the level whose indentation is nearest. With c0 0, l 0 and u 2, the
      // step is 12: xr 35 gives (6 - 20 + 35) / 12 = 1, and xr 50 gives 3, clamped to 2. In a flat
      // list all levels start at the same x, so the step is 0 and the depth stays l.
      const int32_t step = (start(u) - start(l)) / (u - l);
      if (step != 0) depth = std::clamp((step / 2 - start(l) + xr) / step + l, l, u);
    }
    if (d != dropRow || depth != dropDepth) {
      dropRow = d;
      dropDepth = depth;
      // The drop line is painted from the drop row and depth, grey where
      // the rows may not land.
      dropAllowed = ListDropAllowed() ? 1 : 0;
      Redraw(false);
    }
  }
  return SelectableRowList::DragOverPeer(x, y, package, accepted);
}

void MultiColumnListControl::DragExitPeer(RuntimeObject* package) noexcept {
  if (ownRowsDrag && !closed) Redraw(true);  // the drop line goes
  SelectableRowList::DragExitPeer(package);
}

void MultiColumnListControl::DropPeer(int32_t x, int32_t y, int32_t action,
                                      RuntimeObject* package) noexcept {
  if (closed) return;
  EventBegin();
  bool go = true;
  if (selectionListener && ownRowsDrag) {
    if (!ListDropAllowed()) {
      go = false;  // neither a reorder nor the sink's drop
    } else {
      // Cleared before the listener runs, so drag calls reached from it no longer count as the
      // list's own. The drop row and parent are copied for the same reason: the handler may change
      // the list.
      ownRowsDrag = 0;
      const int32_t d = dropRow, parent = ListDropParent();
      int32_t below = 0, aboveParent = 0;
      for (int32_t i = 0; i < draggedCount; ++i) {
        below += draggedRows[i] < d;
        aboveParent += draggedRows[i] < parent;
      }
      // The listener gets positions as they are once the dragged rows are taken out. Dragging 1, 2
      // and 6 to drop row 5 under parent 4 reports row 3 and parent 2.
      const int32_t parentAfter = parent < 0 ? -1 : parent - aboveParent;
      EventBegin();
      const bool handled = selectionListener->SelectionRowsDropped(this, d - below, parentAfter);
      if (EventEnd()) go = false;
      // The list moves rows itself only when it is flat and the listener did not handle the drop.
      // It passes d unreduced, as DraggedRowsReorder does its own subtraction.
      if (go && !handled && !hierarchical && d >= 0) DraggedRowsReorder(d);
    }
  }
  if (go && !closed) SelectableRowList::DropPeer(x, y, action, package);
  EventEnd();
}

void MultiColumnListControl::DraggedRowsReorder(int32_t target) noexcept {
  const int32_t n = rows.Count(), m = draggedCount;
  if (m == 0 || comparing_) return;
  // The rows-dropped handler ran since the indexes were taken: any index
  // that no longer fits, or an order that is no longer strictly rising,
  // leaves the rows as they are.
  for (int32_t i = 0; i < m; ++i)
    if (draggedRows[i] < 0 || draggedRows[i] >= n || (i > 0 && draggedRows[i] <= draggedRows[i - 1]))
      return;
  if (target > n) return;
  // Allocated before any row moves, so a failure leaves the order untouched.
  ListRow** carried = static_cast<ListRow**>(RtAlloc(size_t(m) * sizeof(ListRow*)));
  if (!carried) return;
  ListRow** all = rows.Items();
  int32_t below = 0, w = 0, next = 0;
  // Kept rows close up to the front while dragged ones are set aside, and the tail then opens a
  // gap for them. With A to F, dragging 1 and 4 to target 3: B and E are carried, A C D F remain,
  // t is 3 - 1 = 2, and the result is A C B E D F.
  for (int32_t i = 0; i < n; ++i) {
    if (next < m && draggedRows[next] == i) {
      carried[next++] = all[i];
      below += i < target;
    } else {
      all[w++] = all[i];
    }
  }
  const int32_t t = target - below;
  std::memmove(all + t + m, all + t, size_t(n - m - t) * sizeof(ListRow*));
  std::memcpy(all + t, carried, size_t(m) * sizeof(ListRow*));
  RtFree(carried);
  // One bracket for the whole move: the handlers see the rows in place.
  ChangeOpen();
  // The selection is held as row indexes, which now point at other rows. The moved rows lie
  // together, so one range selects them again.
  ListSelectionClear();
  ListSelectRange(t, t + m - 1);
  focusRow = t;
  ListCellsInvalidate(-1, -1);
  ChangeClose();
}

// ---- Entry points ---------------------------------------------------------------------

namespace {

// Null when the object is no list box or has no peer; the entry points then do nothing or return
// null.
MultiColumnListControl* OpenPeer(RuntimeObject* list) {
  ListBoxData* d = ListBoxOf(list);
  return d ? static_cast<MultiColumnListControl*>(d->base.peer) : nullptr;
}

}  // namespace

RT_ENTRY void ListBoxFolderAdd(RuntimeObject* list, StringRecordRef text) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  if (!p) return;
  p->EventBegin();
  // Adds a collapsed folder at the end, or below the row being expanded, since index -1 goes
  // there.
  p->ListRowInsertAt(-1, text, 0, 0);
  p->EventEnd();
}

RT_ENTRY RuntimeObject* ListBoxRowPictureGet(RuntimeObject* list, int32_t row) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  RuntimeObject* picture = p ? p->ListRowPictureGet(row) : nullptr;
  ObjectRetain(picture);
  return picture;
}

RT_ENTRY void ListBoxRowPictureSet(RuntimeObject* list, int32_t row, RuntimeObject* picture) noexcept {
  if (MultiColumnListControl* p = OpenPeer(list)) p->ListRowPictureSet(row, picture);
}
