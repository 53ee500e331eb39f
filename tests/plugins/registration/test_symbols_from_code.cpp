// Generated code reaches a plug-in's members by their qualified keys: the
// library, loaded as an application loads it, starts a code image that names
// a plug-in; the code asks PluginSymbolFind for a method the plug-in
// registered and calls it.
#include <windows.h>

#include <string>

#include "plugins/plugin_interface.h"
#include "tests/files/temp_tree.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"

namespace {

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
  HMODULE library = nullptr;
  int32_t result = 0;
  ASSERT_NO_FATAL_FAILURE(
      StartApplicationNamingPlugin(w, plugin, tree.Path(L"code_app.dll"), &library, &result));
  EXPECT_EQ(result, 42) << "the code found the plug-in's functions and called them";
}

}  // namespace
