#include "shell/timers/service_timer.h"

#include <cstdlib>
#include <new>

#include "core/base/memory.h"
#include "core/startup/run_state.h"
#include "core/timers/native_timer.h"
#include "shell/app/handler_record.h"

namespace {
ServiceTimerPoll g_servicePoll = nullptr;
TimerRecord* g_instance = nullptr;
int32_t g_useCount = 0;

HandlerRecord** g_handlers = nullptr;
int32_t g_handlerCount = 0, g_handlerCapacity = 0;

// The handler list's walk position (see HandlerListRun); null when none.
int32_t* g_runIndex = nullptr;

class ServiceTimer final : public TimerRecord {
 public:
  // The shared one is never destroyed; one built by a caller in its own
  // memory may be, and must not stay the shared one then.
  ~ServiceTimer() override {
    if (g_instance == this) g_instance = nullptr;
  }
  void Action() noexcept override { ServiceTimerAction(); }
};
static_assert(sizeof(ServiceTimer) == 16);

}  // namespace

RT_ENTRY TimerRecord* ServiceTimerConstruct(void* memory) noexcept {
  if (!memory) return nullptr;
  auto* timer = new (memory) ServiceTimer();
  timer->period = kServiceTimerPeriod;
  timer->lastFire = 0;
  timer->nativeId = 0;
  timer->TimerRecord::Prepare();
  timer->nativeId = NativeTimerStart(TimerNativeCallback, timer->period, 0);
  TimerRecord* self = timer;
  TimerArrayAppend(&self);
  if (!g_instance) g_instance = timer;
  return timer;
}

TimerRecord* ServiceTimerGet() noexcept { return g_instance; }

RT_ENTRY void ServiceTimerAction() noexcept {
  HandlerListRun();
  if (RuntimePendingWorkFlag()) RuntimePendingWorkRun();
  if (g_servicePoll) g_servicePoll();
}

void ServiceTimerUseAdd() noexcept {
  const int32_t before = g_useCount++;
  if (!g_instance) {
    // Never destroyed: the native timer and the array refer to it until
    // the process ends.
    void* memory = RtAlloc(sizeof(ServiceTimer));
    RtBlockKeep(memory);
    if (memory) ServiceTimerConstruct(memory);
  } else if (before <= 0) {
    g_instance->period = kServiceTimerPeriod;
  }
}

void ServiceTimerUseRemove() noexcept {
  const int32_t before = g_useCount--;
  if (g_instance && before <= 1) g_instance->period = kTimerParkedPeriod;
}

int32_t ServiceTimerUseCount() noexcept { return g_useCount; }

RT_ENTRY void HandlerListRegister(HandlerRecord* record) noexcept {
  if (!record) return;
  if (g_handlerCount == g_handlerCapacity) {
    const int32_t capacity = g_handlerCapacity < 16 ? 16 : g_handlerCapacity * 2;
    auto* grown =
        static_cast<HandlerRecord**>(RtReallocKept(g_handlers, capacity * sizeof *g_handlers));
    if (!grown) return;
    g_handlers = grown;
    g_handlerCapacity = capacity;
  }
  g_handlers[g_handlerCount++] = record;
  ServiceTimerUseAdd();
}

RT_ENTRY void HandlerListUnregister(HandlerRecord* record) noexcept {
  for (int32_t i = g_handlerCount - 1; i >= 0; --i) {
    if (g_handlers[i] != record) continue;
    for (int32_t j = i + 1; j < g_handlerCount; ++j) g_handlers[j - 1] = g_handlers[j];
    --g_handlerCount;
    if (g_runIndex && i < *g_runIndex) --*g_runIndex;
    break;
  }
  ServiceTimerUseRemove();
}

RT_ENTRY void HandlerListRun() noexcept {
  // A record may unregister others as it runs: a removal below the walk's
  // position moves the position with the records, so none runs twice or is
  // skipped. A nested run has its own position.
  int32_t* outer = g_runIndex;
  int32_t i = g_handlerCount - 1;
  g_runIndex = &i;
  for (; i >= 0; --i) {
    if (i >= g_handlerCount) continue;
    g_handlers[i]->Run();
  }
  g_runIndex = outer;
}

int32_t HandlerListCount() noexcept { return g_handlerCount; }

void ServiceTimerPollSet(ServiceTimerPoll poll) noexcept { g_servicePoll = poll; }
