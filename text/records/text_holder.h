// TextHolder: one word holding a TextRecord reference (null = empty text).
#pragma once

#include <utility>

#include "core/strings/text_record.h"

// *out (no reference held) receives *source's record with one added
// reference. Returns out.
RT_ENTRY TextRecord** TextHolderCopy(TextRecord** out, TextRecord* const* source) noexcept;
// *target := *source: retains the new record before dropping the old one;
// assigning a holder its own record does nothing. Returns target.
RT_ENTRY TextRecord** TextHolderAssign(TextRecord** target, TextRecord* const* source) noexcept;
// Drops the holder's reference and clears it.
RT_ENTRY void TextHolderRelease(TextRecord** holder) noexcept;

// The C++ form of a holder: owns one reference, copying retains, destruction
// releases. Layout-compatible with TextRecord*, so `out()` may be handed to
// any operation that fills an out holder.
class TextHolder {
 public:
  TextHolder() noexcept = default;
  // Takes over one reference of `record`.
  static TextHolder Adopt(TextRecord* record) noexcept {
    TextHolder holder;
    holder.record_ = record;
    return holder;
  }
  // Adds a reference of its own.
  static TextHolder Share(TextRecord* record) noexcept { return Adopt(TextRetain(record)); }
  TextHolder(const TextHolder& other) noexcept : record_(TextRetain(other.record_)) {}
  TextHolder(TextHolder&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  TextHolder& operator=(const TextHolder& other) noexcept {
    TextHolderAssign(&record_, &other.record_);
    return *this;
  }
  TextHolder& operator=(TextHolder&& other) noexcept {
    if (this != &other) {
      TextRelease(record_);
      record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
  }
  ~TextHolder() { TextRelease(record_); }

  TextRecord* get() const noexcept { return record_; }
  // Releases what is held and gives the slot to fill.
  TextRecord** out() noexcept {
    TextHolderRelease(&record_);
    return &record_;
  }
  TextRecord* const* address() const noexcept { return &record_; }
  // Hands the reference to the caller.
  TextRecord* release() noexcept { return std::exchange(record_, nullptr); }
  explicit operator bool() const noexcept { return record_ != nullptr; }

 private:
  TextRecord* record_ = nullptr;
};
static_assert(sizeof(TextHolder) == sizeof(TextRecord*));
