// The clipboard object over the session's real clipboard: text in any
// encoding goes on as CF_UNICODETEXT and reads back as UTF-8, the text
// test, and the hold a reading object keeps until it is closed or goes.
// test-lock: clipboard
#include "shell/clipboard/clipboard_object.h"

#include <windows.h>

#include <string>
#include <thread>

#include "core/objects/class_descriptor.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

class ClipboardObjectTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    ClipboardClassRef();
    LeakCheckedTest::SetUp();
  }
  static RuntimeObject* NewClipboard() {
    RuntimeObject* clipboard = nullptr;
    ClassNewInstance(&ClipboardDescriptor, &clipboard);
    return clipboard;
  }
  // The clipboard's CF_UNICODETEXT as read by another party.
  static std::u16string Native() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return u"(not open)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
      if (auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
        text = units;
        GlobalUnlock(data);
      }
    CloseClipboard();
    return text;
  }
  // True when another party (a window of another thread) can open the
  // clipboard now.
  static bool OthersCanOpen() {
    bool opened = false;
    std::thread other([&opened] {
      HWND own = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
      opened = own && OpenClipboard(own) != FALSE;
      if (opened) CloseClipboard();
      if (own) DestroyWindow(own);
    });
    other.join();
    return opened;
  }
};

TEST_F(ClipboardObjectTest, TextGoesOnAsUtf16AndComesBackAsUtf8) {
  struct Row {
    std::string bytes;
    TextEncoding encoding;
    std::u16string native;
    const char* why;
  } const rows[] = {
      {"plain", Encoding::ASCII, u"plain", "ASCII"},
      {"\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", Encoding::UTF8, u"été 中 😀",
       "UTF-8 with a pair of surrogates"},
      {U16(u"wide é"), Encoding::UTF16, u"wide é", "already UTF-16"},
      {"a\r\nb", Encoding::ASCII, u"a\r\nb", "line endings unchanged"},
  };
  RuntimeObject* clipboard = NewClipboard();
  ASSERT_NE(clipboard, nullptr);
  for (const Row& r : rows) {
    ClipboardSetText(clipboard, 0, Str(r.bytes, r.encoding).get());
    EXPECT_EQ(Native(), r.native) << r.why;
    EXPECT_EQ(ClipboardTextAvailable(clipboard, 0), 1) << r.why;
    Str back(ClipboardTextGet(clipboard, 0));
    EXPECT_EQ(back.enc(), Encoding::UTF8) << r.why;
    // Reading keeps the clipboard open for the object; putting text closes
    // it first, so every row can put its own.
    EXPECT_FALSE(OthersCanOpen()) << r.why;
    ClipboardClose(clipboard);
  }
  Str back;
  ClipboardSetText(clipboard, 0, Str(rows[1].bytes, rows[1].encoding).get());
  back.reset(ClipboardTextGet(clipboard, 0));
  EXPECT_EQ(back.bytes(), rows[1].bytes);
  ClipboardClose(clipboard);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(ClipboardTextAvailable(clipboard, 0), 0);
  EXPECT_EQ(ClipboardTextGet(clipboard, 0), nullptr) << "no text";
  ObjectRelease(clipboard);
}

TEST_F(ClipboardObjectTest, AnObjectThatGoesWhileReadingClosesTheClipboard) {
  RuntimeObject* clipboard = NewClipboard();
  ClipboardSetText(clipboard, 0, Str("held", Encoding::ASCII).get());
  EXPECT_TRUE(OthersCanOpen()) << "putting text does not keep it open";
  Str text(ClipboardTextGet(clipboard, 0));
  EXPECT_EQ(text.bytes(), "held");
  ASSERT_NE(ClipboardOf(clipboard), nullptr);
  EXPECT_EQ(ClipboardOf(clipboard)->open, 1);
  EXPECT_FALSE(OthersCanOpen());
  ObjectRelease(clipboard);
  EXPECT_TRUE(OthersCanOpen()) << "destroying the object closed the clipboard";

  ClipboardDestroy(nullptr);
  ClipboardInit(nullptr);
  EXPECT_EQ(ClipboardTextGet(nullptr, 0), nullptr);
  EXPECT_EQ(ClipboardTextAvailable(nullptr, 0), 0);
}

}  // namespace
