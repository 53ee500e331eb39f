// The read-ahead, write-behind stream against the same operations on a
// plain memory stream, and its native handle left where the caller is.
#include "files/streams/buffered_stream.h"

#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/streams/file_streams.h"
#include "files/streams/memory_stream.h"
#include "files/streams/typed_stream_values.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Runs a BufferedStream and a plain MemoryStream through the same calls and requires equal
// results, positions and contents. Other tests look beneath the buffer, at the file or the inner
// stream, to see when held-back bytes are written out. The buffered stream owns the stream it is
// given, so a test keeps just a raw pointer to it and must not use that once the buffered stream
// is gone.
class BufferedStreamTest : public LeakCheckedTest {};

std::string Contents(MemoryStream* s) {
  return std::string(reinterpret_cast<const char*>(s->data()), size_t(s->Length()));
}

TEST_F(BufferedStreamTest, BehavesLikeTheStreamItBuffers) {
  // The fixed seed makes each run take the same steps, so a reported step number can be reached
  // again.
  std::mt19937 random(7);
  auto* inner = new MemoryStream;
  BufferedStream buffered(inner);
  MemoryStream model;
  std::vector<uint8_t> bytes(3 * kBufferedStreamBlock);
  for (uint8_t& b : bytes) b = uint8_t(random());
  for (int step = 0; step < 4000; ++step) {
    // Sizes around the block size exercise the direct paths too.
    const uint32_t n = random() % 8 == 0 ? kBufferedStreamBlock - 3 + random() % 6 : random() % 300;
    switch (random() % 6) {
      case 0:
      case 1: {
        const uint32_t at = random() % uint32_t(bytes.size() - n);
        ASSERT_EQ(buffered.Write(bytes.data() + at, n), model.Write(bytes.data() + at, n));
        break;
      }
      case 2:
      case 3: {
        // The vectors have one byte more than is asked for and start out as 0xEE, so comparing
        // them whole also catches a read that touches bytes beyond its result.
        std::vector<uint8_t> a(n + 1, 0xEE), b(n + 1, 0xEE);
        uint32_t gotA = 7, gotB = 7;
        ASSERT_EQ(buffered.Read(a.data(), n, &gotA), model.Read(b.data(), n, &gotB)) << step;
        ASSERT_EQ(gotA, gotB) << step;
        ASSERT_EQ(a, b) << step;
        break;
      }
      case 4: {
        // Targets reach up to 9 past the end, so the two must also agree on seeks beyond it. The
        // added 10 keeps the divisor above zero while the model is empty.
        const int64_t to = int64_t(random() % uint32_t(model.Length() + 10));
        ASSERT_EQ(buffered.Seek(to), model.Seek(to));
        break;
      }
      default:
        // About one step in 120 changes the length, to anything from 0 to 99 past the present end,
        // so the stream both shrinks and grows.
        if (random() % 20 == 0) {
          const int64_t length = int64_t(random() % uint32_t(model.Length() + 100));
          ASSERT_EQ(buffered.SetLength(length), model.SetLength(length));
        }
        ASSERT_EQ(buffered.Length(), model.Length()) << step;
        break;
    }
    // Compared after each step, so that a difference is reported where it begins and not at the
    // end of the run.
    ASSERT_EQ(buffered.Position(), model.Position()) << step;
    ASSERT_EQ(buffered.AtEnd(), model.AtEnd()) << step;
  }
  // The latest writes may still be held back, and the contents of inner would lack them without
  // this.
  ASSERT_TRUE(buffered.Flush());
  EXPECT_EQ(Contents(inner), Contents(&model));
}

// The typed readers take a value straight from the block when it lies
// there: values before, across and after the block's end read as they do
// from the plain stream, in both byte orders, and one cut short by the end
// of the stream is no value.
TEST_F(BufferedStreamTest, TypedValuesAcrossTheBlockEnd) {
  std::string values;
  // These 20 bytes make one Int32 and two doubles. They all differ, even where the product passes
  // 255 and is cut to a byte (0x110 becomes 0x10), so a shifted or swapped byte shows.
  for (int i = 0; i < 20; ++i) values += char(0x11 * (i + 1));
  for (bool bigEndian : {false, true}) {
    // At 4 the Int32 ends exactly with the block, and at 12 the first double does. The other
    // distances split a value: 3 cuts the Int32, 8 halves the first double, and 13 leaves one byte
    // of the second double inside.
    for (uint32_t beforeEnd : {1u, 3u, 4u, 5u, 8u, 11u, 12u, 13u}) {
      const std::string bytes = std::string(kBufferedStreamBlock - beforeEnd, 'f') + values + "\x01\x02";
      auto* inner = new MemoryStream;
      MemoryStream model;
      for (MemoryStream* m : {inner, &model}) {
        m->Write(bytes.data(), uint32_t(bytes.size()));
        m->Seek(0);
      }
      BufferedStream buffered(inner);
      if (bigEndian) {
        buffered.SetBigEndian();
        model.SetBigEndian();
      }
      buffered.swapDoubles = model.swapDoubles = 1;
      std::vector<uint8_t> skip(kBufferedStreamBlock - beforeEnd);
      uint32_t got = 0;
      ASSERT_TRUE(buffered.Read(skip.data(), uint32_t(skip.size()), &got));
      ASSERT_TRUE(model.Read(skip.data(), uint32_t(skip.size()), &got));
      const std::string where = std::to_string(beforeEnd) + (bigEndian ? " big" : " little");
      int32_t a = 0, b = 0;
      double x = 0, y = 0;
      ASSERT_TRUE(StreamReadInt32(&buffered, &a)) << where;
      ASSERT_TRUE(StreamReadInt32(&model, &b));
      EXPECT_EQ(a, b) << where;
      ASSERT_TRUE(StreamReadDouble(&buffered, &x)) << where;
      ASSERT_TRUE(StreamReadDouble(&model, &y));
      // Compared as bytes because an arbitrary pattern could be a NaN, which is not equal even to
      // itself.
      EXPECT_EQ(std::memcmp(&x, &y, 8), 0) << where;
      ASSERT_TRUE(StreamReadDouble(&buffered, &x)) << where;
      ASSERT_TRUE(StreamReadDouble(&model, &y));
      EXPECT_EQ(std::memcmp(&x, &y, 8), 0) << where;
      a = 7;
      EXPECT_FALSE(StreamReadInt32(&buffered, &a)) << where << ": 2 bytes left";
      // A failed read must leave the caller's variable alone, although it uses up the bytes that
      // were left.
      EXPECT_EQ(a, 7) << where;
      EXPECT_TRUE(buffered.AtEnd()) << where << ": the 2 bytes were consumed";
    }
  }
}

TEST_F(BufferedStreamTest, NativeHandleIsWhereTheCallerIs) {
  TempTree tree;
  tree.File(L"f.bin", std::string(5000, 'r'));
  Str path(NewUtf8(tree.PathUTF8(L"f.bin")));
  BufferedStream s(HandleStreamOpen(path.get(), StreamAccess::Read | StreamAccess::Write, nullptr));
  char buffer[10];
  uint32_t got = 0;
  ASSERT_TRUE(s.Read(buffer, 10, &got));
  void* handle = reinterpret_cast<void*>(s.NativeHandle(NativeHandleKind::Win32Handle));
  // The buffer has read further into the file than 10. Asking for the handle moves the file
  // pointer back, so that a caller who reads through the handle goes on from the right byte.
  EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_CURRENT), 10u) << "read-ahead given back";
  ASSERT_TRUE(s.Write("WW", 2));
  EXPECT_EQ(TempTree::Read(tree.Path(L"f.bin")).substr(10, 2), "rr") << "held back";
  // Called for its effect alone: pending bytes are written before the handle is given out, which
  // puts WW at offsets 10 and 11. After more writes the handle has to be asked for again, or the
  // file may lag behind.
  s.NativeHandle(NativeHandleKind::Win32Handle);
  EXPECT_EQ(TempTree::Read(tree.Path(L"f.bin")).substr(8, 6), "rrWWrr") << "written out first";
  EXPECT_EQ(s.Position(), 12);
}

TEST_F(BufferedStreamTest, PendingBytesAreWrittenAtShutdown) {
  auto* inner = new MemoryStream;
  auto* buffered = new BufferedStream(inner);
  ASSERT_TRUE(buffered->Write("kept", 4));
  EXPECT_EQ(inner->Length(), 0) << "held back";
  // Runs the exit list by hand. The stream has a node on that list, so its bytes are written
  // although it is never deleted first.
  ExitCleanupRun();
  EXPECT_EQ(Contents(inner), "kept");
  EXPECT_EQ(ExitCleanupHead(), nullptr);
  // The stream still takes writes after the cleanup but is no longer on the list, so the delete
  // below has to cope with a missing node.
  ASSERT_TRUE(buffered->Write("!", 1));
  delete buffered;  // the node is gone already: nothing is ended twice
  // This one goes before any cleanup and has to unlink its own node, or the list would be left
  // pointing at freed memory.
  auto* second = new BufferedStream(new MemoryStream);
  EXPECT_NE(ExitCleanupHead(), nullptr);
  delete second;
  EXPECT_EQ(ExitCleanupHead(), nullptr) << "a stream that goes first takes its node with it";
}

}  // namespace
