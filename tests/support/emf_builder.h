// Enhanced metafiles written record by record, so a test controls every
// byte of the record stream (sizes, counts and offsets included).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class EmfBuilder {
 public:
  // A header of 108 bytes with the bounds (left, top, right, bottom) and
  // `handles` slots in its object table.
  explicit EmfBuilder(uint16_t handles = 8, int32_t left = 0, int32_t top = 0,
                      int32_t right = 100, int32_t bottom = 100) {
    Word(1), Word(108);
    Word(uint32_t(left)), Word(uint32_t(top)), Word(uint32_t(right)), Word(uint32_t(bottom));
    for (int i = 0; i < 4; ++i) Word(0);  // frame
    Word(0x464D4520), Word(0x10000);
    Word(0), Word(0);                        // bytes and records, set by Finish
    Word(handles);                           // handles and the reserved half
    for (int i = 0; i < 12; ++i) Word(0);    // description .. micrometres
    records_ = 1;
  }

  // A record of the type whose body is the words given; its size is what
  // they take unless `size` says otherwise (a lying size).
  EmfBuilder& Record(uint32_t type, std::initializer_list<int32_t> words, uint32_t size = 0) {
    std::vector<uint8_t> body;
    for (int32_t w : words) Append(&body, uint32_t(w));
    return Raw(type, body, size);
  }
  // A record of the type with the body bytes (padded to 4).
  EmfBuilder& Raw(uint32_t type, std::vector<uint8_t> body, uint32_t size = 0) {
    while (body.size() % 4) body.push_back(0);
    Word(type);
    Word(size ? size : uint32_t(8 + body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    ++records_;
    return *this;
  }

  // The metafile with its end-of-file record and the header's totals.
  std::vector<uint8_t> Finish() {
    Record(14, {0, 0, 20});
    std::vector<uint8_t> out = bytes_;
    const uint32_t total = uint32_t(out.size());
    std::memcpy(out.data() + 48, &total, 4);
    std::memcpy(out.data() + 52, &records_, 4);
    return out;
  }

  // Body helpers.
  static void Append(std::vector<uint8_t>* body, uint32_t w) {
    for (int i = 0; i < 4; ++i) body->push_back(uint8_t(w >> (8 * i)));
  }
  // An EMR_EXTTEXTOUTW/A body: reference point, the text at offset 76
  // (UTF-16LE when `wide`); `chars` and `offset` override the true values.
  static std::vector<uint8_t> TextBody(int32_t x, int32_t y, const std::u16string& text, bool wide,
                                       int64_t chars = -1, int64_t offset = -1) {
    std::vector<uint8_t> body;
    for (int i = 0; i < 4; ++i) Append(&body, 0);  // bounds
    Append(&body, 1);                               // graphics mode
    Append(&body, 0), Append(&body, 0);             // scales
    Append(&body, uint32_t(x)), Append(&body, uint32_t(y));
    Append(&body, uint32_t(chars >= 0 ? chars : int64_t(text.size())));
    Append(&body, uint32_t(offset >= 0 ? offset : 76));
    for (int i = 0; i < 6; ++i) Append(&body, 0);  // options, rectangle, advances
    for (char16_t c : text) {
      body.push_back(uint8_t(c));
      if (wide) body.push_back(uint8_t(c >> 8));
    }
    return body;
  }
  // An EMR_EXTCREATEFONTINDIRECTW body: handle, LOGFONTW of the height,
  // weight, italic and underline bytes and face.
  static std::vector<uint8_t> FontBody(uint32_t handle, int32_t height, int32_t weight,
                                       bool italic, bool underline, const std::u16string& face) {
    std::vector<uint8_t> body;
    Append(&body, handle);
    Append(&body, uint32_t(height));
    for (int i = 0; i < 3; ++i) Append(&body, 0);
    Append(&body, uint32_t(weight));
    body.push_back(italic), body.push_back(underline);
    for (int i = 0; i < 6; ++i) body.push_back(0);
    for (size_t i = 0; i < 32; ++i) {
      const char16_t c = i < face.size() ? face[i] : 0;
      body.push_back(uint8_t(c)), body.push_back(uint8_t(c >> 8));
    }
    return body;
  }
  // An EMR_STRETCHDIBITS body drawing a packed DIB of `width` x `height`
  // 24-bit pixels (all `bgr`) at (x, y); the offsets and sizes can lie.
  static std::vector<uint8_t> StretchBody(int32_t x, int32_t y, int32_t width, int32_t height,
                                          uint32_t bgr, int64_t infoOffset = -1,
                                          int64_t bitsBytes = -1) {
    const uint32_t rowBytes = (3 * uint32_t(width) + 3) / 4 * 4;
    const uint32_t pixels = rowBytes * uint32_t(height);
    std::vector<uint8_t> body;
    for (int i = 0; i < 4; ++i) Append(&body, 0);  // bounds
    Append(&body, uint32_t(x)), Append(&body, uint32_t(y));
    Append(&body, 0), Append(&body, 0);             // source origin
    Append(&body, uint32_t(width)), Append(&body, uint32_t(height));
    Append(&body, uint32_t(infoOffset >= 0 ? infoOffset : 80)), Append(&body, 40);
    Append(&body, 120), Append(&body, uint32_t(bitsBytes >= 0 ? bitsBytes : pixels));
    Append(&body, 0), Append(&body, 0x00CC0020);     // usage, raster operation
    Append(&body, uint32_t(width)), Append(&body, uint32_t(height));
    // BITMAPINFOHEADER at offset 80 of the record, the bits at 120.
    Append(&body, 40), Append(&body, uint32_t(width)), Append(&body, uint32_t(height));
    Append(&body, 1 | 24 << 16), Append(&body, 0), Append(&body, pixels);
    for (int i = 0; i < 4; ++i) Append(&body, 0);
    for (uint32_t row = 0; row < uint32_t(height); ++row) {
      for (int32_t px = 0; px < width; ++px)
        body.push_back(uint8_t(bgr)), body.push_back(uint8_t(bgr >> 8)),
            body.push_back(uint8_t(bgr >> 16));
      for (uint32_t pad = 3 * uint32_t(width); pad < rowBytes; ++pad) body.push_back(0);
    }
    return body;
  }

 private:
  void Word(uint32_t w) { Append(&bytes_, w); }
  std::vector<uint8_t> bytes_;
  uint32_t records_ = 0;
};
