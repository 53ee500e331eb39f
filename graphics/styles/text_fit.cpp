#include "graphics/styles/text_fit.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "core/strings/encoding_table.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "graphics/context/drawing_context.h"
#include "text/clusters/cluster_cursor.h"

namespace {

// UTF-16 units of a Unicode text and, for each unit, the byte offset it
// starts at (one entry more: the byte length).
struct UnitMap {
  std::vector<char16_t> units;
  std::vector<int32_t> byteOf;
};

void PushCodePoint(UnitMap& map, uint32_t cp, int32_t at) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    map.units.push_back(char16_t(0xD800 + (cp >> 10)));
    map.byteOf.push_back(at);
    map.units.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    map.byteOf.push_back(-1);  // inside a code point: never a cut
  } else {
    map.units.push_back(char16_t(cp));
    map.byteOf.push_back(at);
  }
}

// A malformed byte stands alone, so that each one is a cut of its own.
void DecodeUtf8(const uint8_t* p, int32_t n, UnitMap& map) {
  int32_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    int32_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    bool ok = extra >= 0 && i + extra < n;
    for (int32_t k = 1; ok && k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (ok && extra > 0) {
      static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
      if (cp < kMin[extra]) ok = false;
    }
    if (!ok) {
      PushCodePoint(map, 0xFFFD, i);
      ++i;
      continue;
    }
    PushCodePoint(map, cp, i);
    i += extra + 1;
  }
}

void DecodeWide(const uint8_t* p, int32_t n, uint32_t unit, bool bigEndian, UnitMap& map) {
  for (int32_t i = 0; i + int32_t(unit) <= n; i += int32_t(unit)) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < unit; ++k)
      v = bigEndian ? v << 8 | p[i + int32_t(k)] : v | uint32_t(p[i + int32_t(k)]) << (8 * k);
    if (unit == 4) {
      PushCodePoint(map, v, i);
    } else {
      // Units stay units: a lone surrogate is a cluster of its own in ICU.
      map.units.push_back(char16_t(v));
      map.byteOf.push_back(i);
    }
  }
}

bool IsUnicode(TextEncoding e) {
  return e == Encoding::UTF8 || EncodingIsWide(e);
}

uint32_t CodePageOf(TextEncoding e) {
  if (e == Encoding::Unknown) return GetACP();
  const EncodingTableEntry* entry = EncodingTableFind(e);
  return entry ? entry->codePage : 0;
}

// The prefix of `text` (borrowed) of `bytes` bytes, with one reference.
OwnedString Prefix(StringRecord* text, int32_t bytes) {
  OwnedString out;
  StringRetainRecord(text);
  StringLeftBytesTake(out.out(), bytes, text);
  return out;
}

double WidthOf(DrawingContext* context, StringRecord* text) {
  return context->StringWidth(OwnedString::Share(text), false);
}

bool IsBlankUnit(const uint8_t* p, int32_t at, uint32_t unit, bool bigEndian) {
  uint32_t v = 0;
  for (uint32_t k = 0; k < unit; ++k)
    v = bigEndian ? v << 8 | p[at + int32_t(k)] : v | uint32_t(p[at + int32_t(k)]) << (8 * k);
  return v == 32 || v == 9;
}

}  // namespace

std::vector<int32_t> TextCutOffsets(StringRecord* text) noexcept {
  std::vector<int32_t> cuts;
  try {
    const int32_t n = text ? int32_t(text->length) : 0;
    cuts.reserve(size_t(n) + 1);
    cuts.push_back(0);
    if (n == 0) return cuts;
    const uint8_t* p = StringBytes(text);
    const TextEncoding e = text->encoding;
    if (IsUnicode(e)) {
      UnitMap map;
      map.units.reserve(size_t(n));
      map.byteOf.reserve(size_t(n) + 1);
      if (e == Encoding::UTF8) DecodeUtf8(p, n, map);
      else DecodeWide(p, n, EncodingUnitSize(e), EncodingIsBigEndian(e), map);
      const int32_t units = int32_t(map.units.size());
      map.byteOf.push_back(n);
      ClusterCursor cursor(map.units.data(), units, "");
      if (cursor.ok()) {
        while (cursor.Next()) {
          // A boundary inside a code point (a lone low surrogate's start is
          // fine, a pair's middle is not) is skipped.
          const int32_t at = map.byteOf[size_t(cursor.offset())];
          if (at > cuts.back()) cuts.push_back(at);
        }
      } else {
        for (int32_t u = 1; u <= units; ++u)
          if (map.byteOf[size_t(u)] > cuts.back()) cuts.push_back(map.byteOf[size_t(u)]);
      }
      if (cuts.back() != n) cuts.push_back(n);
      return cuts;
    }
    const uint32_t codePage = CodePageOf(e);
    CPINFO info{};
    const bool doubleByte = codePage && GetCPInfo(codePage, &info) && info.MaxCharSize == 2;
    for (int32_t i = 0; i < n;) {
      i += doubleByte && i + 1 < n && IsDBCSLeadByteEx(codePage, p[i]) ? 2 : 1;
      cuts.push_back(std::min(i, n));
    }
  } catch (...) {
    cuts.clear();
  }
  return cuts;
}

RT_ENTRY int32_t TextFitLength(DrawingContext* context, StringByValue text, int32_t width,
                               RtBool wordBreak) noexcept {
  OwnedString owned = OwnedString::Adopt(text);
  if (!context) return 0;
  const int32_t length = text ? int32_t(text->length) : 0;
  const double full = WidthOf(context, text);
  if (full < width) return length;
  if (length <= 0 || width <= 0) return 0;

  const std::vector<int32_t> cuts = TextCutOffsets(text);
  if (cuts.size() < 2) return 0;
  // The first guess: bytes of the average character times the characters
  // that the width holds. Only the speed depends on it.
  const TextEncoding e = text->encoding;
  const double bytesPerChar = e == Encoding::ASCII  ? 1.0
                              : e == Encoding::UTF8 ? 1.5
                              : EncodingIsWide(e)   ? double(EncodingUnitSize(e))
                                                    : 1.0;
  OwnedString reference;
  StringFromCString(reference.out(), "n", Encoding::ASCII);
  const double c = WidthOf(context, reference.get());
  // No font or no surface: nothing can be measured, nothing is said to fit.
  if (!(c > 0.0)) return 0;

  // Invariant: the prefix up to cuts[lo] fits (the empty prefix always
  // does), the one up to cuts[hi] does not (the whole text does not). Every
  // probe lies strictly between them, so the bracket shrinks each round.
  size_t lo = 0, hi = cuts.size() - 1;
  auto fits = [&](size_t k) {
    OwnedString prefix = Prefix(text, cuts[k]);
    return WidthOf(context, prefix.get()) < width;
  };
  if (hi - lo >= 2) {
    const double guessBytes = std::floor(double(width) / c * bytesPerChar);
    const int32_t guessAt = int32_t(std::min(guessBytes, double(length)));
    size_t guess =
        size_t(std::upper_bound(cuts.begin(), cuts.end(), guessAt) - cuts.begin()) - 1;
    guess = std::clamp<size_t>(guess, lo + 1, hi - 1);
    // Widen from the guess by a doubling step while the answers keep
    // pointing the same way, then bisect.
    size_t step = 1;
    if (fits(guess)) {
      lo = guess;
      while (lo + step < hi) {
        if (!fits(lo + step)) {
          hi = lo + step;
          break;
        }
        lo += step;
        step *= 2;
      }
    } else {
      hi = guess;
      while (hi > lo + step) {
        if (fits(hi - step)) {
          lo = hi - step;
          break;
        }
        hi -= step;
        step *= 2;
      }
    }
  }
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  int32_t result = cuts[lo];

  if (wordBreak) {
    const uint8_t* p = StringBytes(text);
    const uint32_t unit = EncodingIsWide(e) ? EncodingUnitSize(e) : 1;
    const bool bigEndian = EncodingIsBigEndian(e);
    int32_t found = -1;
    for (int32_t i = result - result % int32_t(unit); i >= int32_t(unit); i -= int32_t(unit)) {
      if (i + int32_t(unit) <= length && IsBlankUnit(p, i, unit, bigEndian)) {
        found = i;
        break;
      }
    }
    if (found >= 0) {
      result = found;
      while (result + int32_t(unit) <= length && IsBlankUnit(p, result, unit, bigEndian))
        result += int32_t(unit);
      // A mark that combines with the last blank starts no cluster.
      result = *(std::upper_bound(cuts.begin(), cuts.end(), result) - 1);
    }
  }
  return result;
}

RT_ENTRY void DrawStringTruncated(DrawingContext* context, StringByValue text, int32_t x,
                                  int32_t y, int32_t width, StringByValue suffix,
                                  int32_t extra) noexcept {
  OwnedString ownedText = OwnedString::Adopt(text);
  OwnedString ownedSuffix = OwnedString::Adopt(suffix);
  if (!context || !context->Target()) return;
  context->DrawBegin();
  context->FontPrepare();
  const int32_t style = context->Style();
  OwnedString shown = std::move(ownedText);
  if (double(width) < std::trunc(WidthOf(context, shown.get()))) {
    const double s = std::trunc(WidthOf(context, ownedSuffix.get()));
    if (s < width) {
      OwnedString utf8;
      StringToUTF8(shown.holder(), utf8.out());
      const int32_t n = TextFitLength(context, StringFactoryRetainHeld(utf8.holder()),
                                      width - int32_t(s), 0);
      OwnedString prefix;
      StringLeftBytesTake(prefix.out(), n, utf8.release());
      OwnedString joined;
      StringConcat(joined.out(), prefix.holder(), ownedSuffix.holder());
      shown = std::move(joined);
    } else {
      shown = OwnedString();
    }
  }
  if (!shown.empty()) context->StringDraw(std::move(shown), x, y, extra);
  context->FontStyleSet(style);
}
