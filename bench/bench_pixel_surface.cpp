// Times the pixel surface against the raw Windows calls doing the same in
// the same run, as ratios (below 1 is faster), best of several runs: a
// flood fill of a 1024 x 1024 32-bit picture with a pillar lattice (many
// segments) against a direct pixel-stack fill of its buffer, and a channel
// map over the picture against a hand-written loop over its buffer.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/objects/picture_object.h"
#include "graphics/surface/pixel_surface.h"

namespace {

// As BestSeconds, with GDI's batch flushed inside the timing.
double BestFlushedSeconds(int runs, const std::function<void()>& before,
                          const std::function<void()>& work) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    before();
    const auto start = std::chrono::steady_clock::now();
    work();
    GdiFlush();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(end - start).count());
  }
  return best;
}

}  // namespace

int main() {
  constexpr int32_t side = 1024;
  RuntimeObject* picture = PictureNew(side, side, 32);
  RuntimeObject* surface = PictureRGBSurface(picture);
  PicturePort* port = PicturePortOf(picture);
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  port->PixelBufferGet(&depth, &bits, &rowBytes);
  auto reset = [&] {
    for (int32_t y = 0; y < side; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(rowBytes));
      for (int32_t x = 0; x < side; ++x) row[x] = (x % 4 == 1 && y % 4 == 1) ? 0 : 0xFFFFFFFF;
    }
  };
  const double ours =
      BestFlushedSeconds(5, reset, [&] { PixelFloodFill(surface, 0, 0, 0x00FF00); });
  // The baseline: the direct pixel-stack fill over the raw buffer
  // (ExtFloodFill does not fill DIB sections under Wine).
  std::vector<std::pair<int32_t, int32_t>> stack;
  const double gdi = BestFlushedSeconds(5, reset, [&] {
    auto at = [&](int32_t x, int32_t y) {
      return reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(rowBytes)) + x;
    };
    stack.assign(1, {0, 0});
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      if (x < 0 || y < 0 || x >= side || y >= side || (*at(x, y) & 0xFFFFFF) != 0xFFFFFF) continue;
      *at(x, y) = 0xFF00FF00;
      stack.push_back({x + 1, y});
      stack.push_back({x - 1, y});
      stack.push_back({x, y + 1});
      stack.push_back({x, y - 1});
    }
  });
  std::printf("flood fill 1024x1024 lattice, surface / pixel-stack fill: %.2f (%.1f ms / %.1f ms)\n",
              ours / gdi, ours * 1e3, gdi * 1e3);
  BenchRecord("flood fill 1024x1024, surface / pixel-stack fill", ours / gdi);

  RuntimeArray* map = ArrayNew1(kArrayKindInt32, 255);
  for (int i = 0; i < 256; ++i) static_cast<int32_t*>(map->data)[i] = 255 - i;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  const double mapped = BestFlushedSeconds(5, [] {}, [&] { ChannelMapApplyAll(surface, map); });
  const double loop = BestFlushedSeconds(5, [] {}, [&] {
    for (int32_t y = 0; y < side; ++y) {
      uint8_t* p = bits + size_t(y) * size_t(rowBytes);
      for (int32_t x = 0; x < side; ++x, p += 4) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
      }
    }
  });
  std::printf("channel map 1024x1024, surface / direct loop: %.2f (%.1f ms / %.1f ms)\n",
              mapped / loop, mapped * 1e3, loop * 1e3);
  BenchRecord("channel map 1024x1024, surface / direct loop", mapped / loop);
  port->PixelBufferRelease();
  ArrayRelease(map);
  ObjectRelease(surface);
  ObjectRelease(picture);
  return 0;
}
