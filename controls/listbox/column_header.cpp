/*
 * Builds the heading strip as a visible child of its list and remembers which heading is drawn as
 * sorted; the sorting itself is left to the list.
 */
#include "controls/listbox/column_header.h"

#include "controls/listbox/column_list_peer.h"

ColumnHeader::ColumnHeader(ColumnListPeer* list, int32_t pageIndex, const ShortRect& rect) noexcept
    : ControlPeer(list, nullptr, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(rect.top, rect.left),
                  ShortRectPackFirst(rect.bottom, rect.right)),
      owner(list) {}

ColumnHeader::~ColumnHeader() = default;

void ColumnHeader::SortColumnSet(int32_t column) noexcept {
  sortColumn = column;
  Redraw(false);
}
