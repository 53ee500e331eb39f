// The text operations, iterators and entry points as compiled code reaches
// them: every name resolved on the built DLL, a few calls through it.
#include <windows.h>

#include <string>

#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {

using FromUnitsFn = TextRecord** (*)(TextRecord**, const char16_t*, int32_t);
using ReleaseFn = void (*)(TextRecord*);
using SplitFn = void* (*)(TextRecord*, TextRecord*, uint32_t, void*);
using JoinFn = TextRecord* (*)(void*, TextRecord*);
using ObjectReleaseFn = void (*)(void*);
using LeftFn = TextRecord* (*)(TextRecord*, int32_t);
using HashFn = uint32_t (*)(TextRecord**);
using NewFn = void* (*)(TextRecord*);
using MoveNextFn = uint32_t (*)(void*);
using CurrentFn = uint32_t (*)(void*);
using ValueReleaseFn = void (*)(uint32_t);

using TextExports = DllFixture;

// Looks up the text functions by name in the built DLL and calls some of them through plain
// function pointers. One test just resolves names; the other makes two texts, splits, joins,
// hashes and walks them, and ends by checking that the source text has its single reference left.
// Records and values returned by the DLL are released through its own exported functions. This
// helper copies a record's units and reads a null record as the empty text.
std::u16string Units(TextRecord* t) {
  return t ? std::u16string(t->units, size_t(t->length)) : std::u16string();
}

}  // namespace

TEST_F(TextExports, EveryNameResolves) {
  const char* names[] = {
      "TextSubstring", "TextLeft", "TextRight", "TextMid", "TextBeginsWith", "TextEndsWith",
      "TextCaseMapA", "TextCaseMapB", "TextTitleCase", "TextSplit", "TextJoin", "TextReplace",
      "TextReplaceAll", "TextTrimLeft", "TextTrimRight", "TextTrim", "MurmurHash3", "TextHash",
      "CodePointIteratorInit", "CodePointIteratorBegin", "CodePointIteratorEnd",
      "CodePointIteratorAdvance", "CodePointIteratorDecodeAt", "CodePointIteratorDiffers",
      "CharacterIteratorInit", "CharacterIteratorBegin", "CharacterIteratorEnd",
      "CharacterIteratorNext", "CharacterIteratorAssign", "CharacterIteratorDestroy",
      "CharacterIteratorCurrent", "TextRetain", "TextRelease", "TextRetainAndRelease",
      "TextConcatEntry", "TextCompare", "TextCompareWithLocale", "TextEqualsEntry",
      "TextBeginsWithEntry", "TextEndsWithEntry", "TextIndexOfWithLocale", "TextIndexOfEntry",
      "TextIsEmpty", "TextLength", "TextLeftEntry", "TextRightEntry", "TextMidToEndEntry",
      "TextMidEntry", "TextCaseMapAEntry", "TextCaseMapBEntry", "TextTitleCaseEntry",
      "TextSplitEntry", "TextCharacters", "TextJoinEntry", "TextReplaceEntry",
      "TextReplaceAllEntry", "TextTrimLeftEntry", "TextTrimRightEntry", "TextTrimEntry",
      "CharacterIteratorObjectNew", "CharacterIteratorObjectMoveNext",
      "CharacterIteratorObjectCurrent", "CodePointIteratorObjectNew",
      "CodePointIteratorObjectMoveNext", "CodePointIteratorObjectCurrent",
  };
  // EXPECT rather than ASSERT, so one run lists every name that fails to resolve.
  for (const char* name : names) EXPECT_NE(Get<void*>(name), nullptr) << name;
}

TEST_F(TextExports, CallsThroughTheDll) {
  // The compiler cannot check these pointer types against the DLL. A changed signature there needs
  // the matching alias above changed too.
  auto fromUnits = Get<FromUnitsFn>("TextFromUTF16Copy");
  auto release = Get<ReleaseFn>("TextRelease");
  auto split = Get<SplitFn>("TextSplitEntry");
  auto join = Get<JoinFn>("TextJoinEntry");
  auto objectRelease = Get<ObjectReleaseFn>("ObjectRelease");
  auto left = Get<LeftFn>("TextLeftEntry");
  auto hash = Get<HashFn>("TextHash");
  auto newWalk = Get<NewFn>("CharacterIteratorObjectNew");
  auto moveNext = Get<MoveNextFn>("CharacterIteratorObjectMoveNext");
  auto current = Get<CurrentFn>("CharacterIteratorObjectCurrent");
  auto valueRelease = Get<ValueReleaseFn>("VariantRelease");
  // Fatal, because the calls below would jump through a null pointer.
  ASSERT_TRUE(fromUnits && release && split && join && objectRelease && left && hash &&
              newWalk && moveNext && current && valueRelease);

  // Seven UTF-16 units: the accented letter and the emoji take two each, the three semicolons one
  // each.
  const std::u16string source = u"e\u0301;;\U0001F600;";
  TextRecord* text = nullptr;
  TextRecord* separator = nullptr;
  fromUnits(&text, source.data(), int32_t(source.size()));
  fromUnits(&separator, u";", 1);

  // Four pieces: the letter, an empty one, the emoji, and an empty one after the last semicolon,
  // which lets join restore it.
  void* pieces = split(text, separator, 0, nullptr);
  ASSERT_NE(pieces, nullptr);
  TextRecord* joined = join(pieces, separator);
  EXPECT_EQ(Units(joined), source) << "split and join give the text back";
  release(joined);
  // The array is itself an object, so the general release function serves for it.
  objectRelease(pieces);

  // Counts characters, not units: a length of 1 returns two units, the letter with its accent.
  TextRecord* first = left(text, 1);
  EXPECT_EQ(Units(first), u"e\u0301");
  release(first);

  TextRecord* upper = nullptr;
  // The length is passed by hand and must match the literal: 7 units, as in the source text.
  fromUnits(&upper, u"E\u0301;;\U0001F600;", 7);
  EXPECT_EQ(hash(&text), hash(&upper)) << "letter case does not count";
  release(upper);

  void* walk = newWalk(text);
  int clusters = 0;
  while (moveNext(walk) == 1) {
    // Current hands over a value word that has to be released on every step.
    valueRelease(current(walk));
    ++clusters;
  }
  // The letter, two semicolons, the emoji and the last semicolon.
  EXPECT_EQ(clusters, 5);
  objectRelease(walk);
  // Split, hash and the walk have given back whatever references they took.
  EXPECT_EQ(text->count, 1);
  release(text);
  release(separator);
}
