#include "controls/listbox/list_editor.h"

#include <commctrl.h>

#include <algorithm>

#include "controls/listbox/list_box.h"
#include "core/base/memory.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/keyboard/keyboard.h"
#include "shell/windowing/native_peer.h"

// The sink the list hands its editor: each notification runs inside the
// list's bracket, so a handler that closes the list cannot free it under
// the editor's message.
class ListEditorSinkOf final : public ListCellEditorSink {
 public:
  explicit ListEditorSinkOf(MultiColumnListControl* list) noexcept : list_(list) {}
  bool ListEditorKey(uint32_t key) noexcept override {
    list_->EventBegin();
    const bool taken = list_->ListEditorKey(key);
    list_->EventEnd();
    return taken;
  }
  void ListEditorTextChanged() noexcept override {
    list_->EventBegin();
    list_->ListEditorTextChanged();
    list_->EventEnd();
  }
  void ListEditorFocusGained() noexcept override {
    list_->EventBegin();
    list_->ListEditorFocusGained();
    list_->EventEnd();
  }
  void ListEditorFocusLost() noexcept override {
    list_->EventBegin();
    list_->ListEditorFocusLost();
    list_->EventEnd();
  }

 private:
  MultiColumnListControl* list_;
};

// ---- The default editor: a system EDIT ------------------------------------------------

namespace {

constexpr UINT_PTR kEditSubclassId = 0x4C45;  // one subclass per editor window

class SystemEditEditor final : public ListCellEditor, public NativeChildTarget {
 public:
  RT_HEAP_ALLOCATED
  SystemEditEditor(ControlPeer* list, bool multiLine, ListCellEditorSink* sink) noexcept
      : list_(list), sink_(sink) {
    HWND parent = list ? static_cast<HWND>(list->Handle()) : nullptr;
    if (!parent) return;
    DWORD styles = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
    if (multiLine) styles |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    window_ = CreateWindowExW(0, L"EDIT", L"", styles, -10, -10, 0, 0, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    SendMessageW(window_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (!SetWindowSubclass(window_, &SubclassProc, kEditSubclassId,
                           reinterpret_cast<DWORD_PTR>(this))) {
      DestroyWindow(window_);
      window_ = nullptr;
      return;
    }
    NativeChildTargetSet(window_, this);
  }
  ~SystemEditEditor() override {
    if (!window_) return;
    NativeChildTargetSet(window_, nullptr);
    RemoveWindowSubclass(window_, &SubclassProc, kEditSubclassId);
    // Destroying a focused window moves the focus: nothing may report it.
    sink_ = nullptr;
    DestroyWindow(window_);
    if (font_) DeleteObject(font_);
  }

  bool Valid() const noexcept { return window_ != nullptr; }

  StringRecord* TextGet() noexcept override {
    const int n = GetWindowTextLengthW(window_);
    if (n <= 0) return nullptr;
    auto* units = static_cast<wchar_t*>(RtAlloc(size_t(n + 1) * sizeof(wchar_t)));
    if (!units) return nullptr;
    const int got = GetWindowTextW(window_, units, n + 1);
    StringRecord* wide = nullptr;
    StringFromUTF16Units(&wide, reinterpret_cast<const char16_t*>(units), got);
    RtFree(units);
    StringRecord* utf8 = ListTextAsUtf8(wide);
    StringRelease(wide);
    return utf8;
  }
  void TextSet(StringRecord* text) noexcept override {
    StringRecord* source = text;
    StringRecord* wide = nullptr;
    StringToUTF16(&source, &wide);
    const int32_t count = wide ? int32_t(wide->length / 2) : 0;
    auto* units = static_cast<wchar_t*>(RtAlloc(size_t(count + 1) * sizeof(wchar_t)));
    if (units) {
      if (count) std::copy_n(reinterpret_cast<const wchar_t*>(StringBytes(wide)), count, units);
      units[count] = 0;
      // Setting the text is not the user's change.
      quiet_ = true;
      SetWindowTextW(window_, units);
      quiet_ = false;
      RtFree(units);
    }
    StringRelease(wide);
  }
  void SelectAll() noexcept override { SendMessageW(window_, EM_SETSEL, 0, -1); }
  void AlignmentSet(int32_t alignment) noexcept override {
    LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE) & ~LONG_PTR(ES_LEFT | ES_CENTER | ES_RIGHT);
    SetWindowLongPtrW(window_, GWL_STYLE, style | (alignment == 3 ? ES_RIGHT : ES_LEFT));
  }
  void StyleSet(StringRecord* fontName, float size, int32_t bits) noexcept override {
    LOGFONTW face{};
    face.lfHeight = -std::max(int32_t(size + 0.5f), int32_t(1));
    face.lfWeight = (bits & 1) ? FW_BOLD : FW_NORMAL;
    face.lfItalic = (bits & 2) ? 1 : 0;
    face.lfUnderline = (bits & 4) ? 1 : 0;
    face.lfCharSet = DEFAULT_CHARSET;
    StringRecord* source = fontName;
    StringRecord* wide = nullptr;
    if (fontName) StringToUTF16(&source, &wide);
    const int32_t count = wide ? std::min(int32_t(wide->length / 2), int32_t(LF_FACESIZE - 1)) : 0;
    if (count) std::copy_n(reinterpret_cast<const wchar_t*>(StringBytes(wide)), count, face.lfFaceName);
    if (!count) lstrcpyW(face.lfFaceName, L"Tahoma");
    StringRelease(wide);
    HFONT made = CreateFontIndirectW(&face);
    if (!made) return;
    SendMessageW(window_, WM_SETFONT, WPARAM(made), FALSE);
    if (font_) DeleteObject(font_);
    font_ = made;
  }
  void Place(const ShortRect& r) noexcept override {
    // Rectangles are the peers' window coordinates; the editor lives in
    // the list's own window, whose corner is the list's bounds.
    MoveWindow(window_, r.left - list_->bounds.left, r.top - list_->bounds.top, r.right - r.left,
               r.bottom - r.top, TRUE);
  }
  void Show(bool shown) noexcept override { ShowWindow(window_, shown ? SW_SHOWNA : SW_HIDE); }
  bool Focus() noexcept override { return SetFocus(window_) != nullptr || GetFocus() == window_; }
  HWND Handle() const noexcept override { return window_; }

  // NativeChildTarget
  bool ChildCommand(uint32_t code) noexcept override {
    if (code != EN_CHANGE || quiet_ || !sink_) return false;
    sink_->ListEditorTextChanged();
    return true;
  }
  bool ChildNotify(const NMHDR*, LRESULT*) noexcept override { return false; }

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<SystemEditEditor*>(data);
    ListCellEditorSink* sink = self->sink_;
    switch (message) {
      case WM_GETDLGCODE:
        // Return, Enter and Escape end the edit: the window must not take them.
        return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTALLKEYS;
      case WM_CHAR:
        if (sink && sink->ListEditorKey(uint32_t(wParam))) return 0;
        break;
      case WM_SETFOCUS: {
        const LRESULT r = DefSubclassProc(window, message, wParam, lParam);
        if (sink) sink->ListEditorFocusGained();
        return r;
      }
      case WM_KILLFOCUS: {
        const LRESULT r = DefSubclassProc(window, message, wParam, lParam);
        if (sink) sink->ListEditorFocusLost();
        return r;
      }
      default: break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
  }

  ControlPeer* list_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  ListCellEditorSink* sink_;
  bool quiet_ = false;
};

ListCellEditor* SystemEditMake(ControlPeer* list, bool multiLine, ListCellEditorSink* sink) {
  auto* editor = new (std::nothrow) SystemEditEditor(list, multiLine, sink);
  if (editor && !editor->Valid()) {
    delete editor;
    return nullptr;
  }
  return editor;
}

void SystemEditDestroy(ListCellEditor* editor) { delete editor; }

const ListCellEditorFactory kSystemEditFactory{&SystemEditMake, &SystemEditDestroy};
ListCellEditorFactory g_editorFactory = kSystemEditFactory;

using CellHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using CellKeyHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, StringRecord*);

}  // namespace

const ListCellEditorFactory& ListCellEditorFactoryCurrent() noexcept { return g_editorFactory; }

ListCellEditorFactory ListCellEditorFactorySet(const ListCellEditorFactory& factory) noexcept {
  const ListCellEditorFactory previous = g_editorFactory;
  g_editorFactory = factory.make && factory.destroy ? factory : kSystemEditFactory;
  return previous;
}

// ---- The list's side ------------------------------------------------------------------

namespace {

// Raises a (row, column) event of the list; true when a handler answered true.
bool RaiseCellEvent(MultiColumnListControl* list, int index, int32_t row, int32_t column) {
  auto handler = reinterpret_cast<CellHandler>(list->Handler(index));
  RuntimeObject* owner = list->control;
  if (!handler || !owner) return false;
  ObjectHold hold(owner);
  list->EventBegin();
  const bool taken = (handler(owner, row, column) & 0xFF) != 0;
  list->EventEnd();
  return taken;
}

}  // namespace

void MultiColumnListControl::EditorDestroy() noexcept {
  ListCellEditor* editor = editor_;
  editor_ = nullptr;
  editRow = editColumn = -1;
  if (editor) ListCellEditorFactoryCurrent().destroy(editor);
  delete editorSink_;
  editorSink_ = nullptr;
}

void MultiColumnListControl::ListEditBegin(int32_t row, int32_t column) noexcept {
  if (closed || (editor_ && row == editRow && column == editColumn)) return;
  if (row < 0 || row >= rowCount || column < 0 || column >= ColumnCount()) return;
  ListCellScrollIntoView(row, column);
  ListSelectRow(row, true);
  if (closed || row >= rowCount) return;
  focusRow = -1;
  ListCellNode* node = ListCellNodeFind(row, column, true);
  if (!node) return;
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
  node = ListCellNodeFind(row, column, true);
  if (!node) return;
  editor_->Place(ShortRectMake(-10, -10, -10, -10));
  editor_->StyleSet(fontName, node->fontSize ? float(node->fontSize) : fontSize,
                    (node->styleBits | styleBits) & 7);
  editor_->TextSet(node->text);
  const int32_t alignment =
      node->alignment ? node->alignment : (column < kListColumnSlots ? columns[column].alignment : 0);
  editor_->AlignmentSet(alignment == 3 || alignment == 4 ? 3 : 1);
  editor_->Show(true);
  editRow = row;
  editColumn = column;
  ListEditorPlace();
  HWND self = Handle();
  if (self && editor_->Handle() && GetForegroundWindow() == GetAncestor(self, GA_ROOT))
    editor_->Focus();
  if (!editor_) return;  // the focus change ended the edit
  editor_->SelectAll();
  ListCellsInvalidate(row, column);
}

int32_t MultiColumnListControl::ListEditEnd(bool commit, bool quiet) noexcept {
  if (editEnding) return 0;
  if (editRow < 0) return -1;
  const int32_t row = editRow, column = editColumn;
  if (column < 0) return row;
  editEnding = 1;
  if (ListCellNode* node = ListCellNodeFind(row, column, true)) {
    if (commit && !quiet && editor_) {
      StringRecord* text = editor_->TextGet();
      StringRelease(node->text);
      node->text = text;
      ListCellAction(row, column);
    }
  }
  if (editor_ && !closed) editor_->Place(ShortRectMake(-10, -10, -10, -10));
  if (!closed && row < rowCount) ListCellsInvalidate(row, column);
  if (!quiet && !closed) RaiseCellEvent(this, kListEventCellEditEnd, row, column);
  if (!closed && row < rowCount) {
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
  if (ListCellTypeGet(editRow, editColumn) == kListCellCheckBox)
    text.left = int16_t(text.left + kListGlyphWidth);
  ListCellNode* node = ListCellNodeFind(editRow, editColumn, false);
  if (node && node->tag) text.left = int16_t(text.left + kListGlyphWidth);
  text.right = int16_t(text.right - kListTextRightGap);
  ShortRect area;
  ListRowsArea(&area);
  const ShortRect limit = ShortRectMake(area.top, area.left + 2, area.bottom, area.right - 2);
  ShortRect placed = ShortRectMake(std::max(text.top, limit.top), std::max(text.left, limit.left),
                                   std::min(text.bottom, limit.bottom),
                                   std::min(text.right, limit.right));
  if (placed.right <= placed.left || placed.bottom <= placed.top) placed = ShortRect{};
  editor_->Place(placed);
}

void MultiColumnListControl::ListEditRowsRemoving(int32_t first, int32_t count) noexcept {
  if (!editor_ || editRow < 0 || count <= 0) return;
  if (editRow >= first && editRow - first < count) {
    // The row goes: what was typed has nowhere to go.
    ListEditEnd(false, true);
    if (editor_) editor_->Show(false);
  } else {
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
      if (taken || closed) return true;
    }
  }
  if (key != 13 && key != 3 && key != 27) return false;
  ListEditEnd(key != 27, false);
  if (closed) return true;
  if (ListCanFocus()) PeerFocusSet(this);
  if (!closed && row < rowCount) ListSelectRow(row, false);
  return true;
}

void MultiColumnListControl::ListEditorTextChanged() noexcept {
  if (editRow >= 0) RaiseCellEvent(this, kListEventCellTextChanged, editRow, editColumn);
}

void MultiColumnListControl::ListEditorFocusGained() noexcept {
  if (editRow >= 0) RaiseCellEvent(this, kListEventCellEditFocus, editRow, editColumn);
}

void MultiColumnListControl::ListEditorFocusLost() noexcept { ListEditEnd(true, false); }
