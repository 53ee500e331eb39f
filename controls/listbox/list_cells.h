// Cells of the multi-column list: their texts set and read back as one
// text for a row, a column or the whole list, their types and check
// states, their borders and check boxes. The operations are members of
// MultiColumnListControl (list_cells.cpp); what needs no list is here.
//
// Texts are joined with a tab between cells and a CR LF between rows;
// splitting also takes a lone CR or LF as a row break, since texts pasted
// from elsewhere carry either.
#pragma once

#include <cstdint>

#include "controls/listbox/list_input.h"
#include "graphics/context/drawing_types.h"

class MultiColumnListControl;

// Hands the presses the routing offers on to the list: the cells (a check
// box, a press that starts an edit), the disclosure triangles and the row
// drags.
class ListCellPressTargets final : public ListPressTargets {
 public:
  explicit ListCellPressTargets(MultiColumnListControl* list) noexcept : list_(list) {}
  bool ListCellPress(int32_t row, int32_t column, int32_t x, int32_t y,
                     const ShortRect& cell) noexcept override;
  bool ListDisclosurePress(int32_t row, int32_t x, int32_t y) noexcept override;
  bool ListRowPressDrag(int32_t row) noexcept override;

 private:
  MultiColumnListControl* list_;
};

inline constexpr char kListLineBreak[] = "\r\n";
inline constexpr int32_t kListLineBreakLength = 2;
inline constexpr char kListCellSeparator = '\t';
// Stored texts reach columns 0..255 (a node's column is a byte); only the
// first kListColumnSlots have column records.
inline constexpr int32_t kListLastTextColumn = 255;

enum ListCellType : uint8_t {
  kListCellText = 0,
  kListCellCheckBox = 2,
  kListCellEditable = 3,
  kListCellEditableMultiLine = 4,
};

enum ListBorderSide : int32_t {
  kListBorderTop = 0,
  kListBorderLeft = 1,
  kListBorderBottom = 2,
  kListBorderRight = 3,
};

// The line a border style draws: 0 for styles that draw none (0, 1 and
// anything past 5).
int32_t ListBorderThickness(int32_t style) noexcept;
// How far a side's border reaches into the cell: the thickness, and 0 for
// a side that draws no line (a cell without borders keeps its whole area).
int32_t ListBorderWidth(int32_t style) noexcept;
// `cell` shrunk by the widths of the four combined styles (top, left,
// bottom, right).
ShortRect ListInnerRectOf(const ShortRect& cell, const int32_t styles[4]) noexcept;
// The check box of a cell whose box starts at `left`: s - 2 pixels square
// with s = min(cell height, 20), one pixel below the vertical centring.
ShortRect ListCheckBoxRectOf(const ShortRect& cell, int32_t left) noexcept;
// Whether a press at (x, y) hits the box: within its columns and less than
// 16 pixels below its top (a row taller than the box still needs the
// press near the box).
bool ListCheckBoxHit(const ShortRect& box, int32_t x, int32_t y) noexcept;

// One piece of a text cut at separators: [begin, end) of its bytes.
struct ListTextPiece {
  int32_t begin = 0, end = 0;
};
// Cuts `text` at row breaks (CR LF, CR or LF) and, with `atTabs`, at tabs
// too; calls `take` with each piece in order until it answers false. An
// empty text gives one empty piece.
template <typename Take>
void ListTextSplit(const uint8_t* text, int32_t length, bool atTabs, Take take) {
  int32_t begin = 0;
  for (int32_t i = 0; i <= length; ++i) {
    const bool end = i == length;
    const uint8_t ch = end ? 0 : text[i];
    if (!end && ch != '\r' && ch != '\n' && !(atTabs && ch == kListCellSeparator)) continue;
    if (!take(ListTextPiece{begin, i})) return;
    if (!end && ch == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
}
