// Plug-in controls: the callbacks of a real plug-in over a control's life,
// what the control operations read before and after opening, the text
// style of graphics objects, and pictures made from pixels in each format.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/owned_string.h"
#include "files/native/native_file_item.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"
#include "plugins/controls/plugin_controls.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/lookup/function_lookup.h"
#include "tests/plugins/controls/plugin_control_test.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Checks plug-in controls against a loaded plug-in and an open window, and plug-in pictures
// against the bits they produce. The control tests add instances of the fixture classes, read what
// is stored, call Open to create the peers and read again. The plug-in's callbacks write into one
// shared record, which is cleared before each test so that counts start at zero. The picture tests
// need no window: they build pictures from raw pixels or packed DIBs and read the pixels back,
// releasing each reference they take.
ControlPeer* g_currentInOpen = nullptr;
// Runs inside the plug-in's open callback and notes which peer is current at that moment. The hook
// is a bare function pointer that can capture nothing, so a global carries the answer back to the
// test.
void SeeCurrentPeer(void*) { g_currentInOpen = PluginControlPeerCurrent(); }

TEST_F(PluginControlsTest, EachCallbackRunsOnceWithTheControl) {
  // The hook has to be set before Open, and in the test itself, because SetUp clears the whole
  // record, hook included.
  Record().openHook = &SeeCurrentPeer;
  RuntimeObject* c = Add(Classes().gauge, "g");
  // The construct callback has already run although no window is open; the open callback waits for
  // Open.
  EXPECT_EQ(Record().constructs, 1);
  EXPECT_EQ(Record().lastConstructed, c);
  EXPECT_EQ(PluginControlOf(c)->constructed, 1);
  EXPECT_EQ(Record().opens, 0);
  Open();
  ControlPeer* peer = UserControlOf(c)->peer;
  ASSERT_NE(dynamic_cast<PluginControlPeer*>(peer), nullptr);
  EXPECT_EQ(Record().opens, 1);
  EXPECT_EQ(Record().lastOpened, c);
  EXPECT_EQ(g_currentInOpen, peer) << "the opening peer is current during its callback";
  EXPECT_EQ(PluginControlPeerCurrent(), nullptr) << "and the previous one (none) after it";

  // Destroying an open control closes its peer (detached first, as Close
  // deletes it) and tells the plug-in once, however often it runs.
  PluginControlDestroy(c);
  EXPECT_EQ(UserControlOf(c)->peer, nullptr);
  EXPECT_EQ(Record().destroys, 1);
  EXPECT_EQ(Record().lastDestroyed, c);
  PluginControlDestroy(c);
  EXPECT_EQ(Record().destroys, 1);

  // A control that never opened is destroyed when its last reference goes.
  RuntimeObject* lone = NewTestControl(Classes().gauge, "lone", 0, 0, 5, 5);
  // Creating the control is enough for the construct callback: this one was neither inserted nor
  // opened, yet the count goes from 1 to 2.
  EXPECT_EQ(Record().constructs, 2);
  ObjectRelease(lone);
  EXPECT_EQ(Record().destroys, 2);
  // The object is gone by now, so lone is only compared as an address and must not be read
  // through.
  EXPECT_EQ(Record().lastDestroyed, lone);
}

// The flag is asked of the peer, so both controls have to be opened first. Two classes are needed,
// since one alone could not tell an inverted bit from a constant answer.
TEST_F(PluginControlsTest, TheCreationFlagIsTheInverseOfBitEight) {
  RuntimeObject* plain = Add(Classes().gauge, "plain");
  // The first control spans 10 to 50 across, so a left edge of 60 keeps the two apart.
  RuntimeObject* flat = Add(Classes().flatGauge, "flat", 60);
  Open();
  auto* plainPeer = dynamic_cast<PluginControlPeer*>(UserControlOf(plain)->peer);
  auto* flatPeer = dynamic_cast<PluginControlPeer*>(UserControlOf(flat)->peer);
  ASSERT_TRUE(plainPeer && flatPeer);
  EXPECT_TRUE(plainPeer->CreationFlag());
  EXPECT_FALSE(flatPeer->CreationFlag()) << "its definition's flags have bit 8 set";
}

TEST_F(PluginControlsTest, AClassWithoutADefinitionIsReportedAndCallsNothing) {
  // One report in all: creating and opening the control together must not report the missing
  // definition twice.
  ExpectChecks(1);
  RuntimeObject* c = Add(Classes().stray, "stray");
  EXPECT_EQ(PluginControlOf(c)->node, nullptr);
  Open();
  EXPECT_NE(UserControlOf(c)->peer, nullptr) << "it still opens, as a control without callbacks";
  EXPECT_EQ(Record().constructs + Record().opens, 0);
}

// Puts the same questions before and after opening. Without a peer the answers come from the
// control's stored fields or are null; with one they come from the peer. One control is nested in
// the other so that parent lookup and inherited visibility can be seen.
TEST_F(PluginControlsTest, BoundsAndStatesComeFromTheControlUntilItOpensThenFromThePeer) {
  RuntimeObject* outer = Add(Classes().gauge, "outer", 10, 20);
  // A size of 10 makes it 20 wide and 10 high, so it spans 15 to 35 across and 25 to 35 down,
  // inside the outer control.
  RuntimeObject* inner = Add(Classes().gauge, "inner", 15, 25, outer, 10);
  ShortRect r{};
  PluginControlBoundsGet(outer, &r);
  // Add makes the width size + 10: 10 + 40 gives right 50 and 20 + 30 gives bottom 50. Swapped
  // sides would give 40 and 60.
  EXPECT_TRUE(r.left == 10 && r.top == 20 && r.right == 50 && r.bottom == 50) << "stored bounds";
  EXPECT_EQ(PluginControlVisibleGet(outer), 1);
  EXPECT_EQ(PluginControlEnabledGet(outer), 1);
  EXPECT_EQ(PluginControlPeerByteGet(outer), 0) << "no peer";
  EXPECT_EQ(PluginControlWindowHandle(outer), nullptr);
  EXPECT_EQ(PluginControlParentGet(inner), nullptr) << "no peer, no native parent";

  HWND view = Open();
  ControlPeer* outerPeer = UserControlOf(outer)->peer;
  ControlPeer* innerPeer = UserControlOf(inner)->peer;
  ASSERT_TRUE(outerPeer && innerPeer);
  // The peer's bounds are read once it exists.
  outerPeer->bounds.right = 77;
  // The stored right edge is still 50, so an answer of 77 can only have come from the peer.
  PluginControlBoundsGet(outer, &r);
  EXPECT_EQ(r.right, 77);
  // The real edge is put back before the later steps use the peer.
  outerPeer->bounds.right = 50;
  EXPECT_EQ(PluginControlPeerByteGet(outer), 1);
  EXPECT_EQ(PluginControlWindowHandle(outer), outerPeer->Handle());
  EXPECT_EQ(PluginWindowHandle(window_), view);
  // The top window is the window itself even for a control nested in another control.
  EXPECT_EQ(PluginControlTopWindow(inner), window_);
  // The parent field was set from the start, yet the answer was null before opening: the parent is
  // found through the native parent of the peer.
  EXPECT_EQ(PluginControlParentGet(inner), outer);
  EXPECT_EQ(PluginControlParentGet(outer), nullptr) << "its native parent is the window";
  // Starts at -1 so that the zeros expected below must have been written by the call.
  POINT offset{-1, -1};
  EXPECT_EQ(PluginControlPeerForward(outer, &offset, 0), outerPeer->Handle());
  EXPECT_TRUE(offset.x == 0 && offset.y == 0);

  // Hiding is passed down the peers while each control keeps its own setting. Outer's setting and
  // peer become 0; of inner only the peer does.
  PluginControlVisibleSet(outer, 0);
  EXPECT_EQ(UserControlOf(outer)->visible, 0);
  EXPECT_EQ(outerPeer->visible, 0) << "state 8 reached the peer";
  EXPECT_EQ(innerPeer->visible, 0) << "and the child";
  EXPECT_EQ(UserControlOf(inner)->visible, 1) << "the child keeps its own setting";
  EXPECT_EQ(PluginControlVisibleGet(outer), 0);
  // Inner's own setting stayed 1, so showing outer is enough to bring both peers back.
  PluginControlVisibleSet(outer, 1);
  EXPECT_EQ(outerPeer->visible, 1);
  EXPECT_EQ(innerPeer->visible, 1);

  // Null controls give the neutral results.
  PluginControlBoundsGet(nullptr, &r);
  // The record still held 10 and 77 from the last read, so the zeros show that a null control
  // overwrites it.
  EXPECT_TRUE(r.left == 0 && r.right == 0);
  EXPECT_EQ(PluginControlVisibleGet(nullptr), 0);
  EXPECT_EQ(PluginControlNameGet(nullptr), nullptr);
  EXPECT_EQ(PluginControlGraphicsNew(nullptr), nullptr);
  EXPECT_EQ(PluginControlPeerForward(nullptr, &offset, 0), nullptr);
}

// Sets and reads back three text styles whose flags and sizes differ, using one output record
// throughout. That reuse is deliberate: each read has to release the font name the record already
// holds before it stores the next.
TEST_F(PluginControlsTest, TextStylesRoundTripThroughAControlsGraphics) {
  RuntimeObject* c = Add(Classes().gauge, "g");
  Open();
  RuntimeObject* graphics = PluginControlGraphicsNew(c);
  ASSERT_NE(graphics, nullptr);
  int32_t x = 0, y = 0;
  PluginGraphicsOriginGet(graphics, &x, &y);
  EXPECT_TRUE(x == 10 && y == 20) << "plug-ins draw in window coordinates";
  EXPECT_NE(PluginGraphicsDeviceContextGet(graphics), nullptr);
  struct Row {
    const char* font;
    int32_t size;
    uint32_t colour;
    uint8_t bold, italic, underline;
  } rows[] = {
      {"Courier New", 17, 0x00123456, 1, 0, 1},
      {"Tahoma", 9, 0x00FF0000, 0, 1, 0},
      {"Arial", 30, 0x00000000, 1, 1, 1},
  };
  Str old(NewAscii("held before"));
  PluginTextStyle got{};
  // The record gets a reference of its own beside the one old holds. The first read must give it
  // back, which leaves the count of 1 checked after the loop.
  StringRetainRecord(old.get());
  got.fontName = old.get();
  for (const Row& row : rows) {
    Str font(NewAscii(row.font));
    // The last value asks for the fourth flag, so reading 0 back shows that the setter passes it
    // over.
    PluginTextStyle in{0, font.get(), row.size, row.colour, row.bold, row.italic, row.underline, 1};
    PluginGraphicsTextStyleSet(graphics, &in);
    PluginGraphicsTextStyleGet(graphics, &got);
    EXPECT_EQ(BytesOf(static_cast<StringRecord*>(got.fontName)), row.font);
    EXPECT_EQ(got.size, row.size);
    EXPECT_EQ(got.colour, row.colour);
    EXPECT_EQ(got.bold, row.bold) << row.font;
    EXPECT_EQ(got.italic, row.italic) << row.font;
    EXPECT_EQ(got.underline, row.underline) << row.font;
    EXPECT_EQ(got.fourthFlag, 0) << "setting never sets the fourth flag";
  }
  EXPECT_EQ(old.get()->count, 1) << "reading released the name the record held";
  // The size is truncated, and the fourth flag is the context's bit 8.
  DrawingContext* context = GraphicsObjectContext(graphics);
  // Rounding would give 13, so the 12 read back shows that the fraction is cut off.
  context->FontSizeSet(12.75f);
  // The style goes straight to the context, because the setter cannot reach this bit. It also
  // replaces the bold that the last row had set, so bold must read 0 again.
  context->FontStyleSet(8);
  PluginGraphicsTextStyleGet(graphics, &got);
  EXPECT_EQ(got.size, 12);
  EXPECT_EQ(got.fourthFlag, 1);
  EXPECT_EQ(got.bold, 0);
  // Each earlier name was released by the read after it. No read follows this one, so its
  // reference is released here.
  StringRelease(static_cast<StringRecord*>(got.fontName));
  PluginGraphicsOriginSet(graphics, 3, 4);
  PluginGraphicsOriginGet(graphics, &x, &y);
  EXPECT_TRUE(x == 3 && y == 4);
  ObjectRelease(graphics);
}

// The control is never opened, so its position has to come from the stored bounds. The DC belongs
// to an 8x8 picture, whose memory shows afterwards which pixels were drawn.
TEST_F(PluginControlsTest, AGraphicsObjectForADcDrawsInWindowCoordinates) {
  RuntimeObject* c = Add(Classes().gauge, "g", 10, 20);
  DibPicture* target = DibPictureNew(32, ShortRectPackFirst(0, 0), ShortRectPackFirst(8, 8));
  int32_t cookie = 0;
  HDC dc = target->PictureDcLock(&cookie);
  ASSERT_NE(dc, nullptr);
  RuntimeObject* graphics = PluginControlGraphicsForDC(c, dc);
  ASSERT_NE(graphics, nullptr) << "an unopened control's stored bounds serve";
  int32_t x = 0, y = 0;
  PluginGraphicsOriginGet(graphics, &x, &y);
  EXPECT_TRUE(x == 10 && y == 20);
  EXPECT_EQ(PluginGraphicsDeviceContextGet(graphics), dc);
  GraphicsColourSet(graphics, 0, 0x00FF0000);
  GraphicsFillRect(graphics, 11, 21, 2, 2);  // the control's second pixel, both ways
  ObjectRelease(graphics);
  // GDI may hold drawing calls back in a batch, so it is flushed before the picture's bits are
  // read directly.
  GdiFlush();
  target->PictureDcUnlock(cookie);
  // Joins the blue, green and red bytes into 0xRRGGBB and ignores the fourth. Rows are counted in
  // memory order, which takes the top row to be stored first.
  auto at = [&](int px, int py) {
    const uint8_t* p = target->Bits() + py * target->RowBytes() + 4 * px;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  // The control's corner is the DC's origin: 11 - 10 and 21 - 20 give pixel (1, 1), and a size of
  // 2 ends the square at (2, 2). The pixels just outside, (0, 0) and (3, 3), must not be red.
  EXPECT_EQ(at(1, 1), 0xFF0000u);
  EXPECT_EQ(at(2, 2), 0xFF0000u);
  EXPECT_NE(at(0, 0), 0xFF0000u);
  EXPECT_NE(at(3, 3), 0xFF0000u);
  PicturePortRelease(target);
  EXPECT_EQ(PluginControlGraphicsForDC(c, nullptr), nullptr);
}

// ---- Pictures ----

class PluginPicturesTest : public LeakCheckedTest {
 protected:
  // Runs before the first test's SetUp, so what the first use of the picture class sets up already
  // exists when a test starts.
  static void SetUpTestSuite() { PictureClassRef(); }
};

// The destination pixels of a picture, row by row, 4 bytes each.
std::vector<uint8_t> PixelsOf(RuntimeObject* picture) {
  // A picture held in another form gives an empty vector, which cannot equal the 16 bytes expected
  // of a 2x2 image.
  auto* dib = dynamic_cast<DibPicture*>(PicturePortOf(picture));
  if (!dib) return {};
  std::vector<uint8_t> out;
  // A positive height in a bitmap header means that the rows are stored from the bottom up.
  const bool bottomUp = dib->Header()->bmiHeader.biHeight > 0;
  for (int32_t y = 0; y < dib->Height(); ++y) {
    // For two rows stored bottom up, y = 0 reads stored row 1 and y = 1 reads stored row 0, so the
    // result starts with the top row either way. Copying 4 bytes per pixel leaves out anything
    // after the last pixel.
    const uint8_t* row = dib->Bits() + (bottomUp ? dib->Height() - 1 - y : y) * dib->RowBytes();
    out.insert(out.end(), row, row + 4 * dib->Width());
  }
  return out;
}

// Writes the same four colours in each source format and expects the same blue, green and red
// bytes from all of them. Only the fourth byte depends on the format.
TEST_F(PluginPicturesTest, EachFormatLandsAsBlueGreenRedWithPaddedRows) {
  // A 2x2 image whose four pixels all differ, so a swapped channel, a
  // swapped row or a misread padding shows: red, green / blue, grey.
  const uint8_t rgb[4][3] = {{200, 10, 20}, {30, 210, 40}, {50, 60, 220}, {70, 80, 90}};
  const uint8_t padding = 0xEE;
  struct Row {
    int32_t format;
    int32_t bytesPerPixel;
  } rows[] = {{PLUGIN_PIXELS_RGB, 3}, {PLUGIN_PIXELS_BGR, 3}, {PLUGIN_PIXELS_ARGB, 4},
              {PLUGIN_PIXELS_NATIVE, 4}};
  for (const Row& row : rows) {
    // Three extra bytes make rows of 9 or 11 bytes, which match neither tight rows nor rows
    // rounded up to 4 bytes, so a reader that ignores the given row size goes wrong in the second
    // row.
    const int32_t rowBytes = 2 * row.bytesPerPixel + 3;
    std::vector<uint8_t> source(2 * rowBytes, padding);
    std::vector<uint8_t> expected;
    for (int p = 0; p < 4; ++p) {
      // p / 2 is the row and p % 2 the column: in a 3-byte format pixel 3 starts at 9 + 3 = 12.
      uint8_t* s = source.data() + (p / 2) * rowBytes + (p % 2) * row.bytesPerPixel;
      const uint8_t r = rgb[p][0], g = rgb[p][1], b = rgb[p][2];
      switch (row.format) {
        case PLUGIN_PIXELS_RGB: s[0] = r, s[1] = g, s[2] = b; break;
        case PLUGIN_PIXELS_BGR: s[0] = b, s[1] = g, s[2] = r; break;
        // The alpha is not zero, so the 0 expected in the fourth byte shows that it is dropped.
        case PLUGIN_PIXELS_ARGB: s[0] = 0x7F, s[1] = r, s[2] = g, s[3] = b; break;
        default: s[0] = b, s[1] = g, s[2] = r, s[3] = uint8_t(p); break;
      }
      // The native format keeps its fourth byte, and the values 0 to 3 show that each pixel kept
      // its own.
      const uint8_t fourth = row.format == PLUGIN_PIXELS_NATIVE ? uint8_t(p) : 0;
      expected.insert(expected.end(), {b, g, r, fourth});
    }
    RuntimeObject* picture = PluginPictureFromPixels(2, 2, row.format, source.data(), rowBytes);
    ASSERT_NE(picture, nullptr) << row.format;
    EXPECT_EQ(PixelsOf(picture), expected) << "format " << row.format;
    EXPECT_EQ(PictureDepth(picture), 32);
    ObjectRelease(picture);
  }

  // Padding changes nothing: a 2x1 image with row bytes 8 against 6.
  const uint8_t wide[8] = {1, 2, 3, 4, 5, 6, 0xAA, 0xBB};
  RuntimeObject* padded = PluginPictureFromPixels(2, 1, PLUGIN_PIXELS_RGB, wide, 8);
  RuntimeObject* tight = PluginPictureFromPixels(2, 1, PLUGIN_PIXELS_RGB, wide, 6);
  ASSERT_TRUE(padded && tight);
  EXPECT_EQ(PixelsOf(padded), PixelsOf(tight));
  ObjectRelease(padded);
  ObjectRelease(tight);
}

TEST_F(PluginPicturesTest, InvalidPixelsGiveNull) {
  // The last two cases claim rows far longer than these 64 bytes, so they must be refused before
  // any pixel is read.
  const uint8_t pixels[64] = {};
  struct Row {
    int32_t width, height, format;
    const uint8_t* pixels;
    int32_t rowBytes;
    const char* why;
  } rows[] = {
      {2, 2, PLUGIN_PIXELS_RGB, nullptr, 6, "no pixels"},
      {0, 2, PLUGIN_PIXELS_RGB, pixels, 6, "no width"},
      {2, -1, PLUGIN_PIXELS_RGB, pixels, 6, "negative height"},
      {2, 2, 0, pixels, 8, "format 0"},
      {2, 2, 5, pixels, 8, "format 5"},
      {2, 1, PLUGIN_PIXELS_RGB, pixels, 5, "rows shorter than two 3-byte pixels"},
      {2, 1, PLUGIN_PIXELS_ARGB, pixels, 7, "rows shorter than two 4-byte pixels"},
      // 0x40000001 x 4 wraps to 4 in 32 bits, which 8 row bytes would pass.
      {0x40000001, 1, PLUGIN_PIXELS_ARGB, pixels, 8, "a row size past 32 bits"},
      {40000, 1, PLUGIN_PIXELS_RGB, pixels, 0x7FFFFFFF, "wider than a picture may be"},
  };
  // In the last case the row size passes, since 40000 x 3 = 120000 is well below 0x7FFFFFFF; the
  // limit on the width has to refuse it.
  for (const Row& row : rows)
    EXPECT_EQ(PluginPictureFromPixels(row.width, row.height, row.format, row.pixels, row.rowBytes),
              nullptr)
        << row.why;
}

// A packed DIB of a 1x1 24-bit picture of the colour (blue, green, red).
HGLOBAL PackedDib(uint8_t blue, uint8_t green, uint8_t red) {
  // 40 bytes for the header and 4 for the single row: its 3 pixel bytes are rounded up to a
  // multiple of 4, as DIB rows are.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + 4);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  // Clears the header and the row, so the fields not set below mean no compression and no colour
  // table, and the row's padding byte is 0.
  std::memset(header, 0, 44);
  header->biSize = 40;
  header->biWidth = header->biHeight = 1;
  header->biPlanes = 1;
  header->biBitCount = 24;
  // With no colour table the pixels follow the header directly.
  auto* bits = reinterpret_cast<uint8_t*>(header + 1);
  bits[0] = blue, bits[1] = green, bits[2] = red;
  GlobalUnlock(block);
  // The block is returned unlocked and belongs to the caller, who frees it or hands it over.
  return block;
}

TEST_F(PluginPicturesTest, PackedDibsBecomePicturesAndTheBlockIsFreedOnlyWhenAsked) {
  HGLOBAL kept = PackedDib(10, 20, 30);
  RuntimeObject* picture = PluginPictureFromPackedDib(kept, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(PictureWidth(picture), 1);
  // GlobalSize answers 0 for an invalid handle, so another value means that the block still exists
  // and is the test's to free.
  EXPECT_NE(GlobalSize(kept), 0u) << "not freed without the flag";
  GlobalFree(kept);
  ObjectRelease(picture);

  // Freed once with the flag, whether or not a picture was made (the heap
  // checks report a second free).
  HGLOBAL given = PackedDib(1, 2, 3);
  picture = PluginPictureFromPackedDib(given, 1);
  EXPECT_NE(picture, nullptr);
  ObjectRelease(picture);
  // Eight zero bytes cannot hold a 40-byte header. The flag hands the block over even though no
  // picture results, so the test does not free it.
  HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  ExpectChecks(1);  // the decoder reports the header it cannot read
  EXPECT_EQ(PluginPictureFromPackedDib(junk, 1), nullptr) << "no bitmap header";
  // A null block gives null without a report: the one check expected is for the junk block.
  EXPECT_EQ(PluginPictureFromPackedDib(nullptr, 1), nullptr);
}

TEST_F(PluginPicturesTest, PixelInfoDescribesTheNativeImageOfTheKindAsked) {
  const uint8_t pixels[16] = {};
  RuntimeObject* picture = PluginPictureFromPixels(2, 3, PLUGIN_PIXELS_NATIVE, pixels, 8);
  ASSERT_NE(picture, nullptr);
  struct Row {
    bool ex;
    int32_t kind;
    RtBool result;
    int32_t gotKind;
    const char* why;
  } rows[] = {
      {false, 0, 1, 5, "the default: a packed DIB"},
      {true, 7, 1, 7, "the DIB section"},
      {true, 11, 0, 0, "no GDI+ bitmap, and the kind was asked for"},
      {true, 0, 1, 0, "kind 0 asks for nothing in particular"},
  };
  for (const Row& row : rows) {
    // A fresh zeroed record for each row keeps a kind from an earlier row from passing as this
    // row's answer.
    PluginPixelInfo info{};
    const RtBool result = row.ex ? PluginPixelInfoGetEx(picture, &info, row.kind)
                                 : PluginPixelInfoGet(picture, &info);
    EXPECT_EQ(result, row.result) << row.why;
    EXPECT_EQ(info.kind, row.gotKind) << row.why;
    // The size and depth are filled in even in the row where the kind asked for is not available
    // and the result is 0.
    EXPECT_TRUE(info.width == 2 && info.height == 3) << row.why;
    EXPECT_EQ(info.depth, 32);
    EXPECT_EQ(info.transparent, 0);
    if (info.handle) {
      EXPECT_NE(info.handle, 0);
      // The native image is given back through the picture, before the next row asks for another
      // kind.
      PluginPictureNativeImageRelease(picture);
    }
  }
  // With 0 only an existing mask is returned; with 1 one is made if needed.
  RuntimeObject* none = PluginPictureMaskGet(picture, 0);
  EXPECT_EQ(none, nullptr) << "no mask until one is made";
  RuntimeObject* mask = PluginPictureMaskGet(picture, 1);
  EXPECT_NE(mask, nullptr);
  RuntimeObject* again = PluginPictureMaskGet(picture, 0);
  EXPECT_EQ(again, mask);
  // mask and again are one object but two references, so each is released.
  ObjectRelease(mask);
  ObjectRelease(again);
  ObjectRelease(picture);
  PluginPixelInfo info{};
  EXPECT_EQ(PluginPixelInfoGet(nullptr, &info), 0);
}

TEST_F(PluginPicturesTest, APictureDrawsIntoACallersDc) {
  const uint8_t pixels[4] = {0x40, 0x80, 0xC0, 0};  // blue, green, red, unused
  RuntimeObject* picture = PluginPictureFromPixels(1, 1, PLUGIN_PIXELS_NATIVE, pixels, 4);
  DibPicture* target = DibPictureNew(32, ShortRectPackFirst(0, 0), ShortRectPackFirst(4, 4));
  int32_t cookie = 0;
  HDC dc = target->PictureDcLock(&cookie);
  ASSERT_NE(dc, nullptr);
  const ShortRect rect{1, 1, 3, 3};
  EXPECT_EQ(PluginPictureDrawToDC(dc, picture, &rect, 0), 1);
  target->PictureDcUnlock(cookie);
  GdiFlush();
  // This is pixel (2, 2) of a 4x4 image. The rectangle covers rows and columns 1 and 2, so the
  // single source pixel has to be stretched to reach it, and row 2 lies inside from whichever end
  // the rows are counted.
  const uint8_t* inside = target->Bits() + 2 * target->RowBytes() + 2 * 4;
  EXPECT_TRUE(inside[0] == 0x40 && inside[1] == 0x80 && inside[2] == 0xC0)
      << int(inside[0]) << " " << int(inside[1]) << " " << int(inside[2]);
  EXPECT_EQ(PluginPictureDrawToDC(nullptr, picture, &rect, 0), 0);
  PicturePortRelease(target);
  ObjectRelease(picture);
}

}  // namespace
