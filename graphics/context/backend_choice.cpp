/*
 * Keeps one process-wide flag, which DrawingContextCreate reads each time it makes a context.
 */
#include "graphics/context/backend_choice.h"

namespace {
bool g_gdiPlusPreferred = false;
}  // namespace

bool DrawingGdiPlusPreferred() noexcept { return g_gdiPlusPreferred; }
void DrawingGdiPlusPreferredSet(bool preferred) noexcept { g_gdiPlusPreferred = preferred; }
