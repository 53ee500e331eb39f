// The text entry points that make or read Text arrays: splitting a text,
// its characters, and joining an array's texts. Arguments follow the text
// entry points (text/entries/text_entries.h): borrowed records, null = the
// empty text, the lowest bit of case-sensitive. Arrays carry one reference
// owned by the caller.
#pragma once

#include "values/arrays/array.h"
#include "core/strings/text_record.h"

// A new 1-dimensional Text array of the pieces of the text between the
// matches of the separator (see TextSplit): upper bound = pieces - 1, -1
// for the empty text. An empty separator raises EmptyArgumentException
// (null); null also when the array cannot be made.
RT_ENTRY RuntimeArray* TextSplitEntry(TextRecord* text, TextRecord* separator,
                                      RtBool caseSensitive, RuntimeObject* locale) noexcept;
// A new 1-dimensional Text array of the text's grapheme clusters, each a
// text of the whole cluster; the empty text gives an empty array (upper
// bound -1). Null only when the array cannot be made.
RT_ENTRY RuntimeArray* TextCharacters(TextRecord* text) noexcept;
// The elements 0..ub of a 1-dimensional Text array joined with the
// separator between every two of them. A nil array, or one that is not a
// 1-dimensional Text array, is a failed check and gives null.
RT_ENTRY TextRecord* TextJoinEntry(RuntimeArray* array, TextRecord* separator) noexcept;
