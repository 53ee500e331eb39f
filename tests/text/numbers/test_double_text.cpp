// Double and Single text in the C locale, and the C-locale reading.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "text/numbers/double_text.h"

namespace {

// Tests the C-locale conversions between floating values and text in both directions. Writing
// comes in a shortest form that must read back to the same value and in forms with a chosen
// precision; reading reports both the value and how many characters it used. Further tables aim at
// correct rounding, at mantissas of over 100,000 digits and at a process locale with a decimal
// comma. Several checks chain writer and reader, so a fault in either one shows there.
TEST(DoubleText, ShortestTextReadsBackExactly) {
  const double values[] = {0.1, 1.0 / 3.0, 1e21, 123456789012345678.0, 5e-324, 1.7976931348623157e308,
                           -2.5, 100.0};
  for (double v : values) {
    std::string text = DoubleToShortestText(v);
    EXPECT_EQ(CLocaleParseDouble(text.c_str()), v) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
  EXPECT_EQ(DoubleToShortestText(0.1), "0.1");
  EXPECT_EQ(DoubleToShortestText(1e21), "1e+21");
  EXPECT_EQ(DoubleToShortestText(-0.0), "-0");
  EXPECT_EQ(SingleToShortestText(0.1f), "0.1") << "shortest for the float, not the double";
  EXPECT_EQ(DoubleToShortestText(std::numeric_limits<double>::infinity()), "inf");
  // The sign of a NaN is not written, though zero and infinity keep theirs.
  EXPECT_EQ(DoubleToShortestText(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(DoubleText, PrecisionFormsTable) {
  struct Row {
    double v;
    int p;
    const char* text;
    const char* why;
  } rows[] = {
      {123.456, 7, "123.456", "fraction zeros trimmed"},
      {100.0, 7, "100", "the point goes with them"},
      {0.0, 7, "0", "zero"},
      {-0.0, 7, "0", "negative zero"},
      {-0.00012, 7, "-0.00012", "small but above the lower bound"},
      {0.00001234, 7, "1.234000e-5", "below the lower bound"},
      {1e15, 7, "1.000000e+15", "at the upper bound"},
      {999999999999999.0, 7, "999999999999999", "below it: fixed, no fraction"},
      {2.0 / 3.0, 3, "0.667", "rounded"},
      {0.99999999, 7, "1", "rounding carries into the integer"},
      {-1e-300, 20, "-1.0000000000000000251e-300", "20 significant digits of the exact value"},
      {std::numeric_limits<double>::infinity(), 7, "inf", "infinity"},
      {std::numeric_limits<double>::quiet_NaN(), 7, "nan", "NaN takes the fixed form"},
  };
  // Fixed form trims its trailing zeros, but exponent form keeps all its digits: 0.00001234 at
  // precision 7 becomes 1.234000e-5, with seven significant digits.
  for (const Row& r : rows) EXPECT_EQ(DoubleToTextWithPrecision(r.v, r.p), r.text) << r.why;
  // Two fraction digits round -0.001 to zero, and the sign goes once no nonzero digit is left.
  EXPECT_EQ(DoubleToFixedOrExponentText(-0.001, true, 2), "0.00") << "no minus on zeros";
  // In exponent form the last argument counts significant digits, so 3 gives 1.23; the exponent is
  // not padded to two digits as the shortest form does in 1e-05.
  EXPECT_EQ(DoubleToFixedOrExponentText(12345, false, 3), "1.23e+4");
  EXPECT_EQ(DoubleToFixedOrExponentText(5, false, 1), "5e+0");
}

TEST(DoubleText, ReadingTable) {
  struct Row {
    const char* text;
    double value;
    // Counts from the start of the text, leading spaces included: two spaces and the seven
    // characters of -12.5e2 make 9. Zero means no number was found.
    size_t consumed;
    const char* why;
  } rows[] = {
      {"0.5", 0.5, 3, "full stop"},
      {"  -12.5e2xyz", -1250.0, 9, "spaces, sign, exponent; the rest is not read"},
      {"+.5", 0.5, 3, "no integer digits"},
      {"5.", 5.0, 2, "no fraction digits"},
      {"1e", 1.0, 1, "an exponent letter without digits is not read"},
      {"0,5", 0.0, 1, "a comma is not a decimal point"},
      {"abc", 0.0, 0, "no number"},
      {"", 0.0, 0, "empty"},
      {"-", 0.0, 0, "a sign alone"},
      {".", 0.0, 0, "a point alone"},
      {"1e400", std::numeric_limits<double>::infinity(), 5, "overflow gives infinity"},
      {"-1e400", -std::numeric_limits<double>::infinity(), 6, "negative overflow"},
      {"1e-400", 0.0, 6, "underflow gives zero"},
      {"0.000000000000000000000000001e-300", 0.0, 34, "underflow after leading zeros"},
      {"INF", std::numeric_limits<double>::infinity(), 3, "infinity in capitals"},
      {"-Infinity", -std::numeric_limits<double>::infinity(), 9, "the long word"},
      {"4.9406564584124654e-324", 5e-324, 23, "the smallest subnormal"},
  };
  for (const Row& r : rows) {
    // No row expects -99, so the reader must store a value even when it uses no characters.
    double value = -99;
    EXPECT_EQ(CLocaleReadDouble(r.text, &value), r.consumed) << r.why;
    EXPECT_EQ(value, r.value) << r.why;
    EXPECT_EQ(CLocaleParseDouble(r.text), r.value) << r.why;
  }
  double nan = 0;
  EXPECT_EQ(CLocaleReadDouble("nan", &nan), 3u);
  // NaN is unequal to itself, so it can't be a row in the table, which compares with equality.
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(CLocaleParseDouble(nullptr), 0.0);
}

// Copies the bytes because reading a double through an integer pointer would break the aliasing
// rules; the tables can then state the last bit exactly.
uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Texts whose nearest double a reader on the x87 at 64-bit precision misses
// by one unit in the last place: the exact product rounds once to 64 bits and
// again to 53. Each must also survive the shortest-text round trip.
TEST(DoubleText, ReadingRoundsOnceTable) {
  struct Row {
    const char* text;
    // 9007199254740993 is 2^53 + 1, midway between 2^53 and 2^53 + 2; the tie goes to the even
    // significand, 2^53, whose bits are 0x4340000000000000.
    uint64_t bits;
    const char* why;
  } rows[] = {
      {"2.426149163260282e+24", 0x45000E0E7A390065, "x87 reading gives ...66"},
      {"-7.664124664181988e+34", 0xC72D856910000439, "x87 reading gives ...38"},
      {"2.076483949646614e+25", 0x45312D2034653131, "x87 reading gives ...32"},
      {"-2.316746156485183e+30", 0xC63D3DCF813DEF13, "x87 reading gives ...14"},
      {"9007199254740993", 0x4340000000000000, "halfway between two doubles: to even"},
      {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF, "largest subnormal"},
  };
  for (const Row& r : rows) {
    double value = 0;
    EXPECT_EQ(CLocaleReadDouble(r.text, &value), std::strlen(r.text)) << r.why;
    EXPECT_EQ(BitsOf(value), r.bits) << r.text << ": " << r.why;
    EXPECT_EQ(BitsOf(CLocaleParseDouble(DoubleToShortestText(value).c_str())), r.bits)
        << "shortest text of " << r.text << " reads back";
  }
}

// Past 100,000 mantissa digits the exponent still decides the direction.
TEST(DoubleText, VeryLongMantissasKeepOverflowAndUnderflowApart) {
  // One digit beyond 100,000, so mantissa length and exponent both have to enter the scale;
  // dropping either one would turn the two exact rows into zero or infinity.
  const std::string zeros(100001, '0');
  struct Row {
    std::string text;
    double value;
    const char* why;
  } rows[] = {
      {"1" + zeros + "e-1000000", 0.0, "10^100001 * 10^-1000000 underflows"},
      {"0." + zeros + "1e1000000", std::numeric_limits<double>::infinity(),
       "10^-100002 * 10^1000000 overflows"},
      {"1" + zeros + "e-100001", 1.0, "the exponent cancels the digits exactly"},
      {"-0." + zeros + "1e100002", -1.0, "and from the other side, with a sign"},
  };
  for (const Row& r : rows) {
    double value = -99;
    // The reader has to consume the whole text, even when the result is already certain to
    // overflow or underflow.
    EXPECT_EQ(CLocaleReadDouble(r.text.c_str(), &value), r.text.size()) << r.why;
    EXPECT_EQ(value, r.value) << r.why;
  }
}

// The process locale of the C run-time does not change the text.
TEST(DoubleText, IndependentOfTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string it returned.
  std::string saved = previous ? previous : "C";
  // Tries two spellings of the locale name. A failed setlocale changes nothing, so the skip needs
  // no restoring.
  if (!std::setlocale(LC_NUMERIC, "German_Germany.1252") && !std::setlocale(LC_NUMERIC, "de-DE")) {
    GTEST_SKIP() << "no locale with a decimal comma";
  }
  char probe[16];
  // snprintf follows the process locale, so the probe shows in a failure message which separator
  // was active.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_EQ(DoubleToTextWithPrecision(0.5, 7), "0.5") << "process locale writes " << probe;
  EXPECT_EQ(CLocaleParseDouble("0.5"), 0.5);
  // The locale is shared by the whole process, so tests that run later would inherit the comma.
  // The checks above are EXPECTs, which carry on after a failure and so reach this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
