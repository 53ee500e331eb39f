// OwnedString: one reference to a StringRecord, released when it goes.
//
// File-item operations consume their string arguments; taking an OwnedString
// by value makes that hand-over visible at the call (`std::move`, or
// `OwnedString::Share` for a caller that keeps its own reference), so a leak
// or a double release does not compile quietly.
#pragma once

#include <string_view>
#include <utility>

#include "core/strings/string_record.h"

class OwnedString {
 public:
  OwnedString() noexcept = default;
  // Takes over one reference of `record` (null is the empty string).
  static OwnedString Adopt(StringRecord* record) noexcept {
    OwnedString s;
    s.record_ = record;
    return s;
  }
  // Adds a reference of its own; the caller keeps its one.
  static OwnedString Share(StringRecord* record) noexcept {
    StringRetainRecord(record);
    return Adopt(record);
  }
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;
  OwnedString(OwnedString&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  OwnedString& operator=(OwnedString&& other) noexcept {
    if (this != &other) {
      StringRelease(record_);
      record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
  }
  ~OwnedString() { StringRelease(record_); }

  StringRecord* get() const noexcept { return record_; }
  // Gives up the reference to the caller.
  StringRecord* release() noexcept { return std::exchange(record_, nullptr); }
  // The slot to fill: what was held is released first.
  StringRecord** out() noexcept {
    StringRelease(std::exchange(record_, nullptr));
    return &record_;
  }
  StringRecord** holder() noexcept { return &record_; }
  bool empty() const noexcept { return !record_ || record_->length == 0; }
  // The bytes as they are (no conversion).
  std::string_view bytes() const noexcept {
    return record_ ? std::string_view(reinterpret_cast<const char*>(StringBytes(record_)),
                                      record_->length)
                   : std::string_view();
  }

 private:
  StringRecord* record_ = nullptr;
};
