// Texts to and from strings, code points and the bytes of character sets.
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/exceptions/exception_classes.h"
#include "core/strings/string_core.h"
#include "values/variants/variant_blocks.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "text/encodings/charset_converter.h"
#include "tests/text/icu_locale_pin.h"
#include "text/encodings/text_encoding_names.h"
#include "text/encodings/text_encoding_object.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_length.h"
#include "tests/text/text_test_util.h"

namespace {

// The message of an exception, whichever form the raiser gave it.
std::string MessageOf(RuntimeObject* exception) {
  // The text form is tried first and the byte string only if there is none. An exception with
  // neither gives an empty string, which callers can test for.
  if (TextRecord* text = ExceptionTextMessage(exception)) return Utf8Of(text);
  if (StringRecord* string = ExceptionMessage(exception))
    return std::string(reinterpret_cast<const char*>(StringBytes(string)), StringByteLength(string));
  return "";
}

}  // namespace

class TextConversionTest : public LeakCheckedTest {
 protected:
  // The converter cache holds a reference to each object it has handed out. It is cleared before
  // the base class tears down so that these references are gone by then, and so that the next test
  // starts with an empty cache.
  void TearDown() override {
    TextConverterCacheClear();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(TextConversionTest, EncodingNameTable) {
  struct {
    // Ids above 0xFFFF are variants of 0x0100: that id alone is UTF-16LE, while 0x08000100 is
    // UTF-8.
    uint32_t id;
    const char* name;
  } const rows[] = {
      {0x08000100, "UTF-8"},      {0x0100, "UTF-16LE"},      {0x0201, "ISO-8859-1"},
      {0x020F, "ISO-8859-15"},    {0x0400, "ibm-437"},       {0x0423, "windows-950"},
      {0x0510, "windows-1361"},   {0x0600, "US-ASCII"},      {0x0A01, "Shift_JIS"},
      {0, "macintosh"},           {40, "x-mac-gaelic"},
  };
  for (const auto& row : rows) EXPECT_STREQ(TextEncodingCharsetName(row.id), row.name) << row.id;
  // Gaps also occur inside a family: 0x020B has no name although 0x0201 and 0x020F do.
  for (uint32_t unnamed : {8u, 32u, 41u, 0x020Bu, 0x0401u, 0x0509u, 0x0A03u, 0xFFFFu})
    EXPECT_EQ(TextEncodingCharsetName(unnamed), nullptr) << unnamed;
  // Counts all names over the 65,536 low ids and then the six high variants of 0x0100. A name
  // added to or dropped from the table changes the sum, even for an id the rows above do not list.
  int named = 0;
  for (uint32_t id = 0; id < 0x10000; ++id) named += TextEncodingCharsetName(id) != nullptr;
  for (uint32_t id : {0x08000100u, 0x14000100u, 0x10000100u, 0x0C000100u, 0x1C000100u, 0x18000100u})
    named += TextEncodingCharsetName(id) != nullptr;
  EXPECT_EQ(named, 94);
}

// Bytes holding zeros are built with an explicit length, because a plain literal would end at the
// first zero. For rows that raise, units is not used.
struct DecodeCase {
  TextEncoding encoding;
  std::string bytes;
  std::u16string units;  // expected, when no exception
  const char* exceptionClass;  // null: no raise
  const char* why;
};

TEST_F(TextConversionTest, StringsDecodeByTheirEncoding) {
  const DecodeCase cases[] = {
      {0x0201, "\xE9", u"\u00E9", nullptr, "Latin-1"},
      {0x10000100, std::string("\x00\x41\xD8\x3D\xDE\x00", 6), u"A\U0001F600", nullptr, "UTF-16BE"},
      {0x0A01, "\x82\xA0", u"\u3042", nullptr, "Shift-JIS hiragana a"},
      {0x0C000100, std::string("\x00\xF6\x01\x00", 4), u"\U0001F600", nullptr,
       "UTF-32 in host order, as TextFromString reads it"},
      {0x0400, "\xB0\xDB", u"\u2591\u2588", nullptr, "CP437 box drawing"},
      {0, "\x8E", u"\u00E9", nullptr, "Mac Roman"},
      {6, "\x80\xA1", u"\u00C4\u0393", nullptr,
       "Mac Greek: a name ICU lacks still reaches the code page of the same table"},
      {7, "\x80\xDF", u"\u0410\u044F", nullptr, "Mac Cyrillic, the same way"},
      {0x0600, "", u"", nullptr, "an empty string gives the empty text"},
      {0xFFFF, "a", u"", "UnsupportedFormatException", "unknown encoding"},
      {0x0A03, "a", u"", "UnsupportedFormatException", "an id without a name"},
      {9, "a", u"", "UnsupportedFormatException", "a named id with no converter here"},
  };
  for (const DecodeCase& c : cases) {
    // A new capture for each case starts the count at zero, so a raise in one row cannot be taken
    // for a raise in the next.
    RaiseCapture raises;
    StringRecord* string = NewBytes(c.bytes, c.encoding);
    // Adopt is for calls that return a reference the caller must drop, and out() for calls that
    // fill a slot.
    TextHolder text = TextHolder::Adopt(TextFromStringByEncoding(string));
    // The route through UTF-8 is compared only for rows that convert. For the empty string both
    // routes give a null text, which UnitsOf reads as no units.
    if (!c.exceptionClass) {
      TextHolder throughUTF8;
      TextFromString(throughUTF8.out(), &string);
      EXPECT_EQ(UnitsOf(throughUTF8.get()), c.units) << c.why << ": both roads agree";
    }
    // Released before the ASSERT below, which would leave the test at once and skip a later
    // release.
    StringRelease(string);
    if (c.exceptionClass) {
      EXPECT_EQ(text.get(), nullptr) << c.why;
      // Must hold before last() is read on the next lines, so it ends the test instead of only
      // recording a failure.
      ASSERT_EQ(raises.count(), 1u) << c.why;
      EXPECT_EQ(raises.lastClassName(), c.exceptionClass) << c.why;
      EXPECT_FALSE(MessageOf(raises.last()).empty()) << c.why;
    } else {
      EXPECT_EQ(raises.count(), 0u) << c.why;
      EXPECT_EQ(UnitsOf(text.get()), c.units) << c.why;
    }
  }
}

TEST_F(TextConversionTest, UnnamedAndUnconvertibleEncodingsHaveDistinctMessages) {
  RaiseCapture raises;
  // 0x0A03 has no charset name at all, while 9 has a name but no converter for it. Both raise the
  // same class, so only the message tells the two apart.
  StringRecord* unnamed = NewBytes("a", 0x0A03);
  StringRecord* noConverter = NewBytes("a", 9);
  EXPECT_EQ(TextFromStringByEncoding(unnamed), nullptr);
  EXPECT_EQ(TextFromStringByEncoding(noConverter), nullptr);
  StringRelease(unnamed);
  StringRelease(noConverter);
  // The two indexed reads below need both exceptions to be there.
  ASSERT_EQ(raises.count(), 2u);
  EXPECT_NE(MessageOf(raises.all()[0]), MessageOf(raises.all()[1]));
  for (RuntimeObject* e : raises.all()) {
    // A byte-string refusal: the message is an ASCII string, not a text.
    StringRecord* message = ExceptionMessage(e);
    // The message is dereferenced next, so a null has to stop the test here.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->encoding, Encoding::ASCII);
    EXPECT_EQ(ExceptionTextMessage(e), nullptr);
    EXPECT_EQ(ExceptionErrorNumber(e), 0);
  }
}

TEST_F(TextConversionTest, FromStringReadsAnyEncodingThroughUTF8) {
  StringRecord* latin1 = NewBytes("caf\xE9", 0x0201);
  TextHolder text;
  TextFromString(text.out(), &latin1);
  EXPECT_EQ(UnitsOf(text.get()), u"caf\u00E9");
  StringRelease(latin1);

  StringRecord* empty = NewBytes("", 0x0600);
  // The holder still has the text of the previous call, so the null afterwards shows that the slot
  // was overwritten. An empty text is represented by a null pointer.
  TextFromString(text.out(), &empty);
  EXPECT_EQ(text.get(), nullptr);
  StringRelease(empty);
  StringRecord* none = nullptr;
  // A slot holding a null record is accepted and gives the empty text. The call returns the output
  // slot, hence the dereference.
  EXPECT_EQ(*TextFromString(text.out(), &none), nullptr);
}

TEST_F(TextConversionTest, IllFormedUTF8BecomesReplacementCharacters) {
  // One bad byte costs one character, not the whole text.
  StringRecord* bad = NewBytes("ab\xFF" "cd", Encoding::UTF8);
  TextHolder text;
  TextFromString(text.out(), &bad);
  EXPECT_EQ(UnitsOf(text.get()), u"ab\uFFFDcd");
  StringRelease(bad);
  // 0xC3 opens a two-byte sequence and the given count ends right after it, so the incomplete
  // sequence becomes a single U+FFFD.
  TextFromUTF8Bytes(text.out(), "x\xC3", 2);
  EXPECT_EQ(UnitsOf(text.get()), u"x\uFFFD") << "truncated sequence";
}

TEST_F(TextConversionTest, CStringBytesAndWideForms) {
  TextHolder text;
  EXPECT_EQ(*TextFromCString(text.out(), "", 0x0600), nullptr);
  EXPECT_EQ(*TextFromCString(text.out(), nullptr, 0x0600), nullptr);
  // A count of zero gives the empty text even with a valid pointer, and the next line shows that a
  // null pointer does so even with a count of 3.
  EXPECT_EQ(*TextFromBytes(text.out(), "abc", 0, 0x0600), nullptr);
  EXPECT_EQ(*TextFromBytes(text.out(), nullptr, 3, 0x0600), nullptr);
  TextFromBytes(text.out(), "a\0b", 3, 0x0600);
  EXPECT_EQ(UnitsOf(text.get()), std::u16string(u"a\0b", 3)) << "bytes keep embedded zeros";
  // The encoding id applies to each byte: under 0x0500 the byte E9 is U+00E9. In UTF-8 the same
  // bytes would be ill-formed.
  TextFromCString(text.out(), "\xE9t\xE9", 0x0500);
  EXPECT_EQ(UnitsOf(text.get()), u"\u00E9t\u00E9") << "Windows-1252";
  TextFromUTF8(text.out(), "\xE2\x82\xAC");
  EXPECT_EQ(UnitsOf(text.get()), u"\u20AC");
  // The slot starts with a pointer that must not be followed. TextHolderFromUTF8 therefore has to
  // store its result without releasing the old content, unlike the calls above, which refill a
  // holder already in use.
  TextRecord* holder = reinterpret_cast<TextRecord*>(0x4);  // uninitialised slot
  TextHolderFromUTF8(&holder, "hi");
  EXPECT_EQ(UnitsOf(holder), u"hi");
  // A raw pointer has no holder to drop its reference, so it is released by hand.
  TextRelease(holder);
  TextFromWideCString(text.out(), u"wide");
  EXPECT_EQ(UnitsOf(text.get()), u"wide");
  EXPECT_EQ(*TextFromWideCString(text.out(), nullptr), nullptr);
}

TEST_F(TextConversionTest, CodePoints) {
  struct {
    int32_t codePoint;
    std::u16string units;
    const char* why;
  } const rows[] = {
      {0x41, u"A", "ASCII"},
      {0x1F600, u"\U0001F600", "astral: two units"},
      {0xD800, u"", "a surrogate value"},
      {0x110000, u"", "beyond the code space"},
      {-1, u"", "negative"},
  };
  for (const auto& row : rows) {
    TextHolder text = TextHolder::Adopt(TextFromCodePoint(row.codePoint));
    EXPECT_EQ(UnitsOf(text.get()), row.units) << row.why;
    // Values that are no code point give a null text, which UnitsOf reads as empty, and there is
    // nothing further to inspect.
    if (text) {
      // The count is of user-visible characters, not units: U+1F600 takes two units and still
      // counts as 1.
      EXPECT_EQ(text.get()->graphemes, 1) << row.why;
      EXPECT_EQ(TextFirstCodePoint(text.get()), row.codePoint) << row.why;
    }
  }
  EXPECT_EQ(TextFirstCodePoint(nullptr), 0);
  // A trail surrogate in first place has no lead before it, so it must be returned as it is and
  // not joined with the x.
  TextHolder lone = MakeText(std::u16string(1, char16_t(0xDC00)) + u"x");
  EXPECT_EQ(TextFirstCodePoint(lone.get()), 0xDC00) << "a lone surrogate is itself";
  // The lead surrogate is the last unit, so the function must check the length before it looks for
  // a trail.
  TextHolder leadOnly = MakeText(std::u16string(1, char16_t(0xD83D)));
  EXPECT_EQ(TextFirstCodePoint(leadOnly.get()), 0xD83D);
}

TEST_F(TextConversionTest, ToStringRoundTripsBmpAndAstralTexts) {
  EXPECT_EQ(TextToString(nullptr), nullptr);
  // The fixed seed yields the same 50 texts in every run, so a failing round can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    std::u16string units;
    const int length = 1 + int(random() % 40);
    for (int i = 0; i < length; ++i) {
      // About a third of the picks are astral, from 0x10000 to 0x10FFFE. The others run from 1 to
      // 0xFFFF, so a zero unit never occurs.
      uint32_t cp = random() % 3 == 0 ? 0x10000 + random() % 0xFFFFF : 1 + random() % 0xFFFF;
      // A surrogate value has no UTF-8 form and could not survive the round trip, so it is swapped
      // for U+E000.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE000;
      if (cp > 0xFFFF) {
        // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition. For
        // U+1F600 the shift gives 0x7D and the lead is D83D. The low ten bits are 0x200, so the
        // trail is DE00.
        units += char16_t(0xD7C0 + (cp >> 10));
        units += char16_t(0xDC00 | (cp & 0x3FF));
      } else {
        units += char16_t(cp);
      }
    }
    TextHolder text = MakeText(units);
    StringRecord* string = TextToString(text.get());
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->encoding, Encoding::UTF8);
    TextHolder back;
    // The string is marked as UTF-8, so this decodes the bytes just written and must restore every
    // surrogate pair.
    TextFromString(back.out(), &string);
    EXPECT_EQ(UnitsOf(back.get()), units) << "round " << round;
    StringRelease(string);
  }
}

TEST_F(TextConversionTest, UTF8ByteStringAndFormatting) {
  TextHolder text = MakeText(u"\u00E9\U0001F600");
  // The old content proves that the call replaces the string and does not append to it.
  std::string bytes = "stale";
  // A borrowed copy, needed because the function takes the address of a record pointer. The holder
  // keeps the reference.
  TextRecord* raw = text.get();
  TextToUTF8ByteString(&raw, &bytes);
  EXPECT_EQ(bytes, "\xC3\xA9\xF0\x9F\x98\x80");
  TextRecord* none = nullptr;
  // A null text is the empty text, so the string is emptied and not left as it was.
  TextToUTF8ByteString(&none, &bytes);
  EXPECT_EQ(bytes, "");

  TextHolder formatted;
  // The bytes of a %s argument are read as UTF-8: C3 A9 becomes the single unit U+00E9.
  TextFormatCLocale(formatted.out(), "%d-%s-%.2f", 42, "\xC3\xA9", 1.5);
  EXPECT_EQ(UnitsOf(formatted.get()), u"42-\u00E9-1.50") << "C locale: full stop";
}

TEST_F(TextConversionTest, FormattingIgnoresTheProcessLocale) {
  // Each format uses up exactly one double, since the loop passes one value and nothing else.
  struct {
    const char* format;
    double value;
    std::u16string expected;
    const char* why;
  } const rows[] = {
      {"%.2f", 1.5, u"1.50", "fixed"},
      {"%g", 0.25, u"0.25", "general"},
      {"%.1f%%", 99.5, u"99.5%", "a literal per cent sign"},
      {"x=%.3f;", -2.0, u"x=-2.000;", "around other text"},
  };
  // While this object is active, a plain printf would write 1,50 for the first row. On a machine
  // without such a locale the test would prove nothing, so it is skipped.
  DecimalCommaProcessLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
  for (const auto& row : rows) {
    TextHolder formatted;
    TextFormatCLocale(formatted.out(), row.format, row.value);
    EXPECT_EQ(UnitsOf(formatted.get()), row.expected) << row.why << ": " << Utf8Of(formatted.get());
  }
}

TEST_F(TextConversionTest, EncodingObjectDecodesUpToTheFirstZeroByte) {
  RuntimeObject* latin1 = TextEncodingObjectFromId(0x0201);
  ASSERT_NE(latin1, nullptr);
  // The argument is a C string without a length, so the three bytes before the zero are decoded
  // and the rest is never looked at.
  TextHolder text = TextHolder::Adopt(TextEncodingObjectDecode("\xE9t\xE9\0ignored", latin1));
  EXPECT_EQ(UnitsOf(text.get()), u"\u00E9t\u00E9");
  // Empty input is not an error: it gives the null text, which stands for the empty one.
  EXPECT_EQ(TextEncodingObjectDecode("", latin1), nullptr);
  ObjectRelease(latin1);
}

TEST_F(TextConversionTest, EncodingObjectEncodeKeepsEveryByteOfTheBlock) {
  RuntimeObject* utf16 = TextEncodingObjectFromId(0x14000100);
  ASSERT_NE(utf16, nullptr);
  TextHolder text = MakeText(u"AB");
  // UTF-16LE puts a zero after each ASCII letter, so the result cannot be measured with strlen.
  // "AB" becomes 41 00 42 00.
  char* block = TextEncodingObjectEncode(text.get(), utf16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::strlen(block), 1u) << "a C-string reading stops at the first zero";
  // Reads the four encoded bytes and the zero that closes the block.
  EXPECT_EQ(std::string(block, 5), std::string("A\0B\0\0", 5)) << "the block holds all bytes";
  EXPECT_EQ(CStringBlockCount(block), 1) << "the block itself is counted, not a copy";
  CStringBlockRelease(block);
  char* empty = TextEncodingObjectEncode(nullptr, utf16);
  // Even an empty result is a real block with its terminator, so the caller releases it like any
  // other.
  ASSERT_NE(empty, nullptr) << "a null text encodes as empty";
  EXPECT_EQ(empty[0], 0);
  CStringBlockRelease(empty);
  ObjectRelease(utf16);
}

TEST_F(TextConversionTest, EncodingObjectNilArguments) {
  RaiseCapture raises;
  RuntimeObject* ascii = TextEncodingObjectFromId(0x0600);
  ASSERT_NE(ascii, nullptr);
  EXPECT_EQ(TextEncodingObjectDecode(nullptr, ascii), nullptr);
  EXPECT_EQ(TextEncodingObjectDecode("a", nullptr), nullptr);
  // With both arguments null, the message is the one for a missing encoding object. A null text
  // alone is valid and raises nothing.
  EXPECT_EQ(TextEncodingObjectEncode(nullptr, nullptr), nullptr);
  ASSERT_EQ(raises.count(), 3u);
  for (RuntimeObject* e : raises.all()) EXPECT_STREQ(e->cls->name, "NilObjectException");
  EXPECT_NE(MessageOf(raises.all()[0]), MessageOf(raises.all()[1])) << "two fixed messages";
  EXPECT_EQ(MessageOf(raises.all()[1]), MessageOf(raises.all()[2]));
  ObjectRelease(ascii);
}

TEST_F(TextConversionTest, EncodingObjectsByIdAreCachedAndByNameAreNew) {
  RaiseCapture raises;
  // The first request creates the converter object and leaves it in the cache. The second finds it
  // there and takes another reference.
  RuntimeObject* first = TextEncodingObjectFromId(0x0500);
  RuntimeObject* second = TextEncodingObjectFromId(0x0500);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "the converter cache";
  EXPECT_EQ(first->count, 3) << "two callers and the cache";
  // A null output asks only whether the converter is cached.
  EXPECT_TRUE(TextConverterLookup(0x0500, nullptr)) << "a bare query";
  EXPECT_EQ(first->count, 3) << "a bare query takes no reference";
  RuntimeObject* looked = nullptr;
  // With an output slot the lookup hands out a reference of its own, so this one has to be
  // released.
  EXPECT_TRUE(TextConverterLookup(0x0500, &looked));
  EXPECT_EQ(looked, first);
  ObjectRelease(looked);
  // The slot still holds the pointer released above, so a miss must overwrite it with null for the
  // caller not to use it.
  EXPECT_FALSE(TextConverterLookup(0x0501, &looked));
  EXPECT_EQ(looked, nullptr);

  TextHolder name;
  TextFromUTF8(name.out(), "ISO-8859-2");
  TextRecord* raw = name.get();
  RuntimeObject* byName = TextEncodingObjectFromName(&raw);
  ASSERT_NE(byName, nullptr);
  // The name is mapped back to its id, so an object made by name knows its encoding just as one
  // made by id does.
  EXPECT_EQ(TextEncodingObjectDataOf(byName)->encoding, 0x0202u);
  TextHolder decoded = TextHolder::Adopt(TextEncodingObjectDecode("\xB1", byName));
  EXPECT_EQ(UnitsOf(decoded.get()), u"\u0105") << "a-ogonek in Latin-2";

  TextFromUTF8(name.out(), "no-such-charset");
  // Has to be read again after the holder is refilled, because the earlier copy points to the
  // previous text.
  raw = name.get();
  EXPECT_EQ(TextEncodingObjectFromName(&raw), nullptr);
  EXPECT_EQ(TextEncodingObjectFromId(9), nullptr) << "Mac Devanagari: no converter";
  EXPECT_EQ(TextEncodingObjectFromId(0x1234), nullptr) << "no name";
  // One raise for the unknown name and one for each of the two ids. The successful calls and the
  // missed cache lookup raise nothing.
  EXPECT_EQ(raises.count(), 3u);
  for (RuntimeObject* e : raises.all()) EXPECT_STREQ(e->cls->name, "UnsupportedFormatException");
  // first and second are the same object but stand for two references, so both are released. The
  // cache's own reference goes in TearDown.
  ObjectRelease(first);
  ObjectRelease(second);
  ObjectRelease(byName);
}

TEST_F(TextConversionTest, ConverterLookupProtocolOfOtherSubsystems) {
  // What a text stream does when the cache has no converter for UTF-8.
  RuntimeObject* object = nullptr;
  // The miss depends on an empty cache, which each test's TearDown leaves behind. After a miss the
  // caller has to build the object itself.
  ASSERT_FALSE(TextConverterLookup(Encoding::UTF8, &object));
  object = NewObject(&TextEncodingObjectClass);
  ASSERT_NE(object, nullptr);
  // Init comes before registration because Register receives nothing but the object, so the
  // encoding it is filed under has to be in the object by then.
  EXPECT_TRUE(TextConverterInit(object, Encoding::UTF8));
  TextConverterRegister(object);
  RuntimeObject* again = nullptr;
  EXPECT_TRUE(TextConverterLookup(Encoding::UTF8, &again));
  EXPECT_EQ(again, object);
  // The lookup and the creation each gave a reference, and both are dropped here. The cache keeps
  // the object until TearDown.
  ObjectRelease(again);
  ObjectRelease(object);
}

struct ConverterCase {
  const char* name;
  std::u16string text;
  std::string bytes;
  const char* why;
};

TEST_F(TextConversionTest, CharsetConvertersEncodeAndDecode) {
  const ConverterCase cases[] = {
      {"UTF-8", u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80", "process-wide converter's twin"},
      {"UTF-16BE", u"A\u00E9", std::string("\x00\x41\x00\xE9", 4), "zero bytes kept"},
      {"UTF-32LE", u"\U0001F600", std::string("\x00\xF6\x01\x00", 4), "astral"},
      {"windows-1251", u"\u0416", "\xC6", "Cyrillic zhe"},
      {"ibm-866", u"\u0416", "\x86", "DOS Cyrillic"},
      {"windows-10007", u"\u0416", "\x86", "Mac Cyrillic through the system"},
  };
  for (const ConverterCase& c : cases) {
    // Opening by name goes past the encoding ids and the cache. The converter belongs to the
    // caller, who deletes it at the end of the round.
    CharsetConverter* converter = CharsetConverterOpenNamed(c.name);
    ASSERT_NE(converter, nullptr) << c.name;
    TextHolder text = MakeText(c.text);
    TextRecord* raw = text.get();
    std::vector<uint8_t> bytes;
    // Encode appends to the vector through this sink, and the result record only reports success
    // or an error.
    ByteVectorSink sink(&bytes);
    ResultRecord result{};
    converter->Encode(&result, &raw, 0, &sink);
    EXPECT_TRUE(result.hasValue) << c.why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.why;
    // The encoded bytes are in the vector, not in the result, so the plain form is enough. A
    // decoded result holds a text and goes through ResultDestroy. The record must be cleared
    // before Decode fills it again.
    ResultDestroyPlain(&result);
    converter->Decode(&result, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                      int32_t(c.bytes.size()), 0);
    ASSERT_TRUE(result.hasValue) << c.why;
    EXPECT_EQ(UnitsOf(ResultText(&result)), c.text) << c.why;
    ResultDestroy(&result);
    delete converter;
  }
  TextHolder name;
  TextFromUTF8(name.out(), "x-mac-tibetan");
  TextRecord* raw = name.get();
  // Starts as a pointer that must not be used, so the null afterwards shows that a failed open
  // writes the slot as well as returning null.
  CharsetConverter* none = reinterpret_cast<CharsetConverter*>(0x4);
  EXPECT_EQ(CharsetConverterOpen(&none, &raw), nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST_F(TextConversionTest, ProcessWideUTF8Converter) {
  CharsetConverter* utf8 = UTF8TextConverterGet();
  ASSERT_NE(utf8, nullptr);
  // Every call returns one shared converter, so callers must not delete it.
  EXPECT_EQ(utf8, UTF8TextConverterGet());
  ResultRecord result{};
  utf8->Decode(&result, reinterpret_cast<const uint8_t*>("a\xFF"), 2, 0);
  ASSERT_TRUE(result.hasValue);
  EXPECT_EQ(UnitsOf(ResultText(&result)), u"a\uFFFD");
  ResultDestroy(&result);
  // No bytes is a success with a null text. Only hasValue tells this from a failure, so the text
  // pointer must not be used for that.
  utf8->Decode(&result, nullptr, 0, 0);
  ASSERT_TRUE(result.hasValue);
  EXPECT_EQ(ResultText(&result), nullptr) << "no bytes: the empty text";
  ResultDestroy(&result);
}

namespace {

// A converter that always fails, with an exception the caller must raise.
class FailingConverter final : public CharsetConverter {
 public:
  ResultRecord* Encode(ResultRecord* out, TextRecord**, int32_t flag, ByteVectorSink* sink) noexcept
      override {
    lastFlag = flag;
    // Leaves some output behind before failing, so the test can show that the caller gives back
    // nothing when a conversion breaks off midway.
    sink->Append("partial", 7);
    // The result record takes the new exception, and made keeps only a bare pointer for comparing
    // identity. That pointer is good as long as someone else holds the exception.
    ResultSetError(out, TextExceptionNew(&InvalidArgumentExceptionDescriptor, "encode"));
    made = out->error;
    return out;
  }
  ResultRecord* Decode(ResultRecord* out, const uint8_t*, int32_t count, int32_t flag) noexcept
      override {
    lastFlag = flag;
    // Records how many bytes the caller passed on, which shows where it cut its input.
    lastCount = count;
    ResultSetError(out, TextExceptionNew(&InvalidArgumentExceptionDescriptor, "decode"));
    made = out->error;
    return out;
  }
  // Both start at -1, which no call here passes, so a method that was never reached cannot look
  // like a call with 0.
  int32_t lastFlag = -1, lastCount = -1;
  RuntimeObject* made = nullptr;
};

}  // namespace

TEST_F(TextConversionTest, ConverterErrorsAreRaisedAsTheConverterMadeThem) {
  // The object gets its converter by hand instead of through TextConverterInit, so its calls are
  // certain to reach the failing one.
  RuntimeObject* object = NewObject(&TextEncodingObjectClass);
  auto* failing = new FailingConverter;
  TextEncodingObjectDataOf(object)->converter = failing;  // owned by the object now
  {
    // The capture lives in an inner block, so the exceptions it holds are dropped before the
    // object and its converter go.
    RaiseCapture raises;
    EXPECT_EQ(TextEncodingObjectDecode("abc\0def", object), nullptr);
    EXPECT_EQ(failing->lastCount, 3) << "bytes up to the first zero";
    EXPECT_EQ(failing->lastFlag, 1) << "text-encoding objects pass flag 1";
    ASSERT_EQ(raises.count(), 1u);
    EXPECT_EQ(raises.last(), failing->made) << "the very object of the result record";
    // The result record and the raising call have given up their references by now. The capture's
    // one also keeps made valid for the comparison above.
    EXPECT_EQ(raises.last()->count, 1) << "only the capture's reference is left";

    TextHolder text = MakeText(u"x");
    EXPECT_EQ(TextEncodingObjectEncode(text.get(), object), nullptr);
    // The capture goes on counting, so this is the decode failure plus the encode failure.
    ASSERT_EQ(raises.count(), 2u);
    EXPECT_EQ(raises.last(), failing->made);
    EXPECT_EQ(raises.last()->count, 1);
    EXPECT_EQ(text.get()->count, 1) << "the copy passed to the converter was dropped";
  }
  ObjectRelease(object);  // deletes the converter
}
