// A fresh folder under the Windows temporary folder for one test, removed
// with everything in it when the test ends; helpers to make files in it and
// to read them back with plain Windows calls (never through the code under
// test).
#pragma once

#include <windows.h>

#include <string>

#include "files/native/native_file_item.h"
#include "tests/support/strings.h"

// Names a folder after the process id and a running number, creates it in the constructor and
// deletes it recursively in the destructor. The helpers take paths relative to that root, except
// Exists and Read, which take full ones. Paths go through Long just before a Windows call, so
// tests can build deep trees.
class TempTree {
 public:
  TempTree() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    static int serial = 0;
    // Creation fails when the name is taken, for example by a leftover of an earlier process with
    // the same id; the next number is tried then.
    for (;;) {
      root_ = std::wstring(base) + L"rtlf_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::to_wstring(++serial);
      if (CreateDirectoryW(Long(root_).c_str(), nullptr)) break;
    }
  }
  ~TempTree() { RemoveAll(root_); }
  // A copy would delete the same folder a second time, under the first owner.
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::wstring& root() const { return root_; }
  std::string rootUTF8() const { return UTF8FromWide(root_); }
  // root + '\' + relative.
  std::wstring Path(const std::wstring& relative) const { return root_ + L"\\" + relative; }
  std::string PathUTF8(const std::wstring& relative) const { return UTF8FromWide(Path(relative)); }

  // Makes one level only, so parents have to be made first.
  void Folder(const std::wstring& relative) const {
    CreateDirectoryW(Long(Path(relative)).c_str(), nullptr);
  }
  // Replaces an existing file; empty bytes give a file of length zero.
  void File(const std::wstring& relative, const std::string& bytes) const {
    HANDLE h = CreateFileW(Long(Path(relative)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  static bool Exists(const std::wstring& path) {
    return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // The whole file, or "<missing>".
  static std::string Read(const std::wstring& path) {
    // Full sharing lets a file be read while other handles to it are still open.
    HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                           FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
  }
  // The long-path form Windows needs past 259 units.
  static std::wstring Long(const std::wstring& path) {
    // The prefix turns off path normalisation, so the path must be absolute and use backslashes.
    return path.size() >= MAX_PATH - 1 ? L"\\\\?\\" + path : path;
  }

 private:
  static void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Long(folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveAll(path);
        } else {
          // DeleteFileW refuses read-only files, so the attribute is cleared first.
          SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(Long(path).c_str());
        }
      } while (FindNextFileW(find, &data));
      // An open search keeps the folder in use, so it is closed before the folder, by now empty,
      // is removed.
      FindClose(find);
    }
    RemoveDirectoryW(Long(folder).c_str());
  }

  std::wstring root_;
};

