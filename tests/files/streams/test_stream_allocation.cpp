// Lack of memory in the file streams: a stream that cannot be made is null
// (nothing opened is left behind), one that was made writes and reads back
// every byte, and the file is usable by the next stream.
#include <string>

#include "files/streams/byte_stream.h"
#include "tests/files/temp_tree.h"
#include "tests/support/allocation_sweep.h"

namespace {

class StreamSweep : public AllocationSweepTest {
 protected:
  TempTree tree_;
};

TEST_F(StreamSweep, AStreamIsMadeWholeOrNotAtAll) {
  const std::string path = tree_.PathUTF8(L"data.bin");
  const std::string bytes(5000, 'x');
  Sweep("create, write, reopen and read a file", [&](int32_t n) {
    Str name(path, Encoding::UTF8);
    {
      FailingAllocation fail(n);
      int32_t error = 0;
      ByteStream* stream = HandleStreamCreate(name.get(), &error);
      if (stream) {
        EXPECT_TRUE(stream->Write(bytes.data(), uint32_t(bytes.size())));
        ByteStreamDestroy(stream);
      }
    }
    // Whatever happened, the file can be made and read again.
    int32_t error = 0;
    ByteStream* writer = HandleStreamCreate(name.get(), &error);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_TRUE(writer->Write(bytes.data(), uint32_t(bytes.size())));
    ByteStreamDestroy(writer);
    ByteStream* reader = HandleStreamOpen(name.get(), StreamAccess::Read, &error);
    ASSERT_NE(reader, nullptr) << error;
    std::string back(bytes.size(), '\0');
    uint32_t got = 0;
    EXPECT_TRUE(reader->Read(back.data(), uint32_t(back.size()), &got));
    EXPECT_EQ(got, bytes.size());
    EXPECT_EQ(back, bytes);
    ByteStreamDestroy(reader);
  });
}

}  // namespace
