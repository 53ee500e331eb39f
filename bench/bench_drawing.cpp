// Times drawing through a drawing context against the same GDI calls made
// directly on the same DIB picture, and prints each figure as a ratio to the
// direct calls (below 1 is faster). Best of several runs of each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/pictures/dib_picture.h"

namespace {

// Coordinates are taken modulo this side, so they run from 0 to 511: they lie on the picture and
// fit the int16_t fields of ShortRect.
constexpr int32_t kSide = 512;
constexpr int32_t kCount = 10000;

// GDI batches calls: the flush keeps the queued drawing inside the timed run.
template <typename Work>
double BestDrawnSeconds(int runs, Work&& work) {
  return BestSeconds(runs, [&] {
    work();
    GdiFlush();
  });
}

void Report(const char* what, double context, double direct) {
  std::printf("%-40s context %8.2f ms   direct GDI %8.2f ms   ratio %5.2f\n", what, context * 1e3,
              direct * 1e3, context / direct);
  BenchRecord((std::string(what) + ", context / direct GDI").c_str(), context / direct);
}

// One set of random numbers serves all three figures: the two points are a line's ends or a
// rectangle's opposite corners in either order, and the first alone is where a text starts.
struct Segment {
  int32_t x1, y1, x2, y2;
  COLORREF colour;
};

}  // namespace

int main() {
  DibPicture* picture = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                      ShortRectPackFirst(int16_t(kSide), int16_t(kSide)));
  if (!picture || !picture->IsValid()) {
    std::printf("no picture\n");
    return 1;
  }
  std::mt19937 random(4242);
  std::vector<Segment> segments(kCount);
  for (Segment& s : segments)
    s = {int32_t(random() % kSide), int32_t(random() % kSide), int32_t(random() % kSide),
         int32_t(random() % kSide), COLORREF(random() & 0xFFFFFF)};
  StringRecord* word = nullptr;
  StringFromCString(&word, "Hello", Encoding::ASCII);
  const wchar_t* wideWord = L"Hello";

  DrawingContext* context = DrawingContextCreate(picture);
  auto colourOf = [](COLORREF c) { return DrawColour{GetRValue(c), GetGValue(c), GetBValue(c), 0}; };

  // The direct side draws into the same picture through its own memory DC,
  // with the calls the context makes for each figure.
  auto direct = [&](const std::function<void(HDC)>& work) {
    // The lock fills in the cookie and the unlock must be given the same one. The background mode
    // is set after each lock, so that text leaves the pixels around its letters alone.
    int32_t cookie = 0;
    HDC dc = picture->PictureDcLock(&cookie);
    SetBkMode(dc, TRANSPARENT);
    work(dc);
    picture->PictureDcUnlock(cookie);
  };

  const double linesContext = BestDrawnSeconds(5, [&] {
    for (const Segment& s : segments) {
      context->ColourSet(colourOf(s.colour));
      context->PenMove(s.x1, s.y1);
      context->LineDraw(s.x2, s.y2);
    }
    // Ending the drawing is part of the timed run, just as the lock and unlock are on the direct
    // side.
    context->DrawEnd();
  });
  const double linesDirect = BestDrawnSeconds(5, [&] {
    direct([&](HDC dc) {
      for (const Segment& s : segments) {
        // Each line has its own colour and so its own pen. The old pen is selected back before the
        // delete, because GDI does not delete a pen that is still selected into a DC.
        HPEN pen = CreatePen(PS_SOLID, 1, s.colour);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, s.x1, s.y1, nullptr);
        // LineTo leaves out its end point, so the target is moved one unit on in each axis: a line
        // from (10, 20) to (30, 5) is drawn to (31, 4). An equal coordinate takes the -1 branch.
        LineTo(dc, s.x2 + (s.x2 > s.x1 ? 1 : -1), s.y2 + (s.y2 > s.y1 ? 1 : -1));
        SelectObject(dc, old);
        DeleteObject(pen);
      }
    });
  });
  Report("10,000 lines", linesContext, linesDirect);

  const double rectsContext = BestDrawnSeconds(5, [&] {
    for (const Segment& s : segments) {
      context->ColourSet(colourOf(s.colour));
      // ShortRect is filled as top, left, bottom, right, while the RECT on the direct side goes
      // left, top, right, bottom. Corners (30, 5) and (10, 20) give {5, 10, 20, 30} here and {10,
      // 5, 30, 20} there. The min and max put the corners in order, since they are random.
      const ShortRect r{int16_t(std::min(s.y1, s.y2)), int16_t(std::min(s.x1, s.x2)),
                        int16_t(std::max(s.y1, s.y2)), int16_t(std::max(s.x1, s.x2))};
      context->FillRect(&r);
    }
    context->DrawEnd();
  });
  const double rectsDirect = BestDrawnSeconds(5, [&] {
    direct([&](HDC dc) {
      for (const Segment& s : segments) {
        const RECT r{std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2),
                     std::max(s.y1, s.y2)};
        HBRUSH brush = CreateSolidBrush(s.colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
    });
  });
  Report("10,000 filled rectangles", rectsContext, rectsDirect);

  const double textContext = BestDrawnSeconds(5, [&] {
    for (const Segment& s : segments) {
      context->ColourSet(colourOf(s.colour));
      context->StringDraw(OwnedString::Share(word), s.x1, s.y1, 0);
    }
    context->DrawEnd();
  });
  // Name and size are read from the context, so that both sides draw the word in the same font and
  // the ratio compares like with like.
  const FontRequest request{context->FontName(), context->FontSize(), 0, 0, 0, 0};
  HFONT font = FontCacheGet(&request);
  const double textDirect = BestDrawnSeconds(5, [&] {
    direct([&](HDC dc) {
      HGDIOBJ oldFont = SelectObject(dc, font);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      for (const Segment& s : segments) {
        // The y of a text is its baseline, but DrawTextW places it by the top of the rectangle, so
        // the ascent is taken off: with an ascent of 12, y 100 becomes top 88. The far right and
        // bottom edges leave the word ample room.
        RECT r{s.x1, s.y1 - metrics.tmAscent, 30000, 30000};
        const COLORREF oldColour = SetTextColor(dc, s.colour);
        // DrawTextW expects the default top-left alignment without position updates, so it is set
        // for the call and the former value put back.
        const UINT oldAlign = SetTextAlign(dc, TA_TOP | TA_LEFT);
        DrawTextW(dc, wideWord, 5, &r, DT_NOCLIP | DT_NOPREFIX);
        SetTextAlign(dc, oldAlign);
        SetTextColor(dc, oldColour);
      }
      // The cached font must be out of the DC before FontCacheRelease gives it up below.
      SelectObject(dc, oldFont);
    });
  });
  Report("10,000 short texts", textContext, textDirect);
  FontCacheRelease(font);

  // The context draws on the picture, so it is released first and the picture last.
  DrawingContextRelease(context);
  StringRelease(word);
  PicturePortRelease(picture);
  return 0;
}
