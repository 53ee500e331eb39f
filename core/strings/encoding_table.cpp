/*
 * Maps encoding ids to converter names and Windows code pages through one constant array, which
 * three look-ups scan from the top. Ids are unique, but names and code pages repeat, so row order
 * decides what the two reverse look-ups return, and moving a row can change their answers. Results
 * point into the static array: they stay valid for the whole run and nobody frees them.
 */
#include "core/strings/encoding_table.h"

#include <cstring>

// Names as the converters accept them: ICU's converter names and aliases;
// "windows-<n>" for the Windows code pages that only the system converts;
// "x-mac-..." for Mac scripts, converted through their Windows code page
// where the system has one and ICU does not know the name.
const EncodingTableEntry kEncodingTable[] = {
    {0x08000100, "UTF-8", 65001},
    {0x14000100, "UTF-16LE", 0},
    {0x10000100, "UTF-16BE", 1201},
    {0x1C000100, "UTF-32LE", 12000},
    {0x0C000100, "UTF-32LE", 0},
    {0x18000100, "UTF-32BE", 12001},
    {0, "macintosh", 10000},
    {1, "windows-10001", 10001},
    {2, "windows-10002", 10002},
    {3, "windows-10003", 10003},
    {4, "windows-10004", 10004},
    {5, "windows-10005", 10005},
    {6, "x-mac-greek", 10006},
    {7, "x-mac-cyrillic", 10007},
    {9, "x-mac-devanagari", 0},
    {10, "x-mac-gurmukhi", 0},
    {11, "x-mac-gujarati", 0},
    {12, "x-mac-oriya", 0},
    {13, "x-mac-bengali", 0},
    {14, "x-mac-tamil", 0},
    {15, "x-mac-telugu", 0},
    {16, "x-mac-kannada", 0},
    {17, "x-mac-malayalam", 0},
    {18, "x-mac-sinhalese", 0},
    {19, "x-mac-burmese", 0},
    {20, "x-mac-khmer", 0},
    {21, "windows-10021", 10021},
    {22, "x-mac-laotian", 0},
    {23, "x-mac-georgian", 0},
    {24, "x-mac-armenian", 0},
    {25, "windows-10008", 10008},
    {26, "x-mac-tibetan", 0},
    {27, "x-mac-mongolian", 0},
    {28, "x-mac-ethiopic", 0},
    {29, "x-mac-centraleurroman", 10029},
    {30, "x-mac-vietnamese", 0},
    {31, "x-mac-extarabic", 0},
    {33, "x-mac-symbol", 0},
    {34, "x-mac-dingbats", 0},
    {35, "x-mac-turkish", 10081},
    {36, "windows-10082", 10082},
    {37, "windows-10079", 10079},
    {38, "windows-10010", 10010},
    {39, "x-mac-celtic", 0},
    {40, "x-mac-gaelic", 0},
    {0x0100, "UTF-16LE", 1200},
    {0x0201, "ISO-8859-1", 28591},
    {0x0202, "ISO-8859-2", 28592},
    {0x0203, "ISO-8859-3", 28593},
    {0x0204, "ISO-8859-4", 28594},
    {0x0205, "ISO-8859-5", 28595},
    {0x0206, "ISO-8859-6", 28596},
    {0x0207, "ISO-8859-7", 28597},
    {0x0208, "ISO-8859-8", 28598},
    {0x0209, "ISO-8859-9", 28599},
    {0x020A, "ISO-8859-10", 28600},
    {0x020D, "ISO-8859-13", 28603},
    {0x020E, "ISO-8859-14", 28604},
    {0x020F, "ISO-8859-15", 28605},
    {0x0400, "ibm-437", 437},
    {0x0405, "ibm-737", 737},
    {0x0406, "ibm-775", 775},
    {0x0410, "ibm-850", 850},
    {0x0411, "ibm-851", 851},
    {0x0412, "ibm-852", 852},
    {0x0413, "ibm-855", 855},
    {0x0414, "ibm-857", 857},
    {0x0415, "ibm-860", 860},
    {0x0416, "ibm-861", 861},
    {0x0417, "ibm-862", 862},
    {0x0418, "ibm-863", 863},
    {0x0419, "ibm-864", 864},
    {0x041A, "ibm-865", 865},
    {0x041B, "ibm-866", 866},
    {0x041C, "ibm-869", 869},
    {0x041D, "windows-874", 874},
    {0x0420, "windows-932", 932},
    {0x0421, "windows-936", 936},
    {0x0422, "windows-949", 949},
    {0x0423, "windows-950", 950},
    {0x0500, "windows-1252", 1252},
    {0x0501, "windows-1250", 1250},
    {0x0502, "windows-1251", 1251},
    {0x0503, "windows-1253", 1253},
    {0x0504, "windows-1254", 1254},
    {0x0505, "windows-1255", 1255},
    {0x0506, "windows-1256", 1256},
    {0x0507, "windows-1257", 1257},
    {0x0508, "windows-1258", 1258},
    {0x0510, "windows-1361", 1361},
    {0x0600, "US-ASCII", 20127},
    {0x0A01, "Shift_JIS", 932},
    {0x0A02, "KOI8-R", 20866},
    {0x0A04, "x-mac-roman-latin1", 0},
};
// The header declares the array without a bound, so other files cannot apply sizeof to it and need
// this count.
const size_t kEncodingTableSize = sizeof kEncodingTable / sizeof kEncodingTable[0];
// Pins the number of rows; adding or removing one stops the build until this figure is changed as
// well.
static_assert(sizeof kEncodingTable / sizeof kEncodingTable[0] == 94);

// Compares the whole id, variant bits included: 0x0100 and 0x14000100 are separate rows although
// both are named UTF-16LE. Id 0 is a real entry (macintosh), so it gets no special treatment, and
// gaps in the numbering such as 8 and 32 give null.
const EncodingTableEntry* EncodingTableFind(TextEncoding encoding) noexcept {
  for (const EncodingTableEntry& entry : kEncodingTable)
    if (entry.encoding == encoding) return &entry;
  return nullptr;
}

// The comparison is case-sensitive and knows no aliases, so "utf-8" does not find "UTF-8". For
// "UTF-16LE" the row 0x14000100 wins over 0x0100 because it stands earlier, and the code page in
// that result is 0, not 1200.
const EncodingTableEntry* EncodingTableFindName(const char* name) noexcept {
  if (!name) return nullptr;
  for (const EncodingTableEntry& entry : kEncodingTable)
    if (std::strcmp(entry.charsetName, name) == 0) return &entry;
  return nullptr;
}

const EncodingTableEntry* EncodingTableFindCodePage(uint32_t codePage) noexcept {
  // Zero marks rows without a code page; without this test it would match the first such row,
  // 0x14000100.
  if (codePage == 0) return nullptr;
  // Code page 932 appears twice: windows-932 (0x0420) comes before Shift_JIS (0x0A01) and is the
  // one returned.
  for (const EncodingTableEntry& entry : kEncodingTable)
    if (entry.codePage == codePage) return &entry;
  return nullptr;
}
