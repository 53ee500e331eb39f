// The declaration records, the scanner and the parser. Pure code: it reads
// declaration strings that plug-ins hand over.
#include <cstdlib>
#include <cstring>

#include "core/base/ascii.h"
#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/plugin_interface.h"
#include "core/base/memory.h"

// ---- Records -----------------------------------------------------------------------

void ParameterDescriptorInit(ParameterDescriptor* descriptor) noexcept {
  if (descriptor) *descriptor = ParameterDescriptor{};
}

// Only the two texts are owned. The class pointer is borrowed and is simply cleared.
void ParameterDescriptorRelease(ParameterDescriptor* descriptor) noexcept {
  if (!descriptor) return;
  StringRelease(descriptor->name);
  StringRelease(descriptor->typeName);
  *descriptor = ParameterDescriptor{};
}

void ParameterDescriptorAssign(ParameterDescriptor* to, const ParameterDescriptor* from) noexcept {
  if (!to || !from || to == from) return;
  // Retaining comes before releasing because both descriptors may hold the same record. Releasing
  // first could drop its last reference before it is taken again.
  StringRetainRecord(from->name);
  StringRetainRecord(from->typeName);
  StringRelease(to->name);
  StringRelease(to->typeName);
  *to = *from;
}

RtBool ParameterArrayReserve(DynArray* array) noexcept {
  if (!array) return 0;
  // A zero grow step doubles the array: an empty one gets 16 slots, then 32, then 64. A grow step
  // below 16 is raised to 16.
  uint32_t step = array->growStep ? array->growStep : array->capacity;
  if (step < 16) step = 16;
  // Computed in 64 bits so that neither the sum nor the byte size below can wrap. With 20-byte
  // descriptors the limit lies at 107374182 elements.
  const uint64_t capacity = uint64_t(array->capacity) + step;
  if (capacity * sizeof(ParameterDescriptor) > 0x7FFFFFFF) {
    RT_CHECK_FAILED("Too many parameters");
    return 0;
  }
  // The new block must be zeroed, because ParameterDescriptorAssign releases whatever texts the
  // destination slot holds.
  auto* items = static_cast<ParameterDescriptor*>(
      RtCalloc(size_t(capacity), sizeof(ParameterDescriptor)));
  if (!items) {
    RT_CHECK_FAILED("Out of memory for parameters");
    return 0;
  }
  auto* old = static_cast<ParameterDescriptor*>(array->items);
  for (uint32_t i = 0; i < array->count; ++i) {
    // Each element moves by taking a reference for the new slot and dropping the one of the old
    // slot, so the text counts end as they began.
    ParameterDescriptorAssign(&items[i], &old[i]);
    ParameterDescriptorRelease(&old[i]);
  }
  RtFree(old);
  // The array is changed only after everything that can fail, so an early return leaves its items
  // and capacity as they were. Pointers to elements taken before a successful call are no longer
  // valid.
  array->items = items;
  array->capacity = uint32_t(capacity);
  return 1;
}

RtBool ParameterArrayAppend(DynArray* array, const ParameterDescriptor* descriptor) noexcept {
  if (!array || !descriptor) return 0;
  if (array->count >= array->capacity && !ParameterArrayReserve(array)) return 0;
  auto* items = static_cast<ParameterDescriptor*>(array->items);
  // The slot past the count is cleared first, since the assignment would otherwise release stale
  // pointers found there.
  ParameterDescriptorInit(&items[array->count]);
  ParameterDescriptorAssign(&items[array->count], descriptor);
  // The count is raised last, so a failed reserve leaves no half-filled element within the count.
  ++array->count;
  return 1;
}

ParameterDescriptor* ParameterArrayAt(const DynArray* array, uint32_t i) noexcept {
  if (!array || i >= array->count) {
    RT_CHECK_FAILED("Parameter index out of range");
    return nullptr;
  }
  return &static_cast<ParameterDescriptor*>(array->items)[i];
}

void ParsedDeclarationInit(ParsedDeclaration* declaration) noexcept {
  if (declaration) *declaration = ParsedDeclaration{};
}

// Also right for a partly parsed declaration, as long as the record was initialised first: what
// was never set is still null or zero. The class pointers are not owned and are not released.
void ParsedDeclarationRelease(ParsedDeclaration* declaration) noexcept {
  if (!declaration) return;
  StringRelease(declaration->name);
  StringRelease(declaration->resultType);
  auto* items = static_cast<ParameterDescriptor*>(declaration->parameters.items);
  for (uint32_t i = 0; i < declaration->parameters.count; ++i) ParameterDescriptorRelease(&items[i]);
  RtFree(items);
  *declaration = ParsedDeclaration{};
}

// ---- Scanner -----------------------------------------------------------------------

namespace {

// Starts on an empty text, not on null, so a token read before the first DeclScannerStart gives
// End.
DeclScanner g_scanner{reinterpret_cast<const uint8_t*>(""), 0, 0, 0, -1, nullptr, 0};

struct Keyword {
  const char* text;
  int32_t token;
};
// Shared is not a token: the scanner passes over it (see DeclTokenNext).
constexpr Keyword kKeywords[] = {
    {DECL_KEYWORD_FUNCTION, DeclToken::Function}, {DECL_KEYWORD_SUB, DeclToken::Sub},
    {DECL_KEYWORD_AS, DeclToken::As},             {TYPE_NAME_INTEGER, DeclToken::Integer},
    {TYPE_NAME_STRING, DeclToken::String},        {DECL_KEYWORD_CSTRING, DeclToken::CString},
    {TYPE_NAME_DOUBLE, DeclToken::Double},        {TYPE_NAME_BOOLEAN, DeclToken::Boolean},
    {TYPE_NAME_COLOR, DeclToken::Color},          {TYPE_NAME_OBJECT, DeclToken::Object},
    {DECL_KEYWORD_BYREF, DeclToken::ByRef},       {DECL_KEYWORD_BYVAL, DeclToken::ByVal},
    {DECL_KEYWORD_SUPER, DeclToken::Super},       {DECL_KEYWORD_ASSIGNS, DeclToken::Assigns},
    {DECL_KEYWORD_PARAMARRAY, DeclToken::ParamArray},
};

// Compares whole words without regard to letter case. The length test keeps a longer word such as
// Integers from matching Integer.
bool WordIs(const uint8_t* word, uint32_t length, const char* keyword) {
  if (std::strlen(keyword) != length) return false;
  for (uint32_t i = 0; i < length; ++i)
    if (AsciiToUpper(word[i]) != AsciiToUpper(uint8_t(keyword[i]))) return false;
  return true;
}

bool IsWordStart(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsWordPart(uint8_t c) { return IsWordStart(c) || IsDigit(c); }

// Skips blanks, then takes the longest token at the cursor. Words are tried first, then numbers,
// quoted text and single characters. Each pass of the outer loop either returns or has moved past
// a Shared keyword, so the scan ends.
int32_t ScanToken() {
  DeclScanner& s = g_scanner;
  for (;;) {
    while (s.position < s.length &&
           (s.text[s.position] == ' ' || s.text[s.position] == '\t' ||
            s.text[s.position] == '\r' || s.text[s.position] == '\n'))
      ++s.position;
    s.tokenStart = s.position;
    if (s.position >= s.length) return DeclToken::End;
    const uint8_t c = s.text[s.position];
    if (IsWordStart(c)) {
      uint32_t end = s.position + 1;
      while (end < s.length && IsWordPart(s.text[end])) ++end;
      const uint8_t* word = s.text + s.position;
      const uint32_t length = end - s.position;
      s.position = end;
      // Shared is dropped wherever it stands, and the scan starts over at the following blank or
      // token.
      if (WordIs(word, length, DECL_KEYWORD_SHARED)) continue;
      for (const Keyword& keyword : kKeywords)
        if (WordIs(word, length, keyword.text)) return keyword.token;
      // Only a word that is no keyword updates the identifier. It points into the scanned text
      // without a terminator, so the length must go with it.
      s.identifier = word;
      s.identifierLength = length;
      return DeclToken::Identifier;
    }
    // An ampersand starts a number only when a word character follows, as in &hFF. Alone it comes
    // out as Other.
    if (IsDigit(c) || (c == '&' && s.position + 1 < s.length && IsWordPart(s.text[s.position + 1]))) {
      // Decimal, real and &h/&o/&b literals alike: a run of word characters
      // and dots.
      uint32_t end = s.position + 1;
      while (end < s.length && (IsWordPart(s.text[end]) || s.text[end] == '.')) ++end;
      s.position = end;
      return DeclToken::Number;
    }
    if (c == '"') {
      // A doubled quote stands for one; an unclosed literal runs to the end.
      uint32_t end = s.position + 1;
      // For the six characters "a""b" the index starts at 1, passes a, jumps from 2 to 4 over the
      // doubled quote, passes b and stops behind the closing quote at 6.
      while (end < s.length) {
        if (s.text[end] == '"') {
          if (end + 1 < s.length && s.text[end + 1] == '"') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      s.position = end;
      return DeclToken::QuotedText;
    }
    // The character is consumed before it is classified, so even an unknown byte moves the cursor
    // on. The six listed characters are their own token codes, for instance 40 for the opening
    // parenthesis.
    ++s.position;
    switch (c) {
      case '(': case ')': case ',': case '-': case '.': case '=':
        return c;
      default:
        return DeclToken::Other;
    }
  }
}

}  // namespace

DeclScanner& DeclScannerState() noexcept { return g_scanner; }

void DeclScannerStart(const uint8_t* text, uint32_t length) noexcept {
  if (!text) {
    text = reinterpret_cast<const uint8_t*>("");
    length = 0;
  }
  // The cut at a zero byte fixes the length once, so the scan needs only its bounds checks and no
  // test for a terminator.
  const void* zero = std::memchr(text, 0, length);
  if (zero) length = uint32_t(static_cast<const uint8_t*>(zero) - text);
  g_scanner = DeclScanner{text, length, 0, 0, -1, nullptr, 0};
}

int32_t DeclTokenNext() noexcept {
  g_scanner.lastToken = ScanToken();
  return g_scanner.lastToken;
}

int32_t DeclTokenNextAlt() noexcept { return DeclTokenNext(); }

// ---- Parser ------------------------------------------------------------------------

namespace {

// Must be called before another identifier is scanned, because the scanner remembers only the last
// one. ASCII fits, as IsWordStart and IsWordPart let no other bytes in.
StringRecord* IdentifierText() {
  return StringMake(g_scanner.identifier, g_scanner.identifierLength, Encoding::ASCII);
}

StringRecord* MakeCanonical(const char* name) {
  return StringMake(name, uint32_t(std::strlen(name)), Encoding::ASCII);
}

// The type a type token stands for: its canonical name, or for an
// identifier its own text and class. False for any other token.
bool TypeOfToken(int32_t token, StringRecord** name, RuntimeClass** cls) {
  const char* canonical = nullptr;
  switch (token) {
    case DeclToken::Integer: canonical = TYPE_NAME_INTEGER; break;
    case DeclToken::String:
    // CString becomes the canonical String here, so declarations that differ only in these two
    // words compare equal.
    case DeclToken::CString: canonical = TYPE_NAME_STRING; break;
    case DeclToken::Double: canonical = TYPE_NAME_DOUBLE; break;
    case DeclToken::Boolean: canonical = TYPE_NAME_BOOLEAN; break;
    case DeclToken::Color: canonical = TYPE_NAME_COLOR; break;
    case DeclToken::Object: canonical = TYPE_NAME_OBJECT; break;
    case DeclToken::Identifier: {
      *name = IdentifierText();
      // ClassFindByName takes over one reference. The extra one keeps the name alive for the
      // descriptor.
      StringRetainRecord(*name);
      *cls = ClassFindByName(*name);
      return *name != nullptr;
    }
    default: return false;
  }
  *name = MakeCanonical(canonical);
  *cls = nullptr;
  return *name != nullptr;
}

// Reads "(", then commas up to ")": the dimension count, or 0 when the
// parentheses are malformed. The "(" has been read.
uint8_t ReadDimensions() {
  // The count is one more than the commas: "()" gives 1 and "(,,)" gives 3. Above 255 it stays at
  // 255, since 256 would wrap to 0 in the byte and read as a scalar.
  uint32_t dimensions = 1;
  for (;;) {
    const int32_t token = DeclTokenNext();
    if (token == DeclToken::CloseParen) return uint8_t(dimensions > 255 ? 255 : dimensions);
    if (token != DeclToken::Comma) return 0;
    ++dimensions;
  }
}

// Reads one parameter, starting with the token the caller has already fetched in *token. On
// success *token is the closing parenthesis or the first token of the next parameter. Every
// failure breaks out of the single-pass loop to the shared cleanup below.
bool ParseParameter(ParsedDeclaration* out, int32_t* token) {
  ParameterDescriptor p{};
  bool ok = false;
  int32_t t = *token;
  do {
    if (t == DeclToken::ByRef || t == DeclToken::ByVal || t == DeclToken::Assigns ||
        t == DeclToken::ParamArray) {
      // All three flags come from one token, so at most one modifier is taken, and a second one
      // fails the identifier test. ByVal sets none of them.
      p.byReference = t == DeclToken::ByRef;
      p.modifierM1 = t == DeclToken::Assigns;
      p.modifierM2 = t == DeclToken::ParamArray;
      if ((t = DeclTokenNext()) == DeclToken::End) break;
    }
    // A keyword cannot be a parameter name: a parameter called color, in any letter case, scans as
    // the Color token and ends the parse here.
    if (t != DeclToken::Identifier) break;
    if (!(p.name = IdentifierText())) break;
    if ((t = DeclTokenNext()) == DeclToken::End) break;
    if (t == DeclToken::OpenParen) {
      // Commas inside the parentheses give the dimensions, so that the
      // rebuilt text of a multi-dimensional parameter parses back.
      if (!(p.isArray = ReadDimensions())) break;
      if ((t = DeclTokenNext()) == DeclToken::End) break;
    }
    if (t != DeclToken::As) break;
    if ((t = DeclTokenNext()) == DeclToken::End) break;
    if (!TypeOfToken(t, &p.typeName, &p.cls)) break;
    if ((t = DeclTokenNext()) == DeclToken::End) break;
    // A default value is one token with an optional minus sign before it, and only its presence is
    // kept. For "= -1)" the steps read the minus, then the number, then the closing parenthesis
    // that the test below expects.
    if (t == DeclToken::Equals) {
      p.hasDefault = 1;
      t = DeclTokenNext();
      if (t == DeclToken::Minus) t = DeclTokenNext();
      if ((t = DeclTokenNext()) == DeclToken::End) break;
    }
    if (t != DeclToken::Comma && t != DeclToken::CloseParen) break;
    if (t == DeclToken::Comma) {
      t = DeclTokenNext();
      // The value -1 matches no token, so this parameter is still stored and the next call for a
      // parameter fails at its identifier test.
      if (t == DeclToken::End) t = -1;
    }
    ok = ParameterArrayAppend(&out->parameters, &p) != 0;
  } while (false);
  // The array holds its own references after a successful append, so the local ones are dropped on
  // success and failure alike.
  ParameterDescriptorRelease(&p);
  *token = t;
  return ok;
}

// Walks the grammar with one token of lookahead and fills the record as it goes: optional lead
// keyword, optional Super and dot, name, optional parameter list, optional result.
bool Parse(ParsedDeclaration* out) {
  int32_t t = DeclTokenNext();
  if (t == DeclToken::End) return false;
  // The lead keyword is optional and is not recorded. Whether there is a result depends on As
  // alone, so a declaration without As leaves the result type null.
  if (t == DeclToken::Function || t == DeclToken::Sub) {
    if ((t = DeclTokenNext()) == DeclToken::End) return false;
  }
  if (t == DeclToken::Super) {
    if (DeclTokenNext() != DeclToken::Dot) return false;
    out->lookInParent = 1;
    if ((t = DeclTokenNext()) == DeclToken::End) return false;
  }
  if (t != DeclToken::Identifier) return false;
  if (!(out->name = IdentifierText())) return false;
  t = DeclTokenNext();
  // A bare name is a complete declaration with no parameters and no result.
  if (t == DeclToken::End) return true;
  if (t == DeclToken::OpenParen) {
    t = DeclTokenNextAlt();
    // ParseParameter moves t on each time, so the loop needs no read of its own. For "()" t is the
    // closing parenthesis at once and the body is skipped.
    while (t != DeclToken::CloseParen) {
      if (!ParseParameter(out, &t)) return false;
    }
    t = DeclTokenNextAlt();
  }
  if (t != DeclToken::As) return true;
  t = DeclTokenNextAlt();
  if (!TypeOfToken(t, &out->resultType, &out->resultClass)) return false;
  if (DeclTokenNextAlt() == DeclToken::OpenParen) {
    const uint8_t dimensions = ReadDimensions();
    // Parentheses that do not close properly still mark the result as an array, counted as one
    // dimension.
    out->resultIsArray = dimensions ? dimensions : 1;
  }
  return true;
}

}  // namespace

RtBool PluginDeclarationParse(ParsedDeclaration* out, StringByValue declaration) noexcept {
  // The reference belongs to this function from the call on, so it is released even when there is
  // nowhere to parse into.
  if (!out) {
    StringRelease(declaration);
    return 0;
  }
  // The scanner reads straight from the record's bytes, so the record must stay alive until the
  // parse is done.
  DeclScannerStart(declaration ? StringBytes(declaration) : nullptr, StringByteLength(declaration));
  const bool ok = Parse(out);
  // The scanner must not keep pointing into a record that goes now.
  DeclScannerStart(nullptr, 0);
  StringRelease(declaration);
  return RtBoolOf(ok);
}
