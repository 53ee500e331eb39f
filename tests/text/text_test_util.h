// Small helpers shared by the text tests.
#pragma once

#include <string>

#include "text/text_conversions.h"
#include "text/text_holder.h"

// A text of the given UTF-16 units (explicit length: may hold U+0000).
inline TextHolder MakeText(const std::u16string& units) {
  TextHolder holder;
  TextFromUTF16Copy(holder.out(), units.data(), int32_t(units.size()));
  return holder;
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
