// The cipher: its constants against pi computed here, the published test
// vectors, the buffer modes over memory blocks, and the byte search.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "values/data/blowfish_cipher.h"

namespace {

// The first `words` 32-bit words of the fractional part of pi, from
// pi = 16 atan(1/5) - 4 atan(1/239) in fixed point (two guard words).
std::vector<uint32_t> PiFractionWords(size_t words) {
  // Divisions round down and the small errors add up in the lowest words. Two extra words at the
  // end take them and are dropped from the result.
  const size_t n = words + 3;  // word 0 holds the integer part
  using Big = std::vector<uint32_t>;  // most significant word first
  auto divide = [&](Big& a, uint32_t d) {
    // Long division from the top word down. The remainder stays below d, so remainder and next
    // word fit in 64 bits and each quotient fits in 32.
    uint64_t rem = 0;
    for (uint32_t& w : a) {
      const uint64_t cur = rem << 32 | w;
      w = uint32_t(cur / d);
      rem = cur % d;
    }
  };
  auto addTo = [&](Big& a, const Big& b, bool subtract) {
    int64_t carry = 0;
    // Works from the least significant word up. A negative result stores its low 32 bits and
    // borrows 1 from the next word: 0 - 1 leaves 0xFFFFFFFF and a carry of -1.
    for (size_t i = n; i-- > 0;) {
      int64_t v = int64_t(a[i]) + (subtract ? -int64_t(b[i]) : int64_t(b[i])) + carry;
      carry = v < 0 ? -1 : (v >> 32);
      a[i] = uint32_t(v);
    }
  };
  auto isZero = [&](const Big& a) { return std::all_of(a.begin(), a.end(), [](uint32_t w) { return !w; }); };
  // Sums factor * atan(1/x) as factor/x - factor/(3x^3) + factor/(5x^5) and so on. For x = 5 and
  // factor 16 the first term is 3.2 and the second, 0.128 / 3, is subtracted. The loop ends once
  // the power has shrunk to zero in this precision.
  auto arctanInverse = [&](uint32_t x, uint32_t factor) {
    Big sum(n, 0), power(n, 0), term(n, 0);
    power[0] = factor;
    divide(power, x);
    for (uint32_t k = 0; !isZero(power); ++k) {
      term = power;
      divide(term, 2 * k + 1);
      addTo(sum, term, k % 2 == 1);
      // Two divisions by x move the power on to the next odd exponent.
      divide(power, x);
      divide(power, x);
    }
    return sum;
  };
  Big pi = arctanInverse(5, 16);
  addTo(pi, arctanInverse(239, 4), true);
  // The integer part must be 3 before the words after it are used as the fraction.
  EXPECT_EQ(pi[0], 3u);
  return std::vector<uint32_t>(pi.begin() + 1, pi.begin() + 1 + long(words));
}

TEST(BlowfishConstants, AreTheDigitsOfPi) {
  // 18 words for P and 4 * 256 for S, taken as one run of digits. Box b starts at 18 + 256 * b, so
  // the last entry read is 18 + 768 + 255 = 1041.
  const std::vector<uint32_t> pi = PiFractionWords(18 + 1024);
  for (int i = 0; i < 18; ++i) ASSERT_EQ(kBlowfishInitialP[i], pi[size_t(i)]) << "P " << i;
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(kBlowfishInitialS[b][i], pi[size_t(18 + 256 * b + i)]) << "S" << b << " " << i;
}

uint64_t Hex64(const char* hex) { return std::stoull(hex, nullptr, 16); }

// Gives each test its own cipher object, created after the base SetUp and released before the base
// TearDown, so it doesn't outlive the base fixture's span. Key replaces the cipher's schedule, and
// a test may call it repeatedly on the same object.
class BlowfishTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    cipher = NewObject(&BlowfishCipherClass);
  }
  void TearDown() override {
    ObjectRelease(cipher);
    LeakCheckedTest::TearDown();
  }
  void Key(const std::string& bytes) {
    // The length is passed explicitly, so zero bytes inside a key are kept.
    StringRecord* key = StringMake(bytes.data(), uint32_t(bytes.size()), Encoding::Unknown);
    BlowfishKeySchedule(cipher, &key);
    StringRelease(key);
  }
  static std::string KeyBytes(const char* hex) {
    std::string out;
    // Reads two digits per byte; a single digit left at the end is ignored.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out += char(std::stoi(std::string(hex + i, 2), nullptr, 16));
    return out;
  }
  RuntimeObject* cipher = nullptr;
};

TEST_F(BlowfishTest, PublishedVectors) {
  struct Row {
    const char* key;
    const char* plain;
    const char* cipher;
  } rows[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      // Zero bytes inside the key count: a key cut at its first zero byte
      // would be a different (and shorter) key.
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
  };
  for (const Row& r : rows) {
    Key(KeyBytes(r.key));
    const uint64_t plain = Hex64(r.plain);
    // The upper 32 bits are the left half and the lower 32 the right half; both are enciphered in
    // place, then deciphered from the same variables.
    uint32_t l = uint32_t(plain >> 32), rr = uint32_t(plain);
    BlowfishEncryptBlock(cipher, &l, &rr);
    EXPECT_EQ((uint64_t(l) << 32 | rr), Hex64(r.cipher)) << r.key;
    BlowfishDecryptBlock(BlowfishStateOf(cipher), &l, &rr);
    EXPECT_EQ((uint64_t(l) << 32 | rr), plain) << r.key;
  }
  // The empty string acts as the all-zero key.
  Key("");
  uint32_t l = 0, rr = 0;
  BlowfishEncryptBlock(cipher, &l, &rr);
  EXPECT_EQ((uint64_t(l) << 32 | rr), 0x4EF997456198DD78ull);
}

TEST_F(BlowfishTest, NullKeyIsAFailedCheckAndKeepsTheState) {
  // A real key comes first, so the state compared below differs from that of a new cipher and a
  // reset would be noticed.
  Key("secret");
  BlowfishState before;
  std::memcpy(&before, BlowfishStateOf(cipher), sizeof before);
  ExpectChecks(1);
  BlowfishKeySchedule(cipher, nullptr);
  EXPECT_EQ(std::memcmp(&before, BlowfishStateOf(cipher), sizeof before), 0);
}

// Memory blocks arrive through the getter the owning layer installs; this
// one serves a fake block object from a byte vector.
struct FakeBlock {
  RuntimeObject* object;
  std::vector<uint8_t> bytes;
  bool little;
};
// The accessor is a plain function without a context argument, so the current block is passed to
// it through this global.
FakeBlock* g_block = nullptr;
bool FakeAccess(RuntimeObject* object, MemoryBlockBytes* out) {
  // Reports failure for an object other than the one being served. Otherwise the result points
  // into the vector itself, so the cipher's writes show up in block.bytes.
  if (!g_block || object != g_block->object) return false;
  *out = {g_block->bytes.empty() ? nullptr : g_block->bytes.data(), uint32_t(g_block->bytes.size()),
          g_block->little};
  return true;
}

TEST_F(BlowfishTest, BuffersRoundTripInTheBlocksByteOrder) {
  BlowfishMemoryBlockAccessSet(&FakeAccess);
  RuntimeObject* object = NewObject(&BlowfishCipherClass);  // any object stands for the block
  Key(KeyBytes("0123456789ABCDEF"));
  // Sixteen equal bytes make two equal 8-byte blocks, so the second must encipher to the same
  // bytes as the first.
  const std::vector<uint8_t> plain = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                      0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  FakeBlock block{object, plain, false};
  g_block = &block;
  BlowfishEncryptBuffer(cipher, object);
  const std::vector<uint8_t> vector = {0x61, 0xF9, 0xC3, 0x80, 0x22, 0x81, 0xB0, 0x96};
  EXPECT_TRUE(std::equal(vector.begin(), vector.end(), block.bytes.begin()))
      << "big-endian blocks give the published cipher text";
  EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.begin() + 8, block.bytes.begin() + 8))
      << "identical blocks encipher identically";
  BlowfishDecryptBuffer(cipher, object);
  EXPECT_EQ(block.bytes, plain);

  block.little = true;
  // These plain bytes read as the same numbers in either byte order, so the difference shows in
  // how the result is stored: the half 0x61F9C380 is written as 80 C3 F9 61.
  BlowfishEncryptBuffer(cipher, object);
  EXPECT_FALSE(std::equal(vector.begin(), vector.end(), block.bytes.begin()))
      << "little-endian halves are other numbers";
  BlowfishDecryptBuffer(cipher, object);
  EXPECT_EQ(block.bytes, plain);

  {
    RaiseCapture raises;
    // Twelve bytes are one whole block and a half. The call must raise before it enciphers the
    // first eight.
    block.bytes.assign(12, 0xAB);
    BlowfishEncryptBuffer(cipher, object);
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
    EXPECT_EQ(block.bytes, std::vector<uint8_t>(12, 0xAB)) << "unchanged";
    block.bytes.clear();
    BlowfishEncryptBuffer(cipher, object);
    BlowfishEncryptBuffer(cipher, nullptr);
    EXPECT_EQ(raises.count(), 1u) << "empty and null blocks are left alone";
  }
  // The block is a local variable, so the global must not keep its address, and the accessor is
  // removed for the tests that follow.
  g_block = nullptr;
  BlowfishMemoryBlockAccessSet(nullptr);
  ObjectRelease(object);
}

TEST(HorspoolSearch, AgreesWithTheStandardSearch) {
  // Returns the position of the first match, or the text length if there is none.
  auto search = [](const std::string& p, const std::string& t) {
    return HorspoolSearch(reinterpret_cast<const uint8_t*>(p.data()), int32_t(p.size()),
                          reinterpret_cast<const uint8_t*>(t.data()), int32_t(t.size()));
  };
  struct Row {
    std::string pattern, text;
    int32_t expected;
    const char* why;
  } rows[] = {
      {"abc", "xxabcxxabc", 2, "the first of two occurrences"},
      {"abd", "xxabcxxabc", 10, "none: the text length"},
      {"", "abc", 0, "an empty pattern"},
      {"abcd", "abc", 3, "a pattern longer than the text"},
      {"a", "", 0, "an empty text"},
      {"aa", "baaa", 1, "overlapping candidates"},
      {std::string("\0\xff", 2), std::string("x\0\xff", 3), 1, "zero and high bytes"},
  };
  for (const Row& r : rows) EXPECT_EQ(search(r.pattern, r.text), r.expected) << r.why;

  std::mt19937 rng(42);
  for (int round = 0; round < 3000; ++round) {
    // Two to four letters and patterns of one to six make partial and repeated matches frequent,
    // which is where a wrong skip distance would show. Empty patterns are left to the table above.
    const int alphabet = 2 + int(rng() % 3);
    std::string text(rng() % 64, 'a'), pattern(1 + rng() % 6, 'a');
    for (char& c : text) c = char('a' + int(rng() % unsigned(alphabet)));
    for (char& c : pattern) c = char('a' + int(rng() % unsigned(alphabet)));
    // std::search returns the end iterator when nothing matches, and its offset is the text
    // length, so both functions report a miss with the same number.
    const auto it = std::search(text.begin(), text.end(), pattern.begin(), pattern.end());
    ASSERT_EQ(search(pattern, text), int32_t(it - text.begin())) << pattern << " in " << text;
  }
}

}  // namespace
