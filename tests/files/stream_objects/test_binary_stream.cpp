// The binary stream object: typed values in both byte orders over memory
// and over memory blocks, short reads, strings, and its life cycle.
#include "files/stream_objects/binary_stream.h"

#include <cstring>
#include <functional>
#include <string>

#include "files/stream_objects/stream_object.h"
#include "files/streams/buffered_stream.h"
#include "files/streams/memory_stream.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"

namespace {

// Writes typed values through a BinaryStream and reads them back, comparing the exact bytes that
// reach the storage beneath it: a memory stream, a memory block or a buffered stream. One table of
// write and read functions feeds two tests, the second of which moves the values across the end of
// the read-ahead block. The remaining tests cover short reads, a stream over a string, null and
// closed streams, and references to the block. An object owns the memory stream it is built over,
// so the tests look into that stream only while the object lives.
class BinaryStreamTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, so that what the class reference keeps for the whole run is in
    // place before leaks are counted.
    BinaryStreamClassRef();
    LeakCheckedTest::SetUp();
  }
};

// One kind of value: how to write it, how to judge what comes back, and its bytes in each order as
// hex pairs with single spaces. Both byte fields are null where the bytes are not compared, and
// the read-ahead test skips such a row.
struct RoundTrip {
  const char* name;
  std::function<void(BinaryStream*)> write;
  std::function<bool(BinaryStream*)> readBack;
  const char* big;
  const char* little;
};

// Some rows write a value that does not fit, to pin down what is stored: 0x1FF as Int8 keeps its
// low byte FF and reads back as -1, and 5 as Boolean is stored as 01. Int16 and UInt16 share one
// writer, because -2 and 0xFFFE are the same 16 bits and only the reader tells them apart.
const RoundTrip kRoundTrips[] = {
    {"Int16", [](BinaryStream* s) { BinaryStreamWriteInt16(s, -2); },
     [](BinaryStream* s) { return BinaryStreamReadInt16(s) == -2; }, "FF FE", "FE FF"},
    {"UInt16", [](BinaryStream* s) { BinaryStreamWriteInt16(s, 0xFFFE); },
     [](BinaryStream* s) { return BinaryStreamReadUInt16(s) == 0xFFFE; }, "FF FE", "FE FF"},
    {"Int32", [](BinaryStream* s) { BinaryStreamWriteInt32(s, 1); },
     [](BinaryStream* s) { return BinaryStreamReadInt32(s) == 1; }, "00 00 00 01", "01 00 00 00"},
    {"Int64", [](BinaryStream* s) { BinaryStreamWriteInt64(s, 0x0102030405060708LL); },
     [](BinaryStream* s) { return BinaryStreamReadInt64(s) == 0x0102030405060708LL; },
     "01 02 03 04 05 06 07 08", "08 07 06 05 04 03 02 01"},
    {"Single rounds", [](BinaryStream* s) { BinaryStreamWriteSingle(s, 0.1); },
     [](BinaryStream* s) { return BinaryStreamReadSingle(s) == 0.1f; }, "3D CC CC CD", "CD CC CC 3D"},
    {"Double", [](BinaryStream* s) { BinaryStreamWriteDouble(s, -2.0); },
     [](BinaryStream* s) { return BinaryStreamReadDouble(s) == -2.0; }, "C0 00 00 00 00 00 00 00",
     "00 00 00 00 00 00 00 C0"},
    {"Boolean", [](BinaryStream* s) { BinaryStreamWriteBoolean(s, 5); },
     [](BinaryStream* s) { return BinaryStreamReadBoolean(s) == 1; }, "01", "01"},
    {"Int8", [](BinaryStream* s) { BinaryStreamWriteInt8(s, 0x1FF); },
     [](BinaryStream* s) { return BinaryStreamReadInt8(s) == -1; }, "FF", "FF"},
    {"Byte", [](BinaryStream* s) { BinaryStreamWriteByte(s, 0xFF); },
     [](BinaryStream* s) { return BinaryStreamReadByte(s) == 255; }, "FF", "FF"},
    {"PString cut to 255",
     [](BinaryStream* s) {
       // A PString holds its length in one byte, so 255 characters is the most it can carry.
       // Without the cut, 300 would wrap to a length of 44.
       Str text(NewBytes(std::string(300, 'p'), Encoding::ASCII));
       BinaryStreamWritePString(s, text.h());
     },
     [](BinaryStream* s) { return Take(BinaryStreamReadPString(s, nullptr)) == std::string(255, 'p'); },
     nullptr, nullptr},
};

// Runs the table over a memory stream and over a memory block, in both
// byte orders; the block's own byte order decides where it is used.
TEST_F(BinaryStreamTest, ValuesRoundTripWithExactBytes) {
  for (const RoundTrip& c : kRoundTrips) {
    for (bool little : {false, true}) {
      for (bool overBlock : {false, true}) {
        RuntimeObject* object = nullptr;
        ByteBlock* block = nullptr;
        MemoryStream* memory = nullptr;
        if (overBlock) {
          // A size of 0 means that the writes themselves have to grow the block.
          block = ByteBlockNewZeroed(0);
          // Set before the block is attached, because the stream takes its byte order from the
          // block. A memory stream has no such setting to pass on, so the other branch sets the
          // object's field directly.
          ByteBlockLittleEndianSet(block, little);
          object = NewObject(&BinaryStreamClass);
          BinaryStreamOverByteBlock(reinterpret_cast<BinaryStream*>(object), block);
        } else {
          memory = new MemoryStream;
          object = BinaryStreamNew(memory);
          reinterpret_cast<BinaryStream*>(object)->littleEndian = little;
        }
        auto* s = reinterpret_cast<BinaryStream*>(object);
        EXPECT_EQ(s->littleEndian, little ? 1 : 0) << c.name;
        c.write(s);
        // Taken while the stream is still there, as it is needed again after the release. It also
        // limits the copy below, since the block may be larger than what was written until the
        // object is destroyed.
        const int64_t length = BinaryStreamLength(s);
        BinaryStreamSeek(s, 0);
        const std::string bytes =
            overBlock ? std::string(reinterpret_cast<char*>(block->data), size_t(length))
                      : std::string(reinterpret_cast<const char*>(memory->data()), size_t(length));
        if (c.big) {
          EXPECT_EQ(Hex(bytes), little ? c.little : c.big) << c.name;
        }
        EXPECT_TRUE(c.readBack(s)) << c.name << (little ? " little" : " big") << (overBlock ? " block" : "");
        // Has to come before the size check, because the block is trimmed as the object goes. The
        // block itself survives on the test's own reference, which is released last.
        ObjectRelease(object);
        if (block) {
          EXPECT_EQ(block->size, int32_t(length)) << c.name << ": destroying the object trims the block";
          ObjectRelease(&block->header);
        }
      }
    }
  }
}

// Files are read through a read-ahead block, where most values are taken
// straight from the block and one in a while straddles its end. Each value
// of the table, in both byte orders, is written twice after a filler that
// puts the block's end before, inside or after the first copy (or far from
// both), and must read back alike and leave the same bytes.
TEST_F(BinaryStreamTest, ValuesAcrossTheReadAheadBlockEnd) {
  for (const RoundTrip& c : kRoundTrips) {
    if (!c.big) continue;
    const std::string one = c.big;
    // Hex pairs for n bytes take 3n - 1 characters, so "FF FE" with 5 characters gives (5 + 1) / 3
    // = 2 bytes.
    const size_t width = (one.size() + 1) / 3;
    for (bool little : {false, true}) {
      // For an 8-byte value, 4 splits the first copy in half, 8 ends it exactly with the block, 9
      // leaves one byte of the second copy inside, and 16 ends the second copy with the block.
      for (uint32_t beforeEnd : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 600u}) {
        auto* memory = new MemoryStream;
        // The object owns the buffered stream, which owns the memory stream, so the one release at
        // the end frees all three.
        RuntimeObject* object = BinaryStreamNew(BufferedStreamOver(memory));
        auto* s = reinterpret_cast<BinaryStream*>(object);
        s->littleEndian = little;
        const uint32_t filler = kBufferedStreamBlock - beforeEnd;
        Str fill(NewBytes(std::string(filler, 'f'), Encoding::Unknown));
        BinaryStreamWriteString(s, fill.h());
        c.write(s);
        c.write(s);
        // Besides going back to the start, the seek must push the held-back writes down, because
        // the next line reads the memory stream directly.
        ASSERT_TRUE(BinaryStreamSeek(s, 0));
        const std::string tail(reinterpret_cast<const char*>(memory->data()) + filler, 2 * width);
        const std::string expected = little ? c.little : c.big;
        EXPECT_EQ(Hex(tail), expected + " " + expected) << c.name << " " << beforeEnd;
        // Leaves the position beforeEnd bytes short of the block's end, so the reads below meet
        // that end at the chosen place.
        Str skipped(BinaryStreamReadString(s, int32_t(filler), nullptr));
        EXPECT_EQ(StringByteLength(skipped.get()), filler);
        const std::string where = std::string(c.name) + (little ? " little, " : " big, ") +
                                  std::to_string(beforeEnd) + " bytes before the block's end";
        EXPECT_TRUE(c.readBack(s)) << where;
        EXPECT_TRUE(c.readBack(s)) << where << ", second copy";
        // A stored zero byte would also give 0, so it takes the end-of-stream check as well to
        // show that nothing is left over.
        EXPECT_EQ(BinaryStreamReadByte(s), 0) << where;
        EXPECT_TRUE(BinaryStreamEOF(s)) << where;
        ObjectRelease(object);
      }
    }
  }
}

TEST_F(BinaryStreamTest, ShortReads) {
  auto* memory = new MemoryStream;
  memory->Write("abcdefg", 7);
  memory->Seek(0);
  RuntimeObject* object = BinaryStreamNew(memory);
  auto* s = reinterpret_cast<BinaryStream*>(object);
  Str first(BinaryStreamReadString(s, 4, nullptr));
  EXPECT_EQ(first.bytes(), "abcd");
  // With no converter passed, a binary stream gives its bytes no known encoding, whereas a text
  // input stream falls back on its own.
  EXPECT_EQ(first.enc(), Encoding::Unknown);
  EXPECT_EQ(BinaryStreamReadInt32(s), 0) << "3 bytes left";
  EXPECT_TRUE(BinaryStreamEOF(s)) << "the 3 bytes were consumed";
  // Four bytes remain from here, so the count of 10 is cut to them and the string's length must
  // say 4.
  BinaryStreamSeek(s, 3);
  Str rest(BinaryStreamReadString(s, 10, nullptr));
  EXPECT_EQ(rest.bytes(), "defg");
  EXPECT_EQ(rest.get()->length, 4u);
  // Null rather than an empty string stands for nothing read. A zero or negative count gives the
  // same, so the result alone does not tell a caller that the stream has ended.
  EXPECT_EQ(BinaryStreamReadString(s, 10, nullptr), nullptr) << "no byte came";
  EXPECT_EQ(BinaryStreamReadString(s, 0, nullptr), nullptr);
  EXPECT_EQ(BinaryStreamReadString(s, -4, nullptr), nullptr);
  BinaryStreamSeek(s, 0);
  TextRecord* text = BinaryStreamReadText(s, 3, nullptr);
  EXPECT_EQ(UnitsOf(text), u"abc");
  TextRelease(text);
  ObjectRelease(object);
}

TEST_F(BinaryStreamTest, OverAStringWritesFailWith100) {
  Str text(NewAscii("\x01\x02"));
  RuntimeObject* object = NewObject(&BinaryStreamClass);
  auto* s = reinterpret_cast<BinaryStream*>(object);
  BinaryStreamOverString(s, text.h());
  // The bytes 01 02 give 0x0102, so a new object over a string reads big-endian unless told
  // otherwise.
  EXPECT_EQ(BinaryStreamReadUInt16(s), 0x0102);
  BinaryStreamWriteInt32(s, 7);
  EXPECT_EQ(BinaryStreamLastError(s), 100);
  BinaryStreamClose(s);
  // Close drops the stream, but the error has to outlive it so that a caller can close first and
  // ask afterwards. From then on the object acts as an empty stream: at its end, with length 0 and
  // values of 0.
  EXPECT_EQ(BinaryStreamLastError(s), 100) << "saved by Close";
  EXPECT_TRUE(BinaryStreamEOF(s));
  EXPECT_EQ(BinaryStreamLength(s), 0);
  EXPECT_EQ(BinaryStreamReadInt32(s), 0);
  ObjectRelease(object);
}

TEST_F(BinaryStreamTest, ABlockKeepsItsByteOrderAndNullsAreReported) {
  ByteBlock* block = ByteBlockNewZeroed(4);
  // The bytes stored are 04 03 02 01. A big-endian read would give 0x04030201, so the value read
  // below shows which order was used.
  ByteBlockInt32Set(block, 0, 0x01020304);  // little-endian block
  RuntimeObject* object = NewObject(&BinaryStreamClass);
  auto* s = reinterpret_cast<BinaryStream*>(object);
  BinaryStreamOverByteBlock(s, block);
  EXPECT_EQ(BinaryStreamReadInt32(s), 0x01020304) << "read little-endian without setting";
  EXPECT_EQ(block->header.count, 2) << "the stream holds the block";
  {
    RaiseCapture raises;
    // The object already holds a block at this point. Whatever the refused call does with it, the
    // count must be back to 1 once the object is released.
    BinaryStreamOverByteBlock(s, nullptr);
    EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  }
  ObjectRelease(object);
  EXPECT_EQ(block->header.count, 1);
  ObjectRelease(&block->header);

  // Four of the six calls on null below report a failed check, and ReadInt32 is not among them.
  ExpectChecks(4);
  EXPECT_EQ(BinaryStreamReadByte(nullptr), 0);
  // A null object answers false where a closed stream answers true, so a loop that waits for the
  // end would not stop on null.
  EXPECT_FALSE(BinaryStreamEOF(nullptr));
  EXPECT_EQ(BinaryStreamLastError(nullptr), 0);
  BinaryStreamClose(nullptr);
  EXPECT_EQ(BinaryStreamReadInt32(nullptr), 0) << "unchecked: no report";
  EXPECT_EQ(StreamObjectNativeHandle(nullptr, 1), 0);
}

TEST_F(BinaryStreamTest, NativeHandleConstructorRefusesBadKinds) {
  RuntimeObject* object = NewObject(&BinaryStreamClass);
  RaiseCapture raises;
  StreamObjectFromNativeHandle(object, 0, 4);
  EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
  // A refused constructor must leave the object without a stream, so that the release below finds
  // nothing to close.
  EXPECT_EQ(reinterpret_cast<BinaryStream*>(object)->stream, nullptr);
  ObjectRelease(object);
}

}  // namespace
