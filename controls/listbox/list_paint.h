// Painting the rows area of the multi-column list.
//
// Rows are painted into a scroll image (an offscreen picture of the rows
// area) that remembers which block of cells it holds up to date: the clean
// range, with the top row and horizontal offset it was painted at. A scroll
// shifts the image onto itself and paints only what came in; a change to a
// cell cuts the clean block on the side that loses the fewest cells. The
// image is then copied to the target, and the focus rectangle, the drop
// line and the frame are drawn over it there (the focus rectangle inverts,
// so it must never reach the image).
//
// The geometry and the bookkeeping are pure code here so that they can be
// tested without a window; the painter itself is MultiColumnListControl's
// (list_paint.cpp).
#pragma once

#include <cstdint>

#include "graphics/context/drawing_types.h"

// The selection colour of a list without the keyboard focus, and the
// colour of a drop line that would be refused.
inline constexpr DrawColour kListInactiveSelection{212, 208, 200, 0};
inline constexpr DrawColour kListDropRefused{136, 136, 136, 0};

// Indentation of column 0 in a hierarchical list, and of other cells.
inline constexpr int32_t kListLevelIndent = 12;
inline constexpr int32_t kListFolderIndent = 20;
inline constexpr int32_t kListCellIndent = 4;
// A check box or a picture moves the text this far right.
inline constexpr int32_t kListGlyphWidth = 20;
inline constexpr int32_t kListDisclosureSize = 12;
// Text stops this short of the cell's right edge; offsets never go further
// left than this.
inline constexpr int32_t kListTextRightGap = 5;
inline constexpr int32_t kListMinimumTextOffset = -4;

// The block of cells the scroll image holds up to date.
struct ListCleanRange {
  int32_t firstRow = -1, lastRow = -1;
  int32_t firstColumn = -1, lastColumn = -1;
  int32_t topRow = 0, offset = 0;  // where the block was painted

  bool Empty() const noexcept { return firstRow < 0 || firstColumn < 0; }
  bool Holds(int32_t row, int32_t column) const noexcept {
    return !Empty() && row >= firstRow && row <= lastRow && column >= firstColumn &&
           column <= lastColumn;
  }
  void Clear() noexcept { firstRow = lastRow = firstColumn = lastColumn = -1; }

  // Shrinks the block so that it no longer holds cell (row, column); -1
  // stands for every row or column. A whole row or column is cut off on the
  // side nearer the block's edge; a single cell cuts whichever of its row
  // or column loses fewer cells. False (nothing changed) for an index
  // below -1.
  bool CellsInvalidate(int32_t row, int32_t column) noexcept;
  // Rows first..last leave the block (a run of selection changes, say):
  // the side that keeps more rows stays.
  void RowsCut(int32_t first, int32_t last) noexcept;
  // Everything from `row` (or `column`) on is dirty.
  void RowsChangedFrom(int32_t row) noexcept;
  void ColumnsChangedFrom(int32_t column) noexcept;
};

// Measures `length` bytes of UTF-8 text in pixels (the context's font, in
// the painter; a fake in tests).
using ListTextMeasure = int32_t (*)(void* measurer, const uint8_t* text, int32_t length);

struct ListTextPlacement {
  int32_t alignment = 0;  // 0 or 1 left, 2 centre, 3 right, 4 decimal
  int32_t offset = 0;     // the node's or the column's extra offset
  int32_t width = 0;      // of the text rectangle
};

// Where a cell's text starts, relative to its text rectangle's left edge.
// For decimal alignment `decimal` (UTF-8, may be null or empty: right
// alignment) is looked for in the text; when the part before it fits, the
// truncation suffix is no longer wanted (*suffixWanted set false) so that
// a cut fraction shows no ellipsis. Never below kListMinimumTextOffset.
int32_t ListCellTextOffsetCompute(const ListTextPlacement& placement, const uint8_t* text,
                                  int32_t length, const uint8_t* decimal, int32_t decimalLength,
                                  ListTextMeasure measure, void* measurer,
                                  bool* suffixWanted) noexcept;

// Each ListPaintCell call is reported here when a watcher is installed
// (tests count what a paint repainted). Returns the previous watcher.
using ListCellPaintWatcher = void (*)(int32_t row, int32_t column);
ListCellPaintWatcher ListCellPaintWatcherSet(ListCellPaintWatcher watcher) noexcept;
ListCellPaintWatcher ListCellPaintWatcherGet() noexcept;
