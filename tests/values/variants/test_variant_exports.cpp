// Dynamic values and the value map as compiled code reaches them: resolved
// by name on the built DLL, results read from the registers the boundary
// fixes (the whole of EAX for narrow results, EDX:EAX, ST(0)).
#include <windows.h>

#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {

using WordFn = uint32_t (*)(uint32_t);
using MakeInt32Fn = uint32_t (*)(int32_t);
using MakeInt8Fn = uint32_t (*)(int32_t);  // the byte is pushed as a full word
using MakeInt64Fn = uint32_t (*)(int64_t);
using MakeDoubleFn = uint32_t (*)(double);
using Int64Fn = uint64_t (*)(uint32_t);
using SingleFn = float (*)(uint32_t);
using DoubleFn = double (*)(uint32_t);
using CompareFn = int32_t (*)(uint32_t, uint32_t);
using ReleaseFn = void (*)(uint32_t);
using MapNewFn = void* (*)(void*);
using MapSetFn = void (*)(void*, uint32_t, uint32_t);
using MapGetFn = uint32_t (*)(void*, uint32_t);
using MapIndexFn = uint32_t (*)(void*, int32_t);
using MapFn = void (*)(void*);

using VariantExports = DllFixture;

TEST_F(VariantExports, ResultsFillTheirRegisters) {
  auto fromInt8 = Get<MakeInt8Fn>("VariantFromInt8");
  auto fromInt32 = Get<MakeInt32Fn>("VariantFromInt32");
  auto fromInt64 = Get<MakeInt64Fn>("VariantFromInt64");
  auto fromDouble = Get<MakeDoubleFn>("VariantFromDouble");
  // A uint8_t or uint16_t return type would make the compiler read just the low part of EAX, and a
  // missing sign or zero extension would go unseen.
  auto asInt8 = Get<WordFn>("VariantAsInt8Entry");
  auto asUInt8 = Get<WordFn>("VariantAsUInt8Entry");
  auto asUInt16 = Get<WordFn>("VariantAsUInt16Entry");
  auto asBoolean = Get<WordFn>("VariantAsBoolean");
  auto asInt64 = Get<Int64Fn>("VariantAsInt64Entry");
  auto asCurrency = Get<Int64Fn>("VariantAsCurrency");
  auto asSingle = Get<SingleFn>("VariantAsSingleEntry");
  auto asDouble = Get<DoubleFn>("VariantAsDoubleEntry");
  auto kindOf = Get<WordFn>("VariantKindOf");
  auto release = Get<ReleaseFn>("VariantRelease");
  ASSERT_TRUE(fromInt8 && fromInt32 && fromInt64 && fromDouble && asInt8 && asUInt8 && asUInt16 &&
              asBoolean && asInt64 && asCurrency && asSingle && asDouble && kindOf && release);

  // A word with garbage above the byte: only the low byte is the argument.
  EXPECT_EQ(fromInt8(int32_t(0x12345680)), 0x80000007u);
  // The lowest number that fits beside two tag bits: -536870912 is -2^29, times 4 gives
  // 0x80000000, and the low bits 01 make 0x80000001. The Int8 word above is laid out differently:
  // its byte 0x80 sits in the top eight bits.
  EXPECT_EQ(fromInt32(-536870912), 0x80000001u);
  uint32_t minusOne = fromInt32(-1);
  EXPECT_EQ(asInt8(minusOne), 0xFFFFFFFFu) << "sign-extended";
  EXPECT_EQ(asUInt8(minusOne), 0x000000FFu) << "zero-extended";
  EXPECT_EQ(asUInt16(minusOne), 0x0000FFFFu);
  // Both words end in the byte 0x2F (47) and differ in bit 24 alone, so the answer cannot come
  // from the word being non-zero.
  EXPECT_EQ(asBoolean(0x0100002Fu), 1u);
  EXPECT_EQ(asBoolean(47u), 0u);

  uint32_t big = fromInt64(0x123456789ABCDEF0);
  EXPECT_EQ(kindOf(big), 4u);
  EXPECT_EQ(asInt64(big), 0x123456789ABCDEF0u) << "EDX:EAX";
  release(big);

  uint32_t third = fromDouble(1.0 / 3.0);
  EXPECT_EQ(asDouble(third), 1.0 / 3.0) << "ST(0)";
  EXPECT_EQ(asSingle(third), 1.0f / 3.0f) << "rounded to single precision";
  // A currency counts ten-thousandths: 1/3 times 10000 is 3333.33, which becomes 3333.
  EXPECT_EQ(asCurrency(third), 3333);
  release(third);
}

TEST_F(VariantExports, CompareAndValueMapByName) {
  auto fromInt32 = Get<MakeInt32Fn>("VariantFromInt32");
  auto fromUInt32 = Get<MakeInt32Fn>("VariantFromUInt32");
  auto compare = Get<CompareFn>("VariantCompare");
  auto release = Get<ReleaseFn>("VariantRelease");
  auto newObject = Get<MapNewFn>("NewObject");
  auto construct = Get<MapFn>("ValueMapConstruct");
  auto set = Get<MapSetFn>("ValueMapSet");
  auto get = Get<MapGetFn>("ValueMapGet");
  auto keyAt = Get<MapIndexFn>("ValueMapKeyAt");
  auto clear = Get<MapFn>("ValueMapClearAlt");
  auto destruct = Get<MapFn>("ValueMapDestructAlt");
  auto objectRelease = Get<MapFn>("ObjectRelease");
  ASSERT_TRUE(fromInt32 && fromUInt32 && compare && release && newObject && construct && set &&
              get && keyAt && clear && destruct && objectRelease);

  // 3000000000 is past INT32_MAX, so the cast passes the same 32 bits as -1294967296. A comparison
  // that took them as signed would put the value below 0.
  uint32_t large = fromUInt32(int32_t(3000000000u));
  EXPECT_EQ(compare(large, fromInt32(0)), 1) << "UInt32 3e9 sorts above Int32 0";
  release(large);

  // An application's dictionary class: the map fields after the header, its
  // clean-up calling ValueMapDestruct.
  RuntimeClass mapClass = {nullptr, nullptr, "AppDictionary", 56, 0, nullptr, {0, 0, 0, 0, 0}, 0,
                           nullptr, 0, nullptr, 0, nullptr, {0, 0}, 0};
  // The order from here on matters: construct sets up the fields before the first set, and clear
  // and destruct run while the object still exists. mapClass is a local, so the object is released
  // before the test returns.
  void* map = newObject(&mapClass);
  ASSERT_NE(map, nullptr);
  construct(map);
  set(map, fromInt32(1), fromInt32(10));
  set(map, fromInt32(2), fromInt32(20));
  // Small Int32 values carry their number in the word, so equal numbers are equal words: 20 is 20
  // * 4 + 1 = 81.
  EXPECT_EQ(get(map, fromInt32(2)), fromInt32(20));
  // Positions count from zero: 1 names the second key.
  EXPECT_EQ(keyAt(map, 1), fromInt32(2));
  clear(map);
  destruct(map);
  objectRelease(map);
}

}  // namespace
