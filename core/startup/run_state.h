// Process-wide run state that the shell's quit sequence and service timer
// share with the core: the quit preparation and the pending-work routine.
#pragma once

#include "core/base/api.h"

// Prepares the run time for a quit that is about to unwind the application:
// records that a quit was requested (the start-up code then runs the
// exit-cleanup list when the application's code returns). Idempotent.
void RuntimeQuitPrepare() noexcept;
// True once RuntimeQuitPrepare ran.
bool RuntimeQuitPrepared() noexcept;

// Work that a lower layer wants run on the main thread at the next service
// pass (from the service timer): one routine, run once per request. A null
// routine cancels the request.
using PendingWorkRoutine = void (*)();
void RuntimePendingWorkRequest(PendingWorkRoutine routine) noexcept;
// True while a request is pending.
bool RuntimePendingWorkFlag() noexcept;
// Clears the request and runs its routine; nothing when none is pending.
void RuntimePendingWorkRun() noexcept;
