// Text bytes of possibly-null records and the system's error texts.
#include "core/strings/string_access.h"

#include <string>

#include "core/strings/string_core.h"
#include "tests/support/harness.h"

namespace {

// Reads text out of records that may be null and asks for the system's message for an error code.
// Both ways must give something printable: an empty C string for a null record, and a made-up text
// for a code the system does not know.
class StringAccessTest : public LeakCheckedTest {};

// Goes by the stored length, not by a terminating zero. The record must not be null.
std::string TextOf(StringRecord* r) {
  std::string s(reinterpret_cast<const char*>(StringBytes(r)), r->length);
  return s;
}

TEST_F(StringAccessTest, BytesOrEmpty) {
  EXPECT_STREQ(StringBytesOrEmpty(nullptr), "");
  StringRecord* s = nullptr;
  StringFromCString(&s, "abc", Encoding::UTF8);
  EXPECT_STREQ(StringBytesOrEmpty(s), "abc");
  StringRelease(s);
}

TEST_F(StringAccessTest, ErrorTexts) {
  StringRecord* text = nullptr;
  EXPECT_EQ(Win32ErrorText(&text, 2), &text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->encoding, Encoding::UTF8);
  // The system's wording depends on its language, so the test looks at the shape of the message
  // and not at its words.
  const std::string message = TextOf(text);
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n') << "line ends are trimmed";
  StringRelease(text);
  // The number in the fallback text is the code in decimal: 0x2FFFFFFF is 805306367.
  Win32ErrorText(&text, 0x2FFFFFFF);
  EXPECT_EQ(TextOf(text), "Error 805306367") << "a code without a system text";
  StringRelease(text);
  // Without a holder to fill, the answer is null.
  EXPECT_EQ(Win32ErrorText(nullptr, 2), nullptr);
}

}  // namespace
