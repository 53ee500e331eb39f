// Times opaque and alpha-blended drawing (lines, filled rectangles, filled
// ovals, short texts) through the GDI and GDI+ back ends against direct GDI
// and direct GDI+ calls on the same DIB picture in the same run, and prints
// each figure as a ratio (below 1 is faster). Best of several runs.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/gdiplus/gdiplus_context.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/pictures/dib_picture.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kCount = 3000;

// GDI batches calls: the flush keeps the queued drawing inside the timed run.
template <typename Work>
double BestDrawnSeconds(int runs, Work&& work) {
  return BestSeconds(runs, [&] {
    work();
    GdiFlush();
  });
}

// The colour is kept as separate bytes because each route packs it differently: a DrawColour for
// the contexts, a COLORREF for GDI and an ARGB word for GDI+.
struct Segment {
  int32_t x1, y1, x2, y2;
  uint8_t r, g, b;
};

// The values index kFigureNames, so both lists must keep the same order.
enum Figure { kLines, kRects, kOvals, kTexts };
const char* const kFigureNames[] = {"lines", "filled rectangles", "filled ovals", "short texts"};

}  // namespace

int main() {
  // GDI+ has to be started before any of its calls can work, so this comes ahead of the fonts, the
  // string format and the contexts.
  if (!GdiplusStartupEnsure()) {
    std::printf("no GDI+\n");
    return 1;
  }
  DibPicture* picture = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                      ShortRectPackFirst(int16_t(kSide), int16_t(kSide)));
  if (!picture || !picture->IsValid()) return 1;
  std::mt19937 random(4242);
  std::vector<Segment> segments(kCount);
  for (Segment& s : segments)
    s = {int32_t(random() % kSide), int32_t(random() % kSide), int32_t(random() % kSide),
         int32_t(random() % kSide), uint8_t(random()), uint8_t(random()), uint8_t(random())};
  StringRecord* word = nullptr;
  StringFromCString(&word, "Hello", Encoding::ASCII);

  auto throughContext = [&](DrawingContext* c, Figure figure, uint8_t transparency) {
    // Turned off to match SmoothingModeNone on the direct GDI+ side and plain GDI, which does not
    // smooth these shapes. Otherwise the ratios would compare different amounts of work.
    c->AntialiasSet(false);
    for (const Segment& s : segments) {
      // The fourth field is transparency, the reverse of GDI+ alpha: 0 is opaque here, where an
      // ARGB colour has 255.
      c->ColourSet(DrawColour{s.r, s.g, s.b, transparency});
      const ShortRect r{int16_t(std::min(s.y1, s.y2)), int16_t(std::min(s.x1, s.x2)),
                        int16_t(std::max(s.y1, s.y2)), int16_t(std::max(s.x1, s.x2))};
      switch (figure) {
        case kLines: c->PenMove(s.x1, s.y1); c->LineDraw(s.x2, s.y2); break;
        case kRects: c->FillRect(&r); break;
        case kOvals: c->FillOval(&r); break;
        case kTexts: c->StringDraw(OwnedString::Share(word), s.x1, s.y1, 0); break;
      }
    }
    // Ends the drawing inside the timed run, and before another route starts on the same picture.
    c->DrawEnd();
  };

  const FontRequest request{nullptr, 12.0f, 0, 0, 0, 0};
  HFONT font = FontCacheGet(&request);
  auto directGdi = [&](Figure figure) {
    int32_t cookie = 0;
    HDC dc = picture->PictureDcLock(&cookie);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The ascent is read from the font actually selected, so the text's top edge below is right
    // whatever font the cache returned.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    for (const Segment& s : segments) {
      const COLORREF colour = RGB(s.r, s.g, s.b);
      const RECT r{std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2),
                   std::max(s.y1, s.y2)};
      switch (figure) {
        case kLines: {
          HPEN pen = CreatePen(PS_SOLID, 1, colour);
          HGDIOBJ old = SelectObject(dc, pen);
          MoveToEx(dc, s.x1, s.y1, nullptr);
          // The end point is passed as it is, and LineTo does not draw it: from (10, 20) to (30,
          // 20) the pixels 10 to 29 are set.
          LineTo(dc, s.x2, s.y2);
          SelectObject(dc, old);
          DeleteObject(pen);
          break;
        }
        case kRects: {
          HBRUSH brush = CreateSolidBrush(colour);
          FillRect(dc, &r, brush);
          DeleteObject(brush);
          break;
        }
        case kOvals: {
          HBRUSH brush = CreateSolidBrush(colour);
          // Ellipse fills with the brush and outlines with the current pen. A pen of the same
          // colour makes the outline part of the oval; the DC's default pen would draw it black.
          HPEN pen = CreatePen(PS_SOLID, 1, colour);
          HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
          Ellipse(dc, r.left, r.top, r.right, r.bottom);
          // Both objects are selected out before they are deleted, since GDI keeps an object that
          // is still selected in a DC.
          SelectObject(dc, oldBrush);
          SelectObject(dc, oldPen);
          DeleteObject(brush);
          DeleteObject(pen);
          break;
        }
        case kTexts: {
          // Turns the baseline y1 into the top edge that DrawTextW works from, by taking off the
          // ascent.
          RECT t{s.x1, s.y1 - metrics.tmAscent, 30000, 30000};
          SetTextColor(dc, colour);
          DrawTextW(dc, L"Hello", 5, &t, DT_NOCLIP | DT_NOPREFIX);
          break;
        }
      }
    }
    // The font outlives this lock and is used again by the next run, so it is taken out of the DC
    // before the DC is given back.
    SelectObject(dc, oldFont);
    picture->PictureDcUnlock(cookie);
  };

  GpFontFamily* family = nullptr;
  // If the family is not found, family and gpFont both stay null, which is why the font's creation
  // and both deletions at the end are conditional. UnitPixel makes the 12 a size in pixels.
  GdipCreateFontFamilyFromName(L"Tahoma", nullptr, &family);
  GpFont* gpFont = nullptr;
  if (family) GdipCreateFont(family, 12.0f, 0, UnitPixel, &gpFont);
  GpStringFormat* format = nullptr;
  GdipCreateStringFormat(0, LANG_NEUTRAL, &format);
  auto directGdiplus = [&](Figure figure, uint8_t alpha) {
    int32_t cookie = 0;
    HDC dc = picture->PictureDcLock(&cookie);
    GpGraphics* g = nullptr;
    // The graphics object is made anew on each lock because it is bound to the DC that the lock
    // returned.
    GdipCreateFromHDC(dc, &g);
    GdipSetSmoothingMode(g, SmoothingModeNone);
    for (const Segment& s : segments) {
      // Packs alpha, red, green and blue from the top byte down: alpha 127 with r 1, g 2, b 3
      // gives 0x7F010203. The widening to uint32_t comes before the shifts, so that alpha does not
      // run into the sign bit of an int.
      const ARGB argb = uint32_t(alpha) << 24 | uint32_t(s.r) << 16 | uint32_t(s.g) << 8 | s.b;
      const REAL left = REAL(std::min(s.x1, s.x2)), top = REAL(std::min(s.y1, s.y2));
      // GDI+ takes a corner with a width and height instead of two corners, so the distances are
      // made positive whichever way the segment runs.
      const REAL w = REAL(std::abs(s.x2 - s.x1)), h = REAL(std::abs(s.y2 - s.y1));
      switch (figure) {
        case kLines: {
          GpPen* pen = nullptr;
          GdipCreatePen1(argb, 1.0f, UnitPixel, &pen);
          GdipDrawLine(g, pen, REAL(s.x1), REAL(s.y1), REAL(s.x2), REAL(s.y2));
          GdipDeletePen(pen);
          break;
        }
        case kRects:
        case kOvals:
        case kTexts: {
          // The three filled figures share this case because each needs only a solid brush; the
          // inner tests then pick the call.
          GpSolidFill* brush = nullptr;
          GdipCreateSolidFill(argb, &brush);
          if (figure == kRects) {
            GdipFillRectangle(g, brush, left, top, w, h);
          } else if (figure == kOvals) {
            // Width and height are passed one short of the rectangle's: x from 10 to 30 gives w =
            // 20 and a width of 19. GDI's Ellipse likewise leaves out the right and bottom edges
            // of its rectangle.
            GdipFillEllipse(g, brush, left, top, w - 1, h - 1);
          } else {
            // The top is set 12 above y1, the font's pixel size, rather than by a measured ascent.
            // A layout rectangle of zero width and height puts no limit on the text, so it is
            // neither wrapped nor cut.
            const RectF layout(REAL(s.x1), REAL(s.y1 - 12), 0, 0);
            GdipDrawString(g, L"Hello", 5, gpFont, &layout, format, brush);
          }
          GdipDeleteBrush(brush);
          break;
        }
      }
    }
    // Deleted before the unlock, because the graphics object still refers to the DC.
    GdipDeleteGraphics(g);
    picture->PictureDcUnlock(cookie);
  };

  // Both contexts stay open on the one picture for the whole program, so creating them is not part
  // of any figure.
  auto* gdi = new GdiDrawingContext(picture);
  auto* plus = new GdiplusDrawingContext(picture);
  std::printf("%d figures each on a %dx%d 32-bit DIB; ratios are context / direct\n", kCount,
              kSide, kSide);
  for (Figure figure : {kLines, kRects, kOvals, kTexts}) {
    // The six timings for a figure are taken one after another in the same pass, so that their
    // ratios come from similar conditions.
    const double gdiOpaque = BestDrawnSeconds(3, [&] { throughContext(gdi, figure, 0); });
    const double plusOpaque = BestDrawnSeconds(3, [&] { throughContext(plus, figure, 0); });
    // Transparency 128 corresponds to alpha 255 - 128 = 127, the value given to the direct GDI+
    // run below, so both sides blend equally.
    const double plusAlpha = BestDrawnSeconds(3, [&] { throughContext(plus, figure, 128); });
    const double rawGdi = BestDrawnSeconds(3, [&] { directGdi(figure); });
    const double rawPlusOpaque = BestDrawnSeconds(3, [&] { directGdiplus(figure, 255); });
    const double rawPlusAlpha = BestDrawnSeconds(3, [&] { directGdiplus(figure, 127); });
    // The opaque GDI+ context is set against two baselines: at 30 ms, with 25 ms for direct GDI+
    // and 10 ms for GDI, it prints 1.20 and 3.00.
    std::printf("%-18s GDI ctx/GDI %5.2f | GDI+ ctx opaque/GDI+ %5.2f, /GDI %5.2f | "
                "GDI+ ctx alpha/GDI+ alpha %5.2f  (ms: GDI %.1f, GDI+ %.1f, GDI+ alpha %.1f)\n",
                kFigureNames[figure], gdiOpaque / rawGdi, plusOpaque / rawPlusOpaque,
                plusOpaque / rawGdi, plusAlpha / rawPlusAlpha, rawGdi * 1e3, rawPlusOpaque * 1e3,
                rawPlusAlpha * 1e3);
    const std::string name = kFigureNames[figure];
    BenchRecord((name + ", GDI context / GDI").c_str(), gdiOpaque / rawGdi);
    BenchRecord((name + ", GDI+ context opaque / GDI+").c_str(), plusOpaque / rawPlusOpaque);
    BenchRecord((name + ", GDI+ context opaque / GDI").c_str(), plusOpaque / rawGdi);
    BenchRecord((name + ", GDI+ context alpha / GDI+ alpha").c_str(), plusAlpha / rawPlusAlpha);
  }
  // The contexts go before the picture they draw on, and the GDI+ font before the family it was
  // made from.
  DrawingContextRelease(plus);
  DrawingContextRelease(gdi);
  GdipDeleteStringFormat(format);
  if (gpFont) GdipDeleteFont(gpFont);
  if (family) GdipDeleteFontFamily(family);
  FontCacheRelease(font);
  StringRelease(word);
  PicturePortRelease(picture);
  return 0;
}
