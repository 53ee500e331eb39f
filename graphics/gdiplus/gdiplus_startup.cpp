#include "graphics/gdiplus/gdiplus_startup.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace {
ULONG_PTR g_token = 0;
bool g_failed = false;
}  // namespace

bool GdiplusStartupEnsure() noexcept {
  if (g_token) return true;
  // A start-up that failed once fails again; do not retry on every context.
  if (g_failed) return false;
  Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
  if (Gdiplus::GdiplusStartup(&g_token, &input, nullptr) != Gdiplus::Ok || !g_token) {
    g_token = 0;
    g_failed = true;
    return false;
  }
  return true;
}
