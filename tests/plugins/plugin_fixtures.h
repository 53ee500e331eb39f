// What the plug-in host's tests share: the test plug-ins and the module the
// code images ride on are built beside the test programs, and an
// application whose code image names a plug-in is started as the library
// starts one.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/strings/utf8_wide.h"
#include "plugins/plugin_interface.h"
#include "tools/imagetool/image_writer.h"

// The full path of a file built beside the running test program.
inline std::wstring BesideTheTest(const std::wstring& name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// Adds a full-path reference to `plugin` to the image, attaches the image to
// a copy of image_fixture.dll written at `appPath`, loads the library and
// that module as an application loads them, and runs ApplicationStart.
// *library gets the library's handle (left loaded), *result the code's
// result. Fails the test, with *library null, when any step fails.
inline void StartApplicationNamingPlugin(imagetool::ImageWriter& image, const std::wstring& plugin,
                                         const std::wstring& appPath, HMODULE* library,
                                         int32_t* result) {
  *library = nullptr;
  const std::string path = UTF8FromWide(plugin);
  std::vector<uint8_t> text(path.begin(), path.end());
  text.push_back(0);
  image.AddResource(PLUGIN_REFERENCE_FULL_PATH, 1, "", text);
  std::ifstream in(BesideTheTest(L"image_fixture.dll").c_str(), std::ios::binary);
  std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(module.empty()) << "image_fixture.dll is built beside the tests";
  ASSERT_TRUE(imagetool::AttachImage(module, image.Serialize()));
  std::ofstream(appPath.c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));

  HMODULE loaded = LoadLibraryW(RTL_DLL_FILE);
  ASSERT_NE(loaded, nullptr);
  HMODULE app = LoadLibraryW(appPath.c_str());
  ASSERT_NE(app, nullptr);
  auto start = reinterpret_cast<int32_t (*)(void*)>(
      reinterpret_cast<void*>(GetProcAddress(loaded, "ApplicationStart")));
  ASSERT_NE(start, nullptr);
  *result = start(app);
  *library = loaded;
}
