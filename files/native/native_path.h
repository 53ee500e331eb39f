// The grammar of native (Windows) paths, on UTF-8 bytes. No platform calls:
// this builds and runs anywhere.
//
// Parts of a path: root ("C:\", "C:" for a bare drive, or the two
// backslashes of a share path), directory (the rest up to and including its
// last backslash) and leaf (the rest after it). The separator is '\'.
#pragma once

#include <string>
#include <string_view>

namespace NativePathLiteral {
constexpr std::string_view Separator = "\\";
constexpr std::string_view Wildcard = "\\*.*";        // appended to list a folder
constexpr std::string_view CurrentFolder = ".";
constexpr std::string_view ParentFolder = "..";
constexpr std::string_view LongPrefix = "\\\\?\\";     // \\?\ .
constexpr std::string_view LongUNCPrefix = "\\\\?\\UNC\\";  // \\?\UNC\ .
}  // namespace NativePathLiteral

// A UTF-8 path this long or longer gets the long-path prefix.
constexpr size_t kLongPathThreshold = 260;

struct NativePathParts {
  std::string root, directory, leaf;
};

// Splits a path: C:\a\b.txt -> (C:\, a\, b.txt); C: and C:\ -> (C:, "", C:);
// \\srv\share\x -> (\\, srv\share\, x); a path with neither a colon nor a
// leading pair of backslashes is all leaf.
NativePathParts NativePathSplitBytes(std::string_view path);

// Inside (mode 1): base + '\' + relative. Beside (mode 0): the base's root
// and directory + relative, so that relative takes the place of the base's
// leaf. A relative path with its own root (drive or share) is returned as it is.
std::string NativePathJoinBytes(std::string_view base, std::string_view relative, bool inside);

// The path without one trailing backslash.
std::string_view PathStripTrailingBackslashBytes(std::string_view path);

// Root plus directory without its trailing backslash, or the root alone
// when the directory is empty.
std::string PathFolderPartBytes(std::string_view path);

// The path as Windows should get it: unchanged below 260 bytes; from 260
// bytes on, \\?\ + path, or \\?\UNC\ + the path after its two leading
// backslashes for a share path.
std::string NativePathWithLongPrefixBytes(std::string_view path);

// Absolute: the second byte is ':' or the path starts with two backslashes.
bool NativePathIsAbsolute(std::string_view path);

// The root rule of native items: a share root \\server\share (exactly four
// pieces when split at backslashes, a trailing backslash adding none), or a
// bare drive C: / C:\ .
bool NativePathIsRoot(std::string_view path);

// True when the path has no zero byte (the empty path is valid).
bool NativePathBytesValid(std::string_view path);
