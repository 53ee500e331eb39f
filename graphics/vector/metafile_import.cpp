#include "graphics/vector/metafile_import.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/base/ascii.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "graphics/bmp/bmp_decode.h"
#include "graphics/bmp/dib_conversions.h"
#include "graphics/objects/picture_object.h"
#include "graphics/vector/emf_replay.h"
#include "graphics/vector/vector_shapes.h"

namespace {

// Whether the path ends in the extension, ignoring ASCII letter case (the
// file system does too).
bool EndsWith(const uint8_t* bytes, uint32_t length, const char* extension) {
  if (length < 4) return false;
  for (uint32_t i = 0; i < 4; ++i)
    if (AsciiToLower(bytes[length - 4 + i]) != uint8_t(extension[i])) return false;
  return true;
}

StringRecord* Utf8Record(const std::string& utf8) {
  return utf8.empty() ? nullptr : StringMake(utf8.data(), uint32_t(utf8.size()), Encoding::UTF8);
}

// The record's characters as UTF-8: UTF-16LE as it is, ANSI bytes through
// the ANSI code page.
std::string TextOfUnguarded(const EmfShape& shape) {
  std::wstring wide;
  if (shape.ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, shape.text.data(), int(shape.text.size()),
                                      nullptr, 0);
    if (n <= 0) return std::string();
    wide.resize(size_t(n));
    MultiByteToWideChar(CP_ACP, 0, shape.text.data(), int(shape.text.size()), wide.data(), n);
  } else {
    wide.resize(shape.text.size() / 2);
    for (size_t i = 0; i < wide.size(); ++i)
      wide[i] = wchar_t(uint8_t(shape.text[2 * i]) | uint8_t(shape.text[2 * i + 1]) << 8);
  }
  return UTF8FromWide(wide);
}
// Whether the record's characters convert to no text at all.
bool TextIsEmpty(const EmfShape& shape) noexcept {
  try {
    return TextOfUnguarded(shape).empty();
  } catch (...) {
    return false;
  }
}
StringRecord* TextOf(const EmfShape& shape) noexcept {
  try {
    return Utf8Record(TextOfUnguarded(shape));
  } catch (...) {
    return nullptr;
  }
}
StringRecord* FaceOf(const EmfShape& shape) noexcept {
  try {
    return Utf8Record(UTF8FromWide(std::wstring(shape.fontName.begin(), shape.fontName.end())));
  } catch (...) {
    return nullptr;
  }
}

// The picture of a packed DIB in *out. False when memory ran out; true
// with null when the decoder refuses the bitmap.
bool PictureOfDib(const std::vector<uint8_t>& dib, DibPicture** out) noexcept {
  *out = nullptr;
  BmpImage image;
  try {
    if (BmpDecode(dib.data(), dib.size(), false, &image) != BmpStatus::kOk) return true;
  } catch (...) {
    return false;
  }
  *out = RowsToPicture(image.rows.data(), image.rowBytes, ShortRectPackFirst(0, 0),
                       ShortRectPackFirst(int16_t(image.height), int16_t(image.width)));
  return *out != nullptr;
}

void StyleInto(VectorShapeData* d, const EmfStyle& style) {
  d->border = style.border ? 1 : 0;
  d->borderColour = style.borderColour;
  d->borderWidth = style.borderWidth;
  d->fill = style.fill ? 1 : 0;
  d->fillColour = style.fillColour;
}

// A new shape object (one reference) of the description, whole; null when
// memory runs out for any part of it.
RuntimeObject* ShapeObjectOf(const EmfShape& shape) {
  RuntimeObject* object = VectorShapeNew(shape.kind);
  VectorShapeData* d = VectorShapeDataOf(object);
  if (!d) return nullptr;
  bool whole = true;
  StyleInto(d, shape.style);
  d->width = shape.width, d->height = shape.height;
  d->centreX = shape.centreX, d->centreY = shape.centreY;
  d->x1 = shape.x1, d->y1 = shape.y1, d->x2 = shape.x2, d->y2 = shape.y2;
  d->cornerWidth = shape.cornerWidth, d->cornerHeight = shape.cornerHeight;
  d->startAngle = shape.startAngle, d->arcAngle = shape.arcAngle;
  switch (shape.kind) {
    case VectorShapeKind::kText: {
      d->textColour = shape.textColour;
      d->text = TextOf(shape);
      // Text that does not convert (no character of the code page) is none.
      whole = d->text || TextIsEmpty(shape);
      if (shape.hasFont) {
        d->fontSize = shape.fontSize;
        d->bold = shape.bold, d->italic = shape.italic, d->underline = shape.underline;
        d->fontName = FaceOf(shape);
        whole = whole && (d->fontName || shape.fontName.empty());
      }
      break;
    }
    case VectorShapeKind::kPicture: {
      // A bitmap the decoder refuses leaves the shape without a picture.
      DibPicture* pixels = nullptr;
      whole = PictureOfDib(shape.dib, &pixels);
      if (pixels) {
        d->sourceWidth = pixels->Width();
        d->sourceHeight = pixels->Height();
        d->picture = PictureObjectWrap(pixels);
        whole = d->picture != nullptr;
      }
      break;
    }
    case VectorShapeKind::kPolygon:
      for (const EmfShape& edge : shape.children) {
        RuntimeObject* line = ShapeObjectOf(edge);
        const bool kept = line && VectorGroupAppend(object, line);
        ObjectRelease(line);
        if (!kept) {
          ObjectRelease(object);
          return nullptr;
        }
      }
      break;
    default:
      break;
  }
  if (!whole) {
    ObjectRelease(object);
    return nullptr;
  }
  return object;
}

// The metafile's bytes as Windows reads them (it refuses what is not an
// enhanced metafile); empty when it does not open.
std::vector<uint8_t> MetafileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HENHMETAFILE metafile = GetEnhMetaFileW(path.c_str());
  if (!metafile) return bytes;
  const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
  if (size > 0) {
    bytes.resize(size);
    if (GetEnhMetaFileBits(metafile, size, bytes.data()) != size) bytes.clear();
  }
  DeleteEnhMetaFile(metafile);
  return bytes;
}

RuntimeObject* Import(StringRecord* path, int32_t* width, int32_t* height) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(StringBytes(path));
  const uint32_t length = StringByteLength(path);
  const std::wstring wide =
      WideFromUTF8(std::string_view(reinterpret_cast<const char*>(bytes), length));
  if (EndsWith(bytes, length, ".wmf")) {
    // A Windows metafile has no records to replay into shapes.
    if (HMETAFILE metafile = GetMetaFileW(wide.c_str())) DeleteMetaFile(metafile);
    return nullptr;
  }
  if (!EndsWith(bytes, length, ".emf")) return nullptr;
  const std::vector<uint8_t> file = MetafileBytes(wide);
  EmfReplayResult replay;
  if (file.empty() || !EmfReplay(file.data(), file.size(), &replay)) return nullptr;
  RuntimeObject* group = VectorShapeNew(VectorShapeKind::kGroup);
  if (!group) return nullptr;
  for (const EmfShape& shape : replay.shapes) {
    RuntimeObject* object = ShapeObjectOf(shape);
    const bool kept = object && VectorGroupAppend(group, object);
    ObjectRelease(object);
    if (!kept) {
      // Half a drawing is not the metafile: nothing rather than part.
      ObjectRelease(group);
      return nullptr;
    }
  }
  if (width) *width = replay.width;
  if (height) *height = replay.height;
  return group;
}

}  // namespace

RT_ENTRY RuntimeObject* MetafileImport(StringRecordRef path, int32_t* width,
                                       int32_t* height) noexcept {
  if (!path) return nullptr;
  try {
    return Import(path, width, height);
  } catch (...) {
    // The standard containers ran out of memory.
    return nullptr;
  }
}
