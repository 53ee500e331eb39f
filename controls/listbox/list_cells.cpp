/*
 * Stores, joins, measures and presses the cells of a multi-column list. Incoming text becomes
 * UTF-8, is cut by ListTextSplit and lands in cell nodes; reading walks the same nodes and joins
 * them in a growing buffer. The geometry functions at the top hold no list state, and the members
 * feed them cell rectangles and border styles that combine a cell's own with its neighbour's. A
 * press goes to the owner's handler first, and what that leaves goes to a check box or may open
 * the editor. In the text operations a row or column of -1 stands for all of them.
 */
#include "controls/listbox/list_cells.h"

#include <algorithm>
#include <cstring>

#include "controls/listbox/list_box.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/raise.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/events/double_click.h"

// ---- Pure geometry --------------------------------------------------------------------

int32_t ListBorderThickness(int32_t style) noexcept {
  // Styles 2 and 3 are equally thick and differ only in the pen ListCellBorderPen sets. The values
  // must stay in step with the pen sizes there, or the lines and the space kept for them disagree.
  switch (style) {
    case 2: case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return 0;
  }
}

int32_t ListBorderWidth(int32_t style) noexcept {
  // The factor on the thickness is 0: a border takes exactly the pixels
  // its pen draws, so neighbouring cells' lines meet without a gap.
  const int32_t t = ListBorderThickness(style);
  return t > 0 ? std::max(t, int32_t(1)) : 0;
}

ShortRect ListInnerRectOf(const ShortRect& cell, const int32_t styles[4]) noexcept {
  // The styles are indexed by side (0 top, 1 left, 2 bottom, 3 right). With style 4 at the top and
  // 5 at the left, a cell from (0, 0) to bottom 20, right 50 becomes top 2, left 3, bottom 20,
  // right 50.
  ShortRect r = cell;
  r.top = int16_t(r.top + ListBorderWidth(styles[kListBorderTop]));
  r.left = int16_t(r.left + ListBorderWidth(styles[kListBorderLeft]));
  r.bottom = int16_t(r.bottom - ListBorderWidth(styles[kListBorderBottom]));
  r.right = int16_t(r.right - ListBorderWidth(styles[kListBorderRight]));
  return r;
}

ShortRect ListCheckBoxRectOf(const ShortRect& cell, int32_t left) noexcept {
  // A cell 30 high gives s = 20, a box of 18 and a top of 10 / 2 + 1 = 6, so the box covers rows 6
  // to 23. A cell 12 high gives a box of 10 starting at row 1. Below a height of 2 the size is
  // held at 0 so that it cannot turn negative.
  const int32_t height = cell.bottom - cell.top;
  const int32_t s = std::min(height, int32_t(20));
  const int32_t size = std::max(s - 2, int32_t(0));
  const int32_t top = cell.top + (height - s) / 2 + 1;
  return ShortRectMake(top, left, top + size, left + size);
}

bool ListCheckBoxHit(const ShortRect& box, int32_t x, int32_t y) noexcept {
  // The vertical reach is counted from the top and ignores box.bottom: a box 10 pixels high also
  // takes presses up to 6 pixels below it.
  return x >= box.left && x < box.right && y >= box.top && y < box.top + 16;
}

namespace {

// A growing UTF-8 buffer on the library's allocator; a failed growth
// sticks, and the result is then null.
class TextBuilder {
 public:
  TextBuilder() noexcept = default;
  // Copying is barred because both copies would free the same bytes_.
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;
  ~TextBuilder() { RtFree(bytes_); }
  void Append(const void* bytes, int32_t length) noexcept {
    // After a failure every later append is dropped, so a text with a gap in the middle cannot
    // come out.
    if (failed_ || length <= 0) return;
    if (length_ + length > capacity_) {
      // Capacity at least doubles, which keeps many small appends cheap. A first append of 10
      // bytes allocates 74; 70 more need 80, and the larger of 148 and 144 is taken.
      const int32_t grown = std::max(capacity_ * 2, length_ + length + 64);
      // The new block goes into its own pointer first, so that on failure bytes_ still holds the
      // old one for the destructor.
      void* more = RtRealloc(bytes_, size_t(grown));
      if (!more) {
        failed_ = true;
        return;
      }
      bytes_ = static_cast<uint8_t*>(more);
      capacity_ = grown;
    }
    std::memcpy(bytes_ + length_, bytes, size_t(length));
    length_ += length;
  }
  void Append(const StringRecord* text) noexcept {
    // A null text adds nothing, so a cell without text reads as empty.
    if (text) Append(StringBytes(text), int32_t(text->length));
  }
  bool Empty() const noexcept { return length_ == 0; }
  // Null means that memory ran out; a result without characters is an empty string instead, so a
  // caller can tell the two apart.
  StringRecord* Make() noexcept {
    if (failed_) return nullptr;
    return length_ ? StringMake(bytes_, uint32_t(length_), Encoding::UTF8) : StringMakeEmpty();
  }

 private:
  uint8_t* bytes_ = nullptr;
  int32_t length_ = 0, capacity_ = 0;
  bool failed_ = false;
};

// The last press on an editable cell, in sixtieths of a second, across
// lists: a press in one list and then another is still a double click.
int32_t g_lastEditPressTicks = 0;
// Tells "no press yet" from a press at tick 0, so the very first press counts as slow.
bool g_editPressSeen = false;

// The message time through the double-click seam (tests set the clock
// there, and both must agree on it).
int32_t MessageTicksNow() noexcept {
  // The setter returns the previous reader, so the current one is read by setting null and must be
  // put back at once.
  const MessageTimeReader reader = DoubleClickMessageTimeSet(nullptr);
  DoubleClickMessageTimeSet(reader);
  // Widened to 64 bits because ms * 60 would overflow 32 bits after about ten hours. 500 ms become
  // 30 ticks.
  const int64_t ms = reader ? reader() : int64_t(GetMessageTime());
  return int32_t(ms * 60 / 1000);
}

using CellHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using CellPointHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, int32_t, int32_t);

}  // namespace

// ---- Cells ----------------------------------------------------------------------------

ListCellNode* MultiColumnListControl::ListCellNodeFind(int32_t row, int32_t column,
                                                       bool create) noexcept {
  // Null stands for a column outside 0 to 255, a missing row or a missing node. The limit is wider
  // than the column records, so a caller that indexes those must check against kListColumnSlots
  // itself.
  if (column < 0 || column > kListLastTextColumn) return nullptr;
  ListRow* r = ListRowGet(row);
  if (!r) return nullptr;
  return create ? r->CellEnsure(column) : r->Cell(column);
}

namespace {

// Stores bytes [begin, end) of `utf8` as the cell's text; false when
// memory is short.
bool StorePiece(MultiColumnListControl* list, int32_t row, int32_t column, const uint8_t* utf8,
                int32_t begin, int32_t end) noexcept {
  ListCellNode* node = list->ListCellNodeFind(row, column, true);
  if (!node) return false;
  StringRecord* text = nullptr;
  // An empty piece leaves `text` null, which clears the cell.
  if (end > begin) {
    text = StringMake(utf8 + begin, uint32_t(end - begin), Encoding::UTF8);
    if (!text) return false;
  }
  // The old text goes only once the new one exists, so a failed store leaves the cell as it was.
  StringRelease(node->text);
  node->text = text;
  return true;
}

// A row to fill at `row`: the existing one, or one appended when `row` is
// the row count. False when it cannot be had.
bool RowReach(MultiColumnListControl* list, int32_t row) noexcept {
  // With 3 rows, row 2 is there already, row 3 is appended and row 4 is refused.
  if (row < list->RowCount()) return true;
  if (row > list->RowCount()) return false;
  return list->ListRowInsert(-1, nullptr) == row;
}

// Sets a row's cells from tab-separated `utf8`, all of them or (memory
// short) none: every text and node is made before any cell changes, so a
// failure leaves at most some empty nodes, which read as empty cells.
bool RowTextsSet(MultiColumnListControl* list, int32_t row, const uint8_t* utf8,
                 int32_t length) noexcept {
  // Cells past the last piece keep their texts: "a", tab, "b" changes columns 0 and 1 and leaves
  // column 2 alone.
  constexpr int32_t kPieces = kListLastTextColumn + 1;
  // Zeroed, so the slot of an empty piece stays null and clears its cell.
  auto* texts = static_cast<StringRecord**>(RtCalloc(kPieces, sizeof(StringRecord*)));
  if (!texts) return false;
  int32_t count = 0;
  bool ok = true;
  // Row breaks separate cells here just as tabs do, because the target is a single row: "a", tab,
  // "b", CR LF, "c" fills three cells.
  ListTextSplit(utf8, length, true, [&](ListTextPiece p) {
    if (p.end > p.begin) {
      texts[count] = StringMake(utf8 + p.begin, uint32_t(p.end - p.begin), Encoding::UTF8);
      ok = ok && texts[count];
    }
    // The count goes up before the test, so it includes a piece whose text could not be made.
    // Splitting stops after 256 pieces and the rest of the text is dropped.
    return ++count < kPieces && ok;
  });
  // A row appended (row = count) comes after the texts: a failure before
  // leaves the row count alone.
  ListCellNode** nodes = nullptr;
  // Read before RowReach, which changes the row count when it appends.
  const bool appending = row == list->RowCount();
  if (ok) ok = RowReach(list, row);
  const bool appended = ok && appending;
  if (ok) {
    nodes = static_cast<ListCellNode**>(RtCalloc(size_t(count), sizeof(ListCellNode*)));
    ok = nodes != nullptr;
  }
  for (int32_t c = 0; ok && c < count; ++c) {
    nodes[c] = list->ListCellNodeFind(row, c, true);
    ok = nodes[c] != nullptr;
  }
  // Each text gets exactly one owner here: its node on success, or nobody, and then it is
  // released. `nodes` may be null when `ok` is false, so it is read only on success.
  for (int32_t c = 0; c < count; ++c) {
    if (ok) {
      StringRelease(nodes[c]->text);
      nodes[c]->text = texts[c];
    } else {
      StringRelease(texts[c]);
    }
  }
  RtFree(nodes);
  RtFree(texts);
  // Takes back only a row this call appended; a row that was there before stays.
  if (!ok && appended) list->ListRowRemove(row);
  return ok;
}

}  // namespace

// Row and column choose the target: both given set one cell, column -1 a row, row -1 a column with
// one line per row, and both -1 the whole list. Only the last takes `headings`: its first line
// then goes to the headings and the second line fills row 0. A bad index raises an out-of-bounds
// error; unavailable rows or a closed list just return false.
bool MultiColumnListControl::ListCellTextSet(int32_t row, int32_t column, StringRecord* text,
                                             bool headings) noexcept {
  if (RowsUnavailable() || closed) return false;
  // A whole row may be appended (row = count), never further: an index
  // far past the end would add rows without bound.
  const bool rowOutside = column == -1 ? row > rowCount : row >= rowCount;
  if (row < -1 || rowOutside || column < -1 || column > kListLastTextColumn) {
    RaiseOutOfBounds();
    return false;
  }
  StringRecord* utf8 = ListTextAsUtf8(text);
  // Null from the conversion is a failure only when there was text to convert; a null or empty
  // text goes on as length 0.
  if (text && StringByteLength(text) > 0 && !utf8) return false;
  const uint8_t* bytes = utf8 ? StringBytes(utf8) : nullptr;
  const int32_t length = utf8 ? int32_t(utf8->length) : 0;
  bool ok = true;
  if (row >= 0 && column >= 0) {
    // The text is stored uncut, tabs and line breaks included, and an empty one clears the cell.
    // For a whole row an empty text changes nothing and still succeeds.
    ok = StorePiece(this, row, column, bytes, 0, length);
    if (ok) ListCellsInvalidate(row, column);
  } else if (row >= 0) {
    if (length > 0) ok = RowTextsSet(this, row, bytes, length);
    if (ok && length > 0) ListCellsInvalidate(row, -1);
  } else {
    // `line` counts lines of the text and `nextRow` rows filled; they drift apart by one when the
    // first line goes to the headings.
    int32_t line = 0;
    int32_t nextRow = 0;
    // An empty text sets nothing (as for a row): it would make an empty row.
    if (length > 0) ListTextSplit(bytes, length, false, [&](ListTextPiece p) {
      // "a", CR LF, "b", CR LF is cut into "a", "b" and an empty piece at the very end, which is
      // dropped. Empty lines further up still take a row.
      const bool last = p.end == length;
      const int32_t index = line++;
      // A text that ends with a line break has no row after it.
      if (last && p.begin == p.end && index > 0) return false;
      if (column == -1 && headings && index == 0) {
        StringRecord* heading = StringMake(bytes + p.begin, uint32_t(p.end - p.begin), Encoding::UTF8);
        // A null heading is passed on only for an empty line; for a line with text it means that
        // memory ran out, and the headings stay as they are.
        if (heading || p.end == p.begin) ListHeadingSet(-1, heading);
        StringRelease(heading);
        return true;
      }
      // Existing rows are overwritten from the top and further ones appended one at a time; rows
      // below the last line keep their texts. Unlike RowTextsSet, rows filled before a failure are
      // not undone.
      const int32_t r = nextRow++;
      if (!RowReach(this, r)) {
        ok = false;
        return false;
      }
      if (column >= 0) {
        // Tabs stay in the cell here, since the outer split cuts only at row breaks.
        ok = StorePiece(this, r, column, bytes, p.begin, p.end) && ok;
        return ok;
      }
      int32_t c = 0;
      // The inner pieces count from the start of this line, so the base pointer moves by p.begin
      // as well. Pieces past column 255 are dropped.
      ListTextSplit(bytes + p.begin, p.end - p.begin, true, [&](ListTextPiece q) {
        ok = StorePiece(this, r, c, bytes + p.begin, q.begin, q.end) && ok;
        return ++c <= kListLastTextColumn;
      });
      return ok;
    });
    if (column == -1) {
      ListLayout();
      ListColumnsRelayout();
    }
    // Repainted even after a failure, as some rows may already have changed.
    ListCellsInvalidate(-1, column);
  }
  StringRelease(utf8);
  return ok;
}

// Without an explicit range the selected rows are read in full. With one, -1 for the row or column
// takes in all rows or all columns. The result is null on a bad index or when memory is short.
StringRecord* MultiColumnListControl::ListCellRangeText(bool explicitRange, int32_t row,
                                                        int32_t column) noexcept {
  if (explicitRange) {
    if (row < -1 || row >= rowCount || column < -1 || column > kListLastTextColumn) {
      RaiseOutOfBounds();
      return nullptr;
    }
  } else {
    row = column = -1;
  }
  // Typed text reaches the node only when the edit ends, so the open editor's text stands in for
  // the stored text of its cell.
  StringRecord* edited = editor_ && editRow >= 0 ? editor_->TextGet() : nullptr;
  TextBuilder out;
  bool first = true;
  const auto cellText = [&](int32_t r, int32_t c) {
    if (edited && r == editRow && c == editColumn) {
      out.Append(edited);
      return;
    }
    // Looks without creating, so that reading adds no nodes.
    ListCellNode* node = ListCellNodeFind(r, c, false);
    if (node) out.Append(node->text);
  };
  const auto oneRow = [&](int32_t r) {
    // Every row after the first is one line further, even an empty one.
    if (!first) out.Append(kListLineBreak, kListLineBreakLength);
    first = false;
    if (column >= 0) {
      cellText(r, column);
      return;
    }
    // Stops at the shown columns; text stored further right is reached only by naming its column.
    for (int32_t c = 0; c < ColumnCount(); ++c) {
      if (c > 0) out.Append(&kListCellSeparator, 1);
      cellText(r, c);
    }
  };
  if (!explicitRange) {
    // Selected runs may reach past the last row, so rows outside the list are skipped.
    for (int32_t i = 0; i < runs.RunCount(); ++i)
      for (int32_t r = runs.Run(i).first; r < runs.Run(i).first + runs.Run(i).count; ++r)
        if (r < rowCount) oneRow(r);
  } else if (row >= 0) {
    oneRow(row);
  } else {
    for (int32_t r = 0; r < rowCount; ++r) oneRow(r);
  }
  StringRelease(edited);
  return out.Make();
}

uint8_t MultiColumnListControl::ListCellTypeGet(int32_t row, int32_t column) noexcept {
  ListCellNode* node = ListCellNodeFind(row, column, false);
  // Type 0 on a node defers to the column, so a cell cannot ask for plain text in a column of
  // another type. Columns without a record fall back to 0.
  if (node && node->cellType) return node->cellType;
  ListBoxData* d = Data();
  return d && column >= 0 && column < kListColumnSlots ? d->columnTypes[column] : 0;
}

void MultiColumnListControl::ListCellCheckSet(int32_t row, int32_t column, int32_t state) noexcept {
  ListCellNode* node = ListCellNodeFind(row, column, true);
  if (!node) return;
  // The state is kept as given; a later press turns any non-zero state into 0.
  node->checkState = state;
  ListCellsInvalidate(row, column);
}

// ---- Borders --------------------------------------------------------------------------

namespace {

// Indexed by side, in the order top, left, bottom, right; the step leads to the cell across that
// edge.
constexpr int32_t kNeighbourRow[4] = {-1, 0, 1, 0};
constexpr int32_t kNeighbourColumn[4] = {0, -1, 0, 1};

}  // namespace

int32_t MultiColumnListControl::ListCellBorderGet(int32_t side, int32_t row, int32_t column,
                                                  bool combine) noexcept {
  if (side < 0 || side > 3) return 0;
  int32_t style = 0;
  const auto stored = [&](int32_t r, int32_t c, int32_t s) {
    // Cells outside the list count as style 0, so an outer edge rests on the cell's own style or
    // the default.
    if (r < 0 || r >= rowCount || c < 0 || c >= kListColumnSlots) return int32_t(0);
    ListCellNode* node = ListCellNodeFind(r, c, false);
    return node ? node->borders[s] : int32_t(0);
  };
  style = stored(row, column, side);
  // A shared edge draws the heavier of the two cells' styles, so both
  // cells draw the same line whichever of them set it.
  if (combine)
    style = std::max(style, stored(row + kNeighbourRow[side], column + kNeighbourColumn[side],
                                   (side + 2) % 4));
  // The default applies only when neither cell has a style. Style 1 draws no line but is not 0, so
  // it keeps the default line away.
  if (style == 0)
    style = side == kListBorderTop || side == kListBorderBottom ? defaultHorizontalBorder
                                                                : defaultVerticalBorder;
  return style;
}

void MultiColumnListControl::ListCellBorderSet(int32_t side, int32_t row, int32_t column,
                                               int32_t style) noexcept {
  // A negative column needs no test here, as ListCellNodeFind answers null for it.
  if (side < 0 || side > 3 || column >= kListColumnSlots) return;
  ListCellNode* node = ListCellNodeFind(row, column, true);
  if (!node) return;
  node->borders[side] = style;
  ListCellsInvalidate(row, column);
  // The neighbour draws the same shared edge, so it must be repainted too.
  const int32_t r = row + kNeighbourRow[side], c = column + kNeighbourColumn[side];
  if (r >= 0 && r < rowCount && c >= 0 && c < kListColumnSlots) ListCellsInvalidate(r, c);
}

void MultiColumnListControl::ListCellInnerRect(ShortRect* out, const ShortRect& cell, int32_t row,
                                               int32_t column) noexcept {
  // Combined styles are used so that content also stays clear of a line only the neighbour asked
  // for.
  int32_t styles[4];
  for (int32_t side = 0; side < 4; ++side)
    styles[side] = ListCellBorderGet(side, row, column, true);
  *out = ListInnerRectOf(cell, styles);
}

void MultiColumnListControl::ListCellBorderPen(DrawingContext* context, bool enabledPen,
                                               int32_t style) noexcept {
  context->ColourSet(DrawColour{0, 0, 0, 0});
  // With enabledPen false, style 2 gets a pen of size 0, though the inner rectangle still gives up
  // its one pixel.
  switch (style) {
    case 2:
      context->PatternSet(1);
      context->PenSizeSet(enabledPen ? 1 : 0, enabledPen ? 1 : 0);
      break;
    case 3:
      context->PatternSet(0);
      context->PenSizeSet(1, 1);
      break;
    case 4:
      context->PatternSet(0);
      context->PenSizeSet(2, 2);
      break;
    case 5:
      context->PatternSet(enabledPen ? 3 : 2);
      context->PenSizeSet(3, 3);
      break;
    default: break;
  }
}

// ---- Check boxes and presses ----------------------------------------------------------

void MultiColumnListControl::ListCheckBoxRect(ShortRect* out, int32_t row, int32_t column) noexcept {
  ShortRect cell;
  ListCellRect(&cell, row, column);
  int32_t left = cell.left + kListCellIndent;
  // In a hierarchical list the first column shifts with the row's depth. ListEditorPlace uses the
  // same indent, so the two must change together.
  if (column == 0 && hierarchical) {
    ListRow* record = ListRowGet(row);
    left = cell.left + (record ? record->depth : 0) * kListLevelIndent + kListFolderIndent;
  }
  *out = ListCheckBoxRectOf(cell, left);
}

bool MultiColumnListControl::ListCellCheckPress(int32_t row, int32_t column, int32_t x,
                                                int32_t y) noexcept {
  ListCellNode* node = ListCellNodeFind(row, column, true);
  if (!node) return false;
  ShortRect box;
  ListCheckBoxRect(&box, row, column);
  if (!ListCheckBoxHit(box, x, y)) return false;
  // Switched before the action is raised, so code run from there reads the new state. The node is
  // not used after that call.
  node->checkState = node->checkState ? 0 : 1;
  ListCellsInvalidate(row, column);
  ListCellAction(row, column);
  return true;
}

bool ListCellPressTargets::ListCellPress(int32_t row, int32_t column, int32_t x, int32_t y,
                                         const ShortRect& cell) noexcept {
  // The offsets count from the cell's corner, while the list's method expects the coordinates that
  // cell rectangles use.
  return list_->ListCellPress(row, column, cell.left + x, cell.top + y, 0);
}
bool ListCellPressTargets::ListDisclosurePress(int32_t row, int32_t x, int32_t y) noexcept {
  return list_->ListDisclosurePress(row, x, y);
}
bool ListCellPressTargets::ListRowPressDrag(int32_t row) noexcept {
  return list_->ListRowPressDrag(row);
}

// True means the press is used up; false leaves it to the caller. The owner's handler comes first
// and gets the point relative to the list's bounds.
bool MultiColumnListControl::ListCellPress(int32_t row, int32_t column, int32_t x, int32_t y,
                                           uint32_t modifiers) noexcept {
  (void)modifiers;
  if (auto handler = reinterpret_cast<CellPointHandler>(Handler(kListEventCellPress))) {
    if (RuntimeObject* owner = control) {
      ObjectHold hold(owner);
      if (EventEnter()) {
        const bool taken = (handler(owner, row, column, x - bounds.left, y - bounds.top) & 0xFF) == 1;
        // EventLeave must stand first: with `taken` in front, a taken press would skip it and
        // leave the bracket open. A true answer from it ends the press as well.
        if (EventLeave() || taken) return true;
      }
    }
  }
  // Checked only after the handler, which may have closed the list or removed rows.
  if (closed || row < 0 || row >= rowCount || column < 0 || column >= ColumnCount()) return false;
  switch (ListCellTypeGet(row, column)) {
    case kListCellCheckBox: return ListCellCheckPress(row, column, x, y);
    case kListCellEditable:
    case kListCellEditableMultiLine: {
      const int32_t now = MessageTicksNow();
      // A second press on the selected row opens the editor, unless it is
      // quick enough to be a double click.
      const bool slow = !g_editPressSeen || now - g_lastEditPressTicks > DoubleClickTicks();
      const bool open = row == ListFirstSelected() && slow;
      // Noted for presses that open nothing too, so a run of quick presses keeps the editor shut.
      g_lastEditPressTicks = now;
      g_editPressSeen = true;
      if (!open) return false;
      ListEditBegin(row, column);
      return true;
    }
    default: return false;
  }
}

bool MultiColumnListControl::ListCellAt(int32_t x, int32_t y, int32_t* row,
                                        int32_t* column) noexcept {
  if (!row || !column) {
    RT_CHECK_FAILED("ListCellAt needs both out pointers");
    return false;
  }
  int32_t r = -1;
  // The hit test settles the row, so the columns are then told apart by x alone. The out values
  // are written only on a hit.
  if (!ListHitTest(x, y, &r, nullptr, nullptr)) return false;
  for (int32_t c = 0; c < ColumnCount(); ++c) {
    ShortRect cell;
    ListCellRect(&cell, r, c);
    // The right edge is excluded, so a shared edge belongs to the cell on its right.
    if (x >= cell.left && x < cell.right) {
      *row = r;
      *column = c;
      return true;
    }
  }
  return false;
}

void MultiColumnListControl::ListCellScrollIntoView(int32_t row, int32_t column) noexcept {
  ListScrollRowIntoView(row);
  if (horizontal.Shown()) ListColumnScrollIntoView(column);
}

void MultiColumnListControl::ListColumnScrollIntoView(int32_t column) noexcept {
  if (column < 0 || column >= ColumnCount()) return;
  ShortRect area;
  ListRowsArea(&area);
  const int32_t w = area.right - area.left;
  // Measured from the first column's left edge, which makes the positions comparable with the
  // scroll offset.
  const int32_t a = columns[column].left - columns[0].left;
  const int32_t b = columns[column].right - columns[0].left;
  int32_t x = horizontalOffset;
  // A column wider than the view cannot fit, so the offset stays if it already lies within the
  // column and otherwise goes to its left edge.
  if (b - a > w) {
    if (!(x >= a && x < b)) x = a;
  } else if (a < x) {
    x = a;
  } else if (b > x + w) {
    // Scrolls just far enough: for a view of 100 at offset 0, a column from 150 to 200 moves it to
    // 100. A column cut off on the left goes to its own left edge instead.
    x = b - w;
  }
  if (x != horizontalOffset) ListHorizontalScrollTo(x);
}
