// The process-wide state of the seeded random function and its seeding
// from the tick count.
#include "values/numeric/seeded_random.h"

#include <windows.h>

#include <cmath>

namespace {
int32_t g_state = 0;  // 0 = not seeded yet
}

int32_t SeededRandomState() noexcept { return g_state; }

RT_ENTRY double SeededRandomNext() noexcept {
  if (g_state == 0) {
    g_state = SeededRandomNormalise(int32_t(GetTickCount() & 0x7FFFFFFFu));
    for (int i = 0; i < 7; ++i) g_state = SeededRandomStep(g_state);
  } else if (g_state < 0 || g_state >= kSeededRandomModulus) {
    g_state = SeededRandomNormalise(g_state);
  }
  g_state = SeededRandomStep(g_state);
  return double(g_state & 0xFFFFF) / 1048576.0;
}

RT_ENTRY double SeededRandomSeedSet(double seed) noexcept {
  const double previous = g_state;
  int32_t value;
  if (std::isnan(seed) || seed >= 2147483648.0 || seed <= -2147483649.0)
    value = int32_t(0x80000000u);
  else
    value = int32_t(seed);
  g_state = value;
  return previous;
}
