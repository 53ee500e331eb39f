/*
 * Offers the text operations as entry points that take plain record pointers and return a record
 * or a number. Arguments are put in holders, checked where a range or an empty pattern matters,
 * and passed on to the functions that do the work. A failed check raises an exception and returns
 * null, 0 or -1. OptionsOf packs the case flag and locale for comparisons, and Result turns an out
 * parameter into a return value.
 */
#include "text/entries/text_entries.h"

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "text/compare/text_search.h"
#include "text/edit/text_case.h"
#include "text/edit/text_split.h"
#include "text/edit/text_substring.h"
#include "text/edit/text_trim.h"
#include "text/records/text_concat.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_length.h"

// True means that the exception has been raised and the caller must return at once.
bool TextRaiseIfEmpty(TextRecord* text, const char* message) noexcept {
  if (!TextIsEmpty(text)) return false;
  TextRaise(&EmptyArgumentExceptionDescriptor, message);
  return true;
}

namespace {

TextCompareOptions OptionsOf(RtBool caseSensitive, RuntimeObject* locale) {
  // Only the lowest bit of the flag counts, so 2 is stored as 0 and 3 as 1. The caller's
  // HeldObject must outlive the options, which carry just the locale pointer.
  return TextCompareOptions{locale, uint8_t(caseSensitive & 1)};
}

// Runs an operation of the form op(out, &text) on a held argument.
template <typename Op>
TextRecord* Result(Op op) {
  // The operations expect an out slot that holds no reference, so it starts as null. The reference
  // they store goes to the caller unchanged.
  TextRecord* result = nullptr;
  op(&result);
  return result;
}

}  // namespace

RT_ENTRY TextRecord* TextConcatEntry(TextRecord* a, TextRecord* b) noexcept {
  HeldText left(a), right(b);
  return Result([&](TextRecord** out) { TextConcat(out, left.get(), right.get()); });
}

RT_ENTRY int32_t TextCompareWithLocale(TextRecord* a, TextRecord* b, RtBool caseSensitive,
                                       RuntimeObject* locale) noexcept {
  // One record compared with itself, or null with null, is equal under any options, so the
  // comparison is skipped.
  if (a == b) return 0;
  HeldText left(a), right(b);
  HeldObject held(locale);
  const TextCompareOptions options = OptionsOf(caseSensitive, held.get());
  return TextCompareWithOptions(left.address(), right.address(), &options);
}

RT_ENTRY RtBool TextEqualsEntry(TextRecord* a, TextRecord* b) noexcept {
  if (a == b) return 1;
  HeldText left(a), right(b);
  return TextEquals(left.get(), right.get());
}

RT_ENTRY RtBool TextBeginsWithEntry(TextRecord* text, TextRecord* prefix, RtBool caseSensitive,
                                    RuntimeObject* locale) noexcept {
  HeldText whole(text), head(prefix);
  HeldObject held(locale);
  // The first zero clusters of any text equal an empty prefix, so the answer would always be true;
  // an exception is raised instead.
  if (TextRaiseIfEmpty(head.get(), "BeginsWith needs a prefix that is not empty.")) return 0;
  const TextCompareOptions options = OptionsOf(caseSensitive, held.get());
  return TextBeginsWith(whole.address(), head.address(), &options);
}

RT_ENTRY RtBool TextEndsWithEntry(TextRecord* text, TextRecord* suffix, RtBool caseSensitive,
                                  RuntimeObject* locale) noexcept {
  HeldText whole(text), tail(suffix);
  HeldObject held(locale);
  if (TextRaiseIfEmpty(tail.get(), "EndsWith needs a suffix that is not empty.")) return 0;
  const TextCompareOptions options = OptionsOf(caseSensitive, held.get());
  return TextEndsWith(whole.address(), tail.address(), &options);
}

RT_ENTRY int32_t TextIndexOfWithLocale(TextRecord* text, int32_t start, TextRecord* pattern,
                                       RtBool caseSensitive, RuntimeObject* locale) noexcept {
  HeldText haystack(text), needle(pattern);
  HeldObject held(locale);
  if (TextRaiseIfEmpty(needle.get(), "IndexOf needs a text to find that is not empty."))
    return -1;
  // The start goes on as given; only TextIndexOfEntry raises for a start beyond the end.
  const TextCompareOptions options = OptionsOf(caseSensitive, held.get());
  return TextIndexOf(haystack.address(), needle.address(), start, &options);
}

RT_ENTRY int32_t TextIndexOfEntry(TextRecord* text, TextRecord* pattern, int32_t start) noexcept {
  HeldText haystack(text), needle(pattern);
  // A start of 0 or less skips the length count and is passed on unchanged. In a text of 5
  // clusters a start of 5 is still accepted and 6 raises.
  if (start > 0 && start > TextLength(haystack.get())) {
    RaiseOutOfBounds();
    return -1;
  }
  return TextIndexOf(haystack.address(), needle.address(), start, nullptr);
}

RT_ENTRY TextRecord* TextLeftEntry(TextRecord* text, int32_t n) noexcept {
  HeldText source(text);
  // TextLeft would read a negative n as the whole text, so it is refused here. With 4 clusters, 0
  // to 4 are accepted, while -1 and 5 raise.
  if (n < 0 || n > TextLength(source.get())) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return Result([&](TextRecord** out) { TextLeft(out, source.address(), n); });
}

RT_ENTRY TextRecord* TextRightEntry(TextRecord* text, int32_t n) noexcept {
  HeldText source(text);
  // TextRight itself gives the empty text for a negative n and the whole text for one that is too
  // large; this entry makes both an error.
  if (n < 0 || n > TextLength(source.get())) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return Result([&](TextRecord** out) { TextRight(out, source.address(), n); });
}

RT_ENTRY TextRecord* TextMidToEndEntry(TextRecord* text, int32_t start) noexcept {
  HeldText source(text);
  // A start equal to the length is accepted and gives the empty text. The -1 passed below asks for
  // the rest of the text.
  if (start < 0 || start > TextLength(source.get())) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return Result([&](TextRecord** out) { TextMid(out, source.address(), start, -1); });
}

RT_ENTRY TextRecord* TextMidEntry(TextRecord* text, int32_t start, int32_t n) noexcept {
  HeldText source(text);
  // The sum is made in 64 bits, as two large int32_t values would overflow. With 5 clusters, start
  // 3 and n 2 reach 5 and are accepted, while n 3 reaches 6 and raises. A negative n is refused
  // because TextMid would take the rest of the text.
  if (start < 0 || n < 0 || int64_t(start) + n > TextLength(source.get())) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return Result([&](TextRecord** out) { TextMid(out, source.address(), start, n); });
}

namespace {
using CaseMap = TextRecord** (*)(RuntimeObject*, TextRecord**, TextRecord**) noexcept;

// The case entries differ only in the function passed as map. The locale needs no HeldObject,
// since the mapping uses up the reference added here.
TextRecord* MapCase(CaseMap map, TextRecord* text, RuntimeObject* locale) {
  HeldText source(text);
  // The mapping takes a locale reference of its own.
  ObjectRetain(locale);
  return Result([&](TextRecord** out) { map(locale, out, source.address()); });
}
}  // namespace

RT_ENTRY TextRecord* TextCaseMapAEntry(TextRecord* text, RuntimeObject* locale) noexcept {
  return MapCase(TextCaseMapA, text, locale);
}

RT_ENTRY TextRecord* TextCaseMapBEntry(TextRecord* text, RuntimeObject* locale) noexcept {
  return MapCase(TextCaseMapB, text, locale);
}

RT_ENTRY TextRecord* TextTitleCaseEntry(TextRecord* text, RuntimeObject* locale) noexcept {
  return MapCase(TextTitleCase, text, locale);
}

RT_ENTRY TextRecord* TextReplaceEntry(TextRecord* text, TextRecord* find, TextRecord* replacement,
                                      RtBool caseSensitive, RuntimeObject* locale) noexcept {
  HeldText source(text), pattern(find), with(replacement);
  HeldObject held(locale);
  // Only the text to find must have content; an empty replacement is accepted.
  if (TextRaiseIfEmpty(pattern.get(), "Replace needs a text to find that is not empty."))
    return nullptr;
  const TextCompareOptions options = OptionsOf(caseSensitive, held.get());
  // The lambda refers to the options and holders on this stack frame, which is sound because
  // Result runs it before returning.
  return Result([&](TextRecord** out) {
    TextReplace(out, source.address(), pattern.address(), with.address(), &options);
  });
}

RT_ENTRY TextRecord* TextReplaceAllEntry(TextRecord* text, TextRecord* find,
                                         TextRecord* replacement, RtBool caseSensitive,
                                         RuntimeObject* locale) noexcept {
  HeldText source(text), pattern(find), with(replacement);
  HeldObject held(locale);
  // An empty pattern would match without using up any text, so there would be no definite places
  // to replace.
  if (TextRaiseIfEmpty(pattern.get(), "ReplaceAll needs a text to find that is not empty."))
    return nullptr;
  const TextCompareOptions options = OptionsOf(caseSensitive, held.get());
  return Result([&](TextRecord** out) {
    TextReplaceAll(out, source.address(), pattern.address(), with.address(), &options);
  });
}

// White space is a fixed Unicode property, so the trim entries need neither locale nor options. A
// text of nothing but white space gives null, the empty text, and raises nothing.
RT_ENTRY TextRecord* TextTrimLeftEntry(TextRecord* text) noexcept {
  HeldText source(text);
  return Result([&](TextRecord** out) { TextTrimLeft(out, source.address()); });
}

RT_ENTRY TextRecord* TextTrimRightEntry(TextRecord* text) noexcept {
  HeldText source(text);
  return Result([&](TextRecord** out) { TextTrimRight(out, source.address()); });
}

RT_ENTRY TextRecord* TextTrimEntry(TextRecord* text) noexcept {
  HeldText source(text);
  // Both ends are cut in one call, so just one new record is made; chaining the left and right
  // entries would make two.
  return Result([&](TextRecord** out) { TextTrim(out, source.address()); });
}
