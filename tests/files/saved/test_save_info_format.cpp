// The saved-reference layout and the relative-path grammar, as pure code.
#include "files/saved/save_info_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace std::string_literals;

// Checks the saved-reference encoder and decoder and the relative-path builder and resolver on
// byte strings, without touching a disk. A blob is four magic bytes, a version byte and a mode
// byte, then records: a type byte, a zero byte, a four-byte length with the highest byte first,
// and the data. A record of type 0 ends the list. The path tests take building and resolving
// apart, then feed the result of one into the other.
TEST(SaveInfoFormat, GoldenBlobOfAnAbsolutePath) {
  const std::string blob = SaveInfoEncode(SaveInfoMode::AbsoluteOnly, "C:\\docs\\a.txt", "", 0, 0);
  // The s suffix keeps the zero bytes. The literal is split after \x0D because the "C" of the path
  // is a hex digit and would otherwise join the escape. 0x0D is 13, the length of the path.
  const std::string expected = "\x00\xF1\xD1\x73\x01\x02"s
                               "\x01\x00\x00\x00\x00\x0D"s "C:\\docs\\a.txt"
                               "\x03\x00\x00\x00\x00\x01\x00"s
                               "\x04\x00\x00\x00\x00\x01\x00"s
                               "\x00\x00\x00\x00\x00\x00"s;
  EXPECT_EQ(blob, expected);
  SaveInfoContents back;
  ASSERT_TRUE(SaveInfoDecode(blob, &back));
  EXPECT_EQ(back.version, 1);
  EXPECT_EQ(back.mode, 2);
  // Mode 2 writes no relative path, and the two flag records that follow are not counted as paths.
  ASSERT_EQ(back.paths.size(), 1u);
  EXPECT_EQ(back.paths[0].text, "C:\\docs\\a.txt");
}

TEST(SaveInfoFormat, PathWithAZeroByteKeepsItsWholeLength) {
  // A length cut at the zero byte would leave "\0tail" to be read as records.
  const std::string path = "C:\\a\0tail"s;
  // The absolute path is passed first but comes back second: paths[0] is "x" and paths[1] the full
  // nine bytes.
  const std::string blob = SaveInfoEncode(SaveInfoMode::RelativeAndAbsolute, path, "x", 1, 0);
  SaveInfoContents back;
  ASSERT_TRUE(SaveInfoDecode(blob, &back));
  ASSERT_EQ(back.paths.size(), 2u);
  EXPECT_EQ(back.paths[0].type, SaveInfoRecord::RelativePath) << "mode 0 writes the relative path first";
  EXPECT_EQ(back.paths[1].text, path);
  EXPECT_EQ(back.rootFlag, 1);
}

TEST(SaveInfoFormat, TruncatedAndCorruptBlobsNeverReadPastTheirEnd) {
  // Six bytes of magic, version and mode, six of record header, four of path. Cutting at 9 leaves
  // half the header, cutting at 14 half the path. Its root flag is 1, yet each case below expects
  // 0.
  const std::string good = SaveInfoEncode(SaveInfoMode::AbsoluteOnly, "C:\\x", "", 1, 1);
  // The decoder's result tells whether the magic matched, not whether the records were whole:
  // damage after the magic still returns true, with fewer paths. In the wrapping case the data
  // starts at offset 12, and 12 + 0xFFFFFFFA is 6 in 32 bits, back at the first record.
  struct {
    std::string blob;
    bool magic;
    size_t paths;
    const char* why;
  } const cases[] = {
      {""s, false, 0, "empty"},
      {"\x00\xF1\xD1"s, false, 0, "shorter than the magic"},
      {"\x00\xF1\xD1\x74"s, false, 0, "a wrong magic"},
      {"\x00\xF1\xD1\x73"s, true, 0, "the magic alone"},
      {"\x00\xF1\xD1\x73\x01"s, true, 0, "no mode byte"},
      {good.substr(0, 9), true, 0, "a record header cut short"},
      {good.substr(0, 14), true, 0, "path data cut short"},
      {"\x00\xF1\xD1\x73\x01\x02\x01\x00\xFF\xFF\xFF\xFF" "abc"s, true, 0, "a length of 0xFFFFFFFF"},
      {"\x00\xF1\xD1\x73\x01\x02\x01\x00\xFF\xFF\xFF\xFA" "abc"s, true, 0, "a length that wraps past 2^32 from its offset"},
      {"\x00\xF1\xD1\x73\x01\x02\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x01X"s, true, 0, "type 0 first ends the reading"},
      {"\x00\xF1\xD1\x73\x01\x02\x09\x00\x00\x00\x00\x01X\x01\x00\x00\x00\x00\x01Y"s, true, 1, "an unknown type is skipped"},
      {"\x00\xF1\xD1\x73\x01\x02\x03\x00\x00\x00\x00\x00"s, true, 0, "a flag record without its byte"},
  };
  for (const auto& c : cases) {
    // A heap copy of exactly the blob's size, so that an over-read is a real one.
    std::string copy(c.blob);
    SaveInfoContents back;
    EXPECT_EQ(SaveInfoDecode(copy, &back), c.magic) << c.why;
    EXPECT_EQ(back.paths.size(), c.paths) << c.why;
    EXPECT_EQ(back.rootFlag, 0) << c.why;
  }
}

TEST(RelativePath, BuildTable) {
  struct {
    const char* item;
    bool itemFolder;
    const char* base;
    bool baseFolder;
    const char* expected;
    const char* why;
  } const cases[] = {
      {"C:\\a\\c\\x.txt", false, "C:\\a\\b\\", true, "..\\c\\x.txt", "sibling folder"},
      {"C:\\a\\c\\x.txt", false, "C:\\a\\b\\doc.txt", false, "..\\c\\x.txt", "a base file stands for its folder"},
      {"C:\\a\\c\\x.txt", false, "C:\\a\\", true, "c\\x.txt", "below the base"},
      {"C:\\a\\c\\x.txt", false, "D:\\a\\", true, "", "another drive"},
      {"c:\\A\\C\\x.txt", false, "C:\\a\\", true, "C\\x.txt", "letter case is ignored"},
      {"C:\\a\\b\\x.txt", false, "C:\\a\\b\\", true, "x.txt", "a file in the base folder"},
      {"C:\\a\\b", true, "C:\\a\\b\\", true, ".", "a folder equal to the base is the base itself"},
      {"C:\\a", true, "C:\\a\\b\\c\\", true, "..\\..", "a folder above"},
      {"\\\\srv\\share\\x", false, "\\\\other\\share\\", true, "", "two servers never share a root"},
      {"\\\\srv\\share\\d\\x", false, "\\\\SRV\\share\\", true, "d\\x", "the same share"},
      {"x.txt", false, "C:\\a\\", true, "", "an item with no root"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RelativePathBuildBytes(c.item, c.itemFolder, c.base, c.baseFolder), c.expected) << c.why;
}

TEST(RelativePath, ResolveTable) {
  struct {
    const char* base;
    bool baseFolder;
    const char* relative;
    const char* expected;
    const char* why;
  } const cases[] = {
      {"C:\\a\\b\\", true, "..\\c\\x.txt", "C:\\a\\c\\x.txt", "up and down"},
      {"C:\\a\\b\\doc.txt", false, "..\\c\\x.txt", "C:\\a\\c\\x.txt", "from a base file's folder"},
      {"C:\\a\\b\\", true, ".", "C:\\a\\b", "the base folder itself, not one level deeper"},
      {"C:\\a\\b\\", true, "x\\..\\y", "C:\\a\\b\\y", "'..' after a name pops that name"},
      {"C:\\a\\", true, "..\\x", "C:\\x", "up to the root"},
      {"C:\\a\\", true, "..\\..\\x", "", "above the root"},
      {"\\\\srv\\share\\d\\", true, "..\\..\\x", "", "never above a share root"},
      {"C:\\a\\", true, "", "", "no relative path"},
      {"C:\\a\\", true, "x\\\\y", "C:\\a\\x", "an empty component ends the walk"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RelativePathResolveBytes(c.base, c.baseFolder, c.relative), c.expected) << c.why;
}

TEST(RelativePath, BuildThenResolveGivesTheItem) {
  const char* items[] = {"C:\\a\\c\\x.txt", "C:\\a\\b\\x.txt", "C:\\q.txt", "C:\\a\\b\\c\\d\\e.txt"};
  for (const char* item : items) {
    const std::string relative = RelativePathBuildBytes(item, false, "C:\\a\\b\\", true);
    EXPECT_EQ(RelativePathResolveBytes("C:\\a\\b\\", true, relative), item) << relative;
  }
}
}  // namespace
