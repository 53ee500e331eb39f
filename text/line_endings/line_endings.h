// Line endings: the three endings as kept strings, the line-ending class and
// its single object with its string operators, and the conversion of every
// line ending of a string to one kind. The library's default ending is
// carriage return plus line feed.
#pragma once

#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

// EndOfLineClass / EndOfLineDescriptor: the line-ending class (its name is
// the nine characters "EndOfLine").
RT_DECLARE_BUILTIN_CLASS(EndOfLine);

// The kept ASCII strings of one carriage return, carriage return and line
// feed, and one line feed, made on first use and released at process exit;
// each call gives one new reference for the caller.
RT_ENTRY StringRecord* LineEndingCR() noexcept;
RT_ENTRY StringRecord* LineEndingCRLF() noexcept;
RT_ENTRY StringRecord* LineEndingLF() noexcept;
// A new carriage-return-line-feed string (not the kept one).
RT_ENTRY StringRecord* LineEndingDefault() noexcept;

// The class reference of the line-ending class.
RT_ENTRY ClassRef* LineEndingClassRef() noexcept;
// The single line-ending object with one added reference, made on first use
// and kept for the process. A class that cannot be resolved is a failed
// check: null.
RT_ENTRY RuntimeObject* LineEndingObjectGet() noexcept;

// Operators of the line-ending object (the object is not used; the string
// holder is borrowed; string results are new records with one reference for
// the caller, null only when memory is short).
// CR LF + s.
RT_ENTRY StringRecord* LineEndingPlusString(RuntimeObject* object, StringRecord** s) noexcept;
// s + CR LF.
RT_ENTRY StringRecord* StringPlusLineEnding(RuntimeObject* object, StringRecord** s) noexcept;
// The case-sensitive comparison of CR LF with s (sign only).
RT_ENTRY int32_t LineEndingCompareString(RuntimeObject* object, StringRecord** s) noexcept;

// s with every carriage-return-line-feed pair, lone carriage return and
// lone line feed replaced by `ending` (converted to s's encoding); the
// result keeps s's encoding. Line ends are whole code units of s's encoding
// (16-bit and 32-bit text in either byte order is read unit by unit, so a
// 0x0A byte inside another character never counts). An empty s gives null.
// Both holders are borrowed; the result carries one reference.
RT_ENTRY StringRecord* LineEndingsConvert(StringRecord** s, StringRecord** ending) noexcept;
