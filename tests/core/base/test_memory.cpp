#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "tests/support/allocation_sweep.h"

namespace {

TEST(Memory, BlocksAreCountedUntilFreed) {
  const int32_t start = RtLiveBlockCount();
  void* a = RtAlloc(0);  // a zero-byte request still gives a block to free
  void* b = RtCalloc(3, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::memcmp(b, "\0\0\0\0\0\0\0\0\0\0\0\0", 12), 0);
  EXPECT_EQ(RtLiveBlockCount(), start + 2);
  void* grown = RtRealloc(b, 4000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(RtLiveBlockCount(), start + 2) << "resizing keeps the count";
  void* fresh = RtRealloc(nullptr, 8);
  EXPECT_EQ(RtLiveBlockCount(), start + 3) << "a resize of null is a new block";
  char* copy = RtStrDup(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "");
  RtFree(copy);
  RtFree(fresh);
  RtFree(grown);
  RtFree(a);
  RtFree(nullptr);
  EXPECT_EQ(RtLiveBlockCount(), start);
}

TEST(Memory, InjectedFailures) {
  struct Row {
    int32_t nth;
    bool andLater;
    const char* pattern;  // outcome of five allocations in a row: '+' made, '-' failed
    const char* why;
  } rows[] = {
      {1, false, "-++++", "the next allocation fails, the rest go on"},
      {3, false, "++-++", "only the third fails"},
      {3, true, "++---", "the third and every later one fail"},
      {0, false, "+++++", "0 asks for no failure"},
      {-4, true, "+++++", "a negative count asks for none either"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const int32_t start = RtLiveBlockCount();
    RtAllocFailNth(row.nth, row.andLater);
    std::string got;
    void* blocks[5];
    for (void*& block : blocks) {
      block = RtAlloc(16);
      got += block ? '+' : '-';
    }
    EXPECT_EQ(RtAllocFailureHit(), std::strchr(row.pattern, '-') != nullptr);
    RtAllocFailNth(0);
    EXPECT_EQ(got, row.pattern);
    EXPECT_EQ(RtLiveBlockCount(), start + int32_t(std::count(got.begin(), got.end(), '+')))
        << "failed allocations are not counted";
    for (void* block : blocks) RtFree(block);
  }
}

TEST(Memory, FailuresLeaveTheCallersBlockAlone) {
  char* block = static_cast<char*>(RtAlloc(4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  RtAllocFailNth(1);
  EXPECT_EQ(RtRealloc(block, 1 << 20), nullptr);
  EXPECT_STREQ(block, "abc") << "a failed resize keeps the old block, still the caller's";
  EXPECT_EQ(RtCalloc(SIZE_MAX / 2, 4), nullptr) << "an overflowing count is refused";
  EXPECT_EQ(RtAllocArray<uint64_t>(SIZE_MAX / 4), nullptr);
  RtAllocFailNth(0);
  RtFree(block);
}

TEST(Memory, KeptBlocksLeaveTheCount) {
  const int32_t start = RtLiveBlockCount();
  void* cache = RtAlloc(32);
  RtBlockKeep(cache);
  EXPECT_EQ(RtLiveBlockCount(), start);
  void* grown = RtReallocKept(cache, 64);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(RtLiveBlockCount(), start);
  RtFreeKept(grown);
  EXPECT_EQ(RtLiveBlockCount(), start);
}

// A class of the library's heap: plain new gives null instead of throwing
// and runs no constructor; delete through the base gives the block back.
struct HeapBase {
  RT_HEAP_ALLOCATED
  virtual ~HeapBase() = default;
};
struct HeapDerived final : HeapBase {
  explicit HeapDerived(int* built) { ++*built; }
  char payload[100] = {};
};

TEST(Memory, HeapClassesGoThroughTheSeam) {
  const int32_t start = RtLiveBlockCount();
  int built = 0;
  HeapBase* object = new HeapDerived(&built);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(RtLiveBlockCount(), start + 1);
  delete object;
  EXPECT_EQ(RtLiveBlockCount(), start);
  {
    FailingAllocation fail(1, true);
    EXPECT_EQ(new HeapDerived(&built), nullptr);
    EXPECT_EQ(new (std::nothrow) HeapDerived(&built), nullptr);
  }
  EXPECT_EQ(built, 1) << "no constructor runs on memory that was not given";
}

}  // namespace
