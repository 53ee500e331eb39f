/*
 * Edits one cell of the list in place, in an editor object that a replaceable factory makes.
 * ListEditBegin ends an earlier edit, builds the sink and the editor and shows it over the cell;
 * ListEditEnd stores or drops the text and hides it. Keys, text changes and focus changes come
 * back through the sink into the list's handlers. An edit is running while editRow is 0 or more;
 * the editor object can outlast it, hidden, until EditorDestroy. Handlers may close the list or
 * remove rows, so the code tests for both again after calls that can run them.
 */
#include "controls/listbox/list_editor.h"

#include <algorithm>

#include "controls/listbox/list_box.h"
#include "core/base/memory.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/keyboard/keyboard.h"

// The sink the list hands its editor: each notification runs inside the
// list's bracket, so a handler that closes the list cannot free it under
// the editor's message.
class ListEditorSinkOf final : public ListCellEditorSink {
 public:
  explicit ListEditorSinkOf(MultiColumnListControl* list) noexcept : list_(list) {}
  // The list is read before the call: the call may delete this sink.
  bool ListEditorKey(uint32_t key) noexcept override {
    MultiColumnListControl* list = list_;
    list->EventBegin();
    const bool taken = list->ListEditorKey(key);
    list->EventEnd();
    return taken;
  }
  void ListEditorTextChanged() noexcept override {
    MultiColumnListControl* list = list_;
    list->EventBegin();
    list->ListEditorTextChanged();
    list->EventEnd();
  }
  void ListEditorFocusGained() noexcept override {
    MultiColumnListControl* list = list_;
    list->EventBegin();
    list->ListEditorFocusGained();
    list->EventEnd();
  }
  void ListEditorFocusLost() noexcept override {
    MultiColumnListControl* list = list_;
    list->EventBegin();
    list->ListEditorFocusLost();
    list->EventEnd();
  }

 private:
  MultiColumnListControl* list_;
};

namespace {

// An empty factory turns editing off: ListEditBegin then returns without doing anything.
ListCellEditorFactory g_editorFactory{};

using CellHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using CellKeyHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, StringRecord*);

}  // namespace

const ListCellEditorFactory& ListCellEditorFactoryCurrent() noexcept { return g_editorFactory; }

// Takes both functions or neither, and returns the previous factory so that a caller can restore
// it. EditorDestroy uses the factory current at that moment, so swap it only while no editor
// exists.
ListCellEditorFactory ListCellEditorFactorySet(const ListCellEditorFactory& factory) noexcept {
  const ListCellEditorFactory previous = g_editorFactory;
  g_editorFactory = factory.make && factory.destroy ? factory : ListCellEditorFactory{};
  return previous;
}

// ---- The list's side ------------------------------------------------------------------

namespace {

// Raises a (row, column) event of the list; true when a handler answered true.
bool RaiseCellEvent(MultiColumnListControl* list, int index, int32_t row, int32_t column) {
  auto handler = reinterpret_cast<CellHandler>(list->Handler(index));
  RuntimeObject* owner = list->control;
  if (!handler || !owner) return false;
  // Held until the function returns, so the owner outlives EventEnd as well as the handler.
  ObjectHold hold(owner);
  list->EventBegin();
  const bool taken = (handler(owner, row, column) & 0xFF) != 0;
  list->EventEnd();
  return taken;
}

}  // namespace

void MultiColumnListControl::EditorDestroy() noexcept {
  ListCellEditor* editor = editor_;
  // Cleared before the editor is destroyed: a focus loss reported on the way finds no edit and
  // does nothing. The sink goes last because the editor was given a pointer to it.
  editor_ = nullptr;
  editRow = editColumn = -1;
  if (editor && ListCellEditorFactoryCurrent().destroy) ListCellEditorFactoryCurrent().destroy(editor);
  delete editorSink_;
  editorSink_ = nullptr;
}

void MultiColumnListControl::ListEditBegin(int32_t row, int32_t column) noexcept {
  if (closed || (editor_ && row == editRow && column == editColumn)) return;
  if (row < 0 || row >= rowCount || column < 0 || column >= ColumnCount()) return;
  if (!ListCellEditorFactoryCurrent().make) return;
  ListCellScrollIntoView(row, column);
  ListSelectRow(row, true);
  // Scrolling and selecting can run handlers, so the list and the row are tested again.
  if (closed || row >= rowCount) return;
  focusRow = -1;
  ListCellNode* node = ListCellNodeFind(row, column, true);
  if (!node) return;
  // Commits the earlier edit while its editor still exists; EditorDestroy below would discard the
  // typed text.
  if (editRow >= 0) ListEditEnd(true, false);
  if (closed || row >= rowCount) return;
  EditorDestroy();
  editorSink_ = new (std::nothrow) ListEditorSinkOf(this);
  if (!editorSink_) return;
  const bool multiLine = ListCellTypeGet(row, column) == kListCellEditableMultiLine;
  editor_ = ListCellEditorFactoryCurrent().make(this, multiLine, editorSink_);
  if (!editor_) {
    EditorDestroy();
    return;
  }
  // Fetched again because ending the earlier edit may have run handlers that changed the cells.
  node = ListCellNodeFind(row, column, true);
  if (!node) return;
  // Parked outside the view until ListEditorPlace, so the editor does not flash up in a wrong spot
  // while it is filled.
  editor_->Place(ShortRectMake(-10, -10, -10, -10));
  // A cell font size of 0 takes the list's size. The style bits of cell and list are joined, so a
  // cell can add a style but not remove one of the list's.
  editor_->StyleSet(fontName, node->fontSize ? float(node->fontSize) : fontSize,
                    (node->styleBits | styleBits) & 7);
  editor_->TextSet(node->text);
  const int32_t alignment =
      node->alignment ? node->alignment : (column < kListColumnSlots ? columns[column].alignment : 0);
  editor_->AlignmentSet(alignment == 3 || alignment == 4 ? 3 : 1);
  editor_->Show(true);
  // Set only after the text is in: until then the change and focus handlers see no edit and raise
  // no events.
  editRow = row;
  editColumn = column;
  ListEditorPlace();
  HWND self = Handle();
  // Takes the focus only when the list's top-level window is in front, so an edit started by code
  // does not pull it away from another window.
  if (self && editor_->Handle() && GetForegroundWindow() == GetAncestor(self, GA_ROOT))
    editor_->Focus();
  if (!editor_) return;  // the focus change ended the edit
  editor_->SelectAll();
  ListCellsInvalidate(row, column);
}

// Returns the row whose edit ended, -1 when none was running, and 0 when called again while
// ending. `quiet` stores nothing even with `commit`, raises no event and leaves hiding the editor
// to the caller.
int32_t MultiColumnListControl::ListEditEnd(bool commit, bool quiet) noexcept {
  if (editEnding) return 0;
  if (editRow < 0) return -1;
  const int32_t row = editRow, column = editColumn;
  if (column < 0) return row;
  // Moving or hiding the editor can report a focus loss, which calls this method again; the flag
  // stops that second run.
  editEnding = 1;
  if (ListCellNode* node = ListCellNodeFind(row, column, true)) {
    if (commit && !quiet && editor_) {
      StringRecord* text = editor_->TextGet();
      StringRelease(node->text);
      // The node takes over the record TextGet returned, so it is not released here.
      node->text = text;
      ListCellAction(row, column);
    }
  }
  if (editor_ && !closed) editor_->Place(ShortRectMake(-10, -10, -10, -10));
  if (!closed && row < rowCount) ListCellsInvalidate(row, column);
  if (!quiet && !closed) RaiseCellEvent(this, kListEventCellEditEnd, row, column);
  if (!closed && row < rowCount) {
    // A counter, not a flag, so suppressions can nest.
    ++repaintSuppression;
    ListSelectRow(row, false);
    --repaintSuppression;
  }
  editRow = editColumn = -1;
  if (!quiet && editor_ && !closed) editor_->Show(false);
  editEnding = 0;
  return row;
}

void MultiColumnListControl::ListEditorPlace() noexcept {
  if (!editor_ || editRow < 0) return;
  ShortRect cell;
  ListCellRect(&cell, editRow, editColumn);
  ShortRect text = cell;
  ListRow* record = ListRowGet(editRow);
  if (editColumn == 0 && hierarchical)
    text.left = int16_t(text.left + (record ? record->depth * kListLevelIndent : 0) + kListFolderIndent);
  else
    text.left = int16_t(text.left + kListCellIndent);
  // The check box takes up room at the left and a tag takes more, so the editor starts after both.
  if (ListCellTypeGet(editRow, editColumn) == kListCellCheckBox)
    text.left = int16_t(text.left + kListGlyphWidth);
  ListCellNode* node = ListCellNodeFind(editRow, editColumn, false);
  if (node && node->tag) text.left = int16_t(text.left + kListGlyphWidth);
  text.right = int16_t(text.right - kListTextRightGap);
  ShortRect area;
  ListRowsArea(&area);
  const ShortRect limit = ShortRectMake(area.top, area.left + 2, area.bottom, area.right - 2);
  // Clips the text area to the visible rows: with limits 2 and 198, text from 180 to 260 is placed
  // from 180 to 198.
  ShortRect placed = ShortRectMake(std::max(text.top, limit.top), std::max(text.left, limit.left),
                                   std::min(text.bottom, limit.bottom),
                                   std::min(text.right, limit.right));
  // A cell scrolled out of view would give an inverted rectangle, so the editor gets an empty one.
  if (placed.right <= placed.left || placed.bottom <= placed.top) placed = ShortRect{};
  editor_->Place(placed);
}

// Must run before the rows go, since the text is stored by row index.
void MultiColumnListControl::ListEditRowsRemoving(int32_t first, int32_t count) noexcept {
  if (!editor_ || editRow < 0 || count <= 0) return;
  // Subtracting avoids an overflow of first + count. Removing 3 rows from row 4 covers rows 4 to
  // 6.
  if (editRow >= first && editRow - first < count) {
    // The row goes: what was typed has nowhere to go.
    ListEditEnd(false, true);
    if (editor_) editor_->Show(false);
  } else {
    // An edit in another row is committed first, because removing rows can shift the index it is
    // stored under.
    ListEditEnd(true, false);
  }
}

bool MultiColumnListControl::ListEditorKey(uint32_t key) noexcept {
  const int32_t row = editRow, column = editColumn;
  if (row < 0) return false;
  if (auto handler = reinterpret_cast<CellKeyHandler>(Handler(kListEventCellKey))) {
    if (RuntimeObject* owner = control) {
      ObjectHold hold(owner);
      StringRecord* text = KeyTextOfCharacter(key);
      EventBegin();
      const bool taken = (handler(owner, row, column, text) & 0xFF) != 0;
      EventEnd();
      StringRelease(text);
      // A closed list counts as taken, so the key is not handled any further.
      if (taken || closed) return true;
    }
  }
  if (key != 13 && key != 3 && key != 27) return false;
  // Key 27 drops the typed text; 13 and 3 store it.
  ListEditEnd(key != 27, false);
  if (closed) return true;
  if (ListCanFocus()) PeerFocusSet(this);
  // Moving the focus can run handlers too, so the row is tested again.
  if (!closed && row < rowCount) ListSelectRow(row, false);
  return true;
}

void MultiColumnListControl::ListEditorTextChanged() noexcept {
  if (editRow >= 0) RaiseCellEvent(this, kListEventCellTextChanged, editRow, editColumn);
}

void MultiColumnListControl::ListEditorFocusGained() noexcept {
  if (editRow >= 0) RaiseCellEvent(this, kListEventCellEditFocus, editRow, editColumn);
}

// Leaving the editor stores the text. After key 27 the edit is already over, so a focus loss that
// follows finds editRow at -1 and cannot store what was dropped.
void MultiColumnListControl::ListEditorFocusLost() noexcept { ListEditEnd(true, false); }
