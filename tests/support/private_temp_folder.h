// A temporary folder of the test's own: TMP points into it while a test
// runs, so that what the code under test leaves in the temporary folder can
// be seen (and is cleaned away afterwards).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class PrivateTempFolder {
 public:
  // Makes `<temp><prefix><process id>` and points TMP at it.
  void Enter(const wchar_t* prefix) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    folder_ = std::wstring(base) + prefix + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    GetEnvironmentVariableW(L"TMP", saved_, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", (folder_ + L"\\").c_str());
  }
  // Puts TMP back and removes the folder with whatever files are left.
  void Leave() {
    SetEnvironmentVariableW(L"TMP", saved_);
    for (const std::wstring& name : Left()) DeleteFileW((folder_ + L"\\" + name).c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  // The names of the files in the folder now.
  std::vector<std::wstring> Left() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
  }

 private:
  std::wstring folder_;
  wchar_t saved_[MAX_PATH] = {};
};
