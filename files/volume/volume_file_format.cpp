/*
 * Turns a volume's tree into one byte string and back. The tree is a flat list of nodes linked by
 * parent ids, so lookups scan the list and moving up a level takes another lookup. Encoding writes
 * the list as it stands, without checks; decoding repeats the same field order, then checks ids,
 * parent chains and names. It builds a separate image and hands it over only when every check has
 * passed, so a refused input leaves the caller's image untouched.
 */
#include "files/volume/volume_file_format.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/base/ascii.h"
#include "core/base/blob.h"
#include "files/saved/save_info_format.h"

namespace {
constexpr std::string_view kMagic = "VVol";
// Decoding accepts exactly this number, so raising it makes existing volume files unreadable
// unless the old layout is still handled.
constexpr uint8_t kVersion = 1;
// The smallest entry: five words, two doubles, two empty lengths.
constexpr size_t kMinimumEntrySize = 4 * 3 + 8 * 2 + 4 * 2;

// Copies the bit pattern; a numeric conversion would drop fractions of a second.
uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double DoubleOf(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool ReadText(BlobReader& in, std::string* out) {
  uint32_t length = 0;
  std::string_view bytes;
  if (!in.U32BE(&length) || !in.Bytes(length, &bytes)) return false;
  out->assign(bytes);
  return true;
}
}  // namespace

// The result points into the vector: adding or removing nodes can invalidate it.
VolumeFileNode* VolumeFileImage::Find(uint32_t id) noexcept {
  for (VolumeFileNode& node : nodes)
    if (node.id == id) return &node;
  return nullptr;
}

const VolumeFileNode* VolumeFileImage::Find(uint32_t id) const noexcept {
  return const_cast<VolumeFileImage*>(this)->Find(id);
}

VolumeFileNode* VolumeFileImage::ChildNamed(uint32_t parent, std::string_view name) noexcept {
  for (VolumeFileNode& node : nodes)
    if (node.parent == parent && node.id != kVolumeFileRootId && PathTextEqualAscii(node.name, name))
      return &node;
  return nullptr;
}

// Climbs from `id` through the parents. Equality is tested before the lookup, so an id counts as
// within itself even if no node has it.
bool VolumeFileImage::IsWithin(uint32_t id, uint32_t ancestor) const noexcept {
  // A consistent image has no cycle; the bound keeps a broken one finite.
  for (size_t steps = 0; steps <= nodes.size(); ++steps) {
    if (id == ancestor) return true;
    const VolumeFileNode* node = Find(id);
    if (!node || node->id == kVolumeFileRootId) return false;
    id = node->parent;
  }
  return false;
}

// The root keeps parent 0 and the next id stays 3, as decoding expects. Decoding refuses empty
// names, so `rootName` must not be empty.
VolumeFileImage VolumeFileEmpty(std::string_view rootName, double now) {
  VolumeFileImage image;
  VolumeFileNode root;
  root.id = kVolumeFileRootId;
  root.type = kVolumeFileFolderType;
  root.creation = root.modification = now;
  root.name.assign(rootName);
  image.nodes.push_back(std::move(root));
  return image;
}

// The header takes 13 bytes and an entry 36 plus its name and data: a lone root named "A" without
// data gives 50.
std::string VolumeFileEncode(const VolumeFileImage& image) {
  BlobWriter out;
  out.Bytes(kMagic);
  out.U8(kVersion);
  out.U32BE(image.nextId);
  out.U32BE(uint32_t(image.nodes.size()));
  for (const VolumeFileNode& node : image.nodes) {
    out.U32BE(node.id);
    out.U32BE(node.parent);
    out.U32BE(node.type);
    out.U64BE(BitsOf(node.creation));
    out.U64BE(BitsOf(node.modification));
    out.U32BE(uint32_t(node.name.size()));
    out.Bytes(node.name);
    out.U32BE(uint32_t(node.data.size()));
    out.Bytes(node.data);
  }
  return out.Take();
}

bool VolumeFileDecode(std::string_view bytes, VolumeFileImage* out) {
  BlobReader in(bytes);
  uint8_t version = 0;
  uint32_t nextId = 0, count = 0;
  if (!in.Expect(kMagic) || !in.U8(&version) || version != kVersion || !in.U32BE(&nextId) ||
      !in.U32BE(&count))
    return false;
  // A count the remaining bytes cannot hold is refused before anything is
  // reserved for it.
  if (count == 0 || count > in.remaining() / kMinimumEntrySize) return false;
  VolumeFileImage image;
  image.nextId = nextId;
  // The check above bounds this by the input: 100 remaining bytes allow at most two entries.
  image.nodes.reserve(count);
  std::unordered_map<uint32_t, size_t> byId;
  for (uint32_t i = 0; i < count; ++i) {
    VolumeFileNode node;
    uint64_t creation = 0, modification = 0;
    if (!in.U32BE(&node.id) || !in.U32BE(&node.parent) || !in.U32BE(&node.type) ||
        !in.U64BE(&creation) || !in.U64BE(&modification) || !ReadText(in, &node.name) ||
        !ReadText(in, &node.data))
      return false;
    node.creation = DoubleOf(creation);
    node.modification = DoubleOf(modification);
    // Ids stay below the next id, so handing that one out cannot collide.
    if (node.name.empty() || node.id < kVolumeFileRootId || node.id >= nextId) return false;
    if ((i == 0) != (node.id == kVolumeFileRootId)) return false;  // the root, and only first
    if (!byId.emplace(node.id, image.nodes.size()).second) return false;
    image.nodes.push_back(std::move(node));
  }
  if (!in.atEnd()) return false;
  const VolumeFileNode& root = image.nodes.front();
  if (root.parent != 0 || root.type != kVolumeFileFolderType) return false;
  // Every parent a folder, every chain ending at the root (0 unknown, 1 on
  // the walk now, 2 reaches the root): each node is walked once.
  std::vector<uint8_t> state(image.nodes.size(), 0);
  // Presetting the root ends each walk there, so its parent 0 is never looked up.
  state[0] = 2;
  std::vector<size_t> walk;
  for (size_t start = 1; start < image.nodes.size(); ++start) {
    size_t at = start;
    walk.clear();
    while (state[at] == 0) {
      state[at] = 1;
      walk.push_back(at);
      const auto parent = byId.find(image.nodes[at].parent);
      if (parent == byId.end() || image.nodes[parent->second].type != kVolumeFileFolderType)
        return false;
      at = parent->second;
    }
    if (state[at] == 1) return false;  // came back to the walk: a cycle
    // Later walks stop at these nodes. Two folders naming each other as parent never get here: the
    // walk returns to a node still marked 1.
    for (size_t node : walk) state[node] = 2;
  }
  // One name once per folder.
  std::unordered_set<std::string> names;
  for (size_t i = 1; i < image.nodes.size(); ++i) {
    // The parent id fills a fixed four bytes, so it cannot blend with the name. "Notes" and
    // "notes" clash in one folder but not in two.
    std::string key(reinterpret_cast<const char*>(&image.nodes[i].parent), sizeof(uint32_t));
    for (char c : image.nodes[i].name) key.push_back(char(AsciiToLower(uint8_t(c))));
    if (!names.insert(std::move(key)).second) return false;
  }
  *out = std::move(image);
  return true;
}
