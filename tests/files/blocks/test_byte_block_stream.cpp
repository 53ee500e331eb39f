// The stream over a memory block: growth steps, the cut at Close, seeks,
// lengths, wrapped addresses, and a block shrunk under an open stream.
#include "files/blocks/byte_block_stream.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

// Drives ByteBlockStream over reference-counted ByteBlocks and checks both sides: what the calls
// return, and what size, bytes and reference count the block is left with. The stream keeps spare
// room in the block while it is open, so block->size may exceed what was written until Close or
// the destructor cuts it. Two tests resize the block behind the stream's back, and one wraps a
// plain address that has no known size.
class ByteBlockStreamTest : public LeakCheckedTest {};

ByteBlock* Zeroed(int32_t size) { return ByteBlockNewZeroed(size); }

TEST_F(ByteBlockStreamTest, WritesGrowTheBlockInStepsAndCloseCutsIt) {
  // The rows fit a step equal to the current size, held between 32 bytes and 1 MiB: size 40 grows
  // by 40 to 80, while size 0 grows by 32. Where 0 + 32 cannot hold 100 bytes, the count is added
  // as well, giving 132.
  struct Row {
    int32_t initial;
    int32_t seek;
    uint32_t write;
    int32_t grown;
    int32_t closed;
    const char* why;
  } rows[] = {
      {0, 0, 10, 32, 10, "the smallest step is 32"},
      {0, 0, 100, 132, 100, "a short step adds the count too"},
      {2 << 20, 2 << 20, 1, (2 << 20) + (1 << 20), (2 << 20) + 1, "the largest step is 1 MiB"},
      {40, 30, 10, 80, 40, "a write ending exactly at the size grows too"},
      {40, 0, 10, 40, 40, "a write inside leaves the size"},
  };
  for (const Row& r : rows) {
    ByteBlock* block = Zeroed(r.initial);
    {
      ByteBlockStream s(block);
      ASSERT_TRUE(s.Seek(r.seek));
      std::vector<uint8_t> bytes(r.write, 0x5A);
      ASSERT_TRUE(s.Write(bytes.data(), r.write)) << r.why;
      EXPECT_EQ(block->size, r.grown) << r.why;
      EXPECT_TRUE(s.Close());
      EXPECT_EQ(block->size, r.closed) << r.why;
      // Close must cut behind the last written byte and not before it: with seek 30 and write 10
      // that byte is at index 39 of the 40 left.
      EXPECT_EQ(block->data[r.seek + int32_t(r.write) - 1], 0x5A) << r.why;
      uint32_t got = 0;
      uint8_t b;
      EXPECT_FALSE(s.Read(&b, 1, &got)) << "closed";
      EXPECT_FALSE(s.Write(&b, 1)) << "closed";
      EXPECT_TRUE(s.AtEnd());
    }
    EXPECT_EQ(block->header.count, 1) << "the stream let go of its reference";
    ObjectRelease(&block->header);
  }
}

TEST_F(ByteBlockStreamTest, DestructionFinishesLikeClose) {
  ByteBlock* block = Zeroed(0);
  {
    ByteBlockStream s(block);
    // The write leaves spare room in the block, so the size of 3 below can come only from the
    // destructor's cut.
    s.Write("abc", 3);
  }
  EXPECT_EQ(block->size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block->data), 3), "abc");
  ObjectRelease(&block->header);
}

TEST_F(ByteBlockStreamTest, SeeksReadsAndLengths) {
  ByteBlock* block = Zeroed(8);
  std::memcpy(block->data, "01234567", 8);
  ByteBlockStream s(block);
  ObjectRelease(&block->header);  // the stream's reference keeps it
  EXPECT_EQ(s.Length(), 8);
  EXPECT_TRUE(s.Seek(100));
  EXPECT_EQ(s.Position(), 8) << "a seek beyond the size lands at the size";
  char buffer[8];
  // Starts at 1 so that the check for 0 proves the failed read wrote the count.
  uint32_t got = 1;
  EXPECT_FALSE(s.Read(buffer, 1, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(s.Seek(-1));
  EXPECT_TRUE(s.Seek(6));
  // Asks for 8 bytes at position 6 of 8: a short read succeeds and reports the 2 bytes it got.
  ASSERT_TRUE(s.Read(buffer, 8, &got));
  EXPECT_EQ(std::string(buffer, got), "67");
  EXPECT_TRUE(s.AtEnd());
  EXPECT_TRUE(s.SetLength(3));
  EXPECT_EQ(block->size, 3);
  EXPECT_FALSE(s.SetLength(-1));
  // 2147483648 is one more than an int32_t size can hold; the length check after it shows that a
  // refused call changes nothing.
  EXPECT_FALSE(s.SetLength(int64_t(1) << 31));
  EXPECT_EQ(s.Length(), 3);
}

TEST_F(ByteBlockStreamTest, AShrunkBlockIsNeverReadPast) {
  ByteBlock* block = Zeroed(4096);
  ByteBlockStream s(block);
  // Shrinks the block directly, so a size remembered from the opening, 4096, would read past the
  // 16 bytes left.
  ByteBlockResize(block, 16);
  std::vector<char> buffer(4096, '?');
  uint32_t got = 0;
  ASSERT_TRUE(s.Read(buffer.data(), 4096, &got));
  EXPECT_EQ(got, 16u) << "capped at the block's current size";
  EXPECT_FALSE(s.Read(buffer.data(), 1, &got));
  s.Close();
  ObjectRelease(&block->header);

  // A write at a position far beyond the shrunk size grows the block to
  // reach it, not just by one step.
  block = Zeroed(4096);
  ByteBlockStream w(block);
  ASSERT_TRUE(w.Seek(4000));
  // The position stays at 4000 while the size drops to 16. One step from there would end far below
  // the 4004 bytes the write needs.
  ByteBlockResize(block, 16);
  ASSERT_TRUE(w.Write("tail", 4));
  EXPECT_GE(block->size, 4004);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block->data) + 4000, 4), "tail");
  w.Close();
  ObjectRelease(&block->header);
}

TEST_F(ByteBlockStreamTest, AWrappedAddressKeepsWhatWasWritten) {
  char memory[16] = {};
  ByteBlock* block = ByteBlockWrapPointer(memory);
  {
    ByteBlockStream s(block);
    // The unknown size is reported as the largest uint32_t value, which must arrive as a positive
    // 64-bit length and not as -1.
    EXPECT_EQ(s.Length(), int64_t(4294967295u));
    EXPECT_FALSE(s.AtEnd());
    ASSERT_TRUE(s.Write("hello", 5));
    s.Seek(1);
    char buffer[4];
    uint32_t got = 0;
    ASSERT_TRUE(s.Read(buffer, 4, &got));
    EXPECT_EQ(std::string(buffer, got), "ello");
  }
  EXPECT_EQ(std::string(memory, 5), "hello");
  EXPECT_EQ(block->bounded, 0) << "Close leaves the wrapped address in the block";
  EXPECT_EQ(block->data, reinterpret_cast<uint8_t*>(memory));
  ObjectRelease(&block->header);
}

TEST_F(ByteBlockStreamTest, NoBlockMeansAClosedStream) {
  ByteBlockStream s(nullptr);
  uint8_t b = 0;
  uint32_t got = 0;
  EXPECT_FALSE(s.Read(&b, 1, &got));
  EXPECT_FALSE(s.Write(&b, 1));
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.Length(), 0);
}

}  // namespace
