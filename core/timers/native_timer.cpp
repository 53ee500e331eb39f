// Native timers over thread timers (SetTimer without a window).
#include "core/timers/native_timer.h"
#include "core/base/memory.h"

#include <windows.h>

#include <cstdlib>

#include "core/timers/tick_clock.h"

namespace {
struct Entry {
  UINT_PTR id;
  NativeTimerCallback callback;
};
Entry* g_entries = nullptr;
uint32_t g_count = 0, g_capacity = 0;

Entry* Find(UINT_PTR id) {
  for (uint32_t i = 0; i < g_count; ++i)
    if (g_entries[i].id == id) return &g_entries[i];
  return nullptr;
}

// Looks the callback up by id, so a message still queued when its timer was stopped finds no entry
// and runs nothing. The entry is not read after the call, so a callback may start or stop timers,
// its own included.
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (Entry* entry = Find(id)) entry->callback(uint32_t(id));
}
}  // namespace

RT_ENTRY uint32_t NativeTimerStart(NativeTimerCallback callback, int32_t period,
                                   int32_t) noexcept {
  if (!callback) return 0;
  // Room is made before SetTimer, so a timer that starts can be recorded and later stopped.
  if (g_count == g_capacity) {
    const uint32_t capacity = g_capacity < 16 ? 16 : g_capacity * 2;
    auto* grown = static_cast<Entry*>(RtReallocKept(g_entries, capacity * sizeof(Entry)));
    if (!grown) return 0;
    g_entries = grown;
    g_capacity = capacity;
  }
  const UINT_PTR id = SetTimer(nullptr, 0, TicksToMilliseconds(period), TimerProc);
  if (id == 0) return 0;
  g_entries[g_count++] = {id, callback};
  return uint32_t(id);
}

RT_ENTRY void NativeTimerStop(uint32_t id) noexcept {
  if (id == 0) return;
  Entry* entry = Find(id);
  if (!entry) return;
  // The last entry fills the gap, so the table keeps no order.
  KillTimer(nullptr, id);
  *entry = g_entries[--g_count];
}
