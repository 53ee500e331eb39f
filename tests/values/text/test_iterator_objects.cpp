// The iterator objects: MoveNext before the first Current, IteratorException
// out of sequence, values of the right kinds.
#include <vector>

#include "tests/support/harness.h"
#include "tests/text/text_test_util.h"
#include "values/text/iterator_objects.h"
#include "values/variants/variant_convert.h"

// Walks texts with the two iterator objects, one giving characters as Text values and the other
// giving code points as UInt32 values. Both follow one protocol: MoveNext answers 1 while there is
// an element and 0 at the end, and Current is valid only after a MoveNext that answered 1. Out of
// sequence, Current gives nil and raises IteratorException. A value obtained from Current belongs
// to the caller, who releases it.
class IteratorObjectsTest : public LeakCheckedTest {};

TEST_F(IteratorObjectsTest, CharacterObjectWalksClusters) {
  TextHolder text = MakeText(u"e\u0301\U0001F600");
  RuntimeObject* walk = CharacterIteratorObjectNew(text.get());
  ASSERT_NE(walk, nullptr);
  RaiseCapture raises;
  EXPECT_EQ(CharacterIteratorObjectCurrent(walk), 0u) << "nil before the first MoveNext";
  EXPECT_EQ(raises.lastClassName(), "IteratorException");
  // Cleared so that the count after the loop covers the walk alone.
  raises.clear();

  std::vector<std::u16string> seen;
  while (CharacterIteratorObjectMoveNext(walk) == 1) {
    VariantValue value = CharacterIteratorObjectCurrent(walk);
    EXPECT_EQ(VariantKindOf(value), kValueText);
    seen.push_back(UnitsOf(VariantTextPayload(value)));
    VariantRelease(value);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"e\u0301", u"\U0001F600"}));
  EXPECT_EQ(raises.count(), 0u);
  EXPECT_EQ(CharacterIteratorObjectMoveNext(walk), 0) << "stays at the end";
  EXPECT_EQ(CharacterIteratorObjectCurrent(walk), 0u) << "nil after the end";
  EXPECT_EQ(raises.lastClassName(), "IteratorException");
  ObjectRelease(walk);
  // The remaining reference is the holder's.
  EXPECT_EQ(text.get()->count, 1) << "the object's references are gone with it";
}

TEST_F(IteratorObjectsTest, CodePointObjectWalksCodePoints) {
  // Four UTF-16 units, three code points: the surrogate pair is joined to 0x1F600, and the lone
  // low surrogate at the end comes out as itself, 0xDC00.
  TextHolder text = MakeText(u"a\U0001F600\xDC00");
  RuntimeObject* walk = CodePointIteratorObjectNew(text.get());
  ASSERT_NE(walk, nullptr);
  std::vector<uint32_t> seen;
  while (CodePointIteratorObjectMoveNext(walk) == 1) {
    VariantValue value = CodePointIteratorObjectCurrent(walk);
    EXPECT_EQ(VariantKindOf(value), kValueUInt32);
    seen.push_back(VariantAsUInt32(value));
    VariantRelease(value);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{'a', 0x1F600, 0xDC00}));
  RaiseCapture raises;
  EXPECT_EQ(CodePointIteratorObjectCurrent(walk), 0u);
  EXPECT_EQ(raises.lastClassName(), "IteratorException");
  ObjectRelease(walk);
}

TEST_F(IteratorObjectsTest, EmptyTextAndWrongObjects) {
  RaiseCapture raises;
  for (auto make : {CharacterIteratorObjectNew, CodePointIteratorObjectNew}) {
    // A null text counts as the empty text, so an object is still made.
    RuntimeObject* walk = make(nullptr);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(ObjectIsA(walk, &CharacterIteratorObjectClass) +
                  ObjectIsA(walk, &CodePointIteratorObjectClass),
              1);
    // The two classes have separate entry points, so the class found here decides which pair to
    // call.
    const bool characters = ObjectIsA(walk, &CharacterIteratorObjectClass);
    EXPECT_EQ(characters ? CharacterIteratorObjectMoveNext(walk)
                         : CodePointIteratorObjectMoveNext(walk),
              0)
        << "the empty text has no first element";
    raises.clear();
    EXPECT_EQ(characters ? CharacterIteratorObjectCurrent(walk)
                         : CodePointIteratorObjectCurrent(walk),
              0u);
    EXPECT_EQ(raises.lastClassName(), "IteratorException");
    ObjectRelease(walk);
  }
  raises.clear();
  // A null iterator raises a different exception from a call out of sequence.
  EXPECT_EQ(CharacterIteratorObjectMoveNext(nullptr), 0);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  // A code-point iterator is no character iterator.
  RuntimeObject* points = CodePointIteratorObjectNew(nullptr);
  // Announced before the call: an object of the wrong class fails a check, and Current still
  // returns nil.
  ExpectChecks(1);
  EXPECT_EQ(CharacterIteratorObjectCurrent(points), 0u);
  ObjectRelease(points);
}
