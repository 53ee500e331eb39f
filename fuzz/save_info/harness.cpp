// A saved item reference as the resolver meets it: any bytes, decoded as a
// blob, and every path it holds fed to both relative-path walks, against a
// few bases of each shape (drive, share, no root, a file base) and against
// the blob's own absolute paths, so that a path read from outside also meets
// a base read from outside.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/saved/save_info_format.h"

namespace {

volatile size_t g_sink;

void Walk(std::string_view base, bool baseIsFolder, std::string_view path) {
  const std::string resolved = RelativePathResolveBytes(base, baseIsFolder, path);
  const std::string built = RelativePathBuildBytes(path, baseIsFolder, base, !baseIsFolder);
  const std::string back = RelativePathBuildBytes(base, true, path, baseIsFolder);
  g_sink = resolved.size() + built.size() + back.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so a read one past the end is caught.
  const std::vector<char> bytes(data, data + size);
  SaveInfoContents contents;
  if (!SaveInfoDecode(std::string_view(bytes.data(), bytes.size()), &contents)) return 0;
  static const char* const kBases[] = {"C:\\Users\\me\\Documents", "C:", "C:\\",
                                       "\\\\server\\share\\folder", "\\\\server", "relative\\x",
                                       ""};
  std::vector<std::string_view> bases(std::begin(kBases), std::end(kBases));
  for (const auto& record : contents.paths)
    if (record.type == SaveInfoRecord::AbsolutePath) bases.push_back(record.text);
  for (const auto& record : contents.paths)
    for (std::string_view base : bases) {
      Walk(base, true, record.text);
      Walk(base, false, record.text);
    }
  return 0;
}
