// The saved item reference: its byte layout and the relative-path grammar,
// on UTF-8 bytes. No platform calls: this builds and runs anywhere, so the
// reader can be fuzzed.
//
// Layout (multi-byte numbers big-endian): magic 00 F1 D1 73, version byte,
// mode byte, then records {type, 0, u32 length n, n data bytes} until a
// record of type 0 or the end of the blob.
//
// Relative path text: components joined by backslashes; ".." climbs one
// folder, "." stays (the base folder itself), any other component goes down
// into that name. The empty text means no relative path exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SaveInfoLayout {
inline constexpr char kMagic[4] = {'\x00', '\xF1', '\xD1', '\x73'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 6;        // magic, version, mode
constexpr size_t kRecordHeaderSize = 6;  // type, 0, u32 length
}  // namespace SaveInfoLayout

namespace SaveInfoMode {
constexpr uint8_t RelativeAndAbsolute = 0;
constexpr uint8_t RelativeOnly = 1;
constexpr uint8_t AbsoluteOnly = 2;
}  // namespace SaveInfoMode

namespace SaveInfoRecord {
constexpr uint8_t End = 0;
constexpr uint8_t AbsolutePath = 1;
constexpr uint8_t RelativePath = 2;
constexpr uint8_t RootFlag = 3;
constexpr uint8_t InvalidFlag = 4;
}  // namespace SaveInfoRecord

// What a blob holds, as read.
struct SaveInfoContents {
  struct PathRecord {
    uint8_t type;      // AbsolutePath or RelativePath
    std::string text;  // the whole data, NUL bytes included
  };
  uint8_t version = 0;
  uint8_t mode = 0;
  std::vector<PathRecord> paths;  // in blob order
  uint8_t rootFlag = 0;
  uint8_t invalidFlag = 0;
};

// True when the bytes start with the magic.
bool SaveInfoHasMagic(std::string_view blob) noexcept;

// The blob of one item. `relative` is written for modes 0 and 1, `absolute`
// for modes 0 and 2 (mode 0: relative first). Each path record's length is
// the number of bytes that follow it. Throws std::bad_alloc.
std::string SaveInfoEncode(uint8_t mode, std::string_view absolute, std::string_view relative,
                           uint8_t rootFlag, uint8_t invalidFlag);

// Reads a blob. False when it does not start with the magic (also when it
// is shorter than the magic). Reading stops at a record of type 0, at the
// first record whose header or data would pass the end, and at the end;
// what was read before stays in *out. Unknown types are skipped; a flag
// record without data leaves its flag alone. Throws std::bad_alloc.
bool SaveInfoDecode(std::string_view blob, SaveInfoContents* out);

// Case-insensitive equality of two UTF-8 names or paths.
using PathTextEqual = bool (*)(std::string_view, std::string_view);
// The ASCII case fold (the default where no platform comparison is given).
bool PathTextEqualAscii(std::string_view a, std::string_view b) noexcept;

// The root two paths must share for a relative path between them: a drive
// "C:", or "\\server\share" for a share path (so that two servers never
// match); empty for a path with neither.
std::string RelativePathRoot(std::string_view path);

// The relative path from the base to the item. `itemPath` is the item's
// stored path (no trailing backslash); `basePath` the base's native path.
// A base that is no folder stands for its own folder; an item folder equal
// to the base folder gives "."; different roots give the empty text.
std::string RelativePathBuildBytes(std::string_view itemPath, bool itemIsFolder,
                                   std::string_view basePath, bool baseIsFolder,
                                   PathTextEqual equal = &PathTextEqualAscii);

// The absolute path that `relative` names from the base (as above), without
// a trailing backslash; the empty text for a relative text without any
// component and for one that climbs above the base's root.
std::string RelativePathResolveBytes(std::string_view basePath, bool baseIsFolder,
                                     std::string_view relative);
