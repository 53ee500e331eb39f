// The code image as the loader meets it: six sections, each a 32-bit LE
// size and its bytes, then the fix-ups applied to copies of the code and
// data, the symbol table, the resource records and the image texts read.
// The first four bytes also go through the reading of resource 101.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/image/code_image_format.h"

namespace {

// Resolves every name to a fixed address: the fix-ups are then applied in
// full, which is the path that writes into the sections.
class AnyName final : public FixupResolver {
 public:
  uint32_t UnresolvedTarget() noexcept override { return 0xDEAD0000; }
  uint32_t LibraryAddress(std::string_view name) noexcept override {
    return name.empty() ? 0 : 0x10000000u + uint32_t(name.size());
  }
  uint32_t ExternalAddress(std::string_view library, std::string_view symbol) noexcept override {
    return library.empty() || symbol.empty() ? 0 : 0x20000000u + uint32_t(symbol.size());
  }
};

// Touches every byte each record names, so that the sanitizer sees a read
// outside the section.
volatile uint32_t g_sink;
void Touch(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += bytes[i];
  g_sink = sum;
}

class ResourceToucher final : public ImageResourceVisitor {
 public:
  bool Visit(const ImageResourceEntry& entry) noexcept override {
    if (entry.nameLength > 0) Touch(entry.name, size_t(entry.nameLength));
    Touch(entry.data, entry.dataSize);
    return true;
  }
};

class TextToucher final : public ImageTextVisitor {
 public:
  void Visit(const ImageTextEntry& entry) noexcept override {
    if (entry.length > 0) Touch(entry.bytes, size_t(entry.length));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageOffsetFromResource(data, uint32_t(size < 8 ? size : 8));

  // Each section in a heap block of its own size, as the loader allocates
  // them, so that a read one byte past the end is caught.
  std::vector<std::vector<uint8_t>> sections(ImageSection::Count);
  size_t at = 0;
  for (int i = 0; i < ImageSection::Count; ++i) {
    if (size - at < 4) break;
    uint32_t n;
    std::memcpy(&n, data + at, 4);
    at += 4;
    if (n > size - at) n = uint32_t(size - at);
    sections[size_t(i)].assign(data + at, data + at + n);
    at += n;
  }
  auto span = [&](int i, uint32_t address) {
    std::vector<uint8_t>& s = sections[size_t(i)];
    return ImageSpan{s.empty() ? nullptr : s.data(), uint32_t(s.size()), address};
  };
  AnyName resolver;
  const std::vector<uint8_t>& fixups = sections[ImageSection::Fixups];
  ImageFixupsApply(span(ImageSection::Code, 0x00400000), span(ImageSection::Data, 0x00800000),
                   fixups.empty() ? nullptr : fixups.data(), uint32_t(fixups.size()), resolver);

  const std::vector<uint8_t>& symbols = sections[ImageSection::Symbols];
  const int32_t count = ImageSymbolsCheck(symbols.data(), uint32_t(symbols.size()));
  for (int32_t i = 0; i < count; ++i) {
    ImageSymbolEntry e = ImageSymbolAt(symbols.data(), uint32_t(i));
    Touch(reinterpret_cast<const uint8_t*>(e.name), std::strlen(e.name));
  }

  ResourceToucher resources;
  const std::vector<uint8_t>& r = sections[ImageSection::Resources];
  ImageResourcesWalk(r.data(), uint32_t(r.size()), resources);

  TextToucher texts;
  const std::vector<uint8_t>& t = sections[ImageSection::Texts];
  ImageTextsWalk(t.data(), uint32_t(t.size()), texts);
  return 0;
}
