// Styled text: the framework object over a native styled-text object (its
// own, or a multi-line field's), the style run (a piece of text) and the
// text range that describes one line.
//
// Positions and lengths count UTF-16 units of the text with every line end
// one CR, for every text encoding: what the native object counts. A run of
// consecutive CRs is one line break, so "A\r\rB" has two lines and the blank
// paragraph between them has no line index.
//
// A null StyledText (or an object of another class) is a failed check of
// the operation, which then gives 0, false or null or does nothing; so does
// an object without a native object (without the failed check). Inserting or
// appending a null run raises NilObjectException.
#pragma once

#include <cstdint>

#include "controls/text/native_styled_text.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

RT_DECLARE_BUILTIN_CLASS(StyledText);
RT_DECLARE_BUILTIN_CLASS(StyleRun);
RT_DECLARE_BUILTIN_CLASS(TextRange);

struct StyledTextPrivate {
  NativeStyledText* native;
  uint8_t ownsNative;
};

// The run's texts: the text it was made with, and the text it shows. The
// native objects join the shown texts of their runs into their text.
struct StyleRunTexts {
  StringRecord* firstText;
  StringRecord* runText;
};
struct StyleRunPrivate {
  StyleRunTexts* texts;  // owned, or null
};

struct TextRangePrivate {
  int32_t start, end, length, alignment;
};

// A new StyledText (one reference) viewing `native` without owning it (a
// multi-line field's peer keeps the native object and outlives the view);
// null when `native` is null or no object can be made.
RuntimeObject* StyledTextOverNative(NativeStyledText* native) noexcept;
// The object's native object (borrowed), null for null, another class or
// none.
NativeStyledText* StyledTextNativeOf(RuntimeObject* styled) noexcept;
// A new StyleRun (one reference) holding `text` (lent; retained), or null.
RuntimeObject* StyleRunNew(StringRecord* text) noexcept;
// The run's shown text (borrowed; null for null, another class or none).
StringRecord* StyleRunTextOf(RuntimeObject* run) noexcept;

// ---- Class references ------------------------------------------------------------
RT_ENTRY ClassRef* StyledTextClassRef() noexcept;
RT_ENTRY ClassRef* StyleRunClassRef() noexcept;
RT_ENTRY ClassRef* StyledTextRangeClassRef() noexcept;
RT_ENTRY ClassRef* StyledTextAuxClassRef() noexcept;

// ---- Text ----------------------------------------------------------------------------
// The whole text (a new reference, UTF-8, line ends CR).
RT_ENTRY StringRecord* StyledTextGetText(RuntimeObject* styled) noexcept;
// Removes every run and appends one run holding `text` (lent).
RT_ENTRY void StyledTextSetText(RuntimeObject* styled, StringRecordRef text) noexcept;

// ---- Styles over (start, length); setters take true only for the value 1 -----------
RT_ENTRY RtBool StyledTextBoldGet(RuntimeObject* styled, int32_t start, int32_t length) noexcept;
RT_ENTRY void StyledTextBoldSet(RuntimeObject* styled, int32_t start, int32_t length,
                                int32_t value) noexcept;
RT_ENTRY RtBool StyledTextItalicGet(RuntimeObject* styled, int32_t start, int32_t length) noexcept;
RT_ENTRY void StyledTextItalicSet(RuntimeObject* styled, int32_t start, int32_t length,
                                  int32_t value) noexcept;
RT_ENTRY RtBool StyledTextUnderlineGet(RuntimeObject* styled, int32_t start,
                                       int32_t length) noexcept;
RT_ENTRY void StyledTextUnderlineSet(RuntimeObject* styled, int32_t start, int32_t length,
                                     int32_t value) noexcept;
// A new reference, or null (a range of several fonts).
RT_ENTRY StringRecord* StyledTextFontGet(RuntimeObject* styled, int32_t start,
                                         int32_t length) noexcept;
RT_ENTRY void StyledTextFontSet(RuntimeObject* styled, int32_t start, int32_t length,
                                StringRecordRef name) noexcept;
// Points; 0 for a range of several sizes.
RT_ENTRY double StyledTextSizeGet(RuntimeObject* styled, int32_t start, int32_t length) noexcept;
RT_ENTRY void StyledTextSizeSet(RuntimeObject* styled, int32_t start, int32_t length,
                                float size) noexcept;
// 0x00RRGGBB.
RT_ENTRY uint32_t StyledTextColourGet(RuntimeObject* styled, int32_t start,
                                      int32_t length) noexcept;
RT_ENTRY void StyledTextColourSet(RuntimeObject* styled, int32_t start, int32_t length,
                                  uint32_t colour) noexcept;

// ---- Runs ------------------------------------------------------------------------------
RT_ENTRY int32_t StyledTextRunCount(RuntimeObject* styled) noexcept;
// The run at `index` (0-based): a new reference, or null.
RT_ENTRY RuntimeObject* StyledTextRunAt(RuntimeObject* styled, int32_t index) noexcept;
// `run` is lent; the native object retains it. An index past the end appends.
RT_ENTRY void StyledTextRunInsert(RuntimeObject* styled, RuntimeObject* run,
                                  int32_t index) noexcept;
RT_ENTRY void StyledTextRunAppend(RuntimeObject* styled, RuntimeObject* run) noexcept;
// An index outside the runs does nothing.
RT_ENTRY void StyledTextRunRemove(RuntimeObject* styled, int32_t index) noexcept;
// The position where run `index` starts (the run count gives the end of the
// last run); -1 outside.
RT_ENTRY int32_t StyledTextRunIndexValue(RuntimeObject* styled, int32_t index) noexcept;

// ---- Lines -----------------------------------------------------------------------------
RT_ENTRY int32_t StyledTextLineCount(RuntimeObject* styled) noexcept;
// A new StyledTextRange of line `line` (0-based) with its paragraph's
// alignment; a line past the last gives the last line.
RT_ENTRY RuntimeObject* StyledTextLineRange(RuntimeObject* styled, int32_t line) noexcept;
// Alignment: 0 default, 1 left, 2 centre, 3 right.
RT_ENTRY void StyledTextLineAlignmentSet(RuntimeObject* styled, int32_t line,
                                         int32_t alignment) noexcept;

// ---- Style runs ------------------------------------------------------------------------
// Constructor of a new run: both texts become `text` (lent; retained).
RT_ENTRY void StyleRunConstruct(RuntimeObject* run, StringRecordRef text) noexcept;
// Releases both texts; a second call does nothing.
RT_ENTRY void StyleRunDestruct(RuntimeObject* run) noexcept;
// Getters give a new reference; setters retain the new text and release
// the old.
RT_ENTRY StringRecord* StyleRunTextGet(RuntimeObject* run) noexcept;
RT_ENTRY void StyleRunTextSet(RuntimeObject* run, StringRecordRef text) noexcept;
RT_ENTRY StringRecord* StyleRunFirstTextGet(RuntimeObject* run) noexcept;
RT_ENTRY void StyleRunFirstTextSet(RuntimeObject* run, StringRecordRef text) noexcept;

// ---- Text ranges -----------------------------------------------------------------------
// start + length; 0 for null.
RT_ENTRY int32_t StyledTextRangeEnd(RuntimeObject* range) noexcept;
