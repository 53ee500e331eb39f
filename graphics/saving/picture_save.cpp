/*
 * Turns a picture object into a file on disk, or into a GDI bitmap for callers that want one. A
 * save runs from PictureSave, which maps format codes to kinds, to PictureExportToFile, which
 * first hands the pixels to a GDI+ encoder and, if that fails, falls back to the writers here for
 * BMP and metafiles. The encoder path reads straight-alpha pixels through PixelsOf, while the
 * fallback writers work from a Source and flatten pixels onto a white 32-bit DIB. The dialog and
 * default saves are thin callers of PictureSave.
 */
#include "graphics/saving/picture_save.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "files/dialogs/file_dialog.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/native/native_file_item.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/alpha_drawing.h"
#include "graphics/pictures/argb_picture.h"
#include "graphics/pictures/dib_picture.h"
#include "graphics/vector/vector_draw.h"

using namespace Gdiplus::DllExports;

namespace {

// Read by ImageEncoderFind, which PictureSaveGdiplus calls before it reads pixels, so setting it
// makes that route fail early and leave the target file untouched.
bool g_encodersDisabled = false;

// The kinds that PictureExportToFile can write without GDI+. Of these, 350 also has a MIME type in
// MimeOf, so a BMP tries the encoder first; 300 and 301 have none and go straight to
// WriteMetafile.
constexpr int32_t kKindWmf = 300, kKindEmf = 301, kKindBmp = 350;

// Null means that GDI+ is not to be used for the code, which PictureSaveGdiplus reports as a plain
// failure without raising.
const wchar_t* MimeOf(int32_t code) {
  switch (code) {
    case 0: case 4: case 350: return L"image/bmp";
    case 150: return L"image/png";
    case 151: return L"image/jpeg";
    case 402: return L"image/gif";
    case 403: return L"image/tiff";
    default: return nullptr;
  }
}

// The native item of a file object; raises for another kind of item.
FileSystemItem* NativeItemOf(RuntimeObject* item) {
  FileSystemItem* native = item ? FileItemObjectItem(item) : nullptr;
  if (!native || !dynamic_cast<NativeFileItem*>(native)) {
    // Control can come back from the raise, so callers must test for null and stop; PictureSave
    // and PictureSaveDefault both return 0 then.
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "The item is not a file on a disk volume");
    return nullptr;
  }
  return native;
}

// Gives UTF-8 bytes for WideFromUTF8 and WithExtension, and an empty string when there is no item
// or no path. It doesn't check the kind of item; PictureSave has done that through NativeItemOf
// before its saves get here.
std::string NativePathOf(RuntimeObject* item) {
  FileSystemItem* native = item ? FileItemObjectItem(item) : nullptr;
  if (!native) return std::string();
  StringRecord* path = nullptr;
  native->NativePath(&path);
  // Adopting takes over the reference that NativePath handed out. The raw `path` stays usable
  // below because `owned` lives until the return, after the bytes have been copied.
  OwnedString owned = OwnedString::Adopt(path);
  return path ? std::string(reinterpret_cast<const char*>(StringBytes(path)), StringByteLength(path))
              : std::string();
}

// `path` with its extension replaced by (or, without one, given) `extension`.
std::string WithExtension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.find_last_of('.');
  // A dot counts only after the last slash, so a dotted folder isn't cut. "C:\my.dir\file" has its
  // dot at 5 and its slash at 9 and becomes "C:\my.dir\file.bmp", while "C:\a\pic.png" loses "png"
  // and becomes "C:\a\pic.bmp".
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                         ? path.substr(0, dot)
                         : path;
  return base + "." + extension;
}

// The picture's pixels as 32-bit top-down rows with alpha from its mask or
// white rule (the same alpha drawing uses), or an ARGB picture's own.
struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rows;
};
// Fills `out` with width * height packed pixels, row 0 at the top, whichever of the two port
// formats holds them. False for a picture without a port, for other formats and when the pixels
// can't be reached; `out` may then already hold the size, so use it only after true.
bool PixelsOf(RuntimeObject* picture, Pixels* out) {
  PictureObjectData* data = PictureDataOf(picture);
  PicturePort* port = data ? data->port : nullptr;
  if (!port) return false;
  out->width = port->Width();
  out->height = port->Height();
  HBITMAP bitmap = nullptr;
  if (port->FormatKind() == kFormatKindArgb) {
    int32_t depth = 0, rowBytes = 0;
    uint8_t* bits = nullptr;
    if (!port->PixelBufferGet(&depth, &bits, &rowBytes)) return false;
    out->rows.resize(size_t(out->width) * size_t(out->height));
    // Rows are copied one at a time because the port's row stride need not equal width * 4, while
    // `rows` has no padding. The buffer must stay held until the last row is copied.
    for (int32_t y = 0; y < out->height; ++y)
      std::memcpy(&out->rows[size_t(y) * size_t(out->width)], bits + size_t(y) * size_t(rowBytes),
                  size_t(out->width) * 4);
    port->PixelBufferRelease();
    return true;
  }
  if (port->FormatKind() != kFormatKindDib) return false;
  // The two zeros ask for alpha that is not premultiplied and for no zero-transparent treatment.
  // PictureSaveGdiplus declares the pixels as PixelFormat32bppARGB, which is straight alpha;
  // premultiplied values would come out too dark at soft edges.
  bitmap = AlphaBitmapMake(static_cast<DibPicture*>(port), port->Mask(), data->transparent == 1,
                           0, 0);
  if (!bitmap) return false;
  DIBSECTION section{};
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
  // returns the smaller BITMAP size. The comparison therefore also ensures that there are bits to
  // read directly.
  bool ok = GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) &&
            section.dsBm.bmBits && section.dsBm.bmBitsPixel == 32;
  if (ok) {
    out->rows.resize(size_t(out->width) * size_t(out->height));
    // The section is bottom-up: its last row is the picture's first.
    const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    // With a height of 3, picture row 0 is read from section row 2 and picture row 2 from section
    // row 0.
    for (int32_t y = 0; y < out->height; ++y)
      std::memcpy(&out->rows[size_t(y) * size_t(out->width)],
                  bits + size_t(out->height - 1 - y) * size_t(section.dsBm.bmWidthBytes),
                  size_t(out->width) * 4);
  }
  DeleteObject(bitmap);
  return ok;
}

// A 32-bit white DIB of width x height with the port (if any) drawn in;
// the caller releases it.
DibPicture* DibCopyOf(PicturePort* port, int32_t width, int32_t height) {
  // Sizes are packed height first and narrowed to 16 bits. PictureExportToFile refuses sides above
  // 32767 before its writers run, which keeps these casts from wrapping.
  DibPicture* copy = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                   ShortRectPackFirst(int16_t(height), int16_t(width)));
  if (!copy) return nullptr;
  if (!copy->IsValid()) {
    PicturePortRelease(copy);
    return nullptr;
  }
  if (port) DibPictureCopyFrom(copy, port);
  return copy;
}

// What is written: the port, or for a picture without pixels its vector
// content (when it has any) at its size.
struct Source {
  PicturePort* port;
  int32_t width, height;
  int32_t horizontalDpi, verticalDpi;
  RuntimeObject* vector;  // borrowed, or null
};

// A metafile's device context as the target of a drawing context, so that
// vector content is recorded through the same drawing as on screen.
class MetafileSurface final : public DrawingTarget {
 public:
  MetafileSurface(HDC dc, int32_t width, int32_t height) noexcept
      : dc_(dc), width_(width), height_(height) {}
  ShortRect TargetBounds() const noexcept override {
    // The order is top, left, bottom, right, so height comes before width.
    return ShortRect{0, 0, int16_t(height_), int16_t(width_)};
  }
  HDC PictureDcLock(int32_t* cookie) noexcept override {
    // There is nothing to lock in a metafile context: the same DC is given out each time, and the
    // cookie is just set to a defined value.
    if (cookie) *cookie = 0;
    return dc_;
  }

 private:
  HDC dc_;
  int32_t width_, height_;
};

// A write that succeeds but stores fewer bytes, as on a full disk, counts as a failure.
bool WriteAll(HANDLE file, const void* bytes, size_t count) {
  DWORD written = 0;
  return WriteFile(file, bytes, DWORD(count), &written, nullptr) && written == count;
}

// BMP through a 32-bit DIB and its packed form; the header's resolution
// is the picture's.
bool WriteBmp(const std::wstring& path, const Source& source) {
  DibPicture* copy = DibCopyOf(source.port, source.width, source.height);
  if (!copy) return false;
  bool ok = false;
  if (HGLOBAL block = copy->DibToPackedDib(false)) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (header) {
      // The colour table takes 4 bytes per entry: 2 entries make 8 bytes at 1 bit, 16 make 64 at 4
      // bits and 256 make 1024 at 8 bits. Deeper formats are counted as having none.
      const uint32_t paletteBytes = header->biBitCount == 1   ? 8
                                    : header->biBitCount == 2 ? 16
                                    : header->biBitCount == 4 ? 64
                                    : header->biBitCount == 8 ? 1024
                                                              : 0;
      // biSizeImage may be 0 for uncompressed bitmaps, so the size is then worked out from the
      // rows.
      const uint32_t imageBytes = header->biSizeImage
                                      ? header->biSizeImage
                                      : uint32_t(copy->RowBytes()) * uint32_t(copy->Height());
      // Dots per inch become pixels per metre, truncated: 72 / 0.0254 gives 2834.
      header->biXPelsPerMeter = LONG(source.horizontalDpi / 0.0254);
      header->biYPelsPerMeter = LONG(source.verticalDpi / 0.0254);
      // A packed DIB is a BMP file without its 14-byte file header. With a 40-byte info header and
      // no palette the pixels start at 14 + 40 = 54; 400 image bytes then make a file of 454, of
      // which 440 come from the block.
      const uint32_t offset = 14 + header->biSize + paletteBytes;
      const uint32_t fileSize = offset + imageBytes;
      uint8_t fileHeader[14] = {'B', 'M'};
      // The size belongs at byte 2 and the pixel offset at byte 10, both unaligned for 32-bit
      // values, hence the copies. The reserved bytes between them stay zero from the initialiser.
      std::memcpy(fileHeader + 2, &fileSize, 4);
      std::memcpy(fileHeader + 10, &offset, 4);
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        ok = WriteAll(file, fileHeader, 14) && WriteAll(file, header, fileSize - 14);
        // CloseHandle stands first so that the handle is closed even after a failed write; a
        // failing close also fails the save.
        ok = CloseHandle(file) && ok;
      }
      GlobalUnlock(block);
    }
    GlobalFree(block);
  }
  PicturePortRelease(copy);
  return ok;
}

// Draws the picture's pixels into a metafile device context.
bool DrawIntoMetafile(HDC dc, const Source& source) {
  if (!source.port) {
    if (!source.vector) return true;
    // The surface lives on the stack and the context keeps working through it, so the context is
    // ended and released before this block is left.
    MetafileSurface surface(dc, source.width, source.height);
    DrawingContext* context = new GdiDrawingContext(&surface, dc);
    if (!context) return false;
    VectorContentDraw(context, source.vector, 0, 0, source.width, source.height, 0, 0,
                      source.width, source.height);
    context->DrawEnd();
    DrawingContextRelease(context);
    return true;
  }
  PicturePort* port = source.port;
  DibPicture* copy = DibCopyOf(port, port->Width(), port->Height());
  if (!copy) return false;
  bool ok = false;
  if (HGLOBAL block = copy->DibToPackedDib(false)) {
    if (auto* info = static_cast<BITMAPINFO*>(GlobalLock(block))) {
      // The pixels are taken to follow the header directly, which holds as long as the packed
      // block has no colour table.
      const uint8_t* bits = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
      ok = StretchDIBits(dc, 0, 0, port->Width(), port->Height(), 0, 0, port->Width(),
                         port->Height(), bits, info, DIB_RGB_COLORS, SRCCOPY) != 0;
      GlobalUnlock(block);
    }
    GlobalFree(block);
  }
  PicturePortRelease(copy);
  return ok;
}

// Both kinds are recorded straight into the file named by `path`; closing the context finishes
// that file and yields a handle to it.
bool WriteMetafile(const std::wstring& path, const Source& source, bool enhanced) {
  if (!enhanced) {
    HDC dc = CreateMetaFileW(path.c_str());
    if (!dc) return false;
    const bool drawn = DrawIntoMetafile(dc, source);
    // A close that fails is a failed save, whatever was drawn.
    HMETAFILE closed = CloseMetaFile(dc);
    // Deleting the handle frees only the memory behind it; the metafile on disk stays.
    if (closed) DeleteMetaFile(closed);
    return drawn && closed;
  }
  HDC screen = GetDC(nullptr);
  const int horzSize = GetDeviceCaps(screen, HORZSIZE), vertSize = GetDeviceCaps(screen, VERTSIZE);
  const int horzRes = GetDeviceCaps(screen, HORZRES), vertRes = GetDeviceCaps(screen, VERTRES);
  RECT frame{0, 0, 0, 0};
  if (horzRes > 0 && vertRes > 0) {
    // The frame is measured in hundredths of a millimetre, hence the 100. On a screen 320 mm and
    // 1280 pixels wide, 100 pixels give 100 * 320 * 100 / 1280 = 2500, or 25 mm. The 64-bit
    // product matters for large pictures: 32767 * 700 * 100 no longer fits in 32 bits.
    frame.right = LONG(int64_t(source.width) * horzSize * 100 / horzRes);
    frame.bottom = LONG(int64_t(source.height) * vertSize * 100 / vertRes);
  }
  // The description holds two names, each ended by a NUL, and a further NUL closes the list; the
  // literal's own terminator supplies that last one.
  HDC dc = CreateEnhMetaFileW(screen, path.c_str(), &frame, L"Picture\0Picture\0");
  ReleaseDC(nullptr, screen);
  if (!dc) return false;
  const bool drawn = DrawIntoMetafile(dc, source);
  HENHMETAFILE closed = CloseEnhMetaFile(dc);
  if (closed) DeleteEnhMetaFile(closed);
  return drawn && closed;
}

// Points the item object at `path`, so that the caller's item names the file really written after
// WithExtension changed the name.
void ItemFollow(RuntimeObject* item, const std::string& path) {
  StringRecord* text = StringMake(path.data(), uint32_t(path.size()), Encoding::UTF8);
  ItemObjectAssignFromText(item, &text, 3);
  StringRelease(text);
}

}  // namespace

void PictureSaveEncodersDisable(bool disabled) noexcept { g_encodersDisabled = disabled; }

RT_ENTRY int32_t ImageEncoderFind(const wchar_t* mime, CLSID* classId) noexcept {
  if (!mime || g_encodersDisabled || !GdiplusStartupEnsure()) return -1;
  UINT count = 0, bytes = 0;
  if (GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0 || bytes == 0)
    return -1;
  // The buffer is sized by `bytes`, not by count * sizeof(ImageCodecInfo), because GDI+ places the
  // strings that the entries point to behind the array. Those pointers die with the buffer, so
  // only the class id is copied out.
  std::vector<uint8_t> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mime) == 0) {
      if (classId) *classId = codecs[i].Clsid;
      return int32_t(i);
    }
  }
  return -1;
}

RT_ENTRY RtBool PictureSaveGdiplus(RuntimeObject* item, RuntimeObject* picture, int32_t code,
                                   int32_t quality) noexcept {
  const wchar_t* mime = MimeOf(code);
  PictureObjectData* data = picture ? PictureDataOf(picture) : nullptr;
  if (!mime || !data || !data->port || !item) return 0;
  CLSID encoder{};
  if (ImageEncoderFind(mime, &encoder) < 0) return 0;
  Pixels pixels;
  if (!PixelsOf(picture, &pixels)) return 0;
  Gdiplus::GpBitmap* bitmap = nullptr;
  // GDI+ uses this memory in place instead of copying it, so `pixels` must outlive `bitmap`; it
  // does, since the bitmap is disposed of before the function returns. The positive stride of
  // width * 4 matches the top-down, unpadded rows from PixelsOf.
  if (GdipCreateBitmapFromScan0(pixels.width, pixels.height, pixels.width * 4,
                                PixelFormat32bppARGB,
                                reinterpret_cast<BYTE*>(pixels.rows.data()),
                                &bitmap) != Gdiplus::Ok)
    return 0;
  GdipBitmapSetResolution(bitmap, Gdiplus::REAL(data->port->HorizontalResolutionGet()),
                          Gdiplus::REAL(data->port->VerticalResolutionGet()));
  Gdiplus::EncoderParameters parameters{};
  ULONG qualityValue = ULONG(quality);
  // Only JPEG takes the quality. For other codes, and for -1, a null parameter list leaves the
  // encoder to its defaults.
  const bool withQuality = code == 151 && quality != -1;
  if (withQuality) {
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    // The encoder reads the value through this pointer during the save, so `qualityValue` must
    // stay in scope until GdipSaveImageToFile returns.
    parameters.Parameter[0].Value = &qualityValue;
  }
  const std::wstring path = WideFromUTF8(NativePathOf(item));
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &encoder,
                                      withQuality ? &parameters : nullptr) == Gdiplus::Ok;
  GdipDisposeImage(bitmap);
  return ok ? 1 : 0;
}

RT_ENTRY RtBool PictureExportToFile(RuntimeObject* item, RuntimeObject* picture, int32_t kind,
                                    int32_t value) noexcept {
  if (!picture) {
    RaiseNilObject();
    return 0;
  }
  // This attempt writes to the item's path unchanged, so a name without a matching extension keeps
  // it; only the fallback below renames.
  if (PictureSaveGdiplus(item, picture, kind, value)) return 1;
  PictureObjectData* data = PictureDataOf(picture);
  const char* extension = kind == kKindWmf ? "wmf" : kind == kKindEmf ? "emf"
                          : kind == kKindBmp ? "bmp" : nullptr;
  // PNG, JPEG, GIF and TIFF end here once GDI+ has failed, because they have no writer of their
  // own. The item has not been changed by then.
  if (!extension || !data || !item) return 0;
  // The picture's own size and 72 dpi serve pictures without a port; a port replaces both with its
  // own values.
  Source source{data->port, data->width, data->height, 72, 72, data->vectorContent};
  if (PicturePort* port = data->port) {
    port->SizeGet(&source.width, &source.height);
    source.horizontalDpi = port->HorizontalResolutionGet();
    source.verticalDpi = port->VerticalResolutionGet();
  }
  if (source.width < 1 || source.height < 1 || source.width > 32767 || source.height > 32767)
    return 0;
  const std::string path = WithExtension(NativePathOf(item), extension);
  // The item moves before the file is written, so it keeps the new path even when the write then
  // fails.
  ItemFollow(item, path);
  ActivePeerStateReset();
  const std::wstring wide = WideFromUTF8(path);
  const bool ok =
      kind == kKindBmp ? WriteBmp(wide, source) : WriteMetafile(wide, source, kind == kKindEmf);
  return ok ? 1 : 0;
}

RT_ENTRY RtBool PictureSave(RuntimeObject* item, RuntimeObject* picture, int32_t code,
                            int32_t value) noexcept {
  if (!NativeItemOf(item)) return 0;
  int32_t kind = 0;
  switch (code) {
    case 0: case 4: case 350: kind = kKindBmp; break;
    case 1: case 3: case 301: kind = kKindEmf; break;
    case 2: {
      PictureObjectData* data = picture ? PictureDataOf(picture) : nullptr;
      // A null picture ends up as BMP here, and PictureExportToFile then raises for it.
      kind = data && data->vectorContent ? kKindEmf : kKindBmp;
      break;
    }
    // These codes are passed on as they are; if no encoder takes a 150, 151, 402 or 403, the save
    // returns 0 without an exception.
    case 300: case 150: case 151: case 402: case 403: kind = code; break;
    default: {
      if (PictureExportToFile(item, picture, code, value)) return 1;
      const std::string message =
          "Unknown picture format code " + std::to_string(code) + "; the picture was not saved.";
      RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, message.c_str());
      return 0;
    }
  }
  return PictureExportToFile(item, picture, kind, value);
}

RT_ENTRY RtBool PictureSaveWithDialog(RuntimeObject* picture) noexcept {
  if (!picture) {
    RaiseNilObject();
    return 0;
  }
  auto utf8 = [](std::string_view text) {
    return OwnedString::Adopt(StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8));
  };
  OwnedString title = utf8("Save the Picture");
  // A ready common-dialog filter (it ends in NUL), so that no file type
  // needs to be registered for it.
  OwnedString filter = utf8(std::string_view("Bitmap (*.bmp)\0*.bmp\0", 21));
  OwnedString name = utf8("Untitled Picture.bmp");
  RuntimeObject* item = FileDialogShowSaveTitled(title.holder(), filter.holder(), name.holder());
  if (!item) return 0;
  const RtBool saved = PictureSave(item, picture, 0, -1);
  ObjectRelease(item);
  return saved;
}

RT_ENTRY RtBool PictureSaveDefault(RuntimeObject* item, RuntimeObject* picture) noexcept {
  if (!NativeItemOf(item)) return 0;
  // The mark tells a silent failure from one that already raised, so that a more exact exception,
  // such as the one for a null picture, isn't followed by the general one below.
  const uint32_t mark = RaiseMark();
  if (PictureSave(item, picture, 151, -1)) return 1;
  if (RaisedSince(mark)) return 0;
  RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0, "The picture could not be saved.");
  return 0;
}

RT_ENTRY HBITMAP PictureNativeBitmap(RuntimeObject* picture, RtBool premultiply,
                                     RtBool zeroTransparent) noexcept {
  PictureObjectData* data = picture ? PictureDataOf(picture) : nullptr;
  PicturePort* port = data ? data->port : nullptr;
  if (port && port->FormatKind() == kFormatKindDib)
    return AlphaBitmapMake(static_cast<DibPicture*>(port), port->Mask(), data->transparent == 1,
                           premultiply, zeroTransparent);
  // An ARGB picture is exported as it is; `premultiply` and `zeroTransparent` have no effect on
  // this branch.
  if (port && port->FormatKind() == kFormatKindArgb) return ArgbPictureHBitmapGet(port);
  RT_CHECK_FAILED("The picture has no pixels to make a bitmap of");
  return nullptr;
}
