// The custom-drawn control: its pixels through the offscreen picture or
// drawn directly (the handler's arguments with them), the offscreen
// picture's life, presses and double clicks from real mouse messages (a
// handler that closes the control in the middle included), scrolling,
// Tab and focus; and the window-hosting control's forwarding to its hosted
// window.
// test-alone: its checks follow the keyboard focus and the active window
#include <windows.h>

#include <string>

#include "controls/container/control_container.h"
#include "controls/painted/painted_control.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "shell/painting/window_paint.h"
#include "tests/controls/control_classes.h"
#include "tests/shell/painting/rect_class.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

// Drives a custom-drawn control and a window-hosting one through paints, real mouse messages and
// direct calls on their peers, and compares pixels and a text log. A test sets up its control with
// Canvas or Host; Canvas leaves opening to the test, while Host opens the window itself. The
// handlers append to g_log, and the flags beside it make them refuse a press, close the control or
// resize it in the middle of an event. After such a close the peer is gone, so the checks go
// through the control object or the old window handle.
std::string g_log;
int32_t g_downResult = 1;
bool g_closeInDown = false;
bool g_resizeInPaint = false;
RuntimeObject* g_control = nullptr;
DibPicture* g_offscreenInPaint = nullptr;
int32_t g_time = 0;

// Stands in for the message clock while a test runs, so the gap between two presses is what the
// test adds to g_time and not how fast the machine runs.
int32_t FakeTime() { return g_time; }

// Looks the peer up afresh on each call; null once the control is closed or if its peer is of
// another type.
PaintedControlView* PeerOf(RuntimeObject* c) {
  UserControlData* d = UserControlOf(c);
  return d ? dynamic_cast<PaintedControlView*>(d->peer) : nullptr;
}

// Logs the update rectangles, notes which offscreen picture is in use during the paint, and draws
// a red square over (5,5)-(15,15) of the control. The square's place in the result shows whether
// the origin was right.
int32_t Paint(RuntimeObject* c, RuntimeObject* g, RuntimeArray* rects) {
  g_log += "paint[" + DescribeRects(rects) + "],";
  if (PaintedControlView* peer = PeerOf(c)) {
    g_offscreenInPaint = peer->Offscreen();
    if (g_resizeInPaint) {
      // A ShortRect lists top, left, bottom, right. The casts are needed because adding 10 makes
      // an int, which braces will not narrow. The corner stays and the size grows, from 60 x 40 to
      // 70 x 50 on the first such paint.
      const ShortRect bigger{peer->bounds.top, peer->bounds.left, int16_t(peer->bounds.bottom + 10),
                             int16_t(peer->bounds.right + 10)};
      peer->MoveTo(&bigger, false);
    }
  }
  GraphicsColourSet(g, 0, 0xFF0000);
  GraphicsFillRect(g, 5, 5, 10, 10);
  return 0;
}
// The trailing comma is part of the entry, so expected logs end with one.
std::string Point(const char* name, int32_t x, int32_t y) {
  return std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + "),";
}
// Once the control is closed the function touches nothing but globals, so it can return a result
// normally; what the caller does with its vanished peer is what the tests look at.
int32_t Down(RuntimeObject*, int32_t x, int32_t y) {
  g_log += Point("down", x, y);
  if (g_closeInDown) ControlPeerClose(g_control);
  return g_downResult;
}
// The comma operator appends the entry first and then yields 0 as the result; the one-line
// handlers below work the same way.
int32_t Drag(RuntimeObject*, int32_t x, int32_t y) { return g_log += Point("drag", x, y), 0; }
int32_t Up(RuntimeObject*, int32_t x, int32_t y) { return g_log += Point("up", x, y), 0; }
int32_t DoubleClick(RuntimeObject*, int32_t x, int32_t y) {
  return g_log += Point("double", x, y), 0;
}
int32_t GotFocus(RuntimeObject*) { return g_log += "gotfocus,", 0; }
int32_t Activate(RuntimeObject*) { return g_log += "activate,", 0; }
int32_t Deactivate(RuntimeObject*) { return g_log += "deactivate,", 0; }
int32_t Notify(RuntimeObject*) { return g_log += "notify,", 0; }
int32_t NotifyThenClose(RuntimeObject*) {
  g_log += "notify,";
  ControlPeerClose(g_control);
  return 0;
}
int32_t LostFocus(RuntimeObject*) { return g_log += "lostfocus,", 0; }
// Closes the control while the focus change is still under way, which may itself be part of a
// mouse press.
int32_t GotFocusThenClose(RuntimeObject*) {
  g_log += "gotfocus,";
  ControlPeerClose(g_control);
  return 0;
}

// Window events of a hosted window.
int32_t WinPlain(const char* name) { return g_log += std::string(name) + ",", 0; }
int32_t WinResizing(RuntimeObject*) { return WinPlain("resizing"); }
int32_t WinResized(RuntimeObject*) { return WinPlain("resized"); }
int32_t WinMoved(RuntimeObject*) { return WinPlain("moved"); }
int32_t WinActivate(RuntimeObject*) { return WinPlain("activate"); }
int32_t WinDeactivate(RuntimeObject*) { return WinPlain("deactivate"); }
// Holds no reference; it is kept just to compare identity with the object that was dropped.
RuntimeObject* g_dropped = nullptr;
int32_t WinDrop(RuntimeObject*, RuntimeObject* drag, int32_t action) {
  g_dropped = drag;
  return g_log += "drop(" + std::to_string(action) + "),", 0;
}
// Returning 1 takes the press, which makes the host track the mouse afterwards.
int32_t WinDown(RuntimeObject*, int32_t x, int32_t y) { return g_log += Point("windown", x, y), 1; }
int32_t WinKeyDown(RuntimeObject*, StringRecord* text) {
  g_log += "key(" + BytesOf(text) + "),";
  return 1;
}

class PaintedControlTest : public LeakCheckedTest {
 protected:
  // The class getters and one throwaway rectangle array run before the base set-up, so objects
  // they create once and keep do not first appear inside the test. The flags and the fake clock
  // are then reset, since they are globals that an earlier test may have changed.
  void SetUp() override {
    AppControls();
    AppRectClass();
    GraphicsClassRefGet();
    PictureClassRef();
    const ShortRect r{0, 0, 1, 1};
    ObjectRelease(reinterpret_cast<RuntimeObject*>(PaintedControlUpdateRects(&r, 1)));
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_downResult = 1;
    g_closeInDown = g_resizeInPaint = false;
    g_time = 100000;
    previousTime_ = DoubleClickMessageTimeSet(&FakeTime);
    window_ = NewTestWindow(true);
  }
  // The real clock comes back first. The window closes before the test's references to its
  // controls and to the window go, and the base class runs last, when the test has let go of what
  // it made. Tests that closed the window themselves arrive here too, so closing it twice has to
  // be harmless.
  void TearDown() override {
    DoubleClickMessageTimeSet(previousTime_);
    WindowClose(window_, 1);
    for (RuntimeObject* c : controls_) ObjectRelease(c);
    ObjectRelease(window_);
    LeakCheckedTest::TearDown();
  }
  // A canvas at (20, 30), 60 x 40, with handlers; opened in the window.
  RuntimeObject* Canvas(bool transparent, bool doubleBuffer, bool erase = true) {
    RuntimeObject* c = NewTestControl(AppControls().canvas, "c", 20, 30, 60, 40);
    // The settings go in before the window opens, so the peer finds them in place. The control is
    // also remembered in controls_ for release at the end, and in g_control for the handlers that
    // close it; a later call moves g_control to the newer one.
    PaintedControlData* d = PaintedControlOf(c);
    d->transparent = transparent;
    d->doubleBuffer = doubleBuffer;
    d->eraseBackground = erase;
    SetControlHandler(c, kPaintedControl, kPaintedEventPaint, reinterpret_cast<void*>(&Paint));
    SetControlHandler(c, kPaintedControl, kPaintedEventMouseDown, reinterpret_cast<void*>(&Down));
    SetControlHandler(c, kPaintedControl, kPaintedEventMouseDrag, reinterpret_cast<void*>(&Drag));
    SetControlHandler(c, kPaintedControl, kPaintedEventMouseUp, reinterpret_cast<void*>(&Up));
    SetControlHandler(c, kPaintedControl, kPaintedEventDoubleClick,
                      reinterpret_cast<void*>(&DoubleClick));
    WindowControlInsert(window_, c);
    controls_.push_back(c);
    g_control = c;
    return c;
  }
  void Open() { WindowCreateView(window_); }
  // Paints the control into a fresh 120 x 100 picture standing for the
  // window's surface; the update rectangle is the control's own area.
  PicturePtr PaintToPicture(RuntimeObject* c) {
    PicturePtr surface = MakePicture(120, 100);
    ContextPtr ctx(surface->PictureContextNew());
    PaintedControlView* peer = PeerOf(c);
    // A copy, because the paint handler may resize the control, and a pointer to the peer's own
    // bounds would change in the middle of the paint.
    const ShortRect update = peer->bounds;
    peer->PaintInto(ctx.get(), &update, 1);
    // Drawing ends before the picture is handed back, so callers read finished pixels.
    ctx->DrawEnd();
    return surface;
  }
  // A COLORREF keeps red in its low byte, while the pictures here use red in the high one:
  // 0x563412 becomes 0x123456.
  static uint32_t RgbOf(COLORREF c) {
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  }
  MessageTimeReader previousTime_ = nullptr;
  RuntimeObject* window_ = nullptr;
  std::vector<RuntimeObject*> controls_;
};

TEST_F(PaintedControlTest, BufferedAndDirectPaintsFillTheBackgroundUnderTheHandlersDrawing) {
  struct Row {
    bool transparent, doubleBuffer, windowColour;
    const char* log;
    const char* why;
  } const rows[] = {
      {false, false, false, "paint[],", "an opaque control paints offscreen: an empty array"},
      {true, true, false, "paint[],", "double-buffered: offscreen as well"},
      {true, false, false, "paint[(0,0,60,40),],",
       "transparent, unbuffered: direct, with the update rectangles in its own coordinates"},
      {true, false, true, "paint[(0,0,60,40),],", "the window's backdrop colour fills instead"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    RuntimeObject* c = Canvas(row.transparent, row.doubleBuffer);
    UserWindowData* w = UserWindowOf(window_);
    // The colour below is set in every row, but this flag decides whether it counts, so the first
    // three rows expect the system's button face.
    w->hasBackdropColour = row.windowColour;
    w->backdropColour = 0x336699;
    Open();
    ASSERT_NE(PeerOf(c), nullptr) << row.why;
    PicturePtr surface = PaintToPicture(c);
    EXPECT_EQ(g_log, row.log) << row.why;
    const uint32_t background = row.windowColour ? 0x336699u : RgbOf(GetSysColor(COLOR_BTNFACE));
    const PixelSet red = RectPixels(25, 35, 35, 45);
    // The control covers (20,30)-(80,70), or 2400 pixels; taking out the handler's 10 x 10 square
    // leaves 2300 that must have the background colour.
    PixelSet fill = RectPixels(20, 30, 80, 70);
    for (const auto& p : red) fill.erase(p);
    EXPECT_EQ(PixelsOf(surface.get(), 0xFF0000), red)
        << row.why << ": the handler draws in the control's coordinates";
    EXPECT_EQ(PixelsOf(surface.get(), background), fill) << row.why;
    // Of the 12000 pixels, 9600 lie outside the control and must stay white.
    EXPECT_EQ(PixelsOf(surface.get(), 0xFFFFFF).size(), size_t(120 * 100 - 60 * 40))
        << row.why << ": nothing outside the control";
    WindowClose(window_, 1);
  }
}

TEST_F(PaintedControlTest, ARealPaintMessageShowsTheHandlersDrawingOnTheControlsWindow) {
  struct Row {
    bool transparent;
    const char* log;
  } const rows[] = {{false, "paint[],"}, {true, "paint[(0,0,60,40),],"}};
  for (const Row& row : rows) {
    g_log.clear();
    RuntimeObject* c = Canvas(row.transparent, false);
    Open();
    HWND native = PeerOf(c)->Handle();
    // Flushes the paint that opening left pending; the log is cleared after it, so only the paint
    // asked for below is recorded.
    UpdateWindow(native);
    g_log.clear();
    InvalidateRect(native, nullptr, FALSE);
    // Sends the paint message straight away, so the log and the window's pixels are ready to
    // check.
    UpdateWindow(native);
    EXPECT_EQ(g_log, row.log);
    HDC probe = GetDC(native);
    EXPECT_EQ(GetPixel(probe, 5, 5), RGB(255, 0, 0)) << row.transparent;
    // The square starts at 5 and is 10 wide, so 14 is its last pixel and 15 the first outside it.
    EXPECT_EQ(GetPixel(probe, 14, 14), RGB(255, 0, 0)) << row.transparent;
    EXPECT_EQ(GetPixel(probe, 15, 15), GetSysColor(COLOR_BTNFACE)) << row.transparent;
    ReleaseDC(native, probe);
    WindowClose(window_, 1);
  }
}

TEST_F(PaintedControlTest, TheBackdropPictureLiesUnderThePaintEvent) {
  RuntimeObject* c = Canvas(false, false);
  RuntimeObject* backdrop = PictureNew(10, 8, 32);
  RuntimeObject* g = PictureGraphics(backdrop);
  GraphicsColourSet(g, 0, 0x00FF00);
  GraphicsFillRect(g, 0, 0, 10, 8);
  // The graphics object is released before the picture goes to the control: it was needed just to
  // fill the picture.
  ObjectRelease(g);
  PaintedBackdropSet(c, 0, backdrop);
  // The test gives up its own reference here, yet the picture must still show in the paint below,
  // so the control has to hold one.
  ObjectRelease(backdrop);
  Open();
  PicturePtr surface = PaintToPicture(c);
  PixelSet green = RectPixels(20, 30, 30, 38);
  // The green area (20,30)-(30,38) and the red square overlap in (25,35)-(30,38): 15 of the 80
  // green pixels are covered and 65 remain.
  for (const auto& p : RectPixels(25, 35, 35, 45)) green.erase(p);
  EXPECT_EQ(PixelsOf(surface.get(), 0x00FF00), green) << "at the control's top-left";
  EXPECT_EQ(PixelsOf(surface.get(), 0xFF0000), RectPixels(25, 35, 35, 45)) << "drawn over it";
}

TEST_F(PaintedControlTest, TheOffscreenPictureFollowsTheSizeButNotWhileTheHandlerRuns) {
  RuntimeObject* c = Canvas(false, false);
  Open();
  PaintedControlView* peer = PeerOf(c);
  PaintToPicture(c);
  ASSERT_NE(peer->Offscreen(), nullptr);
  EXPECT_EQ(peer->Offscreen()->Width(), 60);
  EXPECT_EQ(peer->Offscreen()->Height(), 40);

  // The handler now grows the control to 70 x 50 while its drawing still goes to the 60 x 40
  // picture. Replacing that picture at once would pull the target away from under the handler, so
  // the same one must still be there afterwards.
  g_resizeInPaint = true;
  PaintToPicture(c);
  EXPECT_EQ(peer->Offscreen(), g_offscreenInPaint);
  EXPECT_EQ(peer->Offscreen()->Width(), 60) << "resized inside the handler: kept";
  // Switched off before the next paint, or the control would grow again to 80 x 60 and the width
  // of 70 could not be checked.
  g_resizeInPaint = false;
  PaintToPicture(c);
  EXPECT_EQ(peer->Offscreen()->Width(), 70) << "the next paint takes the new size";
  // The depth must be back at 0 after a nested resize too; a count left over would look like a
  // paint still running.
  EXPECT_EQ(peer->PaintingDepth(), 0);

  PaintedEraseBackgroundSet(c, 0, 0);
  PaintToPicture(c);
  EXPECT_EQ(peer->Offscreen(), nullptr) << "no erased background: released";
  // Takes the last paint entry, since the log still holds the earlier ones. The rectangle shows
  // the grown size in the control's own coordinates.
  EXPECT_EQ(g_log.substr(g_log.rfind("paint[")), "paint[(0,0,70,50),],")
      << "and the handler draws directly";
}

TEST_F(PaintedControlTest, PressesMakeOneDoubleClickPerPairAndAClosingHandlerEndsTheEvent) {
  // Distance and time limits come from the system's settings, so the rows hold on machines set
  // differently. With a limit of 500 ms, for example, the late press comes 600 ms after the first.
  const int32_t away = GetSystemMetrics(SM_CXDOUBLECLK) + 1;
  const int32_t interval = int32_t(GetDoubleClickTime());
  struct Press {
    int32_t dt, x, y;
  };
  struct Row {
    std::vector<Press> presses;
    bool closeOnSecond;
    std::string log;
    const char* why;
  } const rows[] = {
      {{{0, 10, 10}}, false, "down(10,10),up(10,10),", "one press makes no double click"},
      {{{0, 10, 10}, {50, 11, 10}}, false,
       "down(10,10),up(10,10),down(11,10),double(11,10),up(11,10),",
       "a second press in time and near: one double click"},
      {{{0, 10, 10}, {50, 10, 10}, {50, 10, 10}}, false,
       "down(10,10),up(10,10),down(10,10),double(10,10),up(10,10),down(10,10),double(10,10),up(10,10),",
       "the tracker decides each press once against the one before"},
      {{{0, 10, 10}, {interval + 100, 10, 10}}, false,
       "down(10,10),up(10,10),down(10,10),up(10,10),", "too late"},
      {{{0, 10, 10}, {50, 10 + away, 10}}, false,
       "down(10,10),up(10,10)," + Point("down", 10 + away, 10) + Point("up", 10 + away, 10),
       "too far"},
      {{{0, 10, 10}, {50, 10, 10}}, true, "down(10,10),up(10,10),down(10,10),",
       "the handler closed the control: no double click, nothing touches the peer"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    // A new control for each row. The clock runs on and the first press adds 0 to it, so a row may
    // start at the very time and place of the last press before it; the expected logs rely on a
    // new control knowing no earlier press.
    RuntimeObject* c = Canvas(false, false);
    Open();
    HWND native = PeerOf(c)->Handle();
    ASSERT_NE(native, nullptr);
    for (size_t i = 0; i < row.presses.size(); ++i) {
      const Press& p = row.presses[i];
      g_time += p.dt;
      // The second press closes the control, so the first one has to leave it open and usable.
      g_closeInDown = row.closeOnSecond && i == 1;
      SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
      // The window went with the control, so there is no release to send.
      if (g_closeInDown) break;
      SendMessageW(native, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    EXPECT_EQ(g_log, row.log) << row.why;
    if (row.closeOnSecond) {
      EXPECT_EQ(UserControlOf(c)->peer, nullptr) << row.why;
      // The handle was taken before the press; it is the one thing left that can tell whether the
      // native window is really gone.
      EXPECT_FALSE(IsWindow(native)) << row.why;
    }
    g_closeInDown = false;
    WindowClose(window_, 1);
  }
}

TEST_F(PaintedControlTest, ATakenPressDragsAndReleasesInControlCoordinates) {
  RuntimeObject* c = Canvas(false, false);
  Open();
  HWND native = PeerOf(c)->Handle();
  SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  EXPECT_EQ(CapturePeer(), PeerOf(c)) << "a taken press tracks the mouse";
  // The point lies outside the 60 x 40 control. MAKELPARAM keeps the low 16 bits of each value, so
  // -4 arrives as a negative number only if the receiver reads the half as signed.
  SendMessageW(native, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-4, 70));
  SendMessageW(native, WM_LBUTTONUP, 0, MAKELPARAM(-4, 70));
  EXPECT_EQ(g_log, "down(5,6),drag(-4,70),up(-4,70),");
  EXPECT_EQ(CapturePeer(), nullptr);

  g_log.clear();
  // The handler now refuses the press. The clock moves on by 5 seconds so that this press at the
  // same point does not pair with the first.
  g_downResult = 0;
  g_time += 5000;
  SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  SendMessageW(native, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 7));
  SendMessageW(native, WM_LBUTTONUP, 0, MAKELPARAM(7, 7));
  EXPECT_EQ(g_log, "down(5,6),") << "a press not taken is not tracked";
}

TEST_F(PaintedControlTest, ScrollMovesTheChildPeersAndTakesTheWholeWidthFromItsMarker) {
  RuntimeObject* c = Canvas(false, false);
  Open();
  PaintedControlView* peer = PeerOf(c);
  // A bare peer made by the test, at (25,35)-(35,45) in window coordinates; the packed halves give
  // top before left and bottom before right. The test deletes it at the end, before the tear-down
  // closes the peer it hangs on.
  auto* child = new ControlPeer(peer, nullptr, 0, nullptr, 0, 0, true,
                                ShortRectPackFirst(35, 25), ShortRectPackFirst(45, 35));
  ValidateRect(peer->Handle(), nullptr);
  // Moves by 10 across and 0 down. The two -10000 stand for the whole width and height, and the
  // last argument asks for the child peers to move along, from left 25 to 35.
  PaintedScroll(c, 10, 0, 0, 0, -10000, -10000, 1);
  EXPECT_EQ(child->bounds.left, 35);
  EXPECT_EQ(child->bounds.right, 45);
  EXPECT_EQ(child->bounds.top, 35) << "dy = 0 keeps the rows";
  RECT update{};
  // Opening had left the window invalid and it was validated before the scroll, so this rectangle
  // is the uncovered strip alone: 10 wide and the full 40 high.
  GetUpdateRect(peer->Handle(), &update, FALSE);
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.right, 10) << "the whole width scrolled: the strip it uncovered repaints";
  EXPECT_EQ(update.bottom, 40);
  // This scroll would take the child to left 40 if the last argument did not hold it back.
  PaintedScroll(c, 5, 5, 0, 0, -10000, -10000, 0);
  EXPECT_EQ(child->bounds.left, 35) << "without moveControls the children stay";
  delete child;
}

TEST_F(PaintedControlTest, TabsAndFocusFollowTheControlsSettings) {
  RuntimeObject* c = Canvas(false, false);
  SetControlHandler(c, kPaintedControl, kPaintedEventGotFocus, reinterpret_cast<void*>(&GotFocus));
  SetControlHandler(c, kPaintedControl, kPaintedEventLostFocus, reinterpret_cast<void*>(&LostFocus));
  Open();
  PaintedControlView* peer = PeerOf(c);
  struct Row {
    bool acceptFocus, enabled, acceptTabs;
    bool canFocus, tabTaken;
  } const rows[] = {
      {true, true, true, true, true},
      {true, false, false, false, false},
      {false, true, false, false, false},
  };
  for (const Row& row : rows) {
    PaintedAcceptFocusSet(c, 0, row.acceptFocus);
    PaintedAcceptTabsSet(c, 0, row.acceptTabs);
    // Here 5 stands for enabled and 6 for disabled. The second row accepts focus but is disabled,
    // which shows that taking focus needs both.
    peer->StateApply(row.enabled ? 5 : 6);
    EXPECT_EQ(peer->CanTakeFocus(), row.canFocus);
    EXPECT_EQ(peer->CharTyped(9), row.tabTaken) << "a Tab stays only when accepted";
    EXPECT_FALSE(peer->CharTyped('a'));
  }
  peer->StateApply(5);
  // The last row left acceptFocus off, so these events come from setting the focus directly and do
  // not depend on that property. Clearing the focus raises the matching lost event.
  PeerFocusSet(peer);
  PeerFocusSet(nullptr);
  EXPECT_EQ(g_log, "gotfocus,lostfocus,") << "each once, though message and record both arrive";
}

TEST_F(PaintedControlTest, AFocusHandlerThatClosesTheControlEndsThePressThatGaveTheFocus) {
  RuntimeObject* c = Canvas(false, false);
  // With focus accepted, the press first gives the control the focus and would then raise its down
  // event. The handler closes the control between the two, so "down" must be missing from the log.
  PaintedAcceptFocusSet(c, 0, 1);
  SetControlHandler(c, kPaintedControl, kPaintedEventGotFocus,
                    reinterpret_cast<void*>(&GotFocusThenClose));
  Open();
  HWND native = PeerOf(c)->Handle();
  SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  EXPECT_EQ(g_log, "gotfocus,") << "no press after the control went";
  EXPECT_EQ(UserControlOf(c)->peer, nullptr);
  EXPECT_FALSE(IsWindow(native));
}

TEST_F(PaintedControlTest, TheGraphicsPropertyIsOneObjectOnTheOpenControl) {
  RuntimeObject* c = Canvas(false, false);
  EXPECT_EQ(PaintedGraphicsGet(c, 0), nullptr) << "no peer, no graphics";
  Open();
  RuntimeObject* g1 = PaintedGraphicsGet(c, 0);
  RuntimeObject* g2 = PaintedGraphicsGet(c, 0);
  ASSERT_NE(g1, nullptr);
  // Both calls return the same object, but each hands out a reference of its own, so the test
  // releases it twice.
  EXPECT_EQ(g1, g2);
  GraphicsColourSet(g1, 0, 0xFF0000);
  GraphicsFillRect(g1, 2, 3, 5, 5);  // draws on the control's own window
  // GDI may hold drawing calls back in a batch; flushing them makes sure the pixels are there when
  // another device context reads them.
  GdiFlush();
  HDC probe = GetDC(PeerOf(c)->Handle());
  EXPECT_EQ(GetPixel(probe, 2, 3), RGB(255, 0, 0)) << "in the control's own coordinates";
  // The fill starts at (2,3) and is 5 x 5, so (6,7) is its last pixel, and the two points checked
  // next lie just outside.
  EXPECT_EQ(GetPixel(probe, 6, 7), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(probe, 1, 3), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(probe, 7, 8), RGB(255, 0, 0));
  ReleaseDC(PeerOf(c)->Handle(), probe);
  ObjectRelease(g1);
  ObjectRelease(g2);
  WindowClose(window_, 1);
  RuntimeObject* g3 = PaintedGraphicsGet(c, 0);
  EXPECT_EQ(g3, nullptr) << "closed: none";
}

TEST_F(PaintedControlTest, DrawnIntoAnotherContextTheHandlerDrawsAtTheControlsPlace) {
  RuntimeObject* c = Canvas(false, false);
  Open();
  PicturePtr page = MakePicture(120, 100);
  ContextPtr ctx(page->PictureContextNew());
  // The control still draws at its place (20,30) in the target, so the square lands at (25,35).
  // The origin is moved for that and must be put back, or whatever is drawn next into the same
  // context would be shifted.
  PeerOf(c)->DrawInto(ctx.get());
  EXPECT_EQ(ctx->OriginX(), 0) << "the target's origin comes back";
  ctx->DrawEnd();
  EXPECT_EQ(g_log, "paint[],");
  EXPECT_EQ(PixelsOf(page.get(), 0xFF0000), RectPixels(25, 35, 35, 45));
}

TEST_F(PaintedControlTest, ActivationAndNotifyRaiseInsideTheBracketAndAClosingNotifyEndsThere) {
  RuntimeObject* c = Canvas(false, false);
  SetControlHandler(c, kPaintedControl, kPaintedEventActivate, reinterpret_cast<void*>(&Activate));
  SetControlHandler(c, kPaintedControl, kPaintedEventDeactivate,
                    reinterpret_cast<void*>(&Deactivate));
  SetControlHandler(c, kPaintedControl, kPaintedEventNotify, reinterpret_cast<void*>(&Notify));
  Open();
  PaintedControlView* peer = PeerOf(c);
  peer->FocusRequest();
  EXPECT_EQ(GetFocus(), peer->Handle()) << "the request gives the control's window the focus";
  peer->FocusRelease();
  peer->Notify();
  // One log for the three calls checks their order as well, and that none of them raises an event
  // twice.
  EXPECT_EQ(g_log, "activate,deactivate,notify,");
  // Swaps in a handler that closes the control, so the same call now destroys the peer it runs on.
  SetControlHandler(c, kPaintedControl, kPaintedEventNotify,
                    reinterpret_cast<void*>(&NotifyThenClose));
  peer->Notify();  // the peer is gone when its bracket closes: nothing more touches it
  // Read through the control, since the local peer pointer is dangling by now.
  EXPECT_EQ(UserControlOf(c)->peer, nullptr);
}

// ---- The window-hosting control ----------------------------------------------------

class WindowHostTest : public PaintedControlTest {
 protected:
  // Makes a 100 x 50 window with logging handlers, attaches it to a host control and opens the
  // outer window. Attaching comes before opening because the host takes its size from the hosted
  // window then. One test checks the log without clearing it first, so opening must not raise
  // these events.
  RuntimeObject* Host() {
    hosted_ = NewTestWindow(true);
    WindowBoundsSet(hosted_, 0, 0, 100, 50);
    for (auto [event, handler] : std::initializer_list<std::pair<int, void*>>{
             {kWindowEventResizing, reinterpret_cast<void*>(&WinResizing)},
             {kWindowEventResized, reinterpret_cast<void*>(&WinResized)},
             {kWindowEventMoved, reinterpret_cast<void*>(&WinMoved)},
             {kWindowEventActivate, reinterpret_cast<void*>(&WinActivate)},
             {kWindowEventDeactivate, reinterpret_cast<void*>(&WinDeactivate)},
             {kWindowEventDropObject, reinterpret_cast<void*>(&WinDrop)},
             {kWindowEventKeyDown, reinterpret_cast<void*>(&WinKeyDown)},
             {kWindowEventMouseDown, reinterpret_cast<void*>(&WinDown)}})
      SetWindowHandler(hosted_, event, handler);
    // Deliberately 5 x 5, so that a host which kept its own size instead of taking the window's
    // would show.
    RuntimeObject* h = NewTestControl(AppControls().windowHost, "h", 10, 10, 5, 5);
    WindowHostAttach(h, hosted_);
    WindowControlInsert(window_, h);
    controls_.push_back(h);
    Open();
    return h;
  }
  // Drops the test's reference first; the hosted window lives on through the host control until
  // the base class releases that one.
  void TearDown() override {
    ObjectRelease(hosted_);  // the host control holds its own
    PaintedControlTest::TearDown();
  }
  RuntimeObject* hosted_ = nullptr;
};

TEST_F(WindowHostTest, OpensAtItsWindowsSizeAndKeepsItInStepWithItsBounds) {
  RuntimeObject* h = Host();
  PaintedControlView* peer = PeerOf(h);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->bounds.right - peer->bounds.left, 100);
  EXPECT_EQ(peer->bounds.bottom - peer->bounds.top, 50);
  EXPECT_TRUE(PaintedAcceptTabsGet(h, 0)) << "a host takes Tabs for its window";
  UserWindowData* w = UserWindowOf(hosted_);
  struct Row {
    // Top, left, bottom, right: {10, 10, 70, 130} is 120 wide and 60 high.
    ShortRect to;
    bool live;
    const char* log;
    int32_t width, height;
    const char* why;
  } const rows[] = {
      {{10, 10, 70, 130}, true, "resizing,", 120, 60, "resized while dragging"},
      {{10, 10, 80, 140}, false, "resized,", 130, 70, "the final resize"},
      {{20, 30, 90, 160}, true, "", 130, 70, "the same size with the flag: only moved"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    // The flag tells a resize still under way from the final one. The hosted window gets
    // "resizing" or "resized" to match, and neither when the size is the same as before.
    peer->MoveTo(&row.to, row.live);
    EXPECT_EQ(g_log, row.log) << row.why;
    EXPECT_EQ(w->requested.right - w->requested.left, row.width) << row.why;
    EXPECT_EQ(w->requested.bottom - w->requested.top, row.height) << row.why;
  }
  g_log.clear();
  const ShortRect moved{40, 50, 110, 180};
  // Same size, 130 x 70, at a new place. This call reports the move, which MoveTo in the last row
  // did not.
  peer->BoundsSet(&moved);
  EXPECT_EQ(g_log, "moved,");
  EXPECT_EQ(w->requested.right - w->requested.left, 130) << "a move keeps the hosted size";
}

TEST_F(WindowHostTest, FocusDropsAndKeysReachTheHostedWindow) {
  RuntimeObject* h = Host();
  PaintedControlView* peer = PeerOf(h);
  // The host has no focus handlers in this test, so the two entries can come only from the hosted
  // window's activate and deactivate.
  ControlPeerTakeFocus(peer);
  ControlPeerTakeFocus(nullptr);
  EXPECT_EQ(g_log, "activate,deactivate,");

  g_log.clear();
  // Any object serves as the dragged one here: the handler does not look inside it, and the test
  // checks just that the same pointer arrives.
  RuntimeObject* drag = NewObject(AppWindowClass());
  g_dropped = nullptr;
  peer->DropObject(drag, 7);
  EXPECT_EQ(g_log, "drop(7),") << "both words of the drop";
  EXPECT_EQ(g_dropped, drag);
  ObjectRelease(drag);

  g_log.clear();
  SendMessageW(peer->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  EXPECT_EQ(g_log, "windown(3,4),") << "presses go to the hosted window, in its coordinates";
  EXPECT_EQ(CapturePeer(), peer) << "taken: the host tracks the mouse";
  // No button release is sent, so the test ends the tracking itself instead of leaving the host
  // with the mouse.
  CapturePeerSet(nullptr);

  g_log.clear();
  Str text(NewAscii("k"));
  // The result is the handler's own: it returns 1, so the key counts as handled.
  EXPECT_TRUE(peer->KeyDownForward(text.get()));
  EXPECT_EQ(g_log, "key(k),");
}

TEST_F(WindowHostTest, TheHostFillsWithItsWindowsBackdropColour) {
  RuntimeObject* h = Host();
  UserWindowData* w = UserWindowOf(hosted_);
  // Set after opening, so both the query and the paint have to read the window's current settings.
  w->hasBackdropColour = 1;
  w->backdropColour = 0x123456;
  PaintedControlView* peer = PeerOf(h);
  uint32_t colorRef = 0;
  EXPECT_TRUE(peer->BackdropColourQuery(&colorRef));
  EXPECT_EQ(colorRef, 0x563412u) << "red in the low byte";
  PicturePtr surface = MakePicture(120, 100);
  ContextPtr ctx(surface->PictureContextNew());
  const ShortRect update = peer->bounds;
  peer->PaintInto(ctx.get(), &update, 1);
  ctx->DrawEnd();
  // The host sits at (10,10) with the hosted window's size of 100 x 50, so its fill ends at
  // (110,60).
  EXPECT_EQ(PixelsOf(surface.get(), 0x123456), RectPixels(10, 10, 110, 60));
}

TEST_F(WindowHostTest, LettingTheWindowGoKeepsOnlyControlsHeldElsewhere) {
  RuntimeObject* h = Host();
  // Both buttons start with the test's reference, and inserting them adds the table's. Releasing
  // one of them leaves the two cases side by side.
  RuntimeObject* kept = NewTestControl(AppControls().pushButton, "kept", 0, 0, 5, 5);
  RuntimeObject* dropped = NewTestControl(AppControls().pushButton, "dropped", 0, 0, 5, 5);
  WindowControlInsert(hosted_, kept);
  WindowControlInsert(hosted_, dropped);
  ObjectRelease(dropped);  // only the table holds it now
  // Letting go gives up the host's reference; this extra one, released on the last line, keeps the
  // window there for the lookups.
  ObjectRetain(hosted_);   // the test's look afterwards
  // The outer window closes first, so the host has no peer when it lets its window go.
  WindowClose(window_, 1);
  WindowHostRelease(h);
  EXPECT_EQ(HostedWindowOfControl(h), nullptr);
  Str keptName(NewAscii("kept")), droppedName(NewAscii("dropped"));
  // The lookup takes the address of a string pointer, so the names need variables of their own.
  StringRecord* k = keptName.get();
  StringRecord* dn = droppedName.get();
  EXPECT_EQ(WindowControlByName(hosted_, &k), kept) << "held by user code: its entry stays";
  EXPECT_EQ(WindowControlByName(hosted_, &dn), nullptr) << "held by the table only: gone";
  // Of two references the test's own is left. The table entry still points at the button without
  // holding it, which is why it has to come out before the button is released.
  EXPECT_EQ(kept->count, 1) << "the table's reference went";
  // The kept entry holds no reference any more: take it out before the
  // window goes.
  StringHashTableRemove(UserWindowOf(hosted_)->controls, k);
  ObjectRelease(kept);
  ObjectRelease(hosted_);
}

}  // namespace
