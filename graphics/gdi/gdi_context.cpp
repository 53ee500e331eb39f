/*
 * Draws shapes, text, cursors and single pixels through GDI. Drawing calls get their DC from
 * NativeDcGet, which begins the activation unless the creator supplied the DC, and borrows the
 * target's DC where needed. DrawBegin records the DC's clip and selects font and clip regions;
 * DrawEnd undoes that and returns a borrowed DC. Coordinates have the origin subtracted before the
 * GDI call, while clip regions are kept in device units. Font setters mark the font stale, and
 * FontPrepare fetches it before text is measured or drawn. The saved clip is global, so one
 * context must end before another begins.
 */
#include "graphics/gdi/gdi_context.h"

#include <algorithm>
#include <vector>

#include "core/base/check.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/gdi/wide_text.h"

namespace {

// Shared by every GDI context: only one of them is active at a time.
HRGN g_savedDcClip = nullptr;  // made on the first activation, kept
// True when g_savedDcClip holds a clip the DC already had at activation. When false, DrawEnd
// removes the clip altogether instead of selecting the saved region.
bool g_activeDcHadOwnClip = false;
// Set by ClipApply, so that DrawEnd touches the DC's clip only if this activation replaced it.
bool g_clipChanged = false;

// Deselects and deletes the pen and brush of one drawing call.
class GdiObjects {
 public:
  // Takes over the pen, and the brush too if ownBrush is set; a stock brush is passed with
  // ownBrush false. A null pen or brush is skipped and leaves the DC's current one selected.
  GdiObjects(HDC dc, HPEN pen, HBRUSH brush, bool ownBrush) noexcept
      : dc_(dc), pen_(pen), brush_(brush), ownBrush_(ownBrush) {
    oldPen_ = pen ? SelectObject(dc, pen) : nullptr;
    oldBrush_ = brush ? SelectObject(dc, brush) : nullptr;
  }
  // The old objects go back first, because GDI does not properly delete a pen or brush still
  // selected into a DC.
  ~GdiObjects() {
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (pen_) DeleteObject(pen_);
    if (brush_ && ownBrush_) DeleteObject(brush_);
  }
  GdiObjects(const GdiObjects&) = delete;
  GdiObjects& operator=(const GdiObjects&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  bool ownBrush_;
  HGDIOBJ oldPen_, oldBrush_;
};

RECT Normalised(RECT r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

UINT AlignmentFlags(int32_t alignment) {
  return alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : 0;
}

}  // namespace

bool GdiActiveDcHadOwnClip() noexcept { return g_activeDcHadOwnClip; }

GdiDrawingContext::GdiDrawingContext(DrawingTarget* target, HDC externalDc) noexcept
    : DrawingContext(target), externalDc_(externalDc) {}

GdiDrawingContext::~GdiDrawingContext() {
  // DrawEnd comes first, since it needs the font, the clip state and the borrowed DC that the
  // following lines release.
  if (IsActive()) DrawEnd();
  if (font_) FontCacheRelease(font_);
  font_ = nullptr;
  if (clip_) DeleteObject(clip_);
  if (clip2_) DeleteObject(clip2_);
  clip_ = clip2_ = nullptr;
  if (borrowedDc_ && target_) target_->PictureDcUnlock(dcCookie_);
  borrowedDc_ = nullptr;
}

HDC GdiDrawingContext::CurrentDc() noexcept {
  if (externalDc_) return externalDc_;
  if (borrowedDc_) return borrowedDc_;
  if (target_ && target_->IsWindowSurface()) return target_->OwnDc();
  return nullptr;
}

HDC GdiDrawingContext::NativeDcGet() noexcept {
  if (externalDc_) return externalDc_;
  // On first use this activates the context, and DrawBegin calls back into NativeDcGet. The nested
  // DrawBegin returns at once because ActivateSelf has already run, so the inner call only
  // resolves the DC. An external DC returns above without this, so a method that relies on font or
  // clip being selected must call DrawBegin itself.
  DrawBegin();
  if (!target_) return nullptr;
  if (target_->IsWindowSurface()) {
    if (HDC own = target_->OwnDc()) {
      const ShortRect bounds = target_->TargetBounds();
      const int32_t offset = target_->IsWindowItself() ? target_->ContentOffset() : 0;
      // Shifts the DC so that the target's corner falls on device 0, or on the content offset for
      // the window itself. With bounds.top 50 and an offset of 20 the y origin is -30, so a
      // logical y of 50 lands on device row 20.
      SetViewportOrgEx(own, -bounds.left, -(bounds.top - offset), nullptr);
      return own;
    }
  }
  if (!borrowedDc_) borrowedDc_ = target_->PictureDcLock(&dcCookie_);
  return borrowedDc_;
}

void GdiDrawingContext::DrawBegin() noexcept {
  if (IsActive()) return;
  ActivateSelf();
  HDC dc = NativeDcGet();
  if (!g_savedDcClip) g_savedDcClip = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only if the DC has a clip region, which it then copies into
  // g_savedDcClip; 0 means none and -1 an error.
  g_activeDcHadOwnClip = dc && g_savedDcClip && GetClipRgn(dc, g_savedDcClip) == 1;
  g_clipChanged = false;
  if (!dc) return;
  SetBkMode(dc, TRANSPARENT);
  if (font_) SelectObject(dc, font_);
  if (clip_ || clip2_) ClipApply();
}

// Selects the intersection of the DC's own clip, clip_ and clip2_, leaving out those that are
// absent. It is rebuilt from the saved clip each time, so successive changes do not narrow one
// another. If none is present, region stays null and SelectClipRgn removes the clipping.
void GdiDrawingContext::ClipApply() noexcept {
  if (!IsActive()) return;
  HDC dc = CurrentDc();
  if (!dc) return;
  HRGN region = nullptr;
  auto combine = [&region](HRGN with) {
    if (!with) return;
    if (region) {
      CombineRgn(region, region, with, RGN_AND);
    } else {
      region = CreateRectRgn(0, 0, 0, 0);
      if (region) CombineRgn(region, with, nullptr, RGN_COPY);
    }
  };
  if (g_activeDcHadOwnClip) combine(g_savedDcClip);
  combine(clip_);
  combine(clip2_);
  SelectClipRgn(dc, region);
  if (region) DeleteObject(region);
  g_clipChanged = true;
}

void GdiDrawingContext::DrawEnd() noexcept {
  if (!IsActive()) return;
  if (HDC dc = CurrentDc()) {
    // Has to run before the DC is unlocked, so that the DC goes back with the clip it came with.
    if (g_clipChanged) SelectClipRgn(dc, g_activeDcHadOwnClip ? g_savedDcClip : nullptr);
    // The cache may delete the font later: it must not stay selected.
    if (font_) SelectObject(dc, GetStockObject(SYSTEM_FONT));
  }
  g_clipChanged = false;
  if (borrowedDc_) {
    borrowedDc_ = nullptr;
    if (target_) {
      target_->PictureDcUnlock(dcCookie_);
      target_->TargetPixelsChanged();
    }
  }
  DeactivateSelf();
}

void GdiDrawingContext::ClipRectSet(const ShortRect* rect) noexcept {
  if (!rect) {
    ClipRegionSet(nullptr);
    return;
  }
  // Regions given to SelectClipRgn are in device units and ignore the viewport origin set in
  // NativeDcGet, so the same shift is done here by hand: minus the origin, minus the target's
  // corner, plus the content offset for the window itself.
  int32_t left = rect->left - originX_, top = rect->top - originY_;
  int32_t right = rect->right - originX_, bottom = rect->bottom - originY_;
  if (!printing_ && target_) {
    const ShortRect bounds = target_->TargetBounds();
    left -= bounds.left;
    right -= bounds.left;
    top -= bounds.top;
    bottom -= bounds.top;
    if (target_->IsWindowSurface() && target_->IsWindowItself()) {
      top += target_->ContentOffset();
      bottom += target_->ContentOffset();
    }
  }
  if (clip_) DeleteObject(clip_);
  clip_ = nullptr;
  // Left and top are cut off at 0: with no origin and bounds.left 30, a rectangle from 10 to 60
  // comes out as -20 to 30 and is clipped to 0 to 30.
  POINT corners[2] = {{std::max(left, 0), std::max(top, 0)}, {right, bottom}};
  if (printing_) {
    // On a printer the mapping from logical units to dots is the DC's, so GDI converts the
    // corners.
    if (HDC dc = NativeDcGet()) LPtoDP(dc, corners, 2);
  }
  clip_ = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  ClipApply();
}

void GdiDrawingContext::ClipRegionSet(HRGN region) noexcept {
  // The region is copied, so the caller keeps its own handle; the same holds for ClipRegionAdd.
  if (region) {
    if (!clip_) clip_ = CreateRectRgn(0, 0, 0, 0);
    if (clip_) CombineRgn(clip_, region, nullptr, RGN_COPY);
  } else if (clip_) {
    DeleteObject(clip_);
    clip_ = nullptr;
  }
  ClipApply();
}

void GdiDrawingContext::ClipRegionAdd(HRGN region) noexcept {
  if (!region) {
    // Otherwise a second region, once set, could never be taken away again.
    if (clip2_) DeleteObject(clip2_);
    clip2_ = nullptr;
  } else {
    if (!clip2_) clip2_ = CreateRectRgn(0, 0, 0, 0);
    if (clip2_) CombineRgn(clip2_, region, nullptr, RGN_COPY);
  }
  ClipApply();
}

void GdiDrawingContext::FontPrepare() noexcept {
  if (!target_ && !externalDc_) RT_CHECK_FAILED("font prepared on a context without a target");
  if (fontValid_) return;
  const FontRequest request{fontName_.get(), fontSize_, uint8_t(style_ & kStyleBold ? 1 : 0),
                            uint8_t(style_ & kStyleItalic ? 1 : 0),
                            uint8_t(style_ & kStyleUnderline ? 1 : 0), textUnit_};
  HFONT font = FontCacheGet(&request);
  // The new font is selected before the old one is released, as the cache may delete a released
  // font.
  if (HDC dc = NativeDcGet(); dc && font) SelectObject(dc, font);
  if (font_) FontCacheRelease(font_);
  font_ = font;
  fontValid_ = true;
  metricsValid_ = false;
}

// Reads the metrics once per font. If there is no DC or the call fails they are all zero, and that
// result is kept like any other.
const TEXTMETRICW& GdiDrawingContext::Metrics() noexcept {
  DrawBegin();
  FontPrepare();
  if (!metricsValid_) {
    HDC dc = NativeDcGet();
    if (!dc || !GetTextMetricsW(dc, &metrics_)) metrics_ = TEXTMETRICW{};
    metricsValid_ = true;
  }
  return metrics_;
}

void GdiDrawingContext::FontNameSet(OwnedString name) noexcept {
  fontName_ = std::move(name);
  fontValid_ = false;
}
void GdiDrawingContext::FontSizeSet(float size) noexcept {
  fontSize_ = size;
  fontValid_ = false;
}
void GdiDrawingContext::FontStyleSet(int32_t bits) noexcept {
  style_ = bits & 0xFF;
  fontValid_ = false;
}
void GdiDrawingContext::TextUnitSet(uint8_t unit) noexcept {
  textUnit_ = unit;
  fontValid_ = false;
}

void GdiDrawingContext::PatternSet(int32_t type) noexcept {
  DrawingContext::PatternSet(type);
  patternActive_ = type != 0;
}

void GdiDrawingContext::PenNormal() noexcept {
  penWidth_ = penHeight_ = 1;
  patternActive_ = false;
}

RECT GdiDrawingContext::DeviceRect(const ShortRect& r) const noexcept {
  return RECT{r.left - originX_, r.top - originY_, r.right - originX_, r.bottom - originY_};
}

void GdiDrawingContext::PatternFill(HDC dc, const RECT& rect) noexcept {
  // A monochrome pattern brush paints its 0 bits in the text colour and its
  // 1 bits in the background colour; the pattern's set bits are the ink.
  WORD rows[8];
  // Inverts the pattern to match: a pattern byte 0x81 becomes 0x7E, whose two 0 bits are painted
  // in the ink colour. CreateBitmap wants each row padded to a WORD, of which the low byte holds
  // the eight pixels.
  for (int k = 0; k < 8; ++k) rows[k] = WORD(uint8_t(~alignedPattern_[k]));
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
  if (brush) {
    const COLORREF oldText = SetTextColor(dc, colour_.ColorRef());
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    ::FillRect(dc, &rect, brush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    DeleteObject(brush);
  }
  if (bitmap) DeleteObject(bitmap);
}

void GdiDrawingContext::FrameRect(const ShortRect* rect) noexcept {
  HDC dc = NativeDcGet();
  if (!dc || !rect) return;
  const RECT r = DeviceRect(*rect);
  GdiObjects objects(dc, CreatePen(PS_SOLID, penWidth_, colour_.ColorRef()),
                     HBRUSH(GetStockObject(NULL_BRUSH)), false);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void GdiDrawingContext::FillRect(const ShortRect* rect) noexcept {
  HDC dc = NativeDcGet();
  if (!dc || !rect) return;
  const RECT r = DeviceRect(*rect);
  if (patternActive_) {
    PatternFill(dc, r);
    return;
  }
  HBRUSH brush = CreateSolidBrush(colour_.ColorRef());
  if (!brush) return;
  ::FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void GdiDrawingContext::ClearRect(const ShortRect* rect) noexcept {
  if (!target_ || !rect) return;
  HDC dc = NativeDcGet();
  if (!dc) return;
  const RECT r = DeviceRect(*rect);
  HBRUSH brush = HBRUSH(GetStockObject(WHITE_BRUSH));
  bool own = false;
  if (target_->IsWindowSurface()) {
    uint32_t background = 0;
    if (target_->CustomBackground(&background)) {
      brush = CreateSolidBrush(background);
      // Only a brush made here may be deleted; the stock brush and the system colour brush belong
      // to the system.
      own = brush != nullptr;
    } else {
      brush = GetSysColorBrush(COLOR_BTNFACE);
    }
  }
  if (!brush) return;
  ::FillRect(dc, &r, brush);
  if (own) DeleteObject(brush);
}

template <class Shape>
void GdiDrawingContext::ShapeDraw(const ShortRect* rect, int32_t penWidth, bool fill,
                                  Shape shape) noexcept {
  if (!target_ || !rect) return;
  DrawBegin();
  PenPrepare();
  HDC dc = NativeDcGet();
  if (!dc) return;
  // Rectangles given corner to corner backwards are accepted. Below, fill doubles as the ownership
  // flag of the brush, since only the filled case creates one.
  const RECT r = Normalised(DeviceRect(*rect));
  HBRUSH brush = fill ? CreateSolidBrush(colour_.ColorRef()) : HBRUSH(GetStockObject(NULL_BRUSH));
  GdiObjects objects(dc, CreatePen(PS_SOLID, penWidth, colour_.ColorRef()), brush, fill);
  shape(dc, r);
}

void GdiDrawingContext::FrameRoundRect(const ShortRect* rect, int32_t cornerWidth,
                                       int32_t cornerHeight) noexcept {
  ShapeDraw(rect, penWidth_, false, [&](HDC dc, const RECT& r) {
    RoundRect(dc, r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
  });
}

void GdiDrawingContext::FillRoundRect(const ShortRect* rect, int32_t cornerWidth,
                                      int32_t cornerHeight) noexcept {
  ShapeDraw(rect, penWidth_, true, [&](HDC dc, const RECT& r) {
    RoundRect(dc, r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
  });
}

void GdiDrawingContext::FrameOval(const ShortRect* rect) noexcept {
  ShapeDraw(rect, penWidth_, false,
            [](HDC dc, const RECT& r) { Ellipse(dc, r.left, r.top, r.right, r.bottom); });
}

void GdiDrawingContext::FillOval(const ShortRect* rect) noexcept {
  // Drawn with a pen of 1 whatever the current pen size, so a wide pen does not make the filled
  // oval larger than its rectangle.
  ShapeDraw(rect, 1, true,
            [](HDC dc, const RECT& r) { Ellipse(dc, r.left, r.top, r.right, r.bottom); });
}

void GdiDrawingContext::LineDraw(int32_t x, int32_t y) noexcept {
  if (!HasSurface()) return;
  HDC dc = NativeDcGet();
  const int32_t px = penX_, py = penY_, w = penWidth_, h = penHeight_;
  penX_ = x;
  penY_ = y;
  if (!dc) return;
  // Both rectangle forms are normalised: a line drawn right to left or
  // bottom to top covers the same pixels as the same line drawn forwards.
  if (patternActive_ && (x == px || y == py)) {
    const RECT r{std::min(px, x) - originX_, std::min(py, y) - originY_,
                 std::max(px, x) + w - originX_, std::max(py, y) + h - originY_};
    PatternFill(dc, r);
    return;
  }
  // Thin lines and slanted ones are drawn with a GDI pen of the average pen size; a thick
  // horizontal or vertical line becomes a filled rectangle below.
  if ((w <= 1 && h < 2) || (x != px && y != py)) {
    int32_t sx = px + w / 2 - originX_, sy = py + h / 2 - originY_;
    int32_t ex = x + w / 2 - originX_, ey = y + h / 2 - originY_;
    if (!printing_) {
      // GDI leaves out a line's last pixel; move the end one step further.
      if (x == px) {
        if (sy == ey) {
          SetPixel(dc, sx, sy, colour_.ColorRef());
          return;
        }
        // A vertical line from 2 to 6 is sent as 2 to 7, one from 6 to 2 as 6 to 1; both paint
        // rows 2 to 6.
        ey += ey > sy ? 1 : -1;
      } else {
        ex += ex > sx ? 1 : -1;
        if (ey != sy) ey += ey > sy ? 1 : -1;
      }
    }
    GdiObjects objects(dc, CreatePen(PS_SOLID, (w + h) / 2, colour_.ColorRef()), nullptr, false);
    MoveToEx(dc, sx, sy, nullptr);
    LineTo(dc, ex, ey);
    return;
  }
  // Still contains the origin, because FillRect subtracts it. A pen 3 wide and 2 high going from
  // (10, 20) to (30, 20) gives left 10, top 20, right 33, bottom 22.
  const ShortRect r = ShortRectMake(std::min(py, y), std::min(px, x), int64_t(std::max(py, y)) + h,
                                    int64_t(std::max(px, x)) + w);
  FillRect(&r);
}

void GdiDrawingContext::PolygonDraw(RuntimeArray* points, bool fill) noexcept {
  const int32_t n = PolygonPointCount(points);
  if (n == 0) return;
  std::vector<POINT> buffer;
  try {
    buffer.resize(size_t(n));
  } catch (...) {
    return;
  }
  PolygonPointsRead(points, buffer.data(), n);
  const ShortRect bounds = target_ ? target_->TargetBounds() : ShortRect{0, 0, 0, 0};
  DrawBegin();
  if (fill) {
    HDC dc = NativeDcGet();
    if (!dc) return;
    // The fill goes through the origin as the outline (LineDraw) does, so
    // that a figure's fill and frame land on the same pixels.
    for (POINT& p : buffer) {
      // Points are relative to the target's corner: with bounds.left 100 and originX_ 20, a point
      // at 5 becomes 85.
      p.x = bounds.left + p.x - originX_;
      p.y = bounds.top + p.y - originY_;
    }
    GdiObjects objects(dc, CreatePen(PS_SOLID, 1, colour_.ColorRef()),
                       CreateSolidBrush(colour_.ColorRef()), true);
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, buffer.data(), n);
    return;
  }
  const POINT first{bounds.left + buffer[0].x, bounds.top + buffer[0].y};
  PenMove(first.x, first.y);
  for (int32_t i = 1; i < n; ++i) LineDraw(bounds.left + buffer[size_t(i)].x, bounds.top + buffer[size_t(i)].y);
  // Closes the figure back to the first point. LineDraw is virtual, so in a derived context the
  // outline goes through its own line code.
  LineDraw(first.x, first.y);
}

// restoreAlign chooses the text alignment left in the DC: -1 puts the old one back, 0 or more sets
// that value, and any other negative leaves alignDuring in force. DrawTextW expects TA_TOP and
// TA_LEFT, hence the switch before it.
void GdiDrawingContext::TextDrawWith(StringRecord* text, RECT* rect, UINT flags, UINT alignDuring,
                                     int restoreAlign) noexcept {
  DrawBegin();
  FontPrepare();
  HDC dc = NativeDcGet();
  if (!dc) return;
  WideText wide(text);
  const COLORREF oldColour = SetTextColor(dc, colour_.ColorRef());
  const UINT oldAlign = SetTextAlign(dc, alignDuring);
  DrawTextW(dc, wide.data(), wide.length(), rect, flags);
  if (restoreAlign == -1) SetTextAlign(dc, oldAlign);
  else if (restoreAlign >= 0) SetTextAlign(dc, UINT(restoreAlign));
  SetTextColor(dc, oldColour);
}

void GdiDrawingContext::StringDraw(OwnedString text, int32_t x, int32_t y, int32_t) noexcept {
  DrawBegin();
  const int32_t ascent = FontAscent();
  // y is the baseline while DrawTextW places the top, so with y 40 and an ascent of 12 the text
  // starts at 28. The far edges do not cut it because of DT_NOCLIP.
  RECT r{x - originX_, y - originY_ - ascent, 30000, 30000};
  TextDrawWith(text.get(), &r, DT_NOCLIP | DT_NOPREFIX, TA_TOP | TA_LEFT, -1);
}

void GdiDrawingContext::TextDrawWrapped(OwnedString text, const ShortRect* rect,
                                        int32_t alignment) noexcept {
  if (!rect) return;
  RECT r = DeviceRect(*rect);
  TextDrawWith(text.get(), &r, DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | AlignmentFlags(alignment),
               TA_TOP | TA_LEFT, TA_BASELINE);
}

void GdiDrawingContext::TextDrawInRect(OwnedString text, const ShortRect* rect,
                                       bool centreVertically, bool hidePrefix) noexcept {
  if (!rect) return;
  RECT r = DeviceRect(*rect);
  UINT flags = DT_SINGLELINE | DT_NOCLIP | (hidePrefix ? DT_HIDEPREFIX : 0) |
               (centreVertically ? DT_VCENTER : 0);
  TextDrawWith(text.get(), &r, flags, TA_TOP | TA_LEFT, -2);
}

void GdiDrawingContext::TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect,
                                              int32_t alignment, bool hidePrefix) noexcept {
  if (!rect) return;
  RECT r = DeviceRect(*rect);
  UINT flags = DT_WORDBREAK | DT_NOCLIP | AlignmentFlags(alignment) |
               (hidePrefix ? DT_HIDEPREFIX : 0);
  TextDrawWith(text.get(), &r, flags, TA_TOP | TA_LEFT, TA_BASELINE);
}

void GdiDrawingContext::TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                                     int32_t alignment) noexcept {
  if (!rect) return;
  RECT r = DeviceRect(*rect);
  UINT flags = (showPrefix ? DT_SINGLELINE | DT_NOCLIP : DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX) |
               AlignmentFlags(alignment);
  TextDrawWith(text.get(), &r, flags, TA_TOP | TA_LEFT, -1);
}

int32_t GdiDrawingContext::TextHeightForWidth(OwnedString text, int32_t width) noexcept {
  if (text.empty()) return 0;
  DrawBegin();
  FontPrepare();
  HDC dc = NativeDcGet();
  if (!dc) return 0;
  WideText wide(text.get());
  RECT r{0, 0, width, 32767};
  // DT_CALCRECT draws nothing; it sets the bottom of r to the height the wrapped text needs.
  DrawTextW(dc, wide.data(), wide.length(), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
  return r.bottom - r.top;
}

double GdiDrawingContext::StringWidth(OwnedString text, bool multiLine) noexcept {
  DrawBegin();
  FontPrepare();
  HDC dc = NativeDcGet();
  if (!dc) return 0.0;
  WideText wide(text.get());
  const wchar_t* p = wide.data();
  const int32_t n = wide.length();
  LONG widest = 0;
  int32_t start = 0;
  // Runs one step past the end so that the last line is measured too. For ab, a carriage return
  // and cde it measures 2 units from 0 at i = 2 and 3 units from 3 at i = 6; empty lines are
  // skipped.
  for (int32_t i = 0; i <= n; ++i) {
    if (i < n && !(multiLine && p[i] == L'\r')) continue;
    SIZE size{0, 0};
    if (i > start && GetTextExtentPoint32W(dc, p + start, i - start, &size))
      widest = std::max(widest, size.cx);
    start = i + 1;
  }
  return double(widest);
}

int32_t GdiDrawingContext::ReadingOrderOf(OwnedString text) noexcept {
  if (text.empty()) return ReadingOrderDefault();
  DrawBegin();
  FontPrepare();
  HDC dc = NativeDcGet();
  return dc && (GetFontLanguageInfo(dc) & GCP_REORDER) ? 1 : 0;
}

void GdiDrawingContext::CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t, int32_t) noexcept {
  static const LPCWSTR kCursors[] = {IDC_IBEAM, IDC_UPARROW, IDC_CROSS, IDC_WAIT};
  if (kind < 0 || kind > 3) return;
  HDC dc = NativeDcGet();
  if (!dc) return;
  if (HCURSOR cursor = LoadCursorW(nullptr, kCursors[kind]))
    DrawIcon(dc, x - originX_, y - originY_, cursor);
}

DrawColour* GdiDrawingContext::PointGet(DrawColour* out, int32_t x, int32_t y) noexcept {
  *out = DrawColour{0, 0, 0, 0};
  HDC dc = NativeDcGet();
  if (!dc) return out;
  const COLORREF c = GetPixel(dc, x - originX_, y - originY_);
  if (c != CLR_INVALID) *out = DrawColour{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  return out;
}

void GdiDrawingContext::PointSet(int32_t x, int32_t y, DrawColour colour) noexcept {
  HDC dc = NativeDcGet();
  if (dc) SetPixel(dc, x - originX_, y - originY_, colour.ColorRef());
}

void GdiDrawingContext::FocusRectDraw(const ShortRect* rect) noexcept {
  DrawBegin();
  HDC dc = NativeDcGet();
  if (!dc || !rect) return;
  const RECT r = DeviceRect(*rect);
  DrawFocusRect(dc, &r);
}

void* GdiDrawingContext::NativeHandleGet(int32_t kind) noexcept {
  return kind == 1 ? static_cast<void*>(NativeDcGet()) : nullptr;
}
