// Times picture loading and sound recognition against the raw calls doing
// the same work in the same run, as ratios (below 1 is faster), best of
// several runs: a 1024 x 1024 PNG with alpha read into a picture and its
// mask against GDI+ reading and locking it alone; the same bytes through
// the imaging component against its own decode into a buffer; and the
// frame-header scan of a 16 MB file without one against reading the whole
// file at once, and against a scan that reads it 4 bytes at a time.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "core/windows/window_services.h"
#include "files/items/file_item_object.h"
#include "files/streams/byte_stream.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/loading/picture_loading.h"
#include "graphics/media/media_files.h"
#include "graphics/saving/picture_save.h"
#include "library/library_install.h"

using namespace Gdiplus::DllExports;

namespace {

// The length passed on is the UTF-8 byte count, which for non-ASCII paths is larger than the
// number of characters.
StringRecord* Utf8(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
}

// Returns an empty vector when the file can't be opened. The buffer takes its full size up front,
// so one ReadFile call fetches everything. Only the low 32 bits of the size are used, so this
// suits files below 4 GB.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(f, nullptr));
  DWORD got = 0;
  ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  CloseHandle(f);
  return bytes;
}

// The baseline for PictureDecodeWic: decodes the first frame to 32-bit BGRA in a plain buffer,
// with no picture or mask made.
bool WicDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* out) {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return false;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT w = 0, h = 0;
  // The chain stops at the first failure, leaving the later pointers null for the release loop
  // below. The stream reads straight from the caller's bytes without copying them, so they must
  // outlive it.
  bool ok = SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                   DWORD(bytes.size()))) &&
            SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr,
                                                       WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) &&
            SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA,
                                            WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converter->GetSize(&w, &h));
  if (ok) {
    // Rows are packed at four bytes a pixel: 1024 x 1024 gives a stride of 4096 and 4,194,304
    // bytes. Widening w first keeps the product from wrapping at 32 bits.
    out->resize(size_t(w) * 4 * h);
    ok = SUCCEEDED(converter->CopyPixels(nullptr, w * 4, UINT(out->size()), out->data()));
  }
  // Released in reverse order of creation, on success and failure alike.
  for (IUnknown* u : std::initializer_list<IUnknown*>{converter, frame, decoder, stream, factory})
    if (u) u->Release();
  return ok;
}

}  // namespace

int main() {
  LibraryInstall();
  // COM must be up before WicDecode creates its factory, and GDI+ before the first Gdip call.
  ComInitialise();
  GdiplusStartupEnsure();
  wchar_t folder[MAX_PATH];
  // The returned folder ends in a backslash, so the file names can be appended directly.
  GetTempPathW(MAX_PATH, folder);
  const std::wstring png = std::wstring(folder) + L"bench-loading.png";
  const std::wstring plain = std::wstring(folder) + L"bench-loading.bin";

  // A 1024 x 1024 picture whose alpha and colours vary, saved as PNG.
  constexpr int side = 1024;
  std::vector<uint32_t> pixels(size_t(side) * side);
  // For example x = 1, y = 2 gives alpha 9, red 1, green 2 and blue 3, stored as 0x09010203.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      pixels[size_t(y) * side + x] = uint32_t((x * 7 + y) & 0xFF) << 24 | uint32_t(x & 0xFF) << 16 |
                                     uint32_t(y & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
  Gdiplus::GpBitmap* bitmap = nullptr;
  // The bitmap uses the memory of pixels rather than a copy, so the vector has to stay alive and
  // unresized until the bitmap is disposed.
  GdipCreateBitmapFromScan0(side, side, side * 4, PixelFormat32bppARGB,
                            reinterpret_cast<BYTE*>(pixels.data()), &bitmap);
  CLSID encoder{};
  ImageEncoderFind(L"image/png", &encoder);
  GdipSaveImageToFile(bitmap, png.c_str(), &encoder, nullptr);
  GdipDisposeImage(bitmap);
  // Read once outside the timings, so the in-memory decodes below carry no file cost.
  const std::vector<uint8_t> pngBytes = ReadAll(png);

  StringRecord* path = Utf8(UTF8FromWide(png));
  // Releasing the result is part of the timed work, as disposing the bitmap is in the raw run.
  const double ours = BestSeconds(5, [&] { PicturePortRelease(PictureLoadGdiplus(path)); });
  const double raw = BestSeconds(5, [&] {
    Gdiplus::GpBitmap* b = nullptr;
    GdipCreateBitmapFromFile(png.c_str(), &b);
    Gdiplus::Rect all(0, 0, side, side);
    Gdiplus::BitmapData data{};
    // Creating the bitmap may put decoding off; locking all of it for reading forces the pixels to
    // be produced.
    GdipBitmapLockBits(b, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    GdipBitmapUnlockBits(b, &data);
    GdipDisposeImage(b);
  });
  std::printf("PNG file into picture and mask / GDI+ read and lock alone: %.2f (%.1f ms / %.1f ms)\n",
              ours / raw, ours * 1e3, raw * 1e3);
  BenchRecord("PNG file into picture and mask / GDI+ read and lock", ours / raw);
  const double wicOurs = BestSeconds(5, [&] {
    ObjectRelease(PictureDecodeWic(pngBytes.data(), int32_t(pngBytes.size())));
  });
  // Kept outside the timed lambda so that later runs reuse its memory and only the first one pays
  // for the allocation.
  std::vector<uint8_t> decoded;
  const double wicRaw = BestSeconds(5, [&] { WicDecode(pngBytes, &decoded); });
  std::printf("PNG bytes into picture and mask / imaging decode alone: %.2f (%.1f ms / %.1f ms)\n",
              wicOurs / wicRaw, wicOurs * 1e3, wicRaw * 1e3);
  BenchRecord("PNG bytes into picture and mask / imaging decode", wicOurs / wicRaw);
  StringRelease(path);

  // 16 MB of bytes that hold no frame header.
  {
    // A frame header begins with a 0xFF byte, which 0x5A never supplies, so the scans must go
    // through all 16,777,216 bytes instead of stopping early.
    std::vector<uint8_t> junk(16 << 20, 0x5A);
    HANDLE f = CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, junk.data(), DWORD(junk.size()), &written, nullptr);
    CloseHandle(f);
  }
  RuntimeObject* item = ItemObjectFromText(3, Utf8(UTF8FromWide(plain)));
  // Obtained through item, which is therefore held until the last timing is done.
  FileSystemItem* file = FileItemObjectItem(item);
  const double scan = BestSeconds(3, [&] {
    // Each run opens its own stream, so it starts at the beginning of the file and its time
    // includes opening and closing.
    ByteStream* s = file->OpenStream(1);
    MpegFrameScan(s);
    ByteStreamDestroy(s);
  });
  const double whole = BestSeconds(3, [&] {
    const std::vector<uint8_t> b = ReadAll(plain);
    MpegFrameHeaderInChunks(b.data(), b.size());
  });
  // Run once, since a single pass already makes about 4.2 million reads.
  const double small = BestSeconds(1, [&] {
    ByteStream* s = file->OpenStream(1);
    uint8_t chunk[4];
    uint32_t got = 0;
    // All the work is in the condition: the loop ends on a failed read, on fewer than four bytes,
    // or on a header. It steps by four bytes without overlap, which is enough here because the
    // file holds no header to miss.
    while (s->Read(chunk, 4, &got) && got == 4 && !MpegFrameHeaderIs(chunk)) {
    }
    ByteStreamDestroy(s);
  });
  std::printf("16 MB scan in blocks / whole file read at once: %.2f (%.1f ms / %.1f ms)\n",
              scan / whole, scan * 1e3, whole * 1e3);
  std::printf("16 MB scan in blocks / scan in 4-byte reads: %.3f (%.1f ms / %.1f ms)\n",
              scan / small, scan * 1e3, small * 1e3);
  BenchRecord("16 MB frame scan in blocks / whole file at once", scan / whole);
  BenchRecord("16 MB frame scan in blocks / in 4-byte reads", scan / small);
  ObjectRelease(item);
  // By now each run has destroyed its stream, so no handle opened by the timings stands in the way
  // of deleting.
  DeleteFileW(png.c_str());
  DeleteFileW(plain.c_str());
  return 0;
}
