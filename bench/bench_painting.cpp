// Times a custom-drawn control's paint into a 400 x 300 surface: through
// its offscreen picture (kept between paints) against the same paint made
// directly, and against making a fresh offscreen picture for every paint
// (what keeping the picture saves). The handler fills a rectangle each
// time. Prints the ratios (below 1 is faster), best of runs.
#include <windows.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "tools/app_classes/app_classes.h"
#include "controls/install/controls_install.h"
#include "controls/painted/painted_control.h"
#include "core/strings/string_core.h"
#include "controls/pattern/control_names.h"
#include "graphics/objects/graphics_object.h"
#include "library/library_install.h"
#include "shell/app/shell_names.h"
#include "shell/windows/user_window.h"

namespace {

int32_t Paint(RuntimeObject*, RuntimeObject* graphics, RuntimeArray*) {
  GraphicsColourSet(graphics, 0, 0xFF0000);
  GraphicsFillRect(graphics, 10, 10, 200, 100);
  return 0;
}

// GDI batches its calls: the flush inside the timing makes the drawing
// itself count, not only its queueing.
template <typename Work>
double FlushedBestSeconds(int runs, Work work) {
  return BestSeconds(runs, [&] {
    work();
    GdiFlush();
  });
}

void RectConstructor(RuntimeObject* self, int32_t left, int32_t top, int32_t width, int32_t height) {
  auto* fields = reinterpret_cast<int32_t*>(self + 1);
  fields[0] = left, fields[1] = top, fields[2] = width, fields[3] = height;
}

NamedMethodEntry g_rectMethods[1] = {{kRectangleConstructorName, kMethodFlagConstructor, {0, 0},
                                      "Constructor|i4i4i4i4|",
                                      reinterpret_cast<void*>(&RectConstructor), 0}};
RuntimeClass g_rect{};
AppClasses g_classes;

}  // namespace

int main() {
  LibraryInstall();
  g_rect = {nullptr, nullptr, kRectangleClassName, sizeof(RuntimeObject) + 16, 0, nullptr, {}, 1,
            g_rectMethods, 0, nullptr, 0, nullptr, {}, 0};
  ClassRegister(&g_rect);
  g_classes.Register();

  RuntimeObject* window = NewObject(g_classes.window);
  WindowBoundsSet(window, 40, 40, 440, 340);
  RuntimeObject* canvas = NewObject(g_classes.canvas);
  PaintedControlData* d = PaintedControlOf(canvas);
  StringFromCString(&d->base.name, "C", Encoding::ASCII);
  d->base.visible = d->base.enabled = 1;
  d->base.bounds = {0, 0, 300, 400};
  d->eraseBackground = 1;
  canvas->eventSlots[ControlEventSlot(kPaintedControl, kPaintedEventPaint) - 1].handler =
      reinterpret_cast<void*>(&Paint);
  WindowControlInsert(window, canvas);
  WindowCreateView(window);
  auto* peer = dynamic_cast<PaintedControlView*>(d->base.peer);
  if (!peer) {
    std::printf("the canvas did not open\n");
    return 1;
  }
  DibPicture* surface = DibPictureNew(32, ShortRectPackFirst(0, 0), ShortRectPackFirst(300, 400));
  DrawingContext* ctx = surface->PictureContextNew();
  const ShortRect update = peer->bounds;
  constexpr int kPaints = 200;
  auto paints = [&] {
    for (int i = 0; i < kPaints; ++i) peer->PaintInto(ctx, &update, 1);
  };

  d->transparent = 0;
  const double buffered = FlushedBestSeconds(5, paints);
  d->transparent = 1;
  const double direct = FlushedBestSeconds(5, paints);
  d->transparent = 0;
  const double fresh = FlushedBestSeconds(5, [&] {
    for (int i = 0; i < kPaints; ++i) {
      // Erasing the background off and on again lets the picture go.
      PaintedEraseBackgroundSet(canvas, 0, 0);
      peer->PaintInto(ctx, &update, 1);
      PaintedEraseBackgroundSet(canvas, 0, 1);
      peer->PaintInto(ctx, &update, 1);
    }
  }) - direct;

  std::printf("buffered paint / direct paint:            %.2f\n", buffered / direct);
  std::printf("kept offscreen / fresh offscreen per paint: %.2f\n", buffered / fresh);
  BenchRecord("buffered paint / direct paint", buffered / direct);
  BenchRecord("kept offscreen / fresh offscreen per paint", buffered / fresh);
  ctx->DrawEnd();
  DrawingContextRelease(ctx);
  PicturePortRelease(surface);
  WindowClose(window, 1);
  ObjectRelease(canvas);
  ObjectRelease(window);
  return 0;
}
