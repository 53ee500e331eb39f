#include "debugger/channel/pipe_name.h"

#include <windows.h>

#include <cstring>

namespace {

bool Separator(uint8_t c) { return c == '\\' || c == '/'; }

bool ComponentsAllowed(const uint8_t* name, uint32_t length) {
  if (length >= 2 && Separator(name[0]) && Separator(name[1])) return false;
  uint32_t start = 0;
  for (uint32_t i = 0; i <= length; ++i) {
    if (i < length && name[i] == 0) return false;
    if (i == length || Separator(name[i])) {
      const uint32_t n = i - start;
      if ((n == 1 && name[start] == '.') ||
          (n == 2 && name[start] == '.' && name[start + 1] == '.'))
        return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

bool PipePathOf(const uint8_t* name, uint32_t length,
                wchar_t (&path)[kPipePathCapacity]) noexcept {
  if (!name || length == 0 || length > kPipeNameLimit || !ComponentsAllowed(name, length))
    return false;
  static constexpr wchar_t kPrefix[] = L"\\\\.\\pipe\\";
  constexpr int kPrefixLength = int(sizeof kPrefix / sizeof kPrefix[0]) - 1;
  std::memcpy(path, kPrefix, kPrefixLength * sizeof(wchar_t));
  // A UTF-8 sequence never holds an ASCII byte, so the checks on bytes above
  // hold for the converted name too; refusing broken sequences keeps each
  // name its own pipe.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                    reinterpret_cast<const char*>(name), int(length),
                                    path + kPrefixLength, int(kPipePathCapacity) - kPrefixLength - 1);
  if (n <= 0) return false;
  path[kPrefixLength + n] = 0;
  return true;
}

bool PipeNameAllowed(const uint8_t* name, uint32_t length) noexcept {
  wchar_t path[kPipePathCapacity];
  return PipePathOf(name, length, path);
}
