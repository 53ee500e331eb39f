/*
 * Joins the list control object that programs hold to the peer that shows it on screen. Settings
 * live in the object's ListBoxData, so they last while no peer is open; ListOpen builds a peer
 * from them, and the entry points at the end change the stored value, the open peer or both. Input
 * reaches the peer as window messages and is passed on in the bounds' coordinates, while painting
 * goes through an offscreen picture. Handlers can close the list in the middle of a call, so paths
 * that may run them hold the peer first and check its closed flag before going on.
 */
#include "controls/listbox/list_box.h"

#include <algorithm>
#include <string>

#include "controls/container/control_container.h"
#include "controls/pattern/bounded_control.h"
#include "controls/pattern/control_event_sink.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "graphics/gdi/gdi_context.h"
#include "shell/keyboard/keyboard.h"

namespace {

// Runs before any peer exists. The base part is built first, then the list's own defaults: a row
// height of -1 makes ListRowHeight measure the font instead of using a fixed height.
void ListConstruct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<ListBoxData*>(privateData);
  ControlBaseConstruct(&d->base);
  d->rowHeight = -1;
  d->columnCount = 1;
  d->hasBorder = 1;
  d->dataSource = nullptr;  // input and binding fields (list_input.cpp)
  d->dataField = nullptr;
  d->focusReceivedObservers = d->focusLostObservers = nullptr;
}

void ListDestruct(void* privateData, RuntimeObject* control) {
  // The peer goes first, so it never reads what is released after.
  ControlDestroyHook(control);
  // Input and binding fields (list_input.cpp).
  auto* d = static_cast<ListBoxData*>(privateData);
  // Each field is cleared after its release, so a later read of the data finds null instead of a
  // freed record.
  StringRelease(d->dataSource);
  d->dataSource = nullptr;
  StringRelease(d->dataField);
  d->dataField = nullptr;
  ObjectListRemoveAll(&d->focusReceivedObservers);
  ObjectListRemoveAll(&d->focusLostObservers);
}

const ClassDescriptorOperations kListOperations = {&ListConstruct, &ListDestruct};

// The slot of cached handler `index` (0-based, the list's slot-table order).
int32_t HandlerSlot(int index) {
  // Handler 2, the key-down event, belongs to the base control class, so the list's own events
  // close the gap around it: index 0 is event 1, index 1 is event 2, and from index 3 on the event
  // number equals the index.
  if (index == 2) return ControlEventSlot(kBoundedControl, kBoundedEventKeyDown);
  return ControlEventSlot(kListBox, index < 2 ? index + 1 : index);
}
// One cached handler is inherited, so the class itself must have exactly one event fewer. An event
// added to the class without a handler index stops the build here.
static_assert(kControlClassNames[kListBox].eventCount == kListHandlerCount - 1);

using PlainHandler = int32_t (*)(RuntimeObject*);
using XYHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);

// Creates the peer and opens its window. Returns false with no peer left behind when the object is
// no list, memory runs out or the window can't be opened.
bool ListOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  ListBoxData* d = ListBoxOf(control);
  if (!d) return false;
  const ShortRect& b = d->base.bounds;
  // The view is passed only when there is no parent peer; otherwise the parent says where the list
  // opens. The corners are packed top before left and bottom before right.
  auto* peer = new (std::nothrow) MultiColumnListControl(
      control, parentPeer, parentPeer ? nullptr : d->base.view, d->base.page,
      ShortRectPackFirst(b.top, b.left), ShortRectPackFirst(b.bottom, b.right));
  if (!peer) return false;
  // Stored before OpenIn, so code that runs while the window opens can already reach the peer
  // through PeerOf. A failed opening therefore has to take it back first.
  d->base.peer = peer;
  if (!peer->OpenIn(parentPeer)) {
    d->base.peer = nullptr;
    // Detaching clears the cached handlers and the binding, so the destructor can't call back into
    // a control whose opening failed.
    peer->UserObjectAttach(nullptr);
    delete peer;
    return false;
  }
  // The constructor already made one column, so only a larger stored count needs applying. This
  // follows the opening and precedes the data binding.
  if (d->columnCount > 1) peer->ListColumnCountSet(d->columnCount);
  peer->ListDataBindingConnect();  // its navigator, when named (list_input.cpp)
  return true;
}

// Null for an object that is no list and for a list without a peer; the entry points rely on this
// test. The cast holds because ListOpen is what puts the peer there.
MultiColumnListControl* PeerOf(RuntimeObject* list) {
  ListBoxData* d = ListBoxOf(list);
  return d ? static_cast<MultiColumnListControl*>(d->base.peer) : nullptr;
}

// Keeps the peer until the entry point is done with it: a handler run by a
// selection change may close the list.
class PeerHold {
 public:
  // A null peer is accepted and makes the hold do nothing.
  explicit PeerHold(ControlPeer* peer) noexcept : peer_(peer) {
    if (peer_) peer_->EventBegin();
  }
  ~PeerHold() {
    if (peer_) peer_->EventEnd();
  }
  // A copy would call EventEnd a second time for one EventBegin.
  PeerHold(const PeerHold&) = delete;
  PeerHold& operator=(const PeerHold&) = delete;

 private:
  ControlPeer* peer_;
};

COLORREF SysColour(int index) { return GetSysColor(index); }

}  // namespace

RT_DEFINE_BUILTIN_CLASS(ListBox, &BoundedControlClass, &BoundedControlDescriptor,
                        sizeof(RuntimeObject), ListBoxData, &kListOperations);

// Checked access to the list's private data. The linked class is tested first because there is
// nothing to compare the object with until the class has been linked; null, unlinked or foreign
// objects all give null.
ListBoxData* ListBoxOf(RuntimeObject* control) noexcept {
  if (!control || !ListBoxDescriptor.linkedClass ||
      !ObjectIsA(control, ListBoxDescriptor.linkedClass))
    return nullptr;
  return static_cast<ListBoxData*>(ClassPrivateData(&ListBoxDescriptor, control));
}

void ListBoxInstall() noexcept {
  ControlClassOpenRegister(&ListBoxDescriptor, &ListOpen);
  ListBoxBindingInstall();  // list_input.cpp
}

// ---- The peer -------------------------------------------------------------------------

MultiColumnListControl::MultiColumnListControl(RuntimeObject* owner, ControlPeer* parentPeer,
                                               WindowView* view, int32_t pageIndex,
                                               uint32_t topLeft, uint32_t bottomRight) noexcept
    : SelectableRowList(static_cast<SelectionListener*>(this), static_cast<RowMouseListener*>(this),
                        parentPeer, view, pageIndex,
                        ListBoxOf(owner) ? ListBoxOf(owner)->selectionMode : 0,
                        ListBoxOf(owner) ? ListBoxOf(owner)->base.visible != 0 : true, topLeft,
                        bottomRight) {
  // Copies the stored settings into the new peer. Without list data the peer keeps its member
  // defaults, and the base was given selection mode 0 and visible.
  control = owner;
  pressTargets = &cellPressTargets_;
  ListBoxData* d = ListBoxOf(owner);
  if (d) {
    enabled = d->base.enabled;
    hierarchical = d->hierarchical;
    defaultHorizontalBorder = d->defaultHorizontalBorder;
    defaultVerticalBorder = d->defaultVerticalBorder;
    ListBorderSet(d->hasBorder != 0);
    for (int i = 0; i < kListHandlerCount; ++i) {
      const int32_t slot = HandlerSlot(i);
      // Handlers are looked up once and kept by index, so raising an event needs no lookup. A slot
      // of 0 or less leaves the handler null, which the raising methods treat as nothing to call.
      handlers_[i] = slot > 0 ? EventHandlerGet(owner, slot) : nullptr;
    }
  }
  // One column, one (empty) per-column entry.
  columnObjects_ = static_cast<RuntimeObject**>(RtCalloc(1, sizeof(RuntimeObject*)));
  // When the allocation fails the count is 0, so the bounds checks and the release loop don't
  // touch the null table.
  columnObjectCount_ = columnObjects_ ? 1 : 0;
}

MultiColumnListControl::~MultiColumnListControl() {
  // Observers and the navigator binding (list_input.cpp).
  ListDataBindingDisconnect();
  ObjectListRemoveAll(&observers_);
  // Whatever the rows-unavailable flag says, the records are ours to free.
  EditorDestroy();            // the in-place editor (list_editor.cpp)
  ListScrollImageRelease();  // the painter's image (list_paint.cpp)
  rows.Clear();
  // The count, not the number of columns, limits the loop: it tells how many entries are
  // initialised. Each non-null entry is a reference the list owns.
  for (int32_t i = 0; i < columnObjectCount_; ++i) ObjectRelease(columnObjects_[i]);
  RtFree(columnObjects_);
  if (offscreen_) PicturePortRelease(offscreen_);
}

ListBoxData* MultiColumnListControl::Data() const noexcept { return ListBoxOf(control); }

// The flag lives in the control's data, so a peer with no control attached answers false.
bool MultiColumnListControl::RowsUnavailable() const noexcept {
  ListBoxData* d = Data();
  return d && d->rowsUnavailable != 0;
}

// Null means detach. After it the cached handlers are null too, so events that still arrive end in
// RaisePlain or RaiseXY without a call.
void MultiColumnListControl::UserObjectAttach(RuntimeObject* userControl) noexcept {
  // Unbound while the control is still there to name (list_input.cpp).
  if (!userControl) ListDataBindingDisconnect();
  ControlPeer::UserObjectAttach(userControl);
  if (!userControl) std::fill(handlers_, handlers_ + kListHandlerCount, nullptr);
}

void MultiColumnListControl::Close() noexcept {
  // Makes a second call harmless, for instance when a handler closes a list that is already
  // closed.
  if (closed) return;
  // Closing raises nothing: a press still open ends silently.
  selectionListener = nullptr;
  ListPressAbandon();
  // The capture is given up only if this peer holds it; another peer's press must go on
  // undisturbed.
  if (CapturePeer() == this) CapturePeerSet(nullptr);
  // Observers, the help tag and the navigator binding (list_input.cpp).
  ListHelpTagHide();
  ObjectListRemoveAll(&observers_);
  ListDataBindingDisconnect();
  EditorDestroy();  // an open edit ends without events (list_editor.cpp)
  ListRowsDestroy();  // spares a record whose removal is finishing
  // The count and the selection runs are emptied together with the rows, so nothing still refers
  // to a row index when the base closes.
  rowCount = 0;
  runs.Clear();
  SelectableRowList::Close();
}

// ---- Rows and cells -------------------------------------------------------------------

ListRow* MultiColumnListControl::ListRowGet(int32_t row) noexcept {
  // While the rows are unavailable each row reads as missing. The cell methods below go through
  // here, so reads then give null and writes give false.
  return RowsUnavailable() ? nullptr : rows.Get(row);
}

ListCellNode* MultiColumnListControl::ListRowFirstCell(int32_t row) noexcept {
  ListRow* r = ListRowGet(row);
  return r ? r->firstCell : nullptr;
}

// Insertion, removal and remove-all live in list_row_edit.cpp.
int32_t MultiColumnListControl::ListRowInsert(int32_t row, StringRecord* text) noexcept {
  return ListRowInsertAt(row, text, 0, -1);
}

bool MultiColumnListControl::ListRowRemove(int32_t row) noexcept { return ListRowRemoveAt(row); }

void MultiColumnListControl::ListRowsRemoveAll() noexcept { ListRowsRemoveAllRows(); }

// Returns a new reference that the caller must release, or null when the row, the cell or its text
// is missing. Reading doesn't create a cell, unlike ListCellTextSet.
StringRecord* MultiColumnListControl::ListCellText(int32_t row, int32_t column) noexcept {
  ListRow* r = ListRowGet(row);
  ListCellNode* c = r ? r->Cell(column) : nullptr;
  if (!c || !c->text) return nullptr;
  StringRetainRecord(c->text);
  return c->text;
}

bool MultiColumnListControl::ListCellTextSet(int32_t row, int32_t column,
                                             StringRecord* text) noexcept {
  ListRow* r = ListRowGet(row);
  if (!r) return false;
  StringRecord* utf8 = ListTextAsUtf8(text);
  // The conversion comes before any change, so a failed one leaves the old text in place. A null
  // result is accepted for null or empty text, which simply clears the cell.
  if (text && StringByteLength(text) > 0 && !utf8) return false;
  ListCellNode* c = r->CellEnsure(column);
  if (!c) {
    // The cell could not be made, so nobody took over the converted text and it is released here.
    StringRelease(utf8);
    return false;
  }
  StringRelease(c->text);
  // The cell takes over the reference from the conversion, so there is no extra retain.
  c->text = utf8;
  ListCellsInvalidate(row, column);  // only that cell repaints (list_paint.cpp)
  return true;
}

// A positive stored height wins and is read afresh on each call. Otherwise the font's line height
// is measured once and kept until rowHeightCached is cleared. A line of 14 gives rows of 14, or 18
// in a hierarchical list.
int32_t MultiColumnListControl::ListRowHeight() noexcept {
  ListBoxData* d = Data();
  // A height of 0 would divide by zero wherever rows are counted: it reads
  // as the default, as negative heights do.
  if (d && d->rowHeight > 0) return d->rowHeight;
  if (!rowHeightCached) {
    int32_t h = ListFontLineHeight();
    if (hierarchical && h < 18) h = 18;
    // Keeps the measured height usable as a divisor even if the font reports 0.
    defaultRowHeight = std::max(h, int32_t(1));
    rowHeightCached = 1;
  }
  return defaultRowHeight;
}

// Limits the count to 1..64 (0 becomes 1, 100 becomes 64) and resizes the table of column objects
// before the base learns the new count, so a column has its entry by the time it exists.
void MultiColumnListControl::ListColumnCountSet(int32_t count) noexcept {
  if (count <= 0) count = 1;
  if (count > kListColumnSlots) count = kListColumnSlots;
  if (count > columnObjectCount_) {
    void* grown = RtRealloc(columnObjects_, size_t(count) * sizeof(RuntimeObject*));
    if (!grown) return;  // no memory: the count stays
    columnObjects_ = static_cast<RuntimeObject**>(grown);
    // Reallocated memory is not cleared, and a stray value here would later be released as an
    // object.
    std::fill(columnObjects_ + columnObjectCount_, columnObjects_ + count, nullptr);
  } else {
    // Shrinking releases the dropped objects but keeps the block. Going from 5 columns to 2
    // releases entries 2, 3 and 4; growing to 3 afterwards keeps entries 0 and 1 and clears entry
    // 2.
    for (int32_t i = count; i < columnObjectCount_; ++i) {
      ObjectRelease(columnObjects_[i]);
      columnObjects_[i] = nullptr;
    }
  }
  columnObjectCount_ = count;
  SelectableRowList::ListColumnCountSet(count);
  ListInvalidateAll();
}

bool MultiColumnListControl::ListColumnObjectSet(int32_t column, RuntimeObject* object) noexcept {
  // Both limits are needed: if the table could not be allocated or enlarged, it may be shorter
  // than the column count.
  if (column < 0 || column >= columnObjectCount_ || column >= ColumnCount()) {
    RaiseOutOfBounds();
    return false;
  }
  ObjectRelease(columnObjects_[column]);
  // Takes over the caller's reference: the object is stored without a retain and released when it
  // is replaced, its column is dropped or the peer is destroyed. On failure the reference stays
  // with the caller.
  columnObjects_[column] = object;
  return true;
}

// The pointer is borrowed; no reference is added. Columns outside the table give null.
RuntimeObject* MultiColumnListControl::ListColumnObject(int32_t column) const noexcept {
  return column >= 0 && column < columnObjectCount_ ? columnObjects_[column] : nullptr;
}

// ---- Raising --------------------------------------------------------------------------

bool MultiColumnListControl::RaisePlain(int index) noexcept {
  auto h = reinterpret_cast<PlainHandler>(handlers_[index]);
  // Handler and owner are copied to locals because the handler may detach the control, which
  // clears the cached handlers. ObjectHold keeps the control and EventBegin the peer until the
  // call is over.
  RuntimeObject* owner = control;
  if (!h || !owner) return false;
  ObjectHold hold(owner);
  EventBegin();
  h(owner);
  return EventEnd();
}

int32_t MultiColumnListControl::RaiseXY(int index, int32_t x, int32_t y) noexcept {
  auto h = reinterpret_cast<XYHandler>(handlers_[index]);
  RuntimeObject* owner = control;
  if (!h || !owner) return 0;
  ObjectHold hold(owner);
  EventBegin();
  // Handlers get positions relative to the list: with bounds.left at 10, an x of 50 arrives as 40.
  // The result is kept in a local so that no member is read after EventEnd.
  const int32_t r = h(owner, x - bounds.left, y - bounds.top);
  EventEnd();
  return r;
}

// The other selection and mouse listener operations: list_input.cpp.
void MultiColumnListControl::SelectionScrolled(SelectableRowList*, int32_t) noexcept {}

// ---- Input ----------------------------------------------------------------------------

bool MultiColumnListControl::MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  // A closed list reports the press as handled and does nothing with it.
  if (closed) return true;
  PeerHold hold(this);
  return ListPeerMouseDown(x, y, modifiers);  // routing: list_input.cpp
}

bool MultiColumnListControl::MouseDown(int32_t x, int32_t y, int32_t) noexcept {
  // Window messages bring positions relative to the peer; the bounds' origin is added because the
  // routing works in the bounds' coordinates.
  MouseDownAt(x + bounds.left, y + bounds.top, EventModifiersGet());
  return true;
}

bool MultiColumnListControl::MouseMove(int32_t x, int32_t y) noexcept {
  // Without the capture a move is only hovering and also goes to the base. With it, the move
  // belongs to a press and is routed as a drag, even outside the list.
  if (CapturePeer() != this) {
    ListPeerMouseMove(x, y);  // header hover and help tags: list_input.cpp
    return ControlPeer::MouseMove(x, y);
  }
  PeerHold hold(this);
  ListPeerMouseDrag(x + bounds.left, y + bounds.top);  // routing: list_input.cpp
  return true;
}

bool MultiColumnListControl::MouseUp(int32_t x, int32_t y, int32_t) noexcept {
  // A release without the capture doesn't end a press of this list, so it is reported as not
  // handled.
  if (CapturePeer() != this) return false;
  PeerHold hold(this);
  ListPeerMouseUp(x + bounds.left, y + bounds.top);  // routing: list_input.cpp
  return true;
}

bool MultiColumnListControl::MouseWheel(int32_t, int32_t, int32_t delta) noexcept {
  PeerHold hold(this);
  // Three rows for each wheel notch. Turning forward gives a positive delta, hence the minus sign:
  // 120 becomes -3 and -240 becomes 6.
  return ListWheel(0, -(delta / WHEEL_DELTA) * 3);
}

bool MultiColumnListControl::KeyDown(uint32_t virtualKey) noexcept {
  const uint32_t code = ListKeyOfVirtualKey(virtualKey);
  // False lets the key go on elsewhere: either it has no list key code or the list is closed.
  if (!code || closed) return false;
  PeerHold hold(this);
  // The key-down handler sees the key first (list_input.cpp).
  return ListKeyCodeHandle(code, virtualKey, EventModifiersGet());
}

void MultiColumnListControl::FocusGained() noexcept {
  PeerHold hold(this);
  ControlPeer::FocusGained();
  // Set before the focus handlers run, so they see the list as active. The hasFocus test keeps the
  // focus event from being raised again for a list that already has it.
  active = 1;
  // Focus events and observers: list_input.cpp.
  if (!closed && !hasFocus) ListControlFocusGained();
}

void MultiColumnListControl::FocusLost() noexcept {
  PeerHold hold(this);
  active = 0;
  ListHelpTagHide();
  // Runs before the open press is abandoned and the base is told; the handlers may close the list,
  // and the hold keeps the peer for those last two steps.
  if (hasFocus && !closed) ListControlFocusLost();
  ListPressAbandon();
  ControlPeer::FocusLost();
}

LRESULT MultiColumnListControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_CAPTURECHANGED:
      // The release will not come here: the press ends now.
      if (reinterpret_cast<HWND>(lParam) != Handle()) {
        PeerHold hold(this);
        userMouse = 0;
        ListPressAbandon();
        if (CapturePeer() == this) CapturePeerSet(nullptr);
      }
      return 0;
    case WM_VSCROLL: case WM_HSCROLL: {
      PeerHold hold(this);
      return SelectableRowList::OnMessage(message, wParam, lParam);
    }
    case WM_PAINT: {
      // Cell draw handlers may close the list mid-paint.
      PeerHold hold(this);
      HWND self = Handle();
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(self, &ps);
      // The closed flag is tested after painting because a draw handler may just have set it.
      // BeginPaint and EndPaint stay paired either way, or Windows would keep asking for the same
      // area.
      if (dc && PaintOffscreen() && !closed) {
        int32_t cookie = 0;
        if (HDC src = offscreen_->PictureDcLock(&cookie)) {
          // Only the invalid part is copied. Source and target use the same coordinates because
          // the picture is as large as the peer and starts at its corner.
          BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                 ps.rcPaint.bottom - ps.rcPaint.top, src, ps.rcPaint.left, ps.rcPaint.top,
                 SRCCOPY);
          offscreen_->PictureDcUnlock(cookie);
        }
      }
      EndPaint(self, &ps);
      return 0;
    }
    default:
      return SelectableRowList::OnMessage(message, wParam, lParam);
  }
}

// Draws the whole list into the offscreen picture and returns false when there is nothing to copy:
// empty bounds or no usable picture. The picture is reused until the size of the bounds changes.
bool MultiColumnListControl::PaintOffscreen() noexcept {
  const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  if (w <= 0 || h <= 0) return false;
  if (!offscreen_ || offscreen_->Width() != w || offscreen_->Height() != h) {
    if (offscreen_) PicturePortRelease(offscreen_);
    offscreen_ = DibPictureNew(32, ShortRectPackFirst(0, 0),
                               ShortRectPackFirst(int16_t(h), int16_t(w)));
    if (offscreen_ && !offscreen_->IsValid()) {
      PicturePortRelease(offscreen_);
      // Left null after a failure, so the next paint tries to make the picture again.
      offscreen_ = nullptr;
    }
    if (!offscreen_) return false;
  }
  // The rows through the painter (list_paint.cpp); the picture is in the
  // peer's own coordinates.
  GdiDrawingContext context(offscreen_);
  // The painter draws in the bounds' coordinates; with this origin the point (bounds.left,
  // bounds.top) lands on pixel (0, 0) of the picture.
  context.OriginSet(bounds.left, bounds.top);
  const ShortRect all = bounds;
  context.ColourSet(DrawColour{GetRValue(SysColour(COLOR_WINDOW)), GetGValue(SysColour(COLOR_WINDOW)),
                               GetBValue(SysColour(COLOR_WINDOW)), 0});
  // The window colour goes down first because WM_ERASEBKGND erases nothing and a reused picture
  // still holds the previous paint.
  context.FillRect(&all);
  ListPaint(&context);
  // Drawing is finished before OnMessage locks the picture's device context for the copy.
  context.DrawEnd();
  return true;
}

// ---- Entry points ---------------------------------------------------------------------

RT_ENTRY void ListBoxRowAdd(RuntimeObject* list, StringRecordRef text) noexcept {
  // Passes -1 instead of a position, a value that ListBoxRowInsert refuses from its callers.
  if (MultiColumnListControl* p = PeerOf(list)) p->ListRowInsert(-1, text);
}

RT_ENTRY void ListBoxRowInsert(RuntimeObject* list, int32_t row, StringRecordRef text) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  // A row equal to the count is allowed and inserts after the last one: a list of 3 rows takes 0
  // to 3.
  if (row < 0 || row > p->rows.Count()) {
    RaiseOutOfBounds();
    return;
  }
  p->ListRowInsert(row, text);
}

RT_ENTRY void ListBoxRowRemove(RuntimeObject* list, int32_t row) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  PeerHold hold(p);
  // The removal checks the row itself; its false result becomes the out-of-bounds exception.
  if (!p->ListRowRemove(row)) RaiseOutOfBounds();
}

RT_ENTRY void ListBoxRowsRemoveAll(RuntimeObject* list) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  PeerHold hold(p);
  p->ListRowsRemoveAll();
}

RT_ENTRY StringRecord** ListBoxCellGet(StringRecord** out, RuntimeObject* list, int32_t row,
                                       int32_t column) noexcept {
  if (!out) return out;
  MultiColumnListControl* p = PeerOf(list);
  StringRecord* text = p ? p->ListCellText(row, column) : nullptr;
  // The slot must hold null or a record it owns, since the old value is released. The new text is
  // fetched first and its reference moves into the slot; with no peer or no text the slot becomes
  // null.
  StringRelease(*out);
  *out = text;
  return out;
}

RT_ENTRY void ListBoxCellSet(RuntimeObject* list, int32_t row, int32_t column,
                             StringRecordRef text) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  // -1 sets a whole row, column or list; the setter checks the range.
  p->ListCellTextSet(row, column, text, false);
}

RT_ENTRY int32_t ListBoxListCountGet(RuntimeObject* list, int32_t) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  return p ? p->RowCount() : 0;
}

RT_ENTRY int32_t ListBoxListIndexGet(RuntimeObject* list, int32_t) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  // -1 stands for no selection and is also the answer while no peer is open.
  return p ? p->ListFirstSelected() : -1;
}

RT_ENTRY void ListBoxListIndexSet(RuntimeObject* list, int32_t, int32_t row) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  PeerHold hold(p);
  p->ListSelectRow(row, true);
  // Selecting may run handlers that close the list or change its rows, so both are tested again.
  // Only an existing row moves the focus and the anchor; -1 leaves them where they were.
  if (!p->closed && row >= 0 && row < p->RowCount()) p->focusRow = p->anchorRow = row;
}

RT_ENTRY int32_t ListBoxSelectionCountGet(RuntimeObject* list, int32_t) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  return p ? p->ListSelectionCount() : 0;
}

RT_ENTRY int32_t ListBoxColumnCountGet(RuntimeObject* list, int32_t) noexcept {
  // An open peer answers with the count it really uses; the stored one serves until then.
  if (MultiColumnListControl* p = PeerOf(list)) return p->ColumnCount();
  ListBoxData* d = ListBoxOf(list);
  return d ? d->columnCount : 0;
}

RT_ENTRY void ListBoxColumnCountSet(RuntimeObject* list, int32_t, int32_t count) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d) return;
  // The limited value is stored so that ListOpen can apply it to the next peer. The open peer gets
  // the raw count and limits it in the same way.
  d->columnCount = std::min(std::max(count, int32_t(1)), kListColumnSlots);
  if (MultiColumnListControl* p = PeerOf(list)) p->ListColumnCountSet(count);
}

RT_ENTRY int32_t ListBoxSelectionModeGet(RuntimeObject* list, int32_t) noexcept {
  ListBoxData* d = ListBoxOf(list);
  return d ? d->selectionMode : 0;
}

RT_ENTRY void ListBoxSelectionModeSet(RuntimeObject* list, int32_t, int32_t mode) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d) return;
  // Kept in both places: the data supplies the next peer's constructor, and the peer's own copy
  // governs the list that is open now.
  d->selectionMode = mode;
  if (MultiColumnListControl* p = PeerOf(list)) p->selectionMode = mode;
}

RT_ENTRY int32_t ListBoxRowHeightGet(RuntimeObject* list, int32_t) noexcept {
  // An open list reports the height in use, measured if necessary. Without a peer the stored value
  // comes back, which is -1 until it is set.
  if (MultiColumnListControl* p = PeerOf(list)) return p->ListRowHeight();
  ListBoxData* d = ListBoxOf(list);
  return d ? d->rowHeight : 0;
}

RT_ENTRY void ListBoxRowHeightSet(RuntimeObject* list, int32_t, int32_t height) noexcept {
  ListBoxData* d = ListBoxOf(list);
  if (!d) return;
  // The peer needs no copy because ListRowHeight reads this field each time. The scroll bar must
  // follow, since another height changes how many rows fit; 0 or less returns to the measured
  // height.
  d->rowHeight = height;
  if (MultiColumnListControl* p = PeerOf(list)) {
    p->ListVerticalScrollBarUpdate();
    p->ListInvalidateAll();
  }
}

RT_ENTRY int32_t ListBoxScrollPositionGet(RuntimeObject* list, int32_t) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  return p ? p->topRow : 0;
}

RT_ENTRY void ListBoxScrollPositionSet(RuntimeObject* list, int32_t, int32_t row) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  PeerHold hold(p);
  p->ListFirstVisibleRowSet(row);
}

RT_ENTRY RtBool ListBoxSelectedGet(RuntimeObject* list, int32_t row) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  return p ? RtBoolOf(p->ListRowSelectedQuery(row)) : 0;
}

RT_ENTRY void ListBoxSelectedSet(RuntimeObject* list, int32_t row, RtBool value) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  PeerHold hold(p);
  // Only the low byte of the Boolean counts: 1 and 0xFF select the row, while 0x100 deselects it.
  p->ListRowSelectSet(row, (value & 0xFF) != 0);
}

RT_ENTRY void ListBoxSelectAll(RuntimeObject* list) noexcept {
  MultiColumnListControl* p = PeerOf(list);
  if (!p) return;
  PeerHold hold(p);
  p->ListSelectAll();
}
