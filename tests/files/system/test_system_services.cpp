// Clocks, key and mouse state, system colours, pixel and HIMETRIC
// conversion, the random integer and the system object.
#include "files/system/system_services.h"

#include <windows.h>

#include "tests/support/harness.h"

namespace {

// Checks the system services by putting fakes behind them: the resolution, key state and random
// seed sources are swapped through their setters, and each test hands nullptr back before it ends.
// The fakes read and count in globals shared by the tests, so a test sets the values it depends on
// first. Colours, clocks and the message queue are the real ones of Windows.
int32_t g_dpi = 96;
int g_dpiReads = 0;
// A failed read still writes its zero to both axes, so the caller must go by the result and not by
// the values.
bool DpiOf(int32_t* x, int32_t* y) {
  ++g_dpiReads;
  *x = *y = g_dpi;
  return g_dpi > 0;
}

TEST(SystemServices, PixelsAndHimetricBothWays) {
  // The negative rows follow from adding half the divisor: (-96 * 2540 + 48) / 96 is -2539.5,
  // which truncates to -2539.
  struct Row {
    int32_t dpi;
    bool toHimetric;
    int32_t in, out;
    const char* why;
  } rows[] = {
      {96, true, 96, 2540, "an inch of pixels"},
      {96, true, 0, 0, "zero"},
      {96, true, 1, 26, "26.46 rounds to 26"},
      {96, true, -96, -2539, "negative: the half is added before the division truncates"},
      {96, false, 2540, 96, "an inch of HIMETRIC"},
      {96, false, 1, 0, "less than half a pixel"},
      {96, false, 14, 1, "0.53 pixels: rounds up"},
      {96, false, -2540, -95, "negative: likewise"},
      {120, true, 120, 2540, "an inch at 120 dpi"},
      {120, false, 2540, 120, "and back"},
  };
  for (const Row& row : rows) {
    g_dpi = row.dpi;
    // Set again for each row because a good reading is kept: at a stale 96 dpi the 120 dpi row
    // would give 3175, not 2540.
    ScreenDpiSourceSet(&DpiOf);
    int32_t x = row.in, y = row.in;
    PixelsHimetricConvert(row.toHimetric ? 1 : 0, &x, &y);
    EXPECT_EQ(x, row.out) << row.why;
    EXPECT_EQ(y, row.out) << row.why;
  }
  ScreenDpiSourceSet(nullptr);
}

TEST(SystemServices, FailedResolutionReadIsNotKept) {
  g_dpi = 0;  // the read fails
  g_dpiReads = 0;
  ScreenDpiSourceSet(&DpiOf);
  int32_t x = 96;
  PixelsHimetricConvert(1, &x, nullptr);
  EXPECT_EQ(x, 2540) << "96 dpi stands in; no division by zero";
  g_dpi = 120;
  x = 120;
  PixelsHimetricConvert(1, &x, nullptr);
  EXPECT_EQ(x, 2540) << "read again after the failure";
  // Only the count matters here: one failed read and one good one make two, and this call adds
  // none.
  PixelsHimetricConvert(1, &x, nullptr);
  EXPECT_EQ(g_dpiReads, 2) << "a good read is kept";
  ScreenDpiSourceSet(nullptr);
}

TEST(SystemServices, SystemColoursComeInFrameworkOrder) {
  EXPECT_EQ(ColourSwapRedBlue(0x00563412), 0x00123456u);
  const int index = COLOR_BTNFACE;
  const COLORREF saved = GetSysColor(index);
  const COLORREF wanted = RGB(18, 52, 86);
  ASSERT_TRUE(SetSysColors(1, &index, &wanted));
  const uint32_t face = SystemColourButtonFace();
  // The colour belongs to the whole desktop, so it is put back before the results are looked at.
  SetSysColors(1, &index, &saved);
  EXPECT_EQ(face, 0x123456u) << "red in the third byte, blue in the first";
  EXPECT_EQ(ConstantColourWhite(), 0xFFFFFFu);
  EXPECT_EQ(ConstantColourGrey(), 0xAAAAAAu);
}

int16_t g_escape = 0;
int16_t g_left = 0;
int16_t FakeKeys(int32_t key) {
  if (key == VK_ESCAPE) return g_escape;
  if (key == VK_LBUTTON || key == VK_RBUTTON) return g_left;
  return 0;
}

int PendingKeys() {
  int n = 0;
  MSG m;
  while (PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) ++n;
  return n;
}

TEST(SystemServices, EscapeRemovesOneQueuedKeystrokePerCall) {
  KeyStateSourceSet(&FakeKeys);
  // Empties the queue; peeking also creates the thread's message queue, which PostThreadMessageW
  // needs.
  PendingKeys();
  PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  g_escape = 0;
  // With the key up nothing may be removed, or 'A' would not be the one left after the next call.
  EXPECT_FALSE(EscapeKeyDown());
  g_escape = int16_t(0x8000);
  EXPECT_TRUE(EscapeKeyDown());
  MSG left;
  ASSERT_TRUE(PeekMessageW(&left, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  EXPECT_EQ(left.wParam, WPARAM('A')) << "the first was removed, the second stays";
  EXPECT_TRUE(EscapeKeyDown());
  EXPECT_EQ(PendingKeys(), 0);

  // The high bit means down now, the low bit pressed since the last query; only the high bit may
  // count.
  g_left = int16_t(0x8001);
  EXPECT_TRUE(MouseButtonDown());
  g_left = 1;  // pressed since the last call, but up now
  EXPECT_FALSE(MouseButtonDown());
  KeyStateSourceSet(nullptr);
}

int g_seeds = 0;
void CountSeed(uint32_t) { ++g_seeds; }

TEST(SystemServices, RandomIntegerSeedsOnce) {
  RandomSeederSet(&CountSeed);
  for (int i = 0; i < 3; ++i) {
    const int32_t r = RandomInteger();
    EXPECT_GE(r, 0);
    EXPECT_LE(r, RAND_MAX);
  }
  EXPECT_EQ(g_seeds, 1);
  RandomSeederSet(nullptr);
}

TEST(SystemServices, ClocksMove) {
  const int32_t ticks = TicksGet();
  const double micro = MicrosecondsGet();
  Sleep(50);
  // 50 ms are three ticks; two allows for where the reading falls within a tick.
  EXPECT_GE(TicksGet() - ticks, 2) << "60 ticks a second";
  EXPECT_GE(MicrosecondsGet() - micro, 40000.0);
}

class SystemObjectTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // Kept for the process: made before the count of live objects starts.
    ObjectRelease(SystemObjectGet());
    LeakCheckedTest::SetUp();
  }
};

TEST_F(SystemObjectTest, OneSystemObjectForTheProcess) {
  RuntimeObject* first = SystemObjectGet();
  ASSERT_NE(first, nullptr);
  // Read before the second call, which adds its reference to the same object.
  const int32_t held = first->count;
  RuntimeObject* second = SystemObjectGet();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->count, held + 1) << "one more reference for each caller";
  ObjectRelease(first);
  ObjectRelease(second);
}

}  // namespace
