// The file-list block other applications drop (the CF_HDROP layout): a
// 20-byte header {offset of the list, point x, y, non-client flag, wide
// flag}, then zero-terminated paths ending with an empty one. Pure code so
// that the reader, which takes foreign bytes, can be fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kDropFilesHeaderSize = 20;

// One path as the block holds it: UTF-16 units when the block is wide,
// else bytes of the sender's ANSI code page (the caller converts them).
struct DropFilesPath {
  std::u16string wide;
  std::string ansi;
};

// The paths of the block at bytes[0, size). Every read stays inside the
// block: a list offset inside the header or past the end gives none, and a
// last path without its terminator ends at the block's end. `wide` tells
// which member of each path is filled. Stops at the first empty path.
std::vector<DropFilesPath> DropFilesParse(const uint8_t* bytes, size_t size, bool* wide);

// A wide block listing `paths` (each without a zero unit inside), with the
// point and the non-client flag zero.
std::vector<uint8_t> DropFilesEncode(const std::vector<std::u16string>& paths);
