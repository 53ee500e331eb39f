// A virtual-volume file as the volume engine meets it: any bytes, decoded,
// and every volume that decodes must encode back to the very same bytes (the
// engine rewrites a volume from its decoded image, so a difference would
// change a file the application only read).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/volume/volume_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  const std::string_view input(bytes.data(), bytes.size());
  VolumeFileImage image;
  if (!VolumeFileDecode(input, &image)) return 0;
  if (VolumeFileEncode(image) != input) std::abort();
  // What the engine asks of every decoded volume: each node is found by its
  // id, lies within the root, and is the child its parent has by that name.
  for (const VolumeFileNode& node : image.nodes) {
    if (image.Find(node.id) != &node) std::abort();
    if (!image.IsWithin(node.id, kVolumeFileRootId)) std::abort();
    if (node.id != kVolumeFileRootId && image.ChildNamed(node.parent, node.name) != &node)
      std::abort();
  }
  return 0;
}
