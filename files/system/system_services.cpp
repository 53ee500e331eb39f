/*
 * Wraps Windows calls for time, input, colours and screen metrics as plain functions. Key state,
 * screen resolution and random seeding go through replaceable pointers that fall back to the
 * system's own call while null. The resolution and the seeded flag are kept between calls, and
 * installing a new source for either resets it, so the next use asks that source. The system
 * object is likewise made on first request and then held here.
 */
#include "files/system/system_services.h"

#include <windows.h>

#include <cstdlib>

#include "core/objects/object.h"
#include "core/timers/tick_clock.h"

namespace {
KeyStateSource g_keyState = nullptr;
RandomSeeder g_seeder = nullptr;
bool g_seeded = false;
ScreenDpiSource g_dpiSource = nullptr;
// Values at or below 0 mean that no good reading is held yet.
int32_t g_dpiX = -1, g_dpiY = -1;
RuntimeObject* g_systemObject = nullptr;

int16_t KeyState(int32_t key) { return g_keyState ? g_keyState(key) : GetAsyncKeyState(key); }
// GetAsyncKeyState sets the high bit while the key is held. The low bit is ignored, so 0x8001
// counts as down and 0x0001 does not.
bool Down(int16_t state) { return (uint16_t(state) & 0x8000) != 0; }

// GetSysColor answers 0x00BBGGRR, so 0x00336699 becomes 0x00996633.
uint32_t SystemColour(int index) { return ColourSwapRedBlue(GetSysColor(index)); }

bool ScreenDpi(int32_t* x, int32_t* y) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  *x = GetDeviceCaps(screen, LOGPIXELSX);
  *y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return *x > 0 && *y > 0;
}

// The resolution as divisors: never 0, and a failure is not kept.
void Dpi(int32_t* x, int32_t* y) {
  if (g_dpiX <= 0 || g_dpiY <= 0) {
    int32_t readX = 0, readY = 0;
    // Both values must be positive before either is stored, so a half-good reading never reaches
    // the cache.
    if ((g_dpiSource ? g_dpiSource : &ScreenDpi)(&readX, &readY) && readX > 0 && readY > 0) {
      g_dpiX = readX;
      g_dpiY = readY;
    }
  }
  *x = g_dpiX > 0 ? g_dpiX : 96;
  *y = g_dpiY > 0 ? g_dpiY : 96;
}

// The 64-bit product cannot overflow, and half the divisor rounds to nearest for values from 0 up:
// 10 pixels at 96 give 25448 / 96 = 265.
int32_t ToHimetric(int32_t value, int32_t dpi) {
  return int32_t((int64_t(value) * 2540 + dpi / 2) / dpi);
}
// The inverse, with 1270 as half of 2540: 265 at 96 gives 26710 / 2540 = 10 again.
int32_t ToPixels(int32_t value, int32_t dpi) {
  return int32_t((int64_t(value) * dpi + 1270) / 2540);
}

const char kSystemObjectName[] = "SystemObject";
static_assert(sizeof(kSystemObjectName) - 1 == 12);
}  // namespace

RT_ENTRY int32_t TicksGet() noexcept { return int32_t(TicksOfMilliseconds(uint32_t(GetTickCount()))); }

RT_ENTRY double MicrosecondsGet() noexcept {
  // The counter's frequency is fixed while the system runs, so one successful read serves later
  // calls; 0 means not read.
  static LARGE_INTEGER frequency{};
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (frequency.QuadPart == 0) return 0;
  // Dividing first gives seconds: 30000000 counts at 10000000 a second are 3.0, hence 3000000
  // microseconds.
  return double(now.QuadPart) / double(frequency.QuadPart) * 1000000.0;
}

RT_ENTRY void SystemBeep() noexcept { MessageBeep(0); }

RT_ENTRY RtBool EscapeKeyDown() noexcept {
  if (!Down(KeyState(VK_ESCAPE))) return 0;
  MSG message;
  // The null window limits this to the calling thread's messages. An empty queue is no failure,
  // since the key state has already decided the answer.
  PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
  return 1;
}

RT_ENTRY int32_t MouseX() noexcept {
  // Starts at zero so that a failed read gives 0 instead of an undefined value.
  POINT p{};
  GetCursorPos(&p);
  return p.x;
}
RT_ENTRY int32_t MouseY() noexcept {
  POINT p{};
  GetCursorPos(&p);
  return p.y;
}
RT_ENTRY RtBool MouseButtonDown() noexcept {
  // GetAsyncKeyState reports physical buttons, so swapped buttons must be mapped here.
  const int key = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return Down(KeyState(key)) ? 1 : 0;
}

void KeyStateSourceSet(KeyStateSource source) noexcept { g_keyState = source; }

RT_ENTRY uint32_t SystemColourWindowFrame() noexcept { return SystemColour(COLOR_WINDOWFRAME); }
RT_ENTRY uint32_t SystemColourHighlight() noexcept { return SystemColour(COLOR_HIGHLIGHT); }
RT_ENTRY uint32_t SystemColourButtonFace() noexcept { return SystemColour(COLOR_BTNFACE); }
RT_ENTRY uint32_t SystemColourButtonShadow() noexcept { return SystemColour(COLOR_BTNSHADOW); }
RT_ENTRY uint32_t SystemColourGrayText() noexcept { return SystemColour(COLOR_GRAYTEXT); }
RT_ENTRY uint32_t SystemColourButtonText() noexcept { return SystemColour(COLOR_BTNTEXT); }
RT_ENTRY uint32_t SystemColourButtonHighlight() noexcept {
  return SystemColour(COLOR_BTNHIGHLIGHT);
}
RT_ENTRY uint32_t ConstantColourWhite() noexcept { return 0xFFFFFF; }
RT_ENTRY uint32_t ConstantColourGrey() noexcept { return 0xAAAAAA; }

RT_ENTRY int32_t RandomInteger() noexcept {
  if (!g_seeded) {
    g_seeded = true;
    const uint32_t seed = GetTickCount();
    if (g_seeder) g_seeder(seed);
    else std::srand(seed);
  }
  // Numbers come from rand even with a replaced seeder; such a seeder must call srand itself to
  // affect them.
  return std::rand();
}

void RandomSeederSet(RandomSeeder seeder) noexcept {
  g_seeder = seeder;
  g_seeded = false;
}

RT_ENTRY void PixelsHimetricConvert(RtBool toHimetric, int32_t* x, int32_t* y) noexcept {
  int32_t dpiX = 96, dpiY = 96;
  Dpi(&dpiX, &dpiY);
  if (x) *x = toHimetric ? ToHimetric(*x, dpiX) : ToPixels(*x, dpiX);
  if (y) *y = toHimetric ? ToHimetric(*y, dpiY) : ToPixels(*y, dpiY);
}

void ScreenDpiSourceSet(ScreenDpiSource source) noexcept {
  g_dpiSource = source;
  g_dpiX = g_dpiY = -1;
}

RT_DEFINE_BUILTIN_CLASS(SystemObject, nullptr, nullptr, sizeof(RuntimeObject), EmptyPrivateData,
                        nullptr);

ClassRef* SystemObjectClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kSystemObjectName, nullptr, 0);
}

RT_ENTRY RuntimeObject* SystemObjectGet() noexcept {
  if (!g_systemObject) {
    ClassRef* ref = SystemObjectClassRef();
    RuntimeClass* cls = ref ? ClassRefResolve(ref) : nullptr;
    g_systemObject = NewObject(cls ? cls : &SystemObjectClass);
    // The pointer stays null after a failure, so the next call tries again.
    if (!g_systemObject) return nullptr;
  }
  // This reference is the caller's to release; the one from creation stays with g_systemObject and
  // keeps the singleton alive.
  ObjectRetain(g_systemObject);
  return g_systemObject;
}
