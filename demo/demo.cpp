// Sample program: uses the library as compiled code does, through its
// exported entry points, and prints what they return.
#include <cstdio>
#include <cstring>

#include "core/string_record.h"

namespace {
StringRecord* Literal(const char* text) {
  const uint32_t n = uint32_t(std::strlen(text));
  StringRecord* r = StringRecordAllocate(n);
  std::memcpy(StringBytes(r), text, n);
  return r;
}
void Show(const char* label, StringRecord* r) {
  std::printf("%-28s \"%.*s\" (%u bytes, encoding 0x%08X)\n", label, int(StringByteLength(r)),
              r ? reinterpret_cast<const char*>(StringBytes(r)) : "", unsigned(StringByteLength(r)),
              unsigned(StringEncodingTag(r)));
}
}  // namespace

int main() {
  StringRecord* hello = Literal("Hello, world");
  Show("StringRecordAllocate", hello);
  StringRelease(hello);
  return 0;
}
