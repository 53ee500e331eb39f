// Matching declarations against each other, and the class-table accessors
// the matching walks.
#include <cstring>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/plugin_interface.h"

namespace {

// Exact, case-sensitive test against one of the fixed type names. The length is compared first, so
// memcmp stays inside the record, and a null record matches nothing.
bool BytesAre(const StringRecord* record, const char* text) {
  const size_t length = std::strlen(text);
  return record && record->length == length && std::memcmp(StringBytes(record), text, length) == 0;
}

// StringCompare takes the addresses of mutable record pointers, hence the casts into two locals.
// The references stay with the caller.
bool NamesEqual(const StringRecord* a, const StringRecord* b) {
  StringRecord* left = const_cast<StringRecord*>(a);
  StringRecord* right = const_cast<StringRecord*>(b);
  return StringCompare(&left, &right) == 0;
}

// Walks up from cls, so the test works one way only. With C derived from B derived from A, asking
// for A accepts C on the third step, while asking for C does not accept A.
bool ClassIsOrDescends(const RuntimeClass* ancestor, const RuntimeClass* cls) {
  // The parent chains of compiled classes are finite; the bound keeps a
  // corrupt chain from hanging the lookup.
  for (int depth = 0; cls && depth < 4096; ++depth, cls = cls->parent)
    if (cls == ancestor) return true;
  return false;
}

}  // namespace

bool TypeNamesEqual(const StringRecord* a, const StringRecord* b) noexcept {
  if (NamesEqual(a, b)) return true;
  // The exception for the two integer names uses exact bytes, so it holds only for their canonical
  // spelling. It is needed because a rebuilt compiled entry says Int32 where a parsed declaration
  // says Integer.
  return (BytesAre(a, TYPE_NAME_INT32) && BytesAre(b, TYPE_NAME_INTEGER)) ||
         (BytesAre(a, TYPE_NAME_INTEGER) && BytesAre(b, TYPE_NAME_INT32));
}

RtBool ParameterTypesEqual(StringByValue a, StringByValue b) noexcept {
  const bool equal = TypeNamesEqual(a, b);
  StringRelease(a);
  StringRelease(b);
  return RtBoolOf(equal);
}

RtBool DeclarationResultsCompatible(const ParsedDeclaration* wanted,
                                    const ParsedDeclaration* candidate) noexcept {
  if (!wanted || !candidate) return 0;
  // Array-ness must agree both ways: a function that hands back an array
  // cannot stand where a scalar is asked for, nor the other way round.
  if (wanted->resultIsArray != candidate->resultIsArray) return 0;
  // Array results match by element type name alone. The wider rules for Object and for derived
  // classes below are for scalars.
  if (wanted->resultIsArray) return RtBoolOf(TypeNamesEqual(wanted->resultType, candidate->resultType));
  // A candidate that returns Object itself has no class and fits neither test here, so it falls
  // through to the name comparison at the end.
  if (BytesAre(wanted->resultType, TYPE_NAME_OBJECT)) {
    if (candidate->resultClass) return 1;
    if (BytesAre(candidate->resultType, TYPE_NAME_V)) return 1;
  }
  if (wanted->resultClass && candidate->resultClass)
    return RtBoolOf(ClassIsOrDescends(wanted->resultClass, candidate->resultClass));
  // Reached when at least one side has no resolved class: built-in types, identifiers that
  // ClassFindByName did not know, or no result at all.
  return RtBoolOf(TypeNamesEqual(wanted->resultType, candidate->resultType));
}

RtBool DeclarationsEqual(const ParsedDeclaration* wanted, const ParsedDeclaration* candidate) noexcept {
  if (!wanted || !candidate) return 0;
  if (!NamesEqual(wanted->name, candidate->name)) return 0;
  if (!DeclarationResultsCompatible(wanted, candidate)) return 0;
  // The loop below indexes both arrays with one counter, so the counts must agree before it
  // starts.
  if (wanted->parameters.count != candidate->parameters.count) return 0;
  const auto* a = static_cast<const ParameterDescriptor*>(wanted->parameters.items);
  const auto* b = static_cast<const ParameterDescriptor*>(candidate->parameters.items);
  for (uint32_t i = 0; i < wanted->parameters.count; ++i) {
    // Both ways: a scalar passed where an array is expected (or the other
    // way) would be read as a reference and crash the callee.
    if (a[i].isArray != b[i].isArray) return 0;
    // The flag is compared for scalars only: an array parameter written with ByRef matches one
    // written without it.
    if (!a[i].isArray && a[i].byReference != b[i].byReference) return 0;
    if (!TypeNamesEqual(a[i].typeName, b[i].typeName)) return 0;
  }
  return 1;
}

// ---- Class tables -------------------------------------------------------------------

int32_t ClassMethodCount(const RuntimeClass* cls) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("No class");
    return 0;
  }
  return int32_t(cls->methodCount);
}

NamedMethodEntry* ClassMethodEntryAt(const RuntimeClass* cls, int32_t i) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("No class");
    return nullptr;
  }
  // The table pointer is tested as well as the index, so a count without a table gives null
  // instead of an address computed from null.
  if (i < 0 || uint32_t(i) >= cls->methodCount || !cls->methods) {
    RT_CHECK_FAILED("Method index out of range");
    return nullptr;
  }
  return &cls->methods[i];
}

RtBool ClassMethodDeclarationAt(const RuntimeClass* cls, int32_t i, void** function,
                                StringRecord** text) noexcept {
  // With a bad class or index this returns false before anything is written to *function or *text.
  NamedMethodEntry* entry = ClassMethodEntryAt(cls, i);
  return entry ? MemberDeclarationText(entry, function, text) : 0;
}

int32_t ClassPropertyCount(const RuntimeClass* cls) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("No class");
    return 0;
  }
  return int32_t(cls->propertyCount);
}

RtBool ParameterTypesAcceptable(const NamedMethodEntry* entry) noexcept {
  if (!entry) return 0;
  const MethodParameterRecord* records = MethodEntryParameters(entry);
  if (!records) return 1;
  // The type text must equal the excluded name exactly, letter case included. Records without a
  // type text are passed over.
  for (uint32_t i = 0; i < MethodEntryParameterCount(entry); ++i)
    if (records[i].typeText && std::strcmp(records[i].typeText, kExcludedParameterType) == 0) return 0;
  return 1;
}
