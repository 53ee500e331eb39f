/*
 * Moves images between icon or cursor files, picture objects and Windows handles. Reading goes
 * from file bytes through IconDirectoryParse to an IconFile, whose images become temporary icons
 * that are copied into pictures with masks. The way back reads a picture's pixels and mask as
 * 32-bit rows and builds an icon with an alpha channel. Both ways share one mask rule: white means
 * transparent, black means opaque. Pixel buffers, DCs and GDI handles are held across several
 * steps, so an early return must release what has been taken so far.
 */
#include "graphics/icons/icon_files.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/utf8_wide.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/native/native_file_item.h"
#include "files/system/mouse_cursor.h"
#include "graphics/icons/icon_directory.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"

namespace {

// Icon files hold at most 65535 images of at most a few megabytes; a larger
// file is not an icon file and is not read into memory.
constexpr LONGLONG kMaxIconFileBytes = 64ll << 20;

// Opened with share mode 0, so the open fails while another handle to the file is in use. On
// false, `bytes` may already have been resized and must not be used.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  const std::wstring wide = WideFromUTF8(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The limit is tested before the resize, so the file's size cannot force a huge allocation, and
  // the later cast to DWORD is lossless.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxIconFileBytes;
  if (ok) {
    bytes->resize(size_t(size.QuadPart));
    DWORD got = 0;
    // An empty file counts as read; IconDirectoryParse then refuses it for its missing header. A
    // short read is a failure.
    ok = bytes->empty() ||
         (ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr) &&
          got == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// The item of a file object when it is a native file; raises for another
// kind of item. `exists` tells whether there is a file to read.
FileSystemItem* NativeItemOf(RuntimeObject* item, bool* exists) {
  *exists = false;
  FileSystemItem* native = item ? FileItemObjectItem(item) : nullptr;
  if (!native || !dynamic_cast<NativeFileItem*>(native)) {
    // A null item ends here too, with the same exception as an item of another kind.
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "The item is not a file on a disk volume");
    return nullptr;
  }
  *exists = native->Exists() && !native->IsFolder();
  return native;
}

std::string NativePathOf(FileSystemItem* item) {
  StringRecord* path = nullptr;
  item->NativePath(&path);
  // Takes over the reference NativePath handed out, so the string must be copied before this
  // function returns.
  OwnedString owned = OwnedString::Adopt(path);
  return path ? std::string(reinterpret_cast<const char*>(StringBytes(path)), StringByteLength(path))
              : std::string();
}

// 32-bit top-down pixels of `port`: its own buffer when it has one at 32
// bits, otherwise a 32-bit copy (`*copy`, released by the caller).
bool Pixels32(PicturePort* port, PicturePort** holder, DibPicture** copy, uint8_t** bits,
              int32_t* rowBytes) {
  *copy = nullptr;
  int32_t depth = 0;
  if (port->PixelBufferGet(&depth, bits, rowBytes)) {
    if (depth == 32) {
      *holder = port;
      return true;
    }
    // The buffer has to be given back before the port is drawn from: at another depth its rows are
    // no use here, and the copy is made instead.
    port->PixelBufferRelease();
  }
  DibPicture* made = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                   ShortRectPackFirst(int16_t(port->Height()),
                                                      int16_t(port->Width())));
  if (!made) return false;
  if (!made->IsValid()) {
    PicturePortRelease(made);
    return false;
  }
  DibPictureCopyFrom(made, port);
  if (!made->PixelBufferGet(&depth, bits, rowBytes)) {
    PicturePortRelease(made);
    return false;
  }
  *copy = made;
  *holder = made;
  // On true the holder's pixel buffer is still held, and the caller must end with Pixels32Release.
  // On false nothing is held.
  return true;
}

// `copy` is null when the picture's own buffer was used. The buffer goes back first, because the
// holder may be the copy that is released next.
void Pixels32Release(PicturePort* holder, DibPicture* copy) {
  holder->PixelBufferRelease();
  PicturePortRelease(copy);
}

// Copies a bitmap into a picture's pixels through the picture's DC.
bool BitmapCopyInto(HBITMAP bitmap, PicturePort* port, int32_t width, int32_t height) {
  int32_t cookie = 0;
  HDC target = port->PictureDcLock(&cookie);
  if (!target) return false;
  HDC source = CreateCompatibleDC(target);
  bool ok = false;
  if (source) {
    HGDIOBJ old = SelectObject(source, bitmap);
    // A 1-bit source takes the target's colours: set bits become the background colour, clear bits
    // the text colour. A set AND bit (transparent) thus turns white in the mask, which
    // IconFromPicture reads back as alpha 255 - 255 = 0.
    SetBkColor(target, RGB(255, 255, 255));
    SetTextColor(target, RGB(0, 0, 0));
    ok = BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
    // The bitmap must leave the DC before the caller deletes it; GDI does not delete a bitmap that
    // is still selected.
    SelectObject(source, old);
    DeleteDC(source);
  }
  port->PictureDcUnlock(cookie);
  port->ChangeCountBump();
  return ok;
}

// A picture object of one image with its mask; null when Windows refuses
// the image or the picture cannot be made.
RuntimeObject* PictureOfImage(const IconImage& image) {
  // Windows decodes the image, PNG or DIB, so the picture is filled from the icon's bitmaps and
  // not from `xorBits` and `andBits`.
  HICON icon = IconImageCreate(&image);
  if (!icon) return nullptr;
  ICONINFO info{};
  RuntimeObject* picture = nullptr;
  if (GetIconInfo(icon, &info)) {
    // PNG images come back as 32-bit colour bitmaps whatever the entry says.
    picture = PictureNew(image.width, image.height, image.png() ? 32 : image.depth);
    PicturePort* port = picture ? PicturePortOf(picture) : nullptr;
    if (port && info.hbmColor) {
      if (!BitmapCopyInto(info.hbmColor, port, image.width, image.height))
        RT_CHECK_FAILED("Icon colours could not be copied into the picture");
      RuntimeObject* mask = PictureMask(picture, 1);
      PicturePort* maskPort = mask ? PicturePortOf(mask) : nullptr;
      if (maskPort && info.hbmMask)
        if (!BitmapCopyInto(info.hbmMask, maskPort, image.width, image.height))
          RT_CHECK_FAILED("Icon mask could not be copied into the picture's mask");
      ObjectRelease(mask);
    } else if (picture) {
      // A monochrome icon has no colour bitmap; it is not a picture we can
      // fill, so it is left out rather than returned blank.
      ObjectRelease(picture);
      picture = nullptr;
    }
    // GetIconInfo makes new bitmaps for the caller; destroying the icon does not free them.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  DestroyIcon(icon);
  return picture;
}

}  // namespace

RT_ENTRY IconFile* IconFileRead(const char* path) noexcept {
  if (!path) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return nullptr;
  std::vector<IconDirectoryImage> rows;
  if (IconDirectoryParse(bytes.data(), bytes.size(), 1, &rows) != IconStatus::kOk) return nullptr;
  // Zeroed memory keeps `path` terminated, `secondName` empty and `count` 0, and lets IconFileFree
  // take a half-built record.
  auto* file = static_cast<IconFile*>(std::calloc(1, sizeof(IconFile)));
  if (!file) return nullptr;
  // The path is cut on a whole UTF-8 sequence so the field stays valid text.
  size_t length = std::strlen(path);
  if (length > sizeof(file->path) - 1) {
    // Example: a three-byte character at bytes 258 to 260. Byte 259 is a continuation byte, so the
    // length steps back to 258 and the whole character is dropped.
    length = sizeof(file->path) - 1;
    while (length > 0 && (uint8_t(path[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(file->path, path, length);
  file->fileBytes = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  // At least one element is asked for, so that a valid directory without images is not mistaken
  // for a failed allocation.
  file->images = static_cast<IconImage*>(std::calloc(rows.empty() ? 1 : rows.size(),
                                                     sizeof(IconImage)));
  if (!file->fileBytes || !file->images) {
    IconFileFree(file);
    return nullptr;
  }
  std::memcpy(file->fileBytes, bytes.data(), bytes.size());
  for (const IconDirectoryImage& row : rows) {
    if (row.status != IconStatus::kOk) continue;
    // Usable images are packed together: `count` can be less than the directory's count, and an
    // index here need not be the entry's index in the file.
    IconImage& image = file->images[file->count++];
    image.width = row.width;
    image.height = row.height;
    image.depth = row.depth;
    // Points into the record's own copy, since `bytes` is gone once this function returns.
    image.bytes = file->fileBytes + row.offset;
    image.byteCount = row.size;
    // For a PNG the three pointers stay null from calloc; png() tells the formats apart by
    // `header`.
    if (!row.png) {
      image.header = reinterpret_cast<const BITMAPINFOHEADER*>(image.bytes);
      image.xorBits = image.bytes + row.xorOffset;
      image.andBits = image.bytes + row.andOffset;
    }
  }
  return file;
}

// The pointers inside every IconImage of this file dangle afterwards.
RT_ENTRY void IconFileFree(IconFile* file) noexcept {
  if (!file) return;
  std::free(file->images);
  std::free(file->fileBytes);
  std::free(file);
}

RT_ENTRY HICON IconImageCreate(const IconImage* image) noexcept {
  if (!image || !image->bytes || image->byteCount == 0) return nullptr;
  auto* bytes = const_cast<PBYTE>(image->bytes);
  // Asking for the image's own sides keeps Windows from scaling, which matters because
  // PictureOfImage copies exactly width x height pixels.
  HICON icon = CreateIconFromResourceEx(bytes, image->byteCount, TRUE, 0x30000, image->width,
                                        image->height, 0);
  if (!icon && image->depth != 16)
    icon = CreateIconFromResource(bytes, image->byteCount, TRUE, 0x30000);
  return icon;
}

RT_ENTRY RuntimeArray* IconFileToPictures(RuntimeObject* item) noexcept {
  bool exists = false;
  FileSystemItem* native = NativeItemOf(item, &exists);
  if (!native) return nullptr;
  std::vector<RuntimeObject*> pictures;
  if (exists) {
    const std::string path = NativePathOf(native);
    if (IconFile* file = IconFileRead(path.c_str())) {
      for (int32_t i = 0; i < file->count; ++i)
        if (RuntimeObject* picture = PictureOfImage(file->images[i])) pictures.push_back(picture);
      // The pictures hold copies of the pixels by now, so the file's bytes can go.
      IconFileFree(file);
    }
  }
  // The argument is the upper bound, not the count: three pictures pass 2, and none pass -1.
  RuntimeArray* array = ArrayNew1(kArrayKindObject, int32_t(pictures.size()) - 1);
  if (!array) {
    // Without an array nobody else owns these references.
    for (RuntimeObject* picture : pictures) ObjectRelease(picture);
    return nullptr;
  }
  // The array owns one reference per element: the ones PictureNew gave.
  auto** slots = static_cast<RuntimeObject**>(array->data);
  for (size_t i = 0; i < pictures.size(); ++i) slots[i] = pictures[i];
  return array;
}

RT_ENTRY RuntimeObject* CursorFileLoad(RuntimeObject* item) noexcept {
  bool exists = false;
  FileSystemItem* native = NativeItemOf(item, &exists);
  if (!native || !exists) return nullptr;
  const std::wstring path = WideFromUTF8(NativePathOf(native));
  HCURSOR cursor = LoadCursorFromFileW(path.c_str());
  if (!cursor) return nullptr;
  RuntimeObject* object = MouseCursorObjectNew(cursor, true);
  // The object takes over the cursor, so it is destroyed here only when no object was made.
  if (!object) DestroyCursor(cursor);
  return object;
}

// Pixels are read top-down and written bottom-up, with alpha chosen per pixel. From the first
// successful Pixels32 on, failures just leave `icon` null and fall through to the releases at the
// end.
RT_ENTRY HICON IconFromPicture(RuntimeObject* picture, RtBool premultiply,
                               RtBool clearTransparent) noexcept {
  PictureObjectData* data = picture ? PictureDataOf(picture) : nullptr;
  PicturePort* port = data ? data->port : nullptr;
  if (!port) return nullptr;
  const int32_t width = port->Width(), height = port->Height();
  if (width < 1 || height < 1) return nullptr;

  PicturePort* holder = nullptr;
  DibPicture* copy = nullptr;
  uint8_t* source = nullptr;
  int32_t sourceRowBytes = 0;
  if (!Pixels32(port, &holder, &copy, &source, &sourceRowBytes)) return nullptr;

  // Alpha comes from the mask when there is one (its red byte is 255 - alpha).
  PicturePort* mask = port->HasAlpha() ? nullptr : port->Mask();
  PicturePort* maskHolder = nullptr;
  DibPicture* maskCopy = nullptr;
  uint8_t* maskBits = nullptr;
  int32_t maskRowBytes = 0;
  // A mask of another size, or one whose pixels cannot be had, is dropped, and alpha then comes
  // from the later rules. Pixels32 is tried last, so a null `mask` also means that no mask buffer
  // is held.
  if (mask && (mask->Width() != width || mask->Height() != height ||
               !Pixels32(mask, &maskHolder, &maskCopy, &maskBits, &maskRowBytes)))
    mask = nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as icons are stored
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // The AND bits are all 0: the alpha channel alone says what shows.
  const size_t maskRow = size_t((width + 15) / 16) * 2;
  std::vector<uint8_t> zeros;
  HBITMAP andBitmap = nullptr;
  // An exception leaving this noexcept function would end the process. Caught here, it leaves
  // `andBitmap` null, and no icon is made.
  try {
    // CreateBitmap wants rows padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes.
    zeros.assign(maskRow * size_t(height), 0);
    andBitmap = CreateBitmap(width, height, 1, 1, zeros.data());
  } catch (const std::bad_alloc&) {
  }

  HICON icon = nullptr;
  if (colour && bits && andBitmap) {
    const bool whiteTransparent = data->transparent == 1;
    const bool alphaChannel = port->HasAlpha();
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = source + size_t(y) * size_t(sourceRowBytes);
      // Row 0 of a 32-row picture goes to row 31. Rows of 32-bit pixels need no padding, so the
      // stride is exactly width x 4.
      uint8_t* out = static_cast<uint8_t*>(bits) + size_t(height - 1 - y) * size_t(width) * 4;
      const uint8_t* m = mask ? maskBits + size_t(y) * size_t(maskRowBytes) : nullptr;
      for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
        uint32_t alpha = 255;
        if (alphaChannel) {
          alpha = in[3];
        } else if (m) {
          alpha = 255u - m[4 * x + 2];
        } else if (whiteTransparent) {
          // Integer division gives 255 only for pure white (765 / 3); a sum of 764 already gives
          // 254 and stays opaque.
          alpha = (uint32_t(in[0]) + in[1] + in[2]) / 3 == 255 ? 0 : 255;
        }
        uint32_t b = in[0], g = in[1], r = in[2];
        if (premultiply && alpha != 255) {
          // Rounds down: 200 at alpha 128 becomes 25600 / 255 = 100.
          b = b * alpha / 255;
          g = g * alpha / 255;
          r = r * alpha / 255;
        }
        // Matters when `premultiply` is off; with it on, alpha 0 has already scaled the colours to
        // 0.
        if (clearTransparent && alpha == 0) b = g = r = 0;
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        out[3] = uint8_t(alpha);
      }
    }
    GdiFlush();
    ICONINFO iconInfo{};
    iconInfo.fIcon = TRUE;
    iconInfo.hbmMask = andBitmap;
    iconInfo.hbmColor = colour;
    icon = CreateIconIndirect(&iconInfo);
  }
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not an icon came
  // out.
  if (colour) DeleteObject(colour);
  if (andBitmap) DeleteObject(andBitmap);
  if (mask) Pixels32Release(maskHolder, maskCopy);
  Pixels32Release(holder, copy);
  return icon;
}
