// The library, loaded as an application loads it, starts an application
// whose code image names a plug-in: the plug-in is loaded and entered with
// the library's lookup before the code runs.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "plugins/plugin_interface.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"
#include "tools/imagetool/image_writer.h"

namespace {

std::wstring BesideTheTest(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring folder(path, n);
  return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
  const std::string path = UTF8FromWide(plugin);
  std::vector<uint8_t> text(path.begin(), path.end());
  text.push_back(0);
  w.AddResource(PLUGIN_REFERENCE_FULL_PATH, 1, "", text);
  std::vector<uint8_t> module = ReadAll(BesideTheTest(L"image_fixture.dll"));
  ASSERT_FALSE(module.empty()) << "image_fixture.dll is built beside the tests";
  ASSERT_TRUE(imagetool::AttachImage(module, w.Serialize()));
  const std::wstring appPath = tree.Path(L"startup_app.dll");
  std::ofstream(appPath.c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));

  HMODULE library = LoadLibraryW(RTL_DLL_FILE);
  ASSERT_NE(library, nullptr);
  HMODULE app = LoadLibraryW(appPath.c_str());
  ASSERT_NE(app, nullptr);
  auto start = reinterpret_cast<int32_t (*)(void*)>(
      reinterpret_cast<void*>(GetProcAddress(library, "ApplicationStart")));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start(app), 42);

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
