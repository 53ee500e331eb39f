// Generated code reaches a plug-in's members by their qualified keys: the
// library, loaded as an application loads it, starts a code image that names
// a plug-in; the code asks PluginSymbolFind for a method the plug-in
// registered and calls it.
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

TEST(PluginSymbolsFromCode, CodeCallsAMethodThePluginRegistered) {
  TempTree tree;
  const std::wstring plugin = tree.Path(L"code_classes.dll");
  ASSERT_TRUE(CopyFileW(BesideTheTest(L"tp_classes.dll").c_str(), plugin.c_str(), FALSE));

  imagetool::ImageWriter w;
  // Members are registered whether or not the application has the class;
  // a global method's key is its declaration alone.
  const uint32_t triple = w.AddConstString("Function Triple(n As Integer) As Integer");
  const uint32_t twice = w.AddConstString("Gadget.Function Twice(n As Integer) As Integer");
  const uint32_t missing = w.AddConstString("Gadget.Sub Nothing()");
  imagetool::CodeWriter& c = w.code();
  c.PushEbp();
  c.MovEbpEsp();
  c.SubEsp(4);
  c.PushConstString(missing);  // by value: a constant record is never freed
  c.CallLib("PluginSymbolFind");
  c.AddEsp(4);
  c.TestEaxEax();
  const size_t miss = c.JccRel32(5);  // jnz: a miss must give null
  c.PushConstString(triple);
  c.CallLib("PluginSymbolFind");
  c.AddEsp(4);
  c.PushImm32(7);
  c.CallEax();  // Triple(7)
  c.AddEsp(4);
  c.MovEbpDispEax(-4);
  c.PushConstString(twice);
  c.CallLib("PluginSymbolFind");
  c.AddEsp(4);
  c.PushEbpDisp(-4);
  c.PushImm32(0);  // the method's object: Twice does not read it
  c.CallEax();     // Twice(nil, 21)
  c.AddEsp(8);
  c.Leave();
  c.Ret();
  c.PatchRel32(miss, c.size());
  c.MovEaxImm32(uint32_t(-1));
  c.Leave();
  c.Ret();
  const std::string path = UTF8FromWide(plugin);
  std::vector<uint8_t> text(path.begin(), path.end());
  text.push_back(0);
  w.AddResource(PLUGIN_REFERENCE_FULL_PATH, 1, "", text);
  std::vector<uint8_t> module = ReadAll(BesideTheTest(L"image_fixture.dll"));
  ASSERT_FALSE(module.empty()) << "image_fixture.dll is built beside the tests";
  ASSERT_TRUE(imagetool::AttachImage(module, w.Serialize()));
  const std::wstring appPath = tree.Path(L"code_app.dll");
  std::ofstream(appPath.c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));

  HMODULE library = LoadLibraryW(RTL_DLL_FILE);
  ASSERT_NE(library, nullptr);
  HMODULE app = LoadLibraryW(appPath.c_str());
  ASSERT_NE(app, nullptr);
  auto start = reinterpret_cast<int32_t (*)(void*)>(
      reinterpret_cast<void*>(GetProcAddress(library, "ApplicationStart")));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start(app), 42) << "the code found the plug-in's functions and called them";
}

}  // namespace
