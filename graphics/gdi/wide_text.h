// UTF-16 view of a string record for GDI text calls, without a heap copy
// for UTF-16 records and short ASCII text (the common case in drawing).
#pragma once

#include <cstdint>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"

class WideText {
 public:
  // `record` is borrowed and must outlive the view; null is empty.
  explicit WideText(StringRecord* record) noexcept {
    if (!record || record->length == 0) return;
    const TextEncoding e = record->encoding;
    if (e == Encoding::UTF16 || e == Encoding::UTF16LE) {
      data_ = reinterpret_cast<const wchar_t*>(StringBytes(record));
      length_ = int32_t(record->length / 2);
      return;
    }
    if ((e == Encoding::ASCII || e == Encoding::UTF8) && record->length <= kInline) {
      const uint8_t* bytes = StringBytes(record);
      bool ascii = true;
      for (uint32_t i = 0; i < record->length; ++i) {
        if (bytes[i] >= 0x80) {
          ascii = false;
          break;
        }
        inline_[i] = wchar_t(bytes[i]);
      }
      if (ascii) {
        data_ = inline_;
        length_ = int32_t(record->length);
        return;
      }
    }
    StringToUTF16(&record, converted_.out());
    if (const StringRecord* w = converted_.get()) {
      data_ = reinterpret_cast<const wchar_t*>(StringBytes(w));
      length_ = int32_t(w->length / 2);
    }
  }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  const wchar_t* data() const noexcept { return data_; }
  int32_t length() const noexcept { return length_; }

 private:
  static constexpr uint32_t kInline = 128;
  wchar_t inline_[kInline];
  OwnedString converted_;
  const wchar_t* data_ = L"";
  int32_t length_ = 0;
};
