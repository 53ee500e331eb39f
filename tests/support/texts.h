// The text helpers every test shares: new texts and reading them back.
#pragma once

#include <cstring>
#include <string>

#include "text/records/text_conversions.h"
#include "text/records/text_holder.h"

// A text of the given UTF-16 units (explicit length: may hold U+0000).
inline TextHolder MakeText(const std::u16string& units) {
  TextHolder holder;
  TextFromUTF16Copy(holder.out(), units.data(), int32_t(units.size()));
  return holder;
}

// A new text record of ASCII characters with one reference, the caller's.
inline TextRecord* NewText(const char* ascii) {
  std::u16string units(ascii, ascii + std::strlen(ascii));
  TextRecord* text = nullptr;
  TextFromUTF16Copy(&text, units.data(), int32_t(units.size()));
  return text;
}

// The units of a text, "" for the empty text.
inline std::u16string UnitsOf(const TextRecord* text) {
  return text ? std::u16string(text->units, size_t(text->length)) : std::u16string();
}

// UTF-8 form of a text, for readable failure messages.
inline std::string Utf8Of(TextRecord* text) {
  std::string out;
  TextToUTF8ByteString(&text, &out);
  return out;
}
