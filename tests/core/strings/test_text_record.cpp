// Text records: making, sharing, releasing, joining and counting clusters.
#include <vector>

#include "tests/support/harness.h"
#include "text/encodings/byte_vector_sink.h"
#include "tests/text/icu_locale_pin.h"
#include "text/records/text_concat.h"
#include "text/records/text_length.h"
#include "tests/text/text_test_util.h"

// Tests run under the leak check, so each reference taken through a plain TextRecord pointer has
// to be given back by hand, as TextHolderRelease and TextRelease do below.
class TextRecordTest : public LeakCheckedTest {};

TEST_F(TextRecordTest, ZeroUnitsNeverMakeARecord) {
  // The address 0x1 is a marker that is never dereferenced. It is set again before each call to
  // prove that the function stores null itself and does not leave the caller's old pointer in
  // place.
  TextRecord* out = reinterpret_cast<TextRecord*>(0x1);
  const char16_t units[] = u"abc";
  EXPECT_EQ(*TextFromUTF16Copy(&out, units, 0), nullptr);
  out = reinterpret_cast<TextRecord*>(0x1);
  EXPECT_EQ(*TextFromUTF16Copy(&out, nullptr, 3), nullptr);
  out = reinterpret_cast<TextRecord*>(0x1);
  EXPECT_EQ(*TextFromUTF16Copy(&out, units, -2), nullptr);
  EXPECT_EQ(TextBufferAlloc(-1), nullptr) << "a negative size is impossible";
}

TEST_F(TextRecordTest, WrappingANonNullBufferOfNoUnitsFreesIt) {
  // The record counter cannot see the buffer; this passes under the leak
  // fixture and shows the buffer was accepted and dropped, not stored.
  TextRecord* out = nullptr;
  // The buffer belongs to the call from here on, even though no record results, so the caller must
  // not free it.
  TextWrapBuffer(&out, TextBufferAlloc(1), 0, 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(TextRecordTest, CopyHasTerminatorAndCountOne) {
  const char16_t units[] = {u'a', 0, u'b'};
  TextHolder text;
  // The length is passed explicitly because the text contains U+0000, and a search for a
  // terminator would stop after one unit.
  TextFromUTF16Copy(text.out(), units, 3);
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(text.get()->count, 1);
  EXPECT_EQ(text.get()->length, 3);
  // Zero means that the clusters have not been counted yet, not that there are none.
  EXPECT_EQ(text.get()->graphemes, 0);
  EXPECT_EQ(text.get()->units[1], 0) << "embedded U+0000 is kept";
  EXPECT_EQ(text.get()->units[3], 0) << "terminating unit";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(text.get()) % 4, 0u) << "low two bits carry tags";
}

TEST_F(TextRecordTest, HolderOperationsCountReferences) {
  TextHolder a = MakeText(u"x");
  TextRecord* record = a.get();
  TextRecord* copy = nullptr;
  TextHolderCopy(&copy, a.address());
  EXPECT_EQ(copy, record);
  EXPECT_EQ(record->count, 2);
  // The slot is both source and target, so the record must survive the exchange with its count of
  // 2 intact.
  TextHolderAssign(&copy, &copy);  // self-assignment changes nothing
  EXPECT_EQ(record->count, 2);
  TextHolder b = MakeText(u"y");
  // Assignment drops the slot's old reference and takes one on the new record: "x" goes from 2 to
  // 1 and "y" from 1 to 2.
  TextHolderAssign(&copy, b.address());
  EXPECT_EQ(record->count, 1);
  EXPECT_EQ(b.get()->count, 2);
  TextHolderRelease(&copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(b.get()->count, 1);
  // The count is 1 at this point, so releasing before retaining would free the record while it is
  // still in use.
  TextRetainAndRelease(record, record);  // the assignment form keeps the count
  EXPECT_EQ(record->count, 1);
}

struct ClusterCase {
  std::u16string units;
  int32_t clusters;
  const char* why;
};

TEST_F(TextRecordTest, CharacterCountFollowsGraphemeClusters) {
  const ClusterCase cases[] = {
      {u"abc", 3, "ASCII"},
      {u"e\u0301", 1, "letter + combining acute"},
      {u"\u1100\u1161\u11A8", 1, "Hangul L V T jamo"},
      {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, "emoji ZWJ family"},
      {u"\U0001F1E9\U0001F1EA", 1, "pair of regional indicators"},
      {u"\r\n", 1, "CR LF"},
      {std::u16string(1, char16_t(0xD800)) + u"a", 2, "lone surrogate is its own cluster"},
  };
  for (const ClusterCase& c : cases) {
    EXPECT_EQ(TextCharacterCount(c.units.data(), int32_t(c.units.size())), c.clusters) << c.why;
    // The same units are counted again through a record, so the direct count and the stored one
    // have to agree.
    TextHolder text = MakeText(c.units);
    EXPECT_EQ(TextLength(text.get()), c.clusters) << c.why;
  }
  EXPECT_EQ(TextCharacterCount(nullptr, 4), 0);
  EXPECT_EQ(TextLength(nullptr), 0);
}

TEST_F(TextRecordTest, CacheIsStoredOnceAndSharedByEveryHolder) {
  TextHolder first = MakeText(u"e\u0301e\u0301");
  // Copying the holder shares the record and does not duplicate it, which is why a count stored
  // through one holder shows up in the other.
  TextHolder second = first;
  EXPECT_EQ(first.get()->graphemes, 0) << "not counted yet";
  EXPECT_EQ(TextLength(second.get()), 2);
  EXPECT_EQ(first.get()->graphemes, 2) << "visible through the other holder";
  // A maker that knows the count stores it, and readers trust it.
  TextRecord* wrapped = nullptr;
  char16_t* buffer = TextBufferAlloc(3);
  buffer[0] = u'a';
  buffer[1] = u'b';
  // The count 7 is deliberately wrong for two letters. A recount would give 2, so getting 7 back
  // proves that a nonzero stored count is used as it is.
  TextWrapBuffer(&wrapped, buffer, 2, 7);
  EXPECT_EQ(TextLength(wrapped), 7);
  TextRelease(wrapped);
}

TEST_F(TextRecordTest, EmptinessTests) {
  EXPECT_TRUE(TextIsEmpty(nullptr));
  TextHolder text = MakeText(u"a");
  EXPECT_FALSE(TextIsEmpty(text.get()));
  // These records live on the stack and only borrow their units, so they must never be retained or
  // released. Each isolates one condition: zero length with valid units, then null units with a
  // length of 1.
  TextRecord fake{1, text.get()->units, 0, 0, nullptr};
  EXPECT_TRUE(TextIsEmpty(&fake)) << "length 0";
  TextRecord noUnits{1, nullptr, 1, 1, nullptr};
  EXPECT_TRUE(TextIsEmpty(&noUnits)) << "null units";
}

TEST_F(TextRecordTest, ConcatenationMergesClustersAcrossTheSeam) {
  TextHolder letter = MakeText(u"e");
  TextHolder accent = MakeText(u"\u0301");
  // Counting both operands first fills their stored counts. Adding them would give 2, but the
  // accent joins the letter and the correct result is 1, so the joined record has to start
  // uncounted.
  EXPECT_EQ(TextLength(letter.get()), 1);
  EXPECT_EQ(TextLength(accent.get()), 1);
  TextHolder joined;
  TextConcat(joined.out(), letter.get(), accent.get());
  ASSERT_NE(joined.get(), nullptr);
  EXPECT_EQ(UnitsOf(joined.get()), u"e\u0301");
  EXPECT_EQ(joined.get()->units[2], 0);
  EXPECT_EQ(joined.get()->graphemes, 0) << "the sum of counts is not stored";
  EXPECT_EQ(TextLength(joined.get()), 1);

  TextHolder method;
  TextRecord** slot = method.out();
  // The result slot stands between the two operands in this form, and its address is also the
  // return value.
  EXPECT_EQ(TextConcatMethod(letter.get(), slot, accent.get()), slot);
  EXPECT_EQ(UnitsOf(method.get()), u"e\u0301") << "left operand first";
}

TEST_F(TextRecordTest, ConcatenationWithAnEmptyOperandSharesTheOther) {
  TextHolder text = MakeText(u"abc");
  TextHolder left, right, none;
  TextConcat(left.out(), nullptr, text.get());
  TextConcat(right.out(), text.get(), nullptr);
  TextConcat(none.out(), nullptr, nullptr);
  EXPECT_EQ(left.get(), text.get());
  EXPECT_EQ(right.get(), text.get());
  // The three references are text, left and right: joining with null adds a reference to the
  // existing record and copies no units.
  EXPECT_EQ(text.get()->count, 3);
  EXPECT_EQ(none.get(), nullptr);
}

TEST_F(TextRecordTest, ByteVectorSinkGrowsTheCallersVector) {
  std::vector<uint8_t> bytes = {1};
  {
    ByteVectorSink sink(&bytes);
    EXPECT_TRUE(sink.Reserve(64));
    EXPECT_GE(bytes.capacity(), 64u);
    // Appending starts after the byte already in the vector, so the size goes from 1 to 3.
    // Resize(5) then adds two zero bytes.
    EXPECT_TRUE(sink.Append("ab", 2));
    EXPECT_TRUE(sink.Resize(5));
    EXPECT_EQ(sink.Size(), 5u);
    EXPECT_EQ(sink.Data(), bytes.data());
  }
  // The sink is gone; the vector is the caller's.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 'a', 'b', 0, 0}));
}
