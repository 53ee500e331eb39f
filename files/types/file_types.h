// The process-wide file-type registry: the types an application declares
// (name, Mac type and creator codes, extensions), matched to file names and
// turned into common-dialog filters.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/containers/dyn_array.h"
#include "core/strings/string_record.h"

// One registered type; owned by the registry, which holds one reference to
// each of its four strings (any of which may be null).
struct FileTypeNode {
  FileTypeNode* next;
  StringRecord* name;
  StringRecord* typeCode;
  StringRecord* creatorCode;
  StringRecord* extensions;  // ';'-separated, normally with leading dots
};

// The unknown code '????'.
constexpr uint32_t kFourCharUnknown = 0x3F3F3F3Fu;

// The texts the filters are made of, shared by every filter and match.
namespace FileTypeText {
constexpr char kOpening[] = " (";     // after the type name in the display text
constexpr char kSeparator[] = ", ";   // replaces each ';' of the display patterns
constexpr char kClosing[] = ")";
constexpr char kWildcardPrefix[] = "*";
constexpr char kPatternJoiner[] = ";*";
constexpr char kMatchAll[] = "*.*";
constexpr char kWildcardToken[] = "????";
constexpr char kExtensionSubSeparator = ',';
}  // namespace FileTypeText

// ---- Exported entry points (holders borrowed) --------------------------------------

// Appends a type to the end of the registry; the four strings are retained
// (null holders and null records are allowed). Duplicates are kept; lookups
// by name take the first.
RT_ENTRY void FileTypeRegister(StringRecord** name, StringRecord** typeCode,
                               StringRecord** creatorCode, StringRecord** extensions) noexcept;
// Removes the first type whose name equals `name` (letter case ignored);
// nothing happens when none does.
RT_ENTRY void FileTypeUnregister(StringRecord** name) noexcept;
// True when the file name fits one entry of the ';'-separated type-name list:
// a registered type of that name scoring above 0 for the name, the wildcard
// token "????", or a four-byte token whose code equals `typeCode`.
RT_ENTRY RtBool FileTypeListMatches(StringRecord** list, StringRecord** name,
                                    uint32_t typeCode) noexcept;

// ---- Internal operations (strings borrowed unless said) ----------------------------

// The code of a text converted to Mac Roman: its first four bytes over zero
// padding, most significant first; '????' for null or empty text.
uint32_t FourCharCodeFromString(StringRecord* text) noexcept;
// The code of 4-byte code text as stored (no conversion) over space padding.
uint32_t FourCharCodeFromStoredText(StringRecord* text) noexcept;
// The four bytes of a code, most significant first, as a 4-byte Mac Roman
// string (a new reference; null when memory is short).
StringRecord* FourCharCodeToString(uint32_t code) noexcept;
// The node's type and creator codes (space-padded; '????' for none).
void FileTypeCodes(const FileTypeNode* node, uint32_t* typeCode, uint32_t* creatorCode) noexcept;
// 3 when one of the node's extensions ends the name (letter case ignored),
// 1 when the node has no extensions, else 0.
int32_t FileTypeMatchScore(const FileTypeNode* node, StringRecord* name) noexcept;
// The name of the first registered type with the best score above 0 for the
// file name (a new reference), or the empty ASCII text.
StringRecord* FileTypeForName(StringRecord* name) noexcept;
// Takes the next ';'-separated token of `list` from byte *position into *token
// (released first; a new reference) and moves *position past it. False (and
// nothing changed) when the list is null or the position is at its end.
bool TokenListNext(StringRecord* list, uint32_t* position, StringRecord** token) noexcept;
// Empties `array` and appends the first registered node of each token's name;
// tokens naming no type add nothing. A null array is a failed check.
void FileTypeListParse(DynArray* array, StringRecord* list) noexcept;
// As FileTypeListParse, but one slot per token, null for a token that names
// no type, so that slot i belongs to the dialog filter's entry i.
void FileTypeListParseByToken(DynArray* array, StringRecord* list) noexcept;
// The common-dialog filter of a type-name list into *filter (a new reference:
// pairs of display text and patterns, each ended by NUL, the whole by a
// further NUL) and, when a type gives one, the default extension without its
// dot into *defaultExtension (left alone otherwise). A list that is empty or
// already ends in NUL is the filter itself. An entry whose types give no
// pattern gets the match-all pattern, so the dialog never meets an empty one.
void FileTypeDialogFilter(StringRecord* list, StringRecord** filter,
                          StringRecord** defaultExtension) noexcept;
// The node's first extension without its dot (a new reference; empty ASCII
// text when it has none).
StringRecord* FileTypeFirstExtension(const FileTypeNode* node) noexcept;
// Gives *name the extension `extension` (without dot) unless it already ends
// in '.' plus one of the ';'-separated `extensionList`: replaces the name's
// last extension (a dot in the first position starts none) and cuts the name
// so that it stays below `maximum` characters. Counts characters as UTF-16
// units whatever the name's encoding, and keeps that encoding. True when the
// name changed.
bool FileNameApplyExtension(StringRecord** name, int32_t maximum, StringRecord* extensionList,
                            StringRecord* extension) noexcept;

// The first node of the list, for tests and the dialogs (borrowed).
FileTypeNode* FileTypeRegistryHead() noexcept;
// Removes every type (tests).
void FileTypeRegistryClear() noexcept;
