// The file-list block of drops from other applications: what the reader
// takes from well-formed, cut and hostile blocks, and the writer's blocks
// reading back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/drag/drop_files_format.h"

namespace {

// Puts drop blocks together byte by byte, a header joined by the local operator+ to lists of
// UTF-16 or single-byte paths, and feeds them to DropFilesParse. The first test runs a table of
// such blocks through Read and compares paths and encoding flag. The second goes the other way
// round: DropFilesEncode writes a block and the parser must return the same paths.
std::vector<uint8_t> Header(uint32_t offset, uint32_t wide) {
  std::vector<uint8_t> out(kDropFilesHeaderSize, 0);
  std::memcpy(out.data(), &offset, 4);
  std::memcpy(out.data() + 16, &wide, 4);
  return out;
}
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<uint8_t> Utf16(const std::u16string& s, bool terminated = true) {
  std::vector<uint8_t> out;
  for (char16_t c : s) {
    // Low byte first, as Windows stores UTF-16: U+20AC becomes AC 20.
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  // An empty string therefore yields just two zero bytes, which is how the cases write the end
  // mark.
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}
std::vector<uint8_t> Ansi(const std::string& s, bool terminated = true) {
  std::vector<uint8_t> out(s.begin(), s.end());
  if (terminated) out.push_back(0);
  return out;
}

struct Case {
  const char* why;
  std::vector<uint8_t> block;
  bool wide;
  std::vector<std::string> paths;  // ASCII view of what is read
};

std::vector<std::string> Read(const std::vector<uint8_t>& block, bool* wide) {
  std::vector<std::string> out;
  // The range is evaluated before the body runs, so *wide already holds the parser's answer when
  // the body chooses between wide and ansi.
  for (const DropFilesPath& p : DropFilesParse(block.data(), block.size(), wide))
    out.push_back(*wide ? std::string(p.wide.begin(), p.wide.end()) : p.ansi);
  return out;
}

TEST(DropFilesFormat, ReadsOnlyWhatTheBlockHolds) {
  const std::vector<Case> cases = {
      {"two wide paths and the end mark", Header(20, 1) + Utf16(u"C:\\a") + Utf16(u"D:\\b") + Utf16(u""),
       true, {"C:\\a", "D:\\b"}},
      {"ANSI paths", Header(20, 0) + Ansi("C:\\a") + Ansi("C:\\b") + Ansi(""), false,
       {"C:\\a", "C:\\b"}},
      {"a list offset past the header's end still in the block",
       Header(24, 1) + std::vector<uint8_t>(4, 0xEE) + Utf16(u"x") + Utf16(u""), true, {"x"}},
      {"a last path without its terminator ends at the block's end",
       Header(20, 1) + Utf16(u"C:\\cut", false), true, {"C:\\cut"}},
      {"an odd trailing byte is no unit", Header(20, 1) + Utf16(u"ab", false) + std::vector<uint8_t>{'c'},
       true, {"ab"}},
      {"an ANSI path without terminator", Header(20, 0) + Ansi("C:\\x", false), false, {"C:\\x"}},
      {"a list offset inside the header", Header(8, 1) + Utf16(u"C:\\a") + Utf16(u""), true, {}},
      {"a list offset at the block's end", Header(20, 1), true, {}},
      {"a list offset far past the block", Header(0xFFFFFFF0u, 1) + Utf16(u"a"), true, {}},
      {"shorter than the header", std::vector<uint8_t>(19, 0), false, {}},
      {"the reading stops at the first empty path",
       Header(20, 1) + Utf16(u"a") + Utf16(u"") + Utf16(u"hidden"), true, {"a"}},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a parser that left the flag untouched would
    // fail even in rows without paths.
    bool wide = !c.wide;
    EXPECT_EQ(Read(c.block, &wide), c.paths) << c.why;
    EXPECT_EQ(wide, c.wide) << c.why;
  }
  bool wide = true;
  // 40 bytes would be enough for a header, so the null pointer itself has to stop the parser, and
  // the flag must still drop to false.
  EXPECT_TRUE(DropFilesParse(nullptr, 40, &wide).empty());
  EXPECT_FALSE(wide);
}

TEST(DropFilesFormat, WrittenBlocksReadBack) {
  // U+00E9 fits in one byte and U+20AC does not, so losing the high byte of a unit would show.
  const std::vector<std::u16string> paths = {u"C:\\one.txt", u"\u00E9t\u00E9\\\u20AC.bin",
                                             u"\\\\server\\share\\f"};
  const std::vector<uint8_t> block = DropFilesEncode(paths);
  bool wide = false;
  const std::vector<DropFilesPath> back = DropFilesParse(block.data(), block.size(), &wide);
  ASSERT_TRUE(wide);
  ASSERT_EQ(back.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(back[i].wide, paths[i]);
  const std::vector<uint8_t> none = DropFilesEncode({});
  EXPECT_TRUE(DropFilesParse(none.data(), none.size(), &wide).empty());
}

}  // namespace
