// The UTF-16 text entry points that compiled code calls. Text arguments are
// record pointers (null = the empty text), borrowed: each entry point holds
// a reference of its own while it works. A locale argument may be null (no
// locale) and is borrowed the same way. Of a case-sensitive argument only
// the lowest bit counts. A text result carries one reference owned by the
// caller. Indexes and counts are zero-based grapheme-cluster indexes and
// counts. Checks raise OutOfBoundsException (no message) or
// EmptyArgumentException (a fixed message of each entry point); after a
// raise the entry point returns the neutral value named below. An argument
// is empty when it is null, has no units or has no clusters.
#pragma once

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// a followed by b.
RT_ENTRY TextRecord* TextConcatEntry(TextRecord* a, TextRecord* b) noexcept;
// Three-way comparison under the locale's collation (primary strength unless
// case-sensitive) or, without a locale, by code units (case folded unless
// case-sensitive). The same record gives 0 at once.
RT_ENTRY int32_t TextCompareWithLocale(TextRecord* a, TextRecord* b, RtBool caseSensitive,
                                       RuntimeObject* locale) noexcept;
// The default comparison gives 0; the same record gives true at once.
RT_ENTRY RtBool TextEqualsEntry(TextRecord* a, TextRecord* b) noexcept;
// Prefix and suffix tests. An empty prefix or suffix raises
// EmptyArgumentException (false).
RT_ENTRY RtBool TextBeginsWithEntry(TextRecord* text, TextRecord* prefix, RtBool caseSensitive,
                                    RuntimeObject* locale) noexcept;
RT_ENTRY RtBool TextEndsWithEntry(TextRecord* text, TextRecord* suffix, RtBool caseSensitive,
                                  RuntimeObject* locale) noexcept;
// Cluster index of the first match at or after `start`, or -1. An empty
// pattern raises EmptyArgumentException (-1).
RT_ENTRY int32_t TextIndexOfWithLocale(TextRecord* text, int32_t start, TextRecord* pattern,
                                       RtBool caseSensitive, RuntimeObject* locale) noexcept;
// The same with no locale and case ignored, arguments in another order. A
// start above 0 and above the length raises out-of-bounds (-1); a negative
// start counts as 0; an empty pattern gives the start.
RT_ENTRY int32_t TextIndexOfEntry(TextRecord* text, TextRecord* pattern, int32_t start) noexcept;
// The first / last n clusters. n below 0 or above the length: out-of-bounds
// (null).
RT_ENTRY TextRecord* TextLeftEntry(TextRecord* text, int32_t n) noexcept;
RT_ENTRY TextRecord* TextRightEntry(TextRecord* text, int32_t n) noexcept;
// The clusters from `start` to the end. start below 0 or above the length:
// out-of-bounds (null); start = length gives the empty text.
RT_ENTRY TextRecord* TextMidToEndEntry(TextRecord* text, int32_t start) noexcept;
// n clusters from `start`. start or n below 0, or start + n above the length
// (in 64 bits): out-of-bounds (null).
RT_ENTRY TextRecord* TextMidEntry(TextRecord* text, int32_t start, int32_t n) noexcept;
// Upper case, lower case and title case under the locale (null: root).
RT_ENTRY TextRecord* TextCaseMapAEntry(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* TextCaseMapBEntry(TextRecord* text, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* TextTitleCaseEntry(TextRecord* text, RuntimeObject* locale) noexcept;
// The text with the first (every) match of `find` replaced. An empty `find`
// raises EmptyArgumentException (null).
RT_ENTRY TextRecord* TextReplaceEntry(TextRecord* text, TextRecord* find, TextRecord* replacement,
                                      RtBool caseSensitive, RuntimeObject* locale) noexcept;
RT_ENTRY TextRecord* TextReplaceAllEntry(TextRecord* text, TextRecord* find,
                                         TextRecord* replacement, RtBool caseSensitive,
                                         RuntimeObject* locale) noexcept;
// The text without leading, trailing, or leading and trailing white space.
RT_ENTRY TextRecord* TextTrimLeftEntry(TextRecord* text) noexcept;
RT_ENTRY TextRecord* TextTrimRightEntry(TextRecord* text) noexcept;
RT_ENTRY TextRecord* TextTrimEntry(TextRecord* text) noexcept;

// ---- Shared with the entry points of the layers above ----------------------

// A borrowed text argument held by a reference of its own for a call.
class HeldText {
 public:
  explicit HeldText(TextRecord* text) noexcept : text_(TextRetain(text)) {}
  ~HeldText() { TextRelease(text_); }
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;
  TextRecord* get() const noexcept { return text_; }
  TextRecord** address() noexcept { return &text_; }

 private:
  TextRecord* text_;
};

// A borrowed object argument (a locale) held the same way.
class HeldObject {
 public:
  explicit HeldObject(RuntimeObject* object) noexcept : object_(object) { ObjectRetain(object_); }
  ~HeldObject() { ObjectRelease(object_); }
  HeldObject(const HeldObject&) = delete;
  HeldObject& operator=(const HeldObject&) = delete;
  RuntimeObject* get() const noexcept { return object_; }

 private:
  RuntimeObject* object_;
};

// Raises EmptyArgumentException with the message (UTF-8) when the text is
// empty (counting and caching its clusters when needed); true when it did.
bool TextRaiseIfEmpty(TextRecord* text, const char* message) noexcept;
