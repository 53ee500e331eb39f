/*
 * Supplies a text pointer that is never null and the system's message for an error code. The
 * message comes from Windows as UTF-16, is trimmed at its end, put in a temporary record and
 * converted to UTF-8.
 */
#include "core/strings/string_access.h"

#include <windows.h>

#include <string>

#include "core/strings/string_core.h"

RT_ENTRY const char* StringBytesOrEmpty(StringRecordRef record) noexcept {
  return record ? reinterpret_cast<const char*>(StringBytes(record)) : "";
}

RT_ENTRY StringRecord** Win32ErrorText(StringRecord** out, uint32_t code) noexcept {
  if (!out) return out;
  *out = nullptr;
  wchar_t* text = nullptr;
  // The system allocates the buffer, which must go back through LocalFree. Ignoring inserts leaves
  // marks such as %1 in the text, since no arguments are passed for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n == 0 || !text) {
    if (text) LocalFree(text);
    const std::string fallback = "Error " + std::to_string(code);
    StringFromCString(out, fallback.c_str(), Encoding::UTF8);
    return out;
  }
  DWORD length = n;
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
    --length;
  StringRecord* wide = nullptr;
  StringFromUTF16Units(&wide, reinterpret_cast<const char16_t*>(text), int32_t(length));
  LocalFree(text);
  // A message that was trimmed to nothing leaves `wide` null, and *out is then null too.
  StringToUTF8(&wide, out);
  StringRelease(wide);
  return out;
}
