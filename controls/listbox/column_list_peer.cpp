#include "controls/listbox/column_list_peer.h"

#include "controls/listbox/column_header.h"

ColumnListPeer::ColumnListPeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                               bool shown, uint32_t topLeft, uint32_t bottomRight) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, shown, topLeft, bottomRight) {
  for (int32_t& d : sortDirections) d = 1;
  columns[0].width = bounds.right - bounds.left;
}

ColumnListPeer::~ColumnListPeer() {}

ColumnWidthKind ColumnListPeer::ColumnWidthSpecParse(const StringRecord*, double* value) noexcept {
  *value = 1.0;
  return kColumnWidthRelative;
}
ColumnWidthKind ColumnListPeer::ColumnSpecKind(const StringRecord*) noexcept {
  return kColumnWidthRelative;
}
void ColumnListPeer::ListColumnsLayout() noexcept {}
void ColumnListPeer::ListColumnPositionsUpdate() noexcept {}
StringRecord* ColumnListPeer::ListColumnWidthSpecGet(int32_t) noexcept { return nullptr; }
StringRecord* ColumnListPeer::ListColumnMinSpecGet(int32_t) noexcept { return nullptr; }
StringRecord* ColumnListPeer::ListColumnMaxSpecGet(int32_t) noexcept { return nullptr; }
bool ColumnListPeer::ListColumnWidthSpecSet(int32_t, StringRecord*) noexcept { return false; }
bool ColumnListPeer::ListColumnMinSpecSet(int32_t, StringRecord*) noexcept { return false; }
bool ColumnListPeer::ListColumnMaxSpecSet(int32_t, StringRecord*) noexcept { return false; }
int32_t ColumnListPeer::ListColumnWidthConstrain(int32_t, int32_t*, int32_t) noexcept { return 0; }
void ColumnListPeer::ListColumnDragBorder(int32_t, int32_t, bool) noexcept {}
StringRecord* ColumnListPeer::ListColumnTextsJoined(int32_t) noexcept { return nullptr; }
void ColumnListPeer::ListHeadingSet(int32_t, StringRecord*) noexcept {}
void ColumnListPeer::ListSortColumnSet(int32_t column) noexcept { sortedColumn = column; }
void ColumnListPeer::ListColumnAlignmentSet(int32_t, int32_t) noexcept {}
void ColumnListPeer::ListColumnAlignmentOffsetSet(int32_t, int32_t) noexcept {}
void ColumnListPeer::ListColumnHeadingModeSet(int32_t, int32_t) noexcept {}
uint8_t ColumnListPeer::ListColumnResizableGet(int32_t) noexcept { return 0; }
void ColumnListPeer::ListColumnResizableSet(int32_t, uint8_t) noexcept {}
void ColumnListPeer::ListColumnsResizableSet(uint8_t) noexcept {}
void ColumnListPeer::ListColumnCountSet(int32_t count) noexcept {
  columnCount = count < 1 ? 1 : (count > kListColumnSlots ? kListColumnSlots : count);
}
int32_t ColumnListPeer::ListHeaderHeight() noexcept { return 20; }
void ColumnListPeer::ListHeaderPlace(const ShortRect* rect, bool) noexcept { BoundsSet(rect); }
void ColumnListPeer::ListHeaderEnsure() noexcept {}
void ColumnListPeer::ListBorderSet(bool on) noexcept { hasBorder = on ? 1 : 0; }
void ColumnListPeer::ListBorderInsetsRefresh() noexcept {}
void ColumnListPeer::ListInnerRect(ShortRect* out) noexcept { *out = ShortRect{}; }
void ColumnListPeer::ScrollArea(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) noexcept {}
void ColumnListPeer::ListLayout() noexcept { ListColumnsLayout(); }
void ColumnListPeer::ListContentRect(ShortRect* out) noexcept { *out = bounds; }
bool ColumnListPeer::ListColumnResizable(int32_t column) noexcept {
  return ListColumnResizableGet(column) != 0;
}
void ColumnListPeer::ListSortByColumn(int32_t) noexcept { Redraw(false); }
void ColumnListPeer::ListHeadingPress(int32_t column) noexcept { ListHeadingSortToggle(column); }
void ColumnListPeer::ListHeaderRefresh() noexcept {}
int32_t ColumnListPeer::ListFontLineHeight() noexcept { return 15; }
bool ColumnListPeer::ListThemeActive() noexcept { return false; }
void ColumnListPeer::ListHeadingSortToggle(int32_t column) noexcept { sortedColumn = column; }
bool ColumnListPeer::SpecSet(int32_t, int, StringRecord*) noexcept { return false; }
StringRecord* ColumnListPeer::SpecGet(int32_t, int) noexcept { return nullptr; }
int32_t ColumnListPeer::ContentWidth() noexcept { return 0; }
