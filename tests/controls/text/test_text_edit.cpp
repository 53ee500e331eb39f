// Text fields over real system edits and rich edits in a shown window: the
// four variants' text, selection and lines (line ends and characters above
// the BMP in each), typed characters, appending under a maximum length, the
// number format's focus cycle, the edit commands' enabling, and TextChanged
// after a handler closed the field.
// test-alone: its checks follow the keyboard focus and the active window
#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/text/text_edit.h"
#include "controls/text/text_edit_peers.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"
#include "text/numbers/locale_separators.h"
#include "shell/windowing/native_peer.h"
#include "tests/controls/control_window_test.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/strings.h"

namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units

// Handlers are plain functions with no state of their own, so they talk to the tests through these
// globals. SetUp resets them for each test.
std::vector<std::string> g_log;
bool g_takeQ = false;
RuntimeObject* g_closeOnChange = nullptr;

// Logs each key it hears, taken or not. A result other than 0 takes the key, so with g_takeQ set a
// "q" is in the log but not in the field.
int32_t KeyDownHandler(RuntimeObject*, StringRecord* text) {
  const std::string key = BytesOf(text);
  g_log.push_back("key:" + key);
  return g_takeQ && key == "q";
}
int32_t TextChangedHandler(RuntimeObject* control) {
  g_log.push_back("changed");
  if (g_closeOnChange == control) {
    // Cleared before the close, so that one arming closes the field once. The handler stays
    // installed, and a change after the field is opened again is only logged.
    g_closeOnChange = nullptr;
    ControlPeerClose(control);
  }
  return 0;
}

class TextEditTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    AppMenus();
    ControlWindowTest::SetUp();
    g_log.clear();
    g_takeQ = false;
    g_closeOnChange = nullptr;
  }
  void TearDown() override {
    // Drops the clipboard query that a test may have installed, so that it does not reach the next
    // test.
    TextEditClipboardQuerySet(nullptr);
    ControlWindowTest::TearDown();
  }
  // Makes a field and puts it in the window before that is opened. The tests find their fields
  // again as controls_[i], so the order of the calls here is the order they must index by. A
  // multi-line field is 80 high and a single-line one 22, and the top passed in has to leave room
  // for that.
  RuntimeObject* Field(bool multiLine, bool styled, int32_t top = 10) {
    // The window's table knows its controls by name.
    const std::string name = "field" + std::to_string(controls_.size());
    RuntimeObject* c = Insert(NewTestControl(AppControls().Of(kTextField).Build(), name.c_str(), 10,
                                             top, 200, multiLine ? 80 : 22));
    TextEditMultiLineSet(c, 0, multiLine);
    TextEditStyledSet(c, 0, styled);
    return c;
  }
  // Null while the control has no peer, as before the window opens or after the field was closed.
  // The handle belongs to one opening, so it is asked for anew instead of being kept.
  static HWND Native(RuntimeObject* c) {
    TextEditPeer* peer = TextEditPeerOf(c);
    return peer ? peer->Control() : nullptr;
  }
  static void SetText(RuntimeObject* c, const std::string& text) {
    StringRecord* s = NewUtf8(text);
    TextEditSetText(c, 0, s);
    StringRelease(s);
  }
  static std::string Text(RuntimeObject* c) { return Take(TextEditControlText(c, 0)); }
  // Sends one WM_CHAR per UTF-16 unit, so a character above the BMP arrives as two messages, as it
  // does from the keyboard. SendMessageW returns after the field has handled the unit, so the
  // result can be checked at once.
  static void Type(RuntimeObject* c, const std::u16string& units) {
    for (char16_t u : units) SendMessageW(Native(c), WM_CHAR, WPARAM(u), 1);
  }
};

struct Variant {
  bool multiLine, styled;
  const char* name;
};
// The tests pick variants by index: 0 and 1 are the single-line pair, 3 is the multi-line rich
// edit. Changing the order changes what they cover.
const Variant kVariants[] = {{false, false, "single-line plain"},
                             {false, true, "single-line styled"},
                             {true, false, "multi-line plain"},
                             {true, true, "multi-line styled"}};

TEST_F(TextEditTest, EveryVariantCountsPositionsInTheFieldsUnits) {
  for (const Variant& v : kVariants) {
    // The step of 90 is more than the height of a multi-line field, so the fields do not overlap.
    RuntimeObject* c = Field(v.multiLine, v.styled, 10 + 90 * int32_t(&v - kVariants));
    // Set while there is no native window yet, so the field has to keep the text and show it at
    // open.
    SetText(c, "ab");
  }
  ASSERT_NE(Open(), nullptr);
  for (size_t i = 0; i < controls_.size(); ++i) {
    // Holds because the fields were made in the order of kVariants, one for each.
    const Variant& v = kVariants[i];
    RuntimeObject* c = controls_[i];
    ASSERT_NE(Native(c), nullptr) << v.name;
    EXPECT_EQ(Text(c), "ab") << v.name << ": the stored text shown at open";
    // Multi-line fields take line ends; a single-line one keeps one line.
    const std::string text = v.multiLine ? "a\r\nb" + kEmoji + "c\nd" : "ab" + kEmoji + "c";
    SetText(c, text);
    const std::string expected = v.multiLine ? "a\rb" + kEmoji + "c\rd" : text;
    EXPECT_EQ(Text(c), expected) << v.name << ": line ends come back as one CR";
    // Positions: a=0, (CR=1, b=2 | b=1), the pair two units, then c.
    const int32_t pair = v.multiLine ? 3 : 2;
    // Multi-line: a=0, CR=1, b=2, the pair=3 and 4, c=5, CR=6, d=7, so 8 units. Single-line: a=0,
    // b=1, the pair=2 and 3, c=4, so 5. The CR LF and the lone LF count one each.
    EXPECT_EQ(TextEditLengthGet(c, 0), v.multiLine ? 8 : 5) << v.name;
    TextEditSelectRange(c, pair, pair + 2);
    EXPECT_EQ(Take(TextEditSelectedText(c, 0)), kEmoji) << v.name;
    EXPECT_EQ(TextEditSelStartGet(c, 0), pair) << v.name;
    EXPECT_EQ(TextEditSelLengthGet(c, 0), 2) << v.name;
    // Starts at the second half of the pair and ends after "c". The start has to move back by one,
    // not forward, or the selected text would lose the whole character.
    TextEditSelectRange(c, pair + 1, pair + 3);
    EXPECT_EQ(TextEditSelStartGet(c, 0), pair) << v.name << ": a start inside the pair moves off it";
    EXPECT_EQ(Take(TextEditSelectedText(c, 0)), kEmoji + "c") << v.name;
    if (v.multiLine) {
      EXPECT_EQ(TextEditLineOfPosition(c, 6), 1) << v.name;
      EXPECT_EQ(TextEditLineOfPosition(c, 7), 2) << v.name;
      EXPECT_EQ(TextEditLineStart(c, 1), 2) << v.name;
      EXPECT_EQ(TextEditLineStart(c, 2), 7) << v.name;
    }
  }
}

TEST_F(TextEditTest, TypedCharactersReachTheKeyEventWholeBeforeTheyLand) {
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    RuntimeObject* c = Field(v.multiLine, v.styled, 10 + 40 * int32_t(controls_.size()));
    // The cast to void* hides the handler's type from the compiler, so its parameters have to
    // match the event by hand.
    SetControlHandler(c, kBoundedControl, kBoundedEventKeyDown,
                      reinterpret_cast<void*>(&KeyDownHandler));
  }
  ASSERT_NE(Open(), nullptr);
  g_takeQ = true;
  for (RuntimeObject* c : controls_) {
    g_log.clear();
    // Four messages make three key events, because the two halves of the pair have to be joined
    // before the handler hears them.
    Type(c, u"xq\U0001F600");
    EXPECT_EQ(Text(c), "x" + kEmoji) << "a key the handler took does not land";
    EXPECT_EQ(g_log, (std::vector<std::string>{"key:x", "key:q", "key:" + kEmoji}))
        << "the pair reaches the handler as one character";
    // "x" takes one unit and the pair two. The "q" was taken and does not count.
    EXPECT_EQ(TextEditSelStartGet(c, 0), 3) << "the caret after the pair";
  }
}

TEST_F(TextEditTest, AppendKeepsTheNewestTextUnderTheMaximumLength) {
  struct Row {
    bool multiLine;
    int32_t maximum;
    std::string present, appended, expected;
    const char* why;
  };
  // In the last row the present text is a, CR, b, c, so 4 units, and the appended one is also 4.
  // The 8 are 2 over the maximum of 6, so "a" and the line end go from the front and "bc" stays.
  const Row rows[] = {
      {false, 10, "abcdefgh", "ijkl", "cdefghijkl", "8 + 4 over 10: the first two go"},
      {false, 0, "abc", "def", "abcdef", "no maximum"},
      {false, 4, "ab", "123456", "3456", "a new text past the maximum alone is cut too"},
      {true, 6, "a\r\nbc", kEmoji + "de", "bc" + kEmoji + "de", "a line end counts one"},
  };
  for (const Row& r : rows) Field(r.multiLine, false, 10 + 90 * int32_t(&r - rows));
  ASSERT_NE(Open(), nullptr);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    RuntimeObject* c = controls_[i];
    // The maximum is set before the text. The present texts all fit it, so what is cut later is
    // cut by the append.
    TextEditMaximumLengthSet(c, 0, r.maximum);
    SetText(c, r.present);
    // The caret is put at the start, so an append that went by the caret would land in the wrong
    // place.
    TextEditSelectRange(c, 0, 0);
    StringRecord* s = NewUtf8(r.appended);
    TextEditAppendText(c, s);
    StringRelease(s);
    EXPECT_EQ(Text(c), r.expected) << r.why;
  }
  // A selection inside what stays moves back with the text.
  RuntimeObject* c = controls_[0];
  // The field still has its maximum of 10. Again 12 units lose the first two, so the selection
  // from 3 to 5 has to move to 1 to 3 to stay on "de".
  SetText(c, "abcdefgh");
  TextEditSelectRange(c, 3, 5);
  StringRecord* s = NewAscii("ijkl");
  TextEditAppendText(c, s);
  StringRelease(s);
  EXPECT_EQ(Take(TextEditSelectedText(c, 0)), "de");
  EXPECT_EQ(TextEditSelStartGet(c, 0), 1);
}

TEST_F(TextEditTest, TheNumberFormatShowsFormattedWhileUnfocusedAndRawWhileFocused) {
  RuntimeObject* c = Field(false, false);
  // A second field gives the focus somewhere to go within the same window.
  RuntimeObject* other = Field(false, false, 50);
  SetControlHandler(c, kTextField, kTextEditEventTextChanged,
                    reinterpret_cast<void*>(&TextChangedHandler));
  StringRecord* format = NewAscii("#,##0.00");
  TextEditSetNumberFormat(c, 0, format);
  StringRelease(format);
  // The raw text and the format are both set before the window opens, so the first formatting
  // happens at open.
  SetText(c, "1234.5");
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  // Reads what the window displays, while Text() asks the control for its value. The two differ as
  // long as the field is formatted, so both are checked.
  auto shown = [&] {
    wchar_t buffer[64] = {};
    GetWindowTextW(Native(c), buffer, 64);
    return std::wstring(buffer);
  };
  EXPECT_EQ(shown(), L"1,234.50") << "formatted at open";
  EXPECT_EQ(Text(c), "1234.5") << "the value is the raw text";
  SetForegroundWindow(window);
  // The focus message is handled before SetFocus returns, so the text can be read straight away.
  SetFocus(Native(c));
  EXPECT_EQ(shown(), L"1234.5") << "raw while focused";
  EXPECT_EQ(TextEditSelStartGet(c, 0), 0);
  // "1234.5" has 6 units. The selection has to be made after the raw text is put back, since the
  // formatted text is 8 long.
  EXPECT_EQ(TextEditSelLengthGet(c, 0), 6) << "wholly selected";
  SetFocus(Native(other));
  EXPECT_EQ(shown(), L"1,234.50") << "formatted again after the focus left";
  EXPECT_EQ(Take(TextEditFormattedText(c, 0)), "1,234.50");
  // The window's text changed from formatted to raw and back, and the handler was installed the
  // whole time, so each rewrite had to keep quiet.
  EXPECT_TRUE(g_log.empty()) << "the rewrites raise no TextChanged";
}

TEST_F(TextEditTest, TheNavigatorShowsReadsLocksAndClearsTheFieldThroughItsKind) {
  // The navigator works on a field through this table of functions and not through the text
  // field's own calls, so the test does the same.
  const NavigatorBoundKind* kind = NavigatorBoundKindOf(kBindingTextField);
  ASSERT_NE(kind, nullptr) << "the text field registers its kind";
  RuntimeObject* c = Field(true, false);
  StringRecord* column = NewAscii("name");
  TextEditDataFieldSet(c, 0, column);
  StringRelease(column);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(BytesOf(kind->field(c)), "name");
  StringRecord* value = NewUtf8("Ann\r\nBob \xF0\x9F\x98\x80");
  kind->show(c, value);
  StringRelease(value);
  EXPECT_EQ(Text(c), "Ann\rBob \xF0\x9F\x98\x80") << "line ends as the field keeps them";
  EXPECT_EQ(Take(kind->read(c)), "Ann\rBob \xF0\x9F\x98\x80");
  // A null value must empty the field and not leave the text of the row shown before.
  kind->show(c, nullptr);
  EXPECT_EQ(Text(c), "") << "a row without the column empties the field";
  // Asks the window's style bit, so it sees what the native edit enforces and not just what the
  // control has stored.
  auto readOnly = [&] { return (GetWindowLongW(Native(c), GWL_STYLE) & ES_READONLY) != 0; };
  kind->lock(c, true);
  EXPECT_TRUE(readOnly());
  kind->lock(c, false);
  EXPECT_FALSE(readOnly()) << "the field's own setting comes back";
  TextEditReadOnlySet(c, 0, 1);
  // Unlocking goes back to the field's own setting, which is now read-only. A lock that simply
  // switched the style off would make the field editable here.
  kind->lock(c, false);
  EXPECT_TRUE(readOnly()) << "a read-only field stays read-only";
  SetText(c, "x");
  // The field is still read-only at this point. That holds back the user's typing but not the text
  // set or cleared by code.
  kind->clear(c);
  EXPECT_EQ(Text(c), "");
}

TEST_F(TextEditTest, TheEditCommandsAreEnabledAsTheFieldAllows) {
  RuntimeObject* bar = NewMenuItem("bar");
  RuntimeObject* edit = AddChild(bar, "Edit");
  const char* names[] = {kCutItemName, kCopyItemName, kClearItemName, kPasteItemName,
                         kSelectAllItemName};
  for (const char* n : names) AddChild(edit, n);
  WindowMenuBarSet(window_, 0, bar);
  // The test gives up its own reference, and the bar lives on through the window. It is still
  // searched below and is let go when the window's menu bar is set to null at the end.
  ObjectRelease(bar);
  RuntimeObject* c = Field(false, false);
  ASSERT_NE(Open(), nullptr);
  SetText(c, "text");
  // Static, because the query is a lambda without captures and can only reach a variable of this
  // kind. With it in place the copy carried out below cannot change whether a row counts as having
  // clipboard text.
  static bool clipboard = false;
  TextEditClipboardQuerySet([] { return clipboard; });
  struct Row {
    bool password, readOnly, selection, clipboardText;
    bool cut, copy, clear, paste, selectAll;
  };
  // Cut needs a selection and neither a password nor a read-only field. Copy needs a selection and
  // no password, clear a selection and no read-only, paste clipboard text and no read-only. Select
  // all is enabled in each row.
  const Row rows[] = {
      {false, false, false, false, false, false, false, false, true},
      {false, false, true, false, true, true, true, false, true},
      {false, false, false, true, false, false, false, true, true},
      {true, false, true, true, false, false, true, true, true},
      {false, true, true, true, false, true, false, false, true},
      {true, true, true, true, false, false, false, false, true},
  };
  for (const Row& r : rows) {
    TextEditPasswordSet(c, 0, r.password);
    TextEditReadOnlySet(c, 0, r.readOnly);
    // Two of the four letters or none. Selected anew in each row, since select all and the setting
    // of the text disturb it.
    TextEditSelectRange(c, 0, r.selection ? 2 : 0);
    clipboard = r.clipboardText;
    std::vector<RuntimeObject*> items;
    for (const char* n : names) {
      StringRecord* name = NewAscii(n);
      RuntimeObject* item = MenuItemFind(bar, &name);
      StringRelease(name);
      ASSERT_NE(item, nullptr) << n;
      // Each item is switched off first, so an enabled one must have been enabled by the call
      // below and not by the row before.
      MenuItemStateSet(item, 0, 0);
      items.push_back(item);
    }
    TextEditMenuItemsEnable(c);
    // In the order of names, which is also the order of items, so one index serves all three.
    const bool expected[] = {r.cut, r.copy, r.clear, r.paste, r.selectAll};
    const std::string row = std::string("password ") + (r.password ? "1" : "0") + ", read-only " +
                            (r.readOnly ? "1" : "0") + ", selection " + (r.selection ? "1" : "0") +
                            ", clipboard " + (r.clipboardText ? "1" : "0");
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(MenuItemStateGet(items[i], 0) != 0, expected[i]) << names[i] << " with " << row;
      // A command is carried out under the same conditions.
      // Copy and select all leave the state as it was for the rest.
      if (i == 1 || i == 4) {
        EXPECT_EQ(TextEditMenuAction(c, items[i]) != 0, expected[i]) << names[i];
      }
      // Balances the reference MenuItemFind returned for this item.
      ObjectRelease(items[i]);
    }
    SetText(c, "text");
  }
  TextEditPasswordSet(c, 0, false);
  TextEditReadOnlySet(c, 0, false);
  WindowMenuBarSet(window_, 0, nullptr);
}

TEST_F(TextEditTest, TextChangedIsHeardAgainAfterAHandlerClosedTheField) {
  // One plain edit and one rich edit, since the two native controls report their changes by
  // different routes.
  for (const Variant& v : {kVariants[0], kVariants[3]}) {
    RuntimeObject* c = Field(v.multiLine, v.styled, 10 + 90 * int32_t(controls_.size()));
    SetControlHandler(c, kTextField, kTextEditEventTextChanged,
                      reinterpret_cast<void*>(&TextChangedHandler));
  }
  ASSERT_NE(Open(), nullptr);
  for (RuntimeObject* c : controls_) {
    g_log.clear();
    g_closeOnChange = c;
    // The close happens inside the handler, while the native window is still handling this
    // character, so the field has to come out of the message without its peer.
    Type(c, u"a");
    EXPECT_EQ(g_log, std::vector<std::string>{"changed"});
    EXPECT_EQ(TextEditPeerOf(c), nullptr) << "the handler closed the field";
    // Opens the control again by way of its class, which gives it a new peer and a new native
    // window. Type() asks for the handle again and so reaches the new one.
    ASSERT_TRUE(ControlClassOpenFind(c)(c, nullptr));
    g_log.clear();
    Type(c, u"b");
    // A mark against nested changes that was still set from the closed field would silence this
    // one and leave the log empty.
    EXPECT_EQ(g_log, std::vector<std::string>{"changed"}) << "the guard did not stay set";
  }
}

}  // namespace

namespace {

const char16_t* g_dateSeparator = u"/";
// Stands in for the system's locale query, so the results do not hang on the machine's settings.
// It returns the units written with the terminator counted, and 0 if they do not fit: "--" needs a
// capacity of 3 and gives 3. An item it does not know is answered with a comma.
int SeparatorQuery(uint32_t item, char16_t* buffer, int capacity) {
  const char16_t* text = item == kLocaleDateSeparator      ? g_dateSeparator
                         : item == kLocaleTimeSeparator    ? u":"
                         : item == kLocaleDecimalSeparator ? u"."
                                                           : u",";
  int n = 0;
  while (text[n]) ++n;
  if (n + 1 > capacity) return 0;
  for (int i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  return n + 1;
}

std::vector<std::string> g_rejected;
// Writes the refused text and the position as one string, so a row can compare both at once. The
// position counts from 1: "1a" refused at its second character is "1a@2".
int32_t MaskRejectedHandler(RuntimeObject*, StringRecord* text, int32_t position) {
  std::string heard = BytesOf(text);
  heard.append("@").append(std::to_string(position));
  g_rejected.push_back(heard);
  return 0;
}

class TextEditMaskTest : public TextEditTest {
 protected:
  void SetUp() override {
    TextEditTest::SetUp();
    // Replaced before any mask is set or field opened, and the earlier query is kept so that
    // TearDown can put it back.
    previous_ = LocaleInfoQuerySet(&SeparatorQuery);
    g_rejected.clear();
  }
  void TearDown() override {
    LocaleInfoQuerySet(previous_);
    // A row may leave its own separator here, so the slash is restored for the next test.
    g_dateSeparator = u"/";
    TextEditTest::TearDown();
  }
  static void Mask(RuntimeObject* c, const char* mask) {
    StringRecord* m = NewAscii(mask);
    TextEditSetMask(c, 0, m);
    StringRelease(m);
  }
  LocaleInfoQuery previous_ = nullptr;
};

// Every way text arrives: typed, through the IME, pasted; in the EDIT and
// the rich edit.
TEST_F(TextEditMaskTest, TheMaskHoldsForEveryWayTextArrives) {
  enum How { kTyped, kIme, kPasted };
  struct Row {
    How how;
    const char* mask;
    const char16_t* separator;
    std::u16string input;
    std::string text;
    int32_t caret;
    std::vector<std::string> rejected;
    const char* why;
  };
  // Typing and pasting differ on purpose. Typing "12" into ##/## brings the separator with it and
  // leaves the caret at 3, while pasting "1234" is refused at position 3, where the separator
  // should stand. With "--" the digits 1, 2, 3 become "12--3", five units.
  const Row rows[] = {
      {kTyped, "##", u"/", u"a", "", 0, {"a@1"}, "a letter against a digit"},
      {kTyped, "##/##", u"/", u"12", "12/", 3, {}, "the separator completed, the caret after it"},
      {kTyped, "##/##", u"--", u"123", "12--3", 5, {}, "a long separator keeps the field typing"},
      {kTyped, "##", u"/", u"1\U0001F600", "1", 1, {std::string("1").append(kEmoji).append("@2")}, "a pair refused whole"},
      {kIme, "##", u"/", u"7x", "7", 1, {"7x@2"}, "IME characters pass the mask"},
      {kPasted, "##/##", u"/", u"12/34", "12/34", 5, {}, "a paste checked as a whole"},
      {kPasted, "##/##", u"/", u"1234", "", 0, {"1234@3"}, "a pasted literal is not made up"},
      {kPasted, "##", u"/", u"1a", "", 0, {"1a@2"}, "a paste refused whole"},
  };
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    for (const Row& r : rows) {
      // One field for each row and variant, 26 apart for a height of 22, so no row finds text left
      // by another.
      RuntimeObject* c = Field(v.multiLine, v.styled, 10 + 26 * int32_t(controls_.size()));
      SetControlHandler(c, kTextField, kTextEditEventMaskRejected,
                        reinterpret_cast<void*>(&MaskRejectedHandler));
      Mask(c, r.mask);
    }
  }
  ASSERT_NE(Open(), nullptr);
  size_t next = 0;
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    for (const Row& r : rows) {
      // Walks the fields in the order they were made, so both pairs of loops must run over the
      // same variants and rows.
      RuntimeObject* c = controls_[next++];
      // Set after the masks, which were given while the separator was still a slash. "12--3"
      // therefore comes out only if the separator is looked up later than the mask.
      g_dateSeparator = r.separator;
      g_rejected.clear();
      if (r.how == kPasted) {
        // WM_PASTE carries no text and takes it from the clipboard, which must be filled first.
        ASSERT_TRUE(ClipboardTextSet(r.input.data(), int32_t(r.input.size())));
        SendMessageW(Native(c), WM_PASTE, 0, 0);
      } else {
        // One message per unit here too, so the pair in the fourth row comes in two halves and is
        // still refused as one text.
        for (char16_t u : r.input)
          SendMessageW(Native(c), r.how == kIme ? WM_IME_CHAR : WM_CHAR, WPARAM(u), 1);
      }
      EXPECT_EQ(Text(c), r.text) << v.name << ": " << r.why;
      EXPECT_EQ(TextEditSelStartGet(c, 0), r.caret) << v.name << ": " << r.why;
      EXPECT_EQ(g_rejected, r.rejected) << v.name << ": " << r.why;
    }
  }
}

TEST_F(TextEditMaskTest, WithoutAHandlerARefusalOnlyBeeps) {
  RuntimeObject* c = Field(false, false);
  Mask(c, "##");
  ASSERT_NE(Open(), nullptr);
  SendMessageW(Native(c), WM_CHAR, 'a', 1);
  EXPECT_EQ(Text(c), "");
  // No handler for the refusal was installed on this field, so the refusal has to cope with there
  // being none. The beep itself is not checked.
  EXPECT_TRUE(g_rejected.empty());
}

}  // namespace
