// The byte hash and the text hash: the hash must agree with text equality.
#include <cstring>

#include "tests/support/harness.h"
#include "tests/text/text_test_util.h"
#include "text/compare/text_compare.h"
#include "text/hash/text_hash.h"

// Compares the seeded byte hash with fixed vectors, then checks that texts which TextEquals calls
// equal get the same TextHash value. Text hashes depend on TextHashSeed(), so the tests compare
// them with each other or with a byte hash under that seed, not with literals. TextHash takes the
// address of a record pointer, so each test keeps the raw pointer in a local.
class TextHashTest : public LeakCheckedTest {};

struct MurmurCase {
  const char* bytes;
  uint32_t seed, expected;
};

TEST_F(TextHashTest, MurmurHash3Vectors) {
  // Published x86 32-bit vectors.
  const MurmurCase cases[] = {
      {"", 0, 0u},
      {"", 1, 0x514E28B7u},
      {"test", 0, 0xBA6BD213u},
      {"Hello, world!", 1234, 0xFAF6CDB3u},
      {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CDu},
      {"abc", 0, 0xB3DD93FAu},
  };
  for (const MurmurCase& c : cases) {
    // The length excludes the terminator, so "" hashes zero bytes: seed 0 gives 0, while seed 1
    // must still change the result.
    EXPECT_EQ(MurmurHash3Seeded(c.bytes, int32_t(std::strlen(c.bytes)), c.seed), c.expected)
        << c.bytes;
  }
  // Blocks are read whole from any alignment.
  char shifted[8] = {'x', 't', 'e', 's', 't'};
  // The four bytes from index 1 spell "test", so the result must match the "test" row with seed 0.
  EXPECT_EQ(MurmurHash3Seeded(shifted + 1, 4, 0), 0xBA6BD213u);
  uint32_t viaSeed = 0;
  MurmurHash3("test", 4, &viaSeed);
  EXPECT_EQ(viaSeed, MurmurHash3Seeded("test", 4, TextHashSeed())) << "the process seed";
}

TEST_F(TextHashTest, EqualTextsHashAlike) {
  // Every pair the default comparison calls equal must hash alike, or a
  // text-keyed table would hold one key twice.
  const std::u16string texts[] = {
      u"Hello",   u"hELLO",  u"\u00E9",        u"e\u0301",     u"\u00C9",  u"stra\u00DFe",
      u"STRASSE", u"\u03C2", u"\u03C3",        u"\u03A3",      u"k",       u"\u212A",
      u"K",       u"\uFB03", u"ffi",           u"\u1E9E",      u"ss",      u"\U00010428",
      u"\U00010400", u"",    u"Hellp",         u"\u00E8",
  };
  for (const std::u16string& a : texts) {
    for (const std::u16string& b : texts) {
      TextHolder ta = MakeText(a), tb = MakeText(b);
      TextRecord* ra = ta.get();
      TextRecord* rb = tb.get();
      // The check runs one way only: unequal texts may share a hash, so those pairs are skipped.
      if (TextEquals(ra, rb)) {
        EXPECT_EQ(TextHash(&ra), TextHash(&rb)) << Utf8Of(ra) << " = " << Utf8Of(rb);
      }
    }
  }
}

struct HashPair {
  std::u16string a, b;
  bool alike;
  const char* why;
};

TEST_F(TextHashTest, WhatHashesAlike) {
  // The row that adds a NUL passes a length of 3, because building from the literal alone would
  // stop at the NUL and leave "ab" on both sides.
  const HashPair pairs[] = {
      {u"Hello", u"hELLO", true, "letter case"},
      {u"\u00E9t\u00E9", u"e\u0301te\u0301", true, "composed and decomposed"},
      {u"\u00C9", u"e\u0301", true, "case and composition together"},
      {u"\u00DF", u"SS", true, "full case folding"},
      {u"\u212A", u"k", true, "Kelvin sign and k"},
      {u"abc", u"abd", false, "the last unit counts"},
      {u"ab", std::u16string(u"ab\0", 3), false, "an added unit counts"},
      {u"\u00E9", u"e", false, "accents count"},
  };
  for (const HashPair& p : pairs) {
    TextHolder a = MakeText(p.a), b = MakeText(p.b);
    TextRecord* ra = a.get();
    TextRecord* rb = b.get();
    EXPECT_EQ(TextHash(&ra) == TextHash(&rb), p.alike) << p.why;
  }
  TextRecord* empty = nullptr;
  // A null record is the empty text and hashes as zero bytes under the process seed; a null
  // argument must give the same value.
  EXPECT_EQ(TextHash(&empty), MurmurHash3Seeded(nullptr, 0, TextHashSeed()));
  EXPECT_EQ(TextHash(nullptr), TextHash(&empty));
}
