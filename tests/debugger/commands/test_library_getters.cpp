// The library's named getters of pictures, the application, windows and
// controls, asked for by name on real objects while the program is
// stopped: each row reaches the getter of its own property, with the
// result kind the debugger reads it as, and object results leave their
// counts as they were once the program runs on.
#include <string>

#include "controls/container/control_container.h"
#include "controls/listbox/list_box.h"
#include "controls/items/item_list.h"
#include "controls/panels/panels.h"
#include "debugger/protocol/debug_text_value.h"
#include "files/system/mouse_cursor.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "shell/app/application.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/painting/window_paint.h"
#include "tests/controls/control_classes.h"
#include "tests/debugger/commands/command_session.h"
#include "tests/shell/menus/menu_classes.h"

namespace {

// Builds an application, a picture, two menu bars and a window with five controls, then sends
// getter commands through the session and compares the replies with values known beforehand. SetUp
// gives neighbouring properties different numbers, so an answer taken from the wrong property
// shows as a wrong value. Replies are compared as text: the echoed command followed by one field
// made with P, TextField or the object lambda. Object answers stay retained until ReleaseRetained,
// so reference counts are compared after that call. The last two tests cover a getter that makes a
// new object and the table of getters itself.
RuntimeClass* AppClass() {
  // The lambda runs on the first call only, so the class is registered once however many tests ask
  // for it. The builder is never deleted, because the registered class has to outlast every
  // fixture.
  static RuntimeClassBuilder* builder = [] {
    auto* b = new RuntimeClassBuilder(kApplicationClassName);
    for (const char* name : kApplicationEventNames) b->Event(name);
    ClassRegister(b->Build());
    return b;
  }();
  return builder->Build();
}

// The reply field of a string result: its encoding word and its bytes.
std::string TextField(StringRecord* s) {
  StringRecord* copy = s;
  // One more reference is taken before the record is passed on, and nothing here gives it back;
  // the caller's Str still holds its own.
  StringRetainRecord(copy);
  DebugMessage m;
  MessageAppendHexString(m, copy);
  // The first character is dropped because the comparison in the row test puts the bar in front of
  // the field itself.
  return m.substr(1);
}

// Holds one live object of each kind asked about. The objects are made after the base set-up and
// released before the base tear-down.
class LibraryGetters : public CommandSessionTest {
 protected:
  void SetUp() override {
    // Class references and their names live for the whole program.
    AppControls();
    AppMenus();
    AppClass();
    ApplicationClassRef();
    PictureClassRef();
    GraphicsClassRefGet();
    // One instance is made and dropped before the base set-up, so whatever a first instance
    // allocates is already there when the session starts.
    ObjectRelease(NewObject(AppClass()));
    CommandSessionTest::SetUp();

    app_ = NewObject(AppClass());
    // LoadCursorW with a null instance returns a cursor shared by the whole system, which a
    // program must not destroy.
    cursor_ = MouseCursorObjectNew(LoadCursorW(nullptr, IDC_CROSS), false);
    AppMouseCursorSet(app_, cursor_);
    appMenu_ = NewMenuItem("AppBar");
    AppMenuBarSet(app_, appMenu_);

    // Width 12, height 7 and depth 32 all differ, so swapped arguments or getters cannot pass
    // unnoticed.
    picture_ = PictureNew(12, 7, 32);
    PictureTransparentSet(picture_, 1);
    PictureHorizontalResolutionSet(picture_, 144);
    PictureVerticalResolutionSet(picture_, 96);

    window_ = NewTestWindow(true);
    WindowBoundsSet(window_, 40, 90, 320, 200);
    Str title(NewAscii("Main"));
    WindowTitleSet(window_, 0, title.get());
    // The colour and the flag that it is used are two properties, set separately and asked for by
    // separate rows.
    WindowBackdropColourSet(window_, 0, 0x00123456);
    WindowHasBackdropColourSet(window_, 0, 1);
    windowMenu_ = NewMenuItem("WindowBar");
    WindowMenuBarSet(window_, 0, windowMenu_);

    // The trailing numbers come back one by one in the Control rows: left 20, top 30, width 100,
    // height 24 and index 2.
    button_ = NewTestControl(AppControls().pushButton, "Go", 20, 30, 100, 24, 2);
    // Caption and name differ by one character, so neither string row can pass with the other's
    // text.
    Str caption(NewAscii("Go!"));
    ButtonCaptionSet(button_, 0, caption.get());
    Str help(NewAscii("Press"));
    ControlHelpTextSet(button_, 0, help.get());
    ControlPanelIndexSet(button_, 0, 3);
    check_ = NewTestControl(AppControls().checkBox, "Check", 20, 70, 100, 20);
    ButtonValueSet(check_, 0, 1);
    tabs_ = NewTestControl(AppControls().tabPanel, "Tabs", 150, 20, 120, 80);
    Str captions(NewAscii("One\rTwo\rThree"));
    TabCaptionsSet(tabs_, 0, captions.get());
    WindowControlInsert(window_, button_);
    WindowControlInsert(window_, check_);
    WindowControlInsert(window_, tabs_);
    list_ = NewTestControl(AppControls().Of(kListBox).Build(), "List", 20, 100, 120, 80);
    WindowControlInsert(window_, list_);
    popup_ = NewTestControl(AppControls().Of(kItemList), "Popup", 20, 110, 100, 20);
    Str rows(NewAscii("A\rB\rC"));
    ItemListInitialRowsSet(popup_, 0, rows.get());
    // The choice is made before the view exists and has to survive its creation; the PopupMenu row
    // expects 1.
    ItemListListIndexSet(popup_, 1);
    WindowControlInsert(window_, popup_);
    // What was set above has to carry over into the native windows made here. The settings below
    // reach controls that are already open.
    WindowCreateView(window_);
    TabCurrentSet(tabs_, 0, 2);
    for (const char* row : {"a", "b", "c"}) {
      Str text(NewAscii(row));
      ListBoxRowAdd(list_, text.get());
    }
    // Four columns, three rows and selected row 1 keep the three ListBox answers apart.
    ListBoxColumnCountSet(list_, 0, 4);
    ListBoxListIndexSet(list_, 0, 1);
    WindowFrameTypeSet(window_, 0, 2);
    // The button is disabled but not hidden, so Enabled must answer 0 while Visible answers 1.
    ControlEnabledSet(button_, 0, 0);
  }
  void TearDown() override {
    // Objects still kept for the stop go first, also when a test ended early, so that the releases
    // below drop the fixture's own references last.
    ReleaseRetained();
    WindowClose(window_, 1);
    for (RuntimeObject* o :
         {list_, popup_, tabs_, check_, button_, windowMenu_, window_, picture_, appMenu_, cursor_, app_})
      ObjectRelease(o);
    CommandSessionTest::TearDown();
  }

  // Each pointer owns one reference taken in SetUp and given back in TearDown. An object that is
  // also set into another, such as the menu bar of the application, needs its release here all the
  // same.
  RuntimeObject* app_ = nullptr;
  RuntimeObject* cursor_ = nullptr;
  RuntimeObject* appMenu_ = nullptr;
  RuntimeObject* picture_ = nullptr;
  RuntimeObject* window_ = nullptr;
  RuntimeObject* windowMenu_ = nullptr;
  RuntimeObject* button_ = nullptr;
  RuntimeObject* check_ = nullptr;
  RuntimeObject* tabs_ = nullptr;
  RuntimeObject* list_ = nullptr;
  RuntimeObject* popup_ = nullptr;
};

// Runs one command per row against the same stopped session. Fixed expectations come from SetUp;
// those that depend on the desktop are read from Windows first.
TEST_F(LibraryGetters, EachRowAnswersWithItsOwnProperty) {
  HWND view = WindowViewOf(window_)->Handle();
  auto* buttonHandle = static_cast<HWND>(UserControlOf(button_)->peer->WindowViewHandleGet());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(buttonHandle, nullptr);
  // Mouse coordinates are the cursor's in the window's client area. The
  // cursor stays where it is (other programs of the suite track it); the
  // window's left and top differ, so x and y differ for a cursor left at
  // the desktop's corner.
  POINT mouse{};
  GetCursorPos(&mouse);
  // The same point serves the window's and the button's mouse rows, so the button must answer in
  // window coordinates and not count from its own corner.
  ScreenToClient(view, &mouse);
  RECT client{};
  GetClientRect(view, &client);
  // The rectangle is passed as two points, which moves both corners to screen coordinates. A
  // client area of 320 by 200 at screen position 40, 90 becomes 40, 90, 360, 290, and right minus
  // left still gives 320.
  MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // Slots 1 and 2 are expected back as minimum height 90 and maximum width 700. Minimum width and
  // maximum height must stay 0, so reading a neighbouring slot is noticed.
  UserWindowOf(window_)->sizeLimits[1] = 90;
  UserWindowOf(window_)->sizeLimits[2] = 700;

  RuntimeObject* graphics = PictureGraphics(picture_);
  ASSERT_NE(graphics, nullptr);
  ObjectRelease(graphics);  // the picture keeps it
  // An object field is the address, a bar and the name of the object's class.
  auto object = [](RuntimeObject* o) { return P(o) + "|" + o->cls->name; };
  // The expected texts are read through the direct getters, so the string rows compare the
  // command's answer with the library's own.
  Str title(WindowTitleGet(window_, 0));
  Str name(ControlNameGet(button_, 0));
  Str caption(ButtonCaptionGet(button_, 0));
  Str help(ControlHelpTextGet(button_, 0));

  struct Row {
    const char* why;
    const char* command;
    const char* name;
    RuntimeObject* object;
    std::string field;  // what follows the echo
  } rows[] = {
      {"constructed width", "GETI32", "Picture.Width.Get()", picture_, P(12)},
      {"constructed height", "GETI32", "Picture.Height.Get()", picture_, P(7)},
      {"the port's depth", "GETI32", "Picture.Depth.Get()", picture_, P(32)},
      {"the picture's own graphics object", "GETOBJ", "Picture.Graphics.Get()", picture_,
       object(graphics)},
      {"no mask yet, and asking makes none", "GETOBJ", "Picture.Mask.Get()", picture_, P(0u)},
      {"a plain pixel picture has no alpha", "GETI32", "Picture.HasAlphaChannel.Get()", picture_,
       P(0u)},
      {"transparent was set", "GETI32", "Picture.Transparent.Get()", picture_, P(1)},
      {"horizontal, not vertical", "GETI32", "Picture.HorizontalResolution.Get()", picture_,
       P(144)},
      {"vertical, not horizontal", "GETI32", "Picture.VerticalResolution.Get()", picture_, P(96)},
      {"the cursor the application shows", "GETOBJ", "Application.MouseCursor.Get()", app_,
       object(cursor_)},
      {"the one open window", "GETI32", "Application.WindowCount.Get()", app_, P(1)},
      {"the application's bar, not the window's", "GETOBJ", "Application.MenuBar.Get()", app_,
       object(appMenu_)},
      {"the title", "GETSTR", "Window.Title.Get()", window_, TextField(title.get())},
      {"shown", "GETI32", "Window.Visible.Get()", window_, P(1)},
      {"the frame type", "GETI32", "Window.Frame.Get()", window_, P(2)},
      {"the backdrop colour", "GETI32", "Window.BackColor.Get()", window_, P(0x00123456u)},
      {"the colour is used", "GETI32", "Window.HasBackColor.Get()", window_, P(1)},
      {"the view's native window", "GETI32", "Window.Handle.Get()", window_, P(view)},
      {"the window's bar, not the application's", "GETOBJ", "Window.MenuBar.Get()", window_,
       object(windowMenu_)},
      {"the client area's left", "GETI32", "Window.Left.Get()", window_, P(uint32_t(client.left))},
      {"the client area's top", "GETI32", "Window.Top.Get()", window_, P(uint32_t(client.top))},
      {"the client area's width", "GETI32", "Window.Width.Get()", window_,
       P(uint32_t(client.right - client.left))},
      {"the client area's height", "GETI32", "Window.Height.Get()", window_,
       P(uint32_t(client.bottom - client.top))},
      {"no minimum width", "GETI32", "Window.MinWidth.Get()", window_, P(0u)},
      {"the minimum height, not the width", "GETI32", "Window.MinHeight.Get()", window_, P(90)},
      {"the maximum width, not the height", "GETI32", "Window.MaxWidth.Get()", window_, P(700)},
      {"no maximum height", "GETI32", "Window.MaxHeight.Get()", window_, P(0u)},
      {"the open window's own frame", "GETI32", "Window.Resizeable.Get()", window_,
       P(uint32_t((GetWindowLongW(view, GWL_STYLE) & WS_THICKFRAME) ? 1 : 0))},
      {"not full screen", "GETI32", "Window.FullScreen.Get()", window_, P(0u)},
      {"the five controls", "GETI32", "Window.ControlCount.Get()", window_, P(5)},
      {"mouse x in the window's client area", "GETI32", "Window.MouseX.Get()", window_,
       P(uint32_t(mouse.x))},
      {"mouse y in the window's client area", "GETI32", "Window.MouseY.Get()", window_,
       P(uint32_t(mouse.y))},
      {"the control's name, not its caption", "GETSTR", "Control.Name.Get()", button_,
       TextField(name.get())},
      {"its index in the control array", "GETI32", "Control.Index.Get()", button_, P(2)},
      {"left", "GETI32", "Control.Left.Get()", button_, P(20)},
      {"top", "GETI32", "Control.Top.Get()", button_, P(30)},
      {"width", "GETI32", "Control.Width.Get()", button_, P(100)},
      {"height", "GETI32", "Control.Height.Get()", button_, P(24)},
      {"disabled after opening", "GETI32", "Control.Enabled.Get()", button_, P(0u)},
      {"still visible", "GETI32", "Control.Visible.Get()", button_, P(1)},
      {"the window it sits in", "GETOBJ", "Control.Window.Get()", button_, object(window_)},
      {"straight in the window: no parent control", "GETOBJ", "Control.Parent.Get()", button_,
       P(0u)},
      {"the button's own native window", "GETI32", "Control.Handle.Get()", button_,
       P(buttonHandle)},
      {"mouse x in the window", "GETI32", "Control.MouseX.Get()", button_, P(uint32_t(mouse.x))},
      {"mouse y in the window", "GETI32", "Control.MouseY.Get()", button_, P(uint32_t(mouse.y))},
      {"the panel index as set", "GETI32", "Control.PanelIndex.Get()", button_, P(3)},
      {"the help tag", "GETSTR", "Control.HelpTag.Get()", button_, TextField(help.get())},
      {"the caption, not the name", "GETSTR", "Button.Caption.Get()", button_,
       TextField(caption.get())},
      {"checked", "GETI32", "CheckBox.Value.Get()", check_, P(1)},
      {"the tab chosen", "GETI32", "TabPanel.Value.Get()", tabs_, P(2)},
      {"the selected row", "GETI32", "ListBox.ListIndex.Get()", list_, P(1)},
      {"the rows", "GETI32", "ListBox.ListCount.Get()", list_, P(3)},
      {"the columns as set", "GETI32", "ListBox.ColumnCount.Get()", list_, P(4)},
      {"the row chosen before the list opened", "GETI32", "PopupMenu.ListIndex.Get()", popup_,
       P(1)},
  };
  // Both counts are taken before the first command. The window is handed out by the Control.Window
  // row and its menu bar by the Window.MenuBar row.
  const int32_t windowCount = window_->count;
  const int32_t menuCount = windowMenu_->count;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // A parameter of 1 would ask the mask getter to make a mask: the row
    // must not pass it through.
    const std::string echo = std::string(row.command) + "|" + P(row.object) + "|" + row.name +
                             "|00000001";
    const std::string reply = One(echo);
    // The reply opens with a word of its own, as GETOBJ is answered by GOBJCT in the next test. It
    // must not be empty, and the comparison below starts at the first bar.
    ASSERT_GT(reply.find('|'), 0u) << row.name;
    EXPECT_EQ(reply.substr(reply.find('|')), echo.substr(echo.find('|')) + "|" + row.field)
        << row.name;
  }
  // Asked with 0, the picture returns the mask it has without making one, so null proves that the
  // 1 sent in the Mask row had no effect.
  EXPECT_EQ(PictureMask(picture_, 0), nullptr) << "looking made no mask";
  ReleaseRetained();  // the resume
  EXPECT_EQ(window_->count, windowCount) << "each object getter handed over its own reference";
  EXPECT_EQ(windowMenu_->count, menuCount);
}

// This getter makes its result on demand, so the count of live objects is watched instead of the
// count of one known object.
TEST_F(LibraryGetters, TheExecutableFileIsANewItemKeptForTheStop) {
  const int32_t live = ObjectLiveCount();
  const std::string reply = One("GETOBJ|" + P(app_) + "|Application.ExecutableFile.Get()|00000000");
  const std::string echo = "GOBJCT|" + P(app_) + "|Application.ExecutableFile.Get()|00000000|";
  ASSERT_EQ(reply.substr(0, echo.size()), echo);
  // The eight digits after the echo are the object's address; zeros would mean that no object came
  // back.
  EXPECT_NE(reply.substr(echo.size(), 8), "00000000") << "an item was made";
  EXPECT_EQ(ObjectLiveCount(), live + 1);
  // The retained reference is the last one, so dropping it must bring the live count back to where
  // it began.
  ReleaseRetained();
  EXPECT_EQ(ObjectLiveCount(), live) << "and goes when the program runs on";
}

TEST_F(LibraryGetters, EveryRowOfTheLibrarysTableIsBound) {
  GetterMap map;
  DebugGetterRegisterLibraryTable(map);
  // The number is fixed on purpose: a row added to or taken from the library's table has to be
  // matched here.
  EXPECT_EQ(map.size(), 72u) << "no row is skipped as unbound";
  // The name is printed on failure, so an entry still holding the placeholder function can be
  // found at once.
  for (const auto& [name, function] : map) EXPECT_NE(function, kGetterNotYetBound) << name;
}

}  // namespace
