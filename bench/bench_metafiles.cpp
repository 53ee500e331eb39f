// Times metafile import against Windows' own handling of the same file, in
// the same run, and prints each figure as a ratio (below 1 is faster), best
// of several runs, over a metafile of 20000 recorded figures: the bounded
// record replay against EnumEnhMetaFile walking the records with an empty
// callback; the whole import (file to shape objects) against
// PlayEnhMetaFile drawing the file into a picture; and drawing the
// imported shapes into a picture against that same play.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/pictures/dib_picture.h"
#include "graphics/vector/emf_replay.h"
#include "graphics/vector/metafile_import.h"
#include "graphics/vector/vector_draw.h"
#include "library/library_install.h"

namespace {

// The LPARAM carries the address of the caller's int. A nonzero return keeps the walk going; zero
// would end it at the first record.
int CALLBACK CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return 1;
}

}  // namespace

int main() {
  LibraryInstall();
  constexpr int32_t kSide = 512, kFigures = 20000;
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  const std::wstring path = std::wstring(base) + L"bench-metafile.emf";
  // With no reference device GDI records for the display, and with no bounds given it works out
  // the frame from what is drawn.
  HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
  HPEN pens[3] = {CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), CreatePen(PS_SOLID, 2, RGB(0, 0, 200)),
                  HPEN(GetStockObject(NULL_PEN))};
  HBRUSH brushes[2] = {CreateSolidBrush(RGB(0, 180, 0)), HBRUSH(GetStockObject(NULL_BRUSH))};
  for (int32_t i = 0; i < kFigures; ++i) {
    // Positions stay below 472, and figures reach at most 35 further, so all of them fit in 512.
    // Figure 100 lands at x = 3700 % 472 = 396, y = 9100 % 472 = 132.
    const int32_t x = (i * 37) % (kSide - 40), y = (i * 91) % (kSide - 40);
    // Pens cycle by 3, brushes by 2 and figure kinds by 4, so the mix repeats every 12 figures.
    // Figure 2 is a filled polygon without an outline.
    SelectObject(dc, pens[i % 3]);
    SelectObject(dc, brushes[i % 2]);
    switch (i % 4) {
      case 0: Rectangle(dc, x, y, x + 30, y + 20); break;
      case 1: Ellipse(dc, x, y, x + 25, y + 35); break;
      case 2: {
        const POINT p[] = {{x, y}, {x + 30, y + 5}, {x + 12, y + 30}, {x + 2, y + 18}};
        Polygon(dc, p, 4);
        break;
      }
      default: MoveToEx(dc, x, y, nullptr), LineTo(dc, x + 35, y + 12); break;
    }
  }
  // Closing writes out the file and returns a handle. Deleting that handle frees only the handle;
  // the file stays on disk to be opened again below.
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  HENHMETAFILE metafile = GetEnhMetaFileW(path.c_str());
  // Called with no buffer, GetEnhMetaFileBits returns the size needed; the second call copies the
  // bytes, so the replay timing includes no file access.
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, UINT(bytes.size()), bytes.data());

  int records = 0;
  const double enumerate = BestSeconds(5, [&] {
    // Reset in each run, or the printed count would be the sum of all the runs.
    records = 0;
    // The device may be null because the callback plays no record.
    EnumEnhMetaFile(nullptr, metafile, &CountRecord, &records, nullptr);
  });
  EmfReplayResult replay;
  const double ours = BestSeconds(5, [&] { EmfReplay(bytes.data(), bytes.size(), &replay); });

  DibPicture* target = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                     ShortRectPackFirst(int16_t(kSide), int16_t(kSide)));
  const RECT all{0, 0, kSide, kSide};
  const double play = BestSeconds(5, [&] {
    HDC into = target->PictureDcLock(nullptr);
    PlayEnhMetaFile(into, metafile, &all);
    // GDI queues drawing calls; flushing inside the run makes the drawing itself count. Locking
    // and unlocking the picture is timed too.
    GdiFlush();
    target->PictureDcUnlock(0);
  });
  StringRecord* text = nullptr;
  {
    const std::string utf8 = UTF8FromWide(path);
    text = StringMake(utf8.data(), uint32_t(utf8.size()), Encoding::UTF8);
  }
  RuntimeObject* group = nullptr;
  const double import = BestSeconds(5, [&] {
    // Freeing the previous run's shapes is part of the time. The last run's group survives the
    // loop and is what the drawing test uses.
    ObjectRelease(group);
    int32_t w = 0, h = 0;
    group = MetafileImport(text, &w, &h);
  });
  DrawingContext* context = new GdiDrawingContext(target);
  const double draw = BestSeconds(5, [&] {
    VectorShapeDrawInto(context, group, VectorTransform{});
    context->DrawEnd();
    GdiFlush();
  });

  std::printf("metafile of %d records, %zu shapes, %zu bytes\n", records, replay.shapes.size(),
              bytes.size());
  std::printf("record replay (every shape described) / EnumEnhMetaFile walk (empty callback): %.2f (%.2f ms / %.2f ms)\n", ours / enumerate,
              ours * 1e3, enumerate * 1e3);
  std::printf("import (file to shapes) / PlayEnhMetaFile: %.2f (%.2f ms / %.2f ms)\n", import / play,
              import * 1e3, play * 1e3);
  std::printf("imported shapes drawn / PlayEnhMetaFile: %.2f (%.2f ms / %.2f ms)\n", draw / play,
              draw * 1e3, play * 1e3);
  BenchRecord("metafile record replay / EnumEnhMetaFile walk", ours / enumerate);
  BenchRecord("metafile import / PlayEnhMetaFile", import / play);
  BenchRecord("imported metafile shapes drawn / PlayEnhMetaFile", draw / play);
  DrawingContextRelease(context);
  ObjectRelease(group);
  StringRelease(text);
  PicturePortRelease(target);
  DeleteEnhMetaFile(metafile);
  // Only created objects are deleted, not the stock null pen and brush. The metafile device that
  // had them selected was closed long before.
  for (HGDIOBJ o : {HGDIOBJ(pens[0]), HGDIOBJ(pens[1]), HGDIOBJ(brushes[0])}) DeleteObject(o);
  DeleteFileW(path.c_str());
  return 0;
}
