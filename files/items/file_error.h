// Framework error codes of file items, and the mapping from Windows errors.
#pragma once

#include <cstdint>

namespace FileError {
constexpr int32_t None = 0;
constexpr int32_t InvalidArgument = 100;  // null copy or move destination
constexpr int32_t NotFound = 101;
constexpr int32_t AccessRefused = 102;
constexpr int32_t NoMemoryOrDisk = 103;
constexpr int32_t InUse = 104;
constexpr int32_t BadName = 105;
}  // namespace FileError

// The framework code of a Windows error: 2, 3, 15 -> 101; 5, 16, 19, 29, 30,
// 65, 108, 148, 266 -> 102; 8, 14, 39 -> 103; 26, 32, 33 -> 104; 123, 161,
// 267, 1006 -> 105; every other code (0 and 1 included) unchanged.
constexpr int32_t FileErrorFromWin32(uint32_t code) {
  switch (code) {
    case 2: case 3: case 15:
      return FileError::NotFound;
    case 5: case 16: case 19: case 29: case 30: case 65: case 108: case 148: case 266:
      return FileError::AccessRefused;
    case 8: case 14: case 39:
      return FileError::NoMemoryOrDisk;
    case 26: case 32: case 33:
      return FileError::InUse;
    case 123: case 161: case 267: case 1006:
      return FileError::BadName;
    default:
      return int32_t(code);
  }
}
