/*
 * Translates between the file-list block and a vector of paths. Both directions handle numbers
 * byte by byte, low byte first, so neither alignment nor the host's byte order matters. Reading
 * takes wide and ANSI lists, while writing produces only wide ones.
 */
#include "shell/drag/drop_files_format.h"

namespace {
uint32_t Word(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutWord(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(value >> (8 * i)));
}
}  // namespace

std::vector<DropFilesPath> DropFilesParse(const uint8_t* bytes, size_t size, bool* wide) {
  std::vector<DropFilesPath> paths;
  *wide = false;
  if (!bytes || size < kDropFilesHeaderSize) return paths;
  const uint32_t offset = Word(bytes);
  *wide = Word(bytes + 16) != 0;
  // An offset equal to size is refused too, as no list byte would remain; the wide flag is already
  // set by then.
  if (offset < kDropFilesHeaderSize || offset >= size) return paths;
  const uint8_t* p = bytes + offset;
  const uint8_t* end = bytes + size;
  while (p < end) {
    DropFilesPath path;
    if (*wide) {
      while (end - p >= 2) {
        const char16_t unit = char16_t(p[0] | p[1] << 8);
        p += 2;
        if (!unit) break;
        path.wide += unit;
      }
      if (end - p == 1) p = end;  // an odd trailing byte is no unit
      if (path.wide.empty()) break;
    } else {
      while (p < end && *p) path.ansi += char(*p++);
      if (p < end) ++p;
      if (path.ansi.empty()) break;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<uint8_t> DropFilesEncode(const std::vector<std::u16string>& paths) {
  std::vector<uint8_t> out;
  // Five words of 4 bytes make the 20-byte header, so the list starts right behind it.
  PutWord(&out, uint32_t(kDropFilesHeaderSize));
  PutWord(&out, 0);  // point x
  PutWord(&out, 0);  // point y
  PutWord(&out, 0);  // non-client
  PutWord(&out, 1);  // wide
  for (const std::u16string& path : paths) {
    for (const char16_t unit : path) {
      out.push_back(uint8_t(unit));
      out.push_back(uint8_t(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
  }
  // The empty path that ends the list: a single path "A" gives 20 + 2 + 2 + 2 = 26 bytes.
  out.push_back(0);
  out.push_back(0);
  return out;
}
