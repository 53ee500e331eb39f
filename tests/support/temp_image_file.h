// A code image written to a file of its own, for tests of the loader and of
// code that runs from a loaded image.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// A temporary file holding `prefix` junk bytes and then `image`; removed when
// the holder goes. The image starts at `offset` (the prefix) in `path`.
class TempImageFile {
 public:
  explicit TempImageFile(const std::vector<uint8_t>& image, uint32_t prefix = 37) : offset(prefix) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"img", 0, path);
    std::vector<uint8_t> junk(prefix, 0xCC);
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!junk.empty()) WriteFile(f, junk.data(), DWORD(junk.size()), &written, nullptr);
    if (!image.empty()) WriteFile(f, image.data(), DWORD(image.size()), &written, nullptr);
    CloseHandle(f);
  }
  ~TempImageFile() { DeleteFileW(path); }
  TempImageFile(const TempImageFile&) = delete;
  TempImageFile& operator=(const TempImageFile&) = delete;
  wchar_t path[MAX_PATH];
  uint32_t offset;
};
