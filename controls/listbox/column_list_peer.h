// The column layout of the multi-column list: the base of the list's peer
// that owns the geometry of its columns, their headings and sort
// directions, the list's text style, the border insets and the header strip.
//
// Widths are given as rule texts: "N" pixels, "N%" of the content width,
// "N*" (or "*", or the empty text) a relative weight of what the absolute
// columns leave. ListColumnsLayout turns the rules into pixel widths;
// dragging a border changes pixel widths and marks the rules stale, so a
// rule is rewritten from its pixels only when somebody reads it.
//
// Positions are 16-bit values (they wrap like the platform's short
// coordinates) kept for all 64 slots, so the slot after the last column
// (the remainder) starts where the columns end.
//
// The list itself derives from this class and overrides the virtual
// operations below where it has behaviour; the defaults make a working
// list of columns on their own (the tests use them).
#pragma once

#include <cstdint>

#include "core/strings/string_record.h"
#include "graphics/context/drawing_context.h"
#include "graphics/context/drawing_types.h"
#include "shell/windowing/control_peer.h"

class ColumnHeader;

inline constexpr int32_t kListColumnSlots = 64;

// Ends the text of a joined heading assignment; the same character ends a
// message of the debug channel, so a heading line taken from one passes as is.
inline constexpr char kListLineTerminator = '\n';
// Separates the headings in a joined heading text.
inline constexpr char kListColumnSeparator = '\t';
// New records: a minimum of no pixels, a maximum that reads as negative
// (no maximum), and the text a stale relative rule is rewritten to.
inline constexpr char kListMinimumRuleDefault[] = "0";
inline constexpr char kListMaximumRuleDefault[] = "-1";
inline constexpr char kListRelativeRuleText[] = "*";
// The invalid-rule message is these two parts around the rule text.
inline constexpr char kListRuleMessageBefore[] = "Invalid column width: \"";
inline constexpr char kListRuleMessageAfter[] = "\"";

enum ColumnWidthKind : int32_t {
  kColumnWidthPixels = 0,
  kColumnWidthPercent = 1,
  kColumnWidthRelative = 2,
  kColumnWidthInvalid = 3,
};

// Results of ListColumnWidthConstrain.
enum ColumnConstrainResult : int32_t {
  kColumnConstrainFree = 0,
  kColumnConstrainAtMinimum = 1,  // can only grow
  kColumnConstrainAtMaximum = 2,  // can only shrink
};

struct ListColumnRecord {
  uint8_t widthStale = 0, minimumStale = 0, maximumStale = 0;
  uint8_t resizable = 0;
  StringRecord* widthRule = nullptr;    // owned; null reads as the empty text
  StringRecord* minimumRule = nullptr;  // owned; null reads as the default
  StringRecord* maximumRule = nullptr;  // owned; null reads as the default
  int32_t width = 0;
  int32_t minimum = 0;
  int32_t maximum = -1;  // -1: no maximum
  int32_t left = 0, right = 0;  // 16-bit values, right exclusive
  int32_t alignment = 0;        // 0 default, 1 left, 2 centre, 3 right, 4 right without offset
  int32_t alignmentOffset = 0;
  int32_t headingMode = 0;      // 0: the heading can be pressed
};

class ColumnListPeer : public ControlPeer {
 public:
  // One column as wide as the bounds (packed as ControlPeer takes them),
  // headings "0".."63", every sort direction 1, no sorted column; the peer
  // is a custom-drawn child (native kind 0).
  ColumnListPeer(ControlPeer* parent, WindowView* window, int32_t page, bool visible,
                 uint32_t topLeft, uint32_t bottomRight) noexcept;
  // Deletes the header and releases the texts.
  ~ColumnListPeer() override;

  // ---- Width rules
  // The kind of `rule` and its number (0 for a negative one).
  static ColumnWidthKind ColumnWidthRuleParse(const StringRecord* rule, double* value) noexcept;
  static ColumnWidthKind ColumnRuleKind(const StringRecord* rule) noexcept;

  void ListColumnsLayout() noexcept;
  void ListColumnPositionsUpdate() noexcept;
  // One reference for the caller; a stale rule is rewritten first. Columns
  // outside 0..63: null.
  StringRecord* ListColumnWidthRuleGet(int32_t column) noexcept;
  StringRecord* ListColumnMinRuleGet(int32_t column) noexcept;
  StringRecord* ListColumnMaxRuleGet(int32_t column) noexcept;
  // The rule is borrowed (retained when stored). An invalid rule raises
  // InvalidArgumentException, changes nothing and answers false.
  bool ListColumnWidthRuleSet(int32_t column, StringRecord* rule) noexcept;
  bool ListColumnMinRuleSet(int32_t column, StringRecord* rule) noexcept;
  bool ListColumnMaxRuleSet(int32_t column, StringRecord* rule) noexcept;
  // Limits a width proposed by dragging the column's right border, the
  // mouse at x; the ColumnConstrainResult.
  int32_t ListColumnWidthConstrain(int32_t column, int32_t* width, int32_t x) noexcept;
  void ListColumnDragBorder(int32_t column, int32_t width, bool notify) noexcept;

  // ---- Headings and sorting
  // One reference for the caller: the heading, all of them joined for -1,
  // the empty text for other columns.
  StringRecord* ListColumnTextsJoined(int32_t column) noexcept;
  // The text is borrowed.
  void ListHeadingSet(int32_t column, StringRecord* text) noexcept;
  void ListSortColumnSet(int32_t column) noexcept;
  void ListColumnAlignmentSet(int32_t column, int32_t value) noexcept;
  void ListColumnAlignmentOffsetSet(int32_t column, int32_t value) noexcept;
  void ListColumnHeadingModeSet(int32_t column, int32_t value) noexcept;
  uint8_t ListColumnResizableGet(int32_t column) noexcept;
  void ListColumnResizableSet(int32_t column, uint8_t value) noexcept;
  void ListColumnsResizableSet(uint8_t value) noexcept;
  // The column count alone (1..64); the list overrides it to keep its
  // per-column objects.
  virtual void ListColumnCountSet(int32_t count) noexcept;

  // ---- Header, border, geometry
  int32_t ListHeaderHeight() noexcept;
  void ListHeaderPlace(const ShortRect* rect, bool flag) noexcept;
  void ListHeaderEnsure() noexcept;
  void ListBorderSet(bool on) noexcept;
  void ListBorderInsetsRefresh() noexcept;
  // The bounds less 1 on every side; the zero rectangle when that is empty.
  void ListInnerRect(ShortRect* out) noexcept;
  // Scrolls the rectangle (window coordinates) by (dx, dy) in the native
  // window, clipped to it.
  void ScrollArea(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dx,
                  int32_t dy) noexcept;

  // ---- Operations the list overrides (the defaults suit a bare layout).
  // The list's own layout after a border change. Default: the columns.
  virtual void ListLayout() noexcept;
  // The rows area: the bounds inside the insets, below the header when it
  // is shown (window coordinates).
  virtual void ListContentRect(ShortRect* out) noexcept;
  virtual void ListColumnChanged(int32_t column) noexcept { (void)column; }
  virtual void ListColumnResized(int32_t column) noexcept { (void)column; }
  virtual bool ListColumnResizable(int32_t column) noexcept;
  // Sorts the rows by the column. Default: redraws.
  virtual void ListSortByColumn(int32_t column) noexcept;
  // A heading pressed and released. Default: the press is not handled, so
  // the heading sorts (ListHeadingSortToggle).
  virtual void ListHeadingPress(int32_t column) noexcept;
  virtual void ListHeaderRefresh() noexcept;
  virtual void ListColumnsRelayout() noexcept { ListColumnsLayout(); }
  virtual bool ListVerticalBarShown() noexcept { return false; }
  virtual int32_t ListVerticalBarWidth() noexcept { return 0; }
  // The list's own cursor (an HCURSOR), or null for the arrow.
  virtual void* ListCursor() noexcept { return nullptr; }
  // The height of a line of the list's font.
  virtual int32_t ListFontLineHeight() noexcept;
  // The visual-style query the insets and the header follow.
  virtual bool ListThemeActive() noexcept;

  // What an unhandled heading press does: the sorted column's direction
  // flips (1 <-> -1, 0 stays), the column becomes the sorted one and sorts.
  void ListHeadingSortToggle(int32_t column) noexcept;

  int32_t ColumnCount() const noexcept { return columnCount; }
  ColumnHeader* Header() const noexcept { return header; }
  // Opens the peer's window, then the header's in it when one was made
  // before the list had a window.
  bool OpenIn(ControlPeer* parentPeer) noexcept override;

  // The list's text style (the headings' and the cells').
  float fontSize = kDefaultTextStyleSize;
  StringRecord* fontName = nullptr;  // owned; null: the default face
  int32_t styleBits = 0;             // 1 bold, 2 italic, 4 underline
  uint8_t textUnit = 0;

  ListColumnRecord columns[kListColumnSlots];
  uint8_t reservedByte = 0;
  uint8_t hasBorder = 0;
  ColumnHeader* header = nullptr;  // owned; made on first need
  uint8_t headerShown = 0;
  int32_t columnCount = 1;
  StringRecord* headings[kListColumnSlots] = {};  // owned
  int32_t sortDirections[kListColumnSlots];
  int32_t sortedColumn = -1;
  int32_t lastColumnShare = 0;
  int32_t horizontalOffset = 0;
  int32_t insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
  double totalRelativeWeight = 0.0;

 private:
  bool RuleSet(int32_t column, int which, StringRecord* rule) noexcept;
  StringRecord* RuleGet(int32_t column, int which) noexcept;
  int32_t ContentWidth() noexcept;
  // The header's place: the top strip of the bounds inside the insets.
  ShortRect HeaderRect() noexcept;

  // The last header height and the style it was measured for.
  uint8_t heightCached_ = 0;
  uint8_t heightTextUnit_ = 0;
  float heightFontSize_ = 0;
  int32_t heightStyleBits_ = 0;
  StringRecord* heightFontName_ = nullptr;  // owned
  int32_t heightValue_ = 20;
};
