// Declaration strings and type codes as plug-ins and class tables hand them
// over: any bytes, read three ways. As a declaration (what was parsed is
// released, so that the leak checker sees a lost text); as a run of type
// codes, read one code at a time until nothing is left; and as the
// signature of a compiled method entry whose rebuilt declaration is parsed
// again. The first byte also gives the entry's flags.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"

// The native build has no class list: no identifier names a class.
RT_ENTRY RuntimeClass* ClassFindByName(StringByValue name) noexcept {
  StringRelease(name);
  return nullptr;
}

namespace {

StringRecord* RecordOf(const std::vector<uint8_t>& bytes) {
  return StringMake(bytes.data(), uint32_t(bytes.size()), Encoding::ASCII);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);

  ParsedDeclaration parsed{};
  PluginDeclarationParse(&parsed, RecordOf(bytes));
  ParsedDeclarationRelease(&parsed);

  // Every read consumes at least one character, so this ends.
  StringRecord* codes = RecordOf(bytes);
  while (codes && codes->length) {
    StringRecord* name = nullptr;
    TypeCodeToTypeName(&name, &codes);
    StringRelease(name);
  }
  StringRelease(codes);

  const std::string signature(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  NamedMethodEntry entry{};
  entry.name = "Fuzzed";
  entry.flags = size ? data[0] : 0;
  entry.signature = signature.c_str();
  entry.function = reinterpret_cast<void*>(&LLVMFuzzerTestOneInput);
  void* function = nullptr;
  StringRecord* text = nullptr;
  if (MemberDeclarationText(&entry, &function, &text)) {
    ParsedDeclaration rebuilt{};
    PluginDeclarationParse(&rebuilt, text);
    ParsedDeclarationRelease(&rebuilt);
  }
  return 0;
}
