/*
 * Holds two independent process-wide values: a quit flag that nothing here clears once it is set,
 * and a single routine slot in which a later request replaces an earlier one.
 */
#include "core/startup/run_state.h"

namespace {
bool g_quitPrepared = false;
PendingWorkRoutine g_pending = nullptr;
}  // namespace

void RuntimeQuitPrepare() noexcept { g_quitPrepared = true; }
bool RuntimeQuitPrepared() noexcept { return g_quitPrepared; }

void RuntimePendingWorkRequest(PendingWorkRoutine routine) noexcept { g_pending = routine; }
bool RuntimePendingWorkFlag() noexcept { return g_pending != nullptr; }

void RuntimePendingWorkRun() noexcept {
  PendingWorkRoutine routine = g_pending;
  // Cleared first: the routine may ask for another pass.
  g_pending = nullptr;
  if (routine) routine();
}
