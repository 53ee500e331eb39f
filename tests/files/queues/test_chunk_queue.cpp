// The chunk queue against a std::deque model, its worked examples, the
// pool, and counts that must do nothing.
#include "files/queues/chunk_queue.h"

#include <deque>
#include <random>
#include <vector>

#include "tests/support/harness.h"

namespace {

// The queue starts zeroed and each test builds it with the chunk size it needs. Destruction must
// come before the base TearDown, so that the chunks are gone when the base finishes.
class ChunkQueueTest : public LeakCheckedTest {
 protected:
  void Make(int32_t chunkSize) { ChunkQueueConstruct(&q_, chunkSize); }
  void TearDown() override {
    ChunkQueueDestruct(&q_);
    LeakCheckedTest::TearDown();
  }
  // Filled counts of the chunks, oldest first.
  std::vector<int32_t> Chunks() const {
    // Filled counts include bytes already read, so their sum can exceed the total: after the
    // worked example's consume they are 4 and 2 while the total is 5.
    std::vector<int32_t> out;
    for (ChunkNode* c = q_.head; c; c = c->next) out.push_back(c->filled);
    return out;
  }
  ChunkQueue q_{};
};

// Size 1 makes each byte cross a chunk border, and 7 does not divide evenly into most counts. The
// first Destruct acts on a queue that was never constructed, so it must accept the zeroed state.
TEST_F(ChunkQueueTest, BehavesLikeADeque) {
  for (int32_t size : {1, 4, 7}) {
    ChunkQueueDestruct(&q_);
    Make(size);
    std::deque<uint8_t> model;
    // Seeding with the chunk size makes each run repeat the same steps, so a failure can be
    // reproduced.
    std::mt19937 random{uint32_t(size)};
    uint8_t next = 0;
    for (int step = 0; step < 3000; ++step) {
      // Two of the four values append, so the queue tends to grow over the run, while reads and
      // consumes still often ask for more than it holds.
      const int op = int(random() % 4);
      const int32_t n = int32_t(random() % 20);
      if (op == 0 || op == 1) {
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        // Running numbers make a lost, repeated or swapped byte show up in the comparison.
        for (uint8_t& b : bytes) b = next++;
        ChunkQueueAppend(&q_, bytes.data(), n);
        model.insert(model.end(), bytes.begin(), bytes.end());
      } else if (op == 2) {
        // The spare byte gives the guard value a place even when the read fills all n bytes or n
        // is zero.
        std::vector<uint8_t> out(size_t(n) + 1, 0xEE);
        const bool consume = random() % 2 != 0;
        const int32_t got = ChunkQueueRead(&q_, out.data(), n, consume);
        ASSERT_EQ(got, std::min<int32_t>(n, int32_t(model.size()))) << "size " << size;
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, model.begin()));
        ASSERT_EQ(out[size_t(got)], 0xEE) << "nothing written past the count";
        if (consume) model.erase(model.begin(), model.begin() + got);
      } else {
        ChunkQueueConsume(&q_, n);
        model.erase(model.begin(), model.begin() + std::min<size_t>(size_t(n), model.size()));
      }
      ASSERT_EQ(q_.total, int32_t(model.size()));
      ASSERT_EQ(q_.head == nullptr, q_.tail == nullptr);
      if (q_.head) {
        ASSERT_EQ(q_.head->previous, nullptr);
      }
      for (ChunkNode* c = q_.head; c; c = c->next) {
        ASSERT_TRUE(0 <= c->read && c->read <= c->filled && c->filled <= c->capacity);
        if (c != q_.tail) {
          ASSERT_EQ(c->filled, c->capacity) << "only the tail may be partly filled";
        }
        if (c != q_.head) {
          ASSERT_EQ(c->read, 0) << "only the head may be partly read";
        }
      }
    }
  }
}

TEST_F(ChunkQueueTest, WorkedExamples) {
  Make(4);
  const char ten[] = "0123456789";
  ChunkQueueAppend(&q_, ten, 10);
  EXPECT_EQ(Chunks(), (std::vector<int32_t>{4, 4, 2}));
  EXPECT_EQ(q_.total, 10);
  // Five bytes use up the first chunk of four and one byte of the second, which leaves the head's
  // read position at 1.
  ChunkQueueConsume(&q_, 5);
  EXPECT_EQ(Chunks(), (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(q_.head->read, 1);
  EXPECT_EQ(q_.pool.count, 1u) << "the first chunk was recycled";
  EXPECT_EQ(q_.total, 5);
  char out[100];
  EXPECT_EQ(ChunkQueueRead(&q_, out, 100, false), 5);
  EXPECT_EQ(std::string(out, 5), "56789");
  EXPECT_EQ(q_.total, 5) << "a peek leaves the bytes";
  int32_t available = 0;
  EXPECT_EQ(*ChunkReadPointer(q_.head, &available), '5');
  // The count covers only the unread bytes of this chunk, 4 - 1 = 3, not the 5 in the whole queue.
  EXPECT_EQ(available, 3);
}

TEST_F(ChunkQueueTest, PooledChunksAreReused) {
  Make(8);
  char bytes[64] = {};
  ChunkQueueAppend(&q_, bytes, 64);
  ChunkQueueClear(&q_);
  EXPECT_EQ(q_.total, 0);
  EXPECT_EQ(q_.head, nullptr);
  // The count is taken after the first fill and clear have stocked the pool with eight chunks, 64
  // / 8, which is as many as each round needs.
  const uint32_t made = ChunkBuffersMade();
  for (int round = 0; round < 10; ++round) {
    ChunkQueueAppend(&q_, bytes, 64);
    ChunkQueueConsume(&q_, 64);
  }
  EXPECT_EQ(ChunkBuffersMade(), made) << "steady use allocates no buffer";
}

TEST_F(ChunkQueueTest, CountsOfZeroOrBelowDoNothing) {
  Make(4);
  ChunkQueueAppend(&q_, "abcdef", 6);
  char out[8] = {};
  ChunkQueueAppend(&q_, "x", -1);
  ChunkQueueConsume(&q_, -3);
  EXPECT_EQ(ChunkQueueRead(&q_, out, -2, true), 0);
  EXPECT_EQ(q_.total, 6);
  EXPECT_EQ(q_.head->read, 0);
  EXPECT_EQ(ChunkQueueRead(&q_, out, 8, true), 6);
  EXPECT_EQ(std::string(out, 6), "abcdef");

  // Rebuilding gives a queue without chunks, which the zero-length append from a null source needs
  // to show its effect.
  ChunkQueueDestruct(&q_);
  Make(4);
  ChunkQueueAppend(&q_, nullptr, 0);
  ASSERT_NE(q_.head, nullptr) << "appending nothing still makes the first chunk";
  EXPECT_EQ(q_.total, 0);
  // One check is announced for the null count pointer below; the call must still return the
  // chunk's read position.
  ExpectChecks(1);
  EXPECT_NE(ChunkReadPointer(q_.head, nullptr), nullptr);
}

}  // namespace
