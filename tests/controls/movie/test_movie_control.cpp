// The movie control: what reaches its engine and when, the fallback it
// paints when the engine draws nothing, its commands by name, and one real
// movie played through MCI's AVI device and read back pixel by pixel.
#include <windows.h>

#include <vfw.h>

#include <string>
#include <vector>

#include "controls/movie/movie_control.h"
#include "controls/movie/movie_object.h"
#include "core/strings/utf8_wide.h"
#include "graphics/pictures/dib_picture.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/controls/movie/recording_movie_engine.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// A factory that makes no engine, so the peer it serves has none and painting has to take the
// fallback branch.
MovieEngine* NoEngine(MovieEngineSink*, ControlPeer*, int32_t, ShortRect) noexcept {
  return nullptr;
}

// Handlers are installed as plain function pointers, so their counts live here; SetUp zeroes them
// before each test.
int g_played = 0, g_stopped = 0;
int32_t Played(RuntimeObject*) { return ++g_played, 0; }
int32_t Stopped(RuntimeObject*) { return ++g_stopped, 0; }

// A 32-bit picture to paint into, and its pixels as 0xRRGGBB.
struct Canvas {
  // Corners are packed vertical first, so the second one is (height, width). The context is made
  // from the picture, so the picture has to be initialised first.
  explicit Canvas(int16_t width, int16_t height)
      : picture(DibPictureNew(32, ShortRectPackFirst(0, 0), ShortRectPackFirst(height, width))),
        context(picture->PictureContextNew()) {}
  ~Canvas() {
    // The context goes before the picture it paints into, the reverse of how they were made.
    DrawingContextRelease(context);
    PicturePortRelease(picture);
  }
  // Bytes lie blue, green, red, unused, four to a pixel: (3, 4) starts 12 bytes into row 4.
  // Nothing checks the range, so x and y must lie inside the picture.
  uint32_t At(int x, int y) const {
    const uint8_t* p = picture->Bits() + y * picture->RowBytes() + 4 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // Members are initialised in the order declared here, and context is built from picture, so
  // these two lines must keep their order.
  DibPicture* picture;
  DrawingContext* context;
};

class MovieControlTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    // All tests share this one record, so it is emptied before the recording factory goes in and
    // before the base class prepares the window.
    RecordedMovieEngine() = MovieEngineRecord{};
    g_played = g_stopped = 0;
    previous_ = MovieEngineFactorySet(&RecordingMovieEngineCreate);
    ControlWindowTest::SetUp();
  }
  void TearDown() override {
    // The window closes while the test's factory is still installed; the factory found at SetUp is
    // put back last.
    WindowClose(window_, 1);
    ControlWindowTest::TearDown();
    MovieEngineFactorySet(previous_);
  }
  RuntimeObject* AddMovie(int32_t width = 10, int32_t height = 8) {
    return Insert(NewTestControl(AppControls().Of(kMoviePlayer), "movie", 20, 30, width, height));
  }
  // Null when the control has no peer or its peer is of another type, which is why the tests
  // assert the result before using it.
  static MoviePeer* PeerOf(RuntimeObject* c) {
    return dynamic_cast<MoviePeer*>(UserControlOf(c)->peer);
  }
  MovieEngineFactory previous_ = nullptr;
};

TEST_F(MovieControlTest, WhatIsSetBeforeOpeningReachesTheEngineWhenItIsMade) {
  RuntimeObject* c = AddMovie();
  Str path(NewAscii("C:\\nowhere.avi"));
  RuntimeObject* movie = MovieNew(path.get());
  MoviePlayerAutoResizeSet(c, 0, 1);
  MoviePlayerMovieSet(c, 0, movie);
  MoviePlayerPlayModeSet(c, 0, 2);
  MoviePlayerBorderSet(c, 0, 1);
  EXPECT_EQ(RecordedMovieEngine().engines, 0) << "no peer, no engine";
  // Every setting was stored although no peer exists.
  EXPECT_EQ(MoviePlayerPlayModeGet(c, 0), 2);
  EXPECT_EQ(MoviePlayerBorderGet(c, 0), 1);
  RuntimeObject* got = MoviePlayerMovieGet(c, 0);
  EXPECT_EQ(got, movie);
  // The getter hands out a counted reference, released here separately from the one MovieNew
  // returned.
  ObjectRelease(got);
  ObjectRelease(movie);  // the control keeps its own reference
  // Engine-backed getters are neutral without an engine.
  EXPECT_EQ(MoviePlayerHasMovie(c, 0), 0);
  EXPECT_EQ(MoviePlayerDurationGet(c, 0), 0.0);
  EXPECT_EQ(MoviePlayerPlay(c), 0);

  Open();
  ASSERT_NE(PeerOf(c), nullptr);
  EXPECT_EQ(RecordedMovieEngine().engines, 1);
  // The stored movie is handed over first, with the auto-resize choice, then the play mode. The
  // border does not appear: it is not an engine call.
  EXPECT_EQ(RecordedMovieEngine().calls, "movie(m auto),mode(2),");
  EXPECT_EQ(MoviePlayerDurationGet(c, 0), 2.5);
  EXPECT_EQ(MoviePlayerMovieWidth(c, 0), 64);
}

TEST_F(MovieControlTest, OnlyChangedSettingsAndKnownPlayModesReachAnOpenEngine) {
  RuntimeObject* c = AddMovie();
  Open();
  ASSERT_NE(PeerOf(c), nullptr);
  // The rows run in order on one control, so each starts from the state the row before left. After
  // 1, the value 0x101 has the same low byte and is no change, while 0x100 has low byte 0 and
  // hides the controller.
  struct Row {
    void (*set)(RuntimeObject*, int32_t, RtBool);
    RtBool value;
    const char* calls;
    const char* why;
  } rows[] = {
      {&MoviePlayerControllerSet, 0, "", "the controller is hidden already"},
      {&MoviePlayerControllerSet, 1, "controller(1),", "a change is passed on"},
      {&MoviePlayerControllerSet, 0x101, "", "only the low byte counts: still shown"},
      {&MoviePlayerControllerSet, 0x100, "controller(0),", "only the low byte counts: hidden"},
      {&MoviePlayerMutedSet, 0, "", "sound is on already"},
      {&MoviePlayerMutedSet, 1, "muted(1),", "a change is passed on"},
      {&MoviePlayerMutedSet, 1, "", "unchanged"},
      {&MoviePlayerAutoPlaySet, 1, "", "a plain store the engine reads itself"},
      {&MoviePlayerSpeakerSet, 1, "", "a plain store"},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so an expected empty text means that this very setter made no engine
    // call.
    RecordedMovieEngine().calls.clear();
    row.set(c, 0, row.value);
    EXPECT_EQ(RecordedMovieEngine().calls, row.calls) << row.why;
  }
  EXPECT_EQ(MoviePlayerAutoPlayGet(c, 0), 1);
  EXPECT_EQ(MoviePlayerMutedGet(c, 0), 1);

  // Modes 3 and -1 are stored yet kept from the engine; 1 is passed on. It comes last, so mode 1
  // is the one in force for the calls below.
  for (int32_t mode : {3, -1, 1}) {
    RecordedMovieEngine().calls.clear();
    MoviePlayerPlayModeSet(c, 0, mode);
    EXPECT_EQ(MoviePlayerPlayModeGet(c, 0), mode) << "every mode is stored";
    EXPECT_EQ(RecordedMovieEngine().calls, mode == 1 ? "mode(1)," : "") << mode;
  }
  RecordedMovieEngine().calls.clear();
  MoviePlayerPositionSet(c, 0, 1.5);
  MoviePlayerVolumeSet(c, 0, 200);
  MoviePlayerMovieSet(c, 0, nullptr);
  // The log shows 1.5 seconds as 15. Setting a movie, even null, sends the play mode again after
  // it, here the 1 left by the loop.
  EXPECT_EQ(RecordedMovieEngine().calls, "seek(15),volumeset(200),movie(null),mode(1),");
}

TEST_F(MovieControlTest, ShowingAndHidingReachTheEngineAndClosingReleasesIt) {
  RuntimeObject* c = AddMovie();
  Open();
  MoviePeer* peer = PeerOf(c);
  ASSERT_NE(peer, nullptr);
  RecordedMovieEngine().calls.clear();
  // Code 8 hides and 7 shows, each with one engine call. Codes 6 and 5 change nothing, so visible
  // stays at the 1 that the row for 7 left.
  struct Row {
    int32_t code;
    uint8_t visible;
    const char* calls;
  } rows[] = {{8, 0, "hide(),"}, {7, 1, "show(),"}, {6, 1, ""}, {5, 1, ""}};
  for (const Row& row : rows) {
    RecordedMovieEngine().calls.clear();
    peer->StateApply(row.code);
    EXPECT_EQ(peer->visible, row.visible) << row.code;
    EXPECT_EQ(RecordedMovieEngine().calls, row.calls) << row.code;
  }
  RecordedMovieEngine().calls.clear();
  RecordedMovieEngine().drawn = true;
  // The point (25, 35) lies inside the 10 by 8 control at (20, 30), so the press is passed to the
  // engine.
  EXPECT_FALSE(peer->MouseDownAt(25, 35, 0)) << "the engine's answer";
  WindowClose(window_, 1);
  // Exactly one release follows the press: closing gives up the engine once and also clears the
  // control's peer.
  EXPECT_EQ(RecordedMovieEngine().calls, "down(),release(),");
  EXPECT_EQ(UserControlOf(c)->peer, nullptr);
  EXPECT_EQ(MoviePlayerDurationGet(c, 0), 0.0) << "no engine once closed";
}

TEST_F(MovieControlTest, TheRedrawAreaGrowsByAPixelWithTheBorder) {
  RuntimeObject* c = AddMovie(10, 8);  // at (20, 30)
  HWND view = Open();
  MoviePeer* peer = PeerOf(c);
  ASSERT_TRUE(view && peer);
  struct Row {
    RtBool border;
    RECT expected;
  } rows[] = {{0, {20, 30, 30, 38}}, {1, {19, 29, 31, 39}}};
  for (const Row& row : rows) {
    MoviePlayerBorderSet(c, 0, row.border);
    // Setting the border may itself ask for a repaint. Validating the whole view first leaves only
    // what Redraw invalidates for GetUpdateRect to report.
    ValidateRect(view, nullptr);
    peer->Redraw(false);
    RECT got{};
    ASSERT_TRUE(GetUpdateRect(view, &got, FALSE)) << row.border;
    EXPECT_TRUE(EqualRect(&got, &row.expected))
        << row.border << ": " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

TEST_F(MovieControlTest, CommandsByNameRunTheirEngineOperationAndRaiseTheEvents) {
  RuntimeObject* c = AddMovie();
  SetControlHandler(c, kMoviePlayer, kMovieEventPlay, reinterpret_cast<void*>(&Played));
  SetControlHandler(c, kMoviePlayer, kMovieEventStop, reinterpret_cast<void*>(&Stopped));
  // A name must match in full but in any letter case: "STOP" gives 2, while "Pla" and "Plays" give
  // no command. The number of a null command reads as 0.
  struct Row {
    const char* name;
    int32_t command;
  } rows[] = {{"Play", 1}, {"STOP", 2}, {"Pause", 0}, {"Pla", 0}, {"Plays", 0}, {"", 0}};
  for (const Row& row : rows) {
    Str name(NewAscii(row.name));
    RuntimeObject* command = MoviePlayerCommand(c, name.get());
    EXPECT_EQ(MoviePlayerCommandNumber(command), row.command) << row.name;
    EXPECT_EQ(command != nullptr, row.command != 0) << row.name;
    if (command) {
      EXPECT_EQ(MoviePlayerCommandRun(command), 0) << "before opening there is no engine";
      ObjectRelease(command);
    }
  }
  Open();
  Str play(NewAscii("play")), stop(NewAscii("stop"));
  RuntimeObject* first = MoviePlayerCommand(c, play.get());
  RuntimeObject* second = MoviePlayerCommand(c, stop.get());
  RecordedMovieEngine().calls.clear();
  // The 11 and 22 are the recording engine's own answers, handed back unchanged by the command.
  EXPECT_EQ(MoviePlayerCommandRun(first), 11);
  EXPECT_EQ(MoviePlayerCommandRun(second), 22);
  EXPECT_EQ(RecordedMovieEngine().calls, "play(),stop(),");
  // A count of one also shows that the run before opening, with the handler already set, raised no
  // event.
  EXPECT_EQ(g_played, 1);
  EXPECT_EQ(g_stopped, 1);
  ObjectRelease(first);
  ObjectRelease(second);
  EXPECT_EQ(MoviePlayerCommand(nullptr, play.get()), nullptr);
}

TEST_F(MovieControlTest, TheFallbackIsABlueBoxInABlackFrameWhenNothingIsDrawn) {
  struct Row {
    MovieEngineFactory factory;
    bool drawn;
    bool fallback;
    const char* why;
  } rows[] = {
      {&NoEngine, false, true, "no engine could be made"},
      {&RecordingMovieEngineCreate, false, true, "the engine drew nothing"},
      {&RecordingMovieEngineCreate, true, false, "the engine drew its frame"},
  };
  for (const Row& row : rows) {
    // The factory is consulted when the peer is made, so it has to be in place before the view is
    // created.
    MovieEngineFactorySet(row.factory);
    RecordedMovieEngine().drawn = row.drawn;
    RuntimeObject* c = AddMovie(10, 8);
    WindowCreateView(window_);
    MoviePeer* peer = PeerOf(c);
    ASSERT_NE(peer, nullptr) << row.why;
    Canvas canvas(16, 16);
    // An unlikely colour, so that a painter leaving its own black or blue behind would show up in
    // the check at the end.
    const DrawColour before{1, 2, 3, 0};
    canvas.context->ColourSet(before);
    // The untouched background is read before painting and serves as the expected value wherever
    // nothing should be drawn.
    const uint32_t white = canvas.At(0, 0);
    // Drawn at (2, 3), the 10 by 8 box covers x 2 to 11 and y 3 to 10. The frame is one pixel
    // wide, so the fill runs from (3, 4) to (10, 9), and (12, 5) and (5, 11) lie just outside.
    peer->DrawIntoContext(canvas.context, 2, 3);
    const uint32_t frame = row.fallback ? 0x000000 : white;
    const uint32_t fill = row.fallback ? 0x2323FF : white;
    EXPECT_EQ(canvas.At(2, 3), frame) << row.why << ": top-left corner";
    EXPECT_EQ(canvas.At(11, 10), frame) << row.why << ": bottom-right corner";
    EXPECT_EQ(canvas.At(3, 4), fill) << row.why;
    EXPECT_EQ(canvas.At(10, 9), fill) << row.why;
    EXPECT_EQ(canvas.At(12, 5), white) << row.why << ": right of the box";
    EXPECT_EQ(canvas.At(5, 11), white) << row.why << ": below the box";
    const DrawColour after = canvas.context->Colour();
    EXPECT_TRUE(after.red == 1 && after.green == 2 && after.blue == 3) << "colour restored";
    WindowClose(window_, 1);
    // Each row needs a peer made by its own factory, so the window is replaced. The last one made
    // is left for TearDown to close.
    NativeWindowsCloseAll();
    ObjectRelease(window_);
    window_ = NewTestWindow(true);
  }
}

// ---- The MCI engine over a real movie ----

// Writes an uncompressed AVI of 8x8 frames at one frame a second, each
// frame one colour (0xRRGGBB); true when written. The frames are 32-bit
// and the rate one a second: the AVI device here draws 24-bit frames as if
// they had 32-bit pixels, and it times the movie by the file's main header,
// whose frame time the writer gets right only at that rate (at ten a second
// the movie lasts a hundred times longer).
bool WriteMovie(const std::wstring& path, const std::vector<uint32_t>& colours) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  bool ok = AVIFileOpenW(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == 0;
  PAVISTREAM stream = nullptr;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = 8;
  header.biHeight = 8;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = 8 * 8 * 4;
  if (ok) {
    AVISTREAMINFOW info{};
    info.fccType = streamtypeVIDEO;
    // Rate over scale gives frames a second, 1 / 1 here, so three colours make a movie of three
    // seconds.
    info.dwScale = 1;
    info.dwRate = 1;
    info.dwSuggestedBufferSize = header.biSizeImage;
    SetRect(&info.rcFrame, 0, 0, 8, 8);
    ok = AVIFileCreateStreamW(file, &stream, &info) == 0 &&
         AVIStreamSetFormat(stream, 0, &header, sizeof(header)) == 0;
  }
  for (size_t i = 0; ok && i < colours.size(); ++i) {
    std::vector<uint8_t> bits;
    for (int p = 0; p < 64; ++p) {
      // Lowest byte first gives blue, green, red: 0x0AC81E is written as 1E C8 0A 00. With 64
      // equal pixels the frame has 256 bytes, and the order of its rows does not matter.
      bits.push_back(uint8_t(colours[i]));
      bits.push_back(uint8_t(colours[i] >> 8));
      bits.push_back(uint8_t(colours[i] >> 16));
      bits.push_back(0);
    }
    // Every frame is a key frame, so a seek can show it without decoding an earlier one.
    ok = AVIStreamWrite(stream, LONG(i), 1, bits.data(), LONG(bits.size()), AVIIF_KEYFRAME,
                        nullptr, nullptr) == 0;
  }
  // Either pointer is still null if its call failed. The stream is released before the file that
  // holds it, and both before the library is shut down.
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  return ok;
}

TEST_F(MovieControlTest, TheMciEngineShowsTheFrameAtThePositionItWasSeekedTo) {
  MovieEngineFactorySet(nullptr);  // the library's own engine
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // Passing 0 makes Windows create an empty file to reserve the name. That file is deleted, and
  // its unique name is reused with the movie's extension.
  GetTempFileNameW(folder, L"avi", 0, name);
  std::wstring path = name;
  DeleteFileW(name);
  path += L".avi";
  ASSERT_TRUE(WriteMovie(path, {0x0AC81E, 0xC8285A, 0x102030}));

  RuntimeObject* c = AddMovie(8, 8);
  Str text(NewUtf8(UTF8FromWide(path)));
  RuntimeObject* movie = MovieNew(text.get());
  MoviePlayerMovieSet(c, 0, movie);
  ObjectRelease(movie);
  Open();
  MoviePeer* peer = PeerOf(c);
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(MoviePlayerHasMovie(c, 0), 1) << "MCI opened the movie";
  EXPECT_NEAR(MoviePlayerDurationGet(c, 0), 3.0, 0.01);
  EXPECT_EQ(MoviePlayerMovieWidth(c, 0), 8);
  EXPECT_EQ(MoviePlayerMovieHeight(c, 0), 8);
  // The last row returns to the start, so seeking backwards is covered as well as forwards.
  struct Row {
    double seconds;
    uint32_t colour;
  } rows[] = {{0.0, 0x0AC81E}, {1.0, 0xC8285A}, {2.0, 0x102030}, {0.0, 0x0AC81E}};
  for (const Row& row : rows) {
    MoviePlayerPositionSet(c, 0, row.seconds);
    // A fresh canvas for each seek, so pixels of the previous frame cannot satisfy the check.
    Canvas canvas(8, 8);
    peer->DrawIntoContext(canvas.context, 0, 0);
    EXPECT_EQ(canvas.At(0, 0), row.colour) << row.seconds;
    EXPECT_EQ(canvas.At(7, 7), row.colour) << row.seconds;
    EXPECT_NEAR(MoviePlayerPositionGet(c, 0), row.seconds, 0.001);
  }
  // The windows close first so that the engine lets go of the movie before its file is deleted.
  WindowClose(window_, 1);
  NativeWindowsCloseAll();
  DeleteFileW(path.c_str());
}

}  // namespace
