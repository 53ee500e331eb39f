// The exit-cleanup list: newest first, until it is empty.
#include "core/startup/exit_cleanup.h"

#include <string>

#include "tests/support/harness.h"

namespace {
class RecordingNode final : public ExitCleanupNode {
 public:
  RecordingNode(char name, std::string& log) : name_(name), log_(log) {}
  ~RecordingNode() override { log_.push_back(name_); }

 private:
  char name_;
  std::string& log_;
};

// A node that, while it is ended, makes another: the run ends that one too.
class SpawningNode final : public ExitCleanupNode {
 public:
  explicit SpawningNode(std::string& log) : log_(log) {}
  ~SpawningNode() override {
    log_.push_back('S');
    new RecordingNode('n', log_);
  }

 private:
  std::string& log_;
};

// A node whose clean-up runs the list again, as a quit from inside one
// would: the inner run returns, the outer one ends everything once.
class RerunningNode final : public ExitCleanupNode {
 public:
  explicit RerunningNode(std::string& log) : log_(log) {}
  ~RerunningNode() override {
    log_.push_back('R');
    ExitCleanupRun();
  }

 private:
  std::string& log_;
};

class ExitCleanupTest : public LeakCheckedTest {};

TEST_F(ExitCleanupTest, RunEndsNewestFirstAndSkipsNodesEndedEarly) {
  struct { const char* made; const char* deletedEarly; const char* order; const char* why; } const cases[] = {
      {"ABC", "", "CBA", "newest first"},
      {"ABC", "B", "CA", "a node ended by its owner is not visited again"},
      {"ABC", "C", "BA", "ending the head early"},
      {"A", "A", "", "nothing left to run"},
  };
  for (const auto& c : cases) {
    std::string log;
    RecordingNode* nodes[3] = {};
    for (int i = 0; c.made[i]; ++i) nodes[i] = new RecordingNode(c.made[i], log);
    for (int i = 0; c.deletedEarly[i]; ++i) ExitCleanupNodeDelete(nodes[c.deletedEarly[i] - 'A']);
    log.clear();
    ExitCleanupRun();
    EXPECT_EQ(log, c.order) << c.why;
    EXPECT_EQ(ExitCleanupHead(), nullptr) << c.why;
  }
}

TEST_F(ExitCleanupTest, NodesMadeDuringTheRunAreEndedToo) {
  std::string log;
  new RecordingNode('A', log);
  new SpawningNode(log);
  ExitCleanupRun();
  EXPECT_EQ(log, "SnA");
  EXPECT_EQ(ExitCleanupHead(), nullptr);
  ExitCleanupNodeDestroy(nullptr);  // harmless
}

TEST_F(ExitCleanupTest, RunningAgainEndsEachNodeOnce) {
  std::string log;
  new RecordingNode('A', log);
  new RerunningNode(log);
  new RecordingNode('C', log);
  ExitCleanupRun();
  EXPECT_EQ(log, "CRA") << "the run from inside a clean-up leaves the rest to the outer one";
  ExitCleanupRun();
  EXPECT_EQ(log, "CRA") << "a second run finds nothing to do";
  new RecordingNode('D', log);
  ExitCleanupRun();
  EXPECT_EQ(log, "CRAD") << "nodes made after a run are ended by the next";
}
}  // namespace
