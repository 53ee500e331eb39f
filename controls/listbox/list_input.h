// What the multi-column list does with input beyond the selection itself:
// where a press goes (the user's mouse events, the in-place editor, the
// header, the cells, row dragging or the selection code), cell help tags,
// the key entry points, the edit-menu commands, the selection observers and
// the binding to a data navigator.
//
// Every user handler runs inside the peer's event bracket and nothing of
// the peer is touched after a bracket that reports the peer gone: a handler
// may close the list's window.
#pragma once

#include <windows.h>

#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"
#include "graphics/context/drawing_types.h"

class ControlPeer;

// The observer interface of the list's selection and its two methods, each
// called with the observer alone: before a change, and after it.
extern const char kListObserverInterfaceName[];
extern const char kListObserverBeforeMethod[];
extern const char kListObserverAfterMethod[];
ClassRef* ListObserverInterfaceRef() noexcept;

// The edit-menu items the list serves, by item name (letter case ignored).
inline constexpr char kListSelectAllItemName[] = "EditSelectAll";
inline constexpr char kListCopyItemName[] = "EditCopy";

// Where the press routing hands a press on for the parts of the list that
// live elsewhere (the in-place editor and the cells, disclosure triangles,
// row dragging): the list holds one, which that code replaces. The
// defaults take nothing, so a press falls through to the selection code.
class ListPressTargets {
 public:
  virtual ~ListPressTargets() = default;
  // The in-place editor's peer while a cell is edited, else null.
  virtual ControlPeer* ListEditorPeer() noexcept { return nullptr; }
  // A press on the cell (row, column) at x within the column and y within
  // the row; `cell` is its rectangle in window coordinates. True: taken.
  virtual bool ListCellPress(int32_t, int32_t, int32_t, int32_t, const ShortRect&) noexcept {
    return false;
  }
  // A press on a folder row of a hierarchical list (x, y within the row).
  virtual bool ListDisclosurePress(int32_t, int32_t, int32_t) noexcept { return false; }
  // A press that may start dragging the row: true when a drag ran.
  virtual bool ListRowPressDrag(int32_t) noexcept { return false; }
};
// The targets that take nothing (shared, never deleted).
ListPressTargets* ListPressTargetsNeutral() noexcept;

// The small window that shows a cell's help text next to the pointer.
class CellHelpTag {
 public:
  CellHelpTag() noexcept = default;
  ~CellHelpTag();
  CellHelpTag(const CellHelpTag&) = delete;
  CellHelpTag& operator=(const CellHelpTag&) = delete;

  // Takes the text's reference over.
  void TextSet(StringRecord* text) noexcept;
  // Shows the text at (x, y) relative to `list`'s top-left corner.
  void ShowAt(HWND list, int32_t x, int32_t y) noexcept;
  void Hide() noexcept;

  bool Shown() const noexcept { return shown_ != 0; }
  StringRecord* Text() const noexcept { return text_; }
  int32_t X() const noexcept { return x_; }
  int32_t Y() const noexcept { return y_; }

 private:
  StringRecord* text_ = nullptr;
  HWND window_ = nullptr;
  int32_t x_ = 0, y_ = 0;
  uint8_t shown_ = 0;
};

// What a data navigator writes into a list bound to it: selects the first
// row whose first cell equals `text` (lent) ignoring letter case and shows
// it; false, with the selection cleared, when no row matches or the list
// is not open.
bool ListBoxNavigatorSelect(RuntimeObject* list, StringRecord* text) noexcept;
// Registers how a data navigator shows, reads, locks and clears a list
// box (ListBoxInstall).
void ListBoxBindingInstall() noexcept;

// The navigator's column the list shows (a new reference; the empty text
// for none) and its setter (the name lent).
RT_ENTRY StringRecord* ListBoxDataFieldGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxDataFieldSet(RuntimeObject* list, int32_t, StringRecordRef name) noexcept;

// ---- Exported entry points ----
// The navigator the list shows (by control name in its window); setting
// it binds at once when the list is open (an empty name unbinds) and again
// whenever the list opens. The getter gives one reference.
RT_ENTRY StringRecord* ListBoxDataSourceGet(RuntimeObject* list, int32_t) noexcept;
RT_ENTRY void ListBoxDataSourceSet(RuntimeObject* list, int32_t, StringRecordRef name) noexcept;
// Observers of the list's selection (each held by one reference while
// listed); removing one that is not listed does nothing.
RT_ENTRY void ListBoxObserverAdd(RuntimeObject* list, RuntimeObject* observer) noexcept;
RT_ENTRY void ListBoxObserverRemove(RuntimeObject* list, RuntimeObject* observer) noexcept;
