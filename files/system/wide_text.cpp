/*
 * Converts string records to UTF-16 for Windows calls and UTF-16 units back to UTF-8 records,
 * reporting a thrown exception as false or null.
 */
#include "files/system/wide_text.h"

#include <cstring>

#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"

bool WideOfString(StringRecord* record, std::u16string* out) noexcept {
  out->clear();
  if (!record || record->length == 0) return true;
  StringRecord* source = record;
  StringRecord* wide = nullptr;
  StringToUTF16(&source, &wide);
  if (!wide) return false;
  bool ok = wide->encoding == Encoding::UTF16;
  try {
    // The record's length counts bytes, so 6 bytes are 3 units. A throwing assign is caught here
    // so that the converted record is still released below.
    if (ok) out->assign(reinterpret_cast<const char16_t*>(StringBytes(wide)), wide->length / 2);
  } catch (...) {
    ok = false;
  }
  StringRelease(wide);
  return ok;
}

StringRecord* StringOfWide(const char16_t* units, size_t count) noexcept {
  try {
    const std::string utf8 =
        UTF8FromWide(std::wstring_view(reinterpret_cast<const wchar_t*>(units), count));
    return StringMake(utf8.data(), uint32_t(utf8.size()), Encoding::UTF8);
  } catch (...) {
    return nullptr;
  }
}
