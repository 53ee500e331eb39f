// The DLL's export directory is exactly the joined export lists of the
// layers: every name resolves, nothing is missing, nothing extra, nothing
// decorated.
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {
const char* const kExportNames[] = {
#define RT_EXPORT(name) #name,
#include "library/all_exports.h"
#undef RT_EXPORT
};

// The names of the module's export directory, read from its PE headers.
std::vector<std::string> ExportDirectoryNames(HMODULE module) {
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (!dir.VirtualAddress) return names;
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
  return names;
}

TEST(Exports, TheDllExportsExactlyTheJoinedLists) {
  HMODULE dll = LoadLibraryW(RTL_DLL_FILE);
  ASSERT_NE(dll, nullptr) << "LoadLibrary failed, error " << GetLastError();
  const std::set<std::string> listed(std::begin(kExportNames), std::end(kExportNames));
  EXPECT_EQ(listed.size(), std::size(kExportNames)) << "a name is listed twice";
  for (const char* name : kExportNames)
    EXPECT_NE(GetProcAddress(dll, name), nullptr) << "listed but not exported: " << name;
  const std::vector<std::string> exported = ExportDirectoryNames(dll);
  const std::set<std::string> directory(exported.begin(), exported.end());
  for (const std::string& name : directory)
    EXPECT_TRUE(listed.count(name)) << "exported but in no list (decorated?): " << name;
  EXPECT_EQ(directory.size(), listed.size());
  EXPECT_GT(listed.size(), 500u);
  // Names are exact and case-sensitive: a decorated or lower-case form is absent.
  EXPECT_EQ(GetProcAddress(dll, "_StringRelease"), nullptr);
  EXPECT_EQ(GetProcAddress(dll, "stringrelease"), nullptr);
  FreeLibrary(dll);
}
}  // namespace
