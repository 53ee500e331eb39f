/*
 * Routes a press, key or menu command on the list to the first taker: the user's handler, the open
 * cell editor, the header, a cell, row dragging or, last, the selection code. A press sets flags
 * on the peer (userMouse, headerTracking), and the drags and release that follow go by those
 * flags, not by the pointer's place. User handlers may close the list, so results are tested and
 * the list's object is held before anything more is touched. The same code tells handlers and
 * observers of selection changes, and connects the list to a data navigator through a table of
 * functions registered once.
 */
#include "controls/listbox/list_input.h"

#include <string>

#include "controls/listbox/column_header.h"
#include "controls/listbox/list_box.h"
#include "controls/panels/panels.h"
#include "controls/pattern/user_control.h"
#include "core/base/check.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "shell/app/app_listeners.h"
#include "shell/app/application.h"
#include "shell/clipboard/clipboard_object.h"
#include "shell/keyboard/keyboard.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"

const char kListObserverInterfaceName[] = "ListBoxSelectionObserverInterface";
const char kListObserverBeforeMethod[] = "SelectionChanging";
const char kListObserverAfterMethod[] = "SelectionChanged";
// sizeof counts the closing zero, so one is taken off: "SelectionChanged" has 16 letters and a
// sizeof of 17. Observers are called by these names, so an accidental edit that changes a length
// stops the build.
static_assert(sizeof(kListObserverInterfaceName) - 1 == 33);
static_assert(sizeof(kListObserverBeforeMethod) - 1 == 17);
static_assert(sizeof(kListObserverAfterMethod) - 1 == 16);

// The static holder gives the whole process one slot, so each call passes the same reference to be
// filled or returned.
ClassRef* ListObserverInterfaceRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kListObserverInterfaceName, nullptr, 0);
}

namespace {

// Cached handler indexes (the list's slot-table order).
enum : int {
  // These values are indexes handed to Handler() and the Raise methods. They must stay in step
  // with the slot table, or an event would call another event's handler with the wrong arguments.
  kHandlerSelectionChanged = 0, kHandlerDoubleClick = 1,
  kHandlerMenuItemsEnable = kListEventMenuItemsEnable, kHandlerCellAction = kListEventCellAction,
  kHandlerTwoValue = kListEventTwoValue, kHandlerFocusReceived = kListEventFocusReceived,
  kHandlerFocusLost = kListEventFocusLost, kHandlerMouseDown = kListEventMouseDown,
  kHandlerMouseDrag = kListEventMouseDrag, kHandlerMouseUp = kListEventMouseUp,
  kHandlerRowsDropped = kListEventRowsDropped
};

// Tested together as 0x1200 in ListRowClick, where either key keeps a press from starting a row
// drag.
constexpr uint32_t kShiftBit = 0x200, kControlBit = 0x1000;

using TwoValueHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);

// Null covers both an object without list data and a list without a peer, so callers need one
// test. The cast is unchecked: it relies on a list's data holding no other kind of peer.
MultiColumnListControl* PeerOf(RuntimeObject* list) {
  ListBoxData* d = ListBoxOf(list);
  return d ? static_cast<MultiColumnListControl*>(d->base.peer) : nullptr;
}

// The right and bottom edges are outside: a rectangle from 10 to 20 contains 10 and 19 but not 20,
// so two touching rectangles never both claim a point.
bool Inside(const ShortRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The menu item of that name in the menus the list's window shows: its
// own menu bar, else the application's. One reference, or null.
RuntimeObject* MenuItemNamed(RuntimeObject* window, const char* name) {
  // One search text serves both menu bars and is released on the way out. Each bar is released as
  // soon as it has been searched; the item found carries its own reference, which the caller
  // releases.
  StringRecord* text = StringMake(name, uint32_t(std::char_traits<char>::length(name)), Encoding::ASCII);
  if (!text) return nullptr;
  RuntimeObject* found = nullptr;
  if (RuntimeObject* bar = window ? WindowMenuBarGet(window, 0) : nullptr) {
    found = MenuItemFind(bar, &text);
    ObjectRelease(bar);
  }
  if (!found) {
    if (RuntimeObject* app = AppObjectGet()) {
      if (RuntimeObject* bar = AppMenuBarGet(app)) {
        found = MenuItemFind(bar, &text);
        ObjectRelease(bar);
      }
      ObjectRelease(app);
    }
  }
  StringRelease(text);
  return found;
}

void MenuItemEnableNamed(RuntimeObject* window, const char* name) {
  if (RuntimeObject* item = MenuItemNamed(window, name)) {
    MenuItemStateSet(item, 0, 1);
    ObjectRelease(item);
  }
}

// When memory is short for the literal the answer is false, so a command is passed on rather than
// mistaken for one of the list's own.
bool NameIs(StringRecord* name, const char* literal) {
  StringRecord* text = StringMake(literal, uint32_t(std::char_traits<char>::length(literal)), Encoding::ASCII);
  const bool same = text && StringCompare(&name, &text) == 0;
  StringRelease(text);
  return same;
}

}  // namespace

// One object can serve all lists because it has no state of its own; replacing a list's targets
// must not delete it.
ListPressTargets* ListPressTargetsNeutral() noexcept {
  static ListPressTargets neutral;
  return &neutral;
}

// ---- Help tag window ------------------------------------------------------------------

CellHelpTag::~CellHelpTag() {
  // Windows lets only the thread that created a window destroy it, so the tag must be destroyed on
  // the thread that called ShowAt.
  if (window_) DestroyWindow(window_);
  StringRelease(text_);
}

// The old text is released before the new one is stored. The caller must therefore bring a
// reference of its own, even when it passes the record already held here.
void CellHelpTag::TextSet(StringRecord* text) noexcept {
  StringRelease(text_);
  text_ = text;
}

// Position and shown state are recorded before any window work, so X, Y and Shown report the
// request even when there is no list window or the tag window cannot be made.
void CellHelpTag::ShowAt(HWND list, int32_t x, int32_t y) noexcept {
  x_ = x;
  y_ = y;
  shown_ = 1;
  if (!list) return;
  std::wstring wide;
  // Converting the text may throw when memory is short, and an exception leaving this noexcept
  // method would end the program. The window then keeps its former text and place.
  try {
    if (text_ && text_->length > 0) {
      StringRecord* utf8 = ListTextAsUtf8(text_);
      if (utf8)
        wide = WideFromUTF8(std::string_view(reinterpret_cast<const char*>(StringBytes(utf8)),
                                             utf8->length));
      StringRelease(utf8);
    }
  } catch (...) {
    return;
  }
  if (!window_) {
    // The popup is made once, with no size, and reused for later tags. Its owner is the list's
    // top-level window, which keeps it above that window, and the no-activate style keeps a click
    // on it from taking activation.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC",
                              L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, GetAncestor(list, GA_ROOT),
                              nullptr, nullptr, nullptr);
    if (!window_) return;
    SendMessageW(window_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
  }
  SetWindowTextW(window_, wide.c_str());
  // 40 by 16 stands in when no drawing context can be had. The text must be measured in the font
  // given to the window above, or the box would not fit it. A text of 100 by 13 gives a window of
  // 106 by 17.
  SIZE size{40, 16};
  if (HDC dc = GetDC(window_)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
  }
  // A popup is placed in screen coordinates, so the point relative to the list is converted first.
  POINT at{x, y};
  ClientToScreen(list, &at);
  SetWindowPos(window_, HWND_TOPMOST, at.x, at.y, size.cx + 6, size.cy + 4,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CellHelpTag::Hide() noexcept {
  shown_ = 0;
  if (window_) ShowWindow(window_, SW_HIDE);
}

// ---- Presses --------------------------------------------------------------------------

int32_t MultiColumnListControl::ColumnAtRowX(int32_t x, int32_t* within) noexcept {
  // A column's first pixel is its own: the walk starts at the row's left
  // edge shifted by the scroll offset, with no correction.
  int32_t e = horizontalOffset + x;
  // With widths 50 and 80, a scroll offset of 20 and x 40, e starts at 60: column 0 takes 50 and
  // the answer is column 1, 10 pixels in. With x 200 both columns are used up, and the result is
  // the column count, 2, with 90 left over. Callers must treat that as right of the last column,
  // not as an index.
  int32_t i = 0;
  const int32_t n = ColumnCount();
  while (i < n && e >= columns[i].width) {
    e -= columns[i].width;
    ++i;
  }
  if (within) *within = e;
  return i;
}

// False for a point on no row or right of the last column. The two outputs are written only on
// success, so callers keep their own starting values otherwise.
bool MultiColumnListControl::CellAtPoint(int32_t x, int32_t y, int32_t* row,
                                         int32_t* column) noexcept {
  int32_t r = -1, xr = 0, yr = 0;
  if (!ListHitTest(x, y, &r, &xr, &yr)) return false;
  const int32_t c = ColumnAtRowX(xr, nullptr);
  if (c >= ColumnCount()) return false;
  *row = r;
  *column = c;
  return true;
}

// True means the press is used up and the selection code must leave it alone; false lets it
// select. x and y are relative to the row. An open edit ends first, then the cell, the disclosure
// triangle and the row drag are offered the press in that order.
bool MultiColumnListControl::ListRowClick(int32_t row, int32_t x, int32_t y,
                                          uint32_t modifiers) noexcept {
  if (editRow >= 0) {
    // Taking the focus away ends the edit through the editor's own
    // focus-lost path, which commits the text as a person leaving it would.
    if (ControlPeer* focused = FocusedPeer()) {
      ControlPeerTakeFocus(nullptr);
      focused->FocusDrop();
    }
    SetFocus(nullptr);
    // Committing the edit can run user handlers that close the list. True then keeps the caller
    // from selecting in a list that is gone.
    if (closed) return true;
  }
  ShortRect whole, visiblePart;
  if (ListRowRect(row, &whole, &visiblePart)) {
    int32_t within = 0;
    const int32_t column = ColumnAtRowX(x, &within);
    // Top and bottom come from the visible part of the row, left and right from the column. A
    // press beyond the last column gets the strip from that column's right edge to the end of the
    // row, and the press target receives a column index equal to the column count.
    ShortRect cell = visiblePart;
    const int32_t n = ColumnCount();
    if (column < n) {
      cell.left = int16_t(columns[column].left);
      cell.right = int16_t(columns[column].right);
    } else if (n > 0) {
      cell.left = int16_t(columns[n - 1].right);
    }
    if (pressTargets->ListCellPress(row, column, within, y, cell)) return true;
    if (closed) return true;
  }
  // The row is looked up only now because the cell's press may have changed the rows. A row that
  // no longer exists leaves the press to the selection code.
  ListRow* r = ListRowGet(row);
  if (!r) return false;
  // A folderState of -1 marks a row that is not a folder and so has no triangle to press.
  if (hierarchical && r->folderState != -1 && pressTargets->ListDisclosurePress(row, x, y))
    return true;
  if (closed) return true;
  // With Shift or Control down the press goes to the selection code even in a list whose rows can
  // be dragged: 0x200 masked with 0x1200 is not zero, so no drag starts.
  if ((!dragRows && !reorderRows) || (modifiers & (kShiftBit | kControlBit))) return false;
  return pressTargets->ListRowPressDrag(row);
}

void MultiColumnListControl::ListOutsideClick(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  // The scroll bars are the window's own (non-client): the platform hands
  // their presses to them, so only the header strip is ours to route.
  ShortRect content;
  ListContentRect(&content);
  if (y < content.top && header) {
    ColumnHeader* h = header;
    const bool took = h->MouseDownAt(x, y, modifiers);
    if (!closed && took) {
      // The header's press may have run code that moved the capture. Later drags and the release
      // are passed to the header only while this list or the header still holds it.
      ControlPeer* holder = CapturePeer();
      headerTracking = holder == this || holder == h ? 1 : 0;
    }
    return;
  }
  headerTracking = 0;
}

// The user's handler comes first, then an open editor under the pointer, then the list's own
// handling. A closed list reports the press as taken so that nobody acts on it further.
bool MultiColumnListControl::ListPeerMouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  if (closed) return true;
  pressSeen = 1;
  if (enabled && Handler(kHandlerMouseDown)) {
    // Only the low byte of a handler's result is its answer: 0x100 counts as false, 0x101 as true.
    const bool taken = (RaiseXY(kHandlerMouseDown, x, y) & 0xFF) != 0;
    if (closed) return true;
    if (taken) {
      // The handler now owns the whole press. The flag sends the drags and the release to the
      // user's handlers, and the capture brings them here even when the pointer leaves the list.
      userMouse = 1;
      CapturePeerSet(this);
      return true;
    }
  }
  userMouse = 0;
  if (editRow >= 0) {
    ControlPeer* editor = pressTargets->ListEditorPeer();
    // A press inside the editor places its caret or selection and must not reach ListRowClick,
    // which would end the edit.
    if (editor && Inside(editor->bounds, x, y)) return editor->MouseDownAt(x, y, modifiers);
  }
  return ListMouseDown(x, y, modifiers);
}

void MultiColumnListControl::ListPeerMouseDrag(int32_t x, int32_t y) noexcept {
  // The press chose one receiver and the drag keeps to it, so a header drag that strays over the
  // rows does not start selecting them.
  if (userMouse) {
    RaiseXY(kHandlerMouseDrag, x, y);
  } else if (headerTracking && header) {
    header->MouseDragAt(x, y);
  } else {
    ListDragSelectTrack(x, y);
  }
}

void MultiColumnListControl::ListPeerMouseUp(int32_t x, int32_t y) noexcept {
  pressSeen = 0;
  // The flags are copied and cleared before anything is called, so a new press begun from inside
  // one of these calls does not inherit the old one's receiver.
  const bool user = userMouse != 0, tracking = headerTracking != 0;
  userMouse = 0;
  headerTracking = 0;
  if (tracking && header) {
    // The header was pressed through the list: its press ends here too.
    header->MouseUpAt(x, y);
  } else if (!user) {
    ListMouseUp();
  }
  // The capture goes before the handler, which may start a modal loop.
  if (!closed && CapturePeer() == this) CapturePeerSet(nullptr);
  if (user && !closed) RaiseXY(kHandlerMouseUp, x, y);
}

void MultiColumnListControl::ListPeerMouseMove(int32_t x, int32_t y) noexcept {
  if (closed) return;
  // x and y are relative to the list here, while the header's hover wants window coordinates,
  // hence the added bounds. With a header 20 high, y 20 still hovers and y 21 leaves it.
  if (ColumnHeader* h = header) {
    if (y > h->bounds.bottom - h->bounds.top)
      h->MouseLeft();
    else
      h->MouseHover(x + bounds.left, y + bounds.top);
  }
  ListHelpTagUpdate(x, y);
}

void MultiColumnListControl::ListPeerMouseExit() noexcept {
  if (header) header->MouseLeft();
  ListHelpTagHide();
}

void MultiColumnListControl::MouseLeft() noexcept {
  ListPeerMouseExit();
  SelectableRowList::MouseLeft();
}

// ---- Help tags ------------------------------------------------------------------------

void MultiColumnListControl::ListHelpTagUpdate(int32_t x, int32_t y) noexcept {
  if (!active) return;
  int32_t row = -1, column = -1;
  ListRow* r = CellAtPoint(x + bounds.left, y + bounds.top, &row, &column) ? ListRowGet(row)
                                                                            : nullptr;
  ListCellNode* node = r ? r->Cell(column) : nullptr;
  if (node && node->helpText && node->helpText->length > 0) {
    // While the pointer stays in one cell the tag is left alone; otherwise each mouse move would
    // set its text and place again.
    if (node == helpTagCell_) return;
    helpTagCell_ = node;
    // TextSet takes a reference over, and the cell keeps its own, so one is added first.
    StringRetainRecord(node->helpText);
    helpTag_.TextSet(node->helpText);
    ShortRect whole;
    const int32_t top = ListRowRect(row, &whole, nullptr) ? whole.top : bounds.top;
    // The tag stands at the cell's text and the top of its row, wherever in the cell the pointer
    // is. Both are in window coordinates and are made relative to the list: a text at 130 in a
    // list starting at 100 gives 30.
    helpTag_.ShowAt(Handle(), node->textRect[1] - bounds.left, top - bounds.top);
    return;
  }
  ListHelpTagHide();
}

void MultiColumnListControl::ListHelpTagHide() noexcept {
  // The remembered cell doubles as the mark that a tag is up, so repeated calls cost nothing. It
  // is only compared, never read through.
  if (!helpTagCell_) return;
  helpTagCell_ = nullptr;
  helpTag_.Hide();
}

// ---- Focus ----------------------------------------------------------------------------

void MultiColumnListControl::ListControlFocusGained() noexcept {
  // The selected rows are repainted for the change of focus. One selected row needs only itself
  // redrawn; a multi-row list with none or several selected redraws all its cells.
  const int32_t count = ListSelectionCount();
  if (MultiRow() && count != 1)
    ListCellsInvalidate(-1, -1);
  else if (count > 0)
    ListRowInvalidate(ListFirstSelected());
  // The focus rectangle is drawn while hasFocus is set, both here and in ListControlFocusLost: set
  // before drawing here, cleared after drawing there.
  hasFocus = 1;
  ListFocusRectDraw();
  // The handler may close the list and take the peer with it. The object is kept in a local and
  // held, and after the handler only the object's own data is used to reach the observers.
  RuntimeObject* owner = control;
  ObjectHold hold(owner);
  RaisePlain(kHandlerFocusReceived);
  ListBoxData* d = ListBoxOf(owner);
  if (d && d->focusReceivedObservers) ObjectListNotifyB(&d->focusReceivedObservers);
}

void MultiColumnListControl::ListControlFocusLost() noexcept {
  const int32_t count = ListSelectionCount();
  if (MultiRow() && count != 1)
    ListCellsInvalidate(-1, -1);
  else if (count > 0)
    ListRowInvalidate(ListFirstSelected());
  ListFocusRectDraw();
  hasFocus = 0;
  // A press whose release went elsewhere ends here.
  ListPressAbandon();
  RuntimeObject* owner = control;
  ObjectHold hold(owner);
  RaisePlain(kHandlerFocusLost);
  ListBoxData* d = ListBoxOf(owner);
  if (d && d->focusLostObservers) ObjectListNotifyB(&d->focusLostObservers);
}

// ---- Keys -----------------------------------------------------------------------------

bool MultiColumnListControl::ListKeyDownHandle(uint32_t code, uint32_t key,
                                               uint32_t modifiers) noexcept {
  if (closed) return true;
  if (sink) {
    EventBegin();
    const bool taken = sink->KeyDown(this, KeyTextOfCharacter(code));
    // EventEnd stands first so that it runs even when the key was taken. The other way round, a
    // taken key would leave the event bracket open.
    if (EventEnd() || taken) return true;
  }
  return ListKeyDown(code, key, modifiers);
}

bool MultiColumnListControl::ListKeyCodeHandle(uint32_t code, uint32_t key,
                                               uint32_t modifiers) noexcept {
  if (code < 128) return ListKeyDownHandle(code, key, modifiers);
  if (closed) return true;
  // A code from 128 on is a character of its own: its handler sees it as
  // the character's UTF-8 text, as typed text reaches every other control.
  if (sink) {
    EventBegin();
    const bool taken = sink->KeyDown(this, KeyTextOfCharacter(code));
    if (EventEnd() || taken) return true;
  }
  // Such a character skips ListKeyDown and goes straight to the base handling, so the list's own
  // key commands see only codes below 128.
  return BaseDispatch(key, modifiers);
}

// ---- Edit menu ------------------------------------------------------------------------

void MultiColumnListControl::ListMenuItemsEnable() noexcept {
  if (closed) return;
  UserControlData* d = UserControlOf(control);
  RuntimeObject* window = d ? d->window : nullptr;
  // Items are only switched on here, under the same conditions in which MenuAction carries them
  // out. The user's handler runs last, so it can still change what the list has set.
  if (MultiRow()) MenuItemEnableNamed(window, kListSelectAllItemName);
  if (ListSelectionCount() > 0) MenuItemEnableNamed(window, kListCopyItemName);
  RaisePlain(kHandlerMenuItemsEnable);
}

bool MultiColumnListControl::MenuAction(RuntimeObject* item) noexcept {
  if (closed || !item) return false;
  StringRecord* name = NativeMenuItemName(item);  // borrowed
  const bool selectAll = NameIs(name, kListSelectAllItemName);
  const bool copy = !selectAll && NameIs(name, kListCopyItemName);
  if (selectAll && MultiRow()) {
    ListSelectAll();
    return true;
  }
  if (copy && ListSelectionCount() > 0) {
    StringRecord* text = ListSelectedRowsText();
    ListClipboardTextSet(text);
    StringRelease(text);
    return true;
  }
  // A command that is not the list's, or that it cannot serve now, such as copying with nothing
  // selected, goes on to the parent peer. Without a parent it is reported as not handled.
  ControlPeer* up = ParentPeerGet();
  return up ? up->MenuAction(item) : false;
}

// Columns are parted by tabs and rows by a carriage return and line feed. Selected rows (a, b) and
// (c, empty) give a, tab, b, line break, c, tab: an empty cell keeps its place so that columns
// stay aligned when pasted. The caller releases the text; it is null when nothing is selected or
// memory is short.
StringRecord* MultiColumnListControl::ListSelectedRowsText() noexcept {
  if (ListSelectionCount() == 0) return nullptr;
  std::string out;
  try {
    const int32_t n = ColumnCount();
    for (int32_t row = 0; row < rowCount; ++row) {
      if (!ListRowSelectedQuery(row)) continue;
      ListRow* r = ListRowGet(row);
      if (!r) continue;
      if (!out.empty()) out += "\r\n";
      for (int32_t c = 0; c < n; ++c) {
        if (c > 0) out += '\t';
        ListCellNode* cell = r->Cell(c);
        if (cell && cell->text)
          out.append(reinterpret_cast<const char*>(StringBytes(cell->text)), cell->text->length);
      }
    }
  } catch (...) {
    return nullptr;
  }
  return StringMake(out.data(), uint32_t(out.size()), Encoding::UTF8);
}

bool MultiColumnListControl::ListClipboardTextSet(StringRecord* text) noexcept {
  RuntimeObject* clipboard = ClassRefNewInstance(ClipboardClassRef());
  if (!clipboard) {
    RT_CHECK_FAILED("no clipboard object for the list's copy");
    return false;
  }
  ClipboardSetText(clipboard, 0, text);
  ObjectRelease(clipboard);
  return true;
}

// ---- Selection listener and observers -------------------------------------------------

void MultiColumnListControl::SelectionDoubleClick(SelectableRowList*) noexcept {
  RaisePlain(kHandlerDoubleClick);
}

void MultiColumnListControl::SelectionChangeBegin(SelectableRowList*) noexcept {
  if (observers_)
    ObjectListNotifyImplementers(&observers_, ListObserverInterfaceRef(), kListObserverBeforeMethod);
}

void MultiColumnListControl::SelectionChangeEnd(SelectableRowList*) noexcept {
  RuntimeObject* owner = control;
  ListBoxData* d = Data();
  // A change made by the selection-changed handler itself reports no
  // second end inside the first.
  if (d && d->changeEndGuard) return;
  ObjectHold hold(owner);
  if (d) d->changeEndGuard = 1;
  const bool gone = RaisePlain(kHandlerSelectionChanged);
  if (d) d->changeEndGuard = 0;  // the object is held: its data outlives the peer
  // RaisePlain answers true when the peer is gone, and that is tested first because observers_
  // belongs to the peer. Observers hear of the change after the user's handler, and once only,
  // even if the handler changed the selection again.
  if (gone || !observers_) return;
  ObjectListNotifyImplementers(&observers_, ListObserverInterfaceRef(), kListObserverAfterMethod);
}

// True tells the row list that the move has been dealt with and it must not reorder the rows
// itself. Without a handler the answer is false and the list reorders them.
bool MultiColumnListControl::SelectionRowsDropped(SelectableRowList*, int32_t newIndex,
                                                  int32_t parentRow) noexcept {
  auto h = reinterpret_cast<TwoValueHandler>(Handler(kHandlerRowsDropped));
  RuntimeObject* owner = control;
  if (!h || !owner || closed) return false;
  ObjectHold hold(owner);
  EventBegin();
  const bool handled = (h(owner, newIndex, parentRow) & 0xFF) != 0;
  // A list closed by the handler has no rows left to reorder.
  return EventEnd() || handled;
}

bool MultiColumnListControl::ListObserverAdd(RuntimeObject* observer) noexcept {
  if (!observer || closed) return false;
  ObjectListAppend(&observers_, observer);
  return true;
}

void MultiColumnListControl::ListObserverRemove(RuntimeObject* observer) noexcept {
  if (observer) ObjectListRemove(&observers_, observer);
}

// ---- Other events ---------------------------------------------------------------------

void MultiColumnListControl::ListTwoValueRaise(int32_t a, int32_t b) noexcept {
  auto h = reinterpret_cast<TwoValueHandler>(Handler(kHandlerTwoValue));
  RuntimeObject* owner = control;
  if (twoValueGuard || !h || !owner || closed) return;
  ObjectHold hold(owner);
  twoValueGuard = 1;
  EventBegin();
  h(owner, a, b);
  // The guard drops a raise made from inside the handler. It lives in the peer, so it is cleared
  // only when the peer has survived the handler.
  if (!EventEnd()) twoValueGuard = 0;
}

bool MultiColumnListControl::ListCellAction(int32_t row, int32_t column) noexcept {
  auto h = reinterpret_cast<TwoValueHandler>(Handler(kHandlerCellAction));
  RuntimeObject* owner = control;
  if (!h || !owner || closed) return false;
  ObjectHold hold(owner);
  EventBegin();
  // The answer is taken into a local before the bracket ends, so it can be returned even when the
  // handler closed the list.
  const bool result = (h(owner, row, column) & 0xFF) != 0;
  EventEnd();
  return result;
}

// ---- Pages ----------------------------------------------------------------------------

void MultiColumnListControl::PageSet(int32_t pageIndex) noexcept {
  if (pageIndex == page) return;
  page = pageIndex;
  PanelPeer* panel = nullptr;
  // Finds the nearest enclosing panel, however deep the list is nested. Without one the page
  // number is only stored.
  for (ControlPeer* p = parent; p && !panel; p = p->parent) panel = dynamic_cast<PanelPeer*>(p);
  if (!panel || closed) return;
  UserControlData* d = UserControlOf(control);
  const bool shown = page == panel->ShownPage() && (!d || d->visible);
  // 7 shows the list and 8 hides it. For page 2, a panel showing page 2 gives 7 if the list is
  // visible in its own right; a panel on page 1, or a list made invisible, gives 8.
  StateApply(shown ? 7 : 8);
}

// ---- Data binding ---------------------------------------------------------------------

bool MultiColumnListControl::ListDataBindingConnect() noexcept {
  ListBoxData* d = Data();
  // A list that is shutting down must not bind again, or the navigator would be tied to a list
  // about to go.
  if (!d || closed || closing) return false;
  return NavigatorBindingConnect(&binding_, control, d->dataSource, kBindingListBox);
}

void MultiColumnListControl::ListDataBindingDisconnect() noexcept {
  NavigatorBindingDisconnect(&binding_, control);
}

bool ListBoxNavigatorSelect(RuntimeObject* list, StringRecord* text) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p || p->closed) return false;
  ObjectHold hold(list);
  p->EventBegin();
  // A null text skips the search and leaves -1, which clears the selection; ListBoundClear relies
  // on this. The first match ends the loop, so of several equal rows the topmost is selected.
  int32_t match = -1;
  for (int32_t row = 0; text && row < p->RowCount() && match < 0; ++row) {
    ListCellNode* cell = p->ListRowFirstCell(row);
    StringRecord* first = cell ? cell->text : nullptr;
    if (StringCompare(&first, &text) == 0) match = row;
  }
  p->ListSelectRow(match, true);
  // Selecting may run handlers that close the list, hence the test. Focus and anchor move with the
  // selection so that they do not stay on the row chosen before.
  if (!p->closed && match >= 0) p->focusRow = p->anchorRow = match;
  p->EventEnd();
  return match >= 0;
}

namespace {

// Under a data navigator the list shows the row whose first cell is the
// column's value, and is written with that row's first cell.
StringRecord* ListBoundField(RuntimeObject* list) {
  // The name is lent, unlike the one from ListBoxDataFieldGet, which adds a reference for its
  // caller.
  ListBoxData* d = ListBoxOf(list);
  return d ? d->dataField : nullptr;
}
void ListBoundShow(RuntimeObject* list, StringRecord* value) { ListBoxNavigatorSelect(list, value); }
StringRecord* ListBoundRead(RuntimeObject* list) {
  MultiColumnListControl* p = PeerOf(list);
  if (!p || p->closed) return nullptr;
  // With several rows selected, the topmost one supplies the value.
  for (int32_t row = 0; row < p->RowCount(); ++row)
    if (p->ListRowSelectedQuery(row)) return p->ListCellText(row, 0);
  return nullptr;
}
void ListBoundLock(RuntimeObject* list, bool locked) {
  MultiColumnListControl* p = PeerOf(list);
  // 6 locks the list and 5 unlocks it.
  if (p && !p->closed) p->StateApply(locked ? 6 : 5);
}
void ListBoundClear(RuntimeObject* list) { ListBoxNavigatorSelect(list, nullptr); }

// The entries are matched by position: field, show, read, lock, clear. The table lasts as long as
// the program, so its address can be registered.
const NavigatorBoundKind kListBound = {&ListBoundField, &ListBoundShow, &ListBoundRead,
                                       &ListBoundLock, &ListBoundClear};

}  // namespace

void ListBoxBindingInstall() noexcept { NavigatorBoundKindRegister(kBindingListBox, &kListBound); }

// ---- Entry points ---------------------------------------------------------------------

RT_ENTRY StringRecord* ListBoxDataFieldGet(RuntimeObject* list, int32_t) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d || !d->dataField) return StringMakeEmpty();
  StringRetainRecord(d->dataField);
  return d->dataField;
}

RT_ENTRY void ListBoxDataFieldSet(RuntimeObject* list, int32_t, StringRecordRef name) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d) return;
  // The new name is retained before the old one is released; setting the same record again could
  // otherwise free it while it is still in use.
  if (name) StringRetainRecord(name);
  StringRelease(d->dataField);
  d->dataField = name;
}

RT_ENTRY StringRecord* ListBoxDataSourceGet(RuntimeObject* list, int32_t) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d || !d->dataSource) return StringMakeEmpty();
  StringRetainRecord(d->dataSource);
  return d->dataSource;
}

RT_ENTRY void ListBoxDataSourceSet(RuntimeObject* list, int32_t, StringRecordRef name) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d) return;
  if (name) StringRetainRecord(name);
  StringRelease(d->dataSource);
  // The name is stored before the peer is looked up, because ListDataBindingConnect reads it from
  // the data. A list without a peer just keeps it for later.
  d->dataSource = name;
  if (MultiColumnListControl* p = PeerOf(list)) {
    // Binding may run code that closes the list, so the object is held and the calls stand inside
    // the event bracket.
    ObjectHold hold(list);
    p->EventBegin();
    p->ListDataBindingConnect();
    p->EventEnd();
  }
}

RT_ENTRY void ListBoxObserverAdd(RuntimeObject* list, RuntimeObject* observer) noexcept {
  // Observers are kept in the peer, so adding or removing one on a list without a peer does
  // nothing.
  if (MultiColumnListControl* p = PeerOf(list)) p->ListObserverAdd(observer);
}

RT_ENTRY void ListBoxObserverRemove(RuntimeObject* list, RuntimeObject* observer) noexcept {
  if (MultiColumnListControl* p = PeerOf(list)) p->ListObserverRemove(observer);
}
