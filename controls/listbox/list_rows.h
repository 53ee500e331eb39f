// The records of the multi-column list's rows: one ListRow per row, owning
// a chain of ListCellNodes (the first always there, for column 0; later
// nodes only for columns that hold something). Texts are kept in UTF-8.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"

struct ListCellNode {
  RT_HEAP_ALLOCATED
  // Releases the text, tag, second object and help text.
  ~ListCellNode();

  ListCellNode* next = nullptr;
  uint8_t styleBits = 0;  // 1 bold, 2 italic, 4 underline, OR-ed into the list's
  StringRecord* text = nullptr;  // UTF-8, owned
  RuntimeObject* tag = nullptr;  // retained (column 0: the row's picture)
  uint8_t column = 0;
  uint8_t cellType = 0;  // 0 the column's; 2 check box; 3 and 4 editable
  int32_t checkState = 0;
  int32_t alignment = 0;  // 0 the column's
  int32_t alignmentOffset = 0;
  int16_t fontSize = 0;  // 0 the list's
  int16_t textRect[4] = {-1, -1, -1, -1};  // top, left, bottom, right when last drawn
  RuntimeObject* secondObject = nullptr;  // retained
  StringRecord* helpText = nullptr;       // owned
  int32_t borders[4] = {};                // top, left, bottom, right; 0 the default
};

struct ListRow {
  RT_HEAP_ALLOCATED
  // Destroys the cell chain and releases the tag.
  ~ListRow();

  int16_t folderState = -1;  // -1 plain row, 0 collapsed folder, 1 expanded folder
  int16_t depth = 0;
  // Set on the selected rows while a sort runs: the selection follows the
  // records, and a record made during the sort is never mistaken for one.
  uint8_t sortMark = 0;
  ListCellNode* firstCell = nullptr;
  RuntimeObject* tag = nullptr;  // retained

  // A new row whose first cell holds `text` (borrowed; kept in UTF-8), or
  // null when memory is short.
  static ListRow* Make(StringRecord* text) noexcept;
  // The node of `column`, or null when the row stores none for it.
  ListCellNode* Cell(int32_t column) const noexcept;
  // The node of `column`, made (in column order) when missing; null when
  // memory is short.
  ListCellNode* CellEnsure(int32_t column) noexcept;
};

// `text` (borrowed) as a UTF-8 record with one reference for the caller;
// null for null and when memory is short.
StringRecord* ListTextAsUtf8(StringRecord* text) noexcept;

// The rows in display order: a growable array of row pointers whose
// growth doubles, so appending stays constant per row.
class ListRowStore {
 public:
  ListRowStore() noexcept = default;
  ListRowStore(const ListRowStore&) = delete;
  ListRowStore& operator=(const ListRowStore&) = delete;
  // Destroys every row.
  ~ListRowStore() { Clear(); }

  int32_t Count() const noexcept { return count_; }
  ListRow* Get(int32_t index) const noexcept {
    return index >= 0 && index < count_ ? rows_[index] : nullptr;
  }
  // Takes `row` at index 0..count; false (the row still the caller's) when
  // memory is short or the index is outside.
  bool Insert(int32_t index, ListRow* row) noexcept;
  // Takes the row out (the caller owns it); null outside.
  ListRow* Take(int32_t index) noexcept;
  // Takes rows first..first+count-1 out into `out` (the caller owns them)
  // with one move of the rows behind; false (nothing taken) outside.
  bool TakeRange(int32_t first, int32_t count, ListRow** out) noexcept;
  // Hands over every row and the storage (RtFree it); the store is empty.
  ListRow** TakeAll(int32_t* count) noexcept;
  // The row array itself, for reordering in place (Count() entries).
  ListRow** Items() noexcept { return rows_; }
  // Destroys every row and frees the storage.
  void Clear() noexcept;

 private:
  ListRow** rows_ = nullptr;
  int32_t count_ = 0, capacity_ = 0;
};
