// Sorting the list's rows and its folders.
//
// A sort keeps all of its state in one pass object on the stack: a compare
// handler that sorts another list runs a pass of its own and touches
// nothing of this one. What a handler may not do is change the rows of the
// list being compared: insertions, removals, expanding, collapsing,
// reordering and a second sort of the same list are refused while the
// pass compares, so the block indexes stay valid; a handler that closes
// the list stops the pass.
//
// Each level is sorted as an array of blocks {head row, length} and the
// rows are rebuilt once per level that moved, so blocks of different
// lengths cost one copy of their rows, not a shift per exchange.
#include <algorithm>
#include <cstring>

#include "controls/listbox/list_box.h"
#include "controls/listbox/list_sort.h"
#include "controls/pattern/control_names.h"
#include "core/objects/object_hold.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"

namespace {

using CompareHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, int32_t, int32_t*);
using OneWordHandler = int32_t (*)(RuntimeObject*, int32_t);
using TwoWordHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

// The triangle takes the first 20 pixels of a folder row's indentation.
constexpr int32_t kLevelIndent = 12, kDisclosureWidth = 20;

}  // namespace

bool MultiColumnListControl::RaiseWords(int index, int argc, int32_t a, int32_t b,
                                        bool* gone) noexcept {
  *gone = false;
  void* h = handlers_[index];
  RuntimeObject* owner = control;
  if (!h || !owner || closed) return false;
  ObjectHold hold(owner);
  EventBegin();
  const int32_t r = argc == 1 ? reinterpret_cast<OneWordHandler>(h)(owner, a)
                              : reinterpret_cast<TwoWordHandler>(h)(owner, a, b);
  *gone = EventEnd();
  return (r & 0xFF) != 0;
}

// ---- The sort pass --------------------------------------------------------------------

namespace {

struct SortPass {
  MultiColumnListControl* list;
  RuntimeObject* owner;
  CompareHandler handler;
  int32_t column, direction;
  ListRow** rows;            // the list's array: fixed while the pass compares
  ListSortBlock* blocks;     // one per row: every level's blocks, as a stack
  ListSortBlock* buffer;     // the merge buffer, or null (merged in place)
  ListRow** scratch;         // one level's rows in their new order
  bool stopped;

  int operator()(const ListSortBlock& x, const ListSortBlock& y) noexcept {
    if (stopped) return 0;
    if (handler) {
      int32_t r = 0;
      ObjectHold hold(owner);
      list->EventBegin();
      const bool handled = (handler(owner, x.head, y.head, column, &r) & 0xFF) != 0;
      if (list->EventEnd() || list->closed) {
        stopped = true;  // the rows went with the list
        return 0;
      }
      if (handled) return direction == 1 ? r : -Sign(r);
    }
    const ListCellNode* a = rows[x.head]->Cell(column);
    const ListCellNode* b = rows[y.head]->Cell(column);
    StringRecord* ta = a ? a->text : nullptr;
    StringRecord* tb = b ? b->text : nullptr;
    // Empty cells first: the order of the run time's array sort.
    int32_t order;
    if (ta == tb) order = 0;
    else if (!ta) order = -1;
    else if (!tb) order = 1;
    else order = Sign(StringCompare(&ta, &tb));
    return direction == 1 ? order : -order;
  }

  // One level being cut into blocks: rows s..s+n-1 at depth d, its blocks
  // from `top` (k so far), the next row i.
  struct Level {
    int32_t s, n, top, k, i;
    int16_t d;
  };

  // Sorts every level, children before their parents' level: a child
  // level's head stays where it is, so the parent's compares still find
  // every head at its index. Levels nest only deeper, so `levels` needs
  // one entry per depth between the shallowest and the deepest row.
  void Sort(Level* levels) noexcept {
    const int32_t n = list->rows.Count();
    int32_t open = 0;
    levels[open++] = {0, n, 0, 0, 0, rows[0]->depth};
    while (open > 0 && !stopped) {
      Level& l = levels[open - 1];
      if (l.i < l.s + l.n) {
        int32_t j = l.i + 1;
        while (j < l.s + l.n && rows[j]->depth > l.d) ++j;
        blocks[l.top + l.k++] = {l.i, j - l.i};
        const int32_t first = l.i + 1, count = j - l.i - 1;
        l.i = j;
        if (count > 0) levels[open++] = {first, count, l.top + l.k, 0, first, rows[first]->depth};
        continue;
      }
      SortLevel(l);
      --open;
    }
  }

  void SortLevel(const Level& l) noexcept {
    if (l.k < 2) return;
    ListSortBlock* level = blocks + l.top;
    ListStableSort(level, l.k, buffer, *this);
    if (stopped) return;
    bool moved = false;
    for (int32_t i = 1; i < l.k && !moved; ++i) moved = level[i].head < level[i - 1].head;
    if (!moved) return;
    int32_t out = 0;
    for (int32_t i = 0; i < l.k; ++i) {
      std::memcpy(scratch + out, rows + level[i].head, size_t(level[i].length) * sizeof(ListRow*));
      out += level[i].length;
    }
    std::memcpy(rows + l.s, scratch, size_t(l.n) * sizeof(ListRow*));
  }
};

}  // namespace

void MultiColumnListControl::SortRows(int32_t column, int32_t direction) noexcept {
  const int32_t n = rows.Count();
  if (n < 2) return;
  SortPass pass{};
  pass.list = this;
  pass.owner = control;
  pass.handler = reinterpret_cast<CompareHandler>(handlers_[kListEventRowCompare]);
  if (!pass.owner) pass.handler = nullptr;
  pass.column = column;
  pass.direction = direction;
  pass.rows = rows.Items();
  // Without the block and row arrays nothing moves; without the merge
  // buffer the sort merges in place.
  int16_t shallowest = pass.rows[0]->depth, deepest = shallowest;
  for (int32_t i = 1; i < n; ++i) {
    shallowest = std::min(shallowest, pass.rows[i]->depth);
    deepest = std::max(deepest, pass.rows[i]->depth);
  }
  const int32_t nesting = std::min(n, deepest - shallowest + 2);
  auto* levels = static_cast<SortPass::Level*>(RtAlloc(size_t(nesting) * sizeof(SortPass::Level)));
  pass.blocks = static_cast<ListSortBlock*>(RtAlloc(size_t(n) * sizeof(ListSortBlock)));
  pass.scratch = static_cast<ListRow**>(RtAlloc(size_t(n) * sizeof(ListRow*)));
  if (levels && pass.blocks && pass.scratch) {
    pass.buffer = static_cast<ListSortBlock*>(RtAlloc(size_t(n / 2 + 1) * sizeof(ListSortBlock)));
    comparing_ = 1;
    pass.Sort(levels);
    comparing_ = 0;
  }
  RtFree(levels);
  RtFree(pass.buffer);
  RtFree(pass.scratch);
  RtFree(pass.blocks);
}

void MultiColumnListControl::SelectionFromMarks(SelectionRuns* fresh) noexcept {
  const int32_t n = rows.Count();
  ListRow** all = rows.Items();
  const bool oneRange = selectionMode != 0 && selectionMode != 1;
  // `fresh` has room for every run the marks can make: no Add fails.
  fresh->Clear();
  for (int32_t i = 0; i < n;) {
    if (!all[i]->sortMark) {
      ++i;
      continue;
    }
    const int32_t first = i;
    while (i < n && all[i]->sortMark) all[i++]->sortMark = 0;
    if (!(oneRange && fresh->RunCount() > 0)) fresh->Add(first, i - first);
  }
  // A sort that moved no selected row reports no change.
  bool same = fresh->RunCount() == runs.RunCount();
  for (int32_t r = 0; same && r < fresh->RunCount(); ++r)
    same = fresh->Run(r).first == runs.Run(r).first && fresh->Run(r).count == runs.Run(r).count;
  if (same) return;
  ChangeOpen();
  runs.Swap(*fresh);
  ChangeClose();
}

void MultiColumnListControl::ListSortByColumn(int32_t column) noexcept {
  if (column < 0 || column >= kListColumnSlots || closed) return;
  if (sortDirections[column] == 0 || RowsUnavailable()) {
    ListColumnChanged(column);
    return;
  }
  if (sorting_) return;  // from one of this list's own handlers
  // Room for the selection afterwards, taken first: short of memory, the
  // rows stay as they are.
  const int32_t selected = runs.Count();
  const int32_t mostRuns = std::min(selected, rows.Count() - selected + 1);
  SelectionRuns fresh;
  for (int32_t i = 0; i < mostRuns; ++i)
    if (!fresh.Add(2 * i, 1)) return;
  EventBegin();
  sorting_ = 1;
  sortedColumn = column;
  // The selected records carry a mark through the sort event and the sort:
  // a handler may remove rows, and a record made meanwhile has none.
  const bool hadSelection = selected > 0;
  if (hadSelection)
    for (int32_t r = 0; r < runs.RunCount(); ++r)
      for (int32_t i = 0; i < runs.Run(r).count; ++i)
        if (ListRow* row = rows.Get(runs.Run(r).first + i)) row->sortMark = 1;
  bool handled = false, gone = false;
  if (rows.Count() > 0) handled = RaiseWords(kListEventSort, 1, column, 0, &gone);
  if (!gone && !handled && sortDirections[column] != 0 && !RowsUnavailable())
    SortRows(column, sortDirections[column]);
  if (!closed) {
    if (hadSelection) SelectionFromMarks(&fresh);
    ListCellsInvalidate(-1, -1);
  }
  sorting_ = 0;
  EventEnd();
}

void MultiColumnListControl::ListHeadingPress(int32_t column) noexcept {
  if (closed) return;
  EventBegin();
  bool gone = false;
  const bool handled = RaiseWords(kListEventHeadingPress, 1, column, 0, &gone);
  if (!gone && !handled) ListHeadingSortToggle(column);
  EventEnd();
}

// ---- Folders --------------------------------------------------------------------------

bool MultiColumnListControl::ListRowExpandedQuery(int32_t row) noexcept {
  ListRow* r = ListRowGet(row);
  return r && r->folderState == 1;
}

int16_t MultiColumnListControl::ListRowDepth(int32_t row) noexcept {
  ListRow* r = ListRowGet(row);
  return r ? r->depth : 0;
}

int32_t MultiColumnListControl::ListSubtreeEnd(int32_t row) noexcept {
  ListRow* r = ListRowGet(row);
  const int32_t n = rows.Count();
  if (!r) return n;
  int32_t end = row + 1;
  while (end < n && rows.Get(end)->depth > r->depth) ++end;
  return end;
}

bool MultiColumnListControl::ListRowExpand(int32_t row) noexcept {
  ListRow* r = ListRowGet(row);
  if (!r || r->folderState != 0 || comparing_ || closed) return false;
  r->folderState = 1;
  EventBegin();
  const int32_t savedRow = expandingRow;
  expandingRow = row;
  ++expandingCount;
  bool gone = false;
  RaiseWords(kListEventRowExpand, 1, row, 0, &gone);
  --expandingCount;
  const int32_t now = expandingRow;
  expandingRow = savedRow;
  if (!gone && now >= 0) ListRowsChanged(now);
  EventEnd();
  return true;
}

bool MultiColumnListControl::ListRowCollapse(int32_t row) noexcept {
  ListRow* r = ListRowGet(row);
  if (!r || r->folderState != 1 || comparing_ || closed) return false;
  EventBegin();
  bool gone = false;
  RaiseWords(kListEventRowCollapse, 1, row, 0, &gone);
  if (!gone) {
    // The handler may have moved the folder or removed it.
    int32_t at = rows.Get(row) == r ? row : -1;
    for (int32_t i = 0; at < 0 && i < rows.Count(); ++i)
      if (rows.Get(i) == r) at = i;
    if (at < 0) {
      ListCellsInvalidate(-1, -1);
    } else if (r->folderState == 1) {
      r->folderState = 0;
      ListRowRemoveDescendants(at);
      if (!closed) ListRowsChanged(at);
    }
  }
  EventEnd();
  return true;
}

void MultiColumnListControl::ListRowRemoveDescendants(int32_t row) noexcept {
  if (!hierarchical || !ListRowGet(row) || comparing_) return;
  const int32_t count = ListSubtreeEnd(row) - row - 1;
  if (count <= 0) return;
  ListRow** taken = static_cast<ListRow**>(RtAlloc(size_t(count) * sizeof(ListRow*)));
  if (!taken) {
    // No room to take the block at once: row by row from its end, which
    // moves only the rows behind the block.
    for (int32_t i = row + count; i > row && !closed; --i) ListRowRemoveAt(i);
    return;
  }
  EventBegin();
  // One bracket: the selection handlers run once the block is out.
  ChangeOpen();
  ListRowsRemoving(row + 1, count);
  rows.TakeRange(row + 1, count, taken);
  rowCount = rows.Count();
  if (expandingCount > 0 && expandingRow > row) {
    expandingRow = expandingRow >= row + 1 + count ? expandingRow - count : -1;
  }
  ChangeClose();
  for (int32_t i = count; i-- > 0;) delete taken[i];
  RtFree(taken);
  EventEnd();
}

bool MultiColumnListControl::ListDisclosurePress(int32_t row, int32_t x, int32_t) noexcept {
  ListRow* r = ListRowGet(row);
  if (!hierarchical || !r || r->folderState < 0) return false;
  ShortRect area;
  ListRowsArea(&area);
  // Column positions are window coordinates (the scroll offset applied).
  const int32_t left = columns[0].left - area.left + r->depth * kLevelIndent;
  if (x < left || x >= left + kDisclosureWidth) return false;
  if (r->folderState == 1)
    ListRowCollapse(row);
  else
    ListRowExpand(row);
  return true;
}

bool MultiColumnListControl::ListHierarchyKey(uint32_t code) noexcept {
  if (!hierarchical || runs.Count() == 0) return false;
  const int32_t row = runs.First();
  if (code == kListKeyLeft) return ListRowCollapse(row);
  if (code == kListKeyRight) return ListRowExpand(row);
  return false;
}

// ---- Entry points ---------------------------------------------------------------------

namespace {

MultiColumnListControl* OpenPeer(RuntimeObject* list) {
  ListBoxData* d = ListBoxOf(list);
  return d ? static_cast<MultiColumnListControl*>(d->base.peer) : nullptr;
}

bool ColumnSlot(int32_t column) { return column >= 0 && column < kListColumnSlots; }

}  // namespace

RT_ENTRY void ListBoxSort(RuntimeObject* list) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  if (!p || p->sortedColumn < 0) return;
  p->EventBegin();
  p->ListSortByColumn(p->sortedColumn);
  p->EventEnd();
}

RT_ENTRY int32_t ListBoxSortedColumnGet(RuntimeObject* list, int32_t) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  return p ? p->sortedColumn : -1;
}

RT_ENTRY void ListBoxSortedColumnSet(RuntimeObject* list, int32_t, int32_t column) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  if (!p) return;
  p->EventBegin();
  p->ListSortColumnSet(column);
  p->EventEnd();
}

RT_ENTRY int32_t ListBoxColumnSortDirectionGet(RuntimeObject* list, int32_t column) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  return p && ColumnSlot(column) ? p->sortDirections[column] : 0;
}

RT_ENTRY void ListBoxColumnSortDirectionSet(RuntimeObject* list, int32_t column,
                                            int32_t direction) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  if (!p) return;
  if (!ColumnSlot(column)) {
    RaiseOutOfBounds();
    return;
  }
  p->sortDirections[column] = direction > 0 ? 1 : direction < 0 ? -1 : 0;
  if (column == p->sortedColumn) p->ListHeaderRefresh();
}

RT_ENTRY int32_t ListBoxRowDepthGet(RuntimeObject* list, int32_t row) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  return p ? p->ListRowDepth(row) : 0;
}

RT_ENTRY RtBool ListBoxExpandedGet(RuntimeObject* list, int32_t row) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  return p ? RtBoolOf(p->ListRowExpandedQuery(row)) : 0;
}

RT_ENTRY void ListBoxExpandedSet(RuntimeObject* list, int32_t row, RtBool value) noexcept {
  MultiColumnListControl* p = OpenPeer(list);
  if (!p) return;
  if (!p->ListRowGet(row)) {
    RaiseOutOfBounds();
    return;
  }
  p->EventBegin();
  if (value & 0xFF)
    p->ListRowExpand(row);
  else
    p->ListRowCollapse(row);
  p->EventEnd();
}
