// The library, loaded as an application loads it, starts an application
// whose code image names a plug-in: the plug-in is loaded and entered with
// the library's lookup before the code runs.
#include <windows.h>

#include <string>

#include "plugins/plugin_interface.h"
#include "tests/files/temp_tree.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"

namespace {

TEST(PluginsAtStartup, TheImagesReferencesLoadBeforeItsCodeRuns) {
  TempTree tree;
  const std::wstring plugin = tree.Path(L"startup_probe.dll");
  ASSERT_TRUE(CopyFileW(BesideTheTest(L"tp_probe.dll").c_str(), plugin.c_str(), FALSE));

  // The code returns 42; its one resource names the plug-in by full path.
  imagetool::ImageWriter w;
  imagetool::CodeWriter& c = w.code();
  c.PushEbp();
  c.MovEbpEsp();
  c.MovEaxImm32(42);
  c.Leave();
  c.Ret();
  HMODULE library = nullptr;
  int32_t result = 0;
  ASSERT_NO_FATAL_FAILURE(
      StartApplicationNamingPlugin(w, plugin, tree.Path(L"startup_app.dll"), &library, &result));
  EXPECT_EQ(result, 42);

  HMODULE probe = GetModuleHandleW(plugin.c_str());
  ASSERT_NE(probe, nullptr) << "the plug-in was loaded";
  auto entries = reinterpret_cast<int32_t (*)()>(
      reinterpret_cast<void*>(GetProcAddress(probe, "ProbeEntries")));
  auto lookup = reinterpret_cast<PluginFunctionLookup (*)()>(
      reinterpret_cast<void*>(GetProcAddress(probe, "ProbeLookup")));
  auto root = reinterpret_cast<double (*)()>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeSqrt")));
  ASSERT_TRUE(entries && lookup && root);
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(reinterpret_cast<void*>(lookup()),
            reinterpret_cast<void*>(GetProcAddress(library, "PluginRuntimeFunctionLookup")))
      << "the entry got the library's own lookup";
  EXPECT_DOUBLE_EQ(root(), 1.4142135623730951);
}

}  // namespace
