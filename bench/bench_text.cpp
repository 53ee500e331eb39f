// Times the library's text operations against the same work done directly
// with ICU break iterators and string searches, on long mixed-script texts,
// and prints each figure as a ratio to raw ICU's (below 1 is faster). Best
// of several runs of each.
#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "text/compare/text_search.h"
#include "text/edit/text_split.h"
#include "text/edit/text_substring.h"
#include "text/records/text_holder.h"
#include "text/records/text_length.h"

namespace {

// Best of `runs` of each, the two taking turns so that neither gets the
// machine's quieter moments alone.
void Race(int runs, const std::function<void()>& library, const std::function<void()>& icu,
          double* libraryBest, double* icuBest) {
  *libraryBest = *icuBest = 1e30;
  // Both results start at 1e30, far above a real time, so the first run of each replaces them.
  // With `runs` at 1 or more the two are measured times.
  for (int r = 0; r < runs; ++r) {
    *libraryBest = std::min(*libraryBest, Seconds(library));
    *icuBest = std::min(*icuBest, Seconds(icu));
  }
}

// Takes both times in seconds and prints milliseconds. For example 0.002 s against 0.004 s prints
// 2.000 ms, 4.000 ms and a ratio of 0.50.
void Report(const char* what, double library, double icu) {
  std::printf("%-48s library %9.3f ms   ICU %9.3f ms   ratio %5.2f\n", what, library * 1e3,
              icu * 1e3, library / icu);
  BenchRecord((std::string(what) + ", library / ICU").c_str(), library / icu);
}

// Lines of mixed scripts: Latin with combining marks, CJK, emoji with
// modifiers and joiners, flags, Cyrillic, Devanagari.
std::u16string MixedText(int lines) {
  // Units and clusters differ on purpose here: the first word is 8 units but 6 clusters, and the
  // thumb with its skin tone is 4 units but 1 cluster, so a count of units cannot pass for a count
  // of clusters.
  const std::u16string words[] = {
      u"re\u0301sume\u0301",
      u"\u4E2D\u6587\u6587\u672C",
      u"\U0001F44D\U0001F3FD",
      u"\U0001F469\u200D\U0001F4BB",
      u"\U0001F1EB\U0001F1F7",
      u"\u043F\u0440\u0438\u0432\u0435\u0442",
      u"\u0928\u092E\u0938\u094D\u0924\u0947",
      u"text",
      u"a\u0308\u0323",
  };
  // The seed is fixed, so each run of the program builds the same text and its figures can be set
  // beside those of an earlier run.
  std::mt19937 random(99);
  std::u16string text;
  for (int line = 0; line < lines; ++line) {
    // From 4 to 11 words a line, as the remainder runs from 0 to 7.
    const int count = 4 + int(random() % 8);
    for (int w = 0; w < count; ++w) {
      text += words[random() % std::size(words)];
      text += u' ';
    }
    text += u'\n';
  }
  return text;
}

// Counts the boundaries after the first one, which gives the clusters; an empty text gives 0. The
// iterator reads the caller's units in place, so `text` must stay unchanged until it is closed.
int32_t IcuCount(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* breaks =
      ubrk_open(UBRK_CHARACTER, "", text.data(), int32_t(text.size()), &status);
  int32_t count = 0;
  ubrk_first(breaks);
  while (ubrk_next(breaks) != UBRK_DONE) ++count;
  ubrk_close(breaks);
  return count;
}

// Cuts `n` clusters from cluster `start`, counted from 0. With the text e, U+0301, a, b, a start
// of 1 and an `n` of 1, `from` goes from 0 to 2 and `to` to 3, which gives "a". `main` keeps
// `start` below the cluster count.
std::u16string IcuMid(const std::u16string& text, int32_t start, int32_t n) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* breaks =
      ubrk_open(UBRK_CHARACTER, "", text.data(), int32_t(text.size()), &status);
  int32_t from = ubrk_first(breaks);
  for (int32_t i = 0; i < start && from != UBRK_DONE; ++i) from = ubrk_next(breaks);
  int32_t to = from;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t next = ubrk_next(breaks);
    // Fewer than `n` clusters left: `to` stays at the last boundary reached and the piece is
    // shorter.
    if (next == UBRK_DONE) break;
    to = next;
  }
  ubrk_close(breaks);
  return text.substr(size_t(from), size_t(to - from));
}

// Returns the cluster index of the first match, or -1 when there is none. ICU reports matches as
// unit offsets, so a walk over the boundaries converts the answer.
int32_t IcuIndexOf(const std::u16string& text, const std::u16string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* breaks =
      ubrk_open(UBRK_CHARACTER, "", text.data(), int32_t(text.size()), &status);
  UStringSearch* search = usearch_open(pattern.data(), int32_t(pattern.size()), text.data(),
                                       int32_t(text.size()), "", nullptr, &status);
  // Primary strength compares base letters only, so case and accents do not count. The search
  // takes up a changed collator only at the reset that follows.
  ucol_setStrength(usearch_getCollator(search), UCOL_PRIMARY);
  usearch_reset(search);
  const int32_t match = usearch_first(search, &status);
  int32_t index = -1;
  if (match != USEARCH_DONE) {
    // Each boundary before the match is the start of one earlier cluster. In e, U+0301, a, b a
    // match at unit 2 has only boundary 0 before it, so the index is 1.
    index = 0;
    for (int32_t b = ubrk_first(breaks); b != UBRK_DONE && b < match; b = ubrk_next(breaks))
      ++index;
  }
  usearch_close(search);
  ubrk_close(breaks);
  return index;
}

// Pieces between the separator's matches: one search and one boundary walk
// over the whole text.
std::vector<std::u16string> IcuSplit(const std::u16string& text, const std::u16string& sep) {
  std::vector<std::u16string> pieces;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* breaks =
      ubrk_open(UBRK_CHARACTER, "", text.data(), int32_t(text.size()), &status);
  UStringSearch* search = usearch_open(sep.data(), int32_t(sep.size()), text.data(),
                                       int32_t(text.size()), "", nullptr, &status);
  ucol_setStrength(usearch_getCollator(search), UCOL_PRIMARY);
  usearch_reset(search);
  // Both positions only move forward, so the boundaries are walked once however many matches there
  // are. For "ab\ncd" the match at 2 gives the piece from 0 to 2, `from` becomes 3, and "cd" is
  // left for the end.
  int32_t from = 0, boundary = ubrk_first(breaks);
  for (int32_t m = usearch_first(search, &status); m != USEARCH_DONE;
       m = usearch_next(search, &status)) {
    while (boundary != UBRK_DONE && boundary < m) boundary = ubrk_next(breaks);
    // A match that begins inside a cluster has moved `boundary` to the end of that cluster, so no
    // piece is cut through one.
    pieces.push_back(text.substr(size_t(from), size_t(boundary - from)));
    const int32_t end = m + usearch_getMatchedLength(search);
    while (boundary != UBRK_DONE && boundary < end) boundary = ubrk_next(breaks);
    from = boundary;
  }
  // The rest after the last match: the whole text when nothing matched, an empty piece when the
  // text ends with the separator.
  pieces.push_back(text.substr(size_t(from)));
  usearch_close(search);
  ubrk_close(breaks);
  return pieces;
}

}  // namespace

int main() {
  const std::u16string big = MixedText(20000);
  TextHolder text;
  TextFromUTF16Copy(text.out(), big.data(), int32_t(big.size()));
  // A plain pointer to what `text` holds; the calls below take its address, so `text` has to
  // outlive them all.
  TextRecord* t = text.get();
  std::printf("text of %d units, %d clusters\n", t->length, IcuCount(big));

  {
    // Each side leaves its last result here. Comparing them shows whether both did the same work,
    // without which the ratio would say nothing.
    int32_t mine = 0, theirs = 0;
    double library, icu;
    Race(
        7, [&] { mine = TextCharacterCount(t->units, t->length); }, [&] { theirs = IcuCount(big); },
        &library, &icu);
    if (mine != theirs) std::printf("cluster counts differ!\n");
    Report("grapheme count of the whole text", library, icu);
  }
  {
    // Both sides add to `sum` and it is tested at the end, so the compiler cannot drop the calls
    // as unused.
    int32_t sum = 0;
    double library, icu;
    Race(
        7,
        [&] {
          for (int i = 0; i < 20; ++i) sum += TextLength(t);
        },
        [&] {
          for (int i = 0; i < 20; ++i) sum += IcuCount(big);
        },
        &library, &icu);
    Report("20 lengths of the same text (cached)", library, icu);
    if (sum == 0) std::printf("!\n");
  }
  {
    const int32_t clusters = TextLength(t);
    std::u16string mine, theirs;
    double library, icu;
    Race(
        7,
        [&] {
          // The step is an eighth of the clusters, so the text must have at least 8: a step of 0
          // would never end the loop.
          for (int32_t start = 0; start < clusters; start += clusters / 8) {
            TextHolder piece;
            TextMid(piece.out(), &t, start, 200);
            // Copied into a string because `IcuMid` returns one too; only the last piece of each
            // side is compared.
            mine = std::u16string(piece.get()->units, size_t(piece.get()->length));
          }
        },
        [&] {
          for (int32_t start = 0; start < clusters; start += clusters / 8)
            theirs = IcuMid(big, start, 200);
        },
        &library, &icu);
    if (mine != theirs) std::printf("mid differs!\n");
    Report("8 mids of 200 clusters across the text", library, icu);
  }
  {
    const std::u16string needle = u"zzz\u4E2D";  // only near the end
    // No word of `MixedText` contains a z, so neither search can stop before the end of the text.
    const std::u16string haystack = big + needle;
    TextHolder h, p;
    TextFromUTF16Copy(h.out(), haystack.data(), int32_t(haystack.size()));
    TextFromUTF16Copy(p.out(), needle.data(), int32_t(needle.size()));
    TextRecord* hr = h.get();
    TextRecord* pr = p.get();
    int32_t mine = 0, theirs = 0;
    double library, icu;
    Race(
        7, [&] { mine = TextIndexOf(&hr, &pr, 0, nullptr); },
        [&] { theirs = IcuIndexOf(haystack, needle); }, &library, &icu);
    if (mine != theirs) std::printf("index-of differs! %d %d\n", mine, theirs);
    Report("index-of a pattern at the end", library, icu);
  }
  {
    // The needle in capitals matches the last word only if case is ignored. That word starts at
    // unit 15 but cluster 12, as the thumb with its skin tone takes 4 units, so the check also
    // catches an index given in units.
    const std::u16string shortText = u"r\u00E9sum\u00E9 \u4E2D\u6587 \U0001F44D\U0001F3FD text";
    const std::u16string needle = u"TEXT";
    TextHolder h, p;
    TextFromUTF16Copy(h.out(), shortText.data(), int32_t(shortText.size()));
    TextFromUTF16Copy(p.out(), needle.data(), int32_t(needle.size()));
    TextRecord* hr = h.get();
    TextRecord* pr = p.get();
    int32_t mine = 0, theirs = 0;
    double library, icu;
    Race(
        7,
        [&] {
          for (int i = 0; i < 2000; ++i) mine = TextIndexOf(&hr, &pr, 0, nullptr);
        },
        [&] {
          for (int i = 0; i < 2000; ++i) theirs = IcuIndexOf(shortText, needle);
        },
        &library, &icu);
    if (mine != theirs) std::printf("short index-of differs! %d %d\n", mine, theirs);
    Report("2000 index-ofs in a short text", library, icu);
  }
  {
    TextHolder separator;
    TextFromUTF16Copy(separator.out(), u"\n", 1);
    TextRecord* s = separator.get();
    size_t mine = 0, theirs = 0;
    double library, icu;
    Race(
        7,
        [&] {
          // Made inside the timed work, so that freeing the pieces is counted here as it is for
          // the vector of `IcuSplit`.
          TextSubstringVector pieces;
          TextSplit(&pieces, &t, &s, nullptr);
          mine = size_t(pieces.size());
        },
        [&] { theirs = IcuSplit(big, u"\n").size(); }, &library, &icu);
    if (mine != theirs) std::printf("split differs! %zu %zu\n", mine, theirs);
    Report("split 20,000 lines", library, icu);
  }
  return 0;
}
