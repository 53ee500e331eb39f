// Text-style properties of the button family: before opening only the
// control's block changes; the opened peer gets the whole style, and every
// later change sends the whole style again; the font name is counted for
// each holder.
#include "controls/styles/text_style_properties.h"

#include "tests/controls/control_classes.h"
#include "tests/support/harness.h"

namespace {

// Runs one set of checks over push buttons, check boxes and radio buttons through a table of their
// accessor functions. A style is set on a closed control, the window is opened, and the record
// held by the button's peer is compared with it; then one property changes and the whole record is
// compared again. The reference count of the font name is followed throughout, since the caller,
// the control's block and the peer's record each hold one.
struct StyleEntries {
  const char* name;
  RuntimeClass* (*cls)();
  StringRecord* (*fontGet)(RuntimeObject*, int32_t);
  void (*fontSet)(RuntimeObject*, int32_t, StringRecord*);
  float (*sizeGet)(RuntimeObject*, int32_t);
  void (*sizeSet)(RuntimeObject*, int32_t, float);
  // Both arrays run bold, italic, underline, text unit, and RecordFlag uses the same order; a
  // change to one needs the same change in the others.
  RtBool (*flagGet[4])(RuntimeObject*, int32_t);
  void (*flagSet[4])(RuntimeObject*, int32_t, RtBool);
};

// P is pasted into the accessor names and member picks the class, so PushButton with pushButton
// yields PushButtonBoldGet and the rest. The class sits behind a lambda because the table is
// filled at program start; Build then runs only when a test calls cls(). Without captures, the
// lambda converts to the plain function pointer in the struct.
#define ENTRIES(P, member)                                                                      \
  {#P,                                                                                          \
   [] { return AppControls().member.Build(); },                                               \
   &P##FontNameGet,                                                                             \
   &P##FontNameSet,                                                                             \
   &P##FontSizeGet,                                                                             \
   &P##FontSizeSet,                                                                             \
   {&P##BoldGet, &P##ItalicGet, &P##UnderlineGet, &P##TextUnitGet},                             \
   {&P##BoldSet, &P##ItalicSet, &P##UnderlineSet, &P##TextUnitSet}}

const StyleEntries kClasses[] = {
    ENTRIES(PushButton, pushButton),
    ENTRIES(CheckBox, checkBox),
    ENTRIES(RadioButton, radioButton),
};

// The index must be 0 to 3; it is not checked.
uint8_t RecordFlag(const TextStyleRecord& r, int which) {
  const uint8_t flags[4] = {r.bold, r.italic, r.underline, r.textUnit};
  return flags[which];
}

class TextStyleTest : public LeakCheckedTest {
 protected:
  // The classes last longer than one test, so they are built before the leak check takes its
  // starting state.
  void SetUp() override {
    AppControls();
    LeakCheckedTest::SetUp();
  }
};

TEST_F(TextStyleTest, SettersStoreFirstAndSendTheWholeStyleOnceOpen) {
  for (const StyleEntries& e : kClasses) {
    // Property 0 is the font, 1 the size, and 2 to 5 are flags 0 to 3. Window, control and font
    // are made anew each time, so each change starts from the same style: Tahoma, 13.5, bold.
    for (int property = 0; property < 6; ++property) {
      SCOPED_TRACE(std::string(e.name) + " property " + std::to_string(property));
      RuntimeObject* window = NewTestWindow();
      RuntimeObject* c = NewTestControl(e.cls(), "C", 10, 10, 80, 24);
      WindowControlInsert(window, c);
      Str face(NewAscii("Tahoma"));
      // Before opening: only the block.
      e.fontSet(c, 0, face.get());
      e.sizeSet(c, 0, 13.5f);
      e.flagSet[0](c, 0, 1);
      EXPECT_EQ(UserControlOf(c)->peer, nullptr);
      EXPECT_EQ(face.get()->count, 2) << "caller and block";
      WindowCreateView(window);
      auto* peer = dynamic_cast<ButtonPeer*>(UserControlOf(c)->peer);
      ASSERT_NE(peer, nullptr);
      // The pointers are compared, not the text: the peer shares the caller's string record and
      // does not copy it.
      EXPECT_EQ(peer->TextStyle().fontName, face.get()) << "opening hands the stored style";
      EXPECT_EQ(peer->TextStyle().size, 13.5f);
      EXPECT_EQ(peer->TextStyle().bold, 1);
      EXPECT_EQ(face.get()->count, 3) << "the peer's record holds its own reference";
      // One property changes after opening: the whole style goes again.
      switch (property) {
        case 0: e.fontSet(c, 0, nullptr); break;
        case 1: e.sizeSet(c, 0, 9.0f); break;
        // Bold was set before opening, so it is switched off, while the other flags start at 0 and
        // are switched on. Each change thus differs from what the peer already had.
        default: e.flagSet[property - 2](c, 0, property == 2 ? 0 : 1); break;
      }
      const TextStyleRecord& sent = peer->TextStyle();
      EXPECT_EQ(sent.fontName, property == 0 ? nullptr : face.get()) << "a null font is sent as null";
      EXPECT_EQ(sent.size, property == 1 ? 9.0f : 13.5f);
      for (int flag = 0; flag < 4; ++flag) {
        // The changed flag has its new value and the others keep theirs. With property 3, flag 0
        // stays 1, flag 1 becomes 1, and flags 2 and 3 stay 0.
        const uint8_t expected = property - 2 == flag ? (flag == 0 ? 0 : 1) : flag == 0 ? 1 : 0;
        EXPECT_EQ(RecordFlag(sent, flag), expected) << "flag " << flag;
        EXPECT_EQ(e.flagGet[flag](c, 0), expected) << "getters read the block";
      }
      EXPECT_EQ(e.sizeGet(c, 0), property == 1 ? 9.0f : 13.5f);
      // Sending the style again must give back the peer's earlier reference, or the count would
      // climb to 4. With the font cleared, block and peer both let go and only the caller's 1 is
      // left.
      EXPECT_EQ(face.get()->count, property == 0 ? 1 : 3);
      WindowClose(window, 1);
      ObjectRelease(c);
      ObjectRelease(window);
    }
  }
}

TEST_F(TextStyleTest, FontNameReadsAddAReferenceEach) {
  // The control is never put into a window, so these reads and writes are served without a peer.
  RuntimeObject* c = NewTestControl(AppControls().pushButton.Build(), "C", 0, 0, 10, 10);
  EXPECT_EQ(PushButtonFontNameGet(c, 0), nullptr) << "unset";
  Str face(NewAscii("Courier"));
  PushButtonFontNameSet(c, 0, face.get());
  StringRecord* first = PushButtonFontNameGet(c, 0);
  StringRecord* second = PushButtonFontNameGet(c, 0);
  EXPECT_EQ(first, face.get());
  EXPECT_EQ(second, face.get());
  EXPECT_EQ(face.get()->count, 4) << "caller, block and two reads";
  // A read hands its reference to the caller; without these two releases the count could not fall
  // to 1 at the end.
  StringRelease(first);
  StringRelease(second);
  // 3 rather than 1, to show that the value is not reduced to true or false as a plain flag might
  // be.
  PushButtonTextUnitSet(c, 0, 3);
  EXPECT_EQ(PushButtonTextUnitGet(c, 0), 3) << "a text unit keeps its byte";
  // A null control reads as size 0.
  EXPECT_EQ(PushButtonFontSizeGet(nullptr, 0), 0.0f);
  ObjectRelease(c);
  EXPECT_EQ(face.get()->count, 1) << "destruction released the block's reference";
}

}  // namespace
