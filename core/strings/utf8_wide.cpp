/*
 * Converts text between UTF-8 and UTF-16 by calling the Windows converter twice, first to measure
 * the result and then to fill it.
 */
#include "core/strings/utf8_wide.h"

#include <windows.h>

std::wstring WideFromUTF8(std::string_view utf8) {
  std::wstring wide;
  if (utf8.empty() || utf8.size() > 0x3FFFFFFF) return wide;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(size_t(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

std::string UTF8FromWide(std::wstring_view wide) {
  std::string utf8;
  // A unit needs at most three UTF-8 bytes, so 0x1FFFFFFF units give at most 1,610,612,733, which
  // fits an int.
  if (wide.empty() || wide.size() > 0x1FFFFFFF) return utf8;
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return utf8;
  utf8.resize(size_t(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}
