/*
 * Implements the operations on styled text, style runs and line ranges, passing the work on to the
 * NativeStyledText that a StyledText object points at. That engine is either made with the object
 * and deleted with it, or lent through StyledTextOverNative and left alone. Run edits change the
 * native list first and call ContentsChanged after, which brings the window up to date. Line
 * operations read the text afresh and turn a line number into positions. A style run keeps its two
 * strings in a separately allocated record.
 */
#include "controls/text/styled_text.h"

#include "controls/text/styled_text_units.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"

namespace {

// Set while StyledTextOverNative makes its object, so that the constructor
// adopts the given native object instead of making one of its own.
bool g_viewing = false;
// Has a meaning only while g_viewing is true.
NativeStyledText* g_viewed = nullptr;

// Runs inside ClassNewInstance, which has no parameter for a native object; the two globals carry
// it here. When NativeStyledTextNew fails, the object still exists with a null native, and the
// operations must cope with that.
void StyledTextConstruct(void* data, RuntimeObject*) {
  auto* p = static_cast<StyledTextPrivate*>(data);
  if (g_viewing) {
    p->native = g_viewed;
    p->ownsNative = 0;
    return;
  }
  p->native = NativeStyledTextNew();
  p->ownsNative = 1;
}
// Both fields are cleared, so running this again would find nothing to delete.
void StyledTextDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<StyledTextPrivate*>(data);
  if (p->ownsNative && p->native) NativeStyledTextDelete(p->native);
  p->native = nullptr;
  p->ownsNative = 0;
}
const ClassDescriptorOperations kStyledTextOperations = {&StyledTextConstruct, &StyledTextDestruct};

// Clears the pointer as well, so it may run twice on one run: StyleRunDestruct can empty a run
// long before the object itself ends.
void RunTextsFree(StyleRunPrivate* p) {
  if (!p || !p->texts) return;
  StringRelease(p->texts->firstText);
  StringRelease(p->texts->runText);
  RtFree(p->texts);
  p->texts = nullptr;
}
void StyleRunDestructData(void* data, RuntimeObject*) {
  RunTextsFree(static_cast<StyleRunPrivate*>(data));
}
// There is no constructor: the code counts on `texts` starting as null, and TextsOf makes the
// record when it is first needed.
const ClassDescriptorOperations kStyleRunOperations = {nullptr, &StyleRunDestructData};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(StyledText, nullptr, nullptr, sizeof(RuntimeObject), StyledTextPrivate,
                        &kStyledTextOperations);
RT_DEFINE_BUILTIN_CLASS(StyleRun, nullptr, nullptr, sizeof(RuntimeObject), StyleRunPrivate,
                        &kStyleRunOperations);
RT_DEFINE_BUILTIN_CLASS(TextRange, nullptr, nullptr, sizeof(RuntimeObject), TextRangePrivate,
                        nullptr);

namespace {

// Each operation reports a null or foreign object from its own line.
NativeStyledText* NativeAt(RuntimeObject* styled, int32_t line) {
  auto* p = ClassPrivateDataIfInstance<StyledTextPrivate>(StyledTextDescriptor, styled);
  if (!p) {
    CheckFailed(__FILE__, line, "a styled text operation on a null object", "", "");
    return nullptr;
  }
  // May be null without any report, when the engine could not be made, so callers test the result.
  return p->native;
}
// A macro so that __LINE__ is the line of the operation using it; inside NativeAt it would be the
// same for all of them.
#define NATIVE_OF(styled) NativeAt((styled), __LINE__)

// Gives the run's private data, not the run object. A null result has already been reported, so
// callers just return.
StyleRunPrivate* RunAt(RuntimeObject* run, int32_t line) {
  auto* p = ClassPrivateDataIfInstance<StyleRunPrivate>(StyleRunDescriptor, run);
  if (!p) CheckFailed(__FILE__, line, "a style run operation on a null object", "", "");
  return p;
}
#define RUN_OF(run) RunAt((run), __LINE__)

// The run's record, made when the constructor did not make it.
StyleRunTexts* TextsOf(StyleRunPrivate* p) {
  // Zeroed memory makes both strings null until assigned: a run that has only had StyleRunTextSet
  // called on it has a null first text.
  if (!p->texts) p->texts = static_cast<StyleRunTexts*>(RtCalloc(1, sizeof(StyleRunTexts)));
  return p->texts;
}

// The native text in the form positions count (CR line ends, UTF-16). False
// when there is no text or memory ran out.
bool CrTextOf(NativeStyledText* native, CrUnits* units) {
  // TextGet gives a new reference, released once the units are copied, whether or not the copy was
  // made.
  StringRecord* text = native->TextGet();
  if (!text) return false;
  const bool made = units->AssignRecord(text);
  StringRelease(text);
  return made;
}

}  // namespace

// The view keeps a bare pointer, so `native` has to outlive every use made of the result.
RuntimeObject* StyledTextOverNative(NativeStyledText* native) noexcept {
  if (!native) return nullptr;
  // The flag stands only around this one call; a StyledText made while it was still set would
  // become a second view of the same native object.
  g_viewing = true;
  g_viewed = native;
  RuntimeObject* styled = nullptr;
  ClassNewInstance(&StyledTextDescriptor, &styled);
  g_viewing = false;
  g_viewed = nullptr;
  // The out-of-memory stand-in has no constructed private data.
  if (!StyledTextNativeOf(styled)) {
    ObjectRelease(styled);
    return nullptr;
  }
  return styled;
}

// The quiet counterpart of NativeAt: a null or foreign object gives null with no failed check, as
// StyledTextOverNative needs when it tests what it has just made.
NativeStyledText* StyledTextNativeOf(RuntimeObject* styled) noexcept {
  auto* p = ClassPrivateDataIfInstance<StyledTextPrivate>(StyledTextDescriptor, styled);
  return p ? p->native : nullptr;
}

RuntimeObject* StyleRunNew(StringRecord* text) noexcept {
  RuntimeObject* run = nullptr;
  ClassNewInstance(&StyleRunDescriptor, &run);
  auto* p = ClassPrivateDataIfInstance<StyleRunPrivate>(StyleRunDescriptor, run);
  if (!p) {
    ObjectRelease(run);
    return nullptr;
  }
  StyleRunConstruct(run, text);
  // StyleRunConstruct returns nothing, so a missing record is the sign that memory ran out.
  if (!p->texts) {
    ObjectRelease(run);
    return nullptr;
  }
  return run;
}

// The string is lent, unlike that of StyleRunTextGet: no reference is added, and it holds only as
// long as the run keeps it.
StringRecord* StyleRunTextOf(RuntimeObject* run) noexcept {
  auto* p = ClassPrivateDataIfInstance<StyleRunPrivate>(StyleRunDescriptor, run);
  return p && p->texts ? p->texts->runText : nullptr;
}

// ---- Class references ------------------------------------------------------------

RT_ENTRY ClassRef* StyledTextClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "StyledText", nullptr, 0);
}
RT_ENTRY ClassRef* StyleRunClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "StyleRun", nullptr, 0);
}
RT_ENTRY ClassRef* StyledTextRangeClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "TextRange", nullptr, 0);
}
// Nothing of the library uses the class of this reference; its name is
// kept for the code that asks for it.
RT_ENTRY ClassRef* StyledTextAuxClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Spare", nullptr, 0);
}

// ---- Text ----------------------------------------------------------------------------

RT_ENTRY StringRecord* StyledTextGetText(RuntimeObject* styled) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? native->TextGet() : nullptr;
}

RT_ENTRY void StyledTextSetText(RuntimeObject* styled, StringRecordRef text) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  if (!native) return;
  // The new run first and appended before the old ones go: a lack of memory
  // then leaves the old runs as they were.
  RuntimeObject* run = StyleRunNew(text);
  if (!run) return;
  // Counted before the append, for two uses: a count that has not grown by one shows that the
  // append failed, and it is the number of old runs to remove.
  const int32_t old = native->RunCount();
  native->RunAppend(run);
  // The list has its own reference by now; if the append failed, this one was the last and the run
  // ends.
  ObjectRelease(run);
  if (native->RunCount() != old + 1) return;
  // Index 0 each time, because the rest move down: with old runs A and B, the list A, B, new
  // becomes B, new and then just new.
  for (int32_t i = 0; i < old; ++i) native->RunRemove(0);
  // Once, after all the changes, so the window never shows the old and new text joined.
  native->ContentsChanged();
}

// ---- Styles ------------------------------------------------------------------------------

RT_ENTRY RtBool StyledTextBoldGet(RuntimeObject* styled, int32_t start, int32_t length) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? RtBoolOf(native->RangeBold(start, length)) : 0;
}
RT_ENTRY void StyledTextBoldSet(RuntimeObject* styled, int32_t start, int32_t length,
                                int32_t value) noexcept {
  // Only 1 turns the style on; any other value, 2 or -1 included, turns it off. Italic and
  // underline follow the same rule.
  if (NativeStyledText* native = NATIVE_OF(styled)) native->RangeBoldSet(start, length, value == 1);
}
RT_ENTRY RtBool StyledTextItalicGet(RuntimeObject* styled, int32_t start, int32_t length) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? RtBoolOf(native->RangeItalic(start, length)) : 0;
}
RT_ENTRY void StyledTextItalicSet(RuntimeObject* styled, int32_t start, int32_t length,
                                  int32_t value) noexcept {
  if (NativeStyledText* native = NATIVE_OF(styled)) {
    native->RangeItalicSet(start, length, value == 1);
  }
}
RT_ENTRY RtBool StyledTextUnderlineGet(RuntimeObject* styled, int32_t start,
                                       int32_t length) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? RtBoolOf(native->RangeUnderline(start, length)) : 0;
}
RT_ENTRY void StyledTextUnderlineSet(RuntimeObject* styled, int32_t start, int32_t length,
                                     int32_t value) noexcept {
  if (NativeStyledText* native = NATIVE_OF(styled)) {
    native->RangeUnderlineSet(start, length, value == 1);
  }
}
RT_ENTRY StringRecord* StyledTextFontGet(RuntimeObject* styled, int32_t start,
                                         int32_t length) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  // The new reference from the native object passes straight to the caller, who has to release it.
  return native ? native->RangeFont(start, length) : nullptr;
}
RT_ENTRY void StyledTextFontSet(RuntimeObject* styled, int32_t start, int32_t length,
                                StringRecordRef name) noexcept {
  if (NativeStyledText* native = NATIVE_OF(styled)) native->RangeFontSet(start, length, name);
}
RT_ENTRY double StyledTextSizeGet(RuntimeObject* styled, int32_t start, int32_t length) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? native->RangeSize(start, length) : 0.0;
}
RT_ENTRY void StyledTextSizeSet(RuntimeObject* styled, int32_t start, int32_t length,
                                float size) noexcept {
  if (NativeStyledText* native = NATIVE_OF(styled)) native->RangeSizeSet(start, length, size);
}
RT_ENTRY uint32_t StyledTextColourGet(RuntimeObject* styled, int32_t start,
                                      int32_t length) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  // 0 is both black and the answer when there is no native object.
  return native ? native->RangeColour(start, length) : 0;
}
RT_ENTRY void StyledTextColourSet(RuntimeObject* styled, int32_t start, int32_t length,
                                  uint32_t colour) noexcept {
  if (NativeStyledText* native = NATIVE_OF(styled)) native->RangeColourSet(start, length, colour);
}

// ---- Runs ----------------------------------------------------------------------------------

RT_ENTRY int32_t StyledTextRunCount(RuntimeObject* styled) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? native->RunCount() : 0;
}
RT_ENTRY RuntimeObject* StyledTextRunAt(RuntimeObject* styled, int32_t index) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  return native ? native->RunAt(index) : nullptr;
}
RT_ENTRY void StyledTextRunInsert(RuntimeObject* styled, RuntimeObject* run,
                                  int32_t index) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  // Tested before `native`, so a null run raises even when there is no native object to insert
  // into.
  if (!run) {
    RaiseNilObject();
    return;
  }
  if (!native) return;
  // The native list clamps the index: below 0 inserts at the front, beyond the count at the end.
  native->RunInsert(run, index);
  native->ContentsChanged();
}
RT_ENTRY void StyledTextRunAppend(RuntimeObject* styled, RuntimeObject* run) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  if (!run) {
    RaiseNilObject();
    return;
  }
  if (!native) return;
  native->RunAppend(run);
  native->ContentsChanged();
}
RT_ENTRY void StyledTextRunRemove(RuntimeObject* styled, int32_t index) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  if (!native) return;
  native->RunRemove(index);
  // Called for an index outside the list too; the text is then made again from the same runs.
  native->ContentsChanged();
}
RT_ENTRY int32_t StyledTextRunIndexValue(RuntimeObject* styled, int32_t index) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  // 0 stands for no native object, while an index outside the runs gives -1.
  return native ? native->RunIndexValue(index) : 0;
}

// ---- Lines ----------------------------------------------------------------------------------

RT_ENTRY int32_t StyledTextLineCount(RuntimeObject* styled) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  CrUnits units;
  // 0 lines means that the text could not be had.
  if (!native || !CrTextOf(native, &units)) return 0;
  return CrLineCount(units.units(), units.length());
}

RT_ENTRY RuntimeObject* StyledTextLineRange(RuntimeObject* styled, int32_t line) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  CrUnits units;
  if (!native || !CrTextOf(native, &units)) return nullptr;
  RuntimeObject* range = nullptr;
  ClassNewInstance(&TextRangeDescriptor, &range);
  auto* p = ClassPrivateDataIfInstance<TextRangePrivate>(TextRangeDescriptor, range);
  if (!p) {
    ObjectRelease(range);
    return nullptr;
  }
  // The span is taken from the CR form because AlignmentOf counts that way. In "ab", CR, "cd" the
  // second line starts at 3; with CR LF it would be 4, and each further line end would add one
  // more to the difference.
  const CrLineSpan span = CrLineSpanOf(units.units(), units.length(), line);
  p->start = span.start;
  p->end = span.end;
  p->length = span.end - span.start;
  // Read once: a later StyledTextLineAlignmentSet does not change a range already given out.
  p->alignment = native->AlignmentOf(p->start, p->length);
  return range;
}

RT_ENTRY void StyledTextLineAlignmentSet(RuntimeObject* styled, int32_t line,
                                         int32_t alignment) noexcept {
  NativeStyledText* native = NATIVE_OF(styled);
  CrUnits units;
  if (!native || !CrTextOf(native, &units)) return;
  // Found in the same way as in StyledTextLineRange, so a line number means the same line when its
  // alignment is set and when it is read.
  const CrLineSpan span = CrLineSpanOf(units.units(), units.length(), line);
  native->AlignmentSet(span.start, span.end - span.start, alignment);
}

// ---- Style runs ------------------------------------------------------------------------------

RT_ENTRY void StyleRunConstruct(RuntimeObject* run, StringRecordRef text) noexcept {
  StyleRunPrivate* p = RUN_OF(run);
  if (!p) return;
  // Drops the record of an earlier call, so constructing a run twice loses no memory.
  RunTextsFree(p);
  StyleRunTexts* texts = TextsOf(p);
  if (!texts) return;
  // Both strings start out equal and then change separately through their setters. Only runText
  // goes into the joined text that a window shows.
  StringFieldAssign(&texts->firstText, text);
  StringFieldAssign(&texts->runText, text);
}
// Empties the run without ending the object; StyleRunDestructData later finds a null record and
// does nothing. For a null run, RUN_OF reports it and RunTextsFree ignores the null.
RT_ENTRY void StyleRunDestruct(RuntimeObject* run) noexcept { RunTextsFree(RUN_OF(run)); }

RT_ENTRY StringRecord* StyleRunTextGet(RuntimeObject* run) noexcept {
  StyleRunPrivate* p = RUN_OF(run);
  if (!p || !p->texts) return nullptr;
  // The caller gets a reference of its own, so the string outlasts a later StyleRunTextSet.
  StringRetainRecord(p->texts->runText);
  return p->texts->runText;
}
RT_ENTRY void StyleRunTextSet(RuntimeObject* run, StringRecordRef text) noexcept {
  StyleRunPrivate* p = RUN_OF(run);
  // Changes the run alone. A styled text that holds it shows the new string after its next
  // ContentsChanged.
  if (StyleRunTexts* texts = p ? TextsOf(p) : nullptr) StringFieldAssign(&texts->runText, text);
}
RT_ENTRY StringRecord* StyleRunFirstTextGet(RuntimeObject* run) noexcept {
  StyleRunPrivate* p = RUN_OF(run);
  if (!p || !p->texts) return nullptr;
  StringRetainRecord(p->texts->firstText);
  return p->texts->firstText;
}
RT_ENTRY void StyleRunFirstTextSet(RuntimeObject* run, StringRecordRef text) noexcept {
  StyleRunPrivate* p = RUN_OF(run);
  if (StyleRunTexts* texts = p ? TextsOf(p) : nullptr) StringFieldAssign(&texts->firstText, text);
}

// ---- Text ranges ------------------------------------------------------------------------------

RT_ENTRY int32_t StyledTextRangeEnd(RuntimeObject* range) noexcept {
  auto* p = ClassPrivateDataIfInstance<TextRangePrivate>(TextRangeDescriptor, range);
  if (!p) {
    RT_CHECK_FAILED("the end of a null text range");
    return 0;
  }
  // Worked out from the start and length, not read from the `end` field; the two agree for a range
  // that StyledTextLineRange filled.
  return p->start + p->length;
}
