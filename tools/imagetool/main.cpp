// Command-line front end of the image writer, run on the build machine.
//
//   imagetool attach <module> <image> <out>
//     writes <out>: the module file with <image> appended and its resource
//     101 placeholder patched to the image's file offset.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/imagetool/image_writer.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "attach") == 0) {
    std::vector<uint8_t> module, image;
    if (!ReadFile(argv[2], module)) {
      std::fprintf(stderr, "imagetool: cannot read %s\n", argv[2]);
      return 1;
    }
    if (!ReadFile(argv[3], image)) {
      std::fprintf(stderr, "imagetool: cannot read %s\n", argv[3]);
      return 1;
    }
    if (!imagetool::AttachImage(module, image)) {
      std::fprintf(stderr, "imagetool: %s has no single resource placeholder\n", argv[2]);
      return 1;
    }
    if (!WriteFile(argv[4], module)) {
      std::fprintf(stderr, "imagetool: cannot write %s\n", argv[4]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: imagetool attach <module> <image> <out>\n");
  return 2;
}
