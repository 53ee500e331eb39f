// Compact integers, typed values in both byte orders, and the two streams
// whose bytes live in memory.
#include "files/streams/memory_stream.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/streams/compact_integer.h"
#include "files/streams/typed_stream_values.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Checks the codings of integers, doubles and text lines as bytes in memory, and then the memory
// streams that carry them. Most tests write a value, look at the raw bytes, seek back to 0 and
// read it again, since a round trip alone would not notice a wrong format that both directions
// share. Expected bytes are written as hex text. Variables start with odd values such as 777 so
// that a failed read that touches its output is seen.
std::string Bytes(const MemoryStream& s) {
  // The length is passed explicitly because the data may hold zero bytes. The cast is needed to
  // call Length on a const stream.
  return std::string(reinterpret_cast<const char*>(s.data()), size_t(const_cast<MemoryStream&>(s).Length()));
}

// Returns a stream holding the bytes, with the position back at 0 ready for reading. The caller
// owns it.
MemoryStream* Filled(const std::string& bytes) {
  auto* s = new MemoryStream;
  s->Write(bytes.data(), uint32_t(bytes.size()));
  s->Seek(0);
  return s;
}

class MemoryStreamTest : public LeakCheckedTest {};

struct CompactCase {
  int32_t value;
  const char* bytes;
};
// Every worked example of the format, read and written.
const CompactCase kCompactCases[] = {
    {0, "00"},
    {1, "01"},
    {-1, "41"},
    {63, "3F"},
    {-63, "7F"},
    {64, "80 01"},
    {-64, "C0 01"},
    {100, "A4 01"},
    {1536, "80 18"},
    {-1536, "C0 18"},
    {8191, "BF 7F"},
    {8192, "80 80 01"},
    {134217727, "BF FF FF 7F"},
    {134217728, "80 80 80 80 01"},
    {2147483647, "BF FF FF FF 0F"},
    {-2147483647, "FF FF FF FF 0F"},
    {INT32_MIN, "80 80 80 80 10"},
};

TEST_F(MemoryStreamTest, CompactIntegersMatchTheWorkedExamplesBothWays) {
  for (const CompactCase& c : kCompactCases) {
    MemoryStream s;
    ASSERT_TRUE(StreamWriteCompactInt(&s, c.value));
    // As an example, 100 is 1 * 64 + 36. The low six bits, 0x24, go first with the continuation
    // bit 0x80, giving A4, and the remaining 1 follows as 01. A negative value also sets 0x40 in
    // the first byte, so -1536 starts with C0 where 1536 starts with 80.
    EXPECT_EQ(Hex(Bytes(s)), c.bytes) << c.value;
    s.Seek(0);
    int32_t back = 12345;
    ASSERT_TRUE(StreamReadCompactInt(&s, &back)) << c.value;
    EXPECT_EQ(back, c.value);
    // Being at the end shows that the reader took exactly the bytes the writer produced.
    EXPECT_TRUE(s.AtEnd());
  }
}

TEST_F(MemoryStreamTest, CompactIntegerDecodingOfOddForms) {
  struct Row {
    // The rows give lengths explicitly, so the bytes do not depend on a terminator.
    std::string bytes;
    bool ok;
    int32_t value;
    const char* why;
  } rows[] = {
      {std::string("\xC0\x80\x80\x80\x10", 5), true, INT32_MIN, "magnitude 2^31 ignores the sign bit"},
      {std::string("\x40", 1), true, 0, "negative zero"},
      {std::string("\x80", 1), false, 0, "continuation at the end of the stream"},
      {std::string("\xBF\xFF\xFF", 3), false, 0, "truncated inside the run"},
      {std::string(""), false, 0, "empty stream"},
      // Groups past bit 31 are dropped, never wrapped into the low bits.
      {std::string("\x81\x80\x80\x80\xE0\x7F", 6), true, 1, "over-long run"},
      {std::string("\xBF\xFF\xFF\xFF\x1F", 5), true, int32_t(0xFFFFFFFFu), "magnitude above 2^31 wraps"},
  };
  // In the last row the first four bytes give 27 set bits, 0x07FFFFFF, and 0x1F shifted by 27 adds
  // 0xF8000000. The magnitude is then 0xFFFFFFFF, which reads as -1 in 32 bits.
  for (const Row& r : rows) {
    std::unique_ptr<MemoryStream> s(Filled(r.bytes));
    int32_t value = 777;
    EXPECT_EQ(bool(StreamReadCompactInt(s.get(), &value)), r.ok) << r.why;
    EXPECT_EQ(value, r.ok ? r.value : 777) << r.why << ": a failed read leaves the value alone";
    int32_t pure = 777;
    size_t used = 0;
    // The same bytes go to the decoder that works on a plain buffer, which must agree with the
    // stream reader on what is accepted.
    EXPECT_EQ(CompactIntDecode(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size(),
                               &pure, &used),
              r.ok)
        << r.why;
    if (r.ok) {
      EXPECT_EQ(used, r.bytes.size()) << r.why;
    }
  }
}

TEST_F(MemoryStreamTest, EveryCompactIntegerRoundTripsAcrossTheRange) {
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 random(22);
  std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, -1, 0, 1};
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t p = 1u << bit;
    // The values around each power of two and their negatives cover the points where the coding
    // gains a byte. The arithmetic is unsigned, so it wraps without overflow: at bit 31, p - 1 is
    // INT32_MAX and 0 - p is INT32_MIN.
    for (uint32_t v : {p - 1, p, p + 1, 0u - p, 0u - p - 1}) values.push_back(int32_t(v));
  }
  for (int i = 0; i < 20000; ++i) values.push_back(int32_t(random()));
  for (int32_t v : values) {
    uint8_t bytes[kCompactIntMaxBytes];
    const int n = CompactIntEncode(v, bytes);
    int32_t back = 0;
    size_t used = 0;
    ASSERT_TRUE(CompactIntDecode(bytes, size_t(n), &back, &used)) << v;
    ASSERT_EQ(back, v);
    ASSERT_EQ(used, size_t(n));
    // The fewest bytes: 6 bits, then 7 per byte.
    const uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    // The limits are 6, 13, 20 and 27 bits: 8191 still fits in two bytes and 8192 needs three. The
    // magnitude is computed unsigned, so INT32_MIN gives 2^31 and five bytes.
    const int expected = m < (1u << 6) ? 1 : m < (1u << 13) ? 2 : m < (1u << 20) ? 3 : m < (1u << 27) ? 4 : 5;
    ASSERT_EQ(n, expected) << v;
  }
}

TEST_F(MemoryStreamTest, TypedValuesFollowTheSwapFlags) {
  struct Row {
    int32_t swap;
    uint8_t swapDoubles;
    const char* int32Bytes;
    const char* doubleBytes;
  } rows[] = {
      {0, 0, "04 03 02 01", "00 00 00 00 00 00 F0 3F"},
      {0, 1, "04 03 02 01", "00 00 00 00 00 00 F0 3F"},
      // Doubles stay in host order unless both flags are set.
      {1, 0, "01 02 03 04", "00 00 00 00 00 00 F0 3F"},
      {1, 1, "01 02 03 04", "3F F0 00 00 00 00 00 00"},
  };
  for (const Row& r : rows) {
    MemoryStream s;
    s.swap = r.swap;
    s.swapDoubles = r.swapDoubles;
    ASSERT_TRUE(StreamWriteInt32(&s, 0x01020304));
    ASSERT_TRUE(StreamWriteDouble(&s, 1.0));
    const std::string all = Bytes(s);
    // The four integer bytes come first and the eight of the double follow. Reading back with the
    // same flags would succeed in either order, so these two checks are what pin the byte order.
    EXPECT_EQ(Hex(all.substr(0, 4)), r.int32Bytes) << r.swap << r.swapDoubles;
    EXPECT_EQ(Hex(all.substr(4)), r.doubleBytes) << r.swap << r.swapDoubles;
    s.Seek(0);
    int32_t i = 0;
    double d = 0;
    EXPECT_TRUE(StreamReadInt32(&s, &i));
    EXPECT_TRUE(StreamReadDouble(&s, &d));
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(d, 1.0);
    int32_t untouched = 5;
    // The twelve bytes are used up, so one more read must fail and leave its output alone.
    EXPECT_FALSE(StreamReadInt32(&s, &untouched));
    EXPECT_EQ(untouched, 5);
  }
}

TEST_F(MemoryStreamTest, ShortTypedReadsFailWithoutWriting) {
  // Three bytes are one short of an integer, and the seven below are one short of a double.
  std::unique_ptr<MemoryStream> s(Filled("abc"));
  int32_t value = 9;
  EXPECT_FALSE(StreamReadInt32(s.get(), &value));
  EXPECT_EQ(value, 9);
  std::unique_ptr<MemoryStream> t(Filled("1234567"));
  double d = 2.5;
  EXPECT_FALSE(StreamReadDouble(t.get(), &d));
  EXPECT_EQ(d, 2.5);
}

TEST_F(MemoryStreamTest, WriteLineAppendsOneLineEndAndConsumesTheText) {
  MemoryStream s;
  // The call takes over the reference, so the new string is not released here. A null text writes
  // just the line end.
  EXPECT_TRUE(StreamWriteLine(&s, NewAscii("first")));
  EXPECT_TRUE(StreamWriteLine(&s, nullptr));
  EXPECT_TRUE(StreamWriteLine(&s, NewBytes(std::string(1000, 'x'), Encoding::ASCII)));
  EXPECT_EQ(Bytes(s), "first\r\n\r\n" + std::string(1000, 'x') + "\r\n");
  // A line that cannot be written is still consumed (the fixture sees leaks).
  StringReadStream refusing(nullptr);
  EXPECT_FALSE(StreamWriteLine(&refusing, NewAscii("lost")));
}

TEST_F(MemoryStreamTest, CapacityGrowsByTheSlack) {
  MemoryStream s;
  const std::string block(2048, 'b');
  ASSERT_TRUE(s.Write("a", 1));
  // Growth reserves the needed size plus 2048, so one byte gives 2049. The next 2048 bytes fill
  // that exactly, and one more needs 2050 and gets 4098.
  EXPECT_EQ(s.capacity(), 2049);
  const uint8_t* before = s.data();
  ASSERT_TRUE(s.Write(block.data(), 2048));
  EXPECT_EQ(s.capacity(), 2049);
  EXPECT_EQ(s.data(), before) << "2048 more bytes fit without a reallocation";
  ASSERT_TRUE(s.Write("c", 1));
  EXPECT_EQ(s.capacity(), 4098);
  EXPECT_EQ(s.Length(), 2050);
}

TEST_F(MemoryStreamTest, SeekReadAndSetLength) {
  std::unique_ptr<MemoryStream> s(Filled("0123456789"));
  char buffer[16];
  uint32_t got = 99;
  EXPECT_TRUE(s->Seek(50));
  EXPECT_EQ(s->Position(), 10) << "a seek beyond the length lands at the length";
  EXPECT_FALSE(s->Read(buffer, 1, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(s->Seek(-1));
  EXPECT_EQ(s->Position(), 10) << "negative positions are huge unsigned ones";
  // A read of 0 bytes succeeds even at the end, where a read of 1 has just failed.
  EXPECT_TRUE(s->Read(buffer, 0, &got));

  EXPECT_TRUE(s->SetLength(4));
  EXPECT_EQ(s->Position(), 4) << "SetLength pulls the position back";
  // The string held '4' to '7' at these offsets before the cut, so growing must clear them or old
  // data would come back.
  EXPECT_TRUE(s->SetLength(8));
  s->Seek(0);
  // Asking for 16 bytes when 8 remain succeeds with a count of 8; callers must use the count.
  ASSERT_TRUE(s->Read(buffer, 16, &got));
  EXPECT_EQ(std::string(buffer, got), std::string("0123\0\0\0\0", 8)) << "grown bytes read 0";

  struct Row {
    int64_t length;
    bool ok;
  } rows[] = {{-1, false}, {int64_t(1) << 32, false}, {(int64_t(1) << 32) + 16, false}, {0, true}};
  // 2^32 and 2^32 + 16 would become 0 and 16 if cut to 32 bits, so they must be refused before any
  // narrowing. The valid length 0 comes last because it empties the stream.
  for (const Row& r : rows) {
    EXPECT_EQ(s->SetLength(r.length), r.ok) << r.length;
    EXPECT_LE(s->Length(), 8) << "a refused length changes nothing";
  }
  EXPECT_EQ(s->Length(), 0);
  EXPECT_TRUE(s->Write("zz", 2)) << "the stream still works after the refusals";
}

TEST_F(MemoryStreamTest, ReadOnlyStreamRefusesWrites) {
  MemoryStream s;
  s.SetReadOnly(true);
  EXPECT_FALSE(s.Write("x", 1));
  EXPECT_EQ(s.lastError, kStreamWriteRefused);
  // Close returns false for this stream, unlike the string stream's Close below.
  EXPECT_FALSE(s.Close());
}

TEST_F(MemoryStreamTest, StringReadStreamReadsTheStringOnly) {
  StringRecord* text = NewAscii("abc");
  StringReadStream s(text);
  StringRelease(text);  // the stream holds its own reference
  char buffer[10];
  uint32_t got = 0;
  ASSERT_TRUE(s.Read(buffer, 10, &got));
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_FALSE(s.Read(buffer, 1, &got));
  EXPECT_TRUE(s.AtEnd());
  EXPECT_FALSE(s.Write("x", 1));
  EXPECT_EQ(s.lastError, kStreamWriteRefused);
  // Moving back to 1 leaves two bytes unread, so the failed read after Close is due to the closing
  // and not to the end of the string.
  s.Seek(1);
  EXPECT_TRUE(s.Close());
  EXPECT_FALSE(s.Read(buffer, 1, &got)) << "no bytes after Close";
  EXPECT_EQ(s.Length(), 0);
  s.Seek(0);
  EXPECT_FALSE(s.Read(buffer, 1, &got));
}

}  // namespace
