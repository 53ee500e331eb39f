// The one-word encoding of dynamic values: exact words shared with compiled
// code, boxes, reference counting and the counted text blocks.
#include <cstdlib>
#include <cstring>

#include "core/strings/string_core.h"
#include "values/variants/variant.h"
#include "values/variants/variant_blocks.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "text/compare/text_compare.h"
#include "text/records/text_conversions.h"

namespace {

// Also fails a test that leaves counted blocks behind.
class VariantTest : public LeakCheckedTest {
 protected:
  // The base class is set up first and the count is taken last. Keeping a starting count means
  // that blocks already alive before the test are not held against it.
  void SetUp() override {
    LeakCheckedTest::SetUp();
    blocks_ = CountedBlockLiveCount();
  }
  // Runs the setup in reverse, comparing the blocks before the base class is torn down. Tests can
  // therefore leave the last release of a block unchecked and rely on this comparison.
  void TearDown() override {
    EXPECT_EQ(CountedBlockLiveCount(), blocks_) << "counted blocks leaked";
    LeakCheckedTest::TearDown();
  }

 private:
  int32_t blocks_ = 0;
};

// A plain cast without a check. It holds only for words whose low three bits are zero and that are
// not nil; a tagged word would give a pointer that must not be followed. VariantBoxCheck is the
// reader that refuses such words.
VariantBox* AsBox(VariantValue v) {
  return reinterpret_cast<VariantBox*>(static_cast<uintptr_t>(v));
}

// ---- Exact words ------------------------------------------------------------------

struct ImmediateCase {
  const char* why;
  VariantValue word;
  int32_t kind;
  int64_t value;  // read back through the kind's payload reader
};

// Picks the reader that belongs to the kind, because a reader of the wrong kind reports a check
// and gives zero. Results are widened to int64_t so that signed and unsigned cases share one
// expected field.
int64_t ReadBack(VariantValue v, int32_t kind) {
  switch (kind) {
    case kValueInt8: case kValueInt16: case kValueInt32: case kValueInt64:
      return VariantSignedPayload(v);
    case kValueUInt8: case kValueUInt16: case kValueUInt32: case kValueUInt64:
      return int64_t(VariantUnsignedPayload(v));
    case kValueColour: return VariantKind16Payload(v);
    // No case expects this number, so a kind without a reader here fails the comparison.
    default: return -999;
  }
}

TEST_F(VariantTest, ImmediateWordsAreExactAndReadBack) {
  // Paired by index with the expected words below, so the two lists must keep the same order and
  // length. None of these values has a box, hence no release.
  const ImmediateCase cases[] = {
      {"Int8 -128", VariantFromInt8(-128), kValueInt8, -128},
      {"Int8 -1", VariantFromInt8(-1), kValueInt8, -1},
      {"Int16 -32768", VariantFromInt16(-32768), kValueInt16, -32768},
      {"Int32 top of the immediate range", VariantFromInt32(536870911), kValueInt32, 536870911},
      {"Int32 bottom of the immediate range", VariantFromInt32(-536870912), kValueInt32,
       -536870912},
      {"UInt32 0 is the only immediate UInt32", VariantFromUInt32(0), kValueUInt32, 0},
      {"UInt8 255", VariantFromUInt8(255), kValueUInt8, 255},
      {"UInt16 65535", VariantFromUInt16(65535), kValueUInt16, 65535},
      {"Colour with top byte 0", VariantFromKind16(0x00FF8000), kValueColour, 0x00FF8000},
      {"Colour 0x00FFFFFF", VariantFromKind16(0x00FFFFFF), kValueColour, 0x00FFFFFF},
  };
  // Int32 is the value times 4 plus 1: 536870911 gives 0x7FFFFFFD. The other kinds put the value
  // in the upper bits and a fixed low byte beneath: Int8 uses the top 8 bits over 0x07, Int16 the
  // top 16 over 0x0F, UInt8 and UInt16 the same widths over 0x17 and 0x1F, and Colour the top 24
  // over 0x27. UInt32 0 is the bare 2.
  const VariantValue expected[] = {0x80000007u, 0xFF000007u, 0x8000000Fu, 0x7FFFFFFDu,
                                   0x80000001u, 2u,          0xFF000017u, 0xFFFF001Fu,
                                   0xFF800027u, 0xFFFFFF27u};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ImmediateCase& c = cases[i];
    EXPECT_EQ(c.word, expected[i]) << c.why;
    EXPECT_EQ(VariantKindOf(c.word), c.kind) << c.why;
    EXPECT_EQ(ReadBack(c.word, c.kind), c.value) << c.why;
  }
  // A word 6 (1 x 4 + 2) made by compiled code also reads as UInt32 1.
  EXPECT_EQ(VariantKindOf(6), kValueUInt32);
  EXPECT_EQ(VariantUnsignedPayload(6), 1u);
}

TEST_F(VariantTest, BooleanWords) {
  // The low byte 47, or 0x2F, marks the kind, and true adds a 1 in the top byte. Since each
  // non-zero input gives the same word, two true values can be compared as words.
  EXPECT_EQ(VariantFromBoolean(0), 47u);
  EXPECT_EQ(VariantFromBoolean(1), 0x0100002Fu);
  EXPECT_EQ(VariantFromBoolean(2), 0x0100002Fu) << "any non-zero byte is true";
  EXPECT_EQ(VariantKindOf(47), kValueBoolean);
  EXPECT_EQ(VariantKindOf(0x0100002F), kValueBoolean);
}

// The payload is compared as all 64 bits, so the expected value also fixes how narrower kinds are
// extended.
struct BoxCase {
  const char* why;
  VariantValue word;
  int32_t kind;
  uint64_t payload64;
};

TEST_F(VariantTest, BoxedValuesCarryKindAndPayload) {
  double d = -2.5;
  // Floating-point payloads are compared by bit pattern, copied out with memcpy, so even a
  // difference in the last bit would show.
  uint64_t dBits;
  std::memcpy(&dBits, &d, 8);
  // A Single is boxed as the double nearest to nothing but itself: 0.1f widened, which differs
  // from the double 0.1.
  double widened = double(0.1f);
  uint64_t sBits;
  std::memcpy(&sBits, &widened, 8);
  // All the boxes are made while this list is built, and the loop releases them one at a time.
  const BoxCase cases[] = {
      {"Int32 just above the immediate range", VariantFromInt32(536870912), kValueInt32,
       536870912},
      {"Int32 below it, sign-extended", VariantFromInt32(-536870913), kValueInt32,
       uint64_t(int64_t(-536870913))},
      {"small Int64 is always boxed", VariantFromInt64(5), kValueInt64, 5},
      {"UInt32 1 is boxed", VariantFromUInt32(1), kValueUInt32, 1},
      {"UInt32 max zero-extended", VariantFromUInt32(0xFFFFFFFFu), kValueUInt32, 0xFFFFFFFFu},
      {"UInt64 max", VariantFromUInt64(UINT64_MAX), kValueUInt64, UINT64_MAX},
      {"Double", VariantFromDouble(d), kValueDouble, dBits},
      {"Single widened to a double", VariantFromSingle(0.1f), kValueSingle, sBits},
      {"Currency", VariantFromCurrency(-25000), kValueCurrency, uint64_t(int64_t(-25000))},
      {"Colour with a top byte", VariantFromKind16(0x01000000), kValueColour, 0x01000000},
      {"FourCharCode, second word 0", VariantFromFourCharCode(0x54455854), kValueFourCharCode,
       0x54455854},
      {"OpaqueWordA", VariantFromOpaqueWordA(0xDEADBEEF), kValueOpaqueWordA, 0xDEADBEEF},
      {"OpaqueWordB", VariantFromOpaqueWordB(7), kValueOpaqueWordB, 7},
  };
  for (const BoxCase& c : cases) {
    // Zero low bits mean the word is an address. This is a fatal assertion because the lines below
    // read through it.
    ASSERT_EQ(c.word & 7u, 0u) << c.why;
    VariantBox* box = VariantBoxCheck(c.word);
    ASSERT_NE(box, nullptr) << c.why;
    EXPECT_EQ(box->kind, c.kind) << c.why;
    EXPECT_EQ(VariantKindOf(c.word), c.kind) << c.why;
    EXPECT_EQ(VariantBoxPayload64(box), c.payload64) << c.why;
    VariantRelease(c.word);
  }
}

TEST_F(VariantTest, PayloadReadersGiveTheValuesBack) {
  // One below the lowest immediate Int32, so the reader has to fetch it from a box. The colour
  // further down is boxed because of its top byte 0x80.
  VariantValue big = VariantFromInt32(-536870913);
  VariantValue dbl = VariantFromDouble(1e300);
  VariantValue cur = VariantFromCurrency(123456789);
  VariantValue colour = VariantFromKind16(0x80FF8000);
  EXPECT_EQ(VariantSignedPayload(big), -536870913);
  EXPECT_EQ(VariantFloatPayload(dbl), 1e300);
  EXPECT_EQ(VariantCurrencyPayload(cur), 123456789);
  EXPECT_EQ(VariantKind16Payload(colour), 0x80FF8000u);
  for (VariantValue v : {big, dbl, cur, colour}) VariantRelease(v);
}

TEST_F(VariantTest, ReadersOfTheWrongKindReportAndGiveZero) {
  VariantValue dbl = VariantFromDouble(3.0);
  // One check for each of the five calls below. They all return zero or null, so the report is
  // what sets a wrong kind apart from a stored zero.
  ExpectChecks(5);
  EXPECT_EQ(VariantSignedPayload(dbl), 0);
  EXPECT_EQ(VariantUnsignedPayload(VariantFromInt8(3)), 0u);
  EXPECT_EQ(VariantFloatPayload(VariantFromInt32(3)), 0.0);
  EXPECT_EQ(VariantTextPayload(kVariantEmptyString), nullptr);
  EXPECT_EQ(VariantBoxCheck(VariantFromInt32(3)), nullptr);
  // Only the double has a box; the small Int8 and Int32 arguments are immediate words.
  VariantRelease(dbl);
}

// ---- Invalid words ------------------------------------------------------------------

TEST_F(VariantTest, UnknownTagsReportAndReadAsNilWithoutDereferencing) {
  // The upper bits point nowhere: any dereference would crash the test.
  const VariantValue words[] = {0x12345637u /* low byte 55 */, 0xFFFFFF3Fu /* 63 */,
                                0x000000FFu /* 255 */};
  // All three words end in the bits 111, like the immediate kinds with low bytes 0x07 to 0x2F, but
  // their low bytes 0x37, 0x3F and 0xFF belong to no kind.
  for (VariantValue w : words) {
    size_t before = ChecksSinceStart();
    EXPECT_EQ(VariantKindOf(w), kValueNil) << std::hex << w;
    VariantRetain(w);
    VariantRelease(w);
    // One report each from reading the kind, retaining and releasing.
    EXPECT_EQ(ChecksSinceStart() - before, 3u) << "each use reports " << std::hex << w;
    ExpectChecks(3);
  }
}

// ---- Ownership ----------------------------------------------------------------------

TEST_F(VariantTest, StringTextAndObjectConstructorsRetain) {
  // Each of the three starts with one reference held by the test, so a count of 2 after
  // construction shows the one that the value added.
  StringRecord* s = nullptr;
  StringFromCString(&s, "abc", Encoding::ASCII);
  TextRecord* t = nullptr;
  TextFromUTF8(&t, "xyz");
  RuntimeObject* o = NewObject(&g_plainClass);

  VariantValue vs = VariantFromString(s);
  VariantValue vt = VariantFromText(t);
  VariantValue vo = VariantFromObject(o);
  // The tag is added to an address whose low three bits are zero, 4 for a String and 3 for a Text,
  // and can be taken off again to find the record. An object's address gets no tag.
  EXPECT_EQ(vs, VariantValue(uintptr_t(s)) + 4u);
  EXPECT_EQ(vt, VariantValue(uintptr_t(t)) + 3u);
  EXPECT_EQ(vo, VariantValue(uintptr_t(o)));
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(t->count, 2);
  EXPECT_EQ(o->count, 2);
  EXPECT_EQ(VariantStringPayload(vs), s);
  EXPECT_EQ(VariantTextPayload(vt), t);

  VariantAssign(vs, vt);  // retain the string value, release the text value
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(t->count, 1);
  // The assignment left two references held through the string value, so it is released twice. The
  // text value has already lost its reference and must not be released again.
  VariantRelease(vs);
  VariantRelease(vs);
  VariantRelease(vo);
  EXPECT_EQ(s->count, 1);
  EXPECT_EQ(o->count, 1);
  StringRelease(s);
  TextRelease(t);
  ObjectRelease(o);
}

TEST_F(VariantTest, EmptyStringAndTextWordsAreSafeToCopyAndRelease) {
  VariantValue es = VariantFromString(nullptr);
  VariantValue et = VariantFromText(nullptr);
  // The words are the bare tags with no address behind them, which keeps the kind even though
  // there is no record.
  EXPECT_EQ(es, 4u);
  EXPECT_EQ(et, 3u);
  EXPECT_EQ(VariantKindOf(es), kValueString);
  EXPECT_EQ(VariantKindOf(et), kValueText);
  EXPECT_EQ(VariantStringPayload(es), nullptr);
  EXPECT_EQ(VariantTextPayload(et), nullptr);
  // Retaining, assigning and releasing boxes that hold a null record must
  // never hand the null record to the factory.
  for (int i = 0; i < 3; ++i) {
    // Each round is balanced: the string word is retained twice, once by the assignment, and
    // released twice, and the text word is retained once and released once by the assignment.
    VariantRetain(es);
    VariantRetain(et);
    VariantAssign(es, et);
    VariantRelease(es);
    VariantRelease(es);
  }
}

TEST_F(VariantTest, ReleasingABoxFreesItsPayload) {
  StringRecord* s = nullptr;
  StringFromCString(&s, "payload", Encoding::ASCII);
  const char bytes[3] = {1, 2, 3};
  VariantValue structure = VariantFromStructure(3, bytes, "Point");
  VariantValue block = VariantFromCString("counted");
  // The box keeps the address of its block in the first payload word. It is read out here so that
  // the block's own count can be watched from outside.
  char* blockText = reinterpret_cast<char*>(uintptr_t(AsBox(block)->payload[0]));
  EXPECT_EQ(CStringBlockCount(blockText), 1);
  // Copying a value counts the box only, so the block stays at 1 however many references the box
  // has.
  VariantRetain(block);
  VariantRelease(block);
  EXPECT_EQ(CStringBlockCount(blockText), 1) << "the box is counted, not the block";
  VariantRelease(structure);
  VariantRelease(block);  // the fixture sees whether the block went with it
  StringRelease(s);
}

TEST_F(VariantTest, ImmortalObjectsKeepTheirCount) {
  RuntimeObject* o = NewObject(&g_plainClass);
  // A count of 0 marks an object as immortal. Constructing, retaining and releasing a value must
  // all leave it at 0; a retain that counted would turn it into an ordinary object.
  o->count = 0;
  VariantValue v = VariantFromObject(o);
  VariantRetain(v);
  VariantRelease(v);
  EXPECT_EQ(o->count, 0);
  // Makes the object mortal again, so that the release below can free it.
  o->count = 1;
  ObjectRelease(o);
}

// Records and objects off the 8-byte grid cannot be told from tagged words.
TEST_F(VariantTest, UnalignedRecordsAreBoxedAndUnalignedObjectsRefused) {
  // The array is aligned to 8, so offset 4 puts the record exactly 4 off the grid. Its address
  // then ends in the bits 100, the same as the tag of a String word, and could not be told from
  // one.
  alignas(8) unsigned char storage[2 * sizeof(StringRecord) + 8];
  auto* record = reinterpret_cast<StringRecord*>(storage + 4);
  static uint8_t buffer[] = {2, 'h', 'i', 0};
  *record = {1, buffer, 0, 2, Encoding::ASCII};
  // The record lives in stack memory and starts with the test's single reference, so the box must
  // take it to 2 and back to 1, never to 0.
  VariantValue v = VariantFromString(record);
  ASSERT_EQ(v & 7u, 0u);
  EXPECT_EQ(VariantKindOf(v), kValueString);
  EXPECT_EQ(VariantStringPayload(v), record);
  EXPECT_EQ(record->count, 2);
  VariantRelease(v);
  EXPECT_EQ(record->count, 1) << "the box released its record";

  // An object has no boxed form to fall back on, so a misaligned one reports a check and gives
  // nil.
  ExpectChecks(1);
  auto* odd = reinterpret_cast<RuntimeObject*>(storage + 4);
  EXPECT_EQ(VariantFromObject(odd), 0u);
  EXPECT_EQ(record->count, 1) << "nothing was retained";
}

TEST_F(VariantTest, StructureWithoutDataIsEmptyNotACrash) {
  // The missing data is reported once, at construction. The name is kept, but the size of 16 is
  // dropped to 0 so that it agrees with the null data.
  ExpectChecks(1);
  VariantValue v = VariantFromStructure(16, nullptr, "Rect");
  const char* name = nullptr;
  // The outputs start with values that are neither null nor zero, so the expectations below hold
  // only if the reader really writes them.
  const void* data = reinterpret_cast<const void*>(1);
  uint32_t size = 99;
  VariantStructurePayload(v, &name, &data, &size);
  EXPECT_STREQ(name, "Rect");
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  VariantRelease(v);
}

// ---- Counted blocks -----------------------------------------------------------------

TEST_F(VariantTest, CountedBlocksLiveWhileCounted) {
  char* block = CStringBlockDuplicate("abc");
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(CStringBlockCount(block), 1);
  CStringBlockRetain(block);
  // Assigning a block to itself retains and releases the same address, so the count must come out
  // unchanged at 2.
  CStringBlockAssign(block, block);
  EXPECT_EQ(CStringBlockCount(block), 2);
  CStringBlockRelease(block);
  EXPECT_EQ(CStringBlockCount(block), 1);
  CStringBlockRelease(block);
  // The count is looked up by address, so asking about a freed block is allowed and gives -1.
  EXPECT_EQ(CStringBlockCount(block), -1) << "freed and out of the map";
  // A second release of the same address (entered once) does nothing more.
  CStringBlockRelease(block);

  // A null text gives a real, counted block with an empty string, not a null pointer, so it needs
  // a release as well.
  char* empty = CStringBlockDuplicate(nullptr);
  EXPECT_STREQ(empty, "");
  CStringBlockRelease(empty);
}

TEST_F(VariantTest, BlocksNotInTheirMapAreLeftAlone) {
  char local[] = "not counted";
  // A local array has no entry in any map. Retain and release must find that out from the address
  // and leave the memory as it is.
  CStringBlockRetain(local);
  CStringBlockRelease(local);
  WideStringBlockRelease(reinterpret_cast<char16_t*>(local));
  PascalStringBlockRelease(reinterpret_cast<uint8_t*>(local));
  EXPECT_STREQ(local, "not counted");
  // A block of one family is not counted by another.
  char* c = CStringBlockDuplicate("x");
  // The address is known to the C string map only, so the Pascal release must not touch its count.
  PascalStringBlockRelease(reinterpret_cast<uint8_t*>(c));
  EXPECT_EQ(CStringBlockCount(c), 1);
  CStringBlockRelease(c);
}

TEST_F(VariantTest, PascalBlockOfLength255) {
  // One length byte and 255 characters, the most that a one-byte length can state.
  uint8_t text[256];
  text[0] = 255;
  // Neighbouring characters differ, so a copy shifted by one byte would fail the comparison.
  for (int i = 1; i <= 255; ++i) text[i] = uint8_t('a' + i % 26);
  VariantValue v = VariantFromPString(text);
  auto* block = reinterpret_cast<uint8_t*>(uintptr_t(AsBox(v)->payload[0]));
  ASSERT_NE(block, nullptr);
  // All 256 bytes are compared, the length byte included.
  EXPECT_EQ(std::memcmp(block, text, 256), 0);
  EXPECT_EQ(PascalStringBlockCount(block), 1);
  VariantRelease(v);

  VariantValue none = VariantFromPString(nullptr);
  auto* zero = reinterpret_cast<uint8_t*>(uintptr_t(AsBox(none)->payload[0]));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero[0], 0) << "a null text gives a one-byte block holding 0";
  VariantRelease(none);
}

TEST_F(VariantTest, WideBlockRoundTripKeepsANonBmpCharacter) {
  TextRecord* text = nullptr;
  TextFromUTF8(&text, "a\xF0\x9F\x98\x80z");  // U+1F600 is a surrogate pair
  ASSERT_NE(text, nullptr);
  // The conversion below uses up one reference. Without this extra one the text would be gone
  // before it is compared with the round trip.
  TextRetain(text);
  char16_t* block = TextToWideBlock(text);  // takes one reference
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(text->count, 1);
  // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00. The closing 0 makes the comparison cover the terminator too.
  const char16_t expected[] = {u'a', 0xD83D, 0xDE00, u'z', 0};
  EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
  EXPECT_EQ(WideStringBlockCount(block), 1);
  // Reading the block back does not use it up, so the block and the new text are both released
  // below.
  TextRecord* back = TextFromWideBlock(block);
  EXPECT_TRUE(TextEquals(back, text));
  TextRelease(back);
  TextRelease(text);
  WideStringBlockRelease(block);

  // A null text becomes a counted block with only a terminator, and that block reads back as null:
  // an empty Text has no record.
  char16_t* empty = TextToWideBlock(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(TextFromWideBlock(empty), nullptr);
  EXPECT_EQ(TextFromWideBlock(nullptr), nullptr);
  WideStringBlockRelease(empty);
}

TEST_F(VariantTest, CAndWideConstructorsCopyTheirText) {
  char source[] = "copy me";
  VariantValue c = VariantFromCString(source);
  // The source is changed after construction, so the value keeps the old text only if it holds a
  // copy.
  source[0] = 'X';
  EXPECT_STREQ(reinterpret_cast<char*>(uintptr_t(AsBox(c)->payload[0])), "copy me");
  VariantValue w = VariantFromWString(u"wide");
  auto* wide = reinterpret_cast<char16_t*>(uintptr_t(AsBox(w)->payload[0]));
  EXPECT_EQ(std::u16string(wide), u"wide");
  VariantValue nullC = VariantFromCString(nullptr);
  // A null C text gives a box with no block at all. This differs from CStringBlockDuplicate and
  // VariantFromPString, which both make an empty block for null.
  EXPECT_EQ(AsBox(nullC)->payload[0], 0u);
  for (VariantValue v : {c, w, nullC}) VariantRelease(v);
}

}  // namespace
