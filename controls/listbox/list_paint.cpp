/*
 * Paints the rows of a multi-column list and keeps count of which painted cells can be reused.
 * ListPaint draws either straight to the target or into an off-screen image that is then copied to
 * it, and puts the focus rectangle, drop line and frame on the target afterwards. In the image,
 * `clean_` names one block of cells that are still good: ListPaintRows shifts the old pixels after
 * a scroll and ListPaintRow skips the cells in the block. The invalidating methods shrink that
 * block and set `paintFlag_`, which the next paint reads. Draw handlers may close the list during
 * a paint, so `closed` is tested again after the calls that can run them.
 */
#include "controls/listbox/list_paint.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "controls/listbox/column_header.h"
#include "controls/listbox/list_box.h"
#include "core/exceptions/raise.h"
#include "core/objects/object_hold.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "graphics/context/clipped_context.h"
#include "graphics/context/drawing_state.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/styles/text_fit.h"
#include "text/numbers/locale_separators.h"
#include "values/arrays/array.h"

// ---- The clean block ------------------------------------------------------------------

namespace {

// Cuts [first, last] at `at`: the part from `at` to the nearer edge goes.
void CutAt(int32_t at, int32_t* first, int32_t* last) noexcept {
  // An empty range (first above last) also leaves here, because no position can pass both tests.
  if (at < *first || at > *last) return;
  // For [0, 9] the centre is 5: a cut at 4 leaves [5, 9] and a cut at 5 leaves [0, 4]. For the
  // single cell [3, 3] the centre is 3, so `last` becomes 2 and the range ends up crossed, which
  // the caller has to turn into an empty one.
  const int32_t centre = *first + (*last - *first + 1) / 2;
  if (at < centre)
    *first = at + 1;
  else
    *last = at - 1;
}

// Cells lost when [first, last] is cut at `at` (times the other side).
int64_t CutLoss(int32_t at, int32_t first, int32_t last, int32_t across) noexcept {
  // This must be the same centre as in CutAt, or the loss would be counted for a side that is not
  // the one cut. For [0, 9] cut at 7 with 4 cells across, the rows 7 to 9 go and the loss is 3 * 4
  // = 12.
  const int32_t centre = first + (last - first + 1) / 2;
  const int32_t lost = at < centre ? at - first + 1 : last - at + 1;
  // Widened before the multiplication, since rows times columns may pass 32 bits.
  return int64_t(lost) * across;
}

// Shared by every list in the process. Null means nobody watches; otherwise ListPaintCell calls it
// with the row and column before it draws the cell.
ListCellPaintWatcher g_cellPaintWatcher = nullptr;

}  // namespace

// An index of -1 stands for all rows or all columns, so (-1, -1) drops the whole block and (5, -1)
// drops row 5. False means an index below -1 and leaves the block untouched; ListCellsInvalidate
// turns it into an out-of-bounds error.
bool ListCleanRange::CellsInvalidate(int32_t row, int32_t column) noexcept {
  if (row < -1 || column < -1) return false;
  if (Empty()) return true;
  if (row == -1 && column == -1) {
    Clear();
  } else if (column == -1) {
    CutAt(row, &firstRow, &lastRow);
  } else if (row == -1) {
    CutAt(column, &firstColumn, &lastColumn);
  } else if (Holds(row, column)) {
    // Keep the larger remainder: the side whose cut loses fewer cells goes.
    const int32_t rowsKept = lastRow - firstRow + 1, columnsKept = lastColumn - firstColumn + 1;
    // The block must stay one rectangle, so a single bad cell costs a whole strip of rows or
    // columns. With rows 0 to 9, columns 0 to 3 and the cell (7, 1), cutting rows loses 3 * 4 = 12
    // cells and cutting columns loses 2 * 10 = 20, so rows 0 to 6 remain with their four columns.
    // A tie cuts rows.
    const int64_t byRows = CutLoss(row, firstRow, lastRow, columnsKept);
    const int64_t byColumns = CutLoss(column, firstColumn, lastColumn, rowsKept);
    if (byRows <= byColumns)
      CutAt(row, &firstRow, &lastRow);
    else
      CutAt(column, &firstColumn, &lastColumn);
  }
  // A cut through a range one cell wide leaves its ends crossed; this makes it a proper empty
  // block.
  if (firstRow > lastRow || firstColumn > lastColumn) Clear();
  return true;
}

// Takes the rows `first` to `last` out of the block. A band that touches or passes one end trims
// that end. A band strictly inside would split the block, so just the larger side is kept: rows 0
// to 9 without 3 to 4 become 5 to 9, and without 5 to 6 they become 0 to 4. Equal sides keep the
// upper one. A reversed band changes nothing.
void ListCleanRange::RowsCut(int32_t first, int32_t last) noexcept {
  if (Empty() || last < firstRow || first > lastRow || last < first) return;
  if (first <= firstRow && last >= lastRow) {
    Clear();
  } else if (first <= firstRow) {
    firstRow = last + 1;
  } else if (last >= lastRow) {
    lastRow = first - 1;
  } else if (first - firstRow >= lastRow - last) {
    lastRow = first - 1;
  } else {
    firstRow = last + 1;
  }
}

// Everything from `row` down is dropped, for changes that also affect the rows after it; the rows
// above stay good. With rows 2 to 9 in the block, row 6 leaves 2 to 5, and row 2 or less leaves
// nothing.
void ListCleanRange::RowsChangedFrom(int32_t row) noexcept {
  if (Empty()) return;
  if (row <= firstRow)
    Clear();
  else if (row <= lastRow)
    lastRow = row - 1;
}

// The same rule sideways: the columns left of `column` stay good.
void ListCleanRange::ColumnsChangedFrom(int32_t column) noexcept {
  if (Empty()) return;
  if (column <= firstColumn)
    Clear();
  else if (column <= lastColumn)
    lastColumn = column - 1;
}

// Returns where the text starts, counted from the left edge of its rectangle. With 90 units
// available and a text 30 wide, alignment 2 (centred) adds 30 to the offset and alignment 3
// (right) adds 60; other values but 4 leave the offset alone. `suffixWanted` is written only to
// turn it off, so the caller must set it to true first.
int32_t ListCellTextOffsetCompute(const ListTextPlacement& placement, const uint8_t* text,
                                  int32_t length, const uint8_t* decimal, int32_t decimalLength,
                                  ListTextMeasure measure, void* measurer,
                                  bool* suffixWanted) noexcept {
  int32_t offset = placement.offset;
  const int32_t available = placement.width - kListTextRightGap;
  // Measures the first `n` bytes. No bytes or no measuring function counts as width 0, which lets
  // callers pass a null text with length 0.
  const auto width = [&](int32_t n) { return n > 0 && measure ? measure(measurer, text, n) : 0; };
  switch (placement.alignment) {
    case 2: offset += (available - width(length)) / 2; break;
    case 3: offset += available - width(length); break;
    case 4: {
      int32_t at = -1;
      if (decimal && decimalLength > 0) {
        // Looks for the first separator, comparing all its bytes because it may be longer than
        // one. The bound on `i` keeps the comparison inside the text.
        for (int32_t i = 0; i + decimalLength <= length && at < 0; ++i)
          if (std::memcmp(text + i, decimal, size_t(decimalLength)) == 0) at = i;
      }
      // Without a separator the text ends where a separator would begin, so whole numbers line up
      // with the digits before the point. With 90 available and "12" measuring 14, both "12" and
      // "12.5" start at offset + 76.
      if (at < 0) {
        offset += available - width(length);
        break;
      }
      const int32_t before = width(at);
      offset = std::max(offset + available - before, kListMinimumTextOffset);
      // Once the part before the separator fits, the fraction may be cut off without dots. If even
      // that part is too wide, the flag keeps its value and the dots show that digits are lost.
      if (offset + before <= placement.width && suffixWanted) *suffixWanted = false;
      break;
    }
    default: break;
  }
  // A text wider than its room would start left of the cell; it is held at the minimum instead and
  // loses its right end.
  return std::max(offset, kListMinimumTextOffset);
}

// Hands back the former watcher, so that a caller can put it back when it is done.
ListCellPaintWatcher ListCellPaintWatcherSet(ListCellPaintWatcher watcher) noexcept {
  const ListCellPaintWatcher previous = g_cellPaintWatcher;
  g_cellPaintWatcher = watcher;
  return previous;
}

ListCellPaintWatcher ListCellPaintWatcherGet() noexcept { return g_cellPaintWatcher; }

// ---- The painter ----------------------------------------------------------------------

namespace {

constexpr DrawColour kBlack{0, 0, 0, 0};
constexpr char kTruncationSuffix[] = "...";
// Visual-style parts and states the painter draws.
constexpr int kButtonCheckBoxPart = 3, kCheckUnchecked = 1, kCheckChecked = 5,
              kCheckUncheckedDisabled = 4, kCheckCheckedDisabled = 8;
constexpr int kTreeGlyphPart = 2, kGlyphClosed = 1, kGlyphOpen = 2;
constexpr int kFramePart = 1, kFrameState = 1;

DrawColour SystemColour(int index) noexcept {
  const COLORREF c = GetSysColor(index);
  return DrawColour{GetRValue(c), GetGValue(c), GetBValue(c), 0};
}

// Keeps the low 16 bits as a signed number, the range of the short rectangles: 40000 becomes
// -25536.
int32_t Wrap16(int32_t v) noexcept { return int16_t(uint16_t(uint32_t(v))); }

// Leaves `colour` set on the context. A caller that needs the old colour has to save it, as
// ListAreaClear does.
void FillWith(DrawingContext* context, const ShortRect& rect, DrawColour colour) noexcept {
  context->ColourSet(colour);
  context->FillRect(&rect);
}

// Fits the measuring callback of ListCellTextOffsetCompute. `measurer` must be a DrawingContext
// with its font, size and style already set, since the width depends on them.
int32_t MeasureUtf8(void* measurer, const uint8_t* text, int32_t length) {
  auto* context = static_cast<DrawingContext*>(measurer);
  return int32_t(
      context->StringWidth(OwnedString::Adopt(StringMake(text, uint32_t(length), Encoding::UTF8)),
                           false));
}

// The first line of a cell's text: cut at the line terminator, then at the
// other line-end character.
int32_t FirstLineLength(const uint8_t* text, int32_t length) noexcept {
  const void* lf = std::memchr(text, kListLineTerminator, size_t(length));
  if (lf) length = int32_t(static_cast<const uint8_t*>(lf) - text);
  // Searches only the part left by the first cut, so the earlier of the two line ends wins in
  // either order. With the terminator at 5 and '\r' at 2 the result is 2.
  const void* cr = std::memchr(text, '\r', size_t(length));
  if (cr) length = int32_t(static_cast<const uint8_t*>(cr) - text);
  return length;
}

// The device rectangle of `rect` on a context (its origin taken off).
RECT DeviceRect(DrawingContext* context, const ShortRect& rect) noexcept {
  return RECT{rect.left - context->OriginX(), rect.top - context->OriginY(),
              rect.right - context->OriginX(), rect.bottom - context->OriginY()};
}

// Draws a visual-style part into the context's DC; false when no theme
// (or the class, or the part) can be drawn.
bool ThemedPartDraw(DrawingContext* context, const wchar_t* themeClass, int part, int state,
                    const ShortRect& rect, HWND window) noexcept {
  const ListThemeApi& api = ListThemeApiCurrent();
  // The entry points are tested one by one as well, so a partly filled table falls back to the
  // classic drawing.
  if (!api.Active() || !api.openThemeData || !api.drawThemeBackground || !api.closeThemeData)
    return false;
  HANDLE theme = api.openThemeData(window, themeClass);
  if (!theme) return false;
  HDC dc = context->BlitDcGet();
  // Stays a failure when there is no DC, so the caller draws its classic form instead.
  HRESULT drawn = E_FAIL;
  if (dc) {
    const RECT r = DeviceRect(context, rect);
    drawn = api.drawThemeBackground(theme, dc, part, state, &r, nullptr);
  }
  // Runs whether or not a DC was obtained, pairing each BlitDcGet with one release.
  context->BlitDcRelease();
  api.closeThemeData(theme);
  return SUCCEEDED(drawn);
}

// The graphics object handed to a cell draw handler: clipped to the cell
// on the list's context; what the handler leaves in it (font, colour,
// pen) carries over to the list's context, as one drawing would.
class CellGraphics {
 public:
  // Either allocation may fail, which leaves Object() null; callers must test it before they call
  // a handler.
  CellGraphics(DrawingContext* context, const ShortRect& rect) noexcept : context_(context) {
    // The clip rectangle is given relative to the context's origin, because `rect` is in the
    // list's coordinates and the origin may be the corner of the row area.
    clipped_ = new (std::nothrow) ClippedDrawingContext(
        context, rect.left - context->OriginX(), rect.top - context->OriginY(),
        rect.right - rect.left, rect.bottom - rect.top);
    if (clipped_) object_ = GraphicsObjectNew(clipped_);
  }
  ~CellGraphics() {
    // The state is copied back before the releases below, while the clipped context can still be
    // read. Nothing is copied when no object was made, as no handler has run then.
    if (clipped_ && object_) {
      context_->FontNameSet(OwnedString::Share(clipped_->FontName()));
      context_->FontSizeSet(clipped_->FontSize());
      context_->TextUnitSet(clipped_->TextUnit());
      context_->FontStyleSet(clipped_->Style());
      context_->ColourSet(clipped_->Colour());
      context_->PenSizeSet(clipped_->PenWidth(), clipped_->PenHeight());
    }
    // The object goes before the context it was built on.
    ObjectRelease(object_);
    if (clipped_) DrawingContextRelease(clipped_);
  }
  // A copy would release the same object and context a second time.
  CellGraphics(const CellGraphics&) = delete;
  CellGraphics& operator=(const CellGraphics&) = delete;
  RuntimeObject* Object() const noexcept { return object_; }

 private:
  DrawingContext* context_;
  ClippedDrawingContext* clipped_ = nullptr;
  RuntimeObject* object_ = nullptr;
};

using BackgroundDrawHandler = int32_t (*)(RuntimeObject*, RuntimeObject*, int32_t, int32_t);
using TextDrawHandler = int32_t (*)(RuntimeObject*, RuntimeObject*, int32_t, int32_t, int32_t,
                                    int32_t);

}  // namespace

// Gives a cell's full rectangle, not cut to the row area. A column outside 0 to count - 1 gives
// the strip right of the last column. The result is held to 16 bits, so it is only meaningful for
// rows near the view; ListDropLineDraw and ListCellsInvalidate check the position in wider numbers
// themselves.
void MultiColumnListControl::ListCellRect(ShortRect* out, int32_t row, int32_t column) noexcept {
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  const int32_t count = ColumnCount();
  // Column edges are taken relative to the first column, so that column 0 starts at the area's
  // left edge when nothing is scrolled sideways.
  const int32_t origin = columns[0].left;
  int32_t left, right;
  if (column >= 0 && column < count) {
    left = area.left + Wrap16(columns[column].left - origin) - horizontalOffset;
    right = area.left + Wrap16(columns[column].right - origin) - horizontalOffset;
  } else {
    // With no columns the index is held at 0 rather than -1.
    left = area.left + Wrap16(columns[std::max(count - 1, int32_t(0))].right - origin) -
           horizontalOffset;
    // When the columns reach past the area, the strip gets width 0 instead of a negative one, and
    // the painters skip it.
    right = std::max(int32_t(area.right), left);
  }
  // With area.top 20, a row height of 16 and topRow 3, row 5 starts at 20 + 16 * 2 = 52.
  const int32_t top = area.top + h * (row - topRow);
  *out = ShortRectMake(Wrap16(top), Wrap16(left), Wrap16(top + h), Wrap16(right));
}

// Makes sure the image and its context match the row area. On false neither is left behind, and
// ListPaint draws straight to the target.
bool MultiColumnListControl::ScrollImageEnsure(const ShortRect& area) noexcept {
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (scrollImage_ && scrollImage_->Width() == w && scrollImage_->Height() == h &&
      scrollArea_.left == area.left && scrollArea_.top == area.top)
    return true;
  // A new size or place (a resize, a header shown): the old image is of
  // no use.
  ListScrollImageRelease();
  scrollImage_ = DibPictureNew(32, ShortRectPackFirst(0, 0),
                               ShortRectPackFirst(int16_t(h), int16_t(w)));
  if (scrollImage_ && !scrollImage_->IsValid()) {
    PicturePortRelease(scrollImage_);
    scrollImage_ = nullptr;
  }
  if (!scrollImage_) return false;
  scrollContext_ = new (std::nothrow) GdiDrawingContext(scrollImage_);
  if (!scrollContext_) {
    ListScrollImageRelease();
    return false;
  }
  // With the area's corner as origin, the painters use the same coordinates for the image as for
  // the target: the point (area.left, area.top) lands on the image's first pixel.
  scrollContext_->OriginSet(area.left, area.top);
  scrollArea_ = area;
  return true;
}

// Releases the context before the picture it draws on. A later image starts without any painted
// cells, so the clean block is emptied and a repaint is asked for.
void MultiColumnListControl::ListScrollImageRelease() noexcept {
  if (scrollContext_) DrawingContextRelease(scrollContext_);
  scrollContext_ = nullptr;
  if (scrollImage_) PicturePortRelease(scrollImage_);
  scrollImage_ = nullptr;
  clean_.Clear();
  paintFlag_ = 1;
}

void MultiColumnListControl::ListPaint(DrawingContext* target) noexcept {
  if (!target || closed || !VisibleQuery()) return;
  ShortRect area;
  ListRowsArea(&area);
  if (area.right <= area.left || area.bottom <= area.top) return;
  DrawingContext* context = target;
  // If the image can't be made, the paint goes on with the target itself.
  if (scrollImageWanted && ScrollImageEnsure(area)) context = scrollContext_;
  if (fontName) context->FontNameSet(OwnedString::Share(fontName));
  context->FontSizeSet(fontSize);
  context->TextUnitSet(textUnit);
  context->FontStyleSet(styleBits);
  // Cell handlers may close the list: it stays until the paint is done.
  EventBegin();
  {
    ClipRegionSaver clip(context);
    context->ClipRectSet(&area);
    ListPaintRows(context);
  }
  // A handler may have closed the list during the rows; then neither the image nor the decorations
  // are drawn.
  if (!closed) {
    if (context != target) {
      ClipRegionSaver clip(target);
      target->ClipRectSet(&area);
      // The whole image is copied at each paint, even when ListPaintRows found nothing to redraw,
      // because the target may have lost its pixels.
      target->PictureDrawAt(area.left, area.top, scrollImage_, 0, 0, area.right - area.left,
                            area.bottom - area.top, false);
    }
    // Drawn on the target and not in the image, so that moving the focus or the drop position
    // leaves no marks in the image and a scroll doesn't carry them along.
    ListFocusRectDraw(target);
    ListDropLineDraw(target);
    if (hasBorder) ListFrameDraw(target);
  }
  EventEnd();
}

// First brings the clean block into line with the scroll position, then paints the slots from the
// top down, and at the end records what is clean for the next paint.
void MultiColumnListControl::ListPaintRows(DrawingContext* context) noexcept {
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  // Only the image keeps its pixels between paints; drawing straight to the target has to paint
  // every visible cell.
  const bool imaged = scrollContext_ && context == scrollContext_;
  if (!imaged) {
    clean_.Clear();
    paintFlag_ = 1;
  } else if (!clean_.Empty() && clean_.offset != horizontalOffset) {
    // Columns partly shown at an edge are clean only as far as they were
    // shown, so a sideways move repaints rather than copies.
    clean_.Clear();
    paintFlag_ = 1;
  } else if (!clean_.Empty() && clean_.topRow != topRow) {
    // Going from topRow 3 to 5 with rows 16 high gives 16 * (3 - 5) = -32: the pixels move up by
    // 32 and a band 32 high is uncovered at the bottom. The product is taken in 64 bits because a
    // long jump could overflow 32.
    const int64_t shift = int64_t(h) * (clean_.topRow - topRow);
    const int32_t height = area.bottom - area.top, width = area.right - area.left;
    // After a jump of a full area height or more, no old pixel is still in view.
    if (shift >= height || shift <= -height) {
      clean_.Clear();
    } else {
      const int32_t dy = int32_t(shift);
      // The DC uses image coordinates from (0, 0), while `uncovered` below is in the list's
      // coordinates. The clean block needs no shift, since it counts rows and not pixels.
      if (HDC dc = context->BlitDcGet())
        BitBlt(dc, 0, dy, width, height, dc, 0, 0, SRCCOPY);
      context->BlitDcRelease();
      const ShortRect uncovered =
          dy > 0 ? ShortRectMake(area.top, area.left, area.top + dy, area.right)
                 : ShortRectMake(area.bottom + dy, area.left, area.bottom, area.right);
      // The band still shows old pixels, and parts of it may get no cell painted over them.
      ListAreaClear(context, uncovered);
    }
    paintFlag_ = 1;
  }
  // No change since the last full paint: the image can be copied as it is.
  if (!paintFlag_) return;

  ListBoxData* d = Data();
  // With this set, the rows below the last one are painted as empty cells, with borders and
  // background handler; otherwise they are one blank area.
  const bool fillEmpty = d && d->fillEmptyArea != 0;
  const int32_t count = ColumnCount();
  int32_t row = topRow;
  for (int32_t y = area.top; y < area.bottom; y += h, ++row) {
    ShortRect slot = ShortRectMake(y, area.left, std::min(y + h, int32_t(area.bottom)), area.right);
    if (row < rowCount) {
      ListPaintRow(context, row, slot, runs.Contains(row) || row == paintRow);
    } else if (fillEmpty) {
      // The index `count` itself is included: it stands for the strip right of the last column.
      for (int32_t c = 0; c <= count && !closed; ++c) {
        ShortRect cell;
        ListCellRect(&cell, row, c);
        if (cell.right <= cell.left || cell.right <= area.left || cell.left >= area.right)
          continue;
        ListEmptyCellPaint(context, cell, row, c, false);
      }
    } else {
      // Below the last row the list shows nothing of its own.
      slot.bottom = area.bottom;
      ListAreaClear(context, slot);
      break;
    }
    if (closed) return;
  }

  // Reached only after a full pass. A return on `closed` above leaves the flag set.
  paintFlag_ = 0;
  clean_.Clear();
  // Counts whole rows only, as the cut row at the bottom has been painted in part. With an area
  // 100 high, rows of 16 and topRow 3, the last clean row is 3 + 6 - 1 = 8, although a piece of
  // row 9 shows. A short list stops at its own last row.
  const int32_t last = std::min(topRow + (area.bottom - area.top) / h - 1, rowCount - 1);
  int32_t firstColumn = -1, lastColumn = -1;
  for (int32_t c = 0; c < count; ++c) {
    ShortRect cell;
    ListCellRect(&cell, topRow, c);
    if (cell.right >= area.left && cell.left <= area.right) {
      if (firstColumn < 0) firstColumn = c;
      lastColumn = c;
    }
  }
  // With no rows or no column in view, the block stays empty.
  if (last >= topRow && firstColumn >= 0) {
    clean_.firstRow = topRow;
    clean_.lastRow = last;
    clean_.firstColumn = firstColumn;
    clean_.lastColumn = lastColumn;
  }
  clean_.topRow = topRow;
  clean_.offset = horizontalOffset;
}

void MultiColumnListControl::ListPaintRow(DrawingContext* context, int32_t row,
                                          const ShortRect& rect, bool selected) noexcept {
  ListRow* record = ListRowGet(row);
  const int32_t count = ColumnCount();
  ShortRect strip;
  // The strip beyond the last column is filled first, and it takes the row's selection colour.
  // `rect` may be cut at the bottom of the area, so its height is used here.
  ListCellRect(&strip, row, count);
  strip.top = rect.top;
  strip.bottom = rect.bottom;
  if (strip.right > strip.left) ListRowBackgroundPaint(context, strip, selected);
  ListBoxData* d = Data();
  const bool fillEmpty = d && d->fillEmptyArea != 0;
  for (int32_t c = 0; c <= count && !closed; ++c) {
    ShortRect cell;
    ListCellRect(&cell, row, c);
    cell.bottom = std::min(cell.bottom, rect.bottom);
    if (cell.right <= cell.left || cell.right <= rect.left || cell.left >= rect.right) continue;
    if (c < count) {
      // This is where a repaint saves its work: the cell's pixels are already in the image,
      // perhaps moved there by the shift in ListPaintRows.
      if (clean_.Holds(row, c)) continue;
      ListPaintCell(context, cell, record, record ? record->Cell(c) : nullptr, row, c, selected);
    } else if (fillEmpty) {
      ListEmptyCellPaint(context, cell, row, count, selected);
    }
  }
}

// Draws from back to front: background, disclosure glyph, check box, picture, text, borders.
// `text` starts as the whole cell, and each item on the left moves its left edge further in, so
// the order also sets the layout.
void MultiColumnListControl::ListPaintCell(DrawingContext* context, const ShortRect& rect,
                                           ListRow* record, ListCellNode* node, int32_t row,
                                           int32_t column, bool selected) noexcept {
  if (g_cellPaintWatcher) g_cellPaintWatcher(row, column);
  const bool taken = ListCellBackground(context, rect, row, column, selected);
  if (closed) return;
  ShortRect text = rect;
  if (column == 0 && hierarchical) {
    if (record) {
      // A folderState of -1 draws no glyph, but the folder indent is still added below, so names
      // at the same depth line up.
      if (record->folderState != -1) {
        ShortRect box;
        ListDisclosureRect(&box, row);
        ListDisclosureDraw(context, box, record->folderState, selected);
      }
      text.left = int16_t(text.left + record->depth * kListLevelIndent + kListFolderIndent);
    } else {
      text.left = int16_t(text.left + kListFolderIndent);
    }
  } else {
    text.left = int16_t(text.left + kListCellIndent);
  }
  if (column < kListColumnSlots && ListCellTypeGet(row, column) == kListCellCheckBox) {
    ListCheckBoxDraw(context, row, column);
    text.left = int16_t(text.left + kListGlyphWidth);
  }
  // The room for the picture is taken even when the tag turns out not to be a picture.
  if (node && node->tag) {
    if (PicturePort* picture = PicturePortOf(node->tag)) {
      const int32_t w = picture->Width(), ph = picture->Height();
      // Centres the picture on text.left + 8: one 16 wide starts at text.left, one 24 wide starts
      // 4 to its left. Vertically, a picture 16 high in a cell 20 high starts (20 - 16 + 1) / 2 =
      // 2 below the top.
      const int32_t x = text.left - w / 2 + 8;
      const int32_t y = rect.top + (rect.bottom - rect.top - ph + 1) / 2;
      context->PictureDrawAt(x, y, picture, 0, 0, w, ph, false);
    }
    text.left = int16_t(text.left + kListGlyphWidth);
  }
  text.right = int16_t(text.right - kListTextRightGap);
  if (node) {
    // The editor opens over this rectangle.
    node->textRect[0] = text.top;
    node->textRect[1] = text.left;
    node->textRect[2] = text.bottom;
    node->textRect[3] = text.right;
  }
  // The open editor covers this cell, so its text isn't painted underneath.
  const bool edited = editor_ && row == editRow && column == editColumn;
  if (!edited) ListCellTextDraw(context, text, node, row, column, selected, selected && !taken);
  if (closed) return;
  // The column count is read again, after the handlers have had their turn.
  if (column < ColumnCount()) {
    ShortRect area;
    ListRowsArea(&area);
    ClipRegionSaver clip(context);
    context->ClipRectSet(&area);
    ListCellBordersDraw(context, rect, row, column);
  }
}

// Fills the cell, then lets the background handler draw over it. True means that the handler took
// over the drawing or that the list was closed; callers must test `closed` before they go on.
bool MultiColumnListControl::ListCellBackground(DrawingContext* context, const ShortRect& rect,
                                                int32_t row, int32_t column,
                                                bool selected) noexcept {
  ListRowBackgroundPaint(context, rect, selected);
  context->ColourSet(kBlack);
  auto handler = reinterpret_cast<BackgroundDrawHandler>(Handler(kListEventCellBackgroundDraw));
  RuntimeObject* owner = control;
  if (!handler || !owner) return false;
  bool taken = false;
  {
    ObjectHold hold(owner);
    CellGraphics graphics(context, rect);
    if (!graphics.Object()) return false;
    EventBegin();
    // Only the low byte of the answer counts: 0x100 is a no, 0x101 a yes.
    taken = (handler(owner, graphics.Object(), row, column) & 0xFF) != 0;
    EventEnd();  // ListPaint's own bracket keeps the peer
  }
  if (closed) return true;
  // A handler that declines may still have drawn something, so the selection is filled again.
  // Hierarchical lists have no selection fill here.
  if (!taken && selected && !hierarchical) ListRowBackgroundPaint(context, rect, selected);
  return taken;
}

// Only an enabled, non-hierarchical list shows its selection as a cell fill. A hierarchical one
// gets a band behind the text, drawn by ListCellTextDraw.
void MultiColumnListControl::ListRowBackgroundPaint(DrawingContext* context,
                                                    const ShortRect& rect,
                                                    bool selected) noexcept {
  DrawColour colour = SystemColour(COLOR_WINDOW);
  if (enabled && selected && !hierarchical)
    colour = hasFocus ? SystemColour(COLOR_HIGHLIGHT) : kListInactiveSelection;
  FillWith(context, rect, colour);
}

// Serves the cells below the last row and the strip right of the last column, so the background
// handler may be called with a row past the end or with `column` equal to the column count.
void MultiColumnListControl::ListEmptyCellPaint(DrawingContext* context, const ShortRect& rect,
                                                int32_t row, int32_t column,
                                                bool selected) noexcept {
  context->DrawBegin();
  ListCellBackground(context, rect, row, column, selected);
  if (closed) return;
  ShortRect area;
  ListRowsArea(&area);
  ClipRegionSaver clip(context);
  context->ClipRectSet(&area);
  ListCellBordersDraw(context, rect, row, column);
}

void MultiColumnListControl::ListAreaClear(DrawingContext* context,
                                           const ShortRect& rect) noexcept {
  const DrawColour saved = context->Colour();
  FillWith(context, rect, SystemColour(COLOR_WINDOW));
  context->ColourSet(saved);
}

DrawColour MultiColumnListControl::ListCellTextColour(int32_t column, bool highlighted) noexcept {
  if (!enabled) return SystemColour(COLOR_GRAYTEXT);
  // In a hierarchical list just column 0 is highlighted, matching the band that is drawn there.
  if (highlighted && (!hierarchical || column == 0))
    return hasFocus ? SystemColour(COLOR_HIGHLIGHTTEXT) : kBlack;
  return SystemColour(COLOR_WINDOWTEXT);
}

// Sets the font first, because the line height, the baseline and the measured width depend on it.
// Then it places the text, offers it to the text handler, and draws it itself if the handler
// declines.
void MultiColumnListControl::ListCellTextDraw(DrawingContext* context, const ShortRect& rect,
                                              ListCellNode* node, int32_t row, int32_t column,
                                              bool highlighted, bool highlightBackground) noexcept {
  (void)highlightBackground;
  const bool edited = editor_ && row == editRow && column == editColumn;
  if (fontName) context->FontNameSet(OwnedString::Share(fontName));
  // A node's size of 0 means the list's own size. Styles are joined instead, so a node can add to
  // the list's styles but not switch one off.
  context->FontSizeSet(node && node->fontSize ? float(node->fontSize) : fontSize);
  context->FontStyleSet((node ? node->styleBits : 0) | styleBits);
  context->TextUnitSet(textUnit);
  context->ColourSet(ListCellTextColour(column, highlighted && !edited));
  // The baseline, relative to the top of the cell. With a cell 20 high, a line height of 14 and an
  // ascent of 11 it is 3 + 11 = 14.
  const int32_t y = (rect.bottom - rect.top - context->LineHeight()) / 2 + context->FontAscent();
  const uint8_t* bytes = node && node->text ? StringBytes(node->text) : nullptr;
  const int32_t length = bytes ? FirstLineLength(bytes, int32_t(node->text->length)) : 0;

  // Alignment: the node's when set, else the column's.
  ListTextPlacement placement;
  const ListColumnRecord* record = column < kListColumnSlots ? &columns[column] : nullptr;
  placement.alignment = node && node->alignment ? node->alignment : (record ? record->alignment : 0);
  // A node that sets an alignment brings its own offset along, even if that is 0; the column's
  // offset applies only when the node sets neither.
  placement.offset = node && (node->alignment || node->alignmentOffset)
                         ? node->alignmentOffset
                         : (record ? record->alignmentOffset : 0);
  placement.width = rect.right - rect.left;
  bool suffixWanted = true;
  StringRecord* decimal = nullptr;
  if (placement.alignment == 4) LocaleSeparatorsGet(nullptr, &decimal, nullptr, nullptr);
  const int32_t x = ListCellTextOffsetCompute(
      placement, bytes, length, decimal ? StringBytes(decimal) : nullptr,
      decimal ? int32_t(decimal->length) : 0, &MeasureUtf8, context, &suffixWanted);
  // Released after the call above, which still reads its bytes.
  StringRelease(decimal);

  auto handler = reinterpret_cast<TextDrawHandler>(Handler(kListEventCellTextDraw));
  if (handler && control) {
    RuntimeObject* owner = control;
    bool taken = false;
    {
      ObjectHold hold(owner);
      CellGraphics graphics(context, rect);
      if (graphics.Object()) {
        EventBegin();
        // The handler gets `x` and `y` relative to the cell's text rectangle. A yes replaces the
        // default drawing below.
        taken = (handler(owner, graphics.Object(), row, column, x, y) & 0xFF) != 0;
        EventEnd();
      }
    }
    if (taken || closed) return;
  }
  if (length > 0) {
    StringRecord* line = StringMake(bytes, uint32_t(length), Encoding::UTF8);
    if (column == 0 && hierarchical && highlighted) {
      const int32_t textWidth = MeasureUtf8(context, bytes, length);
      const bool focused = hasFocus != 0;
      // The band reaches 3 units past the text on both sides. With rect.left 40, x 4 and a text 50
      // wide, the text covers 44 to 94 and the band 41 to 97.
      const ShortRect band = ShortRectMake(rect.top, rect.left + x - 3, rect.bottom,
                                           rect.left + x - 3 + textWidth + 6);
      FillWith(context, band, focused ? SystemColour(COLOR_HIGHLIGHT) : kListInactiveSelection);
      if (focused && optionFirst) context->FocusRectDraw(&band);
      // Replaces the colour chosen above, since the text now lies on the band.
      context->ColourSet(SystemColour(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    }
    DrawStringTruncated(context, line, rect.left + x, rect.top + y, rect.right - (rect.left + x),
                        suffixWanted ? StringMake(kTruncationSuffix, 3, Encoding::ASCII)
                                     : StringMakeEmpty(),
                        0);
  }
  // Goes back to the list's own font, so that a node's style and size don't reach what is drawn
  // next.
  context->FontStyleSet(styleBits);
  context->FontSizeSet(fontSize);
}

// Draws the sides whose style is above 1. The left side of column 0 is left out unless the list is
// scrolled sideways, and the top side of row 0 is left out too.
void MultiColumnListControl::ListCellBordersDraw(DrawingContext* context, const ShortRect& cell,
                                                 int32_t row, int32_t column) noexcept {
  int32_t styles[4];
  for (int32_t side = 0; side < 4; ++side)
    styles[side] = ListCellBorderGet(side, row, column, true);
  ShortRect inner;
  ListCellInnerRect(&inner, cell, row, column);
  bool drawn = false;
  const auto line = [&](int32_t style, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ListCellBorderPen(context, enabled != 0, style);
    // Starts the line's pattern at its own first point, so that it doesn't depend on the line
    // drawn before.
    context->PatternPhaseSet(x0, y0);
    context->PenMove(x0, y0);
    context->LineDraw(x1, y1);
    drawn = true;
  };
  // With the inner rectangle from 10 to 30 the upright lines end at 29, and the bottom line runs
  // at 30. The maximum keeps the end from lying above the start when the rectangle has no height.
  const int32_t penLast = std::max(int32_t(inner.bottom) - 1, int32_t(inner.top));
  if (styles[kListBorderLeft] > 1 && (column != 0 || horizontalOffset != 0))
    line(styles[kListBorderLeft], cell.left, inner.top, cell.left, penLast);
  if (styles[kListBorderRight] > 1) line(styles[kListBorderRight], inner.right, inner.top, inner.right, penLast);
  const int32_t rightLast = std::max(int32_t(inner.right) - 1, int32_t(inner.left));
  if (styles[kListBorderTop] > 1 && row != 0)
    line(styles[kListBorderTop], inner.left, cell.top, rightLast, cell.top);
  if (styles[kListBorderBottom] > 1)
    line(styles[kListBorderBottom], inner.left, inner.bottom, rightLast, inner.bottom);
  // Pen and pattern are put back only if a line has changed them.
  if (drawn) {
    context->PenNormal();
    context->PatternSet(0);
  }
}

// A cell without a node is drawn unchecked. The visual style is tried first, then the system's
// classic check box.
void MultiColumnListControl::ListCheckBoxDraw(DrawingContext* context, int32_t row,
                                              int32_t column) noexcept {
  ListCellNode* node = ListCellNodeFind(row, column, false);
  const bool checked = node && node->checkState != 0;
  ShortRect box;
  ListCheckBoxRect(&box, row, column);
  const int state = enabled ? (checked ? kCheckChecked : kCheckUnchecked)
                            : (checked ? kCheckCheckedDisabled : kCheckUncheckedDisabled);
  if (ThemedPartDraw(context, L"BUTTON", kButtonCheckBoxPart, state, box, Handle())) return;
  HDC dc = context->BlitDcGet();
  if (dc) {
    RECT r = DeviceRect(context, box);
    DrawFrameControl(dc, &r, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  context->BlitDcRelease();
}

// Works from the uncut cell, so the glyph stays in place when the row is cut at the bottom of the
// area. A missing row counts as depth 0.
void MultiColumnListControl::ListDisclosureRect(ShortRect* out, int32_t row) noexcept {
  ShortRect cell;
  ListCellRect(&cell, row, 0);
  ListRow* record = ListRowGet(row);
  const int32_t depth = record ? record->depth : 0;
  const int32_t left = cell.left + depth * kListLevelIndent + kListCellIndent;
  const int32_t top = cell.top + (cell.bottom - cell.top - kListDisclosureSize) / 2;
  *out = ShortRectMake(top, left, top + kListDisclosureSize, left + kListDisclosureSize);
}

void MultiColumnListControl::ListDisclosureDraw(DrawingContext* context, const ShortRect& rect,
                                                int32_t folderState, bool selected) noexcept {
  (void)selected;  // hierarchical rows highlight only their text
  const bool open = folderState == 1;
  if (ThemedPartDraw(context, L"TREEVIEW", kTreeGlyphPart, open ? kGlyphOpen : kGlyphClosed,
                     rect, Handle()))
    return;
  // Classic: a solid triangle, pointing right when closed, down when open.
  RuntimeArray* points = ArrayNew1(kArrayKindInt32, 8);
  if (!points) return;
  auto* xy = static_cast<int32_t*>(points->data);
  const int32_t l = rect.left, t = rect.top;
  const int32_t closedPoints[8] = {l + 4, t + 2, l + 8, t + 6, l + 4, t + 10, l + 4, t + 2};
  const int32_t openPoints[8] = {l + 2, t + 4, l + 10, t + 4, l + 6, t + 8, l + 2, t + 4};
  // The coordinates go into the elements 1 to 8; element 0 is skipped. They make four x, y pairs,
  // the last repeating the first to close the triangle.
  std::copy(open ? openPoints : closedPoints, (open ? openPoints : closedPoints) + 8, xy + 1);
  const DrawColour saved = context->Colour();
  context->ColourSet(SystemColour(COLOR_WINDOWTEXT));
  context->PolygonDraw(points, true);
  context->ColourSet(saved);
  ArrayRelease(points);
}

// Hierarchical lists are left out because ListCellTextDraw puts the focus rectangle around the
// text band instead.
void MultiColumnListControl::ListFocusRectDraw(DrawingContext* context) noexcept {
  if (!hasFocus || hierarchical || focusRow < 0 || !optionFirst) return;
  ShortRect r;
  if (!ListRowRect(focusRow, &r, nullptr)) return;
  ShortRect area;
  ListRowsArea(&area);
  ClipRegionSaver clip(context);
  context->ClipRectSet(&area);
  if (defaultHorizontalBorder == 2) {
    r.top = int16_t(r.top + 1);
    r.left = int16_t(r.left + 1);
  }
  context->FocusRectDraw(&r);
}

void MultiColumnListControl::ListFocusRectDraw() noexcept {
  // The focus changes the colour of every selected row, not only the
  // focus rectangle, which is drawn over the image at each paint.
  for (int32_t i = 0; i < runs.RunCount(); ++i) ListRowsDirty(runs.Run(i).first, runs.Run(i).count);
  // Takes the path in ListRowsDirty that empties the whole clean block.
  if (hierarchical) ListRowsDirty(0, INT32_MAX);
  if (Handle() && visible) InvalidateRect(Handle(), nullptr, FALSE);
}

// Marks the top edge of `dropRow`, where the dragged rows would go in.
void MultiColumnListControl::ListDropLineDraw(DrawingContext* context) noexcept {
  if (!ownRowsDrag || dropRow < 0) return;
  ShortRect area;
  ListRowsArea(&area);
  const int32_t h = std::max(ListRowHeight(), int32_t(1));
  const int32_t y = area.top + (dropRow - topRow) * h;
  // The bottom edge itself is allowed, so a drop just after the last fully shown row still gets
  // its line.
  if (y < area.top || y > area.bottom) return;
  ShortRect column0;
  ListCellRect(&column0, dropRow, 0);
  // The line starts at the indent of the drop depth, so it shows the level as well as the row.
  const int32_t x0 = column0.left + (hierarchical ? dropDepth * kListLevelIndent + kListFolderIndent
                                                  : kListCellIndent);
  const int32_t x1 = bounds.right - 2 - insetRight - (ListVerticalBarShown() ? ListVerticalBarWidth() : 0);
  const DrawColour saved = context->Colour();
  context->ColourSet(dropAllowed ? kBlack : kListDropRefused);
  // Each end has two upright strokes, the outer one longer, that narrow towards the line like an
  // inward arrowhead; the fourth entry is the long line between them.
  const int32_t lines[7][4] = {
      {x0, y - 2, x0, y + 3},     {x0 + 1, y - 1, x0 + 1, y + 2}, {x0, y, x0 + 3, y},
      {x0 + 4, y, x1 - 4, y},     {x1, y - 2, x1, y + 3},         {x1 - 1, y - 1, x1 - 1, y + 2},
      {x1, y, x1 - 3, y}};
  for (const auto& l : lines) {
    context->PenMove(l[0], l[1]);
    context->LineDraw(l[2], l[3]);
  }
  context->ColourSet(saved);
}

void MultiColumnListControl::ListFrameDraw(DrawingContext* context) noexcept {
  const int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const ListThemeApi& api = ListThemeApiCurrent();
  if (api.Active() && api.openThemeData && api.drawThemeBackground && api.closeThemeData) {
    if (HANDLE theme = api.openThemeData(Handle(), L"LISTVIEW")) {
      HDC dc = context->BlitDcGet();
      if (dc) {
        const RECT outer = DeviceRect(context, bounds);
        const RECT inner{outer.left + insetLeft, outer.top + insetTop, outer.right - insetRight,
                         outer.bottom - insetBottom};
        // Only the ring of the insets: the rows are already painted.
        HRGN ring = CreateRectRgn(outer.left, outer.top, outer.right, outer.bottom);
        HRGN hole = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
        HRGN saved = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 1 only when the DC had a clip region. Otherwise the null passed below
        // removes the ring's clip and leaves the DC unclipped, as before.
        const int hadClip = saved ? GetClipRgn(dc, saved) : 0;
        if (ring && hole) {
          // The hole lies inside the outer rectangle, so the exclusive or leaves just the border
          // band between them.
          CombineRgn(ring, ring, hole, RGN_XOR);
          SelectClipRgn(dc, ring);
          api.drawThemeBackground(theme, dc, kFramePart, kFrameState, &outer, nullptr);
        }
        SelectClipRgn(dc, hadClip == 1 ? saved : nullptr);
        // SelectClipRgn works with a copy of the region, so all three can be deleted here.
        if (saved) DeleteObject(saved);
        if (ring) DeleteObject(ring);
        if (hole) DeleteObject(hole);
      }
      context->BlitDcRelease();
      api.closeThemeData(theme);
      return;
    }
  }
  const DrawColour saved = context->Colour();
  const auto path = [&](int colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                        int32_t y2) {
    context->ColourSet(SystemColour(colour));
    context->PenMove(x0, y0);
    context->LineDraw(x1, y1);
    context->LineDraw(x2, y2);
  };
  // Two nested bevels, shadows at the left and top, lights at the bottom and right. The light
  // paths come later and so win where they share corner pixels.
  path(COLOR_BTNSHADOW, L, B - 1, L, T, R + 1, T);
  path(COLOR_3DDKSHADOW, L + 1, B - 2, L + 1, T + 1, R - 2, T + 1);
  path(COLOR_BTNHIGHLIGHT, L, B - 1, R - 1, B - 1, R - 1, T);
  path(COLOR_3DLIGHT, L + 1, B - 2, R - 2, B - 2, R - 2, T);
  context->ColourSet(saved);
}

// ---- Invalidation ---------------------------------------------------------------------

void MultiColumnListControl::ListCellsInvalidate(int32_t row, int32_t column) noexcept {
  if (!clean_.CellsInvalidate(row, column)) {
    RaiseOutOfBounds();
    return;
  }
  // Set even if the list is hidden, so the change is painted when it is shown again.
  paintFlag_ = 1;
  if (!Handle() || !visible) return;
  ShortRect area;
  ListRowsArea(&area);
  ShortRect r = area;
  if (row >= 0) {
    // Rows off screen cost nothing more (setting cells of 100,000 rows
    // must not ask the platform 100,000 times).
    const int32_t h = std::max(ListRowHeight(), int32_t(1));
    // In 64 bits, because a far row times the row height can pass 32 bits, and a wrapped value
    // might look as if it were in view.
    const int64_t top = int64_t(area.top) + int64_t(h) * (int64_t(row) - topRow);
    if (top >= area.bottom || top + h <= area.top) return;
    r.top = int16_t(top);
    r.bottom = int16_t(std::min(top + h, int64_t(area.bottom)));
  }
  // The window's own coordinates start at the corner of `bounds`. The full width of the row is
  // asked for whatever `column` is; the clean block decides which cells are redrawn.
  const RECT w{r.left - bounds.left, r.top - bounds.top, r.right - bounds.left,
               r.bottom - bounds.top};
  InvalidateRect(Handle(), &w, FALSE);
}

// Marks rows for repainting but doesn't ask the platform for a paint; callers do that, as
// ListFocusRectDraw does.
void MultiColumnListControl::ListRowsDirty(int32_t first, int32_t count) noexcept {
  if (count <= 0) return;
  paintFlag_ = 1;
  if (first <= 0 && count == INT32_MAX) {
    clean_.Clear();
    return;
  }
  // With first 5 and count INT32_MAX the sum is 2147483651, past 32 bits, so it is taken in 64 and
  // held at INT32_MAX.
  const int64_t last = int64_t(first) + count - 1;
  clean_.RowsCut(first, int32_t(std::min(last, int64_t(INT32_MAX))));
}

// A change in one column can move the ones to its right, so the image is kept only for the columns
// before it.
void MultiColumnListControl::ListColumnsChangedFrom(int32_t column) noexcept {
  clean_.ColumnsChangedFrom(column);
  paintFlag_ = 1;
  if (Handle() && visible) InvalidateRect(Handle(), nullptr, FALSE);
}
