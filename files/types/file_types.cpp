/*
 * Keeps the declared file types in a linked list in registration order and answers lookups by
 * walking it from g_head. Order matters, because the first type of a name, or the first with the
 * best score, wins. File names and extensions are compared as UTF-16 units, while type-name lists
 * are split into tokens in their own encoding. The dialog filter and the list match both build on
 * that token walk and then look the tokens up in the registry. Node pointers handed out are
 * borrowed and end when the type is unregistered or the registry is cleared.
 */
#include "files/types/file_types.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

namespace {

FileTypeNode* g_head = nullptr;

// Matching works on UTF-16 units so that a UTF-16 name (as the save dialog
// hands it) is measured in characters, never in bytes.
std::u16string Units(const StringRecord* record) {
  std::u16string units;
  // A failed decode leaves empty text, so partly decoded units are never matched.
  if (record && record->length && !StringDecodeToUTF16(record, units)) units.clear();
  return units;
}

// Folds ASCII letters only; accented letters match only in the same case.
char16_t FoldUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool EqualFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  return true;
}

bool EndsWithFolded(std::u16string_view name, std::u16string_view piece) {
  // The size test comes first because the subtraction would wrap for a piece longer than the name.
  // An empty piece ends every name.
  return piece.size() <= name.size() && EqualFolded(name.substr(name.size() - piece.size()), piece);
}

// Calls `visit(field)` for each ';'-separated field of `list`; an empty list
// has none, a trailing ';' gives a last empty field (as a field count does).
template <typename Visit>
bool ForEachField(std::u16string_view list, Visit visit) {
  // The result tells whether a visit returned true, which also stops the walk. Visitors that want
  // all the fields return false.
  if (list.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(u';', start);
    if (visit(list.substr(start, end == std::u16string_view::npos ? end : end - start))) return true;
    if (end == std::u16string_view::npos) return false;
    start = end + 1;
  }
}

bool NamesEqual(StringRecord* a, StringRecord* b) { return StringCompare(&a, &b) == 0; }

FileTypeNode* FirstNodeNamed(StringRecord* name) {
  for (FileTypeNode* node = g_head; node; node = node->next)
    if (NamesEqual(node->name, name)) return node;
  return nullptr;
}

// Bytes past the fourth are ignored and missing ones take the pad: "ab" gives 0x61622020 with a
// space and 0x61620000 with zero. The shifts put the first byte on top whatever the machine's byte
// order.
uint32_t CodeOfBytes(const uint8_t* bytes, uint32_t length, uint8_t pad) {
  uint8_t code[4] = {pad, pad, pad, pad};
  std::memcpy(code, bytes, length < 4 ? length : 4);
  return uint32_t(code[0]) << 24 | uint32_t(code[1]) << 16 | uint32_t(code[2]) << 8 | code[3];
}

StringRecord* Utf8Of(std::u16string_view units) {
  return StringEncodeFromUTF16(units.data(), units.size(), Encoding::UTF8, nullptr);
}

// The node must already be out of the list, as nothing here mends the links.
void FreeNode(FileTypeNode* node) {
  StringRelease(node->name);
  StringRelease(node->typeCode);
  StringRelease(node->creatorCode);
  StringRelease(node->extensions);
  RtFree(node);
}

StringRecord* Held(StringRecord** holder) { return holder ? *holder : nullptr; }

}  // namespace

FileTypeNode* FileTypeRegistryHead() noexcept { return g_head; }

void FileTypeRegistryClear() noexcept {
  while (FileTypeNode* node = g_head) {
    // The head moves on first, because next cannot be read once the node is freed.
    g_head = node->next;
    FreeNode(node);
  }
}

RT_ENTRY void FileTypeRegister(StringRecord** name, StringRecord** typeCode,
                               StringRecord** creatorCode, StringRecord** extensions) noexcept {
  // Zeroed memory leaves next null, which ends the list at the new node.
  auto* node = static_cast<FileTypeNode*>(RtCalloc(1, sizeof(FileTypeNode)));
  if (!node) {
    RT_CHECK_FAILED("no memory to register a file type");
    return;
  }
  node->name = Held(name);
  node->typeCode = Held(typeCode);
  node->creatorCode = Held(creatorCode);
  node->extensions = Held(extensions);
  // The node takes references of its own, so the caller's holders stay the caller's.
  StringRetainRecord(node->name);
  StringRetainRecord(node->typeCode);
  StringRetainRecord(node->creatorCode);
  StringRetainRecord(node->extensions);
  // Walking the address of each link makes an empty list and a filled one the same case.
  FileTypeNode** link = &g_head;
  while (*link) link = &(*link)->next;
  *link = node;
}

RT_ENTRY void FileTypeUnregister(StringRecord** name) noexcept {
  // The walk keeps the link that leads to the node, so removing the head needs no separate path.
  for (FileTypeNode** link = &g_head; *link; link = &(*link)->next) {
    if (NamesEqual((*link)->name, Held(name))) {
      FileTypeNode* node = *link;
      *link = node->next;
      FreeNode(node);
      return;
    }
  }
}

uint32_t FourCharCodeFromString(StringRecord* text) noexcept {
  OwnedString roman;
  if (text) {
    StringRetainRecord(text);
    StringConvertEncoding(roman.out(), Encoding::MacRoman, text);
  }
  // Null text never fills roman, so it ends here together with empty text.
  if (roman.empty()) return kFourCharUnknown;
  return CodeOfBytes(StringBytes(roman.get()), roman.get()->length, 0);
}

uint32_t FourCharCodeFromStoredText(StringRecord* text) noexcept {
  if (!text || text->length == 0) return kFourCharUnknown;
  return CodeOfBytes(StringBytes(text), text->length, ' ');
}

StringRecord* FourCharCodeToString(uint32_t code) noexcept {
  // Undoes the packing of CodeOfBytes: 0x54455854 becomes the bytes of "TEXT".
  const uint8_t bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                            uint8_t(code)};
  return StringMake(bytes, 4, Encoding::MacRoman);
}

void FileTypeCodes(const FileTypeNode* node, uint32_t* typeCode, uint32_t* creatorCode) noexcept {
  // Either result pointer may be null; the dialog filter asks for the creator alone.
  if (typeCode) *typeCode = FourCharCodeFromStoredText(node ? node->typeCode : nullptr);
  if (creatorCode) *creatorCode = FourCharCodeFromStoredText(node ? node->creatorCode : nullptr);
}

namespace {
int32_t ScoreUnits(const FileTypeNode* node, std::u16string_view name) {
  // A type without extensions fits any name but weakly, so it serves as a fallback behind a type
  // whose extension matches.
  if (!node->extensions || node->extensions->length == 0) return 1;
  const std::u16string extensions = Units(node->extensions);
  return ForEachField(extensions, [&](std::u16string_view piece) {
           return EndsWithFolded(name, piece);
         })
             ? 3
             : 0;
}
}  // namespace

int32_t FileTypeMatchScore(const FileTypeNode* node, StringRecord* name) noexcept {
  if (!node) return 0;
  return ScoreUnits(node, Units(name));
}

StringRecord* FileTypeForName(StringRecord* name) noexcept {
  const std::u16string units = Units(name);
  const FileTypeNode* best = nullptr;
  int32_t bestScore = 0;
  for (const FileTypeNode* node = g_head; node; node = node->next) {
    const int32_t score = ScoreUnits(node, units);
    // The strict comparison keeps the earlier of two equals. With A (no extensions), B (.txt) and
    // C (.txt), "a.txt" scores 1, 3 and 3, and B is chosen.
    if (score > bestScore) {
      best = node;
      bestScore = score;
    }
  }
  // A winning type may have been registered with a null name; the answer is then the empty text.
  if (best && best->name) {
    StringRetainRecord(best->name);
    return best->name;
  }
  return StringMakeEmpty();
}

// Positions are byte offsets. In a one-byte encoding "ab;c" gives "ab" and moves to 3, then "c"
// and moves to 4, the end. A trailing ';' adds no token, unlike in ForEachField, but ";;" gives an
// empty one between.
bool TokenListNext(StringRecord* list, uint32_t* position, StringRecord** token) noexcept {
  if (!list || !position || !token || *position >= list->length) return false;
  const uint8_t* bytes = StringBytes(list);
  // Stepping by whole code units keeps a byte that merely equals ';' inside a wider unit from
  // splitting the token.
  const uint32_t unit = EncodingUnitSize(list->encoding);
  const bool big = EncodingIsBigEndian(list->encoding);
  const uint32_t start = *position;
  uint32_t end = start;
  while (end + unit <= list->length && ReadCodeUnit(bytes + end, unit, big) != ';') end += unit;
  // An incomplete unit at the end goes into the last token, so the position still reaches the end
  // and the callers' loops finish.
  if (end + unit > list->length) end = list->length;
  StringRelease(*token);
  *token = StringMake(bytes + start, end - start, list->encoding);
  *position = end < list->length ? end + unit : end;
  return true;
}

namespace {
template <typename Each>
void ForEachToken(StringRecord* list, Each each) {
  uint32_t position = 0;
  // One holder serves the whole walk: each token is released when the next is taken, so a visitor
  // must retain what it wants to keep.
  OwnedString token;
  while (TokenListNext(list, &position, token.holder())) each(token.get());
}
}  // namespace

void FileTypeListParse(DynArray* array, StringRecord* list) noexcept {
  if (!array) {
    RT_CHECK_FAILED("FileTypeListParse without an array");
    return;
  }
  DynArrayResize(array, 0);
  ForEachToken(list, [&](StringRecord* token) {
    if (FileTypeNode* node = FirstNodeNamed(token)) {
      // The array gets the node's address as a 32-bit word and no ownership.
      const uint32_t word = uint32_t(uintptr_t(node));
      DynArrayAppend(array, &word);
    }
  });
}

void FileTypeListParseByToken(DynArray* array, StringRecord* list) noexcept {
  if (!array) {
    RT_CHECK_FAILED("FileTypeListParseByToken without an array");
    return;
  }
  DynArrayResize(array, 0);
  ForEachToken(list, [&](StringRecord* token) {
    // An unknown name gives a null node and so a zero word, which still takes its slot.
    const uint32_t word = uint32_t(uintptr_t(FirstNodeNamed(token)));
    DynArrayAppend(array, &word);
  });
}

void FileTypeDialogFilter(StringRecord* list, StringRecord** filter,
                          StringRecord** defaultExtension) noexcept {
  if (!filter) return;
  if (!list || list->length == 0 || StringBytes(list)[list->length - 1] == 0) {
    // Retained before the old filter is released, since *filter may already hold this very record.
    StringRetainRecord(list);
    StringRelease(*filter);
    *filter = list;
    return;
  }
  namespace T = FileTypeText;
  std::u16string out;
  std::u16string extension;
  // Shared by all the tokens, so a later entry replaces the default extension of an earlier one:
  // .txt followed by .png leaves "png".
  bool haveExtension = false;
  auto append = [&](const char* ascii) {
    for (; *ascii; ++ascii) out.push_back(char16_t(*ascii));
  };
  ForEachToken(list, [&](StringRecord* token) {
    std::u16string patterns;
    // Every type of this name adds its patterns, not just the first. A type "Text" with
    // ".txt;.text" gives the patterns "*.txt;*.text" and the display text "Text (*.txt, *.text)".
    for (const FileTypeNode* node = g_head; node; node = node->next) {
      if (!NamesEqual(node->name, token)) continue;
      if (!node->extensions || node->extensions->length == 0) {
        uint32_t creator = 0;
        FileTypeCodes(node, nullptr, &creator);
        // A type without extensions adds match-all only if its creator is unknown too and no
        // pattern precedes it.
        if (creator == kFourCharUnknown && patterns.empty())
          for (const char* p = T::kMatchAll; *p; ++p) patterns.push_back(char16_t(*p));
        continue;
      }
      const std::u16string extensions = Units(node->extensions);
      ForEachField(extensions, [&](std::u16string_view field) {
        if (field.empty()) return false;
        if (patterns.empty()) {
          for (const char* p = T::kWildcardPrefix; *p; ++p) patterns.push_back(char16_t(*p));
          patterns.append(field);
          // Only the field that opens the entry's patterns can set the default extension, and only
          // if it starts with a dot.
          if (field[0] == u'.') {
            extension.assign(field.substr(1));
            haveExtension = true;
          }
        } else {
          for (const char* p = T::kPatternJoiner; *p; ++p) patterns.push_back(char16_t(*p));
          patterns.append(field);
        }
        return false;
      });
    }
    // An empty pattern would be a double NUL, which ends the filter list for
    // the dialog and shifts every later entry's index.
    if (patterns.empty())
      for (const char* p = T::kMatchAll; *p; ++p) patterns.push_back(char16_t(*p));
    out.append(Units(token));
    append(T::kOpening);
    for (char16_t c : patterns) {
      // Only the display copy gets the readable separator; the dialog needs the ';' kept in the
      // patterns themselves.
      if (c == u';')
        append(T::kSeparator);
      else
        out.push_back(c);
    }
    append(T::kClosing);
    out.push_back(0);
    out.append(patterns);
    out.push_back(0);
  });
  out.push_back(0);
  out.push_back(0);
  StringRelease(*filter);
  *filter = Utf8Of(out);
  if (haveExtension && defaultExtension) {
    StringRelease(*defaultExtension);
    *defaultExtension = Utf8Of(extension);
  }
}

StringRecord* FileTypeFirstExtension(const FileTypeNode* node) noexcept {
  if (!node || !node->extensions || node->extensions->length == 0) return StringMakeEmpty();
  // The order of the cuts matters: " .jpg,.jpeg;.png" becomes " .jpg,.jpeg", then " .jpg", then
  // ".jpg", and last "jpg". Blanks go before the dot, or the dot would not be in front.
  const std::u16string extensions = Units(node->extensions);
  std::u16string_view first(extensions);
  first = first.substr(0, first.find(u';'));
  first = first.substr(0, first.find(char16_t(FileTypeText::kExtensionSubSeparator)));
  while (!first.empty() && (first.front() == u' ' || first.front() == u'\t')) first.remove_prefix(1);
  while (!first.empty() && (first.back() == u' ' || first.back() == u'\t')) first.remove_suffix(1);
  if (!first.empty() && first.front() == u'.') first.remove_prefix(1);
  if (first.empty()) return StringMakeEmpty();
  // The result keeps the encoding of the stored extensions.
  return StringEncodeFromUTF16(first.data(), first.size(), node->extensions->encoding, nullptr);
}

bool FileNameApplyExtension(StringRecord** name, int32_t maximum, StringRecord* extensionList,
                            StringRecord* extension) noexcept {
  if (!name) return false;
  const std::u16string wanted = Units(extension);
  if (wanted.empty()) return false;
  std::u16string units = Units(*name);
  const std::u16string dotted = u"." + wanted;

  // These fields carry no dot of their own; it is added for the test, so "a.TXT" already fits
  // "txt;text" and stays as it is, while "atxt" does not.
  const std::u16string list = Units(extensionList);
  const bool carries = ForEachField(list, [&](std::u16string_view field) {
    return !field.empty() && EndsWithFolded(units, u"." + std::u16string(field));
  });
  if (carries) return false;

  if (units.size() > 1) {
    const size_t dot = units.rfind(u'.');
    // "a.b.doc" becomes "a.b" and then "a.b.txt", but ".profile" keeps its text and becomes
    // ".profile.txt".
    if (dot != std::u16string::npos && dot >= 1) units.resize(dot);
  }
  // Signed arithmetic lets a maximum shorter than the extension go negative: 3 with ".txt" gives
  // -1, and the name is left alone.
  const int64_t room = int64_t(maximum) - int64_t(dotted.size());
  if (room < 0) return false;
  if (int64_t(units.size()) >= room) {
    size_t cut = size_t(room);
    // Never leave half of a surrogate pair behind.
    if (cut > 0 && cut < units.size() && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
    units.resize(cut);
  }
  units += dotted;
  const TextEncoding encoding = *name ? (*name)->encoding : Encoding::UTF8;
  StringRecord* result = StringEncodeFromUTF16(units.data(), units.size(), encoding, nullptr);
  // The new record exists before the old one is released, so a failed encoding leaves *name
  // untouched.
  if (!result) return false;
  StringRelease(*name);
  *name = result;
  return true;
}

RT_ENTRY RtBool FileTypeListMatches(StringRecord** list, StringRecord** name,
                                    uint32_t typeCode) noexcept {
  // Decoded once here, since the loops below may score the name against many types.
  const std::u16string nameUnits = Units(Held(name));
  bool matched = false;
  uint32_t position = 0;
  OwnedString token;
  while (!matched && TokenListNext(Held(list), &position, token.holder())) {
    // Registered names come first, so a four-byte token can match as a type name before it is read
    // as a code.
    for (const FileTypeNode* node = g_head; node && !matched; node = node->next)
      if (NamesEqual(node->name, token.get()) && ScoreUnits(node, nameUnits) != 0) matched = true;
    // After a match, continue leads back to the loop condition, which ends the walk.
    if (matched || !token.get() || token.get()->length != 4) continue;
    if (token.bytes() == FileTypeText::kWildcardToken ||
        FourCharCodeFromString(token.get()) == typeCode)
      matched = true;
  }
  return matched ? 1 : 0;
}
