// Times picture work against the raw Windows calls doing the same in the
// same run, and prints each figure as a ratio (below 1 is faster), best of
// several runs: a masked 256 x 256 picture drawn onto a screen-like DIB
// (manual compositing) against AlphaBlend of a ready premultiplied bitmap,
// and a 1024 x 1024 24-bit BMP decoded into a picture against
// CreateDIBSection plus SetDIBits of the same file.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/bmp/dib_conversions.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/pictures/alpha_drawing.h"
#include "graphics/pictures/dib_picture.h"

namespace {

// GDI batches calls: the flush keeps the queued drawing inside the timed run.
template <typename Work>
double BestDrawnSeconds(int runs, Work&& work) {
  return BestSeconds(runs, [&] {
    work();
    GdiFlush();
  });
}

DibPicture* Picture(int32_t side, int32_t depth) {
  return DibPictureNew(depth, ShortRectPackFirst(0, 0),
                       ShortRectPackFirst(int16_t(side), int16_t(side)));
}

}  // namespace

int main() {
  constexpr int32_t kSide = 256, kDraws = 40;
  DibPicture* source = Picture(kSide, 32);
  DibPicture* mask = Picture(kSide, 32);
  DibPicture* target = Picture(kSide, 24);
  if (!source || !mask || !target) return 1;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      uint8_t* m = mask->Bits() + size_t(y) * size_t(mask->RowBytes()) + 4 * size_t(x);
      m[0] = m[1] = m[2] = uint8_t(x ^ y);
      uint8_t* s = source->Bits() + size_t(y) * size_t(source->RowBytes()) + 4 * size_t(x);
      s[0] = uint8_t(x), s[1] = uint8_t(y), s[2] = uint8_t(x + y);
    }
  source->MaskAttach(mask);
  DrawingContext* context = new GdiDrawingContext(target);
  const ShortRect all{0, 0, int16_t(kSide), int16_t(kSide)};
  const double ours = BestDrawnSeconds(5, [&] {
    context->DrawBegin();
    for (int i = 0; i < kDraws; ++i) source->PictureDrawInto(context, &all, false);
    context->DrawEnd();
  });
  HBITMAP alpha = AlphaBitmapMake(source, mask, 0, 1, 1);
  int32_t cookie = 0;
  HDC dc = target->PictureDcLock(&cookie);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, alpha);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const double raw = BestDrawnSeconds(5, [&] {
    for (int i = 0; i < kDraws; ++i)
      AlphaBlend(dc, 0, 0, kSide, kSide, memory, 0, 0, kSide, kSide, blend);
  });
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(alpha);
  target->PictureDcUnlock(cookie);
  std::printf("masked picture, screen compositing / AlphaBlend: %.2f (%.1f ms / %.1f ms)\n",
              ours / raw, ours * 1e3, raw * 1e3);
  BenchRecord("masked picture compositing / AlphaBlend", ours / raw);

  // A 1024 x 1024 24-bit BMP file.
  constexpr int32_t kBig = 1024;
  const size_t rowBytes = kBig * 3;
  std::vector<uint8_t> file(54 + rowBytes * kBig);
  BITMAPFILEHEADER fh{0x4D42, DWORD(file.size()), 0, 0, 54};
  BITMAPINFOHEADER ih{40, kBig, kBig, 1, 24, BI_RGB, DWORD(rowBytes * kBig), 2834, 2834, 0, 0};
  memcpy(file.data(), &fh, 14);
  memcpy(file.data() + 14, &ih, 40);
  for (size_t i = 54; i < file.size(); ++i) file[i] = uint8_t(i * 7);
  const double decode = BestDrawnSeconds(5, [&] {
    DibPicture* p = BmpDecodeToRgb24(file.data(), uint32_t(file.size()), 1);
    PicturePortRelease(p);
  });
  const double blit = BestDrawnSeconds(5, [&] {
    BITMAPINFO info{};
    info.bmiHeader = ih;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC screen = GetDC(nullptr);
    SetDIBits(screen, section, 0, kBig, file.data() + 54,
              reinterpret_cast<const BITMAPINFO*>(file.data() + 14), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(section);
  });
  std::printf("1024x1024 BMP, decode to picture / CreateDIBSection+SetDIBits: %.2f (%.1f ms / %.1f ms)\n",
              decode / blit, decode * 1e3, blit * 1e3);
  BenchRecord("1024x1024 BMP decode / CreateDIBSection+SetDIBits", decode / blit);
  DrawingContextRelease(context);
  PicturePortRelease(source);
  PicturePortRelease(mask);
  PicturePortRelease(target);
  return 0;
}
