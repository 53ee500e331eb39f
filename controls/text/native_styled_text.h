// The native side of styled text: the text engine a StyledText object views.
// A multi-line text field's peer holds one over its own edit window and the
// field's StyledText shares it; a StyledText the application makes owns one
// of its own.
//
// Positions are 0-based offsets in UTF-16 units of the text with every line
// ending a single CR (what the rich edit counts); lengths are in the same
// units. Strings cross as UTF-8 records.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/objects/object.h"
#include "core/strings/string_record.h"

class NativeStyledText {
 public:
  virtual ~NativeStyledText() = default;

  virtual void RangeBoldSet(int32_t start, int32_t length, bool on) noexcept = 0;
  virtual void RangeItalicSet(int32_t start, int32_t length, bool on) noexcept = 0;
  virtual void RangeUnderlineSet(int32_t start, int32_t length, bool on) noexcept = 0;
  // `name` is lent; the object retains it when it keeps it.
  virtual void RangeFontSet(int32_t start, int32_t length, StringRecord* name) noexcept = 0;
  virtual void RangeSizeSet(int32_t start, int32_t length, float size) noexcept = 0;
  // 0x00RRGGBB.
  virtual void RangeColourSet(int32_t start, int32_t length, uint32_t colour) noexcept = 0;

  virtual bool RangeBold(int32_t start, int32_t length) noexcept = 0;
  virtual bool RangeItalic(int32_t start, int32_t length) noexcept = 0;
  virtual bool RangeUnderline(int32_t start, int32_t length) noexcept = 0;
  // A new reference, or null.
  virtual StringRecord* RangeFont(int32_t start, int32_t length) noexcept = 0;
  virtual double RangeSize(int32_t start, int32_t length) noexcept = 0;
  virtual uint32_t RangeColour(int32_t start, int32_t length) noexcept = 0;

  virtual int32_t RunCount() noexcept = 0;
  // The style run (a StyleRun object) at `index`: a new reference, or null.
  virtual RuntimeObject* RunAt(int32_t index) noexcept = 0;
  // `run` is lent; the object retains it.
  virtual void RunInsert(RuntimeObject* run, int32_t index) noexcept = 0;
  virtual void RunAppend(RuntimeObject* run) noexcept = 0;
  virtual void RunRemove(int32_t index) noexcept = 0;
  virtual int32_t RunIndexValue(int32_t index) noexcept = 0;

  virtual int32_t AlignmentOf(int32_t start, int32_t length) noexcept = 0;
  virtual void AlignmentSet(int32_t start, int32_t length, int32_t alignment) noexcept = 0;

  // The whole text: a new reference (never null once made).
  virtual StringRecord* TextGet() noexcept = 0;
  // Called after every run insertion, append and removal.
  virtual void ContentsChanged() noexcept = 0;
};

// Over a rich edit window that outlives the object (a styled field's peer).
NativeStyledText* NativeStyledTextOverRichEdit(HWND richEdit) noexcept;
// Over a plain multi-line EDIT window (a plain multi-line field's peer): the
// text and its runs; styles and alignments are not kept by such a window.
NativeStyledText* NativeStyledTextOverPlainEdit(HWND edit) noexcept;
// One of its own (a StyledText the application makes): a hidden rich edit
// that it owns; null when it cannot be made.
NativeStyledText* NativeStyledTextNew() noexcept;
// Ends an object made by any of the three; null is ignored.
void NativeStyledTextDelete(NativeStyledText* object) noexcept;

// The window class of the rich edit (msftedit's, else riched20's), its
// library loaded on first use and kept; null when neither loads.
const wchar_t* NativeRichEditClassName() noexcept;
