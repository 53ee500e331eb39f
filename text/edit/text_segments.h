// Small helpers shared by the operations that cut and assemble texts.
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/objects/object.h"
#include "text/compare/text_compare.h"
#include "core/base/memory.h"

// A new record holding a copy of `length` units, with the given grapheme
// cache; null for a length of 0 or less or when memory runs out.
TextRecord* TextPieceNew(const char16_t* units, int32_t length, int32_t graphemes) noexcept;

// True when the record has units to read (the empty text has none).
inline bool TextHasUnits(const TextRecord* text) noexcept {
  return text && text->units && text->length > 0;
}

// The options' locale, retained while the scope lives, and its ICU
// identifier. Null options mean no locale.
class OptionsLocaleScope {
 public:
  explicit OptionsLocaleScope(const TextCompareOptions* options) noexcept
      : locale_(options ? options->locale : nullptr) {
    ObjectRetain(locale_);
    identifier_ = LocaleIdentifier(&locale_);
  }
  ~OptionsLocaleScope() { ObjectRelease(locale_); }
  OptionsLocaleScope(const OptionsLocaleScope&) = delete;
  OptionsLocaleScope& operator=(const OptionsLocaleScope&) = delete;
  const char* identifier() const noexcept { return identifier_; }

 private:
  RuntimeObject* locale_;
  const char* identifier_;
};

// A growable array of plain values on the C heap (no exceptions): Append
// answers false when memory runs out.
template <typename T>
class PodBuffer {
 public:
  PodBuffer() noexcept = default;
  PodBuffer(const PodBuffer&) = delete;
  PodBuffer& operator=(const PodBuffer&) = delete;
  ~PodBuffer() { RtFree(items_); }
  bool Append(const T& value) noexcept {
    if (size_ == capacity_) {
      const int32_t capacity = capacity_ ? capacity_ * 2 : 16;
      void* grown = RtRealloc(items_, size_t(capacity) * sizeof(T));
      if (!grown) return false;
      items_ = static_cast<T*>(grown);
      capacity_ = capacity;
    }
    items_[size_++] = value;
    return true;
  }
  int32_t size() const noexcept { return size_; }
  const T& operator[](int32_t i) const noexcept { return items_[i]; }

 private:
  T* items_ = nullptr;
  int32_t size_ = 0, capacity_ = 0;
};
