// The strip of column headings above the rows of a multi-column list.
//
// The header is a peer of its own (a child window of the list's) that keeps
// no column data: positions, headings, alignments, directions and the text
// style are all read from the owner list at each use, so it never goes out
// of step with the layout. It paints the headings in the system's visual
// style when one can be drawn, else as classic raised buttons; pressing a
// heading and releasing it on the same heading reports the press to the
// list; dragging within 3 pixels of a resizable column's right border
// resizes that column.
//
// Coordinates: hit tests and the mouse operations take window coordinates
// (those of the peers' bounds); painting is in the header's own, (0, 0) at
// its top-left corner.
#pragma once

#include <windows.h>

#include "shell/windowing/control_peer.h"

class ColumnListPeer;

// Cursor resources of the border drag, by what the column can still do.
inline constexpr int32_t kColumnCursorResize = 6601;      // grow or shrink
inline constexpr int32_t kColumnCursorShrinkOnly = 6602;  // at its largest
inline constexpr int32_t kColumnCursorGrowOnly = 6603;    // at its smallest

// The visual-style calls, loaded from uxtheme on first use (an entry is
// null when the system lacks it). Tests install their own table to pin
// the classic face (all null) or to watch the themed one.
struct ListThemeApi {
  BOOL(WINAPI* isThemeActive)() = nullptr;
  HANDLE(WINAPI* openThemeData)(HWND window, LPCWSTR classList) = nullptr;
  HRESULT(WINAPI* drawThemeBackground)(HANDLE theme, HDC dc, int part, int state,
                                       const RECT* rect, const RECT* clip) = nullptr;
  HRESULT(WINAPI* closeThemeData)(HANDLE theme) = nullptr;

  bool Active() const noexcept { return isThemeActive && isThemeActive() != 0; }
};
const ListThemeApi& ListThemeApiCurrent() noexcept;
// Installs `api` (copied) and returns the table that was in force.
ListThemeApi ListThemeApiSet(const ListThemeApi& api) noexcept;

class ColumnHeader : public ControlPeer {
 public:
  // A visible custom-drawn child of the owner list on `page` with `rect`
  // (window coordinates); the owner is not counted (it owns the header).
  ColumnHeader(ColumnListPeer* owner, int32_t page, const ShortRect& rect) noexcept;
  ~ColumnHeader() override;

  // The heading drawn as sorted, -1 for none; redraws.
  void SortColumnSet(int32_t column) noexcept;

  // The heading rectangle of a column (window coordinates); for
  // column >= count the filler after the last column.
  void ColumnRect(int32_t column, ShortRect* out) noexcept;
  // The heading under (x, y) in *column and the column whose resizable
  // border band (3 pixels either side of its right edge) holds the point in
  // *border, each -1 for none. True when a heading was found. A disabled
  // header finds nothing.
  bool HitTest(int32_t x, int32_t y, int32_t* column, int32_t* border) noexcept;

  // The press state machine (window coordinates). MouseDownAt: true when a
  // border drag or a heading press began.
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDragAt(int32_t x, int32_t y) noexcept override;
  bool MouseUpAt(int32_t x, int32_t y) noexcept override;
  // Hot tracking without a button down.
  void MouseHover(int32_t x, int32_t y) noexcept;
  void MouseLeft() noexcept override;

  // The cursor resource for (x, y): one of the kColumnCursor ids, 0 when
  // the list's own cursor applies.
  int32_t CursorResourceFor(int32_t x, int32_t y) noexcept;
  // Shows the cursor for (x, y): the resource's, else the list's, else the arrow.
  void CursorSetAt(int32_t x, int32_t y) noexcept;

  // Paints every heading and the filler into `context` in header
  // coordinates.
  void PaintInto(DrawingContext* context) noexcept;

  // Native messages (client coordinates).
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
  bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseUp(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseMove(int32_t x, int32_t y) noexcept override;
  bool Paint(HDC dc, const RECT& dirty) noexcept override;
  bool CursorWanted() noexcept override;

  ColumnListPeer* owner = nullptr;
  int32_t sortColumn = -1;
  int32_t hotColumn = -1;
  int32_t pressedColumn = -1;  // pressed heading, or the column whose border is dragged
  uint8_t resizing = 0;
  uint8_t pressing = 0;

 private:
  bool ThemedDraw(DrawingContext* context, const ShortRect& r, int32_t column) noexcept;
  void ClassicDraw(DrawingContext* context, const ShortRect& r, int32_t column) noexcept;
  void SortArrowDraw(DrawingContext* context, const ShortRect& r, int32_t column) noexcept;
  void TextDraw(DrawingContext* context, const ShortRect& r, int32_t column) noexcept;
  void TextStyleApply(DrawingContext* context) noexcept;
  // Ends a press or drag without its release (the capture went elsewhere).
  void PressCancel() noexcept;
};
