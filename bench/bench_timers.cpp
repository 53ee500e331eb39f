// Times the timer poll that every yield of generated code runs on the main
// thread against a plain loop doing the same due test over a vector, and
// prints the ratio (below 1 is faster). Best of several runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "core/timers/tick_clock.h"
#include "core/timers/timer_record.h"

namespace {

class IdleTimer final : public TimerRecord {
 public:
  void Action() noexcept override { ++fired; }
  int fired = 0;
};

struct Plain {
  uint32_t lastFire;
  int32_t period;
  int fired;
};

}  // namespace

int main() {
  constexpr int kTimers = 32, kPasses = 200000;
  std::vector<IdleTimer> timers(kTimers);
  std::vector<Plain> plain(kTimers);
  const uint32_t now = TickClockNow();
  for (int i = 0; i < kTimers; ++i) {
    timers[size_t(i)].period = 1000000;  // never due within the run
    timers[size_t(i)].lastFire = now;
    TimerRecord* t = &timers[size_t(i)];
    TimerArrayAppend(&t);
    plain[size_t(i)] = {now, 1000000, 0};
  }
  const double library = BestSeconds(5, [] {
    for (int p = 0; p < kPasses; ++p) TimerPollAll(0);
  });
  volatile int sink = 0;
  const double baseline = BestSeconds(5, [&] {
    for (int p = 0; p < kPasses; ++p) {
      const uint32_t t = uint32_t(GetTickCount64() * 60 / 1000);
      for (int i = kTimers - 1; i >= 0; --i) {
        Plain& x = plain[size_t(i)];
        if (t - x.lastFire >= uint32_t(x.period)) ++x.fired;
      }
    }
    sink = sink + plain[0].fired;
  });
  std::printf("%-44s library %9.2f ms   plain %9.2f ms   ratio %5.2f\n",
              "poll of 32 idle timers x 200000", library * 1e3, baseline * 1e3, library / baseline);
  BenchRecord("poll of 32 idle timers / plain loop", library / baseline);
  for (auto& t : timers) TimerDestruct(&t);
  return 0;
}
