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

std::wstring WindowsPathOf(std::string_view utf8) {
  // A path with a zero byte (possible in one read from a saved reference)
  // would name its own prefix once it reaches Windows: it names nothing.
  if (!NativePathBytesValid(utf8)) return std::wstring();
  return WideFromUTF8(NativePathWithLongPrefixBytes(utf8));
}
