// Picture files for tests: the fixture folders beside the test programs,
// whole files as bytes, PPM references, and a picture object's pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "core/strings/string_record.h"
#include "core/strings/utf8_wide.h"
#include "graphics/objects/picture_object.h"

// `name` in the fixture folder `folder` beside the running program (UTF-8).
inline std::string FixtureFile(const char* folder, const std::string& name) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n);
  full = full.substr(0, full.find_last_of(L"\\/") + 1) + WideFromUTF8(folder) + L"\\";
  return UTF8FromWide(full) + name;
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(WideFromUTF8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(f, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  CloseHandle(f);
  bytes.resize(got);
  return bytes;
}

inline bool FileWrite(const std::string& path, const void* bytes, size_t size) {
  HANDLE f = CreateFileW(WideFromUTF8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = size == 0 || (WriteFile(f, bytes, DWORD(size), &written, nullptr) &&
                                written == DWORD(size));
  CloseHandle(f);
  return ok;
}

// A P6 PPM of maxval 255 as 0xRRGGBB, rows top-down; empty when unreadable.
struct PpmImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
inline PpmImage PpmRead(const std::string& path) {
  PpmImage out;
  const std::vector<uint8_t> b = FileBytes(path);
  const std::string text(b.begin(), b.end());
  int maxval = 0, used = 0;
  if (sscanf(text.c_str(), "P6 %d %d %d%n", &out.width, &out.height, &maxval, &used) != 3 ||
      maxval != 255)
    return PpmImage();
  const size_t count = size_t(out.width) * size_t(out.height);
  if (b.size() < size_t(used) + 1 + 3 * count) return PpmImage();
  const uint8_t* p = b.data() + used + 1;
  for (size_t i = 0; i < count; ++i, p += 3)
    out.pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  return out;
}

// The picture's pixels as it draws (PicturePixelString): 0xRRGGBB, rows
// top-down; empty for a picture without pixels.
inline PpmImage PictureImage(RuntimeObject* picture) {
  PpmImage out;
  StringRecord* s = picture ? PicturePixelString(picture) : nullptr;
  if (!s) return out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(StringBytes(s));
  std::memcpy(&out.width, p, 4);
  std::memcpy(&out.height, p + 4, 4);
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  std::memcpy(out.pixels.data(), p + 8, 4 * out.pixels.size());
  StringRelease(s);
  return out;
}

// The largest channel difference between two images of one size; -1 when
// the sizes differ.
inline int32_t ImageDistance(const PpmImage& a, const PpmImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int32_t worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t d = int32_t((a.pixels[i] >> shift) & 0xFF) - int32_t((b.pixels[i] >> shift) & 0xFF);
      worst = d < 0 ? (-d > worst ? -d : worst) : (d > worst ? d : worst);
    }
  return worst;
}
