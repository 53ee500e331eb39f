// Text-style records (clear, assign-if-changed, applying to a context) and
// the process-wide font-family list.
#include <gtest/gtest.h>

#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "graphics/context/drawing_context.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/styles/text_style.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Checks style records, which are plain structs holding a counted reference to a font name, and
// the font-family list with its character sets. Most checks are about who owns the name: assigning
// hands the destination a reference of its own, clearing drops the pointer without releasing it,
// and a context keeps a reference beside the caller's. The tests therefore retain names by hand
// and compare record addresses and counts as well as values.
class TextStyleTest : public LeakCheckedTest {
 protected:
  // The family list lives for the whole process: made before any test
  // counts records.
  static void SetUpTestSuite() { FontFamilyCount(); }
};

// Stores the name pointer without retaining it. A record that is to own its name needs a retain by
// the caller first.
TextStyleRecord Style(StringRecord* name, float size, uint8_t b, uint8_t i, uint8_t u, uint8_t unit) {
  return TextStyleRecord{name, size, b, i, u, unit};
}

TEST_F(TextStyleTest, AssignIfChangedCopiesOnlyDifferences) {
  // Two separate records with equal text and one that differs in letter case, so comparing by
  // address, by content and without case would each give a different outcome.
  Str arial(NewAscii("Face")), arialAgain(NewAscii("Face")), lower(NewAscii("face"));
  struct Case {
    const char* why;
    // The destination is always 12, bold, not italic, not underlined, unit 2, so each row shows
    // the effect of one difference.
    TextStyleRecord source;
    bool changed;
  } const cases[] = {
      {"an equal style under another name record changes nothing",
       Style(arialAgain.get(), 12, 1, 0, 0, 2), false},
      {"the names compare with letter case", Style(lower.get(), 12, 1, 0, 0, 2), true},
      {"size", Style(arial.get(), 13, 1, 0, 0, 2), true},
      {"bold", Style(arial.get(), 12, 0, 0, 0, 2), true},
      {"italic", Style(arial.get(), 12, 1, 1, 0, 2), true},
      {"underline", Style(arial.get(), 12, 1, 0, 1, 2), true},
      {"unit", Style(arial.get(), 12, 1, 0, 0, 3), true},
      {"no name against a name", Style(nullptr, 12, 1, 0, 0, 2), true},
  };
  for (const Case& c : cases) {
    // The destination must own a reference, because an assignment that changes the name gives up
    // the old one.
    StringRetainRecord(arial.get());
    TextStyleRecord destination = Style(arial.get(), 12, 1, 0, 0, 2);
    EXPECT_EQ(TextStyleAssignIfChanged(&destination, &c.source), c.changed ? 1 : 0) << c.why;
    if (c.changed) {
      // The destination points to the source's own name record, not to a copy of its text.
      EXPECT_EQ(destination.fontName, c.source.fontName) << c.why;
      EXPECT_EQ(destination.size, c.source.size) << c.why;
      EXPECT_EQ(destination.bold, c.source.bold) << c.why;
      EXPECT_EQ(destination.italic, c.source.italic) << c.why;
      EXPECT_EQ(destination.underline, c.source.underline) << c.why;
      EXPECT_EQ(destination.textUnit, c.source.textUnit) << c.why;
    } else {
      // The source held an equal text in another record; finding the old address here shows that
      // nothing at all was written.
      EXPECT_EQ(destination.fontName, arial.get()) << c.why << ": the name record stays";
    }
    StringRelease(destination.fontName);  // the one reference the record owns
  }
  // Assigning a style its own name record keeps exactly one reference.
  StringRetainRecord(arial.get());
  TextStyleRecord a = Style(arial.get(), 1, 0, 0, 0, 0);
  const TextStyleRecord b = Style(arial.get(), 2, 0, 0, 0, 0);
  EXPECT_EQ(TextStyleAssignIfChanged(&a, &b), 1);
  // One reference is held by the test and one by a; b only borrows. Taking the new reference and
  // dropping the old must cancel out, so 2 stays 2.
  EXPECT_EQ(arial.get()->count, 2);
  StringRelease(a.fontName);
  EXPECT_EQ(TextStyleAssignIfChanged(nullptr, &b), 0);
}

TEST_F(TextStyleTest, ClearLeavesTheNameToTheCaller) {
  // The record borrows this name, so the count is 1 both before and after the clearing.
  Str name(NewAscii("Face"));
  TextStyleRecord r = Style(name.get(), 9, 1, 1, 1, 4);
  TextStyleRecordClear(&r);
  EXPECT_EQ(r.fontName, nullptr);
  EXPECT_EQ(r.size, 0.0f);
  // The OR of the four bytes is 0 only if each of them is 0.
  EXPECT_EQ(r.bold | r.italic | r.underline | r.textUnit, 0);
  EXPECT_EQ(name.get()->count, 1) << "clearing releases nothing";
}

TEST_F(TextStyleTest, ApplyingAStyleSetsTheContextsFont) {
  DrawingContext context(nullptr);
  Str name(NewAscii("Face"));
  // Bold and underline are set and italic is not, so the flags must be combined from the separate
  // bytes. The size 17.5 is exact in binary, which allows comparing it without a tolerance.
  const TextStyleRecord r = Style(name.get(), 17.5f, 1, 0, 1, kTextUnitPoint);
  context.TextStyleApply(&r);
  // The context shares the same record. The test's own reference is dropped first at the end of
  // the test, and the context's keeps the name alive until the context goes too.
  EXPECT_EQ(context.FontName(), name.get());
  EXPECT_EQ(context.FontSize(), 17.5f);
  EXPECT_EQ(context.Style(), kStyleBold | kStyleUnderline);
  EXPECT_EQ(context.TextUnit(), kTextUnitPoint);
  EXPECT_EQ(name.get()->count, 2) << "the context holds a reference of its own";
}

TEST_F(TextStyleTest, FamiliesAreListedWithTheirCharacterSets) {
  const int32_t count = FontFamilyCount();
  // An ASSERT because the first and the last index are used below, and an empty list has neither.
  ASSERT_GT(count, 0);
  const int32_t preferred = SystemCharSetGet();
  {
    RaiseCapture raises;
    // Valid indexes run from 0 to count - 1. Both neighbours of that range give null and raise
    // once each, which makes the two raises.
    EXPECT_EQ(FontFamilyName(-1), nullptr);
    EXPECT_EQ(FontFamilyName(count), nullptr);
    ASSERT_EQ(raises.count(), 2u);
    EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  }
  Str last(FontFamilyName(count - 1));
  ASSERT_NE(last.get(), nullptr);
  EXPECT_EQ(last.get()->encoding, Encoding::UTF16);
  EXPECT_GT(last.get()->length, 0u);

  // A listed family answers one of its sets, whatever the letter case of
  // the name asked for; an unknown family answers the preferred set.
  Str first(FontFamilyName(0));
  StringRecord* upper = StringFactoryGet()->CaseMapUpper(first.get());
  // The lookup uses up one reference to the name. The first name is kept by the test and needs an
  // extra one; the upper-case copy is handed over for good.
  StringRetainRecord(first.get());
  const int32_t set = FontCharSetFor(first.get());
  EXPECT_EQ(FontCharSetFor(upper), set);
  EXPECT_GE(set, 0);
  EXPECT_EQ(FontCharSetFor(NewAscii("No Such Family 7f3a")), preferred);
  EXPECT_EQ(FontCharSetFor(nullptr), preferred);
}

}  // namespace
