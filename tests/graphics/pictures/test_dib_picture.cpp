// DIB pictures: construction at every depth, the size policy, white masks,
// packed-DIB loading and export, the DC lock and picture drawing.
#include <windows.h>

#include <cstring>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

class DibPictureTest : public LeakCheckedTest {};

// Corners are packed vertical value first, hence height before width. The picture may come back
// invalid, so tests of odd sizes must ask IsValid().
PicturePtr Make(int32_t depth, int32_t width, int32_t height) {
  return PicturePtr(DibPictureNew(depth, ShortRectPackFirst(0, 0),
                                  ShortRectPackFirst(int16_t(height), int16_t(width))));
}

// The raw value of pixel x of row y at the picture's depth.
uint32_t RawPixel(const uint8_t* bits, int32_t rowBytes, int32_t depth, int32_t x, int32_t y) {
  const uint8_t* row = bits + size_t(y) * size_t(rowBytes);
  switch (depth) {
    // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    // Even columns use the high half of the byte and odd ones the low half.
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return uint32_t(row[2 * x] | row[2 * x + 1] << 8);
    case 24: return uint32_t(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default: {
      uint32_t v;
      // Copying reads the pixel without an alignment demand and keeps its fourth byte, which the
      // construction test compares too.
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

// Writes to the row that bits points at; there is no y, so the callers here reach row 0 only.
void RawPixelSet(uint8_t* bits, int32_t rowBytes, int32_t depth, int32_t x, uint32_t v) {
  uint8_t* row = bits;
  (void)rowBytes;
  switch (depth) {
    // Eight pixels share the byte, so only this pixel's bit is cleared and set again. Any nonzero
    // v counts as 1.
    case 1: row[x / 8] = uint8_t((row[x / 8] & ~(0x80 >> (x % 8))) | (v ? 0x80 >> (x % 8) : 0)); break;
    case 4: {
      const int shift = x % 2 ? 0 : 4;
      // The other half of the byte belongs to the neighbouring pixel and is kept. For x = 3 the
      // shift is 0 and the byte is row[1].
      row[x / 2] = uint8_t((row[x / 2] & ~(0xF << shift)) | (v & 0xF) << shift);
      break;
    }
    case 8: row[x] = uint8_t(v); break;
    case 16: row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8); break;
    case 24: row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16); break;
    default: std::memcpy(row + 4 * x, &v, 4); break;
  }
}

TEST_F(DibPictureTest, ConstructionAtEveryDepthAndWidth) {
  const struct {
    int32_t requested, stored, paletteEntries;
    // The stored value of a white pixel, which at 1, 4 and 8 bits is a palette index: 0, 0 and
    // 215.
    uint32_t white;
    // Rows are padded to 4 bytes: 33 pixels take 99 bytes at 24 bits, stored as 100, and 33 bits
    // at depth 1, stored as 8 bytes.
    int32_t rowBytes[3];  // widths 1, 5, 33
  } rows[] = {
      {1, 1, 2, 0, {4, 4, 8}},
      {2, 4, 16, 0, {4, 4, 20}},  // depth 2 is kept as 4
      {4, 4, 16, 0, {4, 4, 20}},
      {8, 8, 256, 215, {4, 8, 36}},
      {16, 16, 0, 0x7FFF, {4, 12, 68}},
      {24, 24, 0, 0xFFFFFF, {4, 16, 100}},
      {32, 32, 0, 0xFFFFFFFF, {4, 20, 132}},  // the fourth byte is 255 too
  };
  const int32_t widths[] = {1, 5, 33};
  for (const auto& row : rows) {
    for (int w = 0; w < 3; ++w) {
      SCOPED_TRACE(testing::Message() << "depth " << row.requested << " width " << widths[w]);
      PicturePtr p = Make(row.requested, widths[w], 3);
      ASSERT_TRUE(p->IsValid());
      EXPECT_EQ(p->Depth(), row.stored);
      EXPECT_EQ(p->RowBytes(), row.rowBytes[w]);
      EXPECT_EQ(p->PaletteEntries(), row.paletteEntries);
      EXPECT_EQ(p->Header()->bmiHeader.biHeight, -3) << "top-down rows";
      EXPECT_EQ(p->FormatKind(), kFormatKindDib);
      EXPECT_EQ(p->HorizontalResolutionGet(), 72);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < widths[w]; ++x)
          ASSERT_EQ(RawPixel(p->Bits(), p->RowBytes(), p->Depth(), x, y), row.white);
    }
  }
  PicturePtr eight = Make(8, 1, 1);
  const RGBQUAD* palette = eight->Header()->bmiColors;
  // Indices 0 to 215 form a cube of six levels per channel, 36 * red + 6 * green + blue: white is
  // 180 + 30 + 5 = 215, and pure red is 36 * 5 = 180.
  EXPECT_EQ(palette[215].rgbRed, 255);
  EXPECT_EQ(palette[36 * 5].rgbRed, 255);
  EXPECT_EQ(palette[36 * 5].rgbBlue, 0);
  EXPECT_EQ(palette[240].rgbGreen, 0) << "216..255 are black";
  PicturePtr four = Make(4, 1, 1);
  EXPECT_EQ(four->Header()->bmiColors[3].rgbRed, 221);
  // At 4 bits the ends are the other way round from the 8-bit cube: index 0 is white and 15 is
  // black.
  EXPECT_EQ(four->Header()->bmiColors[15].rgbRed, 0);
}

TEST_F(DibPictureTest, RefusedSizesAndDepthsRaiseAndMakeNothing) {
  const struct {
    int32_t depth;
    // The first value packs top and left, the second bottom and right. A left edge of -10 with a
    // right edge of 32767 is therefore 32777 wide, although each edge fits in 16 bits.
    uint32_t first, second;
    const char* why;
  } rows[] = {
      {32, ShortRectPackFirst(0, 0), ShortRectPackFirst(0, 10), "height 0"},
      {32, ShortRectPackFirst(0, 0), ShortRectPackFirst(10, 0), "width 0"},
      {32, ShortRectPackFirst(0, 5), ShortRectPackFirst(10, 1), "right of left edge reversed"},
      {32, ShortRectPackFirst(0, -10), ShortRectPackFirst(10, 32767), "width beyond 32767"},
      {32, ShortRectPackFirst(0, 0), ShortRectPackFirst(32767, 32767), "too many bytes"},
      {3, ShortRectPackFirst(0, 0), ShortRectPackFirst(4, 4), "no such depth"},
      {0, ShortRectPackFirst(0, 0), ShortRectPackFirst(4, 4), "depth 0"},
  };
  for (const auto& row : rows) {
    // A new capture for each row starts the count at zero, so exactly one raise is expected per
    // picture.
    RaiseCapture raises;
    PicturePtr p(DibPictureNew(row.depth, row.first, row.second));
    // A refused size still gives an object, not null. It has no bits, and callers find out through
    // IsValid().
    ASSERT_NE(p, nullptr) << row.why;
    EXPECT_FALSE(p->IsValid()) << row.why;
    EXPECT_EQ(p->Bits(), nullptr) << row.why;
    ASSERT_EQ(raises.count(), 1u) << row.why;
    EXPECT_EQ(raises.lastClassName(), "OutOfMemoryException") << row.why;
    int32_t cookie = -1;
    // Without a bitmap there is no DC to hand out. The unlock that follows must cope with a lock
    // that gave nothing.
    EXPECT_EQ(p->PictureDcLock(&cookie), nullptr);
    p->PictureDcUnlock(cookie);
    // A context can still be made for such a picture, and the calls on it must have no effect
    // instead of failing.
    ContextPtr c(DrawingContextCreate(p.get()));
    const ShortRect r{0, 0, 4, 4};
    c->FillRect(&r);  // draws nowhere, and safely
    c->DrawEnd();
  }
  void* bits = nullptr;
  int32_t rowBytes = 0;
  EXPECT_EQ(DibSectionCreate(0, 5, 32, &bits, &rowBytes), nullptr);
  EXPECT_EQ(DibSectionCreate(5, 5, 12, &bits, &rowBytes), nullptr);
  // The arguments are width, then height, unlike the packed corners: 5 pixels at 24 bits take 15
  // bytes, padded to 16.
  HBITMAP ok = DibSectionCreate(5, 2, 24, &bits, &rowBytes);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(rowBytes, 16);
  // The caller owns the section's bitmap and deletes it.
  DeleteObject(ok);
}

TEST_F(DibPictureTest, WhiteMaskMarksWhitePixelsAndBlackensTheCopy) {
  const struct {
    int32_t depth;
    // Black is the last index at 1 and 4 bits, but 0 at the other depths.
    uint32_t black;
    // At 1 bit there is nothing between white and black, so the black index stands in again.
    uint32_t almostWhite;  // must not count as white
  } rows[] = {
      {1, 1, 1}, {4, 15, 14}, {8, 0, 214}, {16, 0, 0x7FFE}, {24, 0, 0xFFFFFE}, {32, 0, 0xFFFFFE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "depth " << row.depth);
    // All four pixels start white. Pixel 0 stays so, 1 becomes black, 2 almost white, and 3 is
    // changed at 16 and 32 bits only.
    PicturePtr p = Make(row.depth, 4, 1);
    RawPixelSet(p->Bits(), p->RowBytes(), p->Depth(), 1, row.black);
    RawPixelSet(p->Bits(), p->RowBytes(), p->Depth(), 2, row.almostWhite);
    if (row.depth == 32) RawPixelSet(p->Bits(), p->RowBytes(), 32, 3, 0x00FFFFFF);  // 4th byte 0
    if (row.depth == 16) RawPixelSet(p->Bits(), p->RowBytes(), 16, 3, 0xFFFF);      // top bit set
    ASSERT_TRUE(p->WhiteMaskBuild());
    // The mask has one bit per pixel whatever the picture's depth, leftmost pixel highest, so
    // pixels 0 to 3 are bits 7 to 4.
    const uint8_t mask = p->WhiteMaskBits()[0];
    EXPECT_EQ((mask >> 7) & 1, 1) << "white pixel";
    EXPECT_EQ((mask >> 6) & 1, 0) << "black pixel";
    EXPECT_EQ((mask >> 5) & 1, 0) << "almost white";
    // Only white pixels are changed in the copy; the almost white one keeps its value there. The
    // picture's own bits are separate from the copy.
    EXPECT_EQ(RawPixel(p->CopyBits(), p->RowBytes(), p->Depth(), 0, 0), row.black)
        << "white becomes black in the copy";
    EXPECT_EQ(RawPixel(p->CopyBits(), p->RowBytes(), p->Depth(), 2, 0), row.almostWhite);
    if (row.depth == 32 || row.depth == 16) {
      EXPECT_EQ((mask >> 4) & 1, 1) << "ignored bits";
    }

    // Changed pixels count only once the change is announced.
    const uint32_t white = row.depth == 8 ? 215 : row.depth <= 4 ? 0 : row.depth == 16 ? 0x7FFF : 0xFFFFFFFF;
    RawPixelSet(p->Bits(), p->RowBytes(), p->Depth(), 1, white);
    // The call succeeds although it returns the earlier mask. Code that writes through Bits() must
    // bump the change count itself, or the mask goes on describing the old pixels.
    ASSERT_TRUE(p->WhiteMaskBuild());
    EXPECT_EQ((p->WhiteMaskBits()[0] >> 6) & 1, 0) << "not rebuilt without a bump";
    ChangeCountBump(p.get());
    ASSERT_TRUE(p->WhiteMaskBuild());
    EXPECT_EQ((p->WhiteMaskBits()[0] >> 6) & 1, 1) << "rebuilt after the bump";
  }
}

HGLOBAL Block(int32_t width, int32_t height, int32_t bits, const std::vector<uint8_t>& pixels,
              DWORD compression = BI_RGB, const std::vector<uint8_t>& extra = {},
              size_t cut = 0) {
  // The layout is a 40-byte header, then extra (palette or colour masks), then the pixels. cut
  // drops bytes from the end of the pixels while the header still announces them all. The caller
  // frees the block.
  const size_t size = 40 + extra.size() + pixels.size() - cut;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  // The image size and colour count are left at 0, so a loader has to work out the row sizes
  // itself and take a full palette at 8 bits.
  BITMAPINFOHEADER header{40, width, height, 1, WORD(bits), compression, 0, 0, 0, 0, 0};
  std::memcpy(p, &header, 40);
  std::memcpy(p + 40, extra.data(), extra.size());
  std::memcpy(p + 40 + extra.size(), pixels.data(), pixels.size() - cut);
  GlobalUnlock(h);
  return h;
}

// Low byte first gives blue, green, red, alpha in memory, the order of a 32-bit DIB.
std::vector<uint8_t> Bgra(std::initializer_list<uint32_t> argb) {
  std::vector<uint8_t> out;
  for (uint32_t v : argb) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
  }
  return out;
}

TEST_F(DibPictureTest, LoadPackedDibAt32BitsKeepsOrientationAndMakesTheMask) {
  // In memory the first row is 0x11, 0x22 and the second 0x33, 0x44. The sign of the height
  // decides which one is on top.
  const auto pixels = Bgra({0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444});
  const struct {
    int32_t height;
    uint32_t topLeft, bottomLeft;
    const char* why;
  } rows[] = {{-2, 0x111111, 0x333333, "top-down as it is"},
              {2, 0x333333, 0x111111, "bottom-up rows reversed"}};
  for (const auto& row : rows) {
    PicturePtr p = Make(32, 2, 2);
    HGLOBAL h = Block(2, row.height, 32, pixels);
    EXPECT_TRUE(DibPictureLoadPackedDib(p.get(), h)) << row.why;
    // The block stays with the caller after loading. The pixels are compared once it is freed, so
    // the picture must hold its own copy.
    GlobalFree(h);
    EXPECT_EQ(PixelAt(p.get(), 0, 0), row.topLeft) << row.why;
    EXPECT_EQ(PixelAt(p.get(), 0, 1), row.bottomLeft) << row.why;
    EXPECT_EQ(p->Mask(), nullptr) << "all alpha 255: no mask";
  }
  PicturePtr p = Make(32, 2, 2);
  // One pixel that is not opaque is enough to need a mask. Alpha 0x80 is 128 and gives mask 255 -
  // 128 = 127, or 0x7F.
  HGLOBAL h = Block(2, -2, 32, Bgra({0xFF000000, 0x00FFFFFF, 0xFF000000, 0x80000000}));
  ASSERT_TRUE(DibPictureLoadPackedDib(p.get(), h));
  GlobalFree(h);
  ASSERT_NE(p->Mask(), nullptr);
  const auto* mask = static_cast<const DibPicture*>(p->Mask());
  EXPECT_EQ(PixelAt(mask, 0, 0), 0u) << "opaque: black";
  EXPECT_EQ(PixelAt(mask, 1, 0), 0xFFFFFFu) << "alpha 0: white";
  EXPECT_EQ(PixelAt(mask, 1, 1), 0x7F7F7Fu) << "255 - alpha";

  // Bit fields: the three masks sit between header and pixels.
  PicturePtr q = Make(32, 1, 1);
  // The extra bytes are the masks 0x00FF0000, 0x0000FF00 and 0x000000FF, low byte first. Taking
  // them for pixels would put the image 12 bytes too early.
  HGLOBAL f = Block(1, 1, 32, Bgra({0xFF123456}), BI_BITFIELDS,
                    {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0});
  EXPECT_TRUE(DibPictureLoadPackedDib(q.get(), f));
  GlobalFree(f);
  EXPECT_EQ(PixelAt(q.get(), 0, 0), 0x123456u);
}

TEST_F(DibPictureTest, LoadPackedDibRefusesBlocksThatDoNotFit) {
  // Four pixels are exactly 16 bytes. Cutting 4 leaves the last row short; with bit fields the
  // masks would use up 12 and leave only 4 for the rows.
  const auto four = Bgra({0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404});
  const struct {
    HGLOBAL block;
    const char* why;
  } rows[] = {
      {Block(2, 2, 24, std::vector<uint8_t>(16, 0)), "another bit count"},
      {Block(3, 2, 32, Bgra({1, 2, 3, 4, 5, 6})), "wider than the picture"},
      {Block(2, 3, 32, Bgra({1, 2, 3, 4, 5, 6})), "taller than the picture"},
      {Block(2, 2, 32, four, BI_RGB, {}, 4), "rows cut short"},
      {Block(2, 2, 32, four, BI_RLE8), "compressed"},
      {Block(2, 2, 32, four, BI_BITFIELDS), "bit fields without room for the masks and rows"},
  };
  for (const auto& row : rows) {
    PicturePtr p = Make(32, 2, 2);
    EXPECT_FALSE(DibPictureLoadPackedDib(p.get(), row.block)) << row.why;
    // The picture starts white, so four white pixels left mean that a refused block has not been
    // copied even in part.
    EXPECT_EQ(PixelsOf(p.get(), 0xFFFFFF).size(), 4u) << row.why << ": nothing copied";
    GlobalFree(row.block);
  }
  // 12 bytes cannot hold the 40-byte header, so the block's size must be checked before any field
  // is read.
  HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE, 12);
  PicturePtr p = Make(32, 2, 2);
  EXPECT_FALSE(DibPictureLoadPackedDib(p.get(), tiny)) << "shorter than a header";
  GlobalFree(tiny);
}

TEST_F(DibPictureTest, LoadPackedDibAtPaletteDepthsMapsColours) {
  std::vector<uint8_t> palette(256 * 4, 0);
  // Palette entries are blue, green, red and an unused byte, so offset 2 is red.
  palette[4 * 1 + 2] = 255;  // index 1 = red
  palette[4 * 2 + 0] = palette[4 * 2 + 1] = palette[4 * 2 + 2] = 255;  // index 2 = white
  // One row from the top: two indices, then two bytes of padding.
  HGLOBAL h = Block(2, -1, 8, {1, 2, 0, 0}, BI_RGB, palette);
  PicturePtr p = Make(8, 2, 1);
  ASSERT_TRUE(DibPictureLoadPackedDib(p.get(), h));
  GlobalFree(h);
  // Indices are translated by colour and not copied: 1 in the block's palette becomes 180 in the
  // picture's own.
  EXPECT_EQ(p->Bits()[0], 36 * 5) << "red in the colour cube";
  EXPECT_EQ(p->Bits()[1], 215) << "white in the colour cube";
}

TEST_F(DibPictureTest, NativeImagesTakeAReferenceOnlyWhenGiven) {
  PicturePtr p = Make(32, 2, 2);
  NativeImageDescriptor d{};
  ASSERT_TRUE(p->NativeImageGet(&d, 5));
  EXPECT_EQ(d.kind, 5);
  EXPECT_EQ(d.width, 2);
  // One reference is the test's own, the other is held for the exported image until
  // NativeImageRelease.
  EXPECT_EQ(p->Count(), 2);
  {
    // The descriptor stores handles in 32 bits. Going through intptr_t extends the sign, which
    // restores a handle on 64-bit Windows as well.
    auto* block = static_cast<uint8_t*>(GlobalLock(reinterpret_cast<HGLOBAL>(intptr_t(d.handle))));
    ASSERT_NE(block, nullptr);
    // The pixels start after the 40-byte header, and the fourth byte of each is its alpha.
    EXPECT_EQ(block[40 + 3], 255) << "exports state alpha";
    block[40] = 0x10, block[41] = 0x20, block[42] = 0x30;  // pixel (0, 0)
    GlobalUnlock(reinterpret_cast<HGLOBAL>(intptr_t(d.handle)));
  }
  // Taken before the release, because writing the block back changes the pixels and has to raise
  // the count.
  const int32_t changes = p->ChangeCount();
  // Ends the export: the block's pixels go back into the picture, the block is dropped and the
  // reference is given up.
  p->NativeImageRelease();
  EXPECT_EQ(p->Count(), 1);
  EXPECT_EQ(PixelAt(p.get(), 0, 0), 0x302010u) << "the edit is written back";
  EXPECT_EQ(p->ExportedBlock(), nullptr);
  EXPECT_GT(p->ChangeCount(), changes);

  ASSERT_TRUE(p->NativeImageGet(&d, 7));
  // This kind hands out the picture's own bitmap instead of a separate block, so it must not be
  // deleted by the receiver.
  EXPECT_EQ(d.handle, int32_t(reinterpret_cast<intptr_t>(p->Bitmap())));
  p->NativeImageRelease();
  EXPECT_EQ(p->Count(), 1);

  EXPECT_FALSE(p->NativeImageGet(&d, 11));
  EXPECT_EQ(p->Count(), 1) << "a refusal takes no reference";
  // The base class has no image to export and refuses, yet still fills in the size: corners (0, 0)
  // and (3, 4) are height 3 and width 4.
  PicturePort base(false, ShortRectPackFirst(0, 0), ShortRectPackFirst(3, 4));
  EXPECT_FALSE(base.NativeImageGet(&d, 5));
  EXPECT_EQ(base.Count(), 1);
  EXPECT_EQ(d.width, 4);
  EXPECT_EQ(d.height, 3);
}

TEST_F(DibPictureTest, MemoryDcExistsOnlyWhileLocked) {
  PicturePtr p = Make(32, 2, 2);
  EXPECT_EQ(p->MemoryDc(), nullptr);
  int32_t a = 0, b = 0;
  HDC first = p->PictureDcLock(&a);
  HDC second = p->PictureDcLock(&b);
  EXPECT_EQ(a, 1);
  // Locks nest: the second one gives out the same DC and raises the count.
  EXPECT_EQ(first, second);
  EXPECT_EQ(p->DcLockCount(), 2);
  // TA_BASELINE is 24 and shares a bit with TA_BOTTOM, which is 8, so the whole value is compared
  // and not just tested for nonzero.
  EXPECT_EQ(GetTextAlign(first) & TA_BASELINE, UINT(TA_BASELINE));
  // The DC must outlive this unlock, since one lock remains; the last unlock removes it.
  p->PictureDcUnlock(b);
  EXPECT_NE(p->MemoryDc(), nullptr);
  p->PictureDcUnlock(a);
  EXPECT_EQ(p->MemoryDc(), nullptr);
  // Announced before the surplus unlock, which reports one check and leaves the count at 0.
  ExpectChecks(1);
  p->PictureDcUnlock(1);  // one unlock too many
  EXPECT_EQ(p->DcLockCount(), 0);
}

TEST_F(DibPictureTest, MasksEnsureSetAndCopy) {
  PicturePtr p = Make(8, 4, 4);
  // The depth asked for is not the depth given: 8 is requested here and 32 below, and both return
  // the same 32-bit mask.
  PicturePort* ensured = p->MaskEnsure(8);
  ASSERT_NE(ensured, nullptr);
  EXPECT_EQ(ensured->Depth(), 32) << "DIB masks are 32-bit";
  EXPECT_EQ(PixelsOf(static_cast<DibPicture*>(ensured), 0xFFFFFF).size(), 16u)
      << "a new mask is fully transparent";
  EXPECT_EQ(p->MaskEnsure(32), ensured) << "cached";

  PicturePtr shape = Make(32, 4, 4);
  {
    // The inner block ends the context before the shape is used as a mask, so its drawing is
    // finished by then.
    ContextPtr c(DrawingContextCreate(shape.get()));
    c->ColourSet(DrawColour{0, 0, 0, 0});
    // Top 0, left 0, bottom 4, right 2: the two left columns become black, that is opaque, and the
    // rest stays white.
    const ShortRect half{0, 0, 4, 2};
    c->FillRect(&half);
  }
  p->MaskSet(shape.get());
  ASSERT_NE(p->Mask(), nullptr);
  const auto* mask = static_cast<const DibPicture*>(p->Mask());
  EXPECT_EQ(PixelAt(mask, 0, 0), 0u);
  EXPECT_EQ(PixelAt(mask, 3, 3), 0xFFFFFFu);

  // The copy belongs to the caller. It is converted to the picture's depth, so black and white
  // appear as cube indices 0 and 215.
  PicturePtr copy(static_cast<DibPicture*>(MaskCopyGet(p.get())));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Depth(), 8) << "the picture's own depth";
  EXPECT_EQ(copy->Bits()[0], 0) << "black";
  EXPECT_EQ(copy->Bits()[3], 215) << "white";

  PicturePort* got = p->MaskGet();
  // MaskGet adds a reference for the caller, who must release it; Mask() adds none.
  EXPECT_EQ(got->Count(), 2);
  PicturePortRelease(got);
  // Null removes the mask, and after that there is nothing to copy either.
  p->MaskSet(nullptr);
  EXPECT_EQ(p->Mask(), nullptr);
  EXPECT_EQ(MaskCopyGet(p.get()), nullptr);
}

TEST_F(DibPictureTest, PicturesDrawOpaqueOrWhiteTransparentAndReadOnlyTheirOwnPixels) {
  PicturePtr source = Make(32, 4, 4);
  {
    ContextPtr c(DrawingContextCreate(source.get()));
    c->ColourSet(DrawColour{0, 0, 255, 0});
    const ShortRect left{0, 0, 4, 2};
    c->FillRect(&left);  // left half blue, right half white
  }
  const struct {
    bool whiteTransparent;
    uint32_t right;
  } rows[] = {{false, 0xFFFFFF}, {true, 0xFF0000}};
  for (const auto& row : rows) {
    PicturePtr target = Make(32, 10, 10);
    ContextPtr c(DrawingContextCreate(target.get()));
    c->ColourSet(DrawColour{255, 0, 0, 0});
    const ShortRect all{0, 0, 10, 10};
    c->FillRect(&all);
    // The 4 x 4 picture covers columns and rows 2 to 5, so (5, 5) is its last pixel, from the
    // white half, and (6, 6) lies just outside. With white transparent the red below shows at (5,
    // 5).
    c->PictureDrawAt(2, 2, source.get(), 0, 0, 4, 4, row.whiteTransparent);
    c->DrawEnd();
    EXPECT_EQ(PixelAt(target.get(), 2, 2), 0x0000FFu);
    EXPECT_EQ(PixelAt(target.get(), 5, 5), row.right) << "white transparent " << row.whiteTransparent;
    EXPECT_EQ(PixelAt(target.get(), 6, 6), 0xFF0000u);
  }
  // A source rectangle larger than the picture reads only the picture.
  PicturePtr target = Make(32, 10, 10);
  ContextPtr c(DrawingContextCreate(target.get()));
  c->ColourSet(DrawColour{255, 0, 0, 0});
  const ShortRect all{0, 0, 10, 10};
  c->FillRect(&all);
  const ShortRect into{0, 0, 10, 10};
  // The rectangle gives the position but does not stretch: only 4 x 4 pixels are drawn from its
  // corner.
  source->PictureDrawInto(c.get(), &into, false);
  // The source starts at -4 and is 10 wide, drawn 20 wide, so source column 0 lands at (0 + 4) * 2
  // = 8. Target pixel 7 belongs to source column -1, which does not exist and must leave the red
  // alone.
  c->PictureDrawScaled(0, 0, 20, 20, source.get(), -4, -4, 10, 10, false);  // scaled x2
  c->DrawEnd();
  EXPECT_EQ(PixelAt(target.get(), 8, 8), 0x0000FFu) << "source (0,0) lands at 8,8";
  EXPECT_EQ(PixelAt(target.get(), 7, 7), 0xFF0000u) << "outside the picture: nothing drawn";
  EXPECT_EQ(PixelAt(target.get(), 1, 1), 0x0000FFu) << "drawn into at (0, 0) unscaled";
  EXPECT_EQ(PixelAt(target.get(), 5, 5), 0xFF0000u) << "past the picture's 4 x 4";
}

TEST_F(DibPictureTest, CopyFromStretchesAnotherPicture) {
  PicturePtr source = Make(32, 2, 2);
  {
    ContextPtr c(DrawingContextCreate(source.get()));
    c->ColourSet(DrawColour{0, 255, 0, 0});
    // Only the top row is green, so each source row should fill two of the target's four rows.
    const ShortRect top{0, 0, 1, 2};
    c->FillRect(&top);
  }
  PicturePtr target = Make(24, 4, 4);
  // The copy changes size and depth at once: 2 x 2 at 32 bits into 4 x 4 at 24 bits.
  DibPictureCopyFrom(target.get(), source.get());
  // The stretched pixels are read straight from memory, so pending GDI work has to finish first.
  GdiFlush();
  const uint8_t* top = target->Bits();
  const uint8_t* bottom = target->Bits() + 3 * target->RowBytes();
  EXPECT_EQ(top[1], 255);
  EXPECT_EQ(top[0], 0);
  // Blue is the byte that tells the rows apart: 255 in white and 0 in green.
  EXPECT_EQ(bottom[0], 255) << "white stays white";
}

}  // namespace
