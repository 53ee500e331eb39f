// Small helpers shared by the text tests.
#pragma once

#include <clocale>
#include <string>

#include "text/records/text_conversions.h"
#include "text/records/text_holder.h"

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

// While alive, the C run-time's process locale writes and reads numbers with a
// decimal comma (as an application that calls setlocale may leave it); the
// previous setting comes back at the end. active() is false when the system
// has no such locale.
class DecimalCommaProcessLocale {
 public:
  DecimalCommaProcessLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = previous ? previous : "C";
    active_ = std::setlocale(LC_NUMERIC, "German_Germany.1252") ||
              std::setlocale(LC_NUMERIC, "de-DE");
  }
  ~DecimalCommaProcessLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  DecimalCommaProcessLocale(const DecimalCommaProcessLocale&) = delete;
  DecimalCommaProcessLocale& operator=(const DecimalCommaProcessLocale&) = delete;
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};
