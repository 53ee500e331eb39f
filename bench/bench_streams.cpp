// Times file streams against the raw Windows calls on the same file in the
// same run: the handle stream in 4 KiB and 64 KiB requests, the text
// streams line by line and the binary stream object by 32-bit values, each
// against ReadFile/WriteFile in 4 KiB requests (the size the comparison's
// own buffering would use). Ratios below 1 are faster than the raw calls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/items/item_stream_objects.h"
#include "files/stream_objects/binary_stream.h"
#include "files/stream_objects/text_streams.h"
#include "files/streams/file_streams.h"
#include "library/library_install.h"

namespace {

// 64 MiB, or 67,108,864 bytes, divides evenly by every unit used below: 16,384 requests of 4 KiB,
// 1,048,576 lines of 64 bytes and 16,777,216 values of 32 bits.
constexpr size_t kFileSize = size_t(64) << 20;

// Prints one comparison and records its ratio for the summary table
// (`aim` 0: none was set).
void Report(const char* what, double library, double raw, double aim = 0) {
  std::printf("%-44s library %9.1f ms   raw %9.1f ms   ratio %5.2f\n", what, library * 1e3, raw * 1e3,
              library / raw);
  // The indented label in TextLines marks a part of the line above it; the spaces are dropped here
  // so that the summary name starts with its text.
  const char* name = what;
  while (*name == ' ') ++name;
  BenchRecord(name, library / raw, aim);
}

// Set by main before the first benchmark. Library and raw calls all work on this one file, so each
// pass finds what the pass before it left there.
std::wstring g_path;

StringRecord* PathRecord() {
  const int n = WideCharToMultiByte(CP_UTF8, 0, g_path.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The input length of -1 makes n count the terminating zero, which the string must not contain:
  // "C:\a" gives n = 5 and a string of 4 bytes.
  std::string utf8(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, g_path.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  return StringMake(utf8.data(), uint32_t(utf8.size()), 0x08000100);
}

// CREATE_ALWAYS empties the file, so each run writes it in full. Opening and closing are part of
// the timed work, as they are for the library's streams.
void RawWrite(const std::vector<char>& data, size_t request) {
  HANDLE h = CreateFileW(g_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  for (size_t at = 0; at < data.size(); at += request)
    WriteFile(h, data.data() + at, DWORD(std::min(request, data.size() - at)), &written, nullptr);
  CloseHandle(h);
}

// The loop ends at the first read that returns zero bytes, which is how ReadFile reports the end
// of a file, or at a read that fails.
size_t RawRead(size_t request) {
  HANDLE h = CreateFileW(g_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  std::vector<char> buffer(request);
  DWORD got = 0;
  size_t total = 0;
  while (ReadFile(h, buffer.data(), DWORD(request), &got, nullptr) && got > 0) total += got;
  CloseHandle(h);
  return total;
}

// Within each request size the writes come first, because the reads need the complete file that
// they leave behind.
void ByteStreams(const std::vector<char>& data) {
  StringRecord* path = PathRecord();
  for (size_t request : {size_t(4096), size_t(65536)}) {
    const double libraryWrite = BestSeconds(3, [&] {
      ByteStream* s = HandleStreamCreate(path, nullptr);
      for (size_t at = 0; at < data.size(); at += request)
        s->Write(data.data() + at, uint32_t(std::min(request, data.size() - at)));
      // Deleting the stream stays inside the timed work, so whatever it does on destruction is
      // counted, as CloseHandle is in RawWrite.
      delete s;
    });
    const double rawWrite = BestSeconds(3, [&] { RawWrite(data, request); });
    size_t total = 0;
    std::vector<char> buffer(request);
    const double libraryRead = BestSeconds(3, [&] {
      ByteStream* s = HandleStreamOpen(path, 1, nullptr);
      uint32_t got = 0;
      // Cleared in each run so that it holds the bytes of one pass and not the sum of three.
      total = 0;
      while (s->Read(buffer.data(), uint32_t(request), &got) && got > 0) total += got;
      delete s;
    });
    const double rawRead = BestSeconds(3, [&] { total = RawRead(request); });
    char what[64];
    std::snprintf(what, sizeof what, "handle stream write, %zu KiB requests", request / 1024);
    Report(what, libraryWrite, rawWrite);
    std::snprintf(what, sizeof what, "handle stream read, %zu KiB requests", request / 1024);
    Report(what, libraryRead, rawRead);
  }
  StringRelease(path);
}

// The file as an application holds it: an item object.
RuntimeObject* FileObject() { return FileItemObjectWrap(FileItemFromPath(PathRecord())); }

// The raw write runs between the two library passes and replaces the file with `data`. The reader
// therefore gets exactly these lines, and the check of the line count does not depend on what the
// text writer produced.
void TextLines() {
  // 64-byte lines: 62 characters and CR LF.
  const std::string body(62, 'l');
  std::string file;
  while (file.size() + 64 <= kFileSize) file += body + "\r\n";
  const std::vector<char> data(file.begin(), file.end());
  StringRecord* path = PathRecord();
  StringRecord* line = StringMake(body.data(), uint32_t(body.size()), 0x0600);
  const size_t lines = data.size() / 64;
  const double write = BestSeconds(3, [&] {
    RuntimeObject* file = FileObject();
    RuntimeObject* out = ItemObjectCreateTextOutput(file);
    // The caller's reference to the item is given up as soon as the stream exists; only the stream
    // is held through the loop.
    ObjectRelease(file);
    for (size_t i = 0; i < lines; ++i)
      TextOutputStreamWriteLine(reinterpret_cast<TextOutputStream*>(out), &line);
    ObjectRelease(out);
  });
  const double rawWrite = BestSeconds(3, [&] { RawWrite(data, 4096); });
  size_t count = 0;
  const double read = BestSeconds(3, [&] {
    RuntimeObject* file = FileObject();
    RuntimeObject* in = ItemObjectOpenTextInput(file);
    ObjectRelease(file);
    auto* input = reinterpret_cast<TextInputStream*>(in);
    count = 0;
    while (!TextInputStreamEOF(input)) {
      // Each line arrives as a record the caller has to release. Without that, every run would
      // keep over a million of them.
      StringRelease(TextInputStreamReadLine(input, nullptr));
      ++count;
    }
    ObjectRelease(in);
  });
  const double rawRead = BestSeconds(3, [&] { RawRead(4096); });
  // A wrong count only prints this notice; the figures are still reported.
  if (count != lines) std::printf("line count %zu, expected %zu\n", count, lines);
  // For scale: making and dropping one string record per line, which the
  // line reader cannot avoid.
  const double records = BestSeconds(3, [&] {
    // Cycles through the first 1,000 lines, so i = 1001 reads at offset 64. The length of 62
    // leaves out CR LF.
    for (size_t i = 0; i < lines; ++i) StringRelease(StringMake(data.data() + (i % 1000) * 64, 62, 0x0600));
  });
  Report("text output stream, 64-byte lines", write, rawWrite);
  Report("text input stream, 64-byte lines", read, rawRead, 2);
  // Divided by the same raw read as the line above, so the two ratios can be compared directly.
  Report("  text input: of which a string record per line", records, rawRead);
  StringRelease(line);
  StringRelease(path);
}

// `data` sets the number of values and feeds the raw write; the library pass writes the loop index
// instead. Both come to the same number of bytes. The read pass sees the bytes of `data`, since
// the raw write ran last.
void BinaryValues(const std::vector<char>& data) {
  StringRecord* path = PathRecord();
  const size_t values = data.size() / 4;
  const double write = BestSeconds(3, [&] {
    RuntimeObject* file = FileObject();
    RuntimeObject* out = ItemObjectOpenBinary(file, true);
    ObjectRelease(file);
    for (size_t i = 0; i < values; ++i) BinaryStreamWriteInt32(reinterpret_cast<BinaryStream*>(out), int32_t(i));
    ObjectRelease(out);
  });
  const double rawWrite = BestSeconds(3, [&] { RawWrite(data, 4096); });
  // 64 bits are enough: 2^24 values of at most 2^31 in size add up to no more than 2^55.
  int64_t sum = 0;
  const double read = BestSeconds(3, [&] {
    RuntimeObject* file = FileObject();
    RuntimeObject* in = ItemObjectOpenBinary(file, false);
    ObjectRelease(file);
    sum = 0;
    for (size_t i = 0; i < values; ++i) sum += BinaryStreamReadInt32(reinterpret_cast<BinaryStream*>(in));
    ObjectRelease(in);
  });
  const double rawRead = BestSeconds(3, [&] { RawRead(4096); });
  Report("binary stream, 32-bit writes", write, rawWrite);
  Report("binary stream, 32-bit reads", read, rawRead, 1.5);
  StringRelease(path);
}

}  // namespace

int main() {
  LibraryInstall();
  wchar_t folder[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, folder);
  // The process id keeps two runs at the same time from sharing a file.
  g_path = std::wstring(folder) + L"bench_streams_" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  std::vector<char> data(kFileSize);
  // i * 131 alone repeats every 256 bytes. The second term adds one for each 4 KiB block, so
  // neighbouring blocks differ: byte 0 is 0 and byte 4096 is 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 131 + (i >> 12));
  ByteStreams(data);
  TextLines();
  // The first open for writing finds the file that TextLines left, already 64 MiB long.
  BinaryValues(data);
  DeleteFileW(g_path.c_str());
  return 0;
}
