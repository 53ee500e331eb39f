// The resources folder of the running test program ("<program> Resources"
// beside it) and the msgfmt catalogues the build leaves beside it, for the
// catalogue tests that read real files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

class CatalogueResources {
 public:
  // Makes the folder; `Remove` takes away what `Place` and `Write` put in it.
  CatalogueResources() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, n);
    const size_t slash = full.find_last_of(L"\\/");
    const std::wstring name = full.substr(slash + 1);
    program = full.substr(0, slash + 1);
    fixtures = program + L"catalogue-fixtures\\";
    folder = program + name.substr(0, name.size() - 4) + L" Resources\\";  // without ".exe"
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  // Copies a built catalogue ("de.little.mo", "de_AT.big.mo"...) to `to`,
  // a path below the resources folder.
  void Place(const wchar_t* fixture, const std::wstring& to) const {
    ASSERT_TRUE(CopyFileW((fixtures + fixture).c_str(), (folder + to).c_str(), FALSE))
        << "missing msgfmt fixture";
  }
  void Write(const std::wstring& to, const void* bytes, DWORD size) const {
    HANDLE h = CreateFileW((folder + to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bytes, size, &written, nullptr);
    CloseHandle(h);
  }
  // Files or (empty) folders, in order.
  void Remove(std::initializer_list<const wchar_t*> names) const {
    for (const wchar_t* name : names)
      if (!DeleteFileW((folder + name).c_str())) RemoveDirectoryW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring program;   // the program's folder, with the separator
  std::wstring fixtures;  // the built catalogues
  std::wstring folder;    // the resources folder, with the separator
};
