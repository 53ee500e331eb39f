// The string helpers every test shares: new records, an owning holder,
// reading bytes back, and byte literals in the wide encodings.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/base/ascii.h"
#include "core/strings/string_core.h"
#include "core/strings/string_record.h"

// New records with one reference, the caller's.
inline StringRecord* NewBytes(std::string_view bytes, TextEncoding encoding) {
  return StringMake(bytes.data(), uint32_t(bytes.size()), encoding);
}
inline StringRecord* NewAscii(const char* text) {
  return StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII);
}
inline StringRecord* NewUtf8(std::string_view text) { return NewBytes(text, Encoding::UTF8); }

// The bytes of a record, "" for null.
inline std::string BytesOf(const StringRecord* record) {
  return record ? std::string(reinterpret_cast<const char*>(StringBytes(record)), record->length)
                : std::string();
}
// Takes a record (its reference is consumed) and gives its bytes.
inline std::string Take(StringRecord* record) {
  std::string bytes = BytesOf(record);
  StringRelease(record);
  return bytes;
}

// Owns one reference (or null); releases it when destroyed.
class Str {
 public:
  Str() = default;
  explicit Str(StringRecord* adopt) : r_(adopt) {}
  Str(const std::string& bytes, TextEncoding encoding) : r_(NewBytes(bytes, encoding)) {}
  ~Str() { StringRelease(r_); }
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;

  // The holder's address, for operations taking a holder or an out holder.
  StringRecord** h() { return &r_; }
  StringRecord* get() const { return r_; }
  // A new reference, for operations that take a record by value.
  StringRecord* give() const {
    StringRetainRecord(r_);
    return r_;
  }
  void reset(StringRecord* adopt = nullptr) {
    StringRelease(r_);
    r_ = adopt;
  }
  std::string bytes() const { return BytesOf(r_); }
  TextEncoding enc() const { return StringEncodingTag(r_); }
  int32_t count() const { return r_ ? r_->count : 0; }

 private:
  StringRecord* r_ = nullptr;
};

// Bytes of UTF-16 units, little-endian or big-endian.
inline std::string U16(const std::u16string& units, bool big = false) {
  std::string bytes;
  for (char16_t u : units) {
    const char lo = char(u & 0xFF), hi = char(u >> 8);
    bytes += big ? hi : lo;
    bytes += big ? lo : hi;
  }
  return bytes;
}

// Bytes of UTF-32 units.
inline std::string U32(const std::u32string& units, bool big = false) {
  std::string bytes;
  for (char32_t u : units)
    for (int i = 0; i < 4; ++i) bytes += char(u >> (8 * (big ? 3 - i : i)));
  return bytes;
}

// Printable form of bytes for failure messages.
inline std::string Hex(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kHexDigits[c >> 4];
    text += kHexDigits[c & 15];
  }
  return text;
}
