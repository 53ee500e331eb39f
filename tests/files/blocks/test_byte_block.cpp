// Memory blocks: typed access in both byte orders, bounds, strings,
// sub-blocks, comparison, resizing, colours, and the cipher's view of them.
#include "files/blocks/byte_block.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "values/data/blowfish_cipher.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Owns one reference to a block.
class Block {
 public:
  // Takes over the reference that the caller holds. Null is allowed, so a maker that returns no
  // block can be wrapped directly.
  explicit Block(ByteBlock* b) : b_(b) {}
  ~Block() { ObjectRelease(b_ ? &b_->header : nullptr); }
  // Copying is disabled because two owners would release the same reference twice.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ByteBlock* get() const { return b_; }
  ByteBlock* operator->() const { return b_; }
  // Copies the contents, or gives an empty string when there is no block or no data. The size must
  // be known: a wrapped address has size -1, which would turn into a huge length here.
  std::string bytes() const {
    return b_ && b_->data ? std::string(reinterpret_cast<char*>(b_->data), size_t(b_->size)) : "";
  }

 private:
  ByteBlock* b_;
};

// Returns a new reference that the caller must release, usually by handing it to Block. The copy
// is skipped for empty input because a block of size 0 has a null data pointer.
ByteBlock* FromBytes(const std::string& bytes) {
  ByteBlock* b = ByteBlockNew(int32_t(bytes.size()), false);
  if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
  return b;
}

class ByteBlockTest : public LeakCheckedTest {
 protected:
  // The class reference keeps its name string for the whole run.
  void SetUp() override {
    // Called before the base SetUp so that the lasting name string already exists when the leak
    // check begins and is not counted against the first test.
    ByteBlockClassRef();
    LeakCheckedTest::SetUp();
  }
};

TEST_F(ByteBlockTest, LayoutAndNewBlocks) {
  Block b(ByteBlockNewZeroed(8));
  ASSERT_NE(b.get(), nullptr);
  EXPECT_EQ(b->header.cls->name, std::string("MemoryBlock"));
  EXPECT_EQ(b.bytes(), std::string(8, '\0'));
  EXPECT_EQ(b->bounded, 1);
  EXPECT_EQ(b->littleEndian, 1) << "new blocks are little-endian";
  EXPECT_TRUE(ClassRefIsInstance(&b->header, ByteBlockClassRef()));
  Block empty(ByteBlockNew(0, false));
  EXPECT_EQ(empty->data, nullptr) << "size 0 means no data";
  // A negative size yields no block at all, while size 0 yields a block without data.
  EXPECT_EQ(ByteBlockNew(-1, true), nullptr);
  int x = 0;
  Block wrapped(ByteBlockWrapPointer(&x));
  // Size -1 marks a length that is not known, and bounded 0 goes with it, since there is nothing
  // to check an offset against.
  EXPECT_EQ(ByteBlockSize(wrapped.get()), -1);
  EXPECT_EQ(wrapped->bounded, 0);
}

// One row per accessor: set a value, check the raw bytes in both orders,
// read it back.
struct AccessCase {
  const char* name;
  // Bytes the accessor writes, starting at offset 1 of a ten-byte block; the bytes outside that
  // range must stay zero.
  int width;
  std::function<void(ByteBlock*)> set;
  // Returns double so that one row type serves every accessor. The Int64 value needs more than the
  // 53 bits a double holds exactly, so that row compares inside its lambda and returns 1 for a
  // match.
  std::function<double(ByteBlock*)> get;
  double expected;
  const char* little;
  const char* big;
};

TEST_F(ByteBlockTest, TypedAccessInBothOrders) {
  // Several rows read back something other than what was set. Byte keeps the low eight bits, so
  // 0x1F0 is stored as F0 and reads as -16. Boolean stores 7 as 1. Colour 32 stores the top byte
  // AA but leaves it out when reading. Colour 16 keeps five bits per channel: FF, 80 and 40 become
  // 31, 16 and 8, packed as 0x7E08, and read back as F8, 80 and 40.
  const AccessCase cases[] = {
      {"Int64", 8, [](ByteBlock* b) { ByteBlockInt64Set(b, 1, 0x0102030405060708LL); },
       [](ByteBlock* b) { return double(ByteBlockInt64Get(b, 1) == 0x0102030405060708LL); }, 1,
       "08 07 06 05 04 03 02 01", "01 02 03 04 05 06 07 08"},
      {"Int32", 4, [](ByteBlock* b) { ByteBlockInt32Set(b, 1, 0x01020304); },
       [](ByteBlock* b) { return double(ByteBlockInt32Get(b, 1)); }, 0x01020304, "04 03 02 01",
       "01 02 03 04"},
      {"Int16 negative", 2, [](ByteBlock* b) { ByteBlockInt16Set(b, 1, -2); },
       [](ByteBlock* b) { return double(ByteBlockInt16Get(b, 1)); }, -2, "FE FF", "FF FE"},
      {"UInt16", 2, [](ByteBlock* b) { ByteBlockInt16Set(b, 1, 0xFFFE); },
       [](ByteBlock* b) { return double(ByteBlockUInt16Get(b, 1)); }, 0xFFFE, "FE FF", "FF FE"},
      {"Byte signed", 1, [](ByteBlock* b) { ByteBlockByteSet(b, 1, 0x1F0); },
       [](ByteBlock* b) { return double(ByteBlockByteGet(b, 1)); }, -16, "F0", "F0"},
      {"UInt8", 1, [](ByteBlock* b) { ByteBlockByteSet(b, 1, 0xF0); },
       [](ByteBlock* b) { return double(ByteBlockUInt8Get(b, 1)); }, 240, "F0", "F0"},
      {"Single rounds", 4, [](ByteBlock* b) { ByteBlockSingleSet(b, 1, 0.1); },
       [](ByteBlock* b) { return double(ByteBlockSingleGet(b, 1)); }, double(0.1f), "CD CC CC 3D",
       "3D CC CC CD"},
      {"Double", 8, [](ByteBlock* b) { ByteBlockDoubleSet(b, 1, 1.0); },
       [](ByteBlock* b) { return ByteBlockDoubleGet(b, 1); }, 1.0, "00 00 00 00 00 00 F0 3F",
       "3F F0 00 00 00 00 00 00"},
      {"Boolean", 1, [](ByteBlock* b) { ByteBlockBooleanSet(b, 1, 7); },
       [](ByteBlock* b) { return double(ByteBlockBooleanGet(b, 1)); }, 1, "01", "01"},
      {"Colour 32", 4, [](ByteBlock* b) { ByteBlockColourSet(b, 1, 32, int32_t(0xAA102030)); },
       [](ByteBlock* b) { return double(ByteBlockColourGet(b, 1, 32)); }, 0x102030, "30 20 10 AA",
       "AA 10 20 30"},
      {"Colour 24", 3, [](ByteBlock* b) { ByteBlockColourSet(b, 1, 24, 0x102030); },
       [](ByteBlock* b) { return double(ByteBlockColourGet(b, 1, 24)); }, 0x102030, "30 20 10",
       "10 20 30"},
      {"Colour 16", 2, [](ByteBlock* b) { ByteBlockColourSet(b, 1, 16, 0xFF8040); },
       [](ByteBlock* b) { return double(ByteBlockColourGet(b, 1, 16)); }, 0xF88040, "08 7E", "7E 08"},
  };
  for (const AccessCase& c : cases) {
    for (int little = 1; little >= 0; --little) {
      // Ten bytes with the access at offset 1 leave one byte before it and at least one after the
      // widest access of eight, so a write that strays to either side shows up.
      Block b(ByteBlockNewZeroed(10));
      // The order belongs to the block and applies to both setting and getting, so it is chosen
      // before the first access.
      ByteBlockLittleEndianSet(b.get(), little);
      c.set(b.get());
      const std::string all = b.bytes();
      EXPECT_EQ(all[0], '\0') << c.name << ": the byte before is untouched";
      EXPECT_EQ(all.substr(size_t(1 + c.width)), std::string(size_t(9 - c.width), '\0'))
          << c.name << ": the bytes after are untouched";
      EXPECT_EQ(Hex(all.substr(1, size_t(c.width))), little ? c.little : c.big) << c.name;
      // The comparison is exact. The Single row therefore expects double(0.1f), the rounded value,
      // and not 0.1.
      EXPECT_EQ(c.get(b.get()), c.expected) << c.name << (little ? " little" : " big");
    }
  }
}

TEST_F(ByteBlockTest, OtherColourDepthsReadZeroAndStoreNothing) {
  // The bytes are all non-zero, so neither a stray write nor a read of real data could pass for
  // the expected result.
  Block b(FromBytes("\x11\x22\x33\x44"));
  ByteBlockColourSet(b.get(), 0, 8, 0xFFFFFF);
  EXPECT_EQ(b.bytes(), "\x11\x22\x33\x44");
  EXPECT_EQ(ByteBlockColourGet(b.get(), 0, 8), 0);
}

TEST_F(ByteBlockTest, AccessesOutsideABoundedBlockRaiseAndTouchNothing) {
  struct Row {
    // Four bytes are accessed in a block of eight, so 4 is the last good offset (4 + 4 = 8) and 5
    // would end at 9. INT32_MAX - 2 is there because adding the width in 32 bits would overflow
    // and could slip past a simple end check.
    int32_t offset;
    bool ok;
  } rows[] = {{4, true}, {0, true}, {5, false}, {-1, false}, {INT32_MAX - 2, false}, {INT32_MIN, false}};
  for (const Row& r : rows) {
    Block b(FromBytes("ABCDEFGH"));
    // Made anew for each row, so the count starts at zero.
    RaiseCapture raises;
    ByteBlockInt32Set(b.get(), r.offset, 0x31313131);
    // Runs even after the setter has raised. A bad offset therefore gives two raises, one from
    // each call, and the read returns 0.
    const int32_t read = ByteBlockInt32Get(b.get(), r.offset);
    if (r.ok) {
      EXPECT_EQ(raises.count(), 0u) << r.offset;
      EXPECT_EQ(read, 0x31313131);
    } else {
      EXPECT_EQ(raises.count(), 2u) << r.offset;
      EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
      EXPECT_EQ(read, 0);
      EXPECT_EQ(b.bytes(), "ABCDEFGH") << r.offset << ": memory untouched";
    }
  }
  RaiseCapture raises;
  Block empty(ByteBlockNew(0, false));
  EXPECT_EQ(ByteBlockUInt8Get(empty.get(), 0), 0);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << "a block without data";
  // A missing block raises a different class from a bad offset, so callers can tell the two apart.
  EXPECT_EQ(ByteBlockInt32Get(nullptr, 0), 0);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
}

TEST_F(ByteBlockTest, WrappedAddressesAreNotChecked) {
  // Seven letters and a terminating zero fill the array. That zero has to survive, because the
  // string read below has no block size to stop it.
  char memory[8] = "abcdefg";
  Block b(ByteBlockWrapPointer(memory));
  RaiseCapture raises;
  // Offset 6 is the last letter, so "abcdefg" becomes "abcdefZ" and the string from offset 2 reads
  // "cdefZ".
  ByteBlockByteSet(b.get(), 6, 'Z');
  EXPECT_EQ(ByteBlockUInt8Get(b.get(), 0), 'a');
  EXPECT_EQ(memory[6], 'Z');
  EXPECT_EQ(Take(ByteBlockCStringGet(b.get(), 2)), "cdefZ");
  EXPECT_EQ(raises.count(), 0u);
  // Addresses through PtrSet/PtrGet.
  Block holder(ByteBlockNewZeroed(4));
  // Stores the address the block refers to, not the bytes behind it. The holder has room for four
  // bytes, so the test relies on 32-bit pointers.
  ByteBlockPtrSet(holder.get(), 0, b.get());
  // Reading makes another block around the same memory, with its own reference to release.
  Block back(ByteBlockPtrGet(holder.get(), 0));
  ASSERT_NE(back.get(), nullptr);
  EXPECT_EQ(back->data, reinterpret_cast<uint8_t*>(memory));
  ByteBlockPtrSet(holder.get(), 0, nullptr);
  // A stored zero address reads back as no block, not as a block wrapped around null.
  EXPECT_EQ(ByteBlockPtrGet(holder.get(), 0), nullptr);
}

TEST_F(ByteBlockTest, StringAccessors) {
  struct Row {
    const char* name;
    // Rows with zero bytes inside give an explicit length, as a plain literal would end at the
    // first zero.
    std::string block;
    std::function<StringRecord*(ByteBlock*)> get;
    // A string must lie wholly inside the block or the getter raises. "P one short" has a length
    // byte of 5 with four bytes after it, "W odd tail" ends in the middle of a unit, and "value
    // past end" asks for offsets 4 to 6 of a six-byte block.
    bool raises;
    std::string expected;
  } rows[] = {
      {"P fits", std::string("\x05hello", 6), [](ByteBlock* b) { return ByteBlockPStringGet(b, 0); }, false, "hello"},
      {"P one short", std::string("\x05hell", 5), [](ByteBlock* b) { return ByteBlockPStringGet(b, 0); }, true, ""},
      {"C", std::string("xab\0cd", 6), [](ByteBlock* b) { return ByteBlockCStringGet(b, 1); }, false, "ab"},
      {"C no terminator", "abc", [](ByteBlock* b) { return ByteBlockCStringGet(b, 0); }, true, ""},
      {"W little", std::string("a\0b\0\0\0", 6), [](ByteBlock* b) { return ByteBlockWStringGet(b, 0); }, false,
       std::string("a\0b\0", 4)},
      {"W odd tail", std::string("a\0b", 3), [](ByteBlock* b) { return ByteBlockWStringGet(b, 0); }, true, ""},
      {"value", "abcdef", [](ByteBlock* b) { return ByteBlockStringValueGet(b, 1, 3, nullptr); }, false, "bcd"},
      {"value negative", "abcdef", [](ByteBlock* b) { return ByteBlockStringValueGet(b, 1, -1, nullptr); }, true, ""},
      {"value past end", "abcdef", [](ByteBlock* b) { return ByteBlockStringValueGet(b, 4, 3, nullptr); }, true, ""},
  };
  for (const Row& r : rows) {
    Block b(FromBytes(r.block));
    RaiseCapture raises;
    StringRecord* s = r.get(b.get());
    EXPECT_EQ(raises.count(), r.raises ? 1u : 0u) << r.name;
    if (r.raises) {
      EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << r.name;
    }
    EXPECT_EQ(BytesOf(s), r.expected) << r.name;
    // The row's name selects this check: a row whose name starts with W must give UTF-16. Renaming
    // a row can silently drop its encoding check.
    if (s && std::string(r.name).rfind("W", 0) == 0) {
      EXPECT_EQ(s->encoding, Encoding::UTF16) << r.name;
    }
    // The block does not record what its bytes mean, so a C string comes back with no known
    // encoding.
    if (s && std::string(r.name) == "C") {
      EXPECT_EQ(s->encoding, Encoding::Unknown);
    }
    // The getter hands its string to the caller, so each row releases it.
    StringRelease(s);
  }
}

TEST_F(ByteBlockTest, StringSetters) {
  Str abc(NewAscii("abc"));
  Str empty(NewAscii(""));
  // Longer than the 255 bytes that a one-byte length can count.
  Str long300(NewBytes(std::string(300, 'q'), Encoding::ASCII));
  {
    Block b(FromBytes("......"));
    ByteBlockCountedStringSet(b.get(), 0, 6, abc.h());
    EXPECT_EQ(b.bytes(), std::string("abc\0\0\0", 6)) << "short strings are zero-filled";
    // Only two bytes are written, from offset 1, so "ab" replaces "bc" and the rest of the block
    // stays as it was.
    ByteBlockCountedStringSet(b.get(), 1, 2, abc.h());
    EXPECT_EQ(b.bytes(), std::string("aab\0\0\0", 6)) << "long strings are cut";
  }
  {
    Block b(FromBytes("......"));
    ByteBlockCStringSet(b.get(), 1, abc.h());
    EXPECT_EQ(b.bytes(), std::string(".abc\0.", 6));
    RaiseCapture raises;
    // Three letters and the terminator need four bytes, and from offset 3 they would end at 7 in a
    // block of six.
    ByteBlockCStringSet(b.get(), 3, abc.h());
    EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << "the terminator must fit too";
  }
  {
    Block b(FromBytes("........"));
    ByteBlockWStringSet(b.get(), 0, empty.h());
    EXPECT_EQ(b.bytes(), "........") << "an empty string writes nothing, not even a 0 unit";
    ByteBlockLittleEndianSet(b.get(), false);
    // Three units and a zero unit take eight bytes, which fills the block exactly.
    ByteBlockWStringSet(b.get(), 0, abc.h());
    EXPECT_EQ(Hex(b.bytes()), "00 61 00 62 00 63 00 00");
    // The block is still big-endian, so the getter has to swap each unit to give the low byte
    // first.
    Str back(ByteBlockWStringGet(b.get(), 0));
    EXPECT_EQ(BytesOf(back.get()), std::string("a\0b\0c\0", 6)) << "read back in host order";
  }
  {
    // A Pascal string is cut to 255 bytes, so it reads back as written.
    Block b(ByteBlockNewZeroed(300));
    ByteBlockPStringSet(b.get(), 0, long300.h());
    EXPECT_EQ(b->data[0], 255);
    // Byte 0 holds the length and bytes 1 to 255 the text, so byte 256 is the first that must stay
    // zero.
    EXPECT_EQ(b->data[256], 0) << "nothing written past the 255 bytes";
    EXPECT_EQ(Take(ByteBlockPStringGet(b.get(), 0)), std::string(255, 'q'));
  }
}

TEST_F(ByteBlockTest, SubBlocks) {
  Block ten(FromBytes("0123456789"));
  // Set to the order that new blocks do not have, so the check on each part shows that the order
  // was taken from the source.
  ByteBlockLittleEndianSet(ten.get(), false);
  struct Row {
    const char* name;
    // Each call returns a new block, which the loop gives to a Block to release.
    std::function<ByteBlock*()> make;
    const char* expected;  // null: no block
  } rows[] = {
      {"mid", [&] { return ByteBlockMidBytes(ten.get(), 2, 3); }, "234"},
      {"mid negative start", [&] { return ByteBlockMidBytes(ten.get(), -2, 5); }, "012"},
      {"mid cut at end", [&] { return ByteBlockMidBytes(ten.get(), 8, 5); }, "89"},
      {"mid at size", [&] { return ByteBlockMidBytes(ten.get(), 10, 1); }, nullptr},
      {"mid zero length", [&] { return ByteBlockMidBytes(ten.get(), 1, 0); }, nullptr},
      {"left", [&] { return ByteBlockLeftBytes(ten.get(), 3); }, "012"},
      {"left beyond", [&] { return ByteBlockLeftBytes(ten.get(), 30); }, "0123456789"},
      {"left negative", [&] { return ByteBlockLeftBytes(ten.get(), -3); }, nullptr},
      {"right", [&] { return ByteBlockRightBytes(ten.get(), 3); }, "789"},
      {"right beyond", [&] { return ByteBlockRightBytes(ten.get(), 30); }, "0123456789"},
      {"to end", [&] { return ByteBlockMidToEnd(ten.get(), 7); }, "789"},
      {"to end negative", [&] { return ByteBlockMidToEnd(ten.get(), -1); }, "0123456789"},
  };
  for (const Row& r : rows) {
    Block part(r.make());
    // A range that holds no bytes gives a null block here, not an empty one.
    if (!r.expected) {
      EXPECT_EQ(part.get(), nullptr) << r.name;
      continue;
    }
    ASSERT_NE(part.get(), nullptr) << r.name;
    EXPECT_EQ(part.bytes(), r.expected) << r.name;
    EXPECT_EQ(part->littleEndian, 0) << r.name << ": the source's byte order";
  }
  char memory[4] = {'w', 'x', 'y', 'z'};
  Block wrapped(ByteBlockWrapPointer(memory));
  // Left needs only the count, so it works without a known size. Right and to-end have to measure
  // from the end, which a wrapped address does not have, and give no block.
  Block left(ByteBlockLeftBytes(wrapped.get(), 2));
  EXPECT_EQ(left.bytes(), "wx") << "a wrapped address is copied as asked";
  EXPECT_EQ(ByteBlockRightBytes(wrapped.get(), 2), nullptr);
  EXPECT_EQ(ByteBlockMidToEnd(wrapped.get(), 1), nullptr);
}

TEST_F(ByteBlockTest, ConcatAndToString) {
  Block a(FromBytes("ab")), b(FromBytes("cde"));
  Block ab(ByteBlockConcat(a.get(), b.get()));
  EXPECT_EQ(ab.bytes(), "abcde");
  // A null operand counts as an empty block, but the result is always a block: two nulls give one
  // without data.
  Block onlyB(ByteBlockConcat(nullptr, b.get()));
  EXPECT_EQ(onlyB.bytes(), "cde");
  Block none(ByteBlockConcat(nullptr, nullptr));
  ASSERT_NE(none.get(), nullptr);
  EXPECT_EQ(none->data, nullptr);
  StringRecord* s = ByteBlockToString(ab.get());
  // Checked before Take, because the test neither uses nor releases the string after that call.
  EXPECT_EQ(s->encoding, Encoding::Unknown);
  EXPECT_EQ(Take(s), "abcde");
  Str text(NewAscii("xyz"));
  Block fromText(ByteBlockNewZeroed(0));
  // The target starts with size 0, so it has to grow to the length of the text.
  ByteBlockFromString(fromText.get(), text.h());
  EXPECT_EQ(fromText.bytes(), "xyz");
}

TEST_F(ByteBlockTest, CompareIsAntisymmetric) {
  int x = 1;
  Block abc(FromBytes("abc")), abd(FromBytes("abd")), ab(FromBytes("ab")), abc2(FromBytes("abc")),
      empty(ByteBlockNew(0, false)), wrapped(ByteBlockWrapPointer(&x)), high(FromBytes("\xF0"));
  // Each row is tried in both directions. Equality does not carry over from row to row: null
  // equals empty and empty equals wrapped, yet null sorts before wrapped.
  struct Row {
    const char* name;
    ByteBlock* a;
    ByteBlock* b;
    int sign;
  } rows[] = {
      {"abc < abd", abc.get(), abd.get(), -1},
      {"ab < abc", ab.get(), abc.get(), -1},
      {"equal bytes", abc.get(), abc2.get(), 0},
      {"bytes compare unsigned", high.get(), abc.get(), 1},
      {"null = empty", nullptr, empty.get(), 0},
      {"null < bytes", nullptr, abc.get(), -1},
      {"null < wrapped", nullptr, wrapped.get(), -1},
      {"wrapped = empty", wrapped.get(), empty.get(), 0},
      {"two nulls", nullptr, nullptr, 0},
  };
  // Reduces the result to -1, 0 or 1, since the rows fix only its sign and not its size.
  auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Row& r : rows) {
    EXPECT_EQ(sign(ByteBlockCompare(r.a, r.b)), r.sign) << r.name;
    EXPECT_EQ(sign(ByteBlockCompare(r.b, r.a)), -r.sign) << r.name << " swapped";
  }
  // For blocks of equal length the result is the difference of the first bytes that differ, here
  // 'c' minus 'd', or -1.
  EXPECT_EQ(ByteBlockCompare(abc.get(), abd.get()), 0x63 - 0x64);
}

TEST_F(ByteBlockTest, Resize) {
  Block b(FromBytes("abcd"));
  // Growing keeps the old bytes and fills the new ones with zeros.
  ByteBlockResize(b.get(), 8);
  EXPECT_EQ(b.bytes(), std::string("abcd\0\0\0\0", 8));
  ByteBlockResize(b.get(), 2);
  EXPECT_EQ(b.bytes(), "ab");
  ByteBlockResize(b.get(), 0);
  // Size 0 drops the data pointer, as in a new block of size 0, but the block stays bounded and
  // later accesses are still checked.
  EXPECT_EQ(b->data, nullptr);
  EXPECT_EQ(b->bounded, 1);
  RaiseCapture raises;
  ByteBlockResize(b.get(), -1);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  // A refused resize leaves the block as it was, here at size 0.
  EXPECT_EQ(b->size, 0);
  int x = 0;
  Block wrapped(ByteBlockWrapPointer(&x));
  // Once resized, the block has a known size, so bounds checks apply to it from here on.
  ByteBlockResize(wrapped.get(), 4);
  EXPECT_EQ(wrapped->bounded, 1) << "a resized wrapped block owns its bytes";
  EXPECT_EQ(wrapped.bytes(), std::string(4, '\0'));
}

TEST_F(ByteBlockTest, CipherReachesTheBlockBytes) {
  RuntimeObject* cipher = NewObject(&BlowfishCipherClass);
  Str key(NewAscii("key"));
  // The key has to be set before either buffer call, and both directions use the same schedule
  // held in the cipher object.
  BlowfishKeySchedule(cipher, key.h());
  // Sixteen bytes are two whole Blowfish blocks of eight, so no partial block is left over at the
  // end.
  Block b(FromBytes("12345678abcdefgh"));
  // The cipher is given the block's object header, not a bare pointer, and works on the block's
  // own bytes.
  BlowfishEncryptBuffer(cipher, &b->header);
  EXPECT_NE(b.bytes(), "12345678abcdefgh") << "the block was enciphered in place";
  BlowfishDecryptBuffer(cipher, &b->header);
  EXPECT_EQ(b.bytes(), "12345678abcdefgh");
  // The cipher is held as a plain pointer, so the test gives up this reference itself.
  ObjectRelease(cipher);
}

}  // namespace
