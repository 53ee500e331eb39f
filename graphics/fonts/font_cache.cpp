/*
 * Hands out GDI fonts from a process-wide list, so that equal requests share one handle with a use
 * count. A request is first reduced to a key of lower-case face, whole pixel height and three
 * style flags; a match adds a use, and a miss creates the font and stores it with one use. Each
 * successful get must be paired with one release, and the last release deletes the handle. Name
 * resolution applies the same alias and installed-family tests as the cache, but reports an
 * unknown family as null where the cache falls back to the default face.
 */
#include "graphics/fonts/font_cache.h"

#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "graphics/context/drawing_context.h"

namespace {

struct CachedFont {
  // The name as requested, after aliases are replaced; the font itself may have the default face
  // if this one is not installed.
  std::wstring face;  // lower case
  // The rounded request, which can be 0 even though the font is then made one pixel high.
  int32_t height;     // pixels
  uint8_t bold, italic, underline;
  HFONT font;
  int32_t uses;
};

// A function-local static is built at first use, so the list exists even for a call made during
// static initialisation.
std::vector<CachedFont>& Cache() {
  static std::vector<CachedFont> cache;
  return cache;
}
int32_t g_made = 0;
int32_t g_requests = 0;

// Empty for a null or empty record and when the conversion yields nothing, so callers see one "no
// name" case.
std::wstring WideOf(StringRecord* record) {
  if (!record || record->length == 0) return {};
  OwnedString wide;
  StringToUTF16(&record, wide.out());
  const StringRecord* w = wide.get();
  if (!w) return {};
  // The record's length counts bytes, and a UTF-16 unit takes two, hence the halving: 10 bytes
  // give 5 characters.
  return std::wstring(reinterpret_cast<const wchar_t*>(StringBytes(w)), w->length / 2);
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(std::towlower(c));
  return s;
}

// Expects a name already passed through Lower; "System" in its original case would not match.
bool IsSystemAlias(const std::wstring& lower) {
  return lower.empty() || lower == L"system" || lower == L"smallsystem";
}

int CALLBACK FamilyFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 stops the enumeration, since one match is enough to answer the question.
  return 0;
}

bool FamilyInstalled(const std::wstring& face) {
  // A face name must fit LF_FACESIZE units including its terminator, so 31 characters is the
  // longest that can match. An empty name is refused because GDI would take it as a request for
  // every family.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query{};
  // With DEFAULT_CHARSET the search covers all character sets, so a symbol font counts as
  // installed too.
  query.lfCharSet = DEFAULT_CHARSET;
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  HDC dc = CreateCompatibleDC(nullptr);
  EnumFontFamiliesExW(dc, &query, FamilyFound, reinterpret_cast<LPARAM>(&found), 0);
  DeleteDC(dc);
  return found;
}

// Converts at 72 pixels to the inch: 0.5 inch gives 36, and 10 millimetres give about 28.35. The
// other units go through one to one. A size of 0 or below gives the default pixel size whatever
// the unit, so the default is not itself scaled.
float PixelsOf(float size, uint8_t unit) {
  const float pixels = FontSizeToPixels(size);
  switch (unit) {
    case kTextUnitInch: return size > 0 ? size * 72.0f : pixels;
    case kTextUnitMillimetre: return size > 0 ? size * 72.0f / 25.4f : pixels;
    default: return pixels;
  }
}

}  // namespace

RT_ENTRY HFONT FontCacheGet(const FontRequest* request) noexcept {
  ++g_requests;
  if (!request) {
    RT_CHECK_FAILED("font request is null");
    return nullptr;
  }
  std::wstring face = WideOf(request->fontName);
  std::wstring lower = Lower(face);
  if (IsSystemAlias(lower)) {
    // The length leaves out the array's terminating zero, which would otherwise become part of the
    // face and spoil every comparison. Replacing the alias before the lookup lets "System", an
    // empty name and the default's own name share one entry.
    face.assign(kDefaultFontName, kDefaultFontName + sizeof(kDefaultFontName) - 1);
    lower = Lower(face);
  }
  // Rounding happens before the lookup, so 12.2 and 12.4 pixels both become 12 and share a font,
  // while 12.5 becomes 13.
  const int32_t height = int32_t(std::lround(PixelsOf(request->size, request->textUnit)));
  // Flags are reduced to 0 or 1 so that any two nonzero values compare equal in the key.
  const uint8_t bold = request->bold ? 1 : 0, italic = request->italic ? 1 : 0,
                underline = request->underline ? 1 : 0;
  std::vector<CachedFont>& cache = Cache();
  for (CachedFont& entry : cache) {
    if (entry.height == height && entry.bold == bold && entry.italic == italic &&
        entry.underline == underline && entry.face == lower) {
      ++entry.uses;
      return entry.font;
    }
  }
  // GDI picks a substitute for an unknown face on its own; an installed
  // default is the closer match to what the application asked for.
  if (!FamilyInstalled(face))
    face.assign(kDefaultFontName, kDefaultFontName + sizeof(kDefaultFontName) - 1);
  LOGFONTW font{};
  // A negative lfHeight asks for character height without internal leading. Zero would make GDI
  // choose its own default height, so the smallest value passed is 1.
  font.lfHeight = -(height > 0 ? height : 1);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = italic;
  font.lfUnderline = underline;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  face.copy(font.lfFaceName, face.size() < LF_FACESIZE ? face.size() : LF_FACESIZE - 1);
  HFONT made = CreateFontIndirectW(&font);
  if (!made) return nullptr;
  ++g_made;
  try {
    // Stored under the requested face, not the substituted one, so repeated requests for a missing
    // family hit this entry and skip the enumeration.
    cache.push_back(CachedFont{lower, height, bold, italic, underline, made, 1});
  } catch (...) {
    // A font that is not in the list could not be given back through FontCacheRelease, so it is
    // deleted here and the caller gets null.
    DeleteObject(made);
    return nullptr;
  }
  return made;
}

RT_ENTRY void FontCacheRelease(HFONT font) noexcept {
  std::vector<CachedFont>& cache = Cache();
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].font != font) continue;
    if (--cache[i].uses <= 0) {
      DeleteObject(cache[i].font);
      // Erasing shifts the later entries down, which is harmless because the loop ends right
      // after.
      cache.erase(cache.begin() + ptrdiff_t(i));
    }
    return;
  }
  RT_CHECK_FAILED("font is not from the font cache");
}

RT_ENTRY StringRecord** FontNameResolve(StringRecord** out, StringByValue fontName) noexcept {
  // Adopted before the check on out, so the caller's reference is taken over even when there is
  // nowhere to put a result.
  OwnedString name = OwnedString::Adopt(fontName);
  if (!out) return out;
  *out = nullptr;
  const std::wstring face = WideOf(name.get());
  if (IsSystemAlias(Lower(face))) {
    StringFromCString(out, kDefaultFontName, Encoding::ASCII);
  } else if (FamilyInstalled(face)) {
    *out = name.release();
  }
  return out;
}

RT_ENTRY float FontSizeToPixels(float size) noexcept {
  return size > 0 ? size : kDefaultContextFontSize;
}

RT_ENTRY int32_t SystemCharSetGet() noexcept {
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the pointer argument carries the code page number itself, not an address,
  // which explains the cast. For code page 1252 the result is ANSI_CHARSET.
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(GetACP())), &info,
                           TCI_SRCCODEPAGE))
    return int32_t(info.ciCharset);
  return DEFAULT_CHARSET;
}

// Counts distinct entries, not uses: two equal requests add one here and one to the made count,
// but two to the request count. The other two counters do not go down on release.
int32_t FontCacheSize() noexcept { return int32_t(Cache().size()); }
int32_t FontCacheMadeCount() noexcept { return g_made; }
int32_t FontCacheRequestCount() noexcept { return g_requests; }
