// The path grammar of native items: split, join, strip, folder part, the
// root and absolute rules and the long-path prefix, as tables.
#include "files/native/native_path.h"

#include <gtest/gtest.h>

#include "core/strings/string_core.h"
#include "files/native/native_file_item.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"

namespace {
// Rows whose path is more than a bare drive split without loss: root, directory and leaf put
// together in that order give the path back, as "C:\", "a\" and "b.txt" do. The two bare-drive
// rows break this, since "C:" comes out as both root and leaf.
struct SplitCase {
  const char* path;
  const char* root;
  const char* directory;
  const char* leaf;
  const char* why;
};

const SplitCase kSplits[] = {
    {"C:\\a\\b.txt", "C:\\", "a\\", "b.txt", "drive path: the root keeps its backslash"},
    {"C:\\b.txt", "C:\\", "", "b.txt", "a file in the root has no directory"},
    {"C:", "C:", "", "C:", "a bare drive is its own leaf"},
    {"C:\\", "C:", "", "C:", "the root of a drive splits like the bare drive"},
    {"\\\\srv\\share\\x", "\\\\", "srv\\share\\", "x", "share path: the root is the two backslashes"},
    {"\\\\srv\\share", "\\\\", "srv\\", "share", "a share root's leaf is the share"},
    {"a\\b", "", "", "a\\b", "no colon, no leading pair: all leaf"},
    {"x.txt", "", "", "x.txt", "a plain relative name"},
    {"", "", "", "", "the empty path"},
    {"C:\\a\\b\\", "C:\\", "a\\b\\", "", "a trailing backslash leaves an empty leaf"},
};

// The path is printed with the reason because a failure inside the loop shows the same source line
// for each row.
TEST(NativePathSplit, Table) {
  for (const SplitCase& c : kSplits) {
    const NativePathParts parts = NativePathSplitBytes(c.path);
    EXPECT_EQ(parts.root, c.root) << c.path << ": " << c.why;
    EXPECT_EQ(parts.directory, c.directory) << c.path << ": " << c.why;
    EXPECT_EQ(parts.leaf, c.leaf) << c.path << ": " << c.why;
  }
}

// The flag picks how the base is read. With inside true it is a folder and the relative path goes
// below it after a backslash. With inside false it is a file and its leaf is replaced, so
// "C:\dir\old.txt" and "new.txt" give "C:\dir\new.txt".
struct JoinCase {
  const char* base;
  const char* relative;
  bool inside;
  const char* joined;
  const char* why;
};

const JoinCase kJoins[] = {
    {"C:\\app", "sub\\x.txt", true, "C:\\app\\sub\\x.txt", "inside the base folder"},
    {"C:\\app", "D:\\y", true, "D:\\y", "a path with its own drive is kept"},
    {"C:\\app", "\\\\srv\\s\\z", true, "\\\\srv\\s\\z", "a share path is kept"},
    {"C:\\dir\\old.txt", "new.txt", false, "C:\\dir\\new.txt", "beside: replaces the leaf (rename)"},
    {"C:\\old.txt", "new.txt", false, "C:\\new.txt", "beside a file in the root"},
    {"C:\\dir\\old.txt", "sub\\n.txt", false, "C:\\dir\\sub\\n.txt", "a name with backslashes goes below the folder"},
};

TEST(NativePathJoin, Table) {
  for (const JoinCase& c : kJoins)
    EXPECT_EQ(NativePathJoinBytes(c.base, c.relative, c.inside), c.joined) << c.why;
}

// The folder part does not always climb one level: for "C:\a\" it only drops the trailing
// backslash and gives "C:\a". A share root is told by its pieces between backslashes:
// "\\srv\share" has four, two empty ones, "srv" and "share", while "\\srv" has three and is
// absolute but no root.
TEST(NativePathRules, StripFolderRootAbsoluteTables) {
  struct { const char* path; const char* stripped; const char* folder; bool root; bool absolute; const char* why; }
  const cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\b.txt", "C:\\a", false, true, "a file two levels down"},
      {"C:\\a\\", "C:\\a", "C:\\a", false, true, "one trailing backslash goes"},
      {"C:\\b.txt", "C:\\b.txt", "C:\\", false, true, "the folder of a root file is the root"},
      {"C:", "C:", "C:", true, true, "a bare drive is a root"},
      {"C:\\", "C:", "C:", true, true, "the drive root with its backslash"},
      {"\\\\srv\\share", "\\\\srv\\share", "\\\\srv", true, true, "a share root: four pieces"},
      {"\\\\srv\\share\\", "\\\\srv\\share", "\\\\srv\\share", true, true, "a trailing backslash adds no piece"},
      {"\\\\srv", "\\\\srv", "\\\\", false, true, "a server alone is no root"},
      {"\\\\srv\\share\\x", "\\\\srv\\share\\x", "\\\\srv\\share", false, true, "below a share"},
      {"sub\\x", "sub\\x", "", false, false, "relative"},
      {"\\foo", "\\foo", "", false, false, "one leading backslash is not absolute by itself"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathStripTrailingBackslashBytes(c.path), c.stripped) << c.why;
    EXPECT_EQ(PathFolderPartBytes(c.path), c.folder) << c.why;
    EXPECT_EQ(NativePathIsRoot(c.path), c.root) << c.why;
    EXPECT_EQ(NativePathIsAbsolute(c.path), c.absolute) << c.why;
  }
}

// The limit sits between 259 and 260 bytes: the drive takes 3, so 256 letters stay below it and
// 257 reach it. The accented path grows by 2 bytes a character and stops at 261, though it is only
// 132 UTF-16 units long.
TEST(NativePathLongPrefix, BoundaryIsCountedInUTF8Bytes) {
  const std::string drive = "C:\\";
  const std::string at259 = drive + std::string(256, 'a');
  const std::string at260 = drive + std::string(257, 'a');
  // 2-byte characters: 130 UTF-16 units but 260 bytes.
  std::string wide = drive;
  while (wide.size() < 260) wide += "\xC3\xA9";
  // The share part is 12 bytes, so this path has 262. In its long form the two leading backslashes
  // are replaced by the UNC prefix, not kept behind it.
  const std::string share = "\\\\srv\\share\\" + std::string(250, 'b');
  struct { std::string path, expected; const char* why; } const cases[] = {
      {at259, at259, "259 bytes: unchanged"},
      {at260, "\\\\?\\" + at260, "260 bytes: the long prefix"},
      {wide, "\\\\?\\" + wide, "bytes, not units, count"},
      {share, "\\\\?\\UNC\\srv\\share\\" + std::string(250, 'b'), "a long share path takes the UNC form"},
      {"\\\\?\\" + at260, "\\\\?\\" + at260, "a path already in the long form is kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePathWithLongPrefixBytes(c.path), c.expected) << c.why;
}

class NativePathRecords : public LeakCheckedTest {};

// Input records are passed straight from their constructors and never released here, so each
// operation must release what it is given. Results come back through the caller's pointers and
// belong to the test, which hands them to Take.
TEST_F(NativePathRecords, OperationsConsumeTheirPathsAndGiveUTF8) {
  StringRecord *root = nullptr, *directory = nullptr, *leaf = nullptr;
  NativePathSplit(NewUtf8("C:\\a\\b.txt"), &root, &directory, &leaf);
  EXPECT_EQ(Take(root), "C:\\");
  EXPECT_EQ(Take(directory), "a\\");
  // The encoding has to be read before Take, which gives back only the bytes. A null leaf must
  // stop the test here, before it is dereferenced.
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->encoding, Encoding::UTF8);
  EXPECT_EQ(Take(leaf), "b.txt");

  StringRecord* joined = nullptr;
  // The join also returns the address of its output slot, and the last argument is the inside flag
  // of the table above.
  EXPECT_EQ(NativePathJoin(&joined, NewUtf8("C:\\app"), NewUtf8("x.txt"), 1), &joined);
  EXPECT_EQ(Take(joined), "C:\\app\\x.txt");

  // A UTF-16 path is read in its own encoding.
  StringRecord* utf16 = nullptr;
  // The count is in UTF-16 units, not bytes: the accented letter is one unit, which makes ten in
  // all.
  StringFromUTF16Units(&utf16, u"C:\\d\\\u00e9.txt", 10);
  StringRecord* folder = nullptr;
  PathFolderPart(&folder, utf16);
  EXPECT_EQ(Take(folder), "C:\\d");

  // Below the limit the text comes back unchanged, but still through the output slot and as a
  // record to release.
  StringRecord* prefixed = nullptr;
  NativePathWithLongPrefix(NewUtf8("C:\\short"), &prefixed);
  EXPECT_EQ(Take(prefixed), "C:\\short");
}
}  // namespace
