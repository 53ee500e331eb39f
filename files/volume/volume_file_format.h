// The file format of the library's virtual volumes, on bytes. No platform
// calls: this builds and runs anywhere, so the reader can be fuzzed.
//
// Layout (big-endian): magic "VVol", version 1, the next free id (u32), the
// entry count (u32), then each entry: id (u32), parent id (u32), type code
// (u32), creation and modification times (IEEE doubles as u64, seconds since
// 1904-01-01), name (u32 length + UTF-8), data (u32 length + bytes). The
// root has id 2, parent 0 and the folder type; every other entry's parent is
// a folder of the volume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kVolumeFileRootId = 2;
constexpr uint32_t kVolumeFileFolderType = 0x666F6C64;  // 'fold'

struct VolumeFileNode {
  uint32_t id = 0, parent = 0, type = 0;
  double creation = 0, modification = 0;
  std::string name, data;
};

struct VolumeFileImage {
  uint32_t nextId = kVolumeFileRootId + 1;
  std::vector<VolumeFileNode> nodes;  // the root first

  // The node of an id, or null.
  VolumeFileNode* Find(uint32_t id) noexcept;
  const VolumeFileNode* Find(uint32_t id) const noexcept;
  // The child of `parent` with that name (ASCII letter case ignored), or null.
  VolumeFileNode* ChildNamed(uint32_t parent, std::string_view name) noexcept;
  // True when `id` is `ancestor` or lies below it.
  bool IsWithin(uint32_t id, uint32_t ancestor) const noexcept;
};

// A volume holding only its root folder.
VolumeFileImage VolumeFileEmpty(std::string_view rootName, double now);

// The bytes of a volume. Throws std::bad_alloc.
std::string VolumeFileEncode(const VolumeFileImage& image);

// Reads a volume; false for anything that is not a whole, consistent
// volume: a wrong magic or version, a count or length past the end, bytes
// after the last entry, a missing or second root, a repeated id, an empty
// name, a parent that is missing or no folder, a folder cycle, two entries
// of one name in one folder, or a next id not above every id. Throws
// std::bad_alloc.
bool VolumeFileDecode(std::string_view bytes, VolumeFileImage* out);
