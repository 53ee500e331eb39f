/*
 * Finds an encoding id by the exact name, then by its lower-case form, using a copy so that the
 * passed string can be released early.
 */
#include "text/encodings/text_encoding_query.h"

#include <string>

#include "core/strings/string_core.h"
#include "text/encodings/text_encoding_names.h"

RT_ENTRY uint32_t TextEncodingNameQuery(StringByValue name) noexcept {
  if (!name) return Encoding::Unknown;
  std::string text;
  try {
    text.assign(reinterpret_cast<const char*>(StringBytes(name)), name->length);
  } catch (...) {
    StringRelease(name);
    return Encoding::Unknown;
  }
  StringRelease(name);
  uint32_t id = TextEncodingOfCharsetName(text.c_str());
  if (id != Encoding::Unknown) return id;
  // Only A to Z are changed, whatever the C locale; "UTF-8" becomes "utf-8".
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return TextEncodingOfCharsetName(text.c_str());
}
