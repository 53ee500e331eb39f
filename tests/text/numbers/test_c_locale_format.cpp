// printf-style formatting in the C locale: floating conversions rounded
// correctly, whatever the run time's own formatter does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <limits>
#include <string>

#include "text/numbers/c_locale_format.h"

namespace {

// Sends variadic arguments through the C-locale formatter by way of a helper that packs them into
// a va_list, returns the text and reports success through a pointer. One test runs a table of
// single floating conversions and then checks the length and edges of very long results. The other
// mixes conversions in one format, where a wrongly sized fetch would spoil the arguments after it,
// and shows what text is left when a format is refused.
std::string Format(bool* ok, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text;
  *ok = CLocaleFormatV(&text, format, arguments);
  va_end(arguments);
  return text;
}

TEST(CLocaleFormat, FloatingConversionsTable) {
  struct Row {
    const char* format;
    double value;
    const char* text;
    const char* why;
  } rows[] = {
      {"%.2f", 0.125, "0.12", "an exact tie rounds to even (the run time gives 0.13)"},
      {"%.0f", 2.5, "2", "tie to even at the integer"},
      {"%.0f", 3.5, "4", "and up when even is above"},
      {"%.1f", 0.25, "0.2", "tie in the first fraction digit"},
      {"%e", 1e-07, "1.000000e-07", "two exponent digits (the run time writes three)"},
      {"%E", 123456789.0, "1.234568E+08", "upper case"},
      {"%.3e", 0.0, "0.000e+00", "zero"},
      {"%g", 1e+23, "1e+23", "general: exponent form"},
      {"%g", 0.0001, "0.0001", "general: fixed down to 1e-4"},
      {"%g", 1e-05, "1e-05", "and the exponent form below"},
      {"%G", 1e-10, "1E-10", "upper-case general"},
      {"%#g", 1.0, "1.00000", "the alternate form keeps the zeros"},
      {"%#.0f", 3.0, "3.", "and the point"},
      {"%.17g", 2.426149163260282e+24, "2.4261491632602817e+24", "seventeen digits of a hard value"},
      {"%.25e", 0.1, "1.0000000000000000555111512e-01", "digits past the seventeenth are exact"},
      {"%10.3f|", -1.5, "    -1.500|", "width"},
      {"%-10.2e|", 1234.5, "1.23e+03  |", "left-justified"},
      {"%+g", 2.0, "+2", "plus sign"},
      {"% g", 2.0, " 2", "space for the sign"},
      {"%08.3f", -1.5, "-001.500", "zero padding goes after the sign"},
      {"%.3g", -0.0, "-0", "negative zero keeps its sign"},
      {"%.0e", 5e-324, "5e-324", "the smallest subnormal"},
      {"%5.1f|", std::numeric_limits<double>::infinity(), "  inf|", "infinity, padded with spaces"},
      {"%05E", -std::numeric_limits<double>::infinity(), " -INF", "never zero-padded"},
  };
  for (const Row& r : rows) {
    bool ok = false;
    EXPECT_EQ(Format(&ok, r.format, r.value), r.text) << r.format << ": " << r.why;
    EXPECT_TRUE(ok) << r.why;
  }
  bool ok = false;
  const std::string big = Format(&ok, "%f", 1e300);
  EXPECT_EQ(big.substr(0, 20), "10000000000000000525") << "the exact digits of 1e300";
  // 1e300 has 301 integer digits, and %f adds the point and six fraction digits, which are the 7.
  EXPECT_EQ(big.size(), 301u + 7u);
  const std::string tiny = Format(&ok, "%.1200e", 5e-324);
  EXPECT_EQ(tiny.substr(0, 12), "4.9406564584") << "the exact digits of the smallest subnormal";
  // One leading digit, the point, 1200 fraction digits and the five characters of e-324.
  EXPECT_EQ(tiny.size(), 1u + 1u + 1200u + 5u) << "and zeros after them, up to the precision";
  EXPECT_EQ(tiny.substr(tiny.size() - 8), "000e-324");
  // One integer digit, the point and 1150 fraction digits make 1152 characters.
  EXPECT_EQ(Format(&ok, "%.1150f", 0.5).size(), 1152u) << "zeros past the exact digits";
}

TEST(CLocaleFormat, OtherConversionsAndArgumentsKeepTheirPlaces) {
  bool ok = false;
  // The first star takes 5 as the width for 42; the next two take 8 and 2 for 0.125. The 64-bit
  // values for %lld and %I64d sit between narrower ones, so taking the wrong size for either would
  // garble what follows.
  EXPECT_EQ(Format(&ok, "%*d|%-*.*f|%s|%lld|%c|%x|%%|%I64d|%hd", 5, 42, 8, 2, 0.125, "ab",
                   1LL << 40, 'z', 255, -3LL, 7),
            "   42|0.12    |ab|1099511627776|z|ff|%|-3|7");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Format(&ok, "%-*d|%.*f", -4, 1, -1, 0.5), "1   |0.500000")
      << "a negative width justifies left, a negative precision is none";
  EXPECT_TRUE(ok);
  // The text before the bad conversion is kept, and the b after it is not written.
  EXPECT_EQ(Format(&ok, "a%kb", 1), "a") << "an unknown conversion stops the text";
  EXPECT_FALSE(ok);
  EXPECT_EQ(Format(&ok, "x%5"), "x") << "a format ending inside a conversion";
  EXPECT_FALSE(ok);
}

}  // namespace
