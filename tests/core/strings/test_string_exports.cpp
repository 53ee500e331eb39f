// The string entry points as compiled code reaches them: resolved by name on
// the built DLL and called with the holder convention (out holder first and
// returned, holders by address, "by value" records handed over).
#include <windows.h>

#include <cstring>

#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {

using Holder = StringRecord*;
using FromCStringFn = Holder* (*)(Holder*, const char*, uint32_t);
using ConcatFn = Holder* (*)(Holder*, Holder*, Holder*);
using TrimFn = Holder* (*)(Holder*, StringRecord*);
using MidFn = Holder* (*)(Holder*, Holder*, int32_t, int32_t);
using CompareFn = int32_t (*)(Holder*, Holder*);
using PredicateFn = uint32_t (*)(Holder*);
using ReleaseFn = void (*)(StringRecord*);
using IntegerFn = Holder* (*)(Holder*, int32_t);
using Int64Fn = Holder* (*)(Holder*, int64_t);
using ReaderFn = int32_t (*)(const char*, int32_t, uint8_t*);

class StringExports : public DllFixture {
 protected:
  // Copies exactly length bytes, so text with embedded zero bytes would survive. A null record
  // reads as empty text, so this helper alone cannot tell null from a record of length 0.
  std::string Text(StringRecord* r) {
    return r ? std::string(reinterpret_cast<const char*>(StringBytes(r)), r->length) : "";
  }
};

TEST_F(StringExports, HolderConventionThroughTheDll) {
  auto fromC = Get<FromCStringFn>("StringFromCString");
  auto concat = Get<ConcatFn>("StringConcat");
  auto trim = Get<TrimFn>("StringTrim");
  auto mid = Get<MidFn>("StringMidBytes");
  auto compare = Get<CompareFn>("StringCompare");
  auto isASCII = Get<PredicateFn>("StringIsASCII");
  auto release = Get<ReleaseFn>("StringRelease");
  // A missing export would leave a null function pointer, so the test must stop here before the
  // first call goes through one.
  ASSERT_TRUE(fromC && concat && trim && mid && compare && isASCII && release);

  Holder a = nullptr, b = nullptr, out = nullptr;
  EXPECT_EQ(fromC(&a, "  Hello", Encoding::ASCII), &a) << "returns the out holder";
  fromC(&b, ", World  ", Encoding::ASCII);
  EXPECT_EQ(concat(&out, &a, &b), &out);
  EXPECT_EQ(Text(out), "  Hello, World  ");
  EXPECT_EQ(a->count, 1) << "operands are borrowed";

  Holder trimmed = nullptr;
  // After trim has consumed the reference, out must not be released again. That is why it is set
  // to null and is absent from the release list at the end.
  StringRecord* given = out;  // by value: the callee owns this reference now
  out = nullptr;
  EXPECT_EQ(trim(&trimmed, given), &trimmed);
  EXPECT_EQ(Text(trimmed), "Hello, World");
  EXPECT_EQ(trimmed->count, 1);

  Holder slice = nullptr;
  // The start is a byte offset from 0 here: in "Hello, World" the W sits at offset 7, and five
  // bytes from there give "World". The factory's BytesMid counts from 1 instead.
  mid(&slice, &trimmed, 7, 5);
  EXPECT_EQ(Text(slice), "World");

  Holder upper = nullptr;
  fromC(&upper, "WORLD", Encoding::ASCII);
  EXPECT_EQ(compare(&slice, &upper), 0);
  EXPECT_EQ(isASCII(&slice), 1u) << "a full-word boolean";

  for (Holder h : {a, b, trimmed, slice, upper}) release(h);
}

TEST_F(StringExports, NumberTextThroughTheDll) {
  auto toText = Get<IntegerFn>("IntegerToString");
  auto toText64 = Get<Int64Fn>("Int64ToString");
  auto hex = Get<ReaderFn>("HexTextToInt32");
  auto release = Get<ReleaseFn>("StringRelease");
  ASSERT_TRUE(toText && toText64 && hex && release);
  Holder s = nullptr, t = nullptr;
  toText(&s, -42);
  EXPECT_EQ(Text(s), "-42");
  // The value lies outside the 32-bit range. If only the low word arrived, the text would be
  // "-705032704".
  toText64(&t, -5000000000LL);
  EXPECT_EQ(Text(t), "-5000000000") << "an int64 argument is two stack words";
  // Preset to a value other than 0, so the check below proves that the reader wrote the flag on
  // success.
  uint8_t error = 9;
  EXPECT_EQ(hex("ff", 2, &error), 255);
  EXPECT_EQ(error, 0);
  release(s);
  release(t);
}

}  // namespace
