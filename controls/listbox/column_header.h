// The strip of column headings above the rows of a multi-column list.
#pragma once

#include "shell/windowing/control_peer.h"

class ColumnListPeer;

class ColumnHeader : public ControlPeer {
 public:
  // A visible custom-drawn child of the owner list on `page` with `rect`
  // (window coordinates); the owner is not counted (it owns the header).
  ColumnHeader(ColumnListPeer* owner, int32_t page, const ShortRect& rect) noexcept;
  ~ColumnHeader() override;

  // The heading drawn as sorted, -1 for none; redraws.
  void SortColumnSet(int32_t column) noexcept;

  ColumnListPeer* owner = nullptr;
  int32_t sortColumn = -1;
  int32_t hotColumn = -1;
  int32_t pressedColumn = -1;  // pressed heading, or the column whose border is dragged
  uint8_t resizing = 0;
  uint8_t pressing = 0;
};
