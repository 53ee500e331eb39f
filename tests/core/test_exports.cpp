// Every name of the export table resolves by name on the built DLL, as the
// code-image loader resolves calls of compiled code.
#include <windows.h>

#include "support/harness.h"

namespace {
const char* const kExportNames[] = {
#define RT_EXPORT(name) #name,
#include "core/export_table.h"
#undef RT_EXPORT
};
}

TEST(Exports, EveryTableNameResolvesOnTheDll) {
  HMODULE dll = LoadLibraryW(RTL_DLL_FILE);
  ASSERT_NE(dll, nullptr) << "LoadLibrary failed, error " << GetLastError();
  size_t missing = 0;
  for (const char* name : kExportNames) {
    if (!GetProcAddress(dll, name)) {
      ++missing;
      ADD_FAILURE() << "not exported: " << name;
    }
  }
  EXPECT_EQ(missing, 0u);
  EXPECT_GT(sizeof(kExportNames) / sizeof(kExportNames[0]), 10u);
  // Names are exact and case-sensitive: a decorated or lower-case form is absent.
  EXPECT_EQ(GetProcAddress(dll, "_StringRelease"), nullptr);
  EXPECT_EQ(GetProcAddress(dll, "stringrelease"), nullptr);
  FreeLibrary(dll);
}
