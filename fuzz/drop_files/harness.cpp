// File-list blocks as other applications drop them: any bytes. Every path
// read must come from inside the block, and a block the writer made from
// those paths must read back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shell/drag/drop_files_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  bool wide = false;
  const std::vector<DropFilesPath> paths = DropFilesParse(input.data(), input.size(), &wide);
  size_t total = 0;
  std::vector<std::u16string> wideOnes;
  for (const DropFilesPath& path : paths) {
    if (wide ? path.wide.empty() || !path.ansi.empty() : path.ansi.empty() || !path.wide.empty())
      std::abort();
    total += wide ? 2 * (path.wide.size() + 1) : path.ansi.size() + 1;
    if (wide) wideOnes.push_back(path.wide);
  }
  if (total > size + 2) std::abort();
  if (wide) {
    const std::vector<uint8_t> again = DropFilesEncode(wideOnes);
    bool wideAgain = false;
    const std::vector<DropFilesPath> back = DropFilesParse(again.data(), again.size(), &wideAgain);
    if (!wideAgain || back.size() != wideOnes.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
      if (back[i].wide != wideOnes[i]) std::abort();
  }
  return 0;
}
