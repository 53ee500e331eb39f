// The column layout of the multi-column list: width rules, the layout,
// the drag limits and the rule rewriting after a drag, headings, and the
// header's height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/listbox/column_header.h"
#include "controls/listbox/column_list_peer.h"
#include "core/exceptions/exception_classes.h"
#include "core/strings/string_core.h"
#include "debugger/protocol/debug_protocol.h"
#include "tests/support/harness.h"

// A heading line read from the debug channel passes whole: both end at the
// same character.
static_assert(kListLineTerminator == DebugProtocol::kMessageTerminator);

namespace {

// Hands the caller a reference of its own, which it must release: the setters leave it alone, as
// the release after each call below shows. The length is passed explicitly, so the text needs no
// terminator.
StringRecord* Text(const std::string& s) {
  return StringMake(s.data(), uint32_t(s.size()), Encoding::ASCII);
}

std::string Str(StringRecord* record) {  // takes the reference over
  // For a null record the byte pointer is null as well, which std::string accepts only together
  // with a length of 0.
  std::string out(reinterpret_cast<const char*>(record ? StringBytes(record) : nullptr),
                  StringByteLength(record));
  // Comes after the copy, because the bytes belong to the record and may go with its last
  // reference.
  StringRelease(record);
  return out;
}

// A list peer without a window whose rows area and font are given.
class LayoutPeer : public ColumnListPeer {
 public:
  // The width counts from left, so LayoutPeer(250, 30) spans 30 to 280. The base constructor sees
  // these bounds alone: while it runs, virtual calls do not yet reach the overrides of this class.
  explicit LayoutPeer(int16_t width, int16_t left = 0)
      : ColumnListPeer(nullptr, nullptr, -1, true, ShortRectPackFirst(0, left),
                       ShortRectPackFirst(100, int16_t(left + width))) {
    // Left and right equal those of the bounds, while the top starts at 20 instead of 0.
    // Percentages and shares are therefore taken from the same width that the test passed in.
    content = ShortRect{20, left, 100, int16_t(left + width)};
  }
  void ListContentRect(ShortRect* out) noexcept override { *out = content; }
  // Counts its calls, so that a test can tell a height kept from before from one measured again.
  int32_t ListFontLineHeight() noexcept override {
    ++measured;
    return lineHeight;
  }
  void ListColumnResized(int32_t column) noexcept override { resized.push_back(column); }
  void ListSortByColumn(int32_t column) noexcept override { sorts.push_back(column); }
  // Fixes the look to the unthemed one, so that the border width expected below does not depend on
  // the desktop's settings.
  bool ListThemeActive() noexcept override { return false; }

  // Puts the texts straight into the records (as a layout finds them).
  void Rules(const std::vector<std::string>& widths) {
    // Writing the records directly goes round the check in the setters, which is how a rule such
    // as "abc" gets into a layout. The count comes first, so that the layout covers exactly the
    // columns given here.
    ListColumnCountSet(int32_t(widths.size()));
    for (size_t c = 0; c < widths.size(); ++c) {
      // The slot owns one reference to its rule, so the old text must go before the pointer is
      // overwritten, or it would leak.
      StringRelease(columns[c].widthRule);
      // An empty string becomes a null pointer here, so the layout meets a column without a rule,
      // not one with an empty text.
      columns[c].widthRule = widths[c].empty() ? nullptr : Text(widths[c]);
    }
    // No setter has kept anything in step, so widths, positions and the total weight are stale
    // until this call.
    ListColumnsLayout();
  }
  bool SetWidth(int32_t c, const std::string& s) { return Set(&ColumnListPeer::ListColumnWidthRuleSet, c, s); }
  bool SetMin(int32_t c, const std::string& s) { return Set(&ColumnListPeer::ListColumnMinRuleSet, c, s); }
  bool SetMax(int32_t c, const std::string& s) { return Set(&ColumnListPeer::ListColumnMaxRuleSet, c, s); }
  // Stops at columnCount, since the record array has further slots past the last column.
  std::vector<int32_t> Widths() const {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < columnCount; ++c) out.push_back(columns[c].width);
    return out;
  }

  ShortRect content{};
  int32_t lineHeight = 15;
  int32_t measured = 0;
  std::vector<int32_t> resized, sorts;

 private:
  // The setter arrives as a member pointer, so one place releases the rule whether it was accepted
  // or refused. A rule the list accepts must therefore be held by a reference of the list's own.
  bool Set(bool (ColumnListPeer::*setter)(int32_t, StringRecord*), int32_t c, const std::string& s) {
    StringRecord* rule = Text(s);
    const bool ok = (this->*setter)(c, rule);
    StringRelease(rule);
    return ok;
  }
};

class ListColumnsTest : public LeakCheckedTest {};

// With left 30 and width 250 the column ends at 280, and the unused slot 1 starts there too.
// Headings without a text show their zero-based number, up to slot 63, and a maximum of -1 means
// that there is no limit.
TEST_F(ListColumnsTest, ANewListHasOneColumnAsWideAsItsBoundsHeadedZero) {
  LayoutPeer list(250, 30);
  EXPECT_EQ(list.columnCount, 1);
  EXPECT_EQ(list.columns[0].width, 250);
  EXPECT_EQ(list.columns[0].left, 30);
  EXPECT_EQ(list.columns[0].right, 280);
  EXPECT_EQ(list.columns[1].left, 280) << "slots are chained past the last column";
  EXPECT_EQ(Str(list.ListColumnTextsJoined(0)), "0");
  EXPECT_EQ(Str(list.ListColumnTextsJoined(63)), "63");
  EXPECT_EQ(list.sortedColumn, -1);
  EXPECT_EQ(list.sortDirections[5], 1);
  EXPECT_EQ(Str(list.ListColumnMinRuleGet(0)), kListMinimumRuleDefault);
  EXPECT_EQ(Str(list.ListColumnMaxRuleGet(0)), kListMaximumRuleDefault);
  EXPECT_EQ(list.columns[0].maximum, -1);
}

TEST_F(ListColumnsTest, RulesParseByTheirLastCharacter) {
  struct Row {
    const char* rule;  // null: no text at all
    ColumnWidthKind kind;
    double value;
    const char* why;
  };
  const Row rows[] = {
      {nullptr, kColumnWidthRelative, 1, "no rule is one share"},
      {"", kColumnWidthRelative, 1, "the empty text is one share"},
      {"*", kColumnWidthRelative, 1, "a lone star is one share"},
      {"3*", kColumnWidthRelative, 3, "a weight"},
      {"2.5*", kColumnWidthRelative, 2.5, "weights need not be whole"},
      {"12", kColumnWidthPixels, 12, "pixels"},
      {"-5", kColumnWidthPixels, 0, "negative numbers read as 0"},
      {"50%", kColumnWidthPercent, 50, "percent"},
      {"12px", kColumnWidthInvalid, 12, "a unit is not a form"},
      {"abc", kColumnWidthInvalid, 0, "no number, no form"},
  };
  for (const Row& row : rows) {
    // The null row passes no record at all, which is a different input from the record with an
    // empty text in the second row.
    StringRecord* rule = row.rule ? Text(row.rule) : nullptr;
    // A value that no row expects, so a parse that forgets to write its result fails even where
    // the kind is right.
    double value = -99;
    EXPECT_EQ(ColumnListPeer::ColumnWidthRuleParse(rule, &value), row.kind) << row.why;
    // For an invalid rule only the kind is binding; the numbers in those table rows are not
    // compared.
    if (row.kind != kColumnWidthInvalid) {
      EXPECT_DOUBLE_EQ(value, row.value) << row.why;
    }
    // The short form that returns just the kind must agree with the full parse for the same text,
    // the null rule included.
    EXPECT_EQ(ColumnListPeer::ColumnRuleKind(rule), row.kind) << row.why;
    StringRelease(rule);
  }
}

TEST_F(ListColumnsTest, LayoutTurnsRulesIntoWidthsAndChainedPositions) {
  struct Row {
    std::vector<std::string> rules;
    int16_t width;
    std::vector<int32_t> widths;
    int32_t share;  // of the last column; -1: not checked
    double weight;
    const char* why;
  };
  // In the first row 400 - 100 leaves 300 for a weight of 3, so one share is 100 and two are 200.
  // 30% of 301 is 90.3, cut to 90 twice, which leaves 121. Three shares of 100 are 33 each; the
  // last column becomes 34, yet its recorded share stays 33. For "abc" the first column gets 300 /
  // 3 = 100, not 250 / 2: the pixel column behind it is not yet deducted. The last then takes 300
  // - 100 - 50 = 150.
  const Row rows[] = {
      {{"100", "*", "2*"}, 400, {100, 100, 200}, 200, 3, "pixels first, weights share the rest"},
      {{"30%", "30%", "*"}, 301, {90, 90, 121}, 121, 1, "percent of the whole, truncated"},
      {{"*", "*", "*"}, 100, {33, 33, 34}, 33, 3, "the rounding loss goes to the last column"},
      {{"abc", "50", "abc"}, 300, {100, 50, 150}, -1, 0,
       "an invalid rule takes an even part of what is left"},
      {{"*", "100"}, 300, {200, 100}, -1, 1, "a relative column before a pixel one"},
      {{"", "*"}, 10, {5, 5}, 5, 2, "the empty rule is one share"},
      {{"200", "200"}, 300, {200, 200}, -1, 0, "pixels overflowing the content stay as given"},
  };
  for (const Row& row : rows) {
    LayoutPeer list(row.width);
    list.Rules(row.rules);
    EXPECT_EQ(list.Widths(), row.widths) << row.why;
    // Rows with -1 end in a column without a relative rule, so there is no share to compare.
    if (row.share >= 0) {
      EXPECT_EQ(list.lastColumnShare, row.share) << row.why;
    }
    EXPECT_DOUBLE_EQ(list.totalRelativeWeight, row.weight) << row.why;
    // The expected position is summed from the table's widths, not from the list's, so an error in
    // one width cannot hide itself in the positions after it.
    int32_t x = 0;
    for (int32_t c = 0; c < list.columnCount; ++c) {
      EXPECT_EQ(list.columns[c].left, x) << row.why << " column " << c;
      x += row.widths[size_t(c)];
    }
  }
}

TEST_F(ListColumnsTest, PositionsFollowTheScrollOffsetAndWrapAtSixteenBits) {
  LayoutPeer list(400, 10);
  // Must be set before Rules, because the layout run there is what applies the offset: 10 - 25 =
  // -15, then 85 after 100 pixels, then 385 after the remaining 300.
  list.horizontalOffset = 25;
  list.Rules({"100", "*"});
  EXPECT_EQ(list.columns[0].left, -15);
  EXPECT_EQ(list.columns[1].left, 85);
  EXPECT_EQ(list.columns[1].right, 385);

  // 32000 still fits in sixteen signed bits, but the right edge at 33000 exceeds 32767 and reads
  // as -32536. Code that compares edges of very wide lists has to allow for this.
  LayoutPeer wide(100);
  wide.Rules({"32000", "1000"});
  EXPECT_EQ(wide.columns[1].left, 32000);
  EXPECT_EQ(wide.columns[1].right, 33000 - 65536) << "platform coordinates wrap";
}

TEST_F(ListColumnsTest, LimitsComeFromTheirRulesAndANegativeMaximumMeansNone) {
  struct Row {
    const char *minimum, *maximum;
    int32_t expectMinimum, expectMaximum;
    const char* why;
  };
  // "-5" gives -1 here, although the same text as a width rule parses to 0, so the sign has to be
  // looked at separately for a maximum. With a width of 400, 25% is 100 and 50% is 200. A relative
  // maximum yields 0, which is not the same as no limit.
  const Row rows[] = {
      {"10", "-5", 10, -1, "a negative maximum is no limit"},
      {"25%", "*", 100, 0, "a relative maximum gives no pixels"},
      {"0", "50%", 0, 200, "percent of the whole width"},
  };
  for (const Row& row : rows) {
    LayoutPeer list(400);
    list.Rules({"100", "*"});
    // The default rules belong to the record and are released before the test's own references
    // take their place. The layout must then run again to turn the new texts into pixels.
    StringRelease(list.columns[0].minimumRule);
    StringRelease(list.columns[0].maximumRule);
    list.columns[0].minimumRule = Text(row.minimum);
    list.columns[0].maximumRule = Text(row.maximum);
    list.ListColumnsLayout();
    EXPECT_EQ(list.columns[0].minimum, row.expectMinimum) << row.why;
    EXPECT_EQ(list.columns[0].maximum, row.expectMaximum) << row.why;
  }
}

TEST_F(ListColumnsTest, SettersStoreRulesAndKeepTheLayoutInStep) {
  {
    // Without relative columns nothing is laid out again, but the columns
    // right of the changed one must still move.
    LayoutPeer list(400);
    list.Rules({"100", "100"});
    ASSERT_TRUE(list.SetWidth(0, "150"));
    EXPECT_EQ(list.columns[0].width, 150);
    EXPECT_EQ(list.columns[1].left, 150);
    EXPECT_EQ(Str(list.ListColumnWidthRuleGet(0)), "150");
  }
  {
    // The setter's percent truncates the product, the layout the quotient:
    // 29% of 100 is 29 here but 28 there (0.29 is just below in binary).
    LayoutPeer list(100);
    list.Rules({"10", "10"});
    ASSERT_TRUE(list.SetWidth(0, "29%"));
    EXPECT_EQ(list.columns[0].width, 29);
    // The rule is the same as before, yet a full layout moves the width by one pixel. Anyone who
    // unifies the two roundings changes one of these results.
    list.ListColumnsLayout();
    EXPECT_EQ(list.columns[0].width, 28);
  }
  {
    // A relative width rule joins the total and lays everything out.
    LayoutPeer list(300);
    list.Rules({"100", "200"});
    // One share is now 300 - 100 = 200. With "2*" on column 0 the total is 3 and a share is 100,
    // giving 200 and 100. Going back to "50" must take the weight of 2 out of the total again, so
    // that column 1 gets the whole 250.
    ASSERT_TRUE(list.SetWidth(1, "*"));
    EXPECT_DOUBLE_EQ(list.totalRelativeWeight, 1);
    EXPECT_EQ(list.Widths(), (std::vector<int32_t>{100, 200}));
    ASSERT_TRUE(list.SetWidth(0, "2*"));
    EXPECT_DOUBLE_EQ(list.totalRelativeWeight, 3);
    EXPECT_EQ(list.Widths(), (std::vector<int32_t>{200, 100}));
    ASSERT_TRUE(list.SetWidth(0, "50"));
    EXPECT_DOUBLE_EQ(list.totalRelativeWeight, 1);
    EXPECT_EQ(list.Widths(), (std::vector<int32_t>{50, 250}));
  }
  {
    // Relative limits never entered the total weight, so setting and
    // replacing them must leave it alone.
    LayoutPeer list(300);
    list.Rules({"*", "*"});
    ASSERT_TRUE(list.SetMin(0, "3*"));
    ASSERT_TRUE(list.SetMax(0, "2*"));
    ASSERT_TRUE(list.SetMin(0, "10"));
    ASSERT_TRUE(list.SetMax(0, "250"));
    // If the replaced limits were deducted like width rules, the total would fall from 2 to 2 - 3
    // - 2 = -3 and the shares would be useless.
    EXPECT_DOUBLE_EQ(list.totalRelativeWeight, 2);
    EXPECT_EQ(list.Widths(), (std::vector<int32_t>{150, 150}));
  }
}

TEST_F(ListColumnsTest, AMaximumResetWithMinusOneLetsTheColumnGrowAgain) {
  LayoutPeer list(400);
  list.Rules({"100", "100"});
  ASSERT_TRUE(list.SetMax(0, "120"));
  EXPECT_EQ(list.columns[0].maximum, 120);
  ASSERT_TRUE(list.SetMax(0, "-1"));
  EXPECT_EQ(list.columns[0].maximum, -1);
  // The width goes in as the proposal and comes back as the permitted value, so it needs a
  // variable of its own.
  int32_t width = 300;
  EXPECT_EQ(list.ListColumnWidthConstrain(0, &width, 300), kColumnConstrainFree);
  EXPECT_EQ(width, 300) << "a reset maximum must not pin the column at zero";
}

TEST_F(ListColumnsTest, AnInvalidRuleRaisesAndChangesNothing) {
  using Setter = bool (ColumnListPeer::*)(int32_t, StringRecord*);
  // The three setters share one signature and one way of refusing, so the same checks run for each
  // on a fresh list.
  const Setter setters[] = {&ColumnListPeer::ListColumnWidthRuleSet,
                            &ColumnListPeer::ListColumnMinRuleSet,
                            &ColumnListPeer::ListColumnMaxRuleSet};
  for (Setter setter : setters) {
    LayoutPeer list(300);
    list.Rules({"*", "2*"});
    const std::vector<int32_t> before = list.Widths();
    // Starts to listen after the list is set up, so the count of 1 belongs to the refused rule.
    RaiseCapture raises;
    StringRecord* bad = Text("12px");
    EXPECT_FALSE((list.*setter)(0, bad));
    StringRelease(bad);
    ASSERT_EQ(raises.count(), 1u);
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
    StringRecord* message = ExceptionMessage(raises.last());
    // Str gives up one reference, and the one behind the message belongs to the exception, so an
    // extra reference is taken first.
    StringRetainRecord(message);
    EXPECT_NE(Str(message).find("12px"), std::string::npos);
    EXPECT_EQ(list.Widths(), before);
    // Still 1 + 2: the rule has to be checked before the old weight is withdrawn, or a refusal
    // would leave the total at 2.
    EXPECT_DOUBLE_EQ(list.totalRelativeWeight, 3);
    EXPECT_EQ(Str(list.ListColumnWidthRuleGet(0)), "*");
    EXPECT_EQ(Str(list.ListColumnMinRuleGet(0)), kListMinimumRuleDefault);
    EXPECT_EQ(Str(list.ListColumnMaxRuleGet(0)), kListMaximumRuleDefault);
  }
}

TEST_F(ListColumnsTest, ConstrainHoldsADraggedWidthBetweenItsLimits) {
  struct Row {
    std::vector<std::string> rules;
    int16_t width;
    const char *minimum, *maximum, *neighbourMaximum;  // of columns 0 and 1; null: default
    int32_t proposed, x;
    int32_t result, expect;
    const char* why;
  };
  // Result 0 leaves the proposal alone, 1 means raised to a lower bound, 2 cut to an upper one.
  // Weights 1 and 2 in 300 pixels give 100 and 200, so the cap is 100 + 200 + 1 = 301; a middle
  // neighbour of 100 gives 100 + 100 = 200. With a neighbour limited to 120, the pair's 200 leaves
  // at least 80. At x = -5 the width of 100 grows by 5 to 105.
  const Row rows[] = {
      {{"100", "100"}, 400, nullptr, nullptr, nullptr, 130, 130, 0, 130, "free"},
      {{"100", "100"}, 400, "50", nullptr, nullptr, 30, 30, 1, 50, "held at the minimum"},
      {{"100", "100"}, 400, nullptr, "200", nullptr, 250, 250, 2, 200, "held at the maximum"},
      {{"1*", "2*"}, 300, nullptr, nullptr, nullptr, 290, 290, 0, 290,
       "the relative neighbour can still give"},
      {{"1*", "2*"}, 300, nullptr, nullptr, nullptr, 320, 250, 2, 301,
       "the last neighbour gives all of its share and one more"},
      {{"*", "*", "*"}, 300, nullptr, nullptr, nullptr, 250, 250, 2, 200,
       "a middle neighbour gives all of its width"},
      {{"*", "*"}, 200, nullptr, nullptr, "120", 50, 50, 1, 80,
       "the neighbour cannot grow past its maximum"},
      {{"*", "*"}, 200, nullptr, nullptr, nullptr, 100, -5, 1, 105,
       "the mouse left of the rows area pulls back in"},
      {{"*", "*"}, 200, nullptr, nullptr, nullptr, 100, 210, 2, 91,
       "the mouse right of the rows area pulls back in"},
  };
  for (const Row& row : rows) {
    LayoutPeer list(row.width);
    list.Rules(row.rules);
    // Limits go in after the width rules, since a percentage or the neighbour's room makes sense
    // only for a finished layout.
    if (row.minimum) list.SetMin(0, row.minimum);
    if (row.maximum) list.SetMax(0, row.maximum);
    if (row.neighbourMaximum) list.SetMax(1, row.neighbourMaximum);
    int32_t w = row.proposed;
    EXPECT_EQ(list.ListColumnWidthConstrain(0, &w, row.x), row.result) << row.why;
    EXPECT_EQ(w, row.expect) << row.why;
  }
}

TEST_F(ListColumnsTest, DraggingABorderMovesWidthsAndRewritesRules) {
  struct Row {
    std::vector<std::string> rules;
    int16_t width;
    int32_t column, dragTo;
    std::vector<int32_t> widths;
    std::vector<std::string> rulesAfter;  // as the getters read them
    const char* why;
  };
  // In the first row 100 grows to 150 and the neighbour shrinks from 200 to 150, so both weights
  // become 1. In the third, the neighbour goes from 150 to 130 and serves as weight 1, which makes
  // the untouched column 150 / 130 = 1.153846. In the second, 100 of 400 is written back as 25%.
  // The last row still reads "*" and not "1*", which shows that its rules were not rewritten.
  const Row rows[] = {
      {{"1*", "2*"}, 300, 0, 150, {150, 150}, {"1*", "1*"},
       "relative pair: weights rewritten from the widths"},
      {{"50%", "100"}, 400, 0, 100, {100, 100}, {"25%", "100"},
       "no relative column: only the dragged one changes, its rule goes stale"},
      {{"100", "*", "*"}, 400, 0, 120, {120, 130, 150}, {"120", "1*", "1.153846*"},
       "a pixel column next to relative ones: the neighbour takes the difference"},
      {{"*", "*"}, 200, 1, 50, {100, 100}, {"*", "*"}, "the last column's border does nothing"},
  };
  for (const Row& row : rows) {
    LayoutPeer list(row.width);
    list.Rules(row.rules);
    list.ListColumnDragBorder(row.column, row.dragTo, true);
    EXPECT_EQ(list.Widths(), row.widths) << row.why;
    for (size_t c = 0; c < row.rulesAfter.size(); ++c)
      EXPECT_EQ(Str(list.ListColumnWidthRuleGet(int32_t(c))), row.rulesAfter[c]) << row.why;
    EXPECT_EQ(list.columns[1].left, list.columns[0].right) << row.why;
  }
  // The first drag passes false and must stay silent; the second passes true, so the single entry
  // has to be column 1.
  LayoutPeer list(400);
  list.Rules({"100", "100"});
  list.ListColumnDragBorder(0, 140, false);
  list.ListColumnDragBorder(1, 90, true);
  EXPECT_EQ(list.resized, std::vector<int32_t>{1}) << "only a notifying drag reports";
}

TEST_F(ListColumnsTest, HeadingsSplitAtTheSeparatorAndJoinBack) {
  LayoutPeer list(400);
  list.ListColumnCountSet(4);
  // The newline ends the heading line, so the text behind it must not reach column 3, which falls
  // back to its number. The two tabs in a row leave field 1 empty.
  StringRecord* line = Text("Name\t\tSize\nnot a heading");
  list.ListHeadingSet(-1, line);
  StringRelease(line);
  const char* expected[] = {"Name", "1", "Size", "3"};
  for (int32_t c = 0; c < 4; ++c)
    EXPECT_EQ(Str(list.ListColumnTextsJoined(c)), expected[c]) << "an empty field shows its number";
  StringRecord* joined = list.ListColumnTextsJoined(-1);
  // Compared without Str, which would release the record although it is still needed for the
  // second list.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(StringBytes(joined)), joined->length),
            "Name\t1\tSize\t3");

  LayoutPeer copy(400);
  copy.ListColumnCountSet(4);
  copy.ListHeadingSet(-1, joined);
  // Gives back the reference to joined that was kept until here. The filled-in numbers went into
  // the copy as ordinary texts, so both lines read the same.
  EXPECT_EQ(Str(copy.ListColumnTextsJoined(-1)), Str(joined));

  StringRecord* empty = Text("");
  // An empty text takes the heading "Size" away again, and column 2 returns to showing its number.
  list.ListHeadingSet(2, empty);
  list.ListHeadingSet(70, empty);  // outside the slots: ignored
  StringRelease(empty);
  EXPECT_EQ(Str(list.ListColumnTextsJoined(2)), "2");
  EXPECT_EQ(Str(list.ListColumnTextsJoined(70)), "");
}

TEST_F(ListColumnsTest, HeaderHeightIsTheLineHeightPlusFiveAtLeastTwenty) {
  struct Row {
    int32_t lineHeight, height;
  };
  // 15 + 5 is exactly the lower bound of 20; 10 + 5 is raised to it and 16 + 5 = 21 is the first
  // height above it.
  const Row rows[] = {{10, 20}, {15, 20}, {16, 21}, {18, 23}};
  for (const Row& row : rows) {
    LayoutPeer list(100);
    list.lineHeight = row.lineHeight;
    EXPECT_EQ(list.ListHeaderHeight(), row.height) << "line height " << row.lineHeight;
  }
}

TEST_F(ListColumnsTest, HeaderHeightIsMeasuredAgainForAnotherStyleOfTheSameSize) {
  LayoutPeer list(100);
  list.lineHeight = 18;
  EXPECT_EQ(list.ListHeaderHeight(), 23);
  EXPECT_EQ(list.ListHeaderHeight(), 23);
  EXPECT_EQ(list.measured, 1) << "an unchanged style is not measured again";
  // The face name is part of what the kept height depends on. A new line height alone would go
  // unnoticed, because nothing asks for it while the style is the same. The reference goes to the
  // list, hence no release here.
  list.fontName = Text("Courier New");
  list.lineHeight = 30;
  EXPECT_EQ(list.ListHeaderHeight(), 35) << "the face changed, the size did not";
  // A change of unit also forces a measurement, the third one; 12 + 5 = 17 is then raised to 20.
  list.textUnit = 1;
  list.lineHeight = 12;
  EXPECT_EQ(list.ListHeaderHeight(), 20);
  EXPECT_EQ(list.measured, 3);
}

TEST_F(ListColumnsTest, AnUnhandledHeadingPressSortsAndFlipsTheSortedDirection) {
  LayoutPeer list(300);
  list.Rules({"100", "100", "100"});
  // Direction 0 marks a column that does not sort, so pressing its heading leaves both the sorted
  // column and the sort calls as they were.
  list.sortDirections[2] = 0;
  list.ListHeadingPress(1);
  EXPECT_EQ(list.sortedColumn, 1);
  EXPECT_EQ(list.sortDirections[1], 1) << "the first press keeps the stored direction";
  // Column 1 is already the sorted one, so this press turns 1 into -1 and the next turns it back.
  list.ListHeadingPress(1);
  EXPECT_EQ(list.sortDirections[1], -1);
  list.ListHeadingPress(1);
  EXPECT_EQ(list.sortDirections[1], 1);
  list.ListHeadingPress(2);
  EXPECT_EQ(list.sortedColumn, 1) << "a column that does not sort is not taken";
  EXPECT_EQ(list.sorts, (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(ListColumnsTest, BorderAndContentRectangles) {
  LayoutPeer list(200, 10);
  list.ListBorderSet(true);
  EXPECT_EQ(list.insetLeft, 2) << "classic border";
  ShortRect inner{};
  list.ListInnerRect(&inner);
  // The inner rectangle comes in by 1 on each side, not by the inset of 2: 10 + 1, 210 - 1 and 100
  // - 1.
  EXPECT_EQ(inner.left, 11);
  EXPECT_EQ(inner.right, 209);
  EXPECT_EQ(inner.bottom, 99);
  // One pixel wide and high: taking 1 off each side would put the left at 6 and the right at 5, an
  // inverted rectangle, which has to come back as zeros.
  list.bounds = ShortRect{5, 5, 6, 6};
  list.ListInnerRect(&inner);
  EXPECT_EQ(inner.right, 0) << "an empty inner rectangle is the zero rectangle";
  list.ListBorderSet(false);
  EXPECT_EQ(list.insetTop, 0);
}

}  // namespace
