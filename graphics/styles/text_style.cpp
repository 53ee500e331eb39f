/*
 * Copies text styles with their name references kept in balance, and answers questions about
 * installed fonts from one list in memory. The first font question fills that list through GDI: an
 * outer enumeration finds the families, and for each one a nested enumeration collects its
 * character sets. Later questions only read the list, so indexes and names stay the same for the
 * life of the process.
 */
#include "graphics/styles/text_style.h"

#include <windows.h>

#include <vector>

#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "graphics/fonts/font_cache.h"

RT_ENTRY void TextStyleRecordClear(TextStyleRecord* record) noexcept {
  if (!record) return;
  *record = TextStyleRecord{nullptr, 0.0f, 0, 0, 0, 0};
}

RT_ENTRY RtBool TextStyleAssignIfChanged(TextStyleRecord* destination,
                                         const TextStyleRecord* source) noexcept {
  if (!destination || !source) return 0;
  StringRecord* to = destination->fontName;
  StringRecord* from = source->fontName;
  // Size is compared exactly, so a NaN size counts as a change on every call.
  if (StringCompareCaseSensitive(&to, &from) == 0 && destination->size == source->size &&
      destination->bold == source->bold && destination->italic == source->italic &&
      destination->underline == source->underline && destination->textUnit == source->textUnit)
    return 0;
  // When both records already share one string record, the counts are right as they are. Otherwise
  // the new name is retained before the old one is released.
  if (to != from) {
    StringRetainRecord(from);
    destination->fontName = from;
    StringRelease(to);
  }
  destination->size = source->size;
  destination->bold = source->bold;
  destination->italic = source->italic;
  destination->underline = source->underline;
  destination->textUnit = source->textUnit;
  return 1;
}

namespace {

struct FontFamily {
  OwnedString name;  // UTF-16
  std::vector<int32_t> charSets;
};

struct FamilyList {
  std::vector<FontFamily> families;
  bool listed = false;
};

FamilyList& Families() {
  static FamilyList list;
  return list;
}

int32_t PreferredCharSet() {
  static int32_t charSet = -1;
  // -1 means not asked yet; the first non-negative answer is kept.
  if (charSet < 0) charSet = SystemCharSetGet();
  return charSet;
}

int CALLBACK CharSetFound(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
  auto* sets = reinterpret_cast<std::vector<int32_t>*>(found);
  // An exception must not unwind through GDI, so it becomes 0, which ends the enumeration and
  // keeps the sets found so far.
  try {
    sets->push_back(font->lfCharSet);
  } catch (...) {
    return 0;
  }
  return 1;
}

struct ListingContext {
  HDC dc;
  std::vector<FontFamily>* families;
};

int CALLBACK FamilyFound(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
  auto* listing = reinterpret_cast<ListingContext*>(context);
  FontFamily family;
  // A face name that fills the array has no terminator, so LF_FACESIZE bounds the scan.
  size_t n = 0;
  while (n < LF_FACESIZE && font->lfFaceName[n]) ++n;
  StringFromUTF16Units(family.name.out(), reinterpret_cast<const char16_t*>(font->lfFaceName),
                       int32_t(n));
  LOGFONTW query = *font;
  // With a face name and DEFAULT_CHARSET, GDI reports that face in all its character sets; the
  // pitch field has to be 0 for this call.
  query.lfCharSet = DEFAULT_CHARSET;
  query.lfPitchAndFamily = 0;
  EnumFontFamiliesExW(listing->dc, &query, CharSetFound,
                      reinterpret_cast<LPARAM>(&family.charSets), 0);
  try {
    listing->families->push_back(std::move(family));
  } catch (...) {
    return 0;
  }
  return 1;
}

FamilyList& ListedFamilies() {
  FamilyList& list = Families();
  if (list.listed) return list;
  HDC dc = GetDC(nullptr);
  if (dc) {
    ListingContext listing{dc, &list.families};
    EnumFontFamiliesW(dc, nullptr, FamilyFound, reinterpret_cast<LPARAM>(&listing));
    ReleaseDC(nullptr, dc);
  }
  list.listed = true;
  return list;
}

}  // namespace

RT_ENTRY int32_t FontFamilyCount() noexcept { return int32_t(ListedFamilies().families.size()); }

RT_ENTRY StringRecord* FontFamilyName(int32_t index) noexcept {
  const std::vector<FontFamily>& families = ListedFamilies().families;
  if (index < 0 || size_t(index) >= families.size()) {
    RaiseOutOfBounds();
    return nullptr;
  }
  StringRecord* name = families[size_t(index)].name.get();
  StringRetainRecord(name);
  return name;
}

RT_ENTRY int32_t FontCharSetFor(StringByValue fontName) noexcept {
  OwnedString name = OwnedString::Adopt(fontName);
  const int32_t preferred = PreferredCharSet();
  for (const FontFamily& family : ListedFamilies().families) {
    StringRecord* a = family.name.get();
    StringRecord* b = name.get();
    if (StringCompare(&a, &b) != 0) continue;
    // With sets 0 and 204, a preferred 204 gives 204, and a preferred 128 gives 0, the first one
    // listed.
    for (int32_t set : family.charSets)
      if (set == preferred) return preferred;
    return family.charSets.empty() ? preferred : family.charSets.front();
  }
  return preferred;
}
