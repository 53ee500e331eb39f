/*
 * Builds and destroys the row records and keeps them in display order. A row's cells form a linked
 * chain in rising column order starting at column 0, which both the lookup and the insertion of
 * cells rely on. The store owns the rows it holds: a successful Insert takes a row over, the Take
 * methods hand rows back, and Clear destroys what is left.
 */
#include "controls/listbox/list_rows.h"

#include <cstring>

#include "core/strings/string_core.h"

ListCellNode::~ListCellNode() {
  StringRelease(text);
  ObjectRelease(tag);
  ObjectRelease(secondObject);
  StringRelease(helpText);
}

ListRow::~ListRow() {
  for (ListCellNode* c = firstCell; c;) {
    ListCellNode* next = c->next;
    delete c;
    c = next;
  }
  ObjectRelease(tag);
}

StringRecord* ListTextAsUtf8(StringRecord* text) noexcept {
  if (!text) return nullptr;
  const TextEncoding e = StringEncodingTag(text);
  // ASCII text is UTF-8 as it stands: the record itself is kept.
  if (e == Encoding::UTF8 || e == Encoding::ASCII) {
    // Retained so that the caller owes one release whether the record was kept or converted.
    StringRetainRecord(text);
    return text;
  }
  StringRecord* out = nullptr;
  StringToUTF8(&text, &out);
  return out;
}

ListRow* ListRow::Make(StringRecord* text) noexcept {
  ListRow* row = new ListRow;
  if (!row) return nullptr;
  row->firstCell = new ListCellNode;
  if (!row->firstCell) {
    delete row;
    return nullptr;
  }
  row->firstCell->text = ListTextAsUtf8(text);
  // Null is a fair result for null or empty text; for text with bytes in it, it means the
  // conversion failed. Deleting the row also frees its first cell.
  if (text && StringByteLength(text) > 0 && !row->firstCell->text) {
    delete row;
    return nullptr;
  }
  return row;
}

ListCellNode* ListRow::Cell(int32_t column) const noexcept {
  for (ListCellNode* c = firstCell; c; c = c->next) {
    if (c->column == column) return c;
    // Columns rise along the chain, so a higher one proves that this column has no node.
    if (c->column > column) break;
  }
  return nullptr;
}

ListCellNode* ListRow::CellEnsure(int32_t column) noexcept {
  // The node keeps its column in a uint8_t, so 255 is the highest.
  if (column < 0 || column > 255 || !firstCell) return nullptr;
  ListCellNode* prev = firstCell;
  if (column == 0) return firstCell;
  while (prev->next && prev->next->column < column) prev = prev->next;
  if (prev->next && prev->next->column == column) return prev->next;
  ListCellNode* made = new ListCellNode;
  if (!made) return nullptr;
  made->column = uint8_t(column);
  made->next = prev->next;
  prev->next = made;
  return made;
}

bool ListRowStore::Insert(int32_t index, ListRow* row) noexcept {
  if (index < 0 || index > count_ || !row) return false;
  if (count_ == capacity_) {
    // Capacity goes 16, 32, 64. If growing fails, nothing has moved and the caller still owns the
    // row.
    const int32_t want = capacity_ ? capacity_ * 2 : 16;
    void* grown = RtRealloc(rows_, size_t(want) * sizeof(ListRow*));
    if (!grown) return false;
    rows_ = static_cast<ListRow**>(grown);
    capacity_ = want;
  }
  if (index < count_)
    std::memmove(rows_ + index + 1, rows_ + index, size_t(count_ - index) * sizeof(ListRow*));
  rows_[index] = row;
  ++count_;
  return true;
}

ListRow* ListRowStore::Take(int32_t index) noexcept {
  if (index < 0 || index >= count_) return nullptr;
  ListRow* row = rows_[index];
  std::memmove(rows_ + index, rows_ + index + 1, size_t(count_ - index - 1) * sizeof(ListRow*));
  --count_;
  return row;
}

bool ListRowStore::TakeRange(int32_t first, int32_t count, ListRow** out) noexcept {
  // Written as a subtraction so that first + count cannot overflow. With 5 rows, first 3 and count
  // 2 pass, while first 4 and count 2 fail because 4 > 3.
  if (first < 0 || count < 0 || first > count_ - count || (count && !out)) return false;
  if (count == 0) return true;
  std::memcpy(out, rows_ + first, size_t(count) * sizeof(ListRow*));
  std::memmove(rows_ + first, rows_ + first + count,
               size_t(count_ - first - count) * sizeof(ListRow*));
  count_ -= count;
  return true;
}

ListRow** ListRowStore::TakeAll(int32_t* count) noexcept {
  ListRow** all = rows_;
  *count = count_;
  // Forgotten here so that the store no longer frees the array or the rows; both belong to the
  // caller now.
  rows_ = nullptr;
  count_ = capacity_ = 0;
  return all;
}

void ListRowStore::Clear() noexcept {
  // Rows go from the end: a row's destructor may release objects whose
  // handlers look at the list, which then sees a consistent count.
  while (count_ > 0) {
    ListRow* row = rows_[--count_];
    delete row;
  }
  RtFree(rows_);
  rows_ = nullptr;
  capacity_ = 0;
}
