/*
 * Keeps pictures as top-down GDI DIB sections, whose pixels are reached both directly through
 * memory and through a memory DC that exists only while locked. Direct access flushes GDI first,
 * because GDI may still hold batched drawing. Drawing picks between GDI+, mask compositing and
 * plain blits, depending on opacity, target and mask. Code that changes pixels bumps a change
 * count, which tells the cached white mask when it is stale. Packed DIBs in global memory carry
 * pictures in and out, with alpha held inverted in a separate 32-bit mask picture.
 */
#include "graphics/pictures/dib_picture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "graphics/pictures/alpha_drawing.h"

#include "core/base/memory.h"

namespace {

// RGBQUAD stores blue first; taking red first lets the tables below be written in the usual order.
constexpr RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

// White must stay at index 0 and black at index 15: FillWhite clears 4-bit pixels to 0, and
// WhiteMaskBuild turns white into black by setting all four bits.
constexpr RGBQUAD kPalette4[16] = {
    Quad(255, 255, 255), Quad(252, 243, 5),  Quad(255, 100, 2),   Quad(221, 8, 6),
    Quad(242, 8, 132),   Quad(70, 0, 165),   Quad(0, 0, 212),     Quad(2, 171, 234),
    Quad(31, 183, 20),   Quad(0, 100, 17),   Quad(86, 44, 5),     Quad(144, 113, 58),
    Quad(192, 192, 192), Quad(128, 128, 128), Quad(64, 64, 64),   Quad(0, 0, 0)};

bool DepthKnown(int32_t depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 ||
         depth == 32;
}

int32_t PaletteEntriesOf(int32_t depth) {
  return depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 256 : 0;
}

// The header and palette of a picture of that size and stored depth.
BITMAPINFO* HeaderMake(int32_t width, int32_t height, int32_t depth, int32_t* headerSize) {
  // The palette follows the 40-byte header directly, so 8 bits need 40 + 4 * 256 = 1064 bytes,
  // while 16 bits and more need only the 40.
  const int32_t entries = PaletteEntriesOf(depth);
  const int32_t size = 40 + 4 * entries;
  auto* info = static_cast<BITMAPINFO*>(RtCalloc(1, size_t(size)));
  if (!info) return nullptr;
  info->bmiHeader.biSize = 40;
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = -height;  // top-down rows
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = WORD(depth);
  info->bmiHeader.biCompression = BI_RGB;
  RGBQUAD* palette = info->bmiColors;
  if (depth == 1) {
    palette[0] = Quad(255, 255, 255);
    palette[1] = Quad(0, 0, 0);
  } else if (depth == 4) {
    std::memcpy(palette, kPalette4, sizeof(kPalette4));
  } else if (depth == 8) {
    // A 6 x 6 x 6 colour cube with steps of 51. White is 36 * 5 + 6 * 5 + 5 = 215, the index that
    // FillWhite and WhiteMaskBuild use, and black is index 0.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          palette[36 * r + 6 * g + b] = Quad(uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b));
    // 216..255 stay black (calloc).
  }
  *headerSize = size;
  return info;
}

// Size policy shared by every way a DIB is made: sides 1..32767 and a pixel
// block a 32-bit process can hold.
bool SizeAllowed(int32_t width, int32_t height, int32_t depth) {
  if (width < 1 || width > kPictureSideMax || height < 1 || height > kPictureSideMax) return false;
  // Multiplied in 64 bits because two allowed sides can still be too much together: 32767 x 32767
  // at 32 bits is over 4 billion bytes and is refused.
  const int64_t bytes = int64_t(DibRowBytes(width, depth)) * height;
  return bytes > 0 && bytes <= INT32_MAX;
}

// Holds a global block locked for a scope. The destructor unlocks only while data is set, so code
// that unlocks early must clear data, and the block must not be freed before the scope ends
// otherwise.
struct ScopedLock {
  explicit ScopedLock(HGLOBAL block) : block(block), data(block ? GlobalLock(block) : nullptr) {}
  ~ScopedLock() {
    if (data) GlobalUnlock(block);
  }
  HGLOBAL block;
  void* data;
};

}  // namespace

// Raises OutOfMemoryException with the system's text for the code; a code of 0 counts as lack of
// memory. The constructor relies on control coming back here, and returns by itself afterwards.
void PictureCreationFailureRaise(DWORD code) noexcept {
  if (code == 0) code = ERROR_NOT_ENOUGH_MEMORY;
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  StringRecord* message = nullptr;
  if (length && text) {
    // System messages end in a line break, which is cut off here.
    DWORD n = length;
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n')) --n;
    StringFromUTF16Units(&message, reinterpret_cast<const char16_t*>(text), n);
  }
  // FormatMessageW allocated this buffer itself, so it goes back through LocalFree once the text
  // has been converted.
  if (text) LocalFree(text);
  RaiseWithMessage(&OutOfMemoryExceptionDescriptor, int32_t(code), message);
}

// DIB rows are padded to whole 4-byte units, and this must agree with the layout GDI gives the
// section. A width of 5 at 24 bits needs 15 bytes and gets 16; a width of 9 at 4 bits needs 5 and
// gets 8. An unknown depth gives 0.
int32_t DibRowBytes(int32_t width, int32_t depth) noexcept {
  const int64_t w = width;
  switch (depth) {
    case 1: return int32_t((w + 31) / 32 * 4);
    case 2:
    case 4: return int32_t((w + 7) / 8 * 4);
    case 8: return int32_t((w + 3) / 4 * 4);
    case 16: return int32_t((w + 1) / 2 * 4);
    case 24: return int32_t((3 * w + 3) / 4 * 4);
    case 32: return int32_t(4 * w);
    default: return 0;
  }
}

RT_ENTRY HBITMAP DibSectionCreate(int32_t width, int32_t height, int32_t depth, void** bits,
                                  int32_t* rowBytes) noexcept {
  // The outputs are cleared before any check, so a refused size or a failed call never leaves old
  // values with the caller.
  if (bits) *bits = nullptr;
  if (rowBytes) *rowBytes = 0;
  if (depth == 2) depth = 4;  // 2-bit DIB sections do not exist on desktop Windows
  if (!DepthKnown(depth) || !SizeAllowed(width, height, depth)) return nullptr;
  int32_t headerSize = 0;
  BITMAPINFO* header = HeaderMake(width, height, depth, &headerSize);
  if (!header) return nullptr;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, header, DIB_RGB_COLORS, &pixels, nullptr, 0);
  RtFree(header);
  if (!bitmap) return nullptr;
  if (bits) *bits = pixels;
  if (rowBytes) *rowBytes = DibRowBytes(width, depth);
  return bitmap;
}

// Failures raise and return before bitmap_ is set, so the object still exists but has no pixels.
// The size check must precede HeaderMake and the row arithmetic, which trust the sides to be in
// range.
DibPicture::DibPicture(int32_t depth, uint32_t first, uint32_t second) noexcept
    : PicturePort(false, first, second) {
  formatKind_ = kFormatKindDib;
  // A depth of 2 is stored as 4, so later switches on depth_ need no case for 2.
  depth_ = depth == 2 ? 4 : depth;
  if (!DepthKnown(depth)) {
    PictureCreationFailureRaise(ERROR_INVALID_PARAMETER);
    return;
  }
  if (!SizeAllowed(width_, height_, depth_)) {
    PictureCreationFailureRaise(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  header_ = HeaderMake(width_, height_, depth_, &headerSize_);
  if (!header_) {
    PictureCreationFailureRaise(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  rowBytes_ = DibRowBytes(width_, depth_);
  void* pixels = nullptr;
  // Clears any older error, so that a failure which sets no code reads as 0 and is reported as
  // lack of memory instead of as something unrelated.
  SetLastError(0);
  bitmap_ = CreateDIBSection(nullptr, header_, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap_) {
    PictureCreationFailureRaise(GetLastError());
    return;
  }
  bits_ = static_cast<uint8_t*>(pixels);
  FillWhite();
}

void DibPicture::FillWhite() noexcept {
  // Written directly rather than through a white brush, so that 32-bit
  // pixels start as FF FF FF FF (GDI's brushes leave the fourth byte 0).
  const size_t bytes = size_t(rowBytes_) * size_t(height_);
  switch (depth_) {
    case 1:
    case 4: std::memset(bits_, 0, bytes); break;  // index 0 is white
    case 8: std::memset(bits_, 215, bytes); break;
    case 16: {
      for (int32_t y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(bits_ + size_t(y) * size_t(rowBytes_));
        // Five set bits for each colour with the unused top bit clear: 31 * 1024 + 31 * 32 + 31 =
        // 0x7FFF.
        for (int32_t x = 0; x < width_; ++x) row[x] = 0x7FFF;
      }
      break;
    }
    default: std::memset(bits_, 0xFF, bytes); break;
  }
}

DibPicture::~DibPicture() {
  if (DrawingActiveTarget() == this) ActivePeerStateReset();
  if (memoryDc_) {
    // A lock someone never gave back: the bitmap must leave the DC before
    // it can be deleted.
    SelectObject(memoryDc_, previousBitmap_);
    DeleteDC(memoryDc_);
    memoryDc_ = nullptr;
    dcLockCount_ = 0;
  }
  if (bitmap_) DeleteObject(bitmap_);
  if (whiteMaskBitmap_) DeleteObject(whiteMaskBitmap_);
  if (copyBitmap_) DeleteObject(copyBitmap_);
  // A packed DIB handed out by NativeImageGet belongs to the picture until NativeImageRelease
  // takes it back, so one still here is freed with it.
  if (exportedBlock_) GlobalFree(exportedBlock_);
  RtFree(header_);
}

// Nested locks share one memory DC, made by the first lock and deleted by the last unlock. The
// cookie is 1 only when a DC was returned; with 0, PictureDcUnlock does nothing, so a failed lock
// may be unlocked without upsetting the count.
HDC DibPicture::PictureDcLock(int32_t* cookie) noexcept {
  if (cookie) *cookie = 0;
  if (!bitmap_) return nullptr;
  if (dcLockCount_ == 0) {
    memoryDc_ = CreateCompatibleDC(nullptr);
    if (!memoryDc_) return nullptr;
    previousBitmap_ = SelectObject(memoryDc_, bitmap_);
    // Set only when the DC is made, so text is placed by its baseline and a nested lock does not
    // undo settings the outer one has changed.
    SetTextAlign(memoryDc_, TA_BASELINE);
  }
  ++dcLockCount_;
  if (cookie) *cookie = 1;
  return memoryDc_;
}

void DibPicture::PictureDcUnlock(int32_t cookie) noexcept {
  if (cookie != 1) return;  // the lock that gave this cookie made no DC
  if (dcLockCount_ <= 0) {
    RT_CHECK_FAILED("picture DC unlocked more often than locked");
    return;
  }
  if (--dcLockCount_ > 0) return;
  // The bitmap has to leave the DC before the DC goes, since GDI lets a bitmap be selected into
  // only one DC at a time.
  SelectObject(memoryDc_, previousBitmap_);
  DeleteDC(memoryDc_);
  memoryDc_ = nullptr;
  previousBitmap_ = nullptr;
}

// Kind 5 gives a packed DIB, built once and kept for later calls; kind 7 gives the bitmap handle
// itself. Each success adds a reference, which NativeImageRelease gives back. The size is filled
// in even when the answer is false.
bool DibPicture::NativeImageGet(NativeImageDescriptor* out, int32_t kind) noexcept {
  if (!out) return false;
  out->width = width_;
  out->height = height_;
  if (!bitmap_) return false;
  if (kind == 5) {
    if (!exportedBlock_) exportedBlock_ = DibToPackedDib(false);
    if (!exportedBlock_) return false;
    out->kind = 5;
    out->handle = int32_t(reinterpret_cast<intptr_t>(exportedBlock_));
  } else if (kind == 7) {
    out->kind = 7;
    out->handle = int32_t(reinterpret_cast<intptr_t>(bitmap_));
  } else {
    return false;
  }
  Retain();
  return true;
}

// Takes back what NativeImageGet gave. If a packed DIB was handed out, its pixels are copied into
// the picture first, so changes made in the block are kept.
void DibPicture::NativeImageRelease() noexcept {
  if (HGLOBAL block = exportedBlock_) {
    exportedBlock_ = nullptr;
    const size_t pixels = size_t(rowBytes_) * size_t(height_);
    ScopedLock lock(block);
    // The block has been in other hands, so its size is checked again before a full picture of
    // pixels is read from it.
    if (lock.data && GlobalSize(block) >= size_t(headerSize_) + pixels) {
      GdiFlush();
      std::memcpy(bits_, static_cast<uint8_t*>(lock.data) + headerSize_, pixels);
      ChangeCountBump();
    }
    // The lock is ended by hand because the block is freed inside this scope; clearing data stops
    // the destructor from unlocking a freed handle.
    if (lock.data) {
      GlobalUnlock(block);
      lock.data = nullptr;
    }
    GlobalFree(block);
  }
  // Must stay last: dropping the reference may delete this object.
  PicturePortRelease(this);
}

// The requested depth is ignored. Masks are made with 32 bits, the only depth that DibToPackedDib
// accepts for alpha.
PicturePort* DibPicture::MaskEnsure(int32_t) noexcept { return PicturePort::MaskEnsure(32); }

bool DibPicture::PixelBufferGet(int32_t* depth, uint8_t** bits, int32_t* rowBytes) noexcept {
  if (!bits_) return false;
  // GDI may still have batched drawing for this bitmap; without the flush the caller could read or
  // overwrite pixels too early.
  GdiFlush();
  if (depth) *depth = depth_;
  if (bits) *bits = bits_;
  if (rowBytes) *rowBytes = rowBytes_;
  return true;
}

// The block is the header, the palette and then the rows, top-down as in the picture because the
// negative height is copied along. The caller frees it, except for the one kept in exportedBlock_.
HGLOBAL DibPicture::DibToPackedDib(bool withMaskAlpha) noexcept {
  if (!bits_ || !header_) return nullptr;
  const size_t pixels = size_t(rowBytes_) * size_t(height_);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size_t(headerSize_) + pixels);
  if (!block) return nullptr;
  ScopedLock lock(block);
  if (!lock.data) {
    GlobalFree(block);
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(lock.data);
  std::memcpy(out, header_, size_t(headerSize_));
  reinterpret_cast<BITMAPINFOHEADER*>(out)->biSizeImage = DWORD(pixels);
  GdiFlush();
  std::memcpy(out + headerSize_, bits_, pixels);
  if (depth_ == 32) {
    // The fourth byte carries no meaning inside the picture (GDI writes 0
    // there); an export states its alpha.
    const DibPicture* mask = nullptr;
    // The loop below uses the same x and y in both pictures, so a mask of another size or depth is
    // passed over and the export becomes opaque.
    if (withMaskAlpha && mask_ && mask_->FormatKind() == kFormatKindDib && mask_->Depth() == 32 &&
        mask_->Width() == width_ && mask_->Height() == height_)
      mask = static_cast<const DibPicture*>(mask_);
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t* row = out + headerSize_ + size_t(y) * size_t(rowBytes_);
      const uint8_t* maskRow = mask ? mask->Bits() + size_t(y) * size_t(mask->RowBytes()) : nullptr;
      // The mask holds inverted alpha, read from its red byte: 0 exports as 255 (opaque), and 200
      // exports as 55.
      for (int32_t x = 0; x < width_; ++x)
        row[4 * x + 3] = maskRow ? uint8_t(255 - maskRow[4 * x + 2]) : 255;
    }
  }
  return block;
}

// Builds the two bitmaps for drawing with white left out: a 1-bit mask that is white where the
// picture is white, and a copy of the picture with those pixels black. Both are reused until
// changeCount_ moves, so code that writes pixels without ChangeCountBump would leave them stale.
bool DibPicture::WhiteMaskBuild() noexcept {
  if (whiteMaskBitmap_ && copyBitmap_ && whiteMaskChangeCount_ == changeCount_) return true;
  if (!bits_ || width_ < 1 || height_ < 1) return false;
  if (!whiteMaskBitmap_) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = width_;
    info.header.biHeight = -height_;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.colours[0] = Quad(0, 0, 0);
    info.colours[1] = Quad(255, 255, 255);
    void* pixels = nullptr;
    whiteMaskBitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                        DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!whiteMaskBitmap_) return false;
    whiteMaskBits_ = static_cast<uint8_t*>(pixels);
  }
  if (!copyBitmap_) {
    void* pixels = nullptr;
    int32_t rowBytes = 0;
    copyBitmap_ = DibSectionCreate(width_, height_, depth_, &pixels, &rowBytes);
    if (!copyBitmap_) return false;
    copyBits_ = static_cast<uint8_t*>(pixels);
  }
  GdiFlush();
  const size_t bytes = size_t(rowBytes_) * size_t(height_);
  std::memcpy(copyBits_, bits_, bytes);
  const int32_t maskRowBytes = DibRowBytes(width_, 1);
  std::memset(whiteMaskBits_, 0, size_t(maskRowBytes) * size_t(height_));
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = bits_ + size_t(y) * size_t(rowBytes_);
    uint8_t* copy = copyBits_ + size_t(y) * size_t(rowBytes_);
    uint8_t* maskRow = whiteMaskBits_ + size_t(y) * size_t(maskRowBytes);
    // In each depth white is recognised by the value FillWhite writes, apart from unused bits, and
    // replaced in the copy by that depth's black. At 1 and 4 bits black is all bits set, so bits
    // are added; at the other depths it is 0.
    for (int32_t x = 0; x < width_; ++x) {
      bool white = false;
      switch (depth_) {
        case 1:
          white = !(row[x / 8] & (0x80 >> (x % 8)));
          if (white) copy[x / 8] |= uint8_t(0x80 >> (x % 8));
          break;
        case 4: {
          const int shift = x % 2 ? 0 : 4;
          white = ((row[x / 2] >> shift) & 0x0F) == 0;
          if (white) copy[x / 2] |= uint8_t(0x0F << shift);
          break;
        }
        case 8:
          white = row[x] == 215;
          if (white) copy[x] = 0;
          break;
        case 16: {
          const uint16_t p = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
          // The top bit is unused at this depth, so both 0x7FFF and 0xFFFF count as white.
          white = (p & 0x7FFF) == 0x7FFF;
          if (white) copy[2 * x] = copy[2 * x + 1] = 0;
          break;
        }
        case 24:
          white = row[3 * x] == 255 && row[3 * x + 1] == 255 && row[3 * x + 2] == 255;
          if (white) copy[3 * x] = copy[3 * x + 1] = copy[3 * x + 2] = 0;
          break;
        case 32:
          white = row[4 * x] == 255 && row[4 * x + 1] == 255 && row[4 * x + 2] == 255;
          if (white) std::memset(copy + 4 * x, 0, 4);
          break;
        default: break;
      }
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (white) maskRow[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  // Recorded only after both bitmaps are complete, so an earlier failure leads to a new attempt at
  // the next call.
  whiteMaskChangeCount_ = changeCount_;
  return true;
}

// Chooses one of three ways: GDI+ for partial opacity or an ARGB target, compositing for a masked
// 24- or 32-bit picture, and otherwise a GDI blit with or without white. Paths that borrow the
// context's DC give it back before returning.
void DibPicture::PictureDrawRect(DrawingContext* context, const ShortRect* source,
                                 const ShortRect* destination, bool, bool whiteTransparent) noexcept {
  if (!context || !source || !destination || !bitmap_) return;
  // Only the part of the source inside the picture is read; the
  // destination shrinks in proportion.
  ShortRect cs, cd;
  if (!PictureRectsClip(*source, *destination, width_, height_, &cs, &cd)) return;
  const int32_t cx0 = cs.left, cy0 = cs.top, cx1 = cs.right, cy1 = cs.bottom;
  const int32_t dx0 = cd.left, dy0 = cd.top, dx1 = cd.right, dy1 = cd.bottom;
  const DibPicture* mask = DrawingMaskOf(this);
  void* graphics = context->NativeHandleGet(6);
  // Pixels that GDI draws into an ARGB picture become opaque, so such a target needs GDI+ to keep
  // partial alpha.
  const bool alphaTarget = graphics && context->Target() &&
                           context->Target()->TargetFormatKind() == kFormatKindArgb;
  if (graphics && (context->Opacity() < 1.0f || alphaTarget)) {
    DibPictureDrawGdiplus(this, context, graphics, cs, cd, whiteTransparent);
    return;
  }
  if (mask && (depth_ == 24 || depth_ == 32)) {
    if (context->Printing()) {
      // Made before the context's DC is borrowed. Premultiplied, and fully
      // transparent pixels all 0, as per-pixel AlphaBlend needs: a colour
      // left on a transparent pixel would be added onto the page.
      HBITMAP alpha = AlphaBitmapMake(this, const_cast<DibPicture*>(mask), whiteTransparent, 1, 1);
      if (!alpha) return;
      if (HDC dc = context->BlitDcGet()) {
        if (HDC memory = CreateCompatibleDC(dc)) {
          HGDIOBJ old = SelectObject(memory, alpha);
          // The constant alpha of 255 changes nothing, which leaves the blending to the alpha of
          // each pixel.
          const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
          AlphaBlend(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, memory, cx0, cy0, cx1 - cx0, cy1 - cy0,
                     blend);
          SelectObject(memory, old);
          DeleteDC(memory);
        }
        context->BlitDcRelease();
      }
      DeleteObject(alpha);
    } else if (HDC dc = context->BlitDcGet()) {
      // The compositing reads bits_ directly, so pending GDI drawing has to reach the memory
      // first.
      GdiFlush();
      AlphaCompositeToDc(dc, &cd, bits_, depth_, rowBytes_, &cs, mask->Bits(), mask->RowBytes(),
                         width_, height_);
      context->BlitDcRelease();
    }
    return;
  }
  HDC dc = context->BlitDcGet();
  if (!dc) return;
  int32_t cookie = 0;
  HDC own = PictureDcLock(&cookie);
  if (!own) {
    context->BlitDcRelease();
    return;
  }
  // This mode drops surplus rows and columns when shrinking. The default mode would combine
  // neighbouring pixels with a bitwise AND, which darkens edges.
  SetStretchBltMode(dc, COLORONCOLOR);
  // If the mask cannot be built, the picture is drawn as a plain copy with its white included.
  if (whiteTransparent && WhiteMaskBuild()) {
    HDC scratch = CreateCompatibleDC(dc);
    if (scratch) {
      // A 1-bit source is mapped through the DC colours on some drivers;
      // these make that mapping the mask's own palette.
      const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
      const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
      HGDIOBJ old = SelectObject(scratch, whiteMaskBitmap_);
      // The AND must come before the OR. Where the source is white, the mask FF keeps a target 12
      // and the copy then adds 00, giving 12; where the source is 40, the mask 00 clears the
      // target and the copy puts in 40.
      StretchBlt(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, scratch, cx0, cy0, cx1 - cx0, cy1 - cy0,
                 SRCAND);
      SelectObject(scratch, copyBitmap_);
      StretchBlt(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, scratch, cx0, cy0, cx1 - cx0, cy1 - cy0,
                 SRCPAINT);
      // The cached bitmaps are taken out of the scratch DC so that a later draw can select them
      // again.
      SelectObject(scratch, old);
      DeleteDC(scratch);
      SetTextColor(dc, oldText);
      SetBkColor(dc, oldBack);
    }
  } else {
    StretchBlt(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, own, cx0, cy0, cx1 - cx0, cy1 - cy0, SRCCOPY);
  }
  PictureDcUnlock(cookie);
  context->BlitDcRelease();
}

// Null comes back only when memory ran out, either for the object or during its construction. A
// refused size or depth gives an object whose IsValid is false, so callers must test for both.
RT_ENTRY DibPicture* DibPictureNew(int32_t depth, uint32_t first, uint32_t second) noexcept {
  const uint32_t refused = RtAllocFailureCount();
  const uint32_t mark = RaiseMark();
  auto* picture = new (std::nothrow) DibPicture(depth, first, second);
  // The failure count tells a refused allocation from a refused size or depth, since the object
  // looks equally invalid in both cases.
  if (picture && !picture->IsValid() && RtAllocFailureCount() != refused) {
    // Its bitmap header could not be made: a picture that draws nothing.
    PicturePortRelease(picture);
    picture = nullptr;
  }
  // The constructor may already have raised; the mark prevents a second exception from replacing
  // the first.
  if (!picture && !RaisedSince(mark)) RaiseOutOfMemory();
  return picture;
}

// Stretches the source over the whole picture, converting depth and colours on the way. Working
// from a packed copy means the source's bitmap needs no DC of its own, even when source and target
// are the same picture.
RT_ENTRY void DibPictureCopyFrom(DibPicture* picture, PicturePort* source) noexcept {
  if (!picture || !source || !picture->IsValid()) return;
  if (source->FormatKind() != kFormatKindDib) return;  // other kinds bring their own export
  HGLOBAL block = static_cast<DibPicture*>(source)->DibToPackedDib(false);
  if (!block) return;
  {
    ScopedLock lock(block);
    int32_t cookie = 0;
    HDC dc = picture->PictureDcLock(&cookie);
    if (lock.data && dc) {
      auto* info = static_cast<BITMAPINFO*>(lock.data);
      const auto* pixels = static_cast<const uint8_t*>(lock.data) +
                           static_cast<DibPicture*>(source)->HeaderSize();
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, 0, 0, picture->Width(), picture->Height(), 0, 0, source->Width(),
                    source->Height(), pixels, info, DIB_RGB_COLORS, SRCCOPY);
      GdiFlush();
      // Makes WhiteMaskBuild discard what it derived from the old pixels.
      picture->ChangeCountBump();
    }
    if (dc) picture->PictureDcUnlock(cookie);
  }
  // The inner scope has ended the lock by now, so the block can be freed.
  GlobalFree(block);
}

// Loads a packed DIB of exactly the picture's size and depth. The header, palette and rows are
// measured against the block's size before the picture is touched, so a refused block leaves it
// unchanged. The caller keeps the block.
RT_ENTRY RtBool DibPictureLoadPackedDib(DibPicture* picture, HGLOBAL block) noexcept {
  if (!picture || !block || !picture->IsValid()) return 0;
  const SIZE_T size = GlobalSize(block);
  ScopedLock lock(block);
  if (!lock.data || size < sizeof(BITMAPINFOHEADER)) return 0;
  const auto* bytes = static_cast<const uint8_t*>(lock.data);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  const int32_t bits = header.biBitCount;
  if (header.biSize < 40 || header.biSize > size || bits != picture->Depth()) return 0;
  const bool bitfields = header.biCompression == BI_BITFIELDS;
  if (header.biCompression != BI_RGB && !(bitfields && (bits == 16 || bits == 32))) return 0;
  // The lowest 32-bit height is refused before std::abs, which cannot represent its positive
  // value.
  if (header.biWidth != picture->Width() || header.biHeight == INT32_MIN ||
      std::abs(header.biHeight) != picture->Height())
    return 0;
  uint64_t offset = header.biSize;
  // Only the 40-byte header is followed by separate masks; longer headers contain them, and biSize
  // has already passed over those.
  if (bitfields && header.biSize == 40) offset += 12;  // the three colour masks
  // A stated colour count is skipped at every depth, as a table may follow even true-colour
  // headers. With no count, 8 bits imply 256 entries: 40 + 1024 puts the pixels at 1064.
  if (header.biClrUsed != 0) offset += uint64_t(header.biClrUsed) * 4;
  else if (bits <= 8) offset += (uint64_t(1) << bits) * 4;
  const int32_t width = picture->Width(), height = picture->Height();
  const uint64_t rowBytes = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
  // Testing the offset first keeps size - offset from wrapping below zero.
  if (offset > size || rowBytes * uint64_t(height) > size - offset) return 0;
  const uint8_t* pixels = bytes + offset;
  GdiFlush();
  // 32-bit rows are copied by hand so that the fourth byte survives as alpha, from which the mask
  // is then built.
  if (bits == 32) {
    uint8_t* target = picture->Bits();
    const bool bottomUp = header.biHeight > 0;
    for (int32_t y = 0; y < height; ++y) {
      const int32_t from = bottomUp ? height - 1 - y : y;
      std::memcpy(target + size_t(y) * size_t(picture->RowBytes()), pixels + size_t(from) * rowBytes,
                  size_t(width) * 4);
    }
    DibPicture* mask = nullptr;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = target + size_t(y) * size_t(picture->RowBytes());
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t alpha = row[4 * x + 3];
        if (alpha == 255) continue;
        // The mask is made at the first pixel that is not opaque, so a fully opaque DIB costs no
        // second picture.
        if (!mask) {
          mask = DibPictureNew(32, ShortRectPackFirst(0, 0),
                               ShortRectPackFirst(int16_t(height), int16_t(width)));
          if (!mask || !mask->IsValid()) {
            PicturePortRelease(mask);
            mask = nullptr;
            // Ends the outer loop as well as the inner one: without memory for a mask, the colours
            // are still loaded.
            y = height;
            break;
          }
          // A new picture starts white, which as a mask would mean fully transparent. Zero means
          // opaque, so the opaque pixels skipped above need no write.
          std::memset(mask->Bits(), 0, size_t(mask->RowBytes()) * size_t(height));
        }
        uint8_t* m = mask->Bits() + size_t(y) * size_t(mask->RowBytes()) + 4 * size_t(x);
        // The inverse of the export in DibToPackedDib: alpha 55 becomes 200 in the mask.
        m[0] = m[1] = m[2] = uint8_t(255 - alpha);
      }
    }
    picture->MaskAttach(mask);
    PicturePortRelease(mask);
  } else {
    int32_t cookie = 0;
    HDC dc = picture->PictureDcLock(&cookie);
    if (!dc) return 0;
    // GDI reads the row order and palette from the block's own header and matches the colours to
    // the picture's palette, which may differ.
    StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels,
                  reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS, SRCCOPY);
    GdiFlush();
    picture->PictureDcUnlock(cookie);
  }
  picture->ChangeCountBump();
  return 1;
}
