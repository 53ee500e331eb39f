/*
 * Walks a byte stream of named values and hands each one to the matching setter of the object. A
 * name is looked up through the class and its ancestors, and the first letter of the property's
 * type text then decides how many bytes the value takes and which setter signature is called. Only
 * strings carry a length of their own, so an entry that cannot be decoded leaves no way to find
 * the next one.
 */
#include "shell/properties/property_stream.h"

#include <cstring>
#include <string>

#include "core/base/check.h"
#include "core/strings/string_core.h"

namespace {

constexpr char kUnknownProperty[] = "unknown property in stream";
constexpr char kNoSetter[] = "property in stream has no setter";

// The bytes 00 00 01 02 give 258. Each byte is widened to unsigned before its shift, so a top byte
// of 0x80 or more does not overflow a signed int.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Match {
  const PropertyEntryView* withSetter = nullptr;
  // Lets the caller tell a property without a setter from a name that does not exist.
  bool nameFound = false;
};

// An entry without a setter does not end the search: an earlier entry of the same name, or one in
// an ancestor, can still supply it. The name points into the stream and may end in a space, so it
// is compared by length and bytes, not as a NUL-terminated string.
Match Find(const RuntimeClass* cls, const char* name, size_t length) {
  Match match;
  for (; cls; cls = cls->parent) {
    const auto* entries = reinterpret_cast<const PropertyEntryView*>(cls->properties);
    if (!entries) continue;
    // Testing before the decrement suits the unsigned index: a count of 3 visits 2, 1, 0 and a
    // count of 0 visits nothing.
    for (uint32_t i = cls->propertyCount; i-- > 0;) {
      const PropertyEntryView& e = entries[i];
      if (!e.name || std::strlen(e.name) != length || std::memcmp(e.name, name, length) != 0)
        continue;
      match.nameFound = true;
      if (e.setter) {
        match.withSetter = &e;
        return match;
      }
    }
  }
  return match;
}

}  // namespace

RT_ENTRY void PropertyStreamApply(RuntimeObject* object, StringRecordRef stream) noexcept {
  if (!object || !stream || stream->length == 0) return;
  const uint8_t* bytes = StringBytes(stream);
  const uint32_t end = stream->length;
  uint32_t at = 0;
  while (at < end) {
    const uint32_t nameStart = at;
    while (at < end && bytes[at] != 0 && bytes[at] != ' ') ++at;
    const char* name = reinterpret_cast<const char*>(bytes + nameStart);
    const size_t nameLength = at - nameStart;
    // A name that reaches the stream's end has no terminator to skip; no bytes are then left and
    // the size check of its value fails.
    if (at < end) ++at;  // the terminator
    const Match match = Find(object->cls, name, nameLength);
    if (!match.withSetter) {
      const std::string text(name, nameLength);
      CheckFailedFormat(__FILE__, __LINE__, match.nameFound ? kNoSetter : kUnknownProperty, "",
                        "%s", text.c_str());
      return;
    }
    const PropertyEntryView& entry = *match.withSetter;
    // A missing type text gives a zero letter, which ends in the default case and is reported as
    // '?'.
    const char letter = entry.typeText ? entry.typeText[0] : '\0';
    const uint32_t left = end - at;
    // Compares the size with what is left, not a summed position with the end, so the test cannot
    // wrap.
    auto needs = [&](uint32_t size) {
      if (size <= left) return true;
      const std::string text(name, nameLength);
      CheckFailedFormat(__FILE__, __LINE__, "property value runs past the stream's end", "",
                        "%s needs %u bytes, %u left", text.c_str(), size, left);
      return false;
    };
    void* const user = entry.userData;
    switch (letter) {
      case 'b': {
        if (!needs(1)) return;
        using Setter = void (*)(RuntimeObject*, void*, RtBool);
        reinterpret_cast<Setter>(entry.setter)(object, user, RtBoolOf(bytes[at] != 0));
        at += 1;
        break;
      }
      case 'c': {
        if (!needs(3)) return;
        using Setter = void (*)(RuntimeObject*, void*, int32_t);
        // Three bytes, high one first: FF 80 00 becomes 0x00FF8000.
        const int32_t colour = int32_t(uint32_t(bytes[at]) << 16 | uint32_t(bytes[at + 1]) << 8 |
                                       bytes[at + 2]);
        reinterpret_cast<Setter>(entry.setter)(object, user, colour);
        at += 3;
        break;
      }
      case 'i': {
        if (!needs(4)) return;
        using Setter = void (*)(RuntimeObject*, void*, int32_t);
        reinterpret_cast<Setter>(entry.setter)(object, user, int32_t(BigEndian32(bytes + at)));
        at += 4;
        break;
      }
      case 'f': {
        if (!needs(4)) return;
        using Setter = void (*)(RuntimeObject*, void*, float);
        const uint32_t raw = BigEndian32(bytes + at);
        float value;
        // Copies the bit pattern without converting the number: 3F 80 00 00 becomes 1.0.
        std::memcpy(&value, &raw, 4);
        reinterpret_cast<Setter>(entry.setter)(object, user, value);
        at += 4;
        break;
      }
      case 'd': {
        if (!needs(8)) return;
        using Setter = void (*)(RuntimeObject*, void*, double);
        const uint64_t raw = uint64_t(BigEndian32(bytes + at)) << 32 | BigEndian32(bytes + at + 4);
        double value;
        std::memcpy(&value, &raw, 8);
        reinterpret_cast<Setter>(entry.setter)(object, user, value);
        at += 8;
        break;
      }
      case 's': {
        if (!needs(4)) return;
        const uint32_t n = BigEndian32(bytes + at);
        // At least 4 bytes are known to be left, so the subtraction cannot wrap, while 4 + n could
        // for a huge n.
        if (n > left - 4) {
          const std::string text(name, nameLength);
          CheckFailedFormat(__FILE__, __LINE__, "property value runs past the stream's end", "",
                            "%s needs %u bytes, %u left", text.c_str(), n, left - 4);
          return;
        }
        StringRecord* value = nullptr;
        StringAssignFromBytes(&value, bytes + at + 4, n, Encoding::UTF8);
        using Setter = void (*)(RuntimeObject*, void*, StringRecord*);
        reinterpret_cast<Setter>(entry.setter)(object, user, value);
        // Gives up this function's reference, so a setter that keeps the string must hold one of
        // its own.
        StringRelease(value);
        // Skips the length word and the text: a string of 5 bytes moves the position by 9.
        at += 4 + n;
        break;
      }
      default:
        // Without a known type the value's size is unknown: what follows
        // cannot be told from a name.
        CheckFailedFormat(__FILE__, __LINE__, "unknown property type letter", "", "'%c' (%d)",
                          letter ? letter : '?', int(uint8_t(letter)));
        return;
    }
  }
}
