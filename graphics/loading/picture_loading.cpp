#include "graphics/loading/picture_loading.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <ocidl.h>
#include <olectl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "core/windows/window_services.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/native/native_file_item.h"
#include "files/system/system_services.h"
#include "graphics/bmp/dib_conversions.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/objects/picture_object.h"
#include "graphics/vector/metafile_import.h"
#include "values/numeric/numeric_builtins.h"

using namespace Gdiplus::DllExports;

namespace {

bool g_gdiplusDisabled = false;

// Pictures are bounded by 16-bit rectangles; sizes arrive from files as
// unsigned words, so they are compared in 64 bits before anything is made.
bool SideFits(uint64_t side) { return side >= 1 && side <= uint64_t(kPictureSideMax); }

// A 32-bit picture of the size, or null (a size outside the bounds makes
// nothing; a DIB section that cannot be made has raised OutOfMemoryException).
DibPicture* Picture32(uint64_t width, uint64_t height, int32_t depth = 32) {
  if (!SideFits(width) || !SideFits(height)) return nullptr;
  DibPicture* picture = DibPictureNew(depth, ShortRectPackFirst(0, 0),
                                      ShortRectPackFirst(int16_t(height), int16_t(width)));
  if (picture && !picture->IsValid()) {
    PicturePortRelease(picture);
    return nullptr;
  }
  return picture;
}

int32_t DpiOf(double dpi) {
  if (!(dpi > 0) || dpi > 1e6) return 72;
  return int32_t(RoundHalfUp(dpi));
}

// Writes 32-bit BGRA rows into a 32-bit picture (alpha set to 255) and the
// mask (255 - alpha in its colour bytes); `rowAt(y)` gives the source row
// that becomes row y. The mask is attached only when some pixel is not
// opaque; either way the caller's reference on it is given back.
template <typename RowAt>
void SplitAlpha(DibPicture* picture, DibPicture* mask, RowAt rowAt) {
  GdiFlush();
  const int32_t width = picture->Width(), height = picture->Height();
  // Whole pixels at a time: BGRA little-endian, alpha in the top byte.
  uint32_t opaqueAll = 0xFF000000;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = rowAt(y);
    auto* to = reinterpret_cast<uint32_t*>(picture->Bits() + size_t(y) * size_t(picture->RowBytes()));
    if (!mask) {
      for (int32_t x = 0; x < width; ++x) {
        uint32_t p;
        std::memcpy(&p, from + 4 * size_t(x), 4);
        to[x] = p | 0xFF000000;
      }
      continue;
    }
    auto* m = reinterpret_cast<uint32_t*>(mask->Bits() + size_t(y) * size_t(mask->RowBytes()));
    for (int32_t x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, from + 4 * size_t(x), 4);
      const uint32_t alpha = p >> 24;
      opaqueAll &= p;
      to[x] = p | 0xFF000000;
      m[x] = 0xFF000000 | (255 - alpha) * 0x010101u;
    }
  }
  const bool translucent = mask && (opaqueAll >> 24) != 0xFF;
  picture->ChangeCountBump();
  if (mask) {
    mask->ChangeCountBump();
    if (translucent) picture->MaskAttach(mask);
    PicturePortRelease(mask);
  }
}

// ---- GDI+ ----------------------------------------------------------------------

// GDI+ answers the lock in 32-bit ARGB for every format that has alpha, so
// premultiplied images are un-premultiplied by GDI+ itself rather than
// split with their colours darkened.
constexpr Gdiplus::PixelFormat kFormatArgb = 0x26200A;

// Draws into the picture through its DC (`draw(dc)` is true when it drew)
// and marks the picture changed either way; false when there was no DC or
// the drawing failed.
template <typename Draw>
bool DrawnIntoPicture(DibPicture* picture, Draw draw) {
  int32_t cookie = 0;
  HDC dc = picture->PictureDcLock(&cookie);
  const bool ok = dc && draw(dc);
  if (dc) picture->PictureDcUnlock(cookie);
  picture->ChangeCountBump();
  return ok;
}

// `mask` (a reference the split takes) receives the alpha.
bool LockedIntoPicture(Gdiplus::GpBitmap* bitmap, DibPicture* picture, DibPicture* mask) {
  const int32_t width = picture->Width(), height = picture->Height();
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData locked{};
  if (GdipBitmapLockBits(bitmap, &all, Gdiplus::ImageLockModeRead, kFormatArgb, &locked) !=
      Gdiplus::Ok) {
    PicturePortRelease(mask);
    return false;
  }
  const bool ok = locked.Scan0 && locked.Width == UINT(width) && locked.Height == UINT(height);
  if (ok) {
    // Scan0 is the top row whatever the sign of the stride.
    const auto* top = static_cast<const uint8_t*>(locked.Scan0);
    const ptrdiff_t stride = locked.Stride;
    SplitAlpha(picture, mask, [&](int32_t y) { return top + ptrdiff_t(y) * stride; });
  } else {
    PicturePortRelease(mask);
  }
  GdipBitmapUnlockBits(bitmap, &locked);
  return ok;
}

// Formats without alpha: through a Windows bitmap on opaque white.
bool BitmapIntoPicture(Gdiplus::GpBitmap* gdiplusBitmap, DibPicture* picture) {
  HBITMAP bitmap = nullptr;
  if (GdipCreateHBITMAPFromBitmap(gdiplusBitmap, &bitmap, 0xFFFFFFFF) != Gdiplus::Ok || !bitmap)
    return false;
  const int32_t width = picture->Width(), height = picture->Height();
  DIBSECTION section{};
  bool done = false;
  if (GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits &&
      section.dsBm.bmBitsPixel == 32 && section.dsBm.bmWidth == width &&
      section.dsBm.bmHeight == height) {
    // The orientation is read, not assumed: implementations differ.
    const bool bottomUp = section.dsBmih.biHeight > 0;
    const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    const size_t stride = size_t(section.dsBm.bmWidthBytes);
    auto rowAt = [&](int32_t y) {
      return bits + size_t(bottomUp ? height - 1 - y : y) * stride;
    };
    // A format without alpha may still come back with alpha bytes of 0
    // throughout; that says nothing about transparency.
    bool anyAlpha = false;
    for (int32_t y = 0; y < height && !anyAlpha; ++y)
      for (int32_t x = 0; x < width && !anyAlpha; ++x) anyAlpha = rowAt(y)[4 * x + 3] != 0;
    DibPicture* mask = anyAlpha ? Picture32(uint64_t(width), uint64_t(height)) : nullptr;
    SplitAlpha(picture, mask, rowAt);
    done = true;
  }
  if (!done) {
    done = DrawnIntoPicture(picture, [&](HDC dc) {
      HDC source = CreateCompatibleDC(dc);
      if (!source) return false;
      HGDIOBJ old = SelectObject(source, bitmap);
      const bool copied = BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
      SelectObject(source, old);
      DeleteDC(source);
      return copied;
    });
  }
  DeleteObject(bitmap);
  return done;
}

// What GDI+ made of the file: a picture, none because GDI+ cannot read it
// (try OLE), or none because the picture cannot be (stop).
enum class GdiplusResult { Picture, Unreadable, Refused };

// The bitmap's active image as a new picture.
GdiplusResult ImageIntoPicture(Gdiplus::GpBitmap* bitmap, DibPicture** out) {
  *out = nullptr;
  UINT width = 0, height = 0;
  Gdiplus::PixelFormat format = 0;
  if (GdipGetImageWidth(bitmap, &width) != Gdiplus::Ok ||
      GdipGetImageHeight(bitmap, &height) != Gdiplus::Ok ||
      GdipGetImagePixelFormat(bitmap, &format) != Gdiplus::Ok)
    return GdiplusResult::Unreadable;
  const bool hasAlpha = (format & (PixelFormatAlpha | PixelFormatPAlpha)) != 0;
  // Pictures that cannot be made stop the load: another reader would
  // meet the same size, or give a picture without its transparency.
  DibPicture* picture = Picture32(width, height);
  DibPicture* mask = picture && hasAlpha ? Picture32(width, height) : nullptr;
  if (!picture || (hasAlpha && !mask)) {
    PicturePortRelease(picture);
    return GdiplusResult::Refused;
  }
  Gdiplus::REAL dpiX = 72, dpiY = 72;
  GdipGetImageHorizontalResolution(bitmap, &dpiX);
  GdipGetImageVerticalResolution(bitmap, &dpiY);
  picture->HorizontalResolutionSet(DpiOf(dpiX));
  picture->VerticalResolutionSet(DpiOf(dpiY));
  const bool ok = hasAlpha ? LockedIntoPicture(bitmap, picture, mask)
                           : BitmapIntoPicture(bitmap, picture);
  if (!ok) {
    PicturePortRelease(picture);
    return GdiplusResult::Unreadable;
  }
  *out = picture;
  return GdiplusResult::Picture;
}

// The images of a file with more than one (the frames of an animation, the
// pages of a TIFF), each read from the file when first asked for and kept.
// Image 0 is the port that carries the provider; the file is not held open
// between reads, so a file changed since may give none.
class FileImages final : public PictureSubImageProvider {
 public:
  // Null when memory runs out.
  static FileImages* New(PicturePort* carrier, const std::wstring& path, const GUID& dimension,
                         int32_t count) noexcept {
    auto* images = new FileImages(carrier, dimension, count);
    if (!images) return nullptr;
    images->path_ = RtAllocArray<wchar_t>(path.size() + 1);
    images->ports_ = RtAllocArray<PicturePort*>(size_t(count));
    if (!images->path_ || !images->ports_) {
      delete images;
      return nullptr;
    }
    std::memcpy(images->path_, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    return images;
  }
  ~FileImages() override {
    if (ports_)
      for (int32_t i = 1; i < count_; ++i) PicturePortRelease(ports_[i]);
    RtFree(ports_);
    RtFree(path_);
  }
  int32_t SubImageCount() noexcept override { return count_; }
  PicturePort* SubImageAt(int32_t index) noexcept override {
    if (index < 0 || index >= count_) return nullptr;
    // The carrier is borrowed: a reference of its own here would keep it
    // alive for ever.
    PicturePort* port = index == 0 ? carrier_ : ports_[index];
    if (!port) port = ports_[index] = Read(index);
    if (port) port->Retain();
    return port;
  }

 private:
  FileImages(PicturePort* carrier, const GUID& dimension, int32_t count) noexcept
      : carrier_(carrier), dimension_(dimension), count_(count) {}

  DibPicture* Read(int32_t index) const {
    if (!GdiplusStartupEnsure()) return nullptr;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(path_, &bitmap) != Gdiplus::Ok || !bitmap) return nullptr;
    DibPicture* picture = nullptr;
    UINT count = 0;
    if (GdipImageGetFrameCount(bitmap, &dimension_, &count) == Gdiplus::Ok &&
        count == UINT(count_) &&
        GdipImageSelectActiveFrame(bitmap, &dimension_, UINT(index)) == Gdiplus::Ok)
      ImageIntoPicture(bitmap, &picture);
    GdipDisposeImage(bitmap);
    return picture;
  }

  PicturePort* carrier_;
  GUID dimension_;
  int32_t count_;
  wchar_t* path_ = nullptr;
  PicturePort** ports_ = nullptr;  // [0] unused; the others one reference each, or null
};

// The number of images along the file's first dimension (time for an
// animation, pages for a TIFF): 1 when it has no dimensions or one image.
int32_t ImageCountOf(Gdiplus::GpBitmap* bitmap, GUID* dimension) {
  // GDI+ knows three dimensions (time, page, resolution); the list stays on
  // the stack, so that no lack of memory can hide the other images.
  GUID list[4];
  UINT dimensions = 0, count = 0;
  if (GdipImageGetFrameDimensionsCount(bitmap, &dimensions) != Gdiplus::Ok || dimensions == 0 ||
      dimensions > 4 || GdipImageGetFrameDimensionsList(bitmap, list, dimensions) != Gdiplus::Ok ||
      GdipImageGetFrameCount(bitmap, &list[0], &count) != Gdiplus::Ok || count < 2)
    return 1;
  *dimension = list[0];
  return int32_t(std::min<UINT>(count, INT32_MAX));
}

GdiplusResult LoadThroughGdiplus(const std::wstring& path, DibPicture** out) {
  *out = nullptr;
  if (g_gdiplusDisabled || !GdiplusStartupEnsure()) return GdiplusResult::Unreadable;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok || !bitmap)
    return GdiplusResult::Unreadable;
  DibPicture* picture = nullptr;
  GdiplusResult result = ImageIntoPicture(bitmap, &picture);
  GUID dimension{};
  const int32_t count = picture ? ImageCountOf(bitmap, &dimension) : 1;
  GdipDisposeImage(bitmap);
  if (count > 1) {
    FileImages* images = FileImages::New(picture, path, dimension, count);
    if (!images) {
      // A picture that hides its other images is no result.
      PicturePortRelease(picture);
      return GdiplusResult::Refused;
    }
    picture->SubImageProviderSet(images);
  }
  *out = picture;
  return result;
}

// ---- OLE -----------------------------------------------------------------------

DibPicture* BitmapPicture(HBITMAP bitmap, HPALETTE palette) {
  BITMAP info{};
  if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) == 0) return nullptr;
  const int32_t depth = info.bmBitsPixel * info.bmPlanes;
  if (!SideFits(uint64_t(int64_t(info.bmWidth))) || !SideFits(uint64_t(int64_t(info.bmHeight))))
    return nullptr;
  DibPicture* picture = Picture32(uint64_t(info.bmWidth), uint64_t(info.bmHeight), depth);
  if (!picture) return nullptr;
  const RECT all{0, 0, info.bmWidth, info.bmHeight};
  if (!DrawnIntoPicture(picture,
                        [&](HDC dc) { return BitmapBlitDraw(dc, &all, bitmap, &all, palette) != 0; })) {
    PicturePortRelease(picture);
    return nullptr;
  }
  return picture;
}

DibPicture* IconPicture(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return nullptr;
  BITMAP bm{};
  int32_t width = 0, height = 0;
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bm), &bm)) {
    width = bm.bmWidth;
    height = bm.bmHeight;
  } else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof(bm), &bm)) {
    // A monochrome icon's mask holds the AND and the XOR halves.
    width = bm.bmWidth;
    height = bm.bmHeight / 2;
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DibPicture* picture = Picture32(uint64_t(int64_t(width)), uint64_t(int64_t(height)));
  DibPicture* mask = picture ? Picture32(uint64_t(width), uint64_t(height)) : nullptr;
  if (!mask) {
    PicturePortRelease(picture);
    return nullptr;
  }
  // Both start white: the image draws over white, and the AND bits drawn
  // with SRCAND leave white (transparent) exactly where they are set.
  bool ok = true, translucent = false;
  for (DibPicture* target : {picture, mask}) {
    ok = DrawnIntoPicture(target, [&](HDC dc) {
      return ok && DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr,
                              target == mask ? DI_MASK : DI_NORMAL) != 0;
    });
  }
  GdiFlush();
  for (int32_t y = 0; ok && y < height && !translucent; ++y)
    for (int32_t x = 0; x < width && !translucent; ++x)
      translucent = mask->Bits()[size_t(y) * size_t(mask->RowBytes()) + 4 * size_t(x)] != 0;
  if (ok && translucent) picture->MaskAttach(mask);
  PicturePortRelease(mask);
  if (!ok) {
    PicturePortRelease(picture);
    return nullptr;
  }
  return picture;
}

// Metafiles have no pixels of their own: they are played into a white
// picture of their size on the screen.
DibPicture* RenderedPicture(IPicture* source) {
  OLE_XSIZE_HIMETRIC hmWidth = 0;
  OLE_YSIZE_HIMETRIC hmHeight = 0;
  if (FAILED(source->get_Width(&hmWidth)) || FAILED(source->get_Height(&hmHeight))) return nullptr;
  if (hmWidth <= 0 || hmHeight <= 0) return nullptr;
  int32_t width = hmWidth, height = hmHeight;
  PixelsHimetricConvert(0, &width, &height);
  DibPicture* picture = Picture32(uint64_t(int64_t(width)), uint64_t(int64_t(height)));
  if (!picture) return nullptr;
  if (!DrawnIntoPicture(picture, [&](HDC dc) {
        return SUCCEEDED(
            source->Render(dc, 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr));
      })) {
    PicturePortRelease(picture);
    return nullptr;
  }
  return picture;
}

DibPicture* LoadThroughOle(const std::wstring& path) {
  ComInitialise();
  IPicture* source = nullptr;
  if (FAILED(OleLoadPicturePath(const_cast<LPOLESTR>(path.c_str()), nullptr, 0, 0, IID_IPicture,
                                reinterpret_cast<void**>(&source))) ||
      !source)
    return nullptr;
  DibPicture* picture = nullptr;
  SHORT type = PICTYPE_UNINITIALIZED;
  OLE_HANDLE handle = 0;
  if (SUCCEEDED(source->get_Type(&type)) && SUCCEEDED(source->get_Handle(&handle))) {
    if (!handle) {
      RT_CHECK_FAILED("an OLE picture without a handle");
    } else if (type == PICTYPE_BITMAP) {
      OLE_HANDLE palette = 0;
      if (FAILED(source->get_hPal(&palette))) palette = 0;
      picture = BitmapPicture(reinterpret_cast<HBITMAP>(UINT_PTR(handle)),
                              reinterpret_cast<HPALETTE>(UINT_PTR(palette)));
    } else if (type == PICTYPE_ICON) {
      picture = IconPicture(reinterpret_cast<HICON>(UINT_PTR(handle)));
    } else if (type == PICTYPE_METAFILE || type == PICTYPE_ENHMETAFILE) {
      picture = RenderedPicture(source);
    }
  }
  source->Release();
  return picture;
}

std::wstring WidePath(StringRecord* path) {
  try {
    return WideFromUTF8(std::string_view(reinterpret_cast<const char*>(StringBytes(path)),
                                         StringByteLength(path)));
  } catch (...) {
    return std::wstring();
  }
}

// ---- Imaging component ----------------------------------------------------------

template <typename T>
struct ComRef {
  T* p = nullptr;
  ~ComRef() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

RuntimeObject* DecodeThroughWic(const void* bytes, int32_t count) {
  if (!ComInitialise()) return nullptr;
  ComRef<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  ComRef<IWICStream> stream;
  ComRef<IWICBitmapDecoder> decoder;
  ComRef<IWICBitmapFrameDecode> frame;
  ComRef<IWICFormatConverter> converter;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)),
                                          DWORD(count))) ||
      FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return nullptr;
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || !SideFits(width) || !SideFits(height))
    return nullptr;
  // The pixels go straight into the picture's own rows (32-bit rows are
  // width x 4 bytes, top-down) and are split there.
  DibPicture* picture = Picture32(width, height);
  DibPicture* mask = picture ? Picture32(width, height) : nullptr;
  if (!mask) {
    PicturePortRelease(picture);
    return nullptr;
  }
  GdiFlush();
  const uint64_t stride = uint64_t(picture->RowBytes()), size = stride * uint64_t(height);
  if (FAILED(converter->CopyPixels(nullptr, UINT(stride), UINT(size), picture->Bits()))) {
    PicturePortRelease(mask);
    PicturePortRelease(picture);
    return nullptr;
  }
  double dpiX = 72, dpiY = 72;
  if (FAILED(frame->GetResolution(&dpiX, &dpiY))) dpiX = dpiY = 72;
  picture->HorizontalResolutionSet(DpiOf(dpiX));
  picture->VerticalResolutionSet(DpiOf(dpiY));
  uint8_t* rows = picture->Bits();
  SplitAlpha(picture, mask, [&](int32_t y) { return rows + size_t(y) * size_t(stride); });
  return picture ? PictureObjectWithMask(picture) : nullptr;
}

}  // namespace

void PictureLoadGdiplusDisable(bool disabled) noexcept { g_gdiplusDisabled = disabled; }

RT_ENTRY DibPicture* PictureLoadGdiplus(StringRecordRef path) noexcept {
  if (!path || StringByteLength(path) == 0) return nullptr;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return nullptr;
  DibPicture* picture = nullptr;
  switch (LoadThroughGdiplus(wide, &picture)) {
    case GdiplusResult::Picture: return picture;
    case GdiplusResult::Refused: return nullptr;
    case GdiplusResult::Unreadable: break;
  }
  return LoadThroughOle(wide);
}

RT_ENTRY RuntimeObject* PictureDecodeWic(const void* bytes, int32_t count) noexcept {
  if (!bytes || count <= 0) return nullptr;
  return DecodeThroughWic(bytes, count);
}

RuntimeObject* PictureObjectWithMask(DibPicture* port) noexcept {
  if (!port) return nullptr;
  PicturePort* mask = port->Mask();
  RuntimeObject* picture = PictureObjectWrap(port);
  if (picture && mask) {
    mask->Retain();
    RuntimeObject* maskObject = PictureObjectWrap(mask);
    PictureObjectData* data = PictureDataOf(picture);
    // Half a picture (pixels without the mask object) is no result.
    if (!maskObject || !data) {
      ObjectRelease(maskObject);
      ObjectRelease(picture);
      return nullptr;
    }
    data->mask = maskObject;
  }
  return picture;
}

FileSystemItem* DiskFileItemCheck(FileSystemItem* item) noexcept {
  if (!item || !dynamic_cast<NativeFileItem*>(item)) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "The item is not a file on a disk volume");
    return nullptr;
  }
  return item;
}

FileSystemItem* DiskFileItemOf(RuntimeObject* item) noexcept {
  return DiskFileItemCheck(item ? FileItemObjectItem(item) : nullptr);
}

namespace {
StringRecord* DiskFilePath(RuntimeObject* item) {
  FileSystemItem* native = DiskFileItemOf(item);
  if (!native) return nullptr;
  StringRecord* path = nullptr;
  native->NativePath(&path);
  return path;
}
}  // namespace

RuntimeObject* PictureOpenRasterItem(FileSystemItem* item) noexcept {
  if (!DiskFileItemCheck(item)) return nullptr;
  StringRecord* path = nullptr;
  item->NativePath(&path);
  OwnedString owned = OwnedString::Adopt(path);
  DibPicture* port = PictureLoadGdiplus(path);
  return port ? PictureObjectWrap(port) : nullptr;
}

RT_ENTRY RuntimeObject* PictureOpen(RuntimeObject* item, RtBool asVector) noexcept {
  OwnedString path = OwnedString::Adopt(DiskFilePath(item));
  if (!path.get()) return nullptr;
  if (asVector) {
    int32_t width = 0, height = 0;
    if (RuntimeObject* shapes = MetafileImport(path.get(), &width, &height)) {
      RuntimeObject* picture = PictureNew(width, height, 0);
      if (picture) PictureVectorSet(picture, shapes);
      ObjectRelease(shapes);
      return picture;
    }
  }
  return PictureObjectWithMask(PictureLoadGdiplus(path.get()));
}

RT_ENTRY RuntimeObject* PictureOpenRaster(RuntimeObject* item) noexcept {
  OwnedString path = OwnedString::Adopt(DiskFilePath(item));
  if (!path.get()) return nullptr;
  DibPicture* port = PictureLoadGdiplus(path.get());
  return port ? PictureObjectWrap(port) : nullptr;
}
