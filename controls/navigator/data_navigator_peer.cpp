/*
 * Runs a database row navigator: a strip with four movement buttons around a caption, and the
 * cursor those buttons move. A press is matched to a button, offered to the listener on release,
 * and then becomes a move. A move first writes changed bound controls back, then places the cursor
 * and ends in Refresh, which sets the buttons and shows the row in the controls. The cursor, the
 * row index and the cached count are shared by these steps and must agree. Handlers run along the
 * way and may close the peer, so cursor and closed are tested again after them.
 */
#include <algorithm>
#include <utility>

#include "controls/navigator/data_navigator.h"
#include "core/base/memory.h"
#include "core/objects/object_hold.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "databases/objects/db_fields.h"
#include "graphics/context/drawing_context.h"
#include "graphics/styles/text_fit.h"
#include "shell/painting/window_paint.h"
#include "text/encodings/text_encoding_object.h"

namespace {

// Maps a button constant to the glyph number the painter gets. In ClassicButton glyphs 0 and 1
// point left and the others right, and 0 and 4 add the bar.
constexpr int32_t kGlyphs[5] = {0, 0, 1, 5, 4};

bool NotThemed() { return false; }

// Classic buttons: a push-button face with a triangle, and a bar for the
// two outer buttons.
void ClassicButton(HDC dc, int32_t glyph, int32_t state, const RECT* rect) {
  RECT r = *rect;
  UINT face = DFCS_BUTTONPUSH;
  if (state == 2) face |= DFCS_PUSHED;
  if (state == 3) face |= DFCS_INACTIVE;
  DrawFrameControl(dc, &r, DFC_BUTTON, face);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The triangle is sized from a quarter of the shorter side, at least 2. For a 20 by 20 button at
  // the origin size is 5 and the centre (10, 10), so a left triangle has its tip at (8, 10) and
  // its base at x 12 from y 5 to 15.
  const int size = std::max(2, std::min(w, h) / 4);
  const int cx = r.left + w / 2 + (state == 2 ? 1 : 0), cy = r.top + h / 2 + (state == 2 ? 1 : 0);
  const bool left = glyph == 0 || glyph == 1;
  const bool bar = glyph == 0 || glyph == 4;
  const COLORREF ink = GetSysColor(state == 3 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  HBRUSH brush = CreateSolidBrush(ink);
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  POINT p[3];
  if (left) {
    p[0] = {cx - size / 2, cy};
    p[1] = {cx + size / 2, cy - size};
    p[2] = {cx + size / 2, cy + size};
  } else {
    p[0] = {cx + size / 2, cy};
    p[1] = {cx - size / 2, cy - size};
    p[2] = {cx - size / 2, cy + size};
  }
  Polygon(dc, p, 3);
  if (bar) {
    // The bar is two pixels wide and touches the tip: with the tip at x 8 it fills columns 6 and
    // 7. FillRect leaves out the bottom edge, so the extra 1 makes the bar as tall as the
    // triangle.
    const int x = left ? cx - size / 2 - 2 : cx + size / 2 + 1;
    RECT b = {x, cy - size, x + 2, cy + size + 1};
    FillRect(dc, &b, brush);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void ClassicFrame(HDC dc, const RECT* rect, bool) {
  RECT r = *rect;
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
}

const NavigatorPainter kClassic = {&NotThemed, &ClassicButton, &ClassicFrame};
NavigatorPainter g_painter = kClassic;

bool Inside(const ShortRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A dimmed caption keeps its hue, halfway to light grey.
uint8_t Dimmed(uint8_t c) { return uint8_t(0x80 + c / 2); }

}  // namespace

void NavigatorPainterSet(const NavigatorPainter* painter) noexcept {
  g_painter = painter ? *painter : kClassic;
}

DataNavigatorPeer::DataNavigatorPeer(DataNavigatorListener* l, ControlPeer* parentPeer,
                                     WindowView* view, int32_t pageIndex, ShortRect r) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(r.top, r.left), ShortRectPackFirst(r.bottom, r.right)),
      listener(l) {
  caption = StringMakeEmpty();
  tableName = StringMakeEmpty();
  statement = StringMakeEmpty();
}

DataNavigatorPeer::~DataNavigatorPeer() {
  // The framework object may be going too: nothing of it is read now.
  framework = nullptr;
  Redraw(true);
  BaseFinish();
  // The cursor is closed while the peer still holds its connection, which is released last.
  CursorDrop();
  KeysClear();
  RtFree(keys);
  keys = nullptr;
  StringRelease(std::exchange(caption, nullptr));
  StringRelease(std::exchange(tableName, nullptr));
  StringRelease(std::exchange(statement, nullptr));
  StringRelease(std::exchange(style.fontName, nullptr));
  // The peer's own reference: the framework object keeps one of its own.
  if (DbConnection* c = std::exchange(connection, nullptr)) ObjectRelease(&c->header);
}

bool DataNavigatorPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  JoinParent(parentPeer);
  Redraw(true);
  return true;
}

void DataNavigatorPeer::Redraw(bool erase) noexcept { WindowlessAreaInvalidate(this, bounds, erase); }

void DataNavigatorPeer::StateApply(int32_t code) noexcept {
  ControlPeer::StateApply(code);
  Redraw(true);
}

DataNavigatorData* DataNavigatorPeer::Data() const noexcept { return DataNavigatorOf(framework); }

bool DataNavigatorPeer::ReadOnly() const noexcept {
  DataNavigatorData* d = Data();
  return d && d->readOnly;
}

// Runs a listener call inside an event bracket. False tells that the peer is closed, and the
// caller stops there. Without a listener or a framework object the call is skipped and the result
// is true, so flags the lambda would have set keep the caller's defaults: nothing refused, nothing
// cancelled.
template <typename F>
bool DataNavigatorPeer::Ask(F call) noexcept {
  if (!listener || !framework) return true;
  // A handler may close the window: the control and the peer outlive the
  // call, and the bracket tells whether the peer is gone.
  ObjectHold hold(framework);
  EventBegin();
  call();
  return !EventEnd();
}

// ---- Geometry and painting ------------------------------------------------------

int32_t DataNavigatorPeer::ButtonWidth() const noexcept {
  // Leaves at least a fifth of the width for the caption: a strip 100 wide and 30 high gives
  // min(30, 20) = 20, and one of 300 by 25 gives square buttons of 25. The cap is 35, and a
  // negative size gives 0.
  const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  const int32_t bw = w < 5 * h ? std::min(h, w / 5) : h;
  return std::max(0, std::min(bw, 35));
}

// The first two buttons are laid from the left edge and the last two from the right: with bounds
// from 0 to 200 and a button width of 25 they start at 0, 25, 150 and 175.
ShortRect DataNavigatorPeer::ButtonRect(int32_t button) const noexcept {
  const int32_t bw = ButtonWidth();
  int32_t left = bounds.left;
  switch (button) {
    case kNavigatorFirst: left = bounds.left; break;
    case kNavigatorPrevious: left = bounds.left + bw; break;
    case kNavigatorNext: left = bounds.right - 2 * bw; break;
    case kNavigatorLast: left = bounds.right - bw; break;
    default: return ShortRect{};
  }
  return ShortRectMake(bounds.top, left, bounds.bottom, int64_t(left) + bw);
}

bool DataNavigatorPeer::ButtonEnabled(int32_t button) const noexcept {
  if (button == kNavigatorFirst || button == kNavigatorPrevious) return canGoBack != 0;
  if (button == kNavigatorNext || button == kNavigatorLast) return canGoForward != 0;
  return false;
}

// A button that cannot move the row is not hit at all, so a press on it leaves pressed at none and
// its release asks no listener.
int32_t DataNavigatorPeer::ButtonAt(int32_t x, int32_t y) const noexcept {
  for (int32_t b = kNavigatorFirst; b <= kNavigatorLast; ++b)
    if (ButtonEnabled(b) && Inside(ButtonRect(b), x, y)) return b;
  return kNavigatorNone;
}

// Gives the state passed to the painter: 0 at rest, 1 under the pointer, 2 pressed, 3 disabled.
// Pressed is tested first, so the button keeps its pushed face until the release even if its
// direction is switched off meanwhile.
int32_t DataNavigatorPeer::ButtonState(int32_t button) const noexcept {
  if (pressed == button) return 2;
  if (enabled && ButtonEnabled(button)) return hot == button ? 1 : 0;
  return 3;
}

void DataNavigatorPeer::InvalidateButton(int32_t button) noexcept {
  if (button != kNavigatorNone) WindowlessAreaInvalidate(this, ButtonRect(button), false);
}

void DataNavigatorPeer::EnabledSet(bool on, bool redraw) noexcept {
  if ((enabled != 0) == on) return;
  // Goes to the base step directly, since this class's own StateApply would add an erasing redraw
  // whatever the caller asked.
  ControlPeer::StateApply(on ? 5 : 6);
  if (redraw) Redraw(false);
}

void DataNavigatorPeer::DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept {
  if (!context || !visible) return;
  // (x, y) is where the control's top left corner goes in the target; the layout is worked out in
  // bounds and moved by dx and dy when drawn.
  const int32_t dx = x - bounds.left, dy = y - bounds.top;
  auto shifted = [&](const ShortRect& r) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  };
  context->DrawBegin();
  context->TextStyleApply(&style);
  context->ColourSet(DrawColour{0x13, 0x13, 0x13, 0});
  const ShortRect all = ShortRectMake(y, x, int64_t(y) + (bounds.bottom - bounds.top),
                                      int64_t(x) + (bounds.right - bounds.left));
  context->ClearRect(&all);
  const bool themed = g_painter.themed && g_painter.themed();
  const int32_t bw = ButtonWidth();
  if (HDC dc = context->BlitDcGet()) {
    for (int32_t b = kNavigatorFirst; b <= kNavigatorLast; ++b) {
      const RECT r = shifted(ButtonRect(b));
      if (g_painter.button) g_painter.button(dc, kGlyphs[b], ButtonState(b), &r);
    }
    const ShortRect area = ShortRectMake(bounds.top, bounds.left + 2 * bw - 1, bounds.bottom,
                                         bounds.right - 2 * bw + (themed ? 1 : 0));
    const RECT frame = shifted(area);
    if (g_painter.frame) g_painter.frame(dc, &frame, themed);
    context->BlitDcRelease();
  }
  if (!caption || caption->length == 0) return;
  const int32_t x0 = bounds.left + 2 * bw + 5;
  const auto width = int32_t(context->StringWidth(OwnedString::Share(caption), false));
  int32_t at = x0;
  // Centred text shares out the spare room. With bounds 0 to 300, bw 25 and a text 90 wide, x0 is
  // 55, the spare room 250 - 90 - 55 - 5 = 100, and the text starts at 105; right alignment would
  // start it at 155. The max keeps an overlong text at x0, where the drawing call cuts it short.
  if (alignment == 1) at = std::max(x0, x0 + (bounds.right - 2 * bw - width - x0 - 5) / 2);
  if (alignment == 2) at = std::max(x0, bounds.right - 2 * bw - width - 5);
  const int32_t baseline =
      bounds.top + (bounds.bottom - bounds.top - context->FontLeading()) / 2 + context->FontAscent();
  DrawColour c = DrawColour::FromFrameworkColour(colour);
  if (!(active && enabled)) c = DrawColour{Dimmed(c.red), Dimmed(c.green), Dimmed(c.blue), c.transparency};
  context->ColourSet(c);
  StringRetainRecord(caption);
  DrawStringTruncated(context, caption, at + dx, baseline + dy, bounds.right - 2 * bw - x0 - 5,
                      StringMake("...", 3, Encoding::ASCII), 0);
}

// ---- Mouse ---------------------------------------------------------------------------

bool DataNavigatorPeer::MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept {
  pressed = kNavigatorNone;
  if (!enabled) return true;
  pressed = ButtonAt(x, y);
  InvalidateButton(pressed);
  return true;
}

bool DataNavigatorPeer::MouseDragAt(int32_t, int32_t) noexcept { return false; }

bool DataNavigatorPeer::MouseUpAt(int32_t x, int32_t y) noexcept {
  // Cleared before any handler runs, so the press is used up whatever the handlers do. A release
  // outside the pressed button ends it with no move.
  const int32_t button = std::exchange(pressed, kNavigatorNone);
  InvalidateButton(button);
  if (button == kNavigatorNone || !Inside(ButtonRect(button), x, y)) return false;
  bool refused = false;
  RuntimeObject* nav = framework;
  // The listener is asked first and can refuse the built-in move by returning true.
  if (!Ask([&] {
        switch (button) {
          case kNavigatorFirst: refused = listener->FirstPressed(nav); break;
          case kNavigatorPrevious: refused = listener->PreviousPressed(nav); break;
          case kNavigatorNext: refused = listener->NextPressed(nav); break;
          default: refused = listener->LastPressed(nav); break;
        }
      }))
    return true;
  if (refused) return false;
  // The move runs more handlers of its own (confirming, showing values, the row change), hence a
  // second hold and bracket. True from EventEnd reports that the peer is gone.
  ObjectHold hold(framework);
  EventBegin();
  switch (button) {
    case kNavigatorFirst: MoveFirst(); break;
    case kNavigatorPrevious: MovePrevious(); break;
    case kNavigatorNext: MoveNext(); break;
    default: MoveLast(); break;
  }
  return EventEnd();
}

void DataNavigatorPeer::TrackedPointSet(int32_t x, int32_t y) noexcept {
  ControlPeer::TrackedPointSet(x, y);
  // ClassicButton draws states 0 and 1 alike, so without a theme a change of the hot button needs
  // no repaint.
  if (!g_painter.themed || !g_painter.themed()) return;
  // Tracked points are relative to the control.
  const int32_t now = ButtonAt(x + bounds.left, y + bounds.top);
  if (now == hot) return;
  InvalidateButton(std::exchange(hot, now));
  InvalidateButton(now);
}

// ---- Properties --------------------------------------------------------------------

void DataNavigatorPeer::CaptionSet(StringRecord* text) noexcept { StringFieldAssign(&caption, text); }
void DataNavigatorPeer::TableNameSet(StringRecord* name) noexcept { StringFieldAssign(&tableName, name); }
void DataNavigatorPeer::StatementSet(StringRecord* text) noexcept { StringFieldAssign(&statement, text); }

void DataNavigatorPeer::ConnectionSet(DbConnection* c) noexcept {
  // Retained before the old one is released: setting the connection already held must not drop its
  // last reference.
  if (c) ObjectRetain(&c->header);
  if (DbConnection* old = std::exchange(connection, c)) ObjectRelease(&old->header);
}

// Takes over the record's font name: it is stored without a retain and released here or in the
// destructor, so the caller hands in a reference of its own.
void DataNavigatorPeer::StyleSet(TextStyleRecord record) noexcept {
  StringRelease(style.fontName);
  style = record;
}

// ---- Rows --------------------------------------------------------------------------

void DataNavigatorPeer::KeysClear() noexcept {
  for (int32_t i = 0; i < keyCount; ++i) StringRelease(keys[i]);
  keyCount = 0;
}

// Unless read-only, DbCursorUpdate comes before the close, to match the DbCursorEdit that Reopen
// made. The member is cleared first, so a nested call finds no cursor.
void DataNavigatorPeer::CursorDrop() noexcept {
  DbCursor* c = std::exchange(cursor, nullptr);
  if (!c) return;
  if (!ReadOnly()) DbCursorUpdate(c);
  DbCursorClose(c);
  ObjectRelease(&c->header);
}

// Reads the field at index 1 of the table's rows into keys, through a separate cursor that leaves
// the navigator's own cursor and row alone. A row without that field adds no key.
void DataNavigatorPeer::Requery() noexcept {
  KeysClear();
  if (!connection || StringLength(&tableName) == 0 || StringLength(&statement) == 0) return;
  requeried = 1;
  DbConnectionEnsure(connection);
  DbCursor* c = DbConnectionOpenTable(connection, &tableName);
  if (!c) return;
  while (!DbCursorIsEOF(c)) {
    if (DbField* field = DbCursorFieldByIndex(c, 1)) {
      StringRecord* key = DbFieldValueText(field);
      ObjectRelease(&field->header);
      if (keyCount == keyCapacity) {
        const int32_t grown = keyCapacity + 16;
        // The array grows by 16 entries at a time. When the call fails the old array stays in use,
        // so the keys read so far remain and only the new one is released.
        auto* more = static_cast<StringRecord**>(RtRealloc(keys, sizeof(StringRecord*) * size_t(grown)));
        if (!more) {
          StringRelease(key);
          break;
        }
        keys = more;
        keyCapacity = grown;
      }
      keys[keyCount++] = key;
    }
    const int32_t before = c->rowCounter;
    DbCursorMoveNext(c);
    // A closed cursor raised and moved nowhere.
    if (!c->handle || c->rowCounter == before) break;
  }
  DbCursorClose(c);
  ObjectRelease(&c->header);
}

void DataNavigatorPeer::Reopen() noexcept {
  CursorDrop();
  if (!connection || StringLength(&tableName) == 0 || StringLength(&statement) == 0) return;
  cursor = DbConnectionSelect(connection, &statement);
  if (cursor && !ReadOnly()) DbCursorEdit(cursor);
}

// Runs the query again and steps forward to row k, held within the rows there are: k 7 with 5 rows
// becomes 4 and takes four steps, and with no rows it becomes 0. The count is taken before Reopen
// because RowCount may itself reopen the cursor. Returns the row reached, which is lower if the
// cursor ends early.
int32_t DataNavigatorPeer::ReopenAt(int32_t k) noexcept {
  const int32_t last = RowCount() - 1;
  k = std::max(0, std::min(k, last));
  Reopen();
  row = 0;
  if (!cursor) return 0;
  cursor->atEnd = 0;
  if (!ReadOnly()) DbCursorUpdate(cursor);
  while (row < k && cursor && cursor->handle && !DbCursorIsEOF(cursor)) {
    DbCursorMoveNext(cursor);
    ++row;
  }
  if (cursor && !ReadOnly()) DbCursorEdit(cursor);
  return row;
}

// Answers from the cache, then from the engine, and otherwise by counting the rows one by one.
// Zero in the cache means not known, so an empty result is looked up again at each call. Counting
// replaces the cursor, so a pointer to it taken before the call is no longer good.
int32_t DataNavigatorPeer::RowCount() noexcept {
  if (!cursor) return 0;
  if (rowCountCache > 0) return rowCountCache;
  if (cursor->table && cursor->table->rowCount) {
    const int32_t n = DbCursorRowCount(cursor);
    if (n > 0) return rowCountCache = n;
    if (n == 0) return 0;
  }
  // Stepping through the cursor loses its place: the count is kept, and
  // the cursor goes back to the current row, so the controls and the next
  // write stay on the row the navigator is on.
  const int32_t here = row;
  Reopen();
  if (!cursor) return 0;
  int32_t counted = 0;
  while (cursor->handle && !DbCursorIsEOF(cursor)) {
    ++counted;
    DbCursorMoveNext(cursor);
  }
  rowCountCache = counted;
  Reopen();
  row = 0;
  if (!cursor) return counted;
  if (!ReadOnly()) DbCursorUpdate(cursor);
  while (row < here && row < counted - 1 && cursor->handle && !DbCursorIsEOF(cursor)) {
    DbCursorMoveNext(cursor);
    ++row;
  }
  if (!ReadOnly()) DbCursorEdit(cursor);
  return counted;
}

void DataNavigatorPeer::EnableBytesSet(bool back, bool forward) noexcept {
  if ((canGoBack != 0) != back) {
    canGoBack = back ? 1 : 0;
    InvalidateButton(kNavigatorFirst);
    InvalidateButton(kNavigatorPrevious);
  }
  if ((canGoForward != 0) != forward) {
    canGoForward = forward ? 1 : 0;
    InvalidateButton(kNavigatorNext);
    InvalidateButton(kNavigatorLast);
  }
}

// With 5 rows, row 0 allows forward only, row 4 back only and row 2 both; a single row allows
// neither. Binding runs handlers, so closed is tested before the listener hears of the change.
void DataNavigatorPeer::Refresh(int32_t at) noexcept {
  if (cursor && !ReadOnly()) DbCursorEdit(cursor);
  const int32_t n = RowCount();
  if (n <= 0) EnableBytesSet(false, false);
  else if (at <= 0) EnableBytesSet(false, n >= 2);
  else if (at >= n - 1) EnableBytesSet(true, false);
  else EnableBytesSet(true, true);
  Bind();
  if (closed) return;
  RuntimeObject* nav = framework;
  Ask([&] { listener->RowChanged(nav, at); });
}

// Returns null when the control names no column or the row lacks it, and otherwise text, possibly
// empty, that the caller must release. Callers use null to tell a column they cannot write from
// one that is blank.
StringRecord* DataNavigatorPeer::ColumnValue(RuntimeObject* control,
                                             const NavigatorBoundKind* ops) noexcept {
  if (!cursor || !ops->field) return nullptr;
  StringRecord* name = ops->field(control);
  if (StringLength(&name) == 0) return nullptr;
  DbField* field = DbCursorFieldByName(cursor, &name);
  if (!field) return nullptr;
  StringRecord* value = DbFieldValueText(field);
  ObjectRelease(&field->header);
  if (value && value->encoding == 0xFFFF) {
    // Bytes of unknown encoding are read in the navigator's.
    DataNavigatorData* d = Data();
    TextEncodingObjectData* e = d ? TextEncodingObjectDataOf(d->encoding) : nullptr;
    StringRecord* tagged = StringMake(StringBytes(value), value->length, e ? e->encoding : Encoding::UTF8);
    StringRelease(value);
    value = tagged;
  }
  return value ? value : StringMakeEmpty();
}

StringRecord* DataNavigatorPeer::ControlValue(RuntimeObject* control,
                                              const NavigatorBoundKind* ops) noexcept {
  StringRecord* value = ops->read ? ops->read(control) : nullptr;
  if (!value) return StringMakeEmpty();
  DataNavigatorData* d = Data();
  TextEncodingObjectData* e = d ? TextEncodingObjectDataOf(d->encoding) : nullptr;
  StringRecord* out = nullptr;
  StringConvertEncoding(&out, e ? e->encoding : Encoding::UTF8, value);
  return out;
}

namespace {

// The bindings as they are now, each control held: showing a value runs
// the control's handlers, which may bind, unbind or close.
struct BoundList {
  explicit BoundList(DataNavigatorData* d) {
    for (DataBindingNode* b = d ? d->bindings : nullptr; b; b = b->next) ++count;
    items = count ? static_cast<DataBindingNode*>(RtAlloc(sizeof(DataBindingNode) * size_t(count))) : nullptr;
    if (!items) count = 0;
    int32_t i = 0;
    for (DataBindingNode* b = d ? d->bindings : nullptr; b && i < count; b = b->next, ++i) {
      items[i] = *b;
      ObjectRetain(b->control);
    }
  }
  ~BoundList() {
    for (int32_t i = 0; i < count; ++i) ObjectRelease(items[i].control);
    RtFree(items);
  }
  BoundList(const BoundList&) = delete;
  BoundList& operator=(const BoundList&) = delete;
  DataBindingNode* items = nullptr;
  int32_t count = 0;
};

}  // namespace

void DataNavigatorPeer::Bind() noexcept {
  DataNavigatorData* d = Data();
  if (!cursor || !d || closed) return;
  const bool locked = d->readOnly || ConnectionHasError();
  ObjectHold hold(framework);
  BoundList list(d);
  EventBegin();
  // Each pass tests cursor and closed again, because the handlers of the control before may have
  // dropped the cursor or closed the peer.
  for (int32_t i = 0; i < list.count && cursor && !closed; ++i) {
    const DataBindingNode& b = list.items[i];
    const NavigatorBoundKind* ops = NavigatorBoundKindOf(b.kind);
    if (!ops) continue;
    OwnedString value = OwnedString::Adopt(ColumnValue(b.control, ops));
    if (ops->show) ops->show(b.control, value.get());
    if (ops->lock && !closed) ops->lock(b.control, locked);
  }
  EventEnd();
}

namespace {

// Whether a check box's text (true or false) disagrees with its column:
// only a column that holds one of the two texts can.
bool CheckBoxDiffers(StringRecord* shown, StringRecord* column) {
  const bool checked = NavigatorBindingTextIs(shown, kBindingTrueText);
  // A column holding neither text counts as equal in both cases, so showing it in a check box does
  // not mark the row as changed.
  return checked ? NavigatorBindingTextIs(column, kBindingFalseText)
                 : NavigatorBindingTextIs(column, kBindingTrueText);
}

bool Differs(int32_t kind, StringRecord* shown, StringRecord* column) {
  if (kind == kBindingCheckBox) return CheckBoxDiffers(shown, column);
  return StringCompareCaseSensitive(&shown, &column) != 0;
}

}  // namespace

bool DataNavigatorPeer::ControlsChanged() noexcept {
  DataNavigatorData* d = Data();
  if (!cursor || !d) return false;
  for (DataBindingNode* b = d->bindings; b; b = b->next) {
    const NavigatorBoundKind* ops = NavigatorBoundKindOf(b->kind);
    if (!ops) continue;
    // A column the row lacks cannot be written.
    OwnedString column = OwnedString::Adopt(ColumnValue(b->control, ops));
    if (!column.get()) continue;
    OwnedString shown = OwnedString::Adopt(ControlValue(b->control, ops));
    if (Differs(b->kind, shown.get(), column.get())) return true;
  }
  return false;
}

// False means there was nothing to write. True covers a written row, a cancelled one and a peer
// closed by the handler, so callers test cursor and closed afterwards and do not rely on the
// cursor being the same.
bool DataNavigatorPeer::WriteBack() noexcept {
  DataNavigatorData* d = Data();
  if (!cursor || !d || d->readOnly || !ControlsChanged()) return false;
  bool cancel = false;
  RuntimeObject* nav = framework;
  if (!Ask([&] { cancel = listener->Confirm(nav, 1); })) return true;
  if (cancel || !cursor) return true;
  DbCursorEdit(cursor);
  for (DataBindingNode* b = d->bindings; b; b = b->next) {
    const NavigatorBoundKind* ops = NavigatorBoundKindOf(b->kind);
    if (!ops || !ops->field) continue;
    OwnedString column = OwnedString::Adopt(ColumnValue(b->control, ops));
    if (!column.get()) continue;
    OwnedString shown = OwnedString::Adopt(ControlValue(b->control, ops));
    if (!Differs(b->kind, shown.get(), column.get())) continue;
    StringRecord* name = ops->field(b->control);
    if (DbField* field = DbCursorFieldByName(cursor, &name)) {
      // Values are only set pending here; the single DbCursorUpdate after the loop writes them
      // together.
      DbFieldSetPending(field, shown.holder(), 255);
      ObjectRelease(&field->header);
    }
  }
  DbCursorUpdate(cursor);
  if (d->autoCommit) DbConnectionCommit(connection);
  // The update may leave the cursor anywhere, and an engine without its
  // own update keeps the old values: read the row again where it is.
  ReopenAt(row);
  if (closed) return true;
  Ask([&] { listener->RowUpdated(nav); });
  return true;
}

void DataNavigatorPeer::MoveFirst() noexcept {
  if (!cursor || row == 0) return;
  const bool wrote = WriteBack();
  if (!cursor || closed) return;
  row = 0;
  if (!wrote && cursor->table && cursor->table->first) DbCursorMoveFirst(cursor);
  else Reopen();
  Refresh(row);
}

void DataNavigatorPeer::MovePrevious() noexcept {
  if (!cursor || row == 0) return;
  const bool wrote = WriteBack();
  if (!cursor || closed) return;
  const int32_t target = row - 1;
  if (!wrote && cursor->table && cursor->table->previous) {
    DbCursorMovePrevious(cursor);
    row = target;
  } else {
    // Without an engine step back the query is run again: from row 3, two steps forward reach row
    // 2.
    ReopenAt(target);
  }
  Refresh(row);
}

void DataNavigatorPeer::MoveNext() noexcept {
  // The count is taken first, since RowCount may reopen the cursor. WriteBack's result is not
  // needed: it stays on the same row or comes back to it, so one step forward fits either way.
  const int32_t n = RowCount();
  WriteBack();
  if (!cursor || closed || row >= n - 1) return;
  ++row;
  if (!ReadOnly()) DbCursorUpdate(cursor);
  DbCursorMoveNext(cursor);
  Refresh(row);
}

void DataNavigatorPeer::MoveLast() noexcept {
  // Here n is the last row's index, not the count. Without an engine move to the end the loop
  // steps on from the current row: with 5 rows, row 1 takes three steps.
  const int32_t n = RowCount() - 1;
  if (!cursor || row >= n) return;
  const bool wrote = WriteBack();
  if (!cursor || closed) return;
  if (!wrote && cursor->table && cursor->table->last) {
    DbCursorMoveLast(cursor);
    row = n;
  } else {
    while (row < n && cursor->handle && !DbCursorIsEOF(cursor)) {
      DbCursorMoveNext(cursor);
      ++row;
    }
  }
  Refresh(row);
}

void DataNavigatorPeer::MoveTo(int32_t k) noexcept {
  if (!cursor || k == row) return;
  WriteBack();
  if (!cursor || closed) return;
  ReopenAt(k);
  Refresh(row);
}

void DataNavigatorPeer::InsertRow() noexcept {
  DataNavigatorData* d = Data();
  if (!d || !connection) return;
  bool cancel = false;
  RuntimeObject* nav = framework;
  // Confirm's second argument tells the operation: 0 for insert, 1 for write back, 2 for delete.
  if (!Ask([&] { cancel = listener->Confirm(nav, 0); }) || cancel) return;
  CursorDrop();
  rowCountCache = 0;
  RuntimeObject* builder = DbRowBuilderNew();
  if (!builder) return;
  for (DataBindingNode* b = d->bindings; b; b = b->next) {
    const NavigatorBoundKind* ops = NavigatorBoundKindOf(b->kind);
    StringRecord* name = ops && ops->field ? ops->field(b->control) : nullptr;
    if (StringLength(&name) == 0) continue;
    OwnedString value = OwnedString::Adopt(ControlValue(b->control, ops));
    DbRowBuilderSet(builder, &name, value.holder(), 5);
  }
  DbConnectionInsertRow(connection, &tableName, builder);
  ObjectRelease(builder);
  // No cursor until the navigator reloads: no button can move.
  EnableBytesSet(false, false);
  bool keep = false;
  if (!Ask([&] { keep = listener->RowInserted(nav); })) return;
  if (!keep) ClearControls();
}

void DataNavigatorPeer::DeleteRow() noexcept {
  if (!cursor) return;
  bool cancel = false;
  RuntimeObject* nav = framework;
  if (!Ask([&] { cancel = listener->Confirm(nav, 2); }) || cancel || !cursor) return;
  const int32_t n = RowCount();
  const bool wasLast = row >= n - 1;
  DbCursorDelete(cursor);
  rowCountCache = std::max(0, n - 1);
  // Deleting the last of 5 rows moves from row 4 to 3; deleting row 2 keeps the index, where the
  // following row now stands. The cached n - 1 spares ReopenAt a new count.
  if (wasLast) row = std::max(0, row - 1);
  if (rowCountCache == 0) {
    // Nothing left to stand on.
    Reopen();
    row = 0;
    EnableBytesSet(false, false);
    ClearControls();
  } else {
    ReopenAt(row);
    Refresh(row);
  }
  if (closed) return;
  Ask([&] { listener->RowDeleted(nav); });
}

void DataNavigatorPeer::ClearControls() noexcept {
  DataNavigatorData* d = Data();
  if (!d || closed) return;
  ObjectHold hold(framework);
  BoundList list(d);
  EventBegin();
  for (int32_t i = 0; i < list.count && !closed; ++i)
    if (const NavigatorBoundKind* ops = NavigatorBoundKindOf(list.items[i].kind); ops && ops->clear)
      ops->clear(list.items[i].control);
  EventEnd();
}

// Leaves the navigator with no cursor and both directions off, but keeps the connection, table
// name and statement, so Reopen can start over.
void DataNavigatorPeer::Reset() noexcept {
  CursorDrop();
  rowCountCache = 0;
  row = 0;
  ClearControls();
  EnableBytesSet(false, false);
  Redraw(false);
}

bool DataNavigatorPeer::ConnectionHasError() noexcept {
  // Asked whatever the count: a query that failed leaves no rows to count,
  // and that is when the error matters most.
  if (!connection) return false;
  if (cursor && !ReadOnly()) DbCursorEdit(cursor);
  return DbConnectionHasError(connection) != 0;
}
