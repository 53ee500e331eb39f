// Shared GDI fonts by request, font-name resolution and the size rules.
#pragma once

#include <windows.h>

#include "core/base/api.h"
#include "core/strings/string_record.h"

// What a context asks the cache for. The name is borrowed for the call.
struct FontRequest {
  StringRecord* fontName;  // null or empty: the default face
  float size;              // in `textUnit`; 0 or below: the default size
  uint8_t bold, italic, underline, textUnit;
};
static_assert(sizeof(FontRequest) == 12);

// A GDI font for the request, shared with every equal request; each call
// counts one use that FontCacheRelease gives back (the font is deleted
// after its last use). An unknown face gives the default face. Null only
// when GDI refuses to make a font.
RT_ENTRY HFONT FontCacheGet(const FontRequest* request) noexcept;
// Gives back one use of a font from FontCacheGet. The font must not be
// selected in any DC at its last release. Null or a handle the cache does
// not know is a failed check.
RT_ENTRY void FontCacheRelease(HFONT font) noexcept;
// *out = the family to use for `fontName` (taken over): the default face
// for an empty name and for "System" and "SmallSystem", the name itself
// when such a family is installed, else null. Returns out.
RT_ENTRY StringRecord** FontNameResolve(StringRecord** out, StringByValue fontName) noexcept;
// The pixel size of a font size at the pictures' 72 dpi (one point is one
// pixel): a size of 0 or below is the default size.
RT_ENTRY float FontSizeToPixels(float size) noexcept;
// The character set of the system's ANSI code page (DEFAULT_CHARSET when
// it has none).
RT_ENTRY int32_t SystemCharSetGet() noexcept;

// Fonts the cache holds now (tests).
int32_t FontCacheSize() noexcept;
// Number of fonts the cache has made so far (tests: a hit makes none).
int32_t FontCacheMadeCount() noexcept;
// Number of FontCacheGet calls so far (tests: cached metrics ask nothing).
int32_t FontCacheRequestCount() noexcept;
