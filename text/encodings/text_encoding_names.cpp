#include "text/encodings/text_encoding_names.h"

#include <cstring>

namespace {

struct NamedEncoding {
  uint32_t encoding;
  const char* name;
};

// Names as the converters of charset_converter.cpp accept them: ICU's
// converter names and aliases first; "windows-<n>" for the Windows code
// pages that only the system converts; "x-mac-..." for Mac scripts that no
// converter of this system knows (asking for them fails cleanly).
constexpr NamedEncoding kNames[] = {
    {0x08000100, "UTF-8"},
    {0x14000100, "UTF-16LE"},
    {0x10000100, "UTF-16BE"},
    {0x1C000100, "UTF-32LE"},
    {0x0C000100, "UTF-32LE"},  // host order, as the string conversions read it
    {0x18000100, "UTF-32BE"},

    {0, "macintosh"},
    {1, "windows-10001"},
    {2, "windows-10002"},
    {3, "windows-10003"},
    {4, "windows-10004"},
    {5, "windows-10005"},
    {6, "x-mac-greek"},
    {7, "x-mac-cyrillic"},
    {9, "x-mac-devanagari"},
    {10, "x-mac-gurmukhi"},
    {11, "x-mac-gujarati"},
    {12, "x-mac-oriya"},
    {13, "x-mac-bengali"},
    {14, "x-mac-tamil"},
    {15, "x-mac-telugu"},
    {16, "x-mac-kannada"},
    {17, "x-mac-malayalam"},
    {18, "x-mac-sinhalese"},
    {19, "x-mac-burmese"},
    {20, "x-mac-khmer"},
    {21, "windows-10021"},
    {22, "x-mac-laotian"},
    {23, "x-mac-georgian"},
    {24, "x-mac-armenian"},
    {25, "windows-10008"},
    {26, "x-mac-tibetan"},
    {27, "x-mac-mongolian"},
    {28, "x-mac-ethiopic"},
    {29, "x-mac-centraleurroman"},
    {30, "x-mac-vietnamese"},
    {31, "x-mac-extarabic"},
    {33, "x-mac-symbol"},
    {34, "x-mac-dingbats"},
    {35, "x-mac-turkish"},
    {36, "windows-10082"},
    {37, "windows-10079"},
    {38, "windows-10010"},
    {39, "x-mac-celtic"},
    {40, "x-mac-gaelic"},

    {0x0100, "UTF-16LE"},  // host order on this platform

    {0x0201, "ISO-8859-1"},
    {0x0202, "ISO-8859-2"},
    {0x0203, "ISO-8859-3"},
    {0x0204, "ISO-8859-4"},
    {0x0205, "ISO-8859-5"},
    {0x0206, "ISO-8859-6"},
    {0x0207, "ISO-8859-7"},
    {0x0208, "ISO-8859-8"},
    {0x0209, "ISO-8859-9"},
    {0x020A, "ISO-8859-10"},
    {0x020D, "ISO-8859-13"},
    {0x020E, "ISO-8859-14"},
    {0x020F, "ISO-8859-15"},

    {0x0400, "ibm-437"},
    {0x0405, "ibm-737"},
    {0x0406, "ibm-775"},
    {0x0410, "ibm-850"},
    {0x0411, "ibm-851"},
    {0x0412, "ibm-852"},
    {0x0413, "ibm-855"},
    {0x0414, "ibm-857"},
    {0x0415, "ibm-860"},
    {0x0416, "ibm-861"},
    {0x0417, "ibm-862"},
    {0x0418, "ibm-863"},
    {0x0419, "ibm-864"},
    {0x041A, "ibm-865"},
    {0x041B, "ibm-866"},
    {0x041C, "ibm-869"},
    {0x041D, "windows-874"},
    {0x0420, "windows-932"},
    {0x0421, "windows-936"},
    {0x0422, "windows-949"},
    {0x0423, "windows-950"},

    {0x0500, "windows-1252"},
    {0x0501, "windows-1250"},
    {0x0502, "windows-1251"},
    {0x0503, "windows-1253"},
    {0x0504, "windows-1254"},
    {0x0505, "windows-1255"},
    {0x0506, "windows-1256"},
    {0x0507, "windows-1257"},
    {0x0508, "windows-1258"},
    {0x0510, "windows-1361"},

    {0x0600, "US-ASCII"},

    {0x0A01, "Shift_JIS"},
    {0x0A02, "KOI8-R"},
    {0x0A04, "x-mac-roman-latin1"},
};
static_assert(sizeof kNames / sizeof kNames[0] == 94);

}  // namespace

RT_ENTRY const char* TextEncodingCharsetName(uint32_t encoding) noexcept {
  for (const NamedEncoding& entry : kNames)
    if (entry.encoding == encoding) return entry.name;
  return nullptr;
}

uint32_t TextEncodingOfCharsetName(const char* name) noexcept {
  if (!name) return 0xFFFF;
  for (const NamedEncoding& entry : kNames)
    if (std::strcmp(entry.name, name) == 0) return entry.encoding;
  return 0xFFFF;
}
