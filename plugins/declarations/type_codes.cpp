// Type codes of compiled method entries, and the declaration rebuilt from
// an entry's signature. Pure code.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/plugin_interface.h"

namespace {

// What one code at the start of a text stands for.
struct CodeRead {
  std::string name;  // empty: the code names no type
  // Characters used up from the start of the text. It is 0 only for an empty text: an unknown
  // letter still counts 1, so a caller that steps through a list of codes gets on.
  size_t consumed = 0;
};

// The letters are case-sensitive, and a capital B, for instance, names nothing.
const char* ScalarName(char code) {
  switch (code) {
    case 'b': return TYPE_NAME_BOOLEAN;
    case 'c': return TYPE_NAME_COLOR;
    case 'e': return TYPE_NAME_ENUM;
    case 'p': return TYPE_NAME_PTR;
    case 's': return TYPE_NAME_STRING;
    case 'v': return TYPE_NAME_V;
    case 'x': return TYPE_NAME_X;
    case 'y': return TYPE_NAME_Y;
    default: return nullptr;
  }
}

// The digit is the width in bytes, so i4 is the 32-bit signed name and u8 the 64-bit unsigned one.
// A letter other than i selects the unsigned table, and ReadCode passes only i and u.
const char* SizedName(char letter, char digit) {
  static const char* const kSigned[] = {TYPE_NAME_INT8, TYPE_NAME_INT16, TYPE_NAME_INT32,
                                        TYPE_NAME_INT64};
  static const char* const kUnsigned[] = {TYPE_NAME_UINT8, TYPE_NAME_UINT16, TYPE_NAME_UINT32,
                                          TYPE_NAME_UINT64};
  const char* const* names = letter == 'i' ? kSigned : kUnsigned;
  switch (digit) {
    case '1': return names[0];
    case '2': return names[1];
    case '4': return names[2];
    case '8': return names[3];
    default: return nullptr;
  }
}

// The text between "<" at `at` and the first ">" after it, both consumed;
// no closing bracket consumes the rest. Adds to `read`.
void ReadBracketedName(std::string_view codes, size_t at, CodeRead& read) {
  // Without an opening bracket nothing changes, so the consumed count set by the caller stands.
  if (at >= codes.size() || codes[at] != '<') return;
  const size_t close = codes.find('>', at + 1);
  if (close == std::string_view::npos) {
    read.name.assign(codes.substr(at + 1));
    read.consumed = codes.size();
    return;
  }
  // For o<Foo> with at = 1 the closing bracket is at 6, so the name is the three characters from 2
  // and 7 characters are consumed.
  read.name.assign(codes.substr(at + 1, close - at - 1));
  read.consumed = close + 1;
}

struct ArrayRead {
  int32_t dimensions = 1;
  std::string element;
  size_t consumed = 0;
};

// Declared ahead because this and ReadArrayCode call each other. The array reader passes false, so
// the nesting stops after one level.
CodeRead ReadCode(std::string_view codes, bool allowArray);

// Reads an array code whose leading letter the caller has checked. For A2i4 the digits give 2
// dimensions and leave at = 2, the element i4 takes 2 more characters, and 4 are consumed in
// total.
ArrayRead ReadArrayCode(std::string_view codes) {
  ArrayRead read;
  size_t at = 1;
  int64_t n = 0;
  bool digits = false;
  while (at < codes.size() && codes[at] >= '0' && codes[at] <= '9') {
    // Once n has passed the 31-bit range it stops growing, so a long run of digits cannot overflow
    // the 64-bit value. The digits are still skipped, and the range test below turns the count
    // into 1.
    if (n <= 0x7FFFFFFF) n = n * 10 + (codes[at] - '0');
    digits = true;
    ++at;
  }
  if (!digits || n < 1 || n > 255) {
    RT_CHECK_FAILED("Array type code without a usable dimension count");
    n = 1;
  }
  read.dimensions = int32_t(n);
  // Arrays of arrays have no code: an array letter here names nothing.
  const CodeRead element = ReadCode(codes.substr(at), false);
  read.element = element.name;
  read.consumed = at + element.consumed;
  return read;
}

// Reads the one code at the start of the text and reports its type name and length. A code that is
// not understood gives an empty name, not an error.
CodeRead ReadCode(std::string_view codes, bool allowArray) {
  CodeRead read;
  if (codes.empty()) return read;
  const char code = codes[0];
  read.consumed = 1;
  if (const char* name = ScalarName(code)) {
    read.name = name;
  } else if (code == 'f') {
    // Both characters are consumed even when the digit is neither 4 nor 8. The type then stays
    // unnamed, but the next code starts at the right place.
    read.consumed = codes.size() >= 2 ? 2 : 1;
    if (codes.size() >= 2 && codes[1] == '4') read.name = TYPE_NAME_SINGLE;
    if (codes.size() >= 2 && codes[1] == '8') read.name = TYPE_NAME_DOUBLE;
  } else if (code == 'i' || code == 'u') {
    read.consumed = codes.size() >= 2 ? 2 : 1;
    const char* name = codes.size() >= 2 ? SizedName(code, codes[1]) : nullptr;
    if (name)
      read.name = name;
    else if (codes.size() >= 2 && codes[1] == '<')
      ReadBracketedName(codes, 1, read);  // the aliases: a name in place of the width
    else
      ReadBracketedName(codes, read.consumed, read);
  } else if (code == 'o' || code == 't') {
    // The name in brackets is used as it is written. With no bracket after the letter, just that
    // letter is consumed.
    ReadBracketedName(codes, 1, read);
  } else if ((code == 'A' || code == 'a') && allowArray) {
    const ArrayRead array = ReadArrayCode(codes);
    read.consumed = array.consumed;
    // One comma fewer than dimensions, so A1i4 reads Int32() and A2i4 reads Int32(,). An element
    // without a name leaves the whole array unnamed, although its characters are consumed.
    if (!array.element.empty())
      read.name = array.element + "(" + std::string(size_t(array.dimensions - 1), ',') + ")";
  }
  return read;
}

// The view borrows the record's bytes and is valid only until the record is released.
std::string_view TextOf(const StringRecord* record) {
  return record ? std::string_view(reinterpret_cast<const char*>(StringBytes(record)), record->length)
                : std::string_view();
}

// An empty text becomes a null record, which is how callers learn that a code names no type.
StringRecord* MakeText(std::string_view text) {
  return text.empty() ? nullptr : StringMake(text.data(), uint32_t(text.size()), Encoding::ASCII);
}

// Replaces *codes by its text from `consumed` on.
void Consume(StringRecord** codes, size_t consumed) {
  // The view points into the old record, so the remaining text has to be made before that record
  // is released.
  const std::string_view rest = TextOf(*codes).substr(consumed);
  StringRecord* remaining = rest.empty() ? nullptr
                                         : StringMake(rest.data(), uint32_t(rest.size()),
                                                      StringEncodingTag(*codes));
  StringRelease(*codes);
  *codes = remaining;
}

}  // namespace

StringRecord** TypeCodeToTypeName(StringRecord** out, StringRecord** codes) noexcept {
  if (!out) return out;
  if (!codes) {
    *out = nullptr;
    return out;
  }
  try {
    const CodeRead read = ReadCode(TextOf(*codes), true);
    // The name is made before Consume replaces the codes. If reading the code throws, *codes keeps
    // its old text and *out becomes null.
    StringRecord* name = MakeText(read.name);
    Consume(codes, read.consumed);
    *out = name;
  } catch (...) {
    *out = nullptr;
  }
  return out;
}

void TypeCodeArrayRead(StringRecord** codes, int32_t* dimensions, StringRecord** elementName) noexcept {
  if (!codes) return;
  try {
    const std::string_view text = TextOf(*codes);
    // A text that does not begin with an array letter is left unconsumed, and 0 dimensions tell
    // the caller that nothing was read.
    if (text.empty() || (text[0] != 'A' && text[0] != 'a')) {
      RT_CHECK_FAILED("Not an array type code");
      if (dimensions) *dimensions = 0;
      if (elementName) *elementName = nullptr;
      return;
    }
    const ArrayRead read = ReadArrayCode(text);
    if (dimensions) *dimensions = read.dimensions;
    if (elementName) *elementName = MakeText(read.element);
    Consume(codes, read.consumed);
  } catch (...) {
    if (elementName) *elementName = nullptr;
  }
}

// ---- Rebuilding a declaration ----------------------------------------------------

namespace {

constexpr const char* kLeadWithResult = DECL_KEYWORD_FUNCTION " ";
constexpr const char* kLeadWithoutResult = DECL_KEYWORD_SUB " ";
constexpr const char* kSharedPrefix = DECL_KEYWORD_SHARED " ";
constexpr const char* kByReferenceText = DECL_KEYWORD_BYREF " ";
constexpr const char* kAssignsText = DECL_KEYWORD_ASSIGNS " ";
constexpr const char* kParamArrayText = DECL_KEYWORD_PARAMARRAY " ";
constexpr const char* kAsText = " " DECL_KEYWORD_AS " ";
constexpr const char* kParameterSeparator = ", ";
constexpr const char* kParameterPrefix = "param";    // then the index
constexpr const char* kArrayClosingText = ") As ";   // after the dimension commas
static_assert(sizeof("param") - 1 == 5 && sizeof(") As ") - 1 == 5);

// Fields count from 1 and are split at a one-character separator. For index 2 the loop skips one
// separator and the text up to the next one is returned. A missing field gives an empty string,
// the same as an empty one.
std::string Field(std::string_view signature, int index) {
  size_t start = 0;
  for (int i = 1; i < index; ++i) {
    const size_t next = signature.find(SIGNATURE_SEPARATOR, start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  const size_t end = signature.find(SIGNATURE_SEPARATOR, start);
  return std::string(signature.substr(start, end == std::string_view::npos ? end : end - start));
}

// Turns the second signature field (parameter codes) and the third (result code) into declaration
// text. For the name Foo, the parameters i4&s and the result b it gives: Function Foo(param0 As
// Int32, ByRef param1 As String) As Boolean. The entry's name must not be null, which
// MemberDeclarationText checks.
std::string BuildDeclaration(const NamedMethodEntry* entry) {
  const std::string_view signature = entry->signature ? entry->signature : "";
  const std::string parameters = Field(signature, 2);
  const std::string result = Field(signature, 3);
  std::string text;
  if (entry->flags & kMethodFlagShared) text += kSharedPrefix;
  // An empty result field is what makes the method a Sub.
  text += result.empty() ? kLeadWithoutResult : kLeadWithResult;
  text += entry->name;
  text += "(";
  size_t lastStart = std::string::npos, previousStart = std::string::npos;
  std::string_view codes = parameters;
  for (int k = 0; !codes.empty(); ++k) {
    std::string parameter;
    if (codes[0] == '&') {
      parameter += kByReferenceText;
      codes.remove_prefix(1);
    }
    previousStart = lastStart;
    // Noted after the separator and before the parameter are appended, so it is the offset of the
    // parameter's first character. The modifier keywords are inserted there later.
    lastStart = text.size();
    parameter += kParameterPrefix;
    parameter += std::to_string(k);
    // Arrays are not left to ReadCode here, because the parentheses of a parameter belong to its
    // name: A2i4 must give param0(,) As Int32, where ReadCode would give Int32(,).
    if (!codes.empty() && (codes[0] == 'A' || codes[0] == 'a')) {
      const ArrayRead array = ReadArrayCode(codes);
      parameter += "(";
      parameter.append(size_t(array.dimensions - 1), ',');
      parameter += kArrayClosingText;
      parameter += array.element;
      codes.remove_prefix(array.consumed);
    } else {
      const CodeRead read = ReadCode(codes, true);
      parameter += kAsText;
      parameter += read.name;
      // After a lone & the codes are already empty and ReadCode consumes 0. The minimum keeps
      // remove_prefix within the view, and the fallback of 1 guarantees progress.
      codes.remove_prefix(std::min(codes.size(), read.consumed ? read.consumed : size_t(1)));
    }
    text += parameter;
    if (!codes.empty()) text += kParameterSeparator;
  }
  const bool assigns = entry->flags & kMethodFlagAssigns;
  const bool paramArray = entry->flags & kMethodFlagParamArray;
  // Insert from the back so that the earlier position stays valid.
  if (assigns && paramArray) {
    // With a single parameter previousStart is still npos, and inserting there would throw and
    // lose the whole text. The check leaves out both keywords instead.
    if (lastStart == std::string::npos || previousStart == std::string::npos) {
      RT_CHECK_FAILED("Modifier flags without parameters to carry them");
    } else {
      text.insert(lastStart, kAssignsText);
      text.insert(previousStart, kParamArrayText);
    }
  } else if (assigns || paramArray) {
    if (lastStart == std::string::npos)
      RT_CHECK_FAILED("Modifier flag without a parameter to carry it");
    else
      text.insert(lastStart, assigns ? kAssignsText : kParamArrayText);
  }
  text += ")";
  if (!result.empty()) {
    text += kAsText;
    // An array result keeps its parentheses behind the type name, the form the parser reads for
    // results.
    text += ReadCode(result, true).name;
  }
  return text;
}

}  // namespace

RtBool MemberDeclarationText(const NamedMethodEntry* entry, void** function,
                             StringRecord** text) noexcept {
  // Tested before any output is written, so a false return leaves both *function and *text alone.
  if (!entry || !entry->name || !entry->function) return 0;
  if (function) *function = entry->function;
  if (!text) return 1;
  try {
    const std::string built = BuildDeclaration(entry);
    *text = StringMake(built.data(), uint32_t(built.size()), Encoding::ASCII);
  } catch (...) {
    *text = nullptr;
  }
  // True even when building the text threw: the function is still valid then, and the null *text
  // is the sign of the failure.
  return 1;
}
