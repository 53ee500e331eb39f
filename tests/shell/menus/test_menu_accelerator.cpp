// Shortcut texts: modifier words in a fixed order, then the key, with the
// key-name rules applied only to a key after a separator.
#include "shell/menus/menu_item.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Runs shortcut texts through MenuAcceleratorText and compares the text it leaves in the holder.
// Modifiers are searched for in the whole text, while the key is what follows a usable separator,
// or the whole text when there is none. That is why "CmdQ" comes out as "Ctrl+CmdQ" but
// "Cmd-ArrowLeft" as "Ctrl+Left".
class MenuAcceleratorTest : public LeakCheckedTest {};

TEST_F(MenuAcceleratorTest, ShortcutsBecomeTheirDisplayedText) {
  // In the reasons, A, B and C stand for Ctrl, Shift and Alt in the order they are shown, and R1
  // to R10 for the key-name replacements, such as Delete to Del.
  struct Row {
    const char* shortcut;
    const char* text;
    const char* why;
  } rows[] = {
      {"S", "Ctrl+S", "one character implies the shortcut modifier"},
      {"Option-Cmd-S", "Ctrl+Alt+S", "written C then A: shown A then C"},
      {"Shift-Ctrl-Z", "Ctrl+Shift+Z", "B after A"},
      {"Alt-Shift-X", "Shift+Alt+X", "all in the order A, B, C"},
      {"AltShift-X", "Shift+X", "C's second keyword inside B's second does not count"},
      {"F5", "F5", "no separator: no modifier found, the whole text is the key"},
      {"CmdQ", "Ctrl+CmdQ", "no separator: modifiers by search, then the whole text"},
      {"-Cmd", "Ctrl+-Cmd", "a separator at index 0 is not used"},
      {"Ctrl++", "Ctrl++", "the last byte is not a separator: the key is '+'"},
      {"++", "++", "two bytes: no index between first and last"},
      {"Cmd-delete", "Ctrl+delete", "a variant differing only in case is not mapped"},
      {"Cmd-Delete", "Ctrl+Del", "R1"},
      {"Cmd-Page Up", "Ctrl+PgUp", "R2, second variant"},
      {"Cmd-PageDown", "Ctrl+PgDn", "R3"},
      {"Cmd-Return", "Ctrl+Enter", "R4"},
      {"Cmd-ArrowLeft", "Ctrl+Left", "R5, third variant"},
      {"Cmd-RightArrow", "Ctrl+Right", "R6"},
      {"Cmd+Up", "Ctrl+Up", "R7, '+' separates too"},
      {"Cmd-DownArrow", "Ctrl+Down", "R8"},
      {"Cmd-ESCAPE", "Ctrl+Esc", "R9"},
      {"Cmd-BS", "Ctrl+Backspace", "R10"},
      {"Shift-Delete", "Shift+Del", "rules apply without the shortcut modifier"},
  };
  for (const Row& r : rows) {
    StringRecord* out = nullptr;
    MenuAcceleratorText(NewAscii(r.shortcut), &out);
    EXPECT_EQ(BytesOf(out), r.text) << r.shortcut << ": " << r.why;
    // The null test keeps a failed row from crashing the run; the one-character row is left out of
    // the encoding check.
    if (out && std::string(r.shortcut).size() > 1) {
      EXPECT_EQ(out->encoding, Encoding::UTF8) << r.shortcut;
    }
    StringRelease(out);
  }
}

TEST_F(MenuAcceleratorTest, NullOrEmptyLeavesTheHolder) {
  StringRecord* kept = NewAscii("kept");
  // Both variables name one record with one reference, so comparing pointers shows that the holder
  // was not replaced, and a single release is enough.
  StringRecord* holder = kept;
  MenuAcceleratorText(nullptr, &holder);
  EXPECT_EQ(holder, kept);
  MenuAcceleratorText(NewAscii(""), &holder);
  EXPECT_EQ(holder, kept);
  StringRelease(kept);
}

}  // namespace
