// Compact integers: the byte coding, decoding of truncated input, and the
// stream reader and writer.
#include "files/streams/compact_integer.h"

#include <string>
#include <vector>

#include "files/streams/byte_stream.h"
#include "files/streams/typed_stream_values.h"
#include "tests/support/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CompactIntTest : public LeakCheckedTest {};

TEST_F(CompactIntTest, Coding) {
  struct Row {
    int32_t value;
    Bytes bytes;
    const char* why;
  } const rows[] = {
      {0, {0x00}, "zero"},
      {63, {0x3F}, "the largest one-byte magnitude"},
      {64, {0x80, 0x01}, "bit 6 moves to the second byte"},
      {-1, {0x41}, "sign bit and magnitude 1"},
      {-64, {0xC0, 0x01}, "negative two-byte"},
      {8191, {0xBF, 0x7F}, "the largest two-byte magnitude"},
      {INT32_MAX, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}, "five bytes"},
      {INT32_MIN, {0x80, 0x80, 0x80, 0x80, 0x10}, "the smallest: magnitude 2^31, sign clear"},
  };
  for (const Row& row : rows) {
    uint8_t out[kCompactIntMaxBytes] = {};
    const int n = CompactIntEncode(row.value, out);
    EXPECT_EQ(Bytes(out, out + n), row.bytes) << row.why;
    int32_t back = 0;
    size_t used = 0;
    ASSERT_TRUE(CompactIntDecode(row.bytes.data(), row.bytes.size(), &back, &used))
        << row.why;
    EXPECT_EQ(back, row.value) << row.why;
    EXPECT_EQ(used, row.bytes.size()) << row.why;
    // Every proper prefix ends inside the coding.
    for (size_t cut = 0; cut < row.bytes.size(); ++cut)
      EXPECT_FALSE(CompactIntDecode(row.bytes.data(), cut, &back, &used))
          << row.why << ", cut at " << cut;
  }
  // Magnitude 2^31 reads as the smallest integer whatever its sign bit.
  const Bytes negativeMin = {0xC0, 0x80, 0x80, 0x80, 0x10};
  int32_t v = 0;
  ASSERT_TRUE(CompactIntDecode(negativeMin.data(), 5, &v, nullptr));
  EXPECT_EQ(v, INT32_MIN);
  // Groups past bit 31 are dropped, not folded in.
  const Bytes long6 = {0x81, 0x80, 0x80, 0x80, 0x80, 0x7F};
  ASSERT_TRUE(CompactIntDecode(long6.data(), 6, &v, nullptr));
  EXPECT_EQ(v, 1);
}

TEST_F(CompactIntTest, StreamReadAndWrite) {
  ByteStream* stream = CrtStreamTemporary();
  ASSERT_NE(stream, nullptr);
  const int32_t values[] = {0, -1, 1000000, INT32_MIN, INT32_MAX, -8191};
  for (int32_t v : values) EXPECT_TRUE(StreamWriteCompactInt(stream, v));
  EXPECT_EQ(stream->Length(), 1 + 1 + 3 + 5 + 5 + 2);  // 1000000 has 20 bits: three bytes
  ASSERT_TRUE(stream->Seek(0));
  for (int32_t v : values) {
    int32_t got = 12345;
    EXPECT_TRUE(StreamReadCompactInt(stream, &got));
    EXPECT_EQ(got, v);
  }
  int32_t untouched = 77;
  EXPECT_FALSE(StreamReadCompactInt(stream, &untouched)) << "at the end";
  EXPECT_EQ(untouched, 77);
  // A coding cut by the end of the stream.
  ASSERT_TRUE(stream->Seek(0));
  ASSERT_TRUE(stream->SetLength(3));  // 0, -1, then the first byte of 1000000
  int32_t got = 0;
  EXPECT_TRUE(StreamReadCompactInt(stream, &got));
  EXPECT_TRUE(StreamReadCompactInt(stream, &got));
  got = 55;
  EXPECT_FALSE(StreamReadCompactInt(stream, &got));
  EXPECT_EQ(got, 55);
  EXPECT_FALSE(StreamReadCompactInt(nullptr, &got));
  EXPECT_FALSE(StreamWriteCompactInt(nullptr, 1));
  delete stream;
}

}  // namespace
