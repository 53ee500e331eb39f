// Sound files by their first bytes, MPEG audio by name or frame header at
// 4-byte offsets, wave files loaded into memory (and refused beyond 32
// bits), and scans that read in blocks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/streams/byte_stream.h"
#include "graphics/media/media_files.h"
#include "graphics/media/media_sniff.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/strings.h"

namespace {

// Checks sound recognition against real temporary files and against a stream that exists only in
// memory. A test writes bytes through the fixture's File, which wraps the path in a file item, and
// that item goes to SoundFromFile and MpegAudioSniff. The stream tests skip the disk and call
// SoundFromStream and MpegFrameScan directly. The fixture remembers the paths it wrote so that
// tear-down can empty its folder before removing it.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;
using Bytes = std::vector<uint8_t>;

// Puts the header after offset filler bytes and pads to total: At(4, kFrame, 32) is 4 fillers, 4
// header bytes and 24 fillers. A total no larger than offset plus header adds nothing, so the
// header then ends the data, which the end-of-file cases need. The filler is never 0xFF, so it
// cannot start a frame header itself.
Bytes At(size_t offset, Bytes header, size_t total = 0) {
  Bytes b(offset, 'x');
  b.insert(b.end(), header.begin(), header.end());
  if (b.size() < total) b.resize(total, 'x');
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const Bytes kFrame = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz

class MediaFiles : public LeakCheckedTest {
 protected:
  // Makes the class reference and one file item before the first SetUp, so that anything they
  // create on first use is not counted against the first test.
  static void SetUpTestSuite() {
    SoundClassRef();
    ObjectRelease(ItemObjectFromText(3, NewUtf8("C:\\x")));
  }
  void SetUp() override {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW ends its result with a backslash, so none is added here. The process id keeps
    // test programs running at the same time out of each other's folder.
    folder_ = UTF8FromWide(std::wstring(base) + L"media-" + std::to_wstring(GetCurrentProcessId()));
    CreateDirectoryW(WideFromUTF8(folder_).c_str(), nullptr);
    LeakCheckedTest::SetUp();
  }
  void TearDown() override {
    LeakCheckedTest::TearDown();
    // The files must go first: RemoveDirectoryW removes only an empty folder.
    for (const std::string& path : made_) DeleteFileW(WideFromUTF8(path).c_str());
    RemoveDirectoryW(WideFromUTF8(folder_).c_str());
  }
  ObjectPtr File(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ + "\\" + name;
    FileWrite(path, bytes.data(), bytes.size());
    made_.push_back(path);
    return ObjectPtr(ItemObjectFromText(3, NewUtf8(path)));
  }
  std::string folder_;
  std::vector<std::string> made_;
};

TEST_F(MediaFiles, KindsOfFilesByNameAndContent) {
  struct Case {
    const char* name;
    Bytes bytes;
    SoundKind kind;
    const char* why;
  } const cases[] = {
      {"a.wav", Text("RIFF\x24\0\0\0WAVEfmt "), SoundKind::Wave, "the wave magic"},
      {"b.wav", Text(std::string("RI\0F\0\0\0\0", 8)), SoundKind::None, "a zero ends the magic"},
      {"c.wav", Text("RIF"), SoundKind::None, "a file shorter than the magic"},
      {"d.mid", Text(std::string("MThd\0\0\0\6", 8)), SoundKind::Midi, "the MIDI magic"},
      {"e.mp3", Text("RIFFxxxx"), SoundKind::Wave, "the magics come before the name"},
      {"f", At(0, kFrame, 32), SoundKind::Mpeg, "a frame header at 0"},
      {"g", At(2, kFrame, 32), SoundKind::None, "at 2: not on a 4-byte boundary, missed"},
      {"h", At(4, kFrame, 32), SoundKind::Mpeg, "at 4"},
      {"i", At(8, kFrame), SoundKind::Mpeg, "at 8, ending the file"},
      {"j", At(65532, kFrame), SoundKind::Mpeg, "the last chunk of the first block read"},
      {"k", At(65536, kFrame), SoundKind::Mpeg, "the first chunk of the second block"},
      {"l", At(4, {0xFF, 0xFB, 0x90}), SoundKind::None, "a cut header is no chunk"},
      {"m", At(0, {0xFF, 0xDB, 0x90, 0x64}), SoundKind::None, "no frame sync"},
      {"n", At(0, {0xFF, 0xEB, 0x90, 0x64}), SoundKind::None, "reserved version"},
      {"o", At(0, {0xFF, 0xF9, 0x90, 0x64}), SoundKind::None, "reserved layer"},
      {"p", At(0, {0xFF, 0xFB, 0xF0, 0x64}), SoundKind::None, "bit rate index 15"},
      {"q", At(0, {0xFF, 0xFB, 0x9C, 0x64}), SoundKind::None, "reserved sampling rate"},
      {"r", At(0, {0xFF, 0xFB, 0x90, 0x66}), SoundKind::None, "reserved emphasis"},
      {"song.mp3", Text("not audio at all"), SoundKind::Mpeg, "the extension alone"},
      {"tune.mpga", Text("not audio at all"), SoundKind::Mpeg, "the five-byte extension"},
      {"other.MP3", Text("not audio at all"), SoundKind::None, "extensions are case-sensitive"},
      {"mp3", Text("not audio"), SoundKind::None, "a name shorter than the extension"},
      {"empty.wav", {}, SoundKind::None, "an empty file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    ObjectPtr item = File(c.name, c.bytes);
    ObjectPtr sound(SoundFromFile(item.get()));
    SoundPrivate* state = SoundStateOf(sound.get());
    // A null state counts as None, so refused files go through the same comparison as recognised
    // ones.
    EXPECT_EQ(state ? SoundKind(state->kind) : SoundKind::None, c.kind);
    // The sniff alone knows nothing of the magics: its name test decides.
    const bool mpegName = MpegAudioNameMatches(c.name, std::strlen(c.name));
    // Reads as (kind is Mpeg or the name matches) ? 1 : 0. The two calls can disagree: e.mp3 is a
    // Wave to SoundFromFile because of its magic, yet the sniff answers 1 because of its
    // extension.
    EXPECT_EQ(MpegAudioSniff(item.get()), c.kind == SoundKind::Mpeg || mpegName ? 1 : 0);
    if (!state) continue;
    EXPECT_TRUE(state->item) << "the sound keeps the file it plays";
    if (c.kind == SoundKind::Wave) {
      ASSERT_TRUE(state->data);
      // The loaded data is the whole file, magic included, not just the samples.
      EXPECT_EQ(state->data->length, c.bytes.size());
      EXPECT_EQ(std::memcmp(state->data->bytes, c.bytes.data(), c.bytes.size()), 0);
    } else {
      EXPECT_FALSE(state->data) << "only wave files are loaded into memory";
    }
  }
}

TEST_F(MediaFiles, ItemsThatAreNoDiskFilesRaise) {
  RaiseCapture raised;
  EXPECT_FALSE(SoundFromFile(nullptr));
  EXPECT_EQ(raised.lastClassName(), "OperationFailedException");
  // Clearing here makes the final count cover only the sniff of null and the missing file, neither
  // of which may raise.
  raised.clear();
  EXPECT_EQ(MpegAudioSniff(nullptr), 0);
  ObjectPtr missing(ItemObjectFromText(3, NewUtf8(folder_ + "\\missing.wav")));
  EXPECT_FALSE(SoundFromFile(missing.get()));
  EXPECT_EQ(raised.count(), 0u) << "a missing file is no sound, not a fault";
}

TEST_F(MediaFiles, NameTestReadsNothingBeforeTheName) {
  // The name sits at the very start of a page whose predecessor cannot be
  // read: a look before it faults.
  auto* pages = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 2 * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_TRUE(pages);
  DWORD old = 0;
  VirtualProtect(pages, 4096, PAGE_NOACCESS, &old);
  char* name = reinterpret_cast<char*>(pages + 4096);
  std::memcpy(name, "mp3", 3);
  // A four-byte comparison that ends where the name ends would start at name - 1 for length 3 and
  // at name - 4 for length 0, both in the unreadable page. The length therefore has to be tested
  // before any byte is read.
  for (size_t length : {0u, 1u, 2u, 3u}) EXPECT_FALSE(MpegAudioNameMatches(name, length));
  std::memcpy(name, ".mp3", 4);
  EXPECT_TRUE(MpegAudioNameMatches(name, 4));
  // MEM_RELEASE takes the base address and a size of 0, and frees both pages together.
  VirtualFree(pages, 0, MEM_RELEASE);
}

// A stream of `length` bytes that reads as zeros after a first block, and
// counts its reads.
class FakeStream final : public ByteStream {
 public:
  FakeStream(int64_t length, Bytes start) : length_(length), start_(std::move(start)) {}
  // The end of the stream shows as a short or zero count with a true result, not as a failure.
  // With length 10, position 8 and count 4, two bytes are delivered and the next read gives 0.
  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override {
    ++reads;
    const int64_t left = length_ - position_;
    // The minimum is taken in 64 bits because the lengths used here reach 5 GB. The result is
    // never above count, so the cast back to 32 bits loses nothing.
    const uint32_t n = left <= 0 ? 0 : uint32_t(std::min<int64_t>(count, left));
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i) {
      const int64_t at = position_ + i;
      out[i] = at < int64_t(start_.size()) ? start_[size_t(at)] : 0;
    }
    position_ += n;
    if (got) *got = n;
    return true;
  }
  bool Write(const void*, uint32_t) noexcept override { return false; }
  bool Close() noexcept override { return true; }
  // Accepts a position past the end; Read then finds nothing left and delivers 0 bytes.
  bool Seek(int64_t position) noexcept override {
    position_ = position;
    return true;
  }
  int64_t Length() noexcept override { return length_; }
  bool SetLength(int64_t) noexcept override { return false; }
  int64_t Position() noexcept override { return position_; }
  bool Flush() noexcept override { return true; }
  int32_t reads = 0;

 private:
  int64_t length_, position_ = 0;
  Bytes start_;
};

TEST_F(MediaFiles, WaveFilesBeyondThirtyTwoBitsOrMemoryGiveNull) {
  {
    // 5 GB: the length does not fit the loader's 32 bits.
    FakeStream huge(5LL << 30, Text("RIFF"));
    RaiseCapture raised;
    // 5 << 30 is 5,368,709,120, above the 32-bit limit of 4,294,967,295, and is reported as a bad
    // argument.
    EXPECT_FALSE(SoundFromStream(SoundKind::Wave, &huge, nullptr));
    EXPECT_EQ(raised.lastClassName(), "InvalidArgumentException");
  }
  {
    // 3 GB fits in 32 bits, but no 32-bit process has it in one piece.
    FakeStream large(3LL << 30, Text("RIFF"));
    RaiseCapture raised;
    EXPECT_FALSE(SoundFromStream(SoundKind::Wave, &large, nullptr));
    // Running out of memory is a quiet null, unlike the length above, which raises.
    EXPECT_EQ(raised.count(), 0u);
  }
}

TEST_F(MediaFiles, ScansReadInBlocks) {
  // 4 MB without a frame header: scanned to its end in large reads, not in
  // a million 4-byte ones.
  FakeStream plain(4 << 20, {});
  EXPECT_FALSE(MpegFrameScan(&plain));
  // 64 reads of 65,536 bytes cover the 4 MB, so 80 leaves a little room for extra reads while
  // still ruling out small ones.
  EXPECT_LE(plain.reads, 80);
  // The header starts at 4,194,300, a multiple of 4, and ends exactly with the stream.
  FakeStream late(4 << 20, At((4 << 20) - 4, kFrame));
  EXPECT_TRUE(MpegFrameScan(&late)) << "the last chunk of the last block";
}

}  // namespace
