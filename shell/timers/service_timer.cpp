#include "shell/timers/service_timer.h"

#include <new>

#include "core/timers/native_timer.h"

namespace {
ServiceTimerPoll g_servicePoll = nullptr;

class ServiceTimer final : public TimerRecord {
 public:
  void Action() noexcept override {
    if (g_servicePoll) g_servicePoll();
  }
};
static_assert(sizeof(ServiceTimer) == 16);
}  // namespace

RT_ENTRY TimerRecord* ServiceTimerConstruct(void* memory) noexcept {
  if (!memory) return nullptr;
  auto* timer = new (memory) ServiceTimer();
  timer->period = kServiceTimerPeriod;
  timer->lastFire = 0;
  timer->Prepare();
  timer->nativeId = NativeTimerStart(TimerNativeCallback, timer->period, 0);
  TimerRecord* self = timer;
  TimerArrayAppend(&self);
  return timer;
}

void ServiceTimerPollSet(ServiceTimerPoll poll) noexcept { g_servicePoll = poll; }
