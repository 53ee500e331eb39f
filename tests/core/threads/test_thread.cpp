// Cooperative threads: each on its own fiber stack with its own record,
// switching only at SchedulerYield.
#include <string>
#include <vector>

#include "core/threads/thread.h"
#include "tests/support/harness.h"

namespace {

class ThreadTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    MainThreadRecordInit();
    threadsAtStart_ = ThreadLiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(ThreadLiveCount(), threadsAtStart_) << "thread records leaked";
    LeakCheckedTest::TearDown();
  }
  int32_t threadsAtStart_ = 0;
};

// What one ping-pong thread saw each time it ran.
struct Player {
  Player(const char* n, std::vector<std::string>* l) : name(n), log(l) {}
  const char* name;
  std::vector<std::string>* log;
  RuntimeThread* self = nullptr;       // the record ThreadCreate gave
  std::vector<RuntimeThread*> seen;    // CurrentThreadGet at each turn
  std::vector<uintptr_t> locals, limits;
  int turns = 3;
};

void Play(void* context) {
  auto* player = static_cast<Player*>(context);
  for (int i = 0; i < player->turns; ++i) {
    int local = i;
    player->seen.push_back(CurrentThreadGet());
    player->locals.push_back(reinterpret_cast<uintptr_t>(&local));
    player->limits.push_back(CurrentThreadGet()->StackLimit());
    player->log->push_back(std::string(player->name) + std::to_string(local));
    SchedulerYield(0);
  }
}

TEST_F(ThreadTest, MainThreadRecordIsTheRunningThreadWithTheStackAboveItsFrames) {
  RuntimeThread* main = CurrentThreadGet();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main, MainThreadGet());
  EXPECT_TRUE(main->IsMain());
  int local = 0;
  EXPECT_GT(main->StackLimit(), reinterpret_cast<uintptr_t>(&local));
  EXPECT_EQ(CurrentStackLimit(), main->StackLimit());
  MainThreadRecordInit();  // a second call changes nothing
  EXPECT_EQ(CurrentThreadGet(), main);
  SchedulerYield(0);  // nobody else is ready: returns at once
  EXPECT_EQ(CurrentThreadGet(), main);
}

TEST_F(ThreadTest, TwoThreadsPingPongThroughTheYield) {
  std::vector<std::string> log;
  Player ping("ping", &log), pong("pong", &log);
  ping.self = ThreadCreate(&Play, &ping, 0);
  pong.self = ThreadCreate(&Play, &pong, 64 * 1024);
  ASSERT_NE(ping.self, nullptr);
  ASSERT_NE(pong.self, nullptr);
  EXPECT_TRUE(log.empty()) << "a new thread runs only from the next yield";

  RuntimeThread* main = CurrentThreadGet();
  int rounds = 0;
  while (!(ping.self->IsFinished() && pong.self->IsFinished()) && rounds++ < 10) {
    log.push_back("main");
    SchedulerYield(0);
    EXPECT_EQ(CurrentThreadGet(), main) << "back on the main thread after each round";
  }
  EXPECT_EQ(log, (std::vector<std::string>{"main", "ping0", "pong0", "main", "ping1", "pong1",
                                           "main", "ping2", "pong2", "main"}));

  for (Player* player : {&ping, &pong}) {
    ASSERT_EQ(player->seen.size(), 3u) << player->name;
    for (size_t i = 0; i < player->seen.size(); ++i) {
      EXPECT_EQ(player->seen[i], player->self) << player->name << " turn " << i;
      EXPECT_FALSE(player->seen[i]->IsMain());
      // The limit bounds the thread's own frames, not the main stack's.
      EXPECT_GT(player->limits[i], player->locals[i]) << player->name;
      EXPECT_LT(player->limits[i] - player->locals[i], 1024u * 1024u) << player->name;
      EXPECT_EQ(player->limits[i], player->limits[0]) << "the same stack at every turn";
    }
  }
  EXPECT_NE(ping.limits[0], pong.limits[0]) << "each thread has its own stack";
  EXPECT_NE(ping.limits[0], main->StackLimit());
  ThreadRelease(ping.self);
  ThreadRelease(pong.self);
}

void Record(void* context) { static_cast<std::vector<int>*>(context)->push_back(1); }

void ReleaseSelfThenYield(void* context) {
  auto* log = static_cast<std::vector<int>*>(context);
  ThreadRelease(CurrentThreadGet());  // freed by the scheduler once it finishes
  log->push_back(1);
  SchedulerYield(0);
  log->push_back(2);
}

TEST_F(ThreadTest, RecordsAreFreedWhateverStateTheirThreadIsIn) {
  std::vector<int> log;
  // Never started: freed at once and never runs.
  RuntimeThread* unstarted = ThreadCreate(&Record, &log, 0);
  ASSERT_NE(unstarted, nullptr);
  EXPECT_EQ(ThreadLiveCount(), threadsAtStart_ + 1);
  ThreadRelease(unstarted);
  EXPECT_EQ(ThreadLiveCount(), threadsAtStart_);
  SchedulerYield(0);
  EXPECT_TRUE(log.empty());

  // Finished before its release.
  RuntimeThread* finished = ThreadCreate(&Record, &log, 0);
  SchedulerYield(0);
  EXPECT_TRUE(finished->IsFinished());
  EXPECT_EQ(log, std::vector<int>{1});
  ThreadRelease(finished);

  // Released by itself while running; the scheduler frees it at its end.
  log.clear();
  ThreadCreate(&ReleaseSelfThenYield, &log, 0);
  SchedulerYield(0);
  EXPECT_EQ(log, std::vector<int>{1});
  SchedulerYield(0);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  SchedulerYield(0);  // lets the finished fiber be deleted
  EXPECT_EQ(ThreadLiveCount(), threadsAtStart_);

  // The main thread's record is not the caller's to release.
  ThreadRelease(MainThreadGet());
  ExpectChecks(1);
  EXPECT_EQ(CurrentThreadGet(), MainThreadGet());
  ThreadRelease(nullptr);
}

}  // namespace
