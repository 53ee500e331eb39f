// The library, loaded as an application loads it, starts an application
// whose code image names a plug-in: the plug-in is loaded and entered with
// the library's lookup before the code runs.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/image/resource_table.h"
#include "files/resources/resource_readers.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/plugin_interface.h"
#include "plugins/registration/plugin_registration.h"
#include "tests/files/temp_tree.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"

namespace {

TEST(PluginsAtStartup, TheImagesReferencesLoadBeforeItsCodeRuns) {
  TempTree tree;
  // The copy has a path of its own, so the module lookup further down can only find the library
  // that this startup loaded.
  const std::wstring plugin = tree.Path(L"startup_probe.dll");
  ASSERT_TRUE(CopyFileW(BesideTheTest(L"tp_probe.dll").c_str(), plugin.c_str(), FALSE));

  // The code returns 42; its one resource names the plug-in by full path.
  imagetool::ImageWriter w;
  imagetool::CodeWriter& c = w.code();
  c.PushEbp();
  c.MovEbpEsp();
  // The result travels in EAX, where 32-bit x86 code returns an integer. Leave then undoes the
  // frame set up by the first two instructions.
  c.MovEaxImm32(42);
  c.Leave();
  c.Ret();
  HMODULE library = nullptr;
  int32_t result = 0;
  // A fatal failure inside the helper would only end the helper. This wrapper ends the test too,
  // before the unset library handle is used.
  ASSERT_NO_FATAL_FAILURE(
      StartApplicationNamingPlugin(w, plugin, tree.Path(L"startup_app.dll"), &library, &result));
  EXPECT_EQ(result, 42);

  // GetModuleHandleW loads nothing itself, so a non-null handle shows that the library was already
  // in the process.
  HMODULE probe = GetModuleHandleW(plugin.c_str());
  ASSERT_NE(probe, nullptr) << "the plug-in was loaded";
  auto entries = reinterpret_cast<int32_t (*)()>(
      reinterpret_cast<void*>(GetProcAddress(probe, "ProbeEntries")));
  auto lookup = reinterpret_cast<PluginFunctionLookup (*)()>(
      reinterpret_cast<void*>(GetProcAddress(probe, "ProbeLookup")));
  auto root = reinterpret_cast<double (*)()>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeSqrt")));
  ASSERT_TRUE(entries && lookup && root);
  EXPECT_EQ(entries(), 1);
  // The expected address comes from the exports of the loaded library, not from a symbol linked
  // into the test.
  EXPECT_EQ(reinterpret_cast<void*>(lookup()),
            reinterpret_cast<void*>(GetProcAddress(library, "PluginRuntimeFunctionLookup")))
      << "the entry got the library's own lookup";
  EXPECT_DOUBLE_EQ(root(), 1.4142135623730951);
}

// The factory is a plain function with no context argument, so it leaves the bytes it received
// here for the test to compare.
std::string g_factoryBytes;
void* RecordingFactory(const void* data, int32_t size) {
  g_factoryBytes.assign(static_cast<const char*>(data), size_t(size));
  // A marker address that is compared and not dereferenced.
  return reinterpret_cast<void*>(0x5150);
}

// Low byte first: 9 becomes the bytes 09 00 00 00. The braced list keeps the zero bytes, which a C
// string would end at.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST(PluginsAtStartup, DatabaseResourcesAreMadeByTheFactoryOfTheirEngine) {
  // The factory's owner lives for the process: factories are never removed.
  static PluginNode owner;
  std::memset(&owner, 0, sizeof owner);
  owner.apiLevel = 4;
  // The owner is current only around the registration, so the rows below run with no current
  // plug-in.
  PluginCurrentSet(&owner);
  NamedFactoryRegister("ResEngine", RecordingFactory);
  PluginCurrentSet(nullptr);

  struct Row {
    // Name length, name, payload length, payload. The first row is 4 + 9 + 4 + 3 = 20 bytes, of
    // which the factory must see only the 3 bytes "xyz".
    std::string record;
    void* expected;
    const char* payload;
    const char* why;
  } rows[] = {
      {Le32(9) + "resengine" + Le32(3) + "xyz", reinterpret_cast<void*>(0x5150), "xyz",
       "the installed maker reaches the factory, letter case ignored"},
      {Le32(5) + "Other" + Le32(1) + "x", nullptr, "", "no factory of that name"},
  };
  for (const Row& row : rows) {
    ResourceTable table{};
    ResourceRecord record{ResourceType::Database, 1,
                          reinterpret_cast<const uint8_t*>(row.record.data()),
                          uint32_t(row.record.size()), 0};
    ASSERT_TRUE(ResourceArrayGrow(&table, &record));
    // Cleared for each row; otherwise the second row would still see "xyz" and could not show that
    // no factory ran.
    g_factoryBytes.clear();
    EXPECT_EQ(static_cast<void*>(ResourceDatabaseGet(&table, 1)), row.expected) << row.why;
    EXPECT_EQ(g_factoryBytes, row.payload) << row.why;
    ResourceArrayFree(&table);
  }
}

}  // namespace
