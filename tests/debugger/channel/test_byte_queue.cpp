// The channel's byte queue: bytes leave in the order they came across
// growth and the moves that reuse consumed room, room once reserved stays,
// and a growth that finds no memory changes nothing.
#include <string>
#include <vector>

#include "debugger/channel/byte_queue.h"
#include "tests/support/allocation_sweep.h"

namespace {

std::string Contents(const ByteQueue& q) { return std::string(q.data(), q.size()); }

class ByteQueueTest : public LeakCheckedTest {};

TEST_F(ByteQueueTest, BytesLeaveInOrderAcrossGrowthAndMoves) {
  struct Step {
    size_t append;   // bytes appended (the next letters of a running pattern)
    size_t consume;  // then dropped from the front
  };
  struct Row {
    const char* why;
    std::vector<Step> steps;
  } rows[] = {
      {"within the first block", {{10, 3}, {20, 0}}},
      {"growing past the first block keeps every byte", {{4000, 0}, {200, 100}, {9000, 50}}},
      {"consumed room at the front is reused by a move", {{4000, 3000}, {3000, 0}}},
      {"more live than consumed: it grows instead", {{4000, 100}, {200, 0}}},
      {"emptied, the queue starts again at the front", {{4096, 4096}, {4096, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ByteQueue q;
    std::string expected;
    char next = 'a';
    for (const Step& step : row.steps) {
      std::string bytes;
      for (size_t i = 0; i < step.append; ++i) {
        bytes += next;
        next = next == 'z' ? 'a' : char(next + 1);
      }
      ASSERT_TRUE(q.Append(bytes.data(), bytes.size()));
      expected += bytes;
      q.Consume(step.consume);
      expected.erase(0, step.consume);
      ASSERT_EQ(Contents(q), expected);
    }
  }
}

TEST_F(ByteQueueTest, ReservedRoomSurvivesConsumingAndAFailedGrowthChangesNothing) {
  ByteQueue q;
  ASSERT_TRUE(q.Append("0123456789", 10));
  ASSERT_TRUE(q.Reserve(6000, 8192));
  char* tail = q.Tail();
  q.Consume(4);
  EXPECT_EQ(q.Tail(), tail) << "consuming part leaves the reserved room where it was";
  q.Consume(6);
  EXPECT_TRUE(q.Reserve(6000)) << "emptied, the room is still there";
  {
    FailingAllocation fail(1);
    EXPECT_TRUE(q.Reserve(6000)) << "no allocation needed";
  }
  ASSERT_TRUE(q.Append("abc", 3));
  {
    FailingAllocation fail(1);
    EXPECT_FALSE(q.Append(std::string(70000, 'x').data(), 70000));
    EXPECT_TRUE(fail.Stop());
  }
  EXPECT_EQ(Contents(q), "abc") << "a failed growth keeps the queue as it was";
  const std::string big(70000, 'y');
  EXPECT_TRUE(q.Append(big.data(), big.size()));
  EXPECT_EQ(Contents(q), "abc" + big);
  q.Free();
  EXPECT_TRUE(q.empty());
}

}  // namespace
