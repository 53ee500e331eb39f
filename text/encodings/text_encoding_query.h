// Character-set names to encoding ids for callers outside the text layer.
#pragma once

#include "core/strings/string_record.h"

// The TextEncoding id of the character-set name in `name` (taken over;
// compared exactly, then in lower case), or 0xFFFF for a name no converter
// knows (and for null).
RT_ENTRY uint32_t TextEncodingNameQuery(StringByValue name) noexcept;
