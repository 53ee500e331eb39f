// Conversions between string records, UTF-8 and the UTF-16 that Windows takes.
#include <windows.h>

#include <cstring>

#include "core/strings/string_services.h"
#include "files/native/native_file_item.h"
#include "files/native/native_path.h"

std::string PathTextUTF8(StringRecord* record) {
  if (!record || record->length == 0) return std::string();
  const TextEncoding e = record->encoding;
  if (e == Encoding::UTF8 || e == Encoding::ASCII)
    return std::string(reinterpret_cast<const char*>(StringBytes(record)), record->length);
  StringRetainRecord(record);  // the conversion takes a reference over
  StringRecord* utf8 = nullptr;
  StringConvertEncoding(&utf8, Encoding::UTF8, record);
  std::string bytes;
  if (utf8) bytes.assign(reinterpret_cast<const char*>(StringBytes(utf8)), utf8->length);
  StringRelease(utf8);
  return bytes;
}

StringRecord* PathRecordFromUTF8(std::string_view bytes, bool keepEmpty) noexcept {
  if (bytes.empty() && !keepEmpty) return nullptr;
  if (bytes.size() > 0x7FFF0000u) return nullptr;
  StringRecord* record = StringRecordAllocate(uint32_t(bytes.size()));
  if (!record) return nullptr;
  if (!bytes.empty()) std::memcpy(StringBytes(record), bytes.data(), bytes.size());
  record->encoding = bytes.empty() ? Encoding::ASCII : Encoding::UTF8;
  return record;
}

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
  if (wide.empty() || wide.size() > 0x1FFFFFFF) return utf8;
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return utf8;
  utf8.resize(size_t(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring WindowsPathOf(std::string_view utf8) {
  return WideFromUTF8(NativePathWithLongPrefixBytes(utf8));
}
