// The input mask check: fitting, the accepted text and the literal text that
// follows, with the locale's separators pinned (one-character ones, as in
// Wine's default locale, and longer ones).
#include <gtest/gtest.h>

#include <string>

#include "controls/text/input_mask.h"
#include "controls/text/mask_walk.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "text/numbers/locale_separators.h"

namespace {

// Checks typed text against input masks: whether it fits, how much of it is accepted, and which
// literal text should follow. Most tests call TextEditMaskCheck while a PinnedSeparators object
// replaces the locale query, so results do not depend on the machine. One test feeds each result
// back in as the next input, as a field does while someone types. Empty separators are passed
// straight to MaskWalk, and the last test makes allocations fail during the check.
struct Separators {
  const char16_t* thousands;
  const char16_t* decimal;
  const char16_t* date;
  const char16_t* time;
};
constexpr Separators kPlain{u",", u".", u"/", u":"};
// A decimal separator outside ASCII and a date and a time separator of
// several characters.
constexpr Separators kLong{u"'", u"\u00B7", u"--", u" h "};

// Pins the locale's separators for the life of the object.
class PinnedSeparators {
 public:
  // The query is a plain function with no room for a context, so the separators reach it through a
  // static pointer, set before the query is installed. That pointer is shared, so keep only one
  // object alive at a time, and the separators passed in must outlive it.
  explicit PinnedSeparators(const Separators& s) {
    pinned_ = &s;
    previous_ = LocaleInfoQuerySet(&Query);
  }
  ~PinnedSeparators() { LocaleInfoQuerySet(previous_); }
  PinnedSeparators(const PinnedSeparators&) = delete;
  PinnedSeparators& operator=(const PinnedSeparators&) = delete;

 private:
  // Answers in the manner of the Windows locale call: the length with its terminator, or 0 when
  // the buffer is too small. For " h " that is 4, and a capacity of 3 gives 0. An item other than
  // the first three gets the time separator.
  static int Query(uint32_t item, char16_t* buffer, int capacity) {
    const char16_t* text = item == kLocaleThousandsSeparator ? pinned_->thousands
                           : item == kLocaleDecimalSeparator ? pinned_->decimal
                           : item == kLocaleDateSeparator    ? pinned_->date
                                                             : pinned_->time;
    int n = 0;
    while (text[n]) ++n;
    if (n + 1 > capacity) return 0;
    for (int i = 0; i <= n; ++i) buffer[i] = text[i];
    return n + 1;
  }
  static inline const Separators* pinned_;
  LocaleInfoQuery previous_;
};

class InputMaskTest : public LeakCheckedTest {};

// Holds copies of the bytes, so an outcome stays valid after the string holders in Check are gone.
struct Outcome {
  bool fits;
  std::string accepted, following;
  TextEncoding acceptedEncoding;
};

// One check with holders that already hold something, so that the release
// of the old content is exercised too.
Outcome Check(Str& text, const std::string& mask) {
  Str maskRecord(NewUtf8(mask));
  Str accepted(NewAscii("old")), following(NewAscii("old"));
  const bool fits = TextEditMaskCheck(text.h(), maskRecord.h(), accepted.h(), following.h());
  return {fits, accepted.bytes(), following.bytes(), accepted.enc()};
}

TEST_F(InputMaskTest, TextAgainstMask) {
  // When a text fails, accepted keeps what was taken before the failing character and following is
  // empty: "12345" in "###" gives "123". When it fits, following is the literal run the mask has
  // next. With "--" as date separator and "##/##", "12" is followed by "--" and "12-" by the one
  // "-" still owed, while in "12-3" the single "-" counts as the whole separator.
  struct Row {
    const char* text;
    const char* mask;
    const Separators* separators;
    bool fits;
    const char* accepted;
    const char* following;
    const char* why;
  } rows[] = {
      {"", "(###)", &kPlain, true, "", "(", "empty text: the literal run at the start follows"},
      {"(123", "(###)", &kPlain, true, "(123", ")", "the closing literal follows the digits"},
      {"12", "(###)", &kPlain, false, "", "", "a digit against a literal"},
      {"12345", "###", &kPlain, false, "123", "", "more characters than places"},
      {"abcd", ">???", &kPlain, true, "ABCD", "", "after '>' the extra characters are taken upper-cased"},
      {"x", "9", &kPlain, false, "", "", "'9' stays empty; the letter meets the end of the mask"},
      {"x", "9?", &kPlain, true, "x", "", "'9' stays empty and '?' takes the letter"},
      {"3x", "9?", &kPlain, true, "3x", "", "'9' takes a digit when there is one"},
      {"x", "a?", &kPlain, true, "x", "", "'a' takes a letter"},
      {"-", ">A", &kPlain, true, "-", "", "'A' after '>' takes punctuation"},
      {"-", "A", &kPlain, false, "", "", "'A' without a conversion does not"},
      {"ab", ">A/A", &kLong, true, "AB", "", "a conversion takes a failed separator as it is"},
      {"AbC", "<???", &kPlain, true, "abc", "", "'<' lower-cases"},
      {"aBc", ">?<??", &kPlain, true, "Abc", "", "the later conversion replaces the earlier"},
      {"1", "#\\", &kPlain, true, "1", "", "a trailing '\\' stops the following text"},
      {"12", "#\\", &kPlain, false, "1", "", "a trailing '\\' fails when the walk reaches it"},
      {"", "\\#\\?-", &kPlain, true, "", "#?-", "escaped placeholders are literal text"},
      {"1", "\\#", &kPlain, false, "", "", "an escaped '#' is no digit place"},
      {"\t", "C", &kPlain, false, "", "", "'C' skips a control character"},
      {"\xC3\x84\xC3\xA9x", "<&&?", &kPlain, true, "\xC3\xA4\xC3\xA9x", "", "non-ASCII '&' lower-cased"},
      {"\xF0\x9F\x98\x80x", ">&?", &kPlain, true, "\xF0\x9F\x98\x80X", "", "a non-BMP character stays whole"},
      {"\xC3\x9F", ">&", &kPlain, true, "\xC3\x9F", "", "no mapping to two characters (\"SS\")"},
      {"\xC3\xA4\xC3\xA4" "5x", "&&#", &kPlain, false, "\xC3\xA4\xC3\xA4" "5", "", "refused after three characters"},
      {"1,000", "#,###", &kPlain, true, "1,000", "", "the thousands separator"},
      {"1\xC2\xB7" "5", "#.#", &kLong, true, "1\xC2\xB7" "5", "", "a two-byte decimal separator"},
      {"1.5", "#.#", &kLong, false, "1", "", "the C locale's point is not the locale's"},
      {"12", "##/##", &kPlain, true, "12", "/", "the date separator follows"},
      {"12", "##/##", &kLong, true, "12", "--", "the whole long separator follows"},
      {"12--3", "##/##", &kLong, true, "12--3", "", "a completed long separator goes on fitting"},
      {"12-", "##/##", &kLong, true, "12-", "-", "text ending inside the separator owes the rest"},
      {"12-3", "##/##", &kLong, true, "12-3", "", "the first character of a separator matches"},
      {"12/3", "##/##", &kLong, false, "12", "", "another character does not"},
      {"1", "#:##", &kLong, true, "1", " h ", "a time separator with spaces"},
      {"1 h 30", "#:##", &kLong, true, "1 h 30", "", "and typed after it"},
      {"1 h 3", ">#:##", &kLong, true, "1 h 3", "", "a separator as typed matches under '>'"},
      {"1", "#~", &kPlain, true, "1", "", "'~' only raises when the walk reaches it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.why << ": \"" << row.text << "\" in \"" << row.mask << "\"");
    // Lives until the end of the loop body, so the previous query is back before the next row pins
    // its own separators.
    PinnedSeparators pinned(*row.separators);
    Str text(NewUtf8(row.text));
    const Outcome got = Check(text, row.mask);
    EXPECT_EQ(got.fits, row.fits);
    // Compared as hex, so a failure shows the exact bytes of non-ASCII text.
    EXPECT_EQ(Hex(got.accepted), Hex(row.accepted));
    EXPECT_EQ(Hex(got.following), Hex(row.following));
    // The holder went in with an ASCII string, so UTF8 shows that it was replaced, also in rows
    // that fail or accept nothing.
    EXPECT_EQ(got.acceptedEncoding, Encoding::UTF8);
  }
}

// The field completes each accepted text with the following text and checks
// the next keystroke against that: a long separator must not make it refuse
// every key after the first completion.
TEST_F(InputMaskTest, TypingThroughCompletions) {
  // In the last row the field starts as "(" and the keys 1 and 2 make it "(12) ". The next 1 gives
  // "(12) 1 h ", then 3 and 0 complete "(12) 1 h 30". Only digits are typed; the rest comes from
  // the following text.
  struct Row {
    const Separators* separators;
    const char* mask;
    const char* keys;
    const char* shown;
  } rows[] = {
      {&kLong, "##/##", "1234", "12--34"},
      {&kPlain, "##/##", "1234", "12/34"},
      {&kLong, "(##) #:##", "12130", "(12) 1 h 30"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    PinnedSeparators pinned(*row.separators);
    Str shown;
    {
      Str empty(NewUtf8("")), mask(NewUtf8(row.mask)), accepted, following;
      // An empty text already yields the literals at the start of the mask, which the field shows
      // before the first key.
      ASSERT_TRUE(TextEditMaskCheck(empty.h(), mask.h(), accepted.h(), following.h()));
      shown.reset(NewUtf8(accepted.bytes() + following.bytes()));
    }
    for (const char* key = row.keys; *key; ++key) {
      Str prospective(NewUtf8(shown.bytes() + *key)), mask(NewUtf8(row.mask)), accepted, following;
      // Stops at the first refusal, because each later key builds on the text shown after this
      // one.
      ASSERT_TRUE(TextEditMaskCheck(prospective.h(), mask.h(), accepted.h(), following.h()))
          << "key " << *key << " refused after \"" << shown.bytes() << "\"";
      shown.reset(NewUtf8(accepted.bytes() + following.bytes()));
    }
    EXPECT_EQ(shown.bytes(), row.shown);
  }
}

TEST_F(InputMaskTest, ReservedCharacterRaises) {
  PinnedSeparators pinned(kPlain);
  RaiseCapture raises;
  // The second character is needed: "1" is taken by '#', and only "2" brings the walk to '~'.
  Str text(NewUtf8("12"));
  const Outcome got = Check(text, "#~");
  EXPECT_FALSE(got.fits);
  ASSERT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
  EXPECT_EQ(got.following, "");
}

// Texts arrive in any encoding; the walk sees whole code points of their
// UTF-8 form, so a surrogate pair is one character and comes back intact.
TEST_F(InputMaskTest, TextInOtherEncodings) {
  PinnedSeparators pinned(kPlain);
  // One surrogate pair and a digit against two places. Were the pair counted as two characters,
  // '#' would meet its second half and the text would be refused.
  Str wide(U16(u"\U0001F600" u"1"), Encoding::UTF16LE);
  Outcome got = Check(wide, "&#");
  EXPECT_TRUE(got.fits);
  EXPECT_EQ(Hex(got.accepted), Hex("\xF0\x9F\x98\x80" "1"));
  Str ascii(NewAscii("ab"));
  got = Check(ascii, ">??");
  EXPECT_TRUE(got.fits);
  EXPECT_EQ(got.accepted, "AB");
  // A holder without a string counts as empty text, so the opening literal follows.
  Str absent;
  got = Check(absent, "(#)");
  EXPECT_TRUE(got.fits);
  EXPECT_EQ(got.following, "(");
}

// Left-out outputs are not made, and the check still answers.
TEST_F(InputMaskTest, OutputsMayBeLeftOut) {
  PinnedSeparators pinned(kPlain);
  Str text(NewUtf8("1")), mask(NewUtf8("#/#")), following;
  EXPECT_TRUE(TextEditMaskCheck(text.h(), mask.h(), nullptr, following.h()));
  EXPECT_EQ(following.bytes(), "/");
  EXPECT_TRUE(TextEditMaskCheck(text.h(), mask.h(), nullptr, nullptr));
}

// Separators that the locale cannot give (an empty one) reach the walk only
// from its other callers: such a separator matches nothing and completes
// nothing.
TEST(MaskWalk, EmptySeparatorMatchesNothing) {
  // The result only points at the characters and does not own them; the literals used here last
  // for the whole program. The length leaves out the terminator.
  const auto text = [](const char* s) {
    return MaskText{reinterpret_cast<const uint8_t*>(s), uint32_t(std::char_traits<char>::length(s))};
  };
  const MaskSeparators none{text(""), text(""), text(""), text("")};
  // In "#/#", "1" fits but nothing follows, as the empty separator has no text to offer, and a
  // typed "/" finds nothing to match. In "-,-" the following text stops at the empty separator,
  // giving "-" and not "--". After '>' a character that fails the separator is still taken as it
  // is.
  struct Row {
    const char* text;
    const char* mask;
    MaskOutcome outcome;
    const char* following;
  } rows[] = {
      {"1", "#/#", MaskOutcome::kFits, ""},
      {"1/", "#/#", MaskOutcome::kFails, ""},
      {"", "-,-", MaskOutcome::kFits, "-"},
      {"a", ">/", MaskOutcome::kFits, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + std::string(" in ") + row.mask);
    MaskBuffer accepted, following;
    EXPECT_EQ(MaskWalk(text(row.text), text(row.mask), none, nullptr, nullptr, &accepted, &following),
              row.outcome);
    // The following text is compared only for a fit, and by its length, so no terminator is needed
    // in the buffer.
    if (row.outcome == MaskOutcome::kFits) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(following.bytes()), following.length()),
                row.following);
    }
  }
}

class InputMaskAllocationTest : public AllocationSweepTest {};

TEST_F(InputMaskAllocationTest, WholeResultOrNothing) {
  PinnedSeparators pinned(kLong);
  Sweep("mask check", [&](int32_t n) {
    // The inputs are made before failures are switched on, so only allocations inside the check
    // can fail. The text uses an upper-cased two-byte letter and a half-typed long separator, so
    // both outputs have content to build.
    Str text(NewUtf8("\xC3\xA4" "12-")), mask(NewUtf8(">&##/##")), accepted, following;
    bool fits;
    {
      // The inner block ends the failures before the results are read, since the comparisons may
      // allocate too.
      FailingAllocation failing(n);
      fits = TextEditMaskCheck(text.h(), mask.h(), accepted.h(), following.h());
    }
    // The text fits this mask, so a false answer here means that an allocation failed. Both
    // outputs must then be empty; one filled without the other would leave the caller with half a
    // result.
    if (fits) {
      EXPECT_EQ(Hex(accepted.bytes()), Hex("\xC3\x84" "12-"));
      EXPECT_EQ(following.bytes(), "-");
    } else {
      EXPECT_EQ(accepted.get(), nullptr);
      EXPECT_EQ(following.get(), nullptr);
    }
  });
}

}  // namespace
