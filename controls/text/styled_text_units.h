// Styled text counts positions in UTF-16 units of its text with every line
// end made one CR: what the rich edit counts, whatever the text's encoding
// and line ends were. These are the one place that makes that form and
// reads lines from it.
#pragma once

#include <cstdint>

#include "core/strings/string_record.h"

// UTF-16 units from the library's allocator; owns them.
class CrUnits {
 public:
  CrUnits() = default;
  ~CrUnits();
  CrUnits(const CrUnits&) = delete;
  CrUnits& operator=(const CrUnits&) = delete;

  // The text of `record` (borrowed; null is the empty text) with CR LF and
  // lone LF made CR. False when memory ran out (the units are then empty).
  bool AssignRecord(StringRecord* record) noexcept;
  // The same from units (`count` of them).
  bool AssignUnits(const char16_t* units, int32_t count) noexcept;
  // Appends the form of `record`. False when memory ran out.
  bool AppendRecord(StringRecord* record) noexcept;
  // Each CR made CR LF (what a plain EDIT window wants), zero-terminated.
  // False when memory ran out.
  bool ExpandToCrLf() noexcept;

  const char16_t* units() const { return units_ ? units_ : u""; }
  int32_t length() const { return length_; }

 private:
  bool Reserve(int32_t count) noexcept;
  bool AppendNormalised(const char16_t* units, int32_t count) noexcept;
  char16_t* units_ = nullptr;
  int32_t length_ = 0, capacity_ = 0;
  bool pendingCr_ = false;  // the last unit appended was a CR (a following LF joins it)
};

// A UTF-8 record of the units (null when memory ran out; the empty text is
// an empty record).
StringRecord* Utf8FromUnits(const char16_t* units, int32_t count) noexcept;

// Lines of CR-ended text. A run of consecutive CRs is one line break, so a
// blank line has no line of its own: "A\r\rB" has two lines.
int32_t CrLineCount(const char16_t* units, int32_t count) noexcept;

struct CrLineSpan {
  int32_t start, end;
};
// The span of line `line` (0-based), without its CRs. A line past the last
// gives the last line's span.
CrLineSpan CrLineSpanOf(const char16_t* units, int32_t count, int32_t line) noexcept;
