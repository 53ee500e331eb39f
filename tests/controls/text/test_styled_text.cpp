// Styled text: lines and runs against a fake native object, then the rich
// edit and the plain EDIT behind the real native objects, with surrogate
// pairs and CR LF line ends in every offset-taking operation.
#include <windows.h>

#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/text/native_styled_text.h"
#include "controls/text/styled_text.h"
#include "core/objects/class_descriptor.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// A native object that holds a UTF-8 text and remembers the alignments it
// is asked for and given; its runs make its text as the real ones do.
class FakeNative final : public NativeStyledText {
 public:
  ~FakeNative() override {
    // Runs still in the list carry the reference RunInsert took. It is given back here, or they
    // would outlive the test.
    for (RuntimeObject* run : runs) ObjectRelease(run);
  }
  void RangeBoldSet(int32_t, int32_t, bool) noexcept override {}
  void RangeItalicSet(int32_t, int32_t, bool) noexcept override {}
  void RangeUnderlineSet(int32_t, int32_t, bool) noexcept override {}
  void RangeFontSet(int32_t, int32_t, StringRecord*) noexcept override {}
  void RangeSizeSet(int32_t, int32_t, float) noexcept override {}
  void RangeColourSet(int32_t, int32_t, uint32_t) noexcept override {}
  bool RangeBold(int32_t, int32_t) noexcept override { return false; }
  bool RangeItalic(int32_t, int32_t) noexcept override { return false; }
  bool RangeUnderline(int32_t, int32_t) noexcept override { return false; }
  StringRecord* RangeFont(int32_t, int32_t) noexcept override { return nullptr; }
  double RangeSize(int32_t, int32_t) noexcept override { return 0; }
  uint32_t RangeColour(int32_t, int32_t) noexcept override { return 0; }
  int32_t RunCount() noexcept override { return int32_t(runs.size()); }
  // Hands out a reference that the caller has to release, and null for an index below 0 or not
  // below the count.
  RuntimeObject* RunAt(int32_t index) noexcept override {
    if (index < 0 || index >= RunCount()) return nullptr;
    ObjectRetain(runs[size_t(index)]);
    return runs[size_t(index)];
  }
  // Holds a reference for as long as the run is in the list, so the caller may release its own at
  // once. The index is not checked: it must lie between 0 and RunCount(), and RunCount() itself
  // means the end, which is how RunAppend uses it.
  void RunInsert(RuntimeObject* run, int32_t index) noexcept override {
    ObjectRetain(run);
    runs.insert(runs.begin() + index, run);
  }
  void RunAppend(RuntimeObject* run) noexcept override { RunInsert(run, RunCount()); }
  // The list's reference is given back before the erase, because afterwards nothing here would
  // still name the run. The index must be that of a run in the list.
  void RunRemove(int32_t index) noexcept override {
    ObjectRelease(runs[size_t(index)]);
    runs.erase(runs.begin() + index);
  }
  int32_t RunIndexValue(int32_t index) noexcept override { return index; }
  // Notes the span and answers a fixed 7, so a 7 found later in a range shows that it came through
  // this call.
  int32_t AlignmentOf(int32_t start, int32_t length) noexcept override {
    askedFor = {start, length};
    return 7;
  }
  void AlignmentSet(int32_t start, int32_t length, int32_t alignment) noexcept override {
    given = {start, length, alignment};
  }
  StringRecord* TextGet() noexcept override { return NewUtf8(text); }
  // Joins the texts of the runs in order. Until this is called the text stays as it was, so a test
  // that reads the right text also learns that the change was announced.
  void ContentsChanged() noexcept override {
    ++changes;
    text.clear();
    for (RuntimeObject* run : runs) text += BytesOf(StyleRunTextOf(run));
  }

  std::string text;
  std::vector<RuntimeObject*> runs;
  // askedFor is {start, length} and given is {start, length, alignment}. Both keep just the latest
  // call and stay empty until there is one.
  std::vector<int32_t> askedFor, given;
  int changes = 0;
};

class StyledTextTest : public LeakCheckedTest {};

// Copies the private data out, so the result can be read after the range is released. An object
// that is no text range gives -1 in the fields compared, which no row expects, so the comparisons
// fail instead of reading through null.
TextRangePrivate RangeOf(RuntimeObject* range) {
  auto* p = ClassPrivateDataIfInstance<TextRangePrivate>(TextRangeDescriptor, range);
  return p ? *p : TextRangePrivate{-1, -1, -1, -1};
}

TEST_F(StyledTextTest, LinesAgainstFakeNative) {
  // The line is an index from 0, and end is the position after its last unit, without the line
  // end. In the row with two non-ASCII characters the first takes one unit, the second two and the
  // CR one, so the next line starts at 4; bytes would give 7 and code points 3.
  struct Row {
    const char* text;
    int32_t lines;
    int32_t line, start, end;
    const char* why;
  } rows[] = {
      {"A", 1, 0, 0, 1, "one letter"},
      {"A\rB", 2, 1, 2, 3, "one break"},
      {"A\r\rB", 2, 1, 3, 4, "a run of CRs is one break: the blank line has no index"},
      {"A\r", 1, 0, 0, 1, "a closing CR adds no line"},
      {"", 1, 0, 0, 0, "the empty text has one line"},
      {"ab\rcd", 2, 1, 3, 5, "the second line"},
      {"ab\rcd", 2, 0, 0, 2, "the first line"},
      {"ab\r\ncd", 2, 1, 3, 5, "CR LF counts as one CR"},
      {"ab\ncd\n", 2, 1, 3, 5, "so does a lone LF"},
      {"\xC3\xA4\xF0\x9F\x98\x80\rxy", 2, 1, 4, 6, "UTF-16 units, not bytes or code points"},
      {"\rab", 2, 1, 1, 3, "a leading break"},
      {"ab\rcd", 2, 5, 3, 5, "a line past the last gives the last"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // A new native object for each row, so that askedFor and given cannot hold a span left by the
    // row before.
    auto* fake = new FakeNative;
    // The text is put in directly with no run behind it, so the line functions have only the
    // native object's text to go by.
    fake->text = row.text;
    RuntimeObject* styled = StyledTextOverNative(fake);
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(StyledTextLineCount(styled), row.lines);
    RuntimeObject* range = StyledTextLineRange(styled, row.line);
    const TextRangePrivate got = RangeOf(range);
    EXPECT_EQ(got.start, row.start);
    EXPECT_EQ(got.end, row.end);
    EXPECT_EQ(got.length, row.end - row.start);
    EXPECT_EQ(StyledTextRangeEnd(range), row.end);
    // The range's alignment is the native one of exactly that span.
    EXPECT_EQ(got.alignment, 7);
    EXPECT_EQ(fake->askedFor, (std::vector<int32_t>{row.start, row.end - row.start}));
    StyledTextLineAlignmentSet(styled, row.line, 3);
    EXPECT_EQ(fake->given, (std::vector<int32_t>{row.start, row.end - row.start, 3}));
    ObjectRelease(range);
    // The view goes before the native object, so that no view is left pointing at a deleted one.
    ObjectRelease(styled);
    // A view does not own its native object.
    delete fake;
  }
}

TEST_F(StyledTextTest, SetTextReplacesEveryRun) {
  FakeNative fake;
  RuntimeObject* styled = StyledTextOverNative(&fake);
  for (const char* text : {"one ", "two ", "three"}) {
    Str t(NewUtf8(text));
    RuntimeObject* run = StyleRunNew(t.get());
    StyledTextRunAppend(styled, run);
    // The fake took its own reference when the run was inserted, so the run lives on after this
    // release.
    ObjectRelease(run);
  }
  ASSERT_EQ(StyledTextRunCount(styled), 3);
  // The fake builds its text in ContentsChanged, so this also shows that the appends were
  // announced to it.
  EXPECT_EQ(fake.text, "one two three");
  Str replaced(NewUtf8("new"));
  StyledTextSetText(styled, replaced.get());
  // One run and not four: setting the text takes the old runs out instead of appending to them.
  ASSERT_EQ(StyledTextRunCount(styled), 1);
  RuntimeObject* run = StyledTextRunAt(styled, 0);
  EXPECT_EQ(Take(StyleRunTextGet(run)), "new");
  EXPECT_EQ(Take(StyleRunFirstTextGet(run)), "new");
  EXPECT_EQ(Take(StyledTextGetText(styled)), "new");
  ObjectRelease(run);
  // Released while the fake, a local of this test, still exists.
  ObjectRelease(styled);
}

TEST_F(StyledTextTest, NullRunRaisesNilObject) {
  FakeNative fake;
  RuntimeObject* styled = StyledTextOverNative(&fake);
  RaiseCapture raises;
  StyledTextRunAppend(styled, nullptr);
  // Looked at after the append alone, since the insert raises the same class and would hide a
  // missing first raise. The count of 2 below then shows that each call raised once.
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  StyledTextRunInsert(styled, nullptr, 0);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  EXPECT_EQ(raises.count(), 2u);
  EXPECT_EQ(StyledTextRunCount(styled), 0);
  // Neither call got as far as announcing a change, so the null was turned down before the list
  // was touched.
  EXPECT_EQ(fake.changes, 0);
  ObjectRelease(styled);
}

// A null styled text is a failed check of each operation, never a raise.
TEST_F(StyledTextTest, NullObjectIsFailedCheck) {
  RaiseCapture raises;
  Str text(NewUtf8("x"));
  const size_t before = CheckCount();
  EXPECT_EQ(StyledTextGetText(nullptr), nullptr);
  StyledTextSetText(nullptr, text.get());
  EXPECT_EQ(StyledTextBoldGet(nullptr, 0, 1), 0);
  StyledTextColourSet(nullptr, 0, 1, 0xFF);
  EXPECT_EQ(StyledTextLineCount(nullptr), 0);
  EXPECT_EQ(StyledTextLineRange(nullptr, 0), nullptr);
  EXPECT_EQ(StyledTextRunAt(nullptr, 0), nullptr);
  EXPECT_EQ(StyleRunTextGet(nullptr), nullptr);
  // One failed check for each of the eight calls above, getters and setters alike. A call added to
  // this test has to raise both numbers.
  EXPECT_EQ(CheckCount() - before, 8u);
  ExpectChecks(8);
  EXPECT_EQ(raises.count(), 0u);
}

// ---- The real native objects ----------------------------------------------------------------

HWND NewWindow(const wchar_t* cls, DWORD style) {
  // ES_MULTILINE is given for the EDIT and the rich edit alike, so that both can hold the line
  // ends of the test texts. Without WS_VISIBLE the window stays hidden.
  HWND w = CreateWindowExW(0, cls, L"", WS_POPUP | ES_MULTILINE | style, 0, 0, 300, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
  // returns a handle. A failed creation is recorded and null goes back to the caller.
  EXPECT_NE(w, nullptr);
  // The window's default is the system font, which is bold; a field gives
  // its windows a font of its text style.
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // The window has no parent that would destroy it, so the caller must do so.
  return w;
}

// "a", a surrogate pair, "b", CR LF, "cd", CR LF, "ef": the pair takes two
// positions and each line end one, so "cd" is (5, 2) and "ef" starts at 8.
const char kThreeLines[] = "a\xF0\x9F\x98\x80" "b\r\ncd\r\nef";

class RichEditTest : public StyledTextTest {
 protected:
  // Builds three layers: the window, the native object over it and the view over that. The text is
  // set through the view, so each test starts with a single run that holds kThreeLines.
  void SetUp() override {
    StyledTextTest::SetUp();
    ASSERT_NE(NativeRichEditClassName(), nullptr);
    window_ = NewWindow(NativeRichEditClassName(), 0);
    native_ = NativeStyledTextOverRichEdit(window_);
    styled_ = StyledTextOverNative(native_);
    Str text(NewUtf8(kThreeLines));
    StyledTextSetText(styled_, text.get());
  }
  // Takes the layers down in the reverse order, so that none is left pointing at one already gone.
  void TearDown() override {
    ObjectRelease(styled_);
    NativeStyledTextDelete(native_);
    DestroyWindow(window_);
    StyledTextTest::TearDown();
  }
  // The paragraph alignment at a position, asked of the window itself.
  WORD WindowAlignmentAt(int32_t position) {
    // EM_GETPARAFORMAT answers for the selection, so an empty one is put at the position first.
    // This moves the window's own selection, which a later check of the selection would have to
    // allow for.
    CHARRANGE at{position, position};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
    PARAFORMAT2 format{};
    // The size tells the rich edit which form of the structure it is given, so it must be set
    // before the message.
    format.cbSize = sizeof format;
    SendMessageW(window_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    return format.wAlignment;
  }
  HWND window_ = nullptr;
  NativeStyledText* native_ = nullptr;
  RuntimeObject* styled_ = nullptr;
};

TEST_F(RichEditTest, BoldRangeReadsBack) {
  // The literal is split after \x80 because a hex escape takes every hex digit that follows, and
  // the "b" would be read as one.
  EXPECT_EQ(Take(StyledTextGetText(styled_)), "a\xF0\x9F\x98\x80" "b\rcd\ref");
  StyledTextBoldSet(styled_, 5, 2, 1);
  StyledTextBoldSet(styled_, 1, 2, 1);
  // The units are a=0, the pair=1 and 2, b=3, CR=4, c=5, d=6, CR=7, e=8, f=9. The span (4, 3) is
  // the CR and "cd": two of its units are bold and one is not, and a mixed span reads as not bold.
  struct Row {
    int32_t start, length;
    bool bold;
    const char* why;
  } rows[] = {
      {5, 2, true, "\"cd\" after the pair and a CR LF"},
      {1, 2, true, "both halves of the pair"},
      {0, 1, false, "the letter before the pair"},
      {3, 1, false, "the letter after it"},
      {4, 3, false, "the line end before \"cd\" is not bold"},
      {8, 2, false, "\"ef\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(StyledTextBoldGet(styled_, row.start, row.length), RtBoolOf(row.bold));
  }
  // Setters take true only for the value 1.
  StyledTextBoldSet(styled_, 8, 2, 2);
  EXPECT_EQ(StyledTextBoldGet(styled_, 8, 2), 0);
}

TEST_F(RichEditTest, AlignmentOfLineOneLandsOnParagraphOne) {
  StyledTextLineAlignmentSet(styled_, 1, 2);
  EXPECT_EQ(WindowAlignmentAt(0), PFA_LEFT);
  EXPECT_EQ(WindowAlignmentAt(6), PFA_CENTER);
  EXPECT_EQ(WindowAlignmentAt(9), PFA_LEFT);
  for (int32_t line = 0; line < 3; ++line) {
    RuntimeObject* range = StyledTextLineRange(styled_, line);
    // In the numbers of the styled text 1 is left and 2 is centre, as the window's own answers
    // above confirm.
    EXPECT_EQ(RangeOf(range).alignment, line == 1 ? 2 : 1) << "line " << line;
    ObjectRelease(range);
  }
  RuntimeObject* last = StyledTextLineRange(styled_, 2);
  EXPECT_EQ(RangeOf(last).start, 8);
  // The last line has no line end behind it, so its end is the length of the whole text.
  EXPECT_EQ(RangeOf(last).end, 10);
  ObjectRelease(last);
}

TEST_F(RichEditTest, CharacterStylesReadBack) {
  Str courier(NewUtf8("Courier New"));
  StyledTextItalicSet(styled_, 5, 2, 1);
  StyledTextUnderlineSet(styled_, 1, 3, 1);
  StyledTextFontSet(styled_, 8, 2, courier.get());
  StyledTextSizeSet(styled_, 5, 2, 14.0f);
  // Three different bytes, so a colour that came back with red and blue exchanged would not
  // compare equal.
  StyledTextColourSet(styled_, 1, 2, 0x123456);
  EXPECT_EQ(StyledTextItalicGet(styled_, 5, 2), 1);
  // The span (0, 7) runs from "a" to "d" and only "cd" is italic, so the answer for the whole is
  // no.
  EXPECT_EQ(StyledTextItalicGet(styled_, 0, 7), 0);
  EXPECT_EQ(StyledTextUnderlineGet(styled_, 1, 3), 1);
  EXPECT_EQ(Take(StyledTextFontGet(styled_, 8, 2)), "Courier New");
  // The span (6, 4) is "d", the line end and "ef". Only "ef" was given Courier New, so there is no
  // single name to return.
  EXPECT_EQ(StyledTextFontGet(styled_, 6, 4), nullptr) << "two fonts";
  EXPECT_DOUBLE_EQ(StyledTextSizeGet(styled_, 5, 2), 14.0);
  EXPECT_EQ(StyledTextColourGet(styled_, 1, 2), 0x123456u);
}

// Runs appended later rewrite only what changed: the styles of the text
// kept stay where they were.
TEST_F(RichEditTest, RunsKeepEarlierStyles) {
  StyledTextBoldSet(styled_, 5, 2, 1);
  // Five units: the line end counts one, the pair two, then "g" and "h". They follow the ten units
  // already there, so "gh" is at (13, 2).
  Str tail(NewUtf8("\r\n\xF0\x9F\x98\x80gh"));
  RuntimeObject* run = StyleRunNew(tail.get());
  StyledTextRunAppend(styled_, run);
  ObjectRelease(run);
  EXPECT_EQ(Take(StyledTextGetText(styled_)), "a\xF0\x9F\x98\x80" "b\rcd\ref\r\xF0\x9F\x98\x80gh");
  EXPECT_EQ(StyledTextBoldGet(styled_, 5, 2), 1);
  EXPECT_EQ(StyledTextBoldGet(styled_, 13, 2), 0);
  EXPECT_EQ(StyledTextLineCount(styled_), 4);
  // Where each run starts, in the same units.
  EXPECT_EQ(StyledTextRunIndexValue(styled_, 0), 0);
  EXPECT_EQ(StyledTextRunIndexValue(styled_, 1), 10);
  // With two runs, index 2 is still answered and gives the end of the text, 10 + 5 = 15. The index
  // after it gives -1.
  EXPECT_EQ(StyledTextRunIndexValue(styled_, 2), 15);
  EXPECT_EQ(StyledTextRunIndexValue(styled_, 3), -1);
  // The first run holds all of kThreeLines, so what stays is the appended run with its leading
  // line end.
  StyledTextRunRemove(styled_, 0);
  EXPECT_EQ(Take(StyledTextGetText(styled_)), "\r\xF0\x9F\x98\x80gh");
}

// A StyledText the application makes has a rich edit of its own.
TEST_F(StyledTextTest, OwnNativeObject) {
  RuntimeObject* styled = nullptr;
  ClassNewInstance(&StyledTextDescriptor, &styled);
  ASSERT_NE(StyledTextNativeOf(styled), nullptr);
  Str text(NewUtf8(kThreeLines));
  StyledTextSetText(styled, text.get());
  StyledTextBoldSet(styled, 1, 2, 1);
  EXPECT_EQ(StyledTextBoldGet(styled, 1, 2), 1);
  EXPECT_EQ(StyledTextBoldGet(styled, 3, 1), 0);
  EXPECT_EQ(StyledTextLineCount(styled), 3);
  // There is no separate delete of a native object here, unlike in the tests that make one
  // themselves.
  ObjectRelease(styled);
}

TEST_F(StyledTextTest, PlainEditKeepsTextAndRuns) {
  HWND edit = NewWindow(L"EDIT", 0);
  NativeStyledText* native = NativeStyledTextOverPlainEdit(edit);
  RuntimeObject* styled = StyledTextOverNative(native);
  Str text(NewUtf8("a\xF0\x9F\x98\x80\rb"));
  StyledTextSetText(styled, text.get());
  wchar_t shown[16] = {};
  GetWindowTextW(edit, shown, 16);
  // The text arrives with a lone CR and the window has to be given CR LF. The six units and the
  // terminator fit the buffer of 16.
  EXPECT_EQ(std::wstring(shown), L"a\U0001F600\r\nb") << "an EDIT breaks lines at CR LF";
  EXPECT_EQ(Take(StyledTextGetText(styled)), "a\xF0\x9F\x98\x80\rb");
  EXPECT_EQ(StyledTextLineCount(styled), 2);
  RuntimeObject* range = StyledTextLineRange(styled, 1);
  // "a" is 0, the pair 1 and 2, the line end 3, so "b" is at 4. In the window itself it is at 5,
  // because there the CR LF takes two places.
  EXPECT_EQ(RangeOf(range).start, 4);
  ObjectRelease(range);
  StyledTextBoldSet(styled, 0, 1, 1);
  EXPECT_EQ(StyledTextBoldGet(styled, 0, 1), 0) << "an EDIT keeps no styles";
  ObjectRelease(styled);
  NativeStyledTextDelete(native);
  DestroyWindow(edit);
}

class StyledTextAllocationTest : public AllocationSweepTest {};

TEST_F(StyledTextAllocationTest, SetTextWholeOrNothing) {
  HWND edit = NewWindow(L"EDIT", 0);
  NativeStyledText* native = NativeStyledTextOverPlainEdit(edit);
  RuntimeObject* styled = StyledTextOverNative(native);
  // Each run starts from the same state: one run holding this record.
  Str old(NewUtf8("old\r\ntext"));
  StyledTextSetText(styled, old.get());
  Sweep("set text", [&](int32_t n) {
    Str fresh(NewUtf8("new\r\n\xF0\x9F\x98\x80"));
    // The old text is put back while allocations still succeed, and before the capture starts, so
    // only the call under test can add to the raises looked at below.
    StyledTextSetText(styled, old.get());
    RaiseCapture raised;
    {
      // The block ends the failing before anything is read back, since the getters need memory for
      // the strings they return.
      FailingAllocation failing(n);
      StyledTextSetText(styled, fresh.get());
    }
    // No raise at all is accepted too, as for a call that succeeded. An object without a class
    // gives the empty name, which does not match.
    for (RuntimeObject* e : raised.all()) {
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
    }
    const std::string text = Take(StyledTextGetText(styled));
    // A failed ASSERT leaves only this lambda. The count is 1 for the old text and for the new, so
    // any other number means a replacement that stopped halfway.
    ASSERT_EQ(StyledTextRunCount(styled), 1);
    RuntimeObject* run = StyledTextRunAt(styled, 0);
    const std::string runText = Take(StyleRunTextGet(run));
    ObjectRelease(run);
    // The window's text and the run's text must come from the same side: both new or both old. The
    // run keeps its record as given, with CR LF, while the text read from the field has one CR.
    if (text == "new\r\xF0\x9F\x98\x80") {
      EXPECT_EQ(runText, "new\r\n\xF0\x9F\x98\x80");
    } else {
      EXPECT_EQ(text, "old\rtext");
      EXPECT_EQ(runText, "old\r\ntext");
    }
    // Back to the state every run starts from, and still usable.
    StyledTextSetText(styled, old.get());
    EXPECT_EQ(Take(StyledTextGetText(styled)), "old\rtext");
  });
  ObjectRelease(styled);
  NativeStyledTextDelete(native);
  DestroyWindow(edit);
}

}  // namespace
