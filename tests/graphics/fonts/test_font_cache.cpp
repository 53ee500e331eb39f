// The font cache: equal requests share a font, releases free it, names
// resolve to installed families.
#include <windows.h>

#include "core/strings/string_core.h"
#include "graphics/fonts/font_cache.h"
#include "tests/support/harness.h"

namespace {

class FontCacheTest : public LeakCheckedTest {};

// The caller owns the returned record and must release it.
StringRecord* Text(const char* s) {
  StringRecord* r = nullptr;
  StringFromCString(&r, s, Encoding::ASCII);
  return r;
}

// Asks GDI which face it really chose, which can differ from the name requested. The old font goes
// back into the DC before the DC is deleted, so the tested font is no longer selected when its
// owner frees it.
std::wstring FaceOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  DeleteDC(dc);
  return face;
}

TEST_F(FontCacheTest, EqualRequestsShareAFontUntilTheLastRelease) {
  StringRecord* name = Text("Tahoma");
  StringRecord* upper = Text("TAHOMA");
  const FontRequest a{name, 13, 0, 0, 0, 0};
  const FontRequest sameFaceOtherCase{upper, 13, 0, 0, 0, 0};
  const FontRequest bold{name, 13, 1, 0, 0, 0};
  // Counts are compared with this starting size, since the cache may already hold fonts. Three
  // requests then add two entries: the two spellings share one, and bold gets its own.
  const int32_t held = FontCacheSize();
  HFONT first = FontCacheGet(&a);
  HFONT second = FontCacheGet(&sameFaceOtherCase);
  HFONT third = FontCacheGet(&bold);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, third);
  EXPECT_EQ(FontCacheSize(), held + 2);
  FontCacheRelease(first);
  EXPECT_EQ(FontCacheSize(), held + 2) << "one use is left";
  FontCacheRelease(second);
  FontCacheRelease(third);
  EXPECT_EQ(FontCacheSize(), held);
  // Announces one failed check, so it must come before the release that causes it.
  ExpectChecks(1);
  FontCacheRelease(first);  // no longer the cache's
  StringRelease(name);
  StringRelease(upper);
}

TEST_F(FontCacheTest, UnknownAndSystemNamesGiveTheDefaultFace) {
  for (const char* n : {"No Such Face 123", "System", ""}) {
    StringRecord* name = Text(n);
    const FontRequest request{name, 12, 0, 0, 0, 0};
    HFONT font = FontCacheGet(&request);
    ASSERT_NE(font, nullptr) << n;
    EXPECT_EQ(FaceOf(font), L"Tahoma") << n;
    FontCacheRelease(font);
    StringRelease(name);
  }
}

TEST_F(FontCacheTest, NamesResolve) {
  const struct {
    const char* name;
    const char* resolved;  // null: no such family
  } rows[] = {{"Tahoma", "Tahoma"}, {"", "Tahoma"}, {"SmallSystem", "Tahoma"},
              {"No Such Face 123", nullptr}};
  for (const auto& row : rows) {
    // A non-null start value shows that a null result was written by the call and not just left
    // over. It is no real record, so the call must overwrite it without using it.
    StringRecord* out = reinterpret_cast<StringRecord*>(1);
    FontNameResolve(&out, Text(row.name));
    if (row.resolved) {
      EXPECT_TRUE(StringEqualsCString(&out, row.resolved)) << row.name;
    } else {
      EXPECT_EQ(out, nullptr) << row.name;
    }
    StringRelease(out);
  }
}

TEST_F(FontCacheTest, SizesAndCharacterSet) {
  EXPECT_EQ(FontSizeToPixels(14.5f), 14.5f);
  EXPECT_EQ(FontSizeToPixels(0), 12.0f) << "0 is the default size";
  EXPECT_EQ(FontSizeToPixels(-3), 12.0f);
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the first argument carries the code page number itself, cast to a
  // pointer, not the address of one.
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(GetACP())), &info,
                                   TCI_SRCCODEPAGE));
  EXPECT_EQ(SystemCharSetGet(), int32_t(info.ciCharset));
}

}  // namespace
