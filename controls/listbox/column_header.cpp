#include "controls/listbox/column_header.h"

#include <windowsx.h>

#include <algorithm>

#include "controls/listbox/column_list_peer.h"
#include "core/objects/object.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/system/mouse_cursor.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/styles/text_fit.h"
#include "values/arrays/array.h"

namespace {

// Header part and states of the visual style's header class.
constexpr int kHeaderItemPart = 1;
constexpr int kStateNormal = 1, kStateHot = 2, kStatePressed = 3;
// The sort arrow's colour under a visual style.
constexpr DrawColour kThemedArrowColour{171, 167, 152, 0};
constexpr char kTruncationSuffix[] = "...";
// Half the width of the border band a resizable column's edge answers in.
constexpr int32_t kBorderBand = 3;

int32_t Wrap16(int32_t v) noexcept { return int16_t(uint16_t(uint32_t(v))); }

bool Inside(const ShortRect& r, int32_t x, int32_t y) noexcept {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

DrawColour SystemColour(int index) noexcept {
  const COLORREF c = GetSysColor(index);
  return DrawColour{GetRValue(c), GetGValue(c), GetBValue(c), 0};
}

DrawColour Third(DrawColour c) noexcept {
  return DrawColour{uint8_t(c.red / 3), uint8_t(c.green / 3), uint8_t(c.blue / 3), 0};
}

ListThemeApi LoadThemeApi() noexcept {
  ListThemeApi api;
  HMODULE module = LoadLibraryW(L"uxtheme.dll");
  if (!module) return api;
  // The module stays loaded for the process: the table points into it.
  api.isThemeActive = reinterpret_cast<decltype(api.isThemeActive)>(
      reinterpret_cast<void*>(GetProcAddress(module, "IsThemeActive")));
  api.openThemeData = reinterpret_cast<decltype(api.openThemeData)>(
      reinterpret_cast<void*>(GetProcAddress(module, "OpenThemeData")));
  api.drawThemeBackground = reinterpret_cast<decltype(api.drawThemeBackground)>(
      reinterpret_cast<void*>(GetProcAddress(module, "DrawThemeBackground")));
  api.closeThemeData = reinterpret_cast<decltype(api.closeThemeData)>(
      reinterpret_cast<void*>(GetProcAddress(module, "CloseThemeData")));
  return api;
}

ListThemeApi g_themeApi;
bool g_themeApiLoaded = false;

}  // namespace

const ListThemeApi& ListThemeApiCurrent() noexcept {
  if (!g_themeApiLoaded) {
    g_themeApi = LoadThemeApi();
    g_themeApiLoaded = true;
  }
  return g_themeApi;
}

ListThemeApi ListThemeApiSet(const ListThemeApi& api) noexcept {
  const ListThemeApi previous = ListThemeApiCurrent();
  g_themeApi = api;
  return previous;
}

ColumnHeader::ColumnHeader(ColumnListPeer* list, int32_t pageIndex, const ShortRect& rect) noexcept
    : ControlPeer(list, nullptr, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(rect.top, rect.left),
                  ShortRectPackFirst(rect.bottom, rect.right)),
      owner(list) {}

ColumnHeader::~ColumnHeader() {
  if (CapturePeer() == this) CapturePeerSet(nullptr);
}

void ColumnHeader::SortColumnSet(int32_t column) noexcept {
  sortColumn = column;
  Redraw(false);
}

void ColumnHeader::ColumnRect(int32_t column, ShortRect* out) noexcept {
  const ColumnListPeer& list = *owner;
  const int32_t count = list.columnCount;
  const int32_t origin = list.columns[0].left;
  ShortRect r = bounds;
  if (column >= 0 && column < count) {
    const ListColumnRecord& c = list.columns[column];
    r.left = int16_t(Wrap16(bounds.left + (c.left - origin) - list.horizontalOffset));
    r.right = int16_t(Wrap16(bounds.left + (c.right - origin) - list.horizontalOffset));
  } else {
    // The list never has fewer than one column; a zero count would read
    // the slot before the first.
    const int32_t last = count > 0 ? count - 1 : 0;
    r.left = int16_t(Wrap16(bounds.left + (list.columns[last].right - origin)));
    r.right = bounds.right;
  }
  *out = r;
}

bool ColumnHeader::HitTest(int32_t x, int32_t y, int32_t* column, int32_t* border) noexcept {
  *column = -1;
  *border = -1;
  if (!enabled) return false;
  ShortRect filler{};
  ColumnRect(owner->columnCount, &filler);
  for (int32_t c = 0; c < owner->columnCount; ++c) {
    ShortRect r{};
    ColumnRect(c, &r);
    if (owner->ListColumnResizable(c) && x >= Wrap16(r.right - kBorderBand) &&
        x < Wrap16(r.right + kBorderBand) && y >= r.top && y < r.bottom)
      *border = c;
    if (Inside(r, x, y) && !Inside(filler, x, y)) {
      *column = c;
      return true;
    }
  }
  return false;
}

bool ColumnHeader::MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept {
  int32_t column = -1, border = -1;
  HitTest(x, y, &column, &border);
  if (border != -1) {
    pressedColumn = border;
    resizing = 1;
    Redraw(true);
    CapturePeerSet(this);
    return true;
  }
  if (column != -1 && (column >= kListColumnSlots || owner->columns[column].headingMode == 0)) {
    pressedColumn = column;
    pressing = 1;
    Redraw(true);
    if (Handle()) {
      // The release may come outside the header: the capture brings it here.
      CapturePeerSet(this);
    }
    return true;
  }
  return false;
}

bool ColumnHeader::MouseDragAt(int32_t x, int32_t y) noexcept {
  if (resizing) {
    const int32_t c = pressedColumn;
    if (c < 0 || c >= owner->columnCount) return false;
    ShortRect r{};
    ColumnRect(c, &r);
    const int32_t current = owner->columns[c].width;
    int32_t width = current - (r.right - x);
    owner->ListColumnWidthConstrain(c, &width, x);
    if (width != current) {
      owner->ListColumnDragBorder(c, width, false);
      Redraw(false);
      CursorSetAt(x, y);
      owner->ListColumnResized(c);
    }
    return false;
  }
  if (pressedColumn == -1) return false;
  int32_t column = -1, border = -1;
  HitTest(x, y, &column, &border);
  const uint8_t over = column == pressedColumn ? 1 : 0;
  if (over != pressing) {
    pressing = over;
    Redraw(false);
  }
  return false;
}

bool ColumnHeader::MouseUpAt(int32_t x, int32_t y) noexcept {
  resizing = 0;
  const int32_t pressed = pressedColumn;
  bool report = false;
  if (pressing) {
    int32_t column = -1, border = -1;
    HitTest(x, y, &column, &border);
    report = column == pressed;
  }
  pressedColumn = -1;
  pressing = 0;
  if (CapturePeer() == this) CapturePeerSet(nullptr);
  if (report) {
    // The press goes to the list, whose handler may stop the sort, or
    // close the list and this header with it.
    ColumnListPeer* list = owner;
    if (!list->EventEnter()) return true;
    list->ListHeadingPress(pressed);
    if (list->EventLeave()) return true;
  }
  CursorSetAt(x, y);
  Redraw(true);
  return false;
}

void ColumnHeader::PressCancel() noexcept {
  if (pressedColumn == -1 && !resizing) return;
  resizing = 0;
  pressing = 0;
  pressedColumn = -1;
  Redraw(true);
}

void ColumnHeader::MouseHover(int32_t x, int32_t y) noexcept {
  int32_t column = -1, border = -1;
  HitTest(x, y, &column, &border);
  if (column != hotColumn) {
    hotColumn = column;
    if (ListThemeApiCurrent().Active()) Redraw(false);
  }
  CursorSetAt(x, y);
}

void ColumnHeader::MouseLeft() noexcept {
  leaveArmed = 0;
  if (hotColumn == -1) return;
  hotColumn = -1;
  if (enabled && ListThemeApiCurrent().Active()) Redraw(false);
}

int32_t ColumnHeader::CursorResourceFor(int32_t x, int32_t y) noexcept {
  int32_t column = -1;
  if (resizing) {
    column = pressedColumn;
  } else {
    int32_t heading = -1;
    HitTest(x, y, &heading, &column);
  }
  if (column < 0 || column >= owner->columnCount) return 0;
  int32_t width = owner->columns[column].width;
  switch (owner->ListColumnWidthConstrain(column, &width, x)) {
    case kColumnConstrainAtMinimum: return kColumnCursorGrowOnly;
    case kColumnConstrainAtMaximum: return kColumnCursorShrinkOnly;
    default: return kColumnCursorResize;
  }
}

void ColumnHeader::CursorSetAt(int32_t x, int32_t y) noexcept {
  HCURSOR cursor = nullptr;
  if (const int32_t id = CursorResourceFor(x, y)) {
    // Resource cursors are shared with the module: the object may go.
    RuntimeObject* object = CursorFromResource(id);
    cursor = static_cast<HCURSOR>(MouseCursorNativeHandle(object));
    ObjectRelease(object);
  }
  if (!cursor) cursor = static_cast<HCURSOR>(owner->ListCursor());
  if (!cursor) cursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  SetCursor(cursor);
}

// ---- Painting ---------------------------------------------------------------------

void ColumnHeader::PaintInto(DrawingContext* context) noexcept {
  if (!context) return;
  const int32_t count = owner->columnCount;
  for (int32_t c = 0; c <= count; ++c) {
    ShortRect r{};
    ColumnRect(c, &r);
    r.top = int16_t(r.top - bounds.top);
    r.bottom = int16_t(r.bottom - bounds.top);
    r.left = int16_t(r.left - bounds.left);
    r.right = int16_t(r.right - bounds.left);
    if (!ThemedDraw(context, r, c)) ClassicDraw(context, r, c);
    if (c < count) {
      SortArrowDraw(context, r, c);
      TextDraw(context, r, c);
    }
  }
}

bool ColumnHeader::ThemedDraw(DrawingContext* context, const ShortRect& r,
                              int32_t column) noexcept {
  const ListThemeApi& api = ListThemeApiCurrent();
  HDC dc = context->BlitDcGet();
  if (!dc || !api.openThemeData || !api.drawThemeBackground || !api.closeThemeData) {
    context->BlitDcRelease();
    return false;
  }
  HANDLE theme = api.openThemeData(WindowFromDC(dc), L"HEADER");
  if (!theme) {
    context->BlitDcRelease();
    return false;
  }
  int state = kStateNormal;
  if ((pressing && column == pressedColumn) || column == sortColumn)
    state = kStatePressed;
  else if (column == hotColumn)
    state = kStateHot;
  const RECT rect{r.left, r.top, r.right, r.bottom};
  const HRESULT drawn = api.drawThemeBackground(theme, dc, kHeaderItemPart, state, &rect, nullptr);
  api.closeThemeData(theme);
  context->BlitDcRelease();
  return SUCCEEDED(drawn);
}

void ColumnHeader::ClassicDraw(DrawingContext* context, const ShortRect& r,
                               int32_t column) noexcept {
  const DrawColour saved = context->Colour();
  const DrawColour face = SystemColour(COLOR_BTNFACE);
  const DrawColour light = SystemColour(COLOR_BTNHIGHLIGHT);
  const DrawColour shadow = SystemColour(COLOR_BTNSHADOW);
  const bool sunken = column == pressedColumn || column == sortColumn;
  context->ColourSet(sunken ? shadow : face);
  context->FillRect(&r);
  context->ColourSet(sunken ? shadow : light);
  context->PenMove(r.left + 1, r.bottom - 2);
  context->LineDraw(r.left + 1, r.top + 1);
  context->LineDraw(r.right - 2, r.top + 1);
  context->ColourSet(sunken ? light : shadow);
  context->LineDraw(r.right - 2, r.bottom - 2);
  context->LineDraw(r.left + 1, r.bottom - 2);
  if (sunken) {
    context->ColourSet(DrawColour{0, 0, 0, 0});
    context->FrameRect(&r);
  } else {
    context->ColourSet(Third(shadow));
    context->PenMove(r.left, r.bottom - 1);
    context->LineDraw(r.right - 1, r.bottom - 1);
    context->LineDraw(r.right - 1, r.top);
    context->ColourSet(Third(light));
    context->LineDraw(r.left, r.top);
    context->LineDraw(r.left, r.bottom - 1);
  }
  context->ColourSet(saved);
}

void ColumnHeader::TextStyleApply(DrawingContext* context) noexcept {
  if (owner->fontName) context->FontNameSet(OwnedString::Share(owner->fontName));
  context->FontSizeSet(owner->fontSize);
  context->FontStyleSet(owner->styleBits);
  context->TextUnitSet(owner->textUnit);
}

void ColumnHeader::SortArrowDraw(DrawingContext* context, const ShortRect& r,
                                 int32_t column) noexcept {
  if (column != sortColumn) return;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  TextStyleApply(context);
  const double textWidth =
      context->StringWidth(OwnedString::Adopt(owner->ListColumnTextsJoined(column)), false);
  if (!(int32_t(textWidth) < w - 15)) return;
  const int32_t right = r.left + w;
  const int32_t x0 = right - 7, x1 = right - 11, x2 = right - 15;
  int32_t top = r.top + (h - 4) / 2, base = top + 4;
  if (owner->sortDirections[column] == -1) std::swap(top, base);
  RuntimeArray* points = ArrayNew1(kArrayKindInt32, 8);
  if (!points) return;
  auto* xy = static_cast<int32_t*>(points->data);
  const int32_t values[8] = {x2, base, x1, top, x0, base, x2, base};
  std::copy(values, values + 8, xy + 1);
  const DrawColour saved = context->Colour();
  if (ListThemeApiCurrent().Active()) context->ColourSet(kThemedArrowColour);
  context->PolygonDraw(points, true);
  context->ColourSet(saved);
  ArrayRelease(points);
}

void ColumnHeader::TextDraw(DrawingContext* context, const ShortRect& r, int32_t column) noexcept {
  if (column < 0 || column >= owner->columnCount) return;
  const DrawColour saved = context->Colour();
  TextStyleApply(context);
  StringRecord* text = owner->ListColumnTextsJoined(column);
  const int32_t textWidth = int32_t(context->StringWidth(OwnedString::Share(text), false));
  context->ColourSet(SystemColour(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const int32_t p = pressing && column == pressedColumn ? 1 : 0;
  const int32_t y = (context->FontAscent() + owner->ListHeaderHeight()) / 2 + r.top - 2 + p;
  const int32_t arrow = column == sortColumn ? 15 : 0;
  const int32_t w = r.right - r.left, left = r.left;
  const ListColumnRecord& rec = owner->columns[column];
  int32_t offset = rec.alignmentOffset;
  int32_t x = left + 5;
  switch (rec.alignment) {
    case 2:
      if (textWidth < w - p - 10) x = left + (w - textWidth) / 2;
      break;
    case 3:
    case 4:
      if (rec.alignment == 4) offset = 0;
      if (textWidth < w - arrow - p - 10) {
        x = left + w - 5 - textWidth;
        if (arrow != 0) offset = std::min(offset, -arrow);
      }
      break;
    default: break;
  }
  x = std::max(x + offset + p, left + 1 + p);
  DrawStringTruncated(context, text, x, y, w - 10,
                      StringMake(kTruncationSuffix, 3, Encoding::ASCII), 0);
  context->ColourSet(saved);
}

// ---- Native messages --------------------------------------------------------------

LRESULT ColumnHeader::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != Handle()) {
    // A drag whose release will never come here ends as if abandoned.
    PressCancel();
    return 0;
  }
  return ControlPeer::OnMessage(message, wParam, lParam);
}

bool ColumnHeader::MouseDown(int32_t x, int32_t y, int32_t button) noexcept {
  if (button != 1) return false;
  MouseDownAt(x + bounds.left, y + bounds.top, EventModifiersGet());
  return true;
}

bool ColumnHeader::MouseUp(int32_t x, int32_t y, int32_t button) noexcept {
  if (button != 1) return false;
  MouseUpAt(x + bounds.left, y + bounds.top);
  return true;
}

bool ColumnHeader::MouseMove(int32_t x, int32_t y) noexcept {
  if (!leaveArmed && Handle()) {
    leaveArmed = 1;
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
    TrackMouseEvent(&track);
  }
  if (resizing || pressedColumn != -1)
    MouseDragAt(x + bounds.left, y + bounds.top);
  else
    MouseHover(x + bounds.left, y + bounds.top);
  return true;
}

bool ColumnHeader::Paint(HDC dc, const RECT&) noexcept {
  GdiDrawingContext context(nullptr, dc);
  PaintInto(&context);
  return true;
}

bool ColumnHeader::CursorWanted() noexcept {
  POINT p{};
  if (!Handle() || !GetCursorPos(&p) || !ScreenToClient(Handle(), &p)) return false;
  CursorSetAt(p.x + bounds.left, p.y + bounds.top);
  return true;
}
