// Initial property values of windows and controls from a compact byte
// stream: entries of a property name, a NUL or space, and a big-endian
// value whose type the property's type letter gives (b, c, d, f, i, s).
#pragma once

#include "core/objects/object.h"
#include "core/strings/string_record.h"

// The words of a class's property entry that the stream reads.
struct PropertyEntryView {
  const char* name;        // NUL-terminated
  uint32_t word1;
  uint32_t parameterCount;
  void* parameters;
  const char* typeText;    // NUL-terminated; its first letter is the type
  void* userData;          // handed to the setter
  void* getter;
  void* setter;            // setter(object, user data, value) or null
  uint32_t words[2];
};
static_assert(sizeof(PropertyEntryView) == sizeof(PropertyEntry));
static_assert(offsetof(PropertyEntryView, typeText) == 16);
static_assert(offsetof(PropertyEntryView, userData) == 20);
static_assert(offsetof(PropertyEntryView, setter) == 28);

// Applies every entry of `stream` (its bytes; borrowed) to `object` through
// the setters of its class's property table (the class's own entries, the
// later of two equal names first, then its ancestors'). Null object, null
// or empty stream: nothing. An unknown name, a name whose entries have no
// setter, an unknown type letter or a value running past the stream's end
// is a failed check and ends the walk; the values already applied stay.
RT_ENTRY void PropertyStreamApply(RuntimeObject* object, StringRecordRef stream) noexcept;
