// BlobReader: every read is checked against what remains, without 32-bit
// wrap-around, and a failed read moves nothing.
#include "core/base/blob.h"

#include <gtest/gtest.h>

namespace {
TEST(BlobReader, ReadsNumbersInBothOrders) {
  const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x08";
  BlobReader be(bytes, 8), le(bytes, 8);
  uint32_t a = 0, b = 0;
  uint16_t c = 0;
  ASSERT_TRUE(be.U32BE(&a) && be.U16BE(&c));
  EXPECT_EQ(a, 0x01020304u);
  EXPECT_EQ(c, 0x0506u);
  ASSERT_TRUE(le.U32LE(&b));
  EXPECT_EQ(b, 0x04030201u);
  uint64_t d = 0;
  BlobReader whole(bytes, 8);
  ASSERT_TRUE(whole.U64BE(&d));
  EXPECT_EQ(d, 0x0102030405060708ull);
  EXPECT_TRUE(whole.atEnd());
}

TEST(BlobReader, ReadsThatDoNotFitFailAndStayFailed) {
  const char bytes[] = "abcdef";
  struct {
    size_t skipFirst, count;
    bool ok;
    const char* why;
  } const cases[] = {
      {0, 6, true, "exactly what is there"},
      {2, 5, false, "one byte more than remains"},
      {6, 0, true, "an empty read at the end"},
      {1, 0xFFFFFFFFu, false, "a length near 2^32 must not wrap"},
      {1, SIZE_MAX, false, "the largest count"},
  };
  for (const auto& c : cases) {
    BlobReader in(bytes, 6);
    ASSERT_TRUE(in.Skip(c.skipFirst));
    std::string_view got = "untouched";
    EXPECT_EQ(in.Bytes(c.count, &got), c.ok) << c.why;
    EXPECT_EQ(in.failed(), !c.ok) << c.why;
    if (!c.ok) {
      EXPECT_EQ(got, "untouched") << c.why;
      EXPECT_EQ(in.offset(), c.skipFirst) << "a failed read moves nothing: " << c.why;
      uint8_t byte = 0;
      EXPECT_TRUE(in.U8(&byte) || in.atEnd());
      EXPECT_TRUE(in.failed()) << "failure is remembered: " << c.why;
    }
  }
  BlobReader empty(nullptr, 99);
  EXPECT_EQ(empty.size(), 0u) << "no data is no bytes, whatever the size says";
  EXPECT_FALSE(empty.Expect("a"));
}

TEST(BlobWriter, WritesWhatTheReaderReads) {
  BlobWriter out;
  out.U8(7);
  out.U16LE(0x1234);
  out.U32BE(0xDEADBEEF);
  out.U64LE(0x0102030405060708ull);
  out.Bytes("xyz");
  const std::string bytes = out.Take();
  ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 3);
  BlobReader in(bytes);
  uint8_t a = 0;
  uint16_t b = 0;
  uint32_t c = 0;
  uint64_t d = 0;
  std::string_view e;
  ASSERT_TRUE(in.U8(&a) && in.U16LE(&b) && in.U32BE(&c) && in.U64LE(&d) && in.Bytes(3, &e));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 0x1234);
  EXPECT_EQ(c, 0xDEADBEEFu);
  EXPECT_EQ(d, 0x0102030405060708ull);
  EXPECT_EQ(e, "xyz");
}
}  // namespace
