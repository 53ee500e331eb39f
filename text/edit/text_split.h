// Splitting, joining and replacing texts. Separators and the texts to find
// are matched with the collation-aware search (TextSearcher), under the
// options' locale and case rule. Texts are borrowed (passed by address,
// null = empty); *out holds no reference on entry and receives one
// reference owned by the caller. The inputs are read before *out is written.
#pragma once

#include "text/compare/text_compare.h"

// A growable vector of text references (null entries allowed). Appending
// adds a reference; Clear and destruction drop every reference and free the
// storage.
class TextSubstringVector {
 public:
  TextSubstringVector() noexcept = default;
  TextSubstringVector(const TextSubstringVector&) = delete;
  TextSubstringVector& operator=(const TextSubstringVector&) = delete;
  ~TextSubstringVector() { Clear(); }

  // Appends the text with one added reference. False (nothing appended)
  // when memory runs out.
  bool Append(TextRecord* text) noexcept;
  // Appends the text, taking over the caller's reference (dropped when
  // memory runs out, with false).
  bool AppendAdopted(TextRecord* text) noexcept;
  void Clear() noexcept;
  int32_t size() const noexcept { return size_; }
  TextRecord* operator[](int32_t i) const noexcept { return items_[i]; }

 private:
  TextRecord** items_ = nullptr;
  int32_t size_ = 0, capacity_ = 0;
};

// Clears *pieces and fills it with the pieces of the text between the
// matches of the separator: k matches give k + 1 pieces, empty where two
// matches touch or the text begins or ends with one. Each piece after a
// match starts after the matched text (which may span another number of
// clusters than the separator: "ß" matches "ss" at primary strength). The
// empty text gives no pieces; an empty separator gives the whole text as
// one piece. Pieces cache their cluster counts. One walk over the text.
RT_ENTRY void TextSplit(TextSubstringVector* pieces, TextRecord** text, TextRecord** separator,
                        const TextCompareOptions* options) noexcept;
// The elements joined with the separator between every two of them (n - 1
// separators for n elements, empty ones included), so that joining the
// pieces of a split gives the text back. No elements, or nothing at all to
// copy, give the empty text. Returns out.
RT_ENTRY TextRecord** TextJoin(TextRecord** out, const TextSubstringVector* elements,
                               TextRecord** separator) noexcept;
// The text with its first match of `find` replaced. The empty text gives
// the empty text; an empty `find`, or no match, the same record (one
// reference added). Returns out.
RT_ENTRY TextRecord** TextReplace(TextRecord** out, TextRecord** text, TextRecord** find,
                                  TextRecord** replacement,
                                  const TextCompareOptions* options) noexcept;
// The text with every match of `find` replaced, matches searched after the
// end of the previous one. The empty text or an empty `find` gives the same
// record (one reference added); no match gives a new copy. Returns out.
RT_ENTRY TextRecord** TextReplaceAll(TextRecord** out, TextRecord** text, TextRecord** find,
                                     TextRecord** replacement,
                                     const TextCompareOptions* options) noexcept;
