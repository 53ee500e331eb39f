// BMP bytes into 24-bit pictures, over generated files of every layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/pictures/bmp_decode.h"
#include "graphics/pictures/bmp_format.h"
#include "tests/support/harness.h"

namespace {

// Bytes go out low first, as BMP files store them, whatever the byte order of the machine. The
// cast to char keeps the low 8 bits.
void Put16(std::string& s, uint32_t v) { s += char(v), s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A 2x2 image: top row red, green; bottom row blue, white (B G R bytes).
const uint32_t kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// The parts are built separately and joined at the end, because the file header needs the sizes of
// all the others. The combination of a 12-byte header with topDown is not handled here: that
// header is written the same either way.
std::string Bmp(int headerSize, int depth, bool topDown, bool fileHeader) {
  std::string header;
  if (headerSize == 12) {
    // The core header stores width and height in 16 bits each, against 32 in the longer ones.
    Put32(header, 12), Put16(header, 2), Put16(header, 2), Put16(header, 1), Put16(header, depth);
  } else {
    // A negative height marks rows stored from the top down; -2 is written as 0xFFFFFFFE.
    Put32(header, headerSize), Put32(header, 2), Put32(header, topDown ? uint32_t(-2) : 2);
    Put16(header, 1), Put16(header, depth);
    Put32(header, 0);  // BI_RGB
    // 20 bytes are written so far, so a 40-byte header gets 20 zeros and a 124-byte one 104. The
    // zero colour count means a full palette for the depth.
    header.append(headerSize - 20, '\0');
  }
  std::string palette;
  const int entries = depth <= 8 ? (1 << depth) : 0;
  for (int i = 0; i < entries; ++i) {
    // Entries after the first four are black, so a wrong index at 4 or 8 bits shows up as a wrong
    // colour.
    const uint32_t c = i < 4 ? kColours[i] : 0;
    palette += char(c), palette += char(c >> 8), palette += char(c >> 16);
    // Palette entries take 3 bytes after a core header and 4 after the others.
    if (headerSize != 12) palette += '\0';
  }
  auto rowOf = [&](int y) {  // y counts from the top
    std::string row;
    const int first = 2 * y;
    // The leftmost pixel is the highest bit. Only the lowest bit of the index fits, so both rows
    // become 0x40: index 0, then 1.
    if (depth == 1) row += char((first & 1 ? 0x80 : 0) | ((first + 1) & 1 ? 0x40 : 0));
    // The left pixel takes the high half of the byte: the bottom row is 2 << 4 | 3 = 0x23.
    if (depth == 4) row += char(first << 4 | (first + 1));
    if (depth == 8) row += char(first), row += char(first + 1);
    for (int x = 0; x < 2 && depth >= 24; ++x) {
      const uint32_t c = kColours[first + x];
      row += char(c), row += char(c >> 8), row += char(c >> 16);
      if (depth == 32) row += '\0';
    }
    // Rows are padded to a multiple of 4 bytes: two 24-bit pixels take 6 bytes and are stored as
    // 8.
    row.resize((row.size() + 3) / 4 * 4, '\0');
    return row;
  };
  std::string pixels = topDown ? rowOf(0) + rowOf(1) : rowOf(1) + rowOf(0);
  std::string out;
  if (fileHeader) {
    out = "BM";
    Put32(out, uint32_t(14 + header.size() + palette.size() + pixels.size()));
    Put32(out, 0);
    // The offset of the pixels from the start of the file: 14 + 40 = 54 at 24 bits, and 14 + 40 +
    // 1024 = 1078 at 8 bits with a 40-byte header.
    Put32(out, uint32_t(14 + header.size() + palette.size()));
  }
  return out + header + palette + pixels;
}

// What the 1-bit palette (black and white only: red, green) gives.
uint32_t Expected(int depth, int index) {
  if (depth != 1) return kColours[index];
  // Indices 2 and 3 fold to 0 and 1, so the bottom row repeats red and green.
  return kColours[index & 1];
}

// Decoded rows are packed without padding, top row first, with blue as the first byte, so the
// result compares directly with kColours.
uint32_t PixelAt(const BmpImage& image, int x, int y) {
  const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 3;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

TEST(BmpDecode, EveryHeaderDepthAndRowOrder) {
  for (int headerSize : {12, 40, 124})
    for (int depth : {1, 4, 8, 24, 32})
      for (bool topDown : {false, true})
        for (bool fileHeader : {false, true}) {
          if (headerSize == 12 && (topDown || depth == 32)) continue;  // the core header has neither
          const std::string bytes = Bmp(headerSize, depth, topDown, fileHeader);
          BmpImage image;
          const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
          ASSERT_EQ(BmpDecode(data, bytes.size(), fileHeader, &image), BmpStatus::Ok)
              << headerSize << "/" << depth << "/" << topDown << "/" << fileHeader;
          for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PixelAt(image, i % 2, i / 2), Expected(depth, i))
                << headerSize << "/" << depth << "/" << topDown << " pixel " << i;
          // Every shorter prefix is refused without reading past it.
          for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(3)}) {
            // The copy is exactly as long as the cut, so a read past the end leaves the allocation
            // instead of finding the rest of the file. Even one missing byte, often just row
            // padding, must be refused.
            std::vector<uint8_t> part(data, data + cut);
            EXPECT_NE(BmpDecode(part.data(), part.size(), fileHeader, &image), BmpStatus::Ok)
                << headerSize << "/" << depth << " cut at " << cut;
          }
        }
}

TEST(BmpDecode, BitFieldsAndBadInput) {
  std::string v5;
  // Compression 3 is BI_BITFIELDS: the three colour masks follow the 40-byte header.
  Put32(v5, 40), Put32(v5, 1), Put32(v5, 1), Put16(v5, 1), Put16(v5, 16), Put32(v5, 3);
  v5.append(20, '\0');
  Put32(v5, 0xF800), Put32(v5, 0x07E0), Put32(v5, 0x001F);  // 565
  // All five red bits are set, and they must widen to 0xFF, not to 0xF8.
  Put16(v5, 0xF800), Put16(v5, 0);  // one red pixel, padded row
  BmpImage image;
  ASSERT_EQ(BmpDecode(reinterpret_cast<const uint8_t*>(v5.data()), v5.size(), false, &image),
            BmpStatus::Ok);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000u);

  std::string odd;
  Put32(odd, 20);
  // Enough bytes follow that the refusal is about the header size and not about the length.
  odd.append(40, '\0');
  EXPECT_EQ(BmpDecode(reinterpret_cast<const uint8_t*>(odd.data()), odd.size(), false, &image),
            BmpStatus::BadHeaderSize);
  // Bit fields in a header too short to hold them (found by fuzzing): the
  // masks were read past the header.
  std::string shortFields;
  Put32(shortFields, 44), Put32(shortFields, 1), Put32(shortFields, 1), Put16(shortFields, 1),
      Put16(shortFields, 32), Put32(shortFields, 3);
  // 20 + 24 = 44 bytes, exactly the header announced. Masks starting at byte 40 would run to byte
  // 52.
  shortFields.append(24, '\0');
  EXPECT_EQ(BmpDecode(reinterpret_cast<const uint8_t*>(shortFields.data()), shortFields.size(),
                      false, &image),
            BmpStatus::Unsupported);
  std::string rle = Bmp(40, 8, false, false);
  // Byte 16 is the low byte of the compression field, after 4 + 4 + 4 + 2 + 2 bytes; the rest of
  // the block stays a valid 8-bit image.
  rle[16] = 1;  // BI_RLE8
  EXPECT_EQ(BmpDecode(reinterpret_cast<const uint8_t*>(rle.data()), rle.size(), false, &image),
            BmpStatus::Unsupported);
}

class BmpPictures : public LeakCheckedTest {};

TEST_F(BmpPictures, DecodeToAPicture) {
  const std::string bytes = Bmp(40, 8, false, true);
  DibPicture* picture = BmpDecodeToRgb24(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         uint32_t(bytes.size()), 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Depth(), 24);
  const uint8_t* top = picture->Bits();
  EXPECT_EQ(top[2], 0xFF) << "top-left red";
  // The picture's rows run from the top although the file's run from the bottom, so one row
  // further on is the lower one.
  const uint8_t* bottom = picture->Bits() + picture->RowBytes();
  EXPECT_EQ(bottom[0], 0xFF) << "bottom-left blue";
  PicturePortRelease(picture);

  std::string odd;
  Put32(odd, 20);
  odd.append(40, '\0');
  EXPECT_EQ(BmpDecodeToRgb24(reinterpret_cast<const uint8_t*>(odd.data()), uint32_t(odd.size()), 0),
            nullptr);
  // The bad header size is reported as one check. The truncated call after it must add none.
  ExpectChecks(1);
  EXPECT_EQ(BmpDecodeToRgb24(reinterpret_cast<const uint8_t*>(bytes.data()), 20, 1), nullptr)
      << "truncated: refused without a report";
}

}  // namespace
