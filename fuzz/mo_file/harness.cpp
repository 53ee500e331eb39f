// A message-catalogue file as the catalogue loader meets it: any bytes, read
// as a .mo file in either byte order. Every key and translation handed out
// is touched, so that the sanitizer sees a range outside the file.
#include <cstdint>
#include <vector>

#include "text/catalogues/mo_file.h"

namespace {

volatile uint32_t g_sink;

void Touch(void*, const uint8_t* key, uint32_t keyLength, const uint8_t* text, uint32_t textLength) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < keyLength; ++i) sum += key[i];
  for (uint32_t i = 0; i < textLength; ++i) sum += text[i];
  g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the file's size, as the loader reads it, so
  // that a read one byte past the end is caught.
  const std::vector<uint8_t> file(data, data + size);
  MoFileRead(file.data(), file.size(), &Touch, nullptr);
  return 0;
}
