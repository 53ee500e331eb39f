// The yield point with an injected clock, key state and debugger service.
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/startup.h"
#include "core/threads/yield_point.h"
#include "tests/support/harness.h"

namespace {

// Yields and service calls land in this one list, so a test can check their order as well as their
// number. It is global because the lambdas in the seams capture nothing.
std::vector<std::string> g_calls;
uint32_t g_now = 0;           // milliseconds
uint32_t g_advance = 0;       // the clock moves this far while the yield runs
bool g_key_down = false;

void RecordingService() { g_calls.push_back("debugger"); }

class YieldPointTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    StartupInitialise();
    YieldPointSeams seams;
    seams.milliseconds = [] { return g_now; };
    seams.cancelKeyDown = [] { return g_key_down; };
    seams.yield = [] {
      g_calls.push_back("yield");
      g_now += g_advance;
    };
    // Seams and service outlive a test, so the old ones are kept for TearDown to put back. The
    // clock isn't reset here; each test moves or sets it itself.
    old_ = YieldPointSeamsSet(seams);
    oldService_ = YieldPointDebugServiceSet(nullptr);
    g_calls.clear();
    g_advance = 0;
    g_key_down = false;
  }
  void TearDown() override {
    YieldPointSeamsSet(old_);
    YieldPointDebugServiceSet(oldService_);
    LeakCheckedTest::TearDown();
  }
  YieldPointSeams old_;
  YieldPointDebugService oldService_ = nullptr;
};

TEST_F(YieldPointTest, EachPassYieldsThenServesTheDebugger) {
  struct Row {
    const char* why;
    YieldPointDebugService service;
    std::vector<std::string> expected;
  } rows[] = {
      {"no service installed: only the yield", nullptr, {"yield"}},
      {"the debugger's service after the yield", &RecordingService, {"yield", "debugger"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    YieldPointDebugServiceSet(row.service);
    g_calls.clear();
    // 1000 ms are 60 ticks, so the second row isn't skipped as part of the first row's tick.
    g_now += 1000;  // a new tick
    YieldPoint();
    EXPECT_EQ(g_calls, row.expected);
  }
}

// Ticks are milliseconds times 0.06, cut to whole numbers: 5000 and 5016 both give 300, 5017 gives
// 301.
TEST_F(YieldPointTest, YieldsAtMostOncePerTick) {
  struct Row {
    const char* why;
    uint32_t first, second;  // milliseconds of two passes
    uint32_t advance;        // time spent in the first pass's yield
    size_t yields;
  } rows[] = {
      {"the same millisecond", 5000, 5000, 0, 1},
      {"16 ms later is still the same tick (0.06 ticks per ms)", 5000, 5016, 0, 1},
      {"17 ms later is the next tick", 5000, 5017, 0, 2},
      {"the time spent yielding is stamped: the clock ran on into the second pass's tick", 5000,
       5100, 100, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Forgets the row before, so the first pass at tick 300 does yield.
    YieldPointLastTickSet(0);
    g_calls.clear();
    g_now = row.first;
    g_advance = row.advance;
    YieldPoint();
    // The stamp is taken after the yield: 5000 plus 100 ms gives 306, the tick of the second pass
    // at 5100, which therefore doesn't yield.
    EXPECT_EQ(YieldPointLastTick(), uint32_t(double(row.first + row.advance) * kTickFactor));
    g_advance = 0;
    g_now = row.second;
    YieldPoint();
    // No service is installed here, so every entry in the list is a yield.
    EXPECT_EQ(g_calls.size(), row.yields);
  }
}

}  // namespace
