// Parsed member declarations, their scanner, the type codes of compiled
// method entries, and the comparisons that match one declaration against
// another.
//
// The parser, the scanner, the type-code reader and the rebuild of a
// declaration from a method entry are pure code (no Windows header): they
// read declaration strings that plug-ins hand over and are fuzzed natively.
#pragma once

#include "core/containers/dyn_array.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"

// One parameter: five words.
struct ParameterDescriptor {
  StringRecord* name;
  StringRecord* typeName;  // canonical type name, or the identifier written
  RuntimeClass* cls;       // ClassFindByName of an identifier type, else null
  // Number of dimensions of an array parameter ("()" is 1, "(,)" is 2);
  // 0 for a scalar. Read as a flag it is the "is array" byte.
  uint8_t isArray;
  uint8_t modifierM2;  // ParamArray
  uint8_t byReference;
  uint8_t modifierM1;  // Assigns
  uint8_t hasDefault;
};
static_assert(sizeof(void*) != 4 || sizeof(ParameterDescriptor) == 20);
static_assert(sizeof(void*) != 4 || offsetof(ParameterDescriptor, cls) == 8);
static_assert(sizeof(void*) != 4 || offsetof(ParameterDescriptor, isArray) == 12);
static_assert(sizeof(void*) != 4 || offsetof(ParameterDescriptor, modifierM2) == 13);
static_assert(sizeof(void*) != 4 || offsetof(ParameterDescriptor, byReference) == 14);
static_assert(sizeof(void*) != 4 || offsetof(ParameterDescriptor, modifierM1) == 15);
static_assert(sizeof(void*) != 4 || offsetof(ParameterDescriptor, hasDefault) == 16);

struct ParsedDeclaration {
  StringRecord* name;
  DynArray parameters;        // of ParameterDescriptor
  StringRecord* resultType;   // null: no result
  RuntimeClass* resultClass;  // ClassFindByName of an identifier result
  uint8_t resultIsArray;      // dimensions of an array result, 0 for none
  uint8_t lookInParent;       // began with Super.
};
static_assert(sizeof(void*) != 4 || sizeof(ParsedDeclaration) == 32);
static_assert(sizeof(void*) != 4 || offsetof(ParsedDeclaration, parameters) == 4);
static_assert(sizeof(void*) != 4 || offsetof(ParsedDeclaration, resultType) == 20);
static_assert(sizeof(void*) != 4 || offsetof(ParsedDeclaration, resultClass) == 24);
static_assert(sizeof(void*) != 4 || offsetof(ParsedDeclaration, resultIsArray) == 28);
static_assert(sizeof(void*) != 4 || offsetof(ParsedDeclaration, lookInParent) == 29);

// ---- Records -------------------------------------------------------------------

// Zeroes the record (no texts held).
RT_ENTRY void ParameterDescriptorInit(ParameterDescriptor* descriptor) noexcept;
// Releases the texts and zeroes the record.
RT_ENTRY void ParameterDescriptorRelease(ParameterDescriptor* descriptor) noexcept;
// Copies `from` into `to`: retains the new texts, then releases the old.
RT_ENTRY void ParameterDescriptorAssign(ParameterDescriptor* to,
                                        const ParameterDescriptor* from) noexcept;
// Raises the capacity by the grow step (the capacity when the step is 0), by
// at least 16 descriptors; false (nothing changed, failed check) when
// memory is short.
RT_ENTRY RtBool ParameterArrayReserve(DynArray* array) noexcept;
// Appends a copy of the descriptor (its texts retained); false when memory
// is short.
RT_ENTRY RtBool ParameterArrayAppend(DynArray* array, const ParameterDescriptor* descriptor) noexcept;
// Element i, or null (failed check) for an index at or past the count.
RT_ENTRY ParameterDescriptor* ParameterArrayAt(const DynArray* array, uint32_t i) noexcept;

RT_ENTRY void ParsedDeclarationInit(ParsedDeclaration* declaration) noexcept;
// Releases every text and parameter and leaves the record zeroed.
RT_ENTRY void ParsedDeclarationRelease(ParsedDeclaration* declaration) noexcept;

// ---- Scanner -------------------------------------------------------------------

// Token codes.
namespace DeclToken {
constexpr int32_t OpenParen = 40, CloseParen = 41, Comma = 44, Minus = 45, Dot = 46, Equals = 61;
constexpr int32_t Function = 258, Sub = 259, As = 261;
constexpr int32_t Integer = 262, String = 270, CString = 277, Double = 278, Boolean = 290,
                  Color = 302, Object = 342;
constexpr int32_t End = 283, ByRef = 289, ByVal = 307, Super = 332, Assigns = 334,
                  ParamArray = 335;
constexpr int32_t Identifier = 400;
constexpr int32_t Number = 401, QuotedText = 402, Other = 403;
}  // namespace DeclToken

// The process-wide scanner: not re-entrant, one thread at a time.
struct DeclScanner {
  const uint8_t* text;  // never null while scanning
  uint32_t length;      // bytes up to the end (or the first zero byte)
  uint32_t position;
  uint32_t tokenStart;  // where the last token began
  int32_t lastToken;    // -1 before the first
  // The last identifier, pointing into the text.
  const uint8_t* identifier;
  uint32_t identifierLength;
};
// The scanner's state (the cursor and the last identifier), for the parser
// and for tests.
DeclScanner& DeclScannerState() noexcept;
// Points the scanner at `length` bytes of `text` (cut at the first zero
// byte; null is the empty text) and rewinds it.
void DeclScannerStart(const uint8_t* text, uint32_t length) noexcept;
// The next token. Both readers recognise the same tokens; the parser uses
// the second one inside parameter lists and for result types. Every call
// consumes at least one byte or returns End.
RT_ENTRY int32_t DeclTokenNext() noexcept;
RT_ENTRY int32_t DeclTokenNextAlt() noexcept;

// ---- Parsing -------------------------------------------------------------------

// Parses the declaration text into `out` (which the caller initialised).
// The declaration's reference passes to the callee. True when the whole
// grammar was met; false otherwise, with what was parsed so far left in
// `out` for the caller to release. Nothing is reported.
RT_ENTRY RtBool PluginDeclarationParse(ParsedDeclaration* out, StringByValue declaration) noexcept;

// The class of that name, or null (defined with the plug-in symbol tables;
// the native fuzzing build brings a stand-in). The name's reference passes
// to the callee.
RT_ENTRY RuntimeClass* ClassFindByName(StringByValue name) noexcept;

// ---- Type codes ----------------------------------------------------------------

// *out = the type name of the type code at the start of *codes (null when
// the code names none), and *codes loses the consumed characters (a new
// record, or null when nothing is left). Returns out.
RT_ENTRY StringRecord** TypeCodeToTypeName(StringRecord** out, StringRecord** codes) noexcept;
// Reads an array code (A or a, the decimal dimension count n, one element
// code) from the start of *codes: *dimensions = n, *elementName = the
// element's type name (null when it names none); consumes as the above.
// An n below 1 (or above 255) is a failed check and is read as 1.
RT_ENTRY void TypeCodeArrayRead(StringRecord** codes, int32_t* dimensions,
                                StringRecord** elementName) noexcept;

// The parameter records of a named-method entry: three words, the first a
// NUL-terminated type text.
struct MethodParameterRecord {
  const char* typeText;
  uint32_t words[2];
};
static_assert(sizeof(void*) != 4 || sizeof(MethodParameterRecord) == 12);
// The entry's parameter count and records sit in its two unread words.
inline uint32_t MethodEntryParameterCount(const NamedMethodEntry* entry) { return entry->unread[0]; }
inline const MethodParameterRecord* MethodEntryParameters(const NamedMethodEntry* entry) {
  return reinterpret_cast<const MethodParameterRecord*>(uintptr_t(entry->unread[1]));
}
// Flag bits of a named-method entry read by the rebuild.
constexpr uint32_t kMethodFlagShared = 2;      // "Shared " before the lead keyword
constexpr uint32_t kMethodFlagAssigns = 4;     // Assigns before the last parameter
constexpr uint32_t kMethodFlagParamArray = 8;  // ParamArray before the last (or second-to-last)

// Rebuilds the declaration of a compiled method entry from its signature
// text. False when the entry, its name or its function is null; otherwise
// *function = the entry's function and, when `text` is not null, *text = the
// declaration (a new ASCII record). A modifier flag that finds no parameter
// to go before is a failed check (the keyword is left out).
RT_ENTRY RtBool MemberDeclarationText(const NamedMethodEntry* entry, void** function,
                                      StringRecord** text) noexcept;

// ---- Comparison and the class tables (not pure: they compare through the
// string services) ------------------------------------------------------------

// True when `candidate` can stand where `wanted` is asked for: names equal
// without regard to letter case, compatible results, as many parameters,
// each with the same dimension count, by-reference flag and type
// (ParameterTypesEqual). Parameter names, defaults and Assigns/ParamArray
// are not compared.
RT_ENTRY RtBool DeclarationsEqual(const ParsedDeclaration* wanted,
                                  const ParsedDeclaration* candidate) noexcept;
// The result rule of the above (Object stands for any class result and for
// Variant, one way only).
RT_ENTRY RtBool DeclarationResultsCompatible(const ParsedDeclaration* wanted,
                                             const ParsedDeclaration* candidate) noexcept;
// Equal type names (letter case ignored), Int32 also equal to Integer. Both
// references pass to the callee.
RT_ENTRY RtBool ParameterTypesEqual(StringByValue a, StringByValue b) noexcept;
// The same over borrowed records.
bool TypeNamesEqual(const StringRecord* a, const StringRecord* b) noexcept;

// Accessors of a class's named-method table and property count. A null
// class is a failed check (0, null, false); an index at or past the count is
// a failed check and gives null (false).
RT_ENTRY int32_t ClassMethodCount(const RuntimeClass* cls) noexcept;
RT_ENTRY NamedMethodEntry* ClassMethodEntryAt(const RuntimeClass* cls, int32_t i) noexcept;
RT_ENTRY RtBool ClassMethodDeclarationAt(const RuntimeClass* cls, int32_t i, void** function,
                                         StringRecord** text) noexcept;
RT_ENTRY int32_t ClassPropertyCount(const RuntimeClass* cls) noexcept;
// False when a parameter record's type text is the one the declaration
// language cannot express (a structure passed by address), else true.
RT_ENTRY RtBool ParameterTypesAcceptable(const NamedMethodEntry* entry) noexcept;
constexpr const char* kExcludedParameterType = "Structure";
