/*
 * Encodes and decodes save info, a tagged binary blob holding paths and flags, and converts
 * between full and relative paths. The blob is a magic, a version and a mode, followed by records
 * of one shared frame up to an end record. The path functions work on text alone and never touch
 * the disk. Building a relative path compares the roots, then the components, of item and base;
 * resolving applies the resulting steps to a base folder again.
 */
#include "files/saved/save_info_format.h"

#include "core/base/ascii.h"
#include "core/base/blob.h"
#include "files/native/native_path.h"

namespace {
constexpr char kSeparator = '\\';

// The frame of every record: type byte, zero byte, big-endian 32-bit length, then the data. A
// 4-byte path therefore takes 6 + 4 = 10 bytes.
void PathRecordWrite(BlobWriter& out, uint8_t type, std::string_view text) {
  out.U8(type);
  out.U8(0);
  out.U32BE(uint32_t(text.size()));
  out.Bytes(text);
}

void FlagRecordWrite(BlobWriter& out, uint8_t type, uint8_t value) {
  out.U8(type);
  out.U8(0);
  out.U32BE(1);
  out.U8(value);
}

// Components of a path at backslashes; a trailing backslash adds none.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path.back() == kSeparator) path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(kSeparator, start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// A base that is no folder stands for the folder that holds it.
std::string BaseFolder(std::string_view basePath, bool baseIsFolder) {
  if (baseIsFolder) return std::string(basePath);
  // The result may end in a backslash; callers strip it or split it with Components, which ignores
  // one.
  const NativePathParts parts = NativePathSplitBytes(basePath);
  return parts.root + parts.directory;
}

std::string_view StripSeparator(std::string_view path) {
  if (!path.empty() && path.back() == kSeparator) path.remove_suffix(1);
  return path;
}
}  // namespace

bool SaveInfoHasMagic(std::string_view blob) noexcept {
  return BlobReader(blob).Expect(std::string_view(SaveInfoLayout::kMagic, 4));
}

// With AbsoluteOnly and the path C:\a the blob has 6 header bytes, 10 for the path, 7 for each
// flag and 6 for the end: 36 in all.
std::string SaveInfoEncode(uint8_t mode, std::string_view absolute, std::string_view relative,
                           uint8_t rootFlag, uint8_t invalidFlag) {
  BlobWriter out;
  out.Bytes(std::string_view(SaveInfoLayout::kMagic, 4));
  out.U8(SaveInfoLayout::kVersion);
  out.U8(mode);
  if (mode == SaveInfoMode::RelativeAndAbsolute || mode == SaveInfoMode::RelativeOnly)
    PathRecordWrite(out, SaveInfoRecord::RelativePath, relative);
  // When both paths are written the relative one comes first. A mode that is none of the three
  // writes no path, but the flags and the end record still follow.
  if (mode == SaveInfoMode::RelativeAndAbsolute || mode == SaveInfoMode::AbsoluteOnly)
    PathRecordWrite(out, SaveInfoRecord::AbsolutePath, absolute);
  FlagRecordWrite(out, SaveInfoRecord::RootFlag, rootFlag);
  FlagRecordWrite(out, SaveInfoRecord::InvalidFlag, invalidFlag);
  out.U8(SaveInfoRecord::End);
  out.U8(0);
  out.U32BE(0);
  return out.Take();
}

// False means a wrong magic and nothing else. A blob cut short still gives true, with the fields
// read so far. Paths are appended and absent fields stay as they were, so the caller should pass
// fresh contents.
bool SaveInfoDecode(std::string_view blob, SaveInfoContents* out) {
  BlobReader in(blob);
  if (!in.Expect(std::string_view(SaveInfoLayout::kMagic, 4))) return false;
  if (!in.U8(&out->version) || !in.U8(&out->mode)) return true;
  for (;;) {
    uint8_t type = 0, reserved = 0;
    uint32_t length = 0;
    std::string_view data;
    // A length that runs past the blob ends the reading here, before any of that record is stored.
    if (!in.U8(&type) || !in.U8(&reserved) || !in.U32BE(&length) || !in.Bytes(length, &data))
      return true;
    switch (type) {
      case SaveInfoRecord::End:
        return true;
      case SaveInfoRecord::AbsolutePath:
      case SaveInfoRecord::RelativePath:
        out->paths.push_back({type, std::string(data)});
        break;
      case SaveInfoRecord::RootFlag:
        // An empty flag record changes nothing, and of several the last one counts; repeated paths
        // are instead all kept, in blob order.
        if (!data.empty()) out->rootFlag = uint8_t(data[0]);
        break;
      case SaveInfoRecord::InvalidFlag:
        if (!data.empty()) out->invalidFlag = uint8_t(data[0]);
        break;
      // The data of an unknown type has already been read, so skipping it leaves the reader at the
      // next record.
      default:
        break;
    }
  }
}

// Case is ignored for ASCII letters only; other UTF-8 bytes must match exactly, so é and É differ.
bool PathTextEqualAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiToLower(uint8_t(a[i])) != AsciiToLower(uint8_t(b[i]))) return false;
  return true;
}

// The root comes back without a closing backslash, as C: or \\server\share, so that roots of two
// paths compare equal however they were written.
std::string RelativePathRoot(std::string_view path) {
  if (path.size() >= 2 && path[0] == kSeparator && path[1] == kSeparator) {
    // \\server\share: up to the backslash after the share name.
    const size_t server = path.find(kSeparator, 2);
    if (server == std::string_view::npos) return std::string(path);
    const size_t share = path.find(kSeparator, server + 1);
    return std::string(path.substr(0, share));
  }
  return std::string(StripSeparator(NativePathSplitBytes(path).root));
}

// For the item C:\a\b\f.txt and the base folder C:\a\c, the components C: and a are common. The
// leftover c becomes one parent step, then b and the leaf are added: ..\b\f.txt.
std::string RelativePathBuildBytes(std::string_view itemPath, bool itemIsFolder,
                                   std::string_view basePath, bool baseIsFolder,
                                   PathTextEqual equal) {
  const std::string itemRoot = RelativePathRoot(itemPath);
  // No relative path leads from one drive or share to another, so the answer is empty and the
  // caller has to rely on the absolute path.
  if (itemRoot.empty() || !equal(itemRoot, RelativePathRoot(basePath))) return std::string();
  const std::string baseFolder = BaseFolder(basePath, baseIsFolder);
  std::string itemFolder, leaf;
  if (itemIsFolder) {
    itemFolder.assign(itemPath);
  } else {
    const NativePathParts parts = NativePathSplitBytes(itemPath);
    itemFolder = parts.root + parts.directory;
    leaf = parts.leaf;
  }
  // A folder relative to itself gives the current-folder name, because an empty result already
  // means that no relative path exists.
  if (equal(StripSeparator(itemFolder), StripSeparator(baseFolder)))
    return itemIsFolder ? std::string(NativePathLiteral::CurrentFolder) : leaf;

  const std::vector<std::string_view> base = Components(baseFolder);
  const std::vector<std::string_view> item = Components(itemFolder);
  // The first component (the root) is known to be equal.
  size_t common = 1;
  while (common < base.size() && common < item.size() && equal(base[common], item[common]))
    ++common;
  std::string result;
  for (size_t i = common; i < base.size(); ++i)
    result.append(NativePathLiteral::ParentFolder).push_back(kSeparator);
  for (size_t i = common; i < item.size(); ++i) result.append(item[i]).push_back(kSeparator);
  result.append(leaf);
  // A folder item has no leaf, so its text ends in the separator of the last step.
  if (!result.empty() && result.back() == kSeparator) result.pop_back();
  return result;
}

// Walks the components from the base folder: with base C:\a\c, the text ..\b\f.txt goes to C:\a,
// C:\a\b and C:\a\b\f.txt. Empty means failure; whether the result exists is not checked.
std::string RelativePathResolveBytes(std::string_view basePath, bool baseIsFolder,
                                     std::string_view relative) {
  if (relative.empty()) return std::string();
  std::string s(StripSeparator(BaseFolder(basePath, baseIsFolder)));
  const size_t rootLength = RelativePathRoot(s).size();
  if (rootLength == 0) return std::string();
  for (std::string_view component : Components(relative)) {
    // An empty component ends the walk with what is built so far; a lone backslash thus gives the
    // base folder.
    if (component.empty()) break;
    if (component == NativePathLiteral::CurrentFolder) continue;
    if (component == NativePathLiteral::ParentFolder) {
      // Up from the folder s names now, never above the root.
      const size_t slash = s.rfind(kSeparator);
      // With C:\a the root length is 2 and the last backslash is at 2, so one step up leaves C:. A
      // further step finds nothing above the root and fails the whole path.
      if (s.size() <= rootLength || slash == std::string::npos || slash < rootLength)
        return std::string();
      s.resize(slash);
      continue;
    }
    s.push_back(kSeparator);
    s.append(component);
  }
  return s;
}
