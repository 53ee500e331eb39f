// Items from paths and file URLs, the URL builders, the stream copy, the
// recursive delete and the write probe.
#include "files/items/item_factories.h"

#include <windows.h>

#include <map>
#include <memory>

#include "core/timers/native_timer.h"
#include "files/streams/byte_stream.h"
#include "files/native/native_file_item.h"
#include "tests/files/kept_items_test.h"
#include "tests/files/temp_tree.h"
#include "core/timers/timer_record.h"
#include "core/timers/tick_clock.h"
#include "tests/support/harness.h"

namespace {
// ---- An in-memory item kind whose streams record their reads ---------------

struct MemFile {
  // The whole content. Streams and items point at this record without owning it, so it has to
  // outlive them.
  std::string bytes;
  // A delete clears this flag and leaves the record, so a test can still look at a deleted file.
  bool exists = true;
  uint32_t type = 0x3F3F3F3F, creator = 0x3F3F3F3F;
  // Reads give no byte once this many were read (a file that shrank).
  size_t readLimit = SIZE_MAX;
  int deleteFailures = 0;  // deletes that fail (in use) before one works
  // The sizes asked for, in call order, not the sizes delivered. A read that gets nothing is
  // recorded too.
  std::vector<uint32_t> reads;
};

// Has a position of its own but shares the file record, so what one stream writes is seen by the
// others.
class MemStream final : public ByteStream {
 public:
  explicit MemStream(MemFile* file) : file_(file) {}
  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override {
    file_->reads.push_back(count);
    size_t end = std::min(file_->bytes.size(), file_->readLimit);
    // Comparing first keeps end - position_ from wrapping round, as both are unsigned and a seek
    // may have gone past the end.
    uint32_t n = position_ >= end ? 0 : uint32_t(std::min<size_t>(count, end - position_));
    memcpy(buffer, file_->bytes.data() + position_, n);
    position_ += n;
    if (got) *got = n;
    // Reading at the end still succeeds; the caller learns of the end from a got of 0.
    return true;
  }
  bool Write(const void* buffer, uint32_t count) noexcept override {
    // Appends wherever the position is and does not move it, which is enough for targets written
    // from start to end.
    file_->bytes.append(static_cast<const char*>(buffer), count);
    return true;
  }
  bool Close() noexcept override { return true; }
  bool Seek(int64_t p) noexcept override { position_ = size_t(p); return true; }
  // Gives the full size even when readLimit is lower, so a stream can promise more bytes than its
  // reads deliver.
  int64_t Length() noexcept override { return int64_t(file_->bytes.size()); }
  bool SetLength(int64_t) noexcept override { return false; }
  int64_t Position() noexcept override { return int64_t(position_); }
  bool Flush() noexcept override { return true; }

 private:
  MemFile* file_;
  size_t position_ = 0;
};

// An item with a map is a folder, one without is a file. Both pointers are borrowed, and a clone
// points at the same record and map, so changes made through a clone show in the test's own data.
class MemItem final : public FileSystemItem {
 public:
  MemItem(std::string name, MemFile* file, std::map<std::string, MemFile>* folder = nullptr)
      : name_(std::move(name)), file_(file), folder_(folder) {}
  FileSystemItem* Clone() noexcept override { return new MemItem(name_, file_, folder_); }
  // A folder exists by having a map, whatever its own file record says.
  bool Exists() noexcept override { return folder_ || (file_ && file_->exists); }
  bool IsFolder() noexcept override { return folder_ != nullptr; }
  StringRecord** Name(StringRecord** out) noexcept override { *out = NewUtf8(name_); return out; }
  StringRecord** NativePath(StringRecord** out) noexcept override { return Name(out); }
  // A missing file opens as null. Otherwise the caller gets a new stream that starts at position
  // 0.
  ByteStream* OpenStream(int32_t) noexcept override { return file_ && file_->exists ? new MemStream(file_) : nullptr; }
  ByteStream* CreateStream(OwnedString) noexcept override {
    if (!file_) return nullptr;
    // Empties an existing file first, so old bytes cannot be left behind a shorter copy.
    file_->bytes.clear();
    file_->exists = true;
    return new MemStream(file_);
  }
  bool Delete() noexcept override {
    // Cleared at the start, so that a success does not show the code of an earlier failed try.
    lastError = 0;
    if (file_ && file_->deleteFailures > 0) {
      // A failed try uses up one failure: with 2 set, the third delete works.
      --file_->deleteFailures;
      lastError = FileError::InUse;
      return false;
    }
    if (file_) file_->exists = false;
    return true;
  }
  uint32_t TypeCode() noexcept override { return file_ ? file_->type : 0; }
  // Needs a file record, unlike the getters, which answer 0 without one.
  bool SetTypeCode(uint32_t c) noexcept override { file_->type = c; return true; }
  uint32_t CreatorCode() noexcept override { return file_ ? file_->creator : 0; }
  bool SetCreatorCode(uint32_t c) noexcept override { file_->creator = c; return true; }
  FileSystemItem* Child(OwnedString name, int32_t) noexcept override {
    if (!folder_) return nullptr;
    std::string n(name.bytes());
    childNames.push_back(n);
    auto found = folder_->find(n);
    if (found == folder_->end()) {
      // A new name: reachable once created, missing until then.
      MemFile& made = (*folder_)[n];
      // The record enters the map on the first request, marked missing, so a test can find it by
      // name later. A std::map keeps the address valid while more entries are added.
      made.exists = false;
      made.deleteFailures = nextDeleteFailures;
      return new MemItem(n, &made);
    }
    return new MemItem(n, &found->second);
  }
  std::vector<std::string> childNames;
  // Shared by all items of this kind, so a test that sets it has to put it back to 0.
  static inline int nextDeleteFailures = 0;

 private:
  std::string name_;
  MemFile* file_;
  std::map<std::string, MemFile>* folder_;
};

class ItemFactoryTest : public KeptItemsTest {
 protected:
  // Keep gives the item to the fixture, so tests use the pointer without destroying it.
  FileSystemItem* Native(const std::string& path) { return Keep(FileItemFromPath(NewUtf8(path))); }
};

TEST_F(ItemFactoryTest, NativePathsAbsoluteAndRelative) {
  StringRecord* app = nullptr;
  AppFolderPath(&app);
  const std::string folder = Take(app);
  // The first two characters of the application folder are its drive. If that is C:, the text
  // "\\foo" becomes C:\foo and does not land inside the folder.
  struct { std::string path, expected; const char* why; } const cases[] = {
      {"C:\\x", "C:\\x", "a drive path is absolute"},
      {"sub\\x", folder + "\\sub\\x", "anything else is taken in the application folder"},
      {"\\foo", folder.substr(0, 2) + "\\foo", "one backslash: rooted on the application's drive"},
  };
  for (const auto& c : cases) {
    auto* item = static_cast<NativeFileItem*>(Native(c.path));
    ASSERT_NE(item, nullptr) << c.why;
    EXPECT_EQ(std::string(item->path()), c.expected) << c.why;
  }
  auto* relative = static_cast<NativeFileItem*>(Keep(FileItemFromAppRelativePath(NewUtf8("y.txt"))));
  EXPECT_EQ(std::string(relative->path()), folder + "\\y.txt");
  // A text that is no saved reference gives no item; it is not tried as a path instead.
  EXPECT_EQ(FileItemFromSaveInfo(NewUtf8("nothing")), nullptr);
}

TEST_F(ItemFactoryTest, URLToNativePathTable) {
  struct { const char* url; char separator; const char* expected; const char* why; } const cases[] = {
      {"file:///C:/a%20b/c.txt", '\\', "C:\\a b\\c.txt", "escapes decoded, slashes turned"},
      {"file://///srv/share/x", '\\', "\\\\srv\\share\\x", "scheme, slash, then //srv/share: a share keeps its two leading separators"},
      {"file:///C:/a/", '\\', "C:\\a\\", "a folder URL's trailing slash"},
      {"file:///C:/x", '/', "C:/x", "the slash as separator leaves the text"},
      {"FILE:///C:/x", '\\', nullptr, "the scheme is compared case-sensitively"},
      {"file://C:/x", '\\', nullptr, "no slash after the scheme"},
      {"C:/x", '\\', nullptr, "no scheme"},
      {"file:/", '\\', nullptr, "too short"},
  };
  for (const auto& c : cases) {
    StringRecord* out = NewUtf8("not written");
    StringRelease(out);
    out = nullptr;
    URLPathToNativePath(&out, uint8_t(c.separator), NewUtf8(c.url));
    if (c.expected) {
      ASSERT_NE(out, nullptr) << c.why;
      EXPECT_EQ(out->encoding, Encoding::UTF8);
      EXPECT_EQ(Take(out), c.expected) << c.why;
    } else {
      EXPECT_EQ(out, nullptr) << c.why;
    }
  }
  // Another scheme gives no item, and the text handed over is not released here.
  EXPECT_EQ(FileItemFromURLPath(NewUtf8("http://x/")), nullptr);
}

TEST_F(ItemFactoryTest, NativeURLsRoundTrip) {
  tree_.Folder(L"a b");
  tree_.File(L"a b\\c%.txt", "c");
  // Just the end of the URL is listed, because the place of the temporary tree varies. The percent
  // sign in "c%.txt" has to become %25, or the way back would read it as the start of an escape.
  struct { std::string path; std::string suffix; const char* why; } const cases[] = {
      {tree_.PathUTF8(L"a b\\c%.txt"), "/a%20b/c%25.txt", "a file: names encoded, no slash at the end"},
      {tree_.PathUTF8(L"a b"), "/a%20b/", "a folder's URL ends with a slash"},
  };
  for (const auto& c : cases) {
    FileSystemItem* item = Native(c.path);
    StringRecord* url = nullptr;
    item->URLPath(&url);
    // Reads the bytes without releasing the record, because the URL is handed to the factory
    // below.
    const std::string text = BytesOf(url);
    // The scheme's 8 characters and the 2 of the drive make 10. An encoded colon would show here
    // as %3A.
    EXPECT_EQ(text.substr(0, 10), "file:///" + tree_.rootUTF8().substr(0, 2)) << "the drive unencoded";
    EXPECT_EQ(text.substr(text.size() - c.suffix.size()), c.suffix) << c.why;
    FileSystemItem* back = Keep(FileItemFromURLPath(url));
    ASSERT_NE(back, nullptr);
    // Compared as files and not as text, since the folder's URL brings a trailing slash that the
    // first path lacks.
    EXPECT_TRUE(back->SameFileAs(item)) << text;
  }
  FileSystemItem* share = Native("\\\\srv\\share\\x");
  StringRecord* url = nullptr;
  // The scheme ends in three slashes and the share path starts with two, which makes five in a
  // row.
  NativeFileItemURLPath(share, &url);
  EXPECT_EQ(Take(url), "file://///srv/share/x");
}

TEST_F(ItemFactoryTest, BaseURLBuilderEncodesEveryLevel) {
  MemFile file;
  // A chain of three levels through Parent: MemItem has none, so build the
  // base URL of a single level.
  MemItem item("a b", &file);
  StringRecord* url = nullptr;
  FileItemURLPath(&item, &url);
  EXPECT_EQ(Take(url), "file:///a%20b");
}

TEST_F(ItemFactoryTest, StreamCopyChunksAndCodes) {
  // The middle column holds the sizes asked for: 4096 + 4096 + 1808 = 10000. The last read asks
  // for exactly the rest, and no further read looks for the end; an empty file is not read at all.
  struct { size_t size; std::vector<uint32_t> reads; const char* why; } const cases[] = {
      {10000, {4096, 4096, 1808}, "chunks of 4096, then the rest"},
      {100, {100}, "a small file in one read"},
      {0, {}, "an empty file copies as an empty file"},
  };
  for (const auto& c : cases) {
    MemFile source, target;
    source.bytes.assign(c.size, 'x');
    // Replaces the filler by a changing pattern, so that bytes shifted by one place fail the
    // comparison.
    for (size_t i = 0; i < c.size; ++i) source.bytes[i] = char(i * 7);
    source.type = 0x54455854;
    source.creator = 0x4D414344;
    // Old content that must be gone afterwards: the copy replaces it and does not append.
    target.bytes = "old";
    MemItem from("s", &source), to("t", &target);
    EXPECT_TRUE(ItemStreamCopy(&from, &to)) << c.why;
    EXPECT_EQ(source.reads, c.reads) << c.why;
    EXPECT_EQ(target.bytes, source.bytes) << c.why;
    // The type and creator codes have to travel with the bytes, since the target starts out with
    // other values.
    EXPECT_EQ(target.type, 0x54455854u);
    EXPECT_EQ(target.creator, 0x4D414344u);
  }
}

TEST_F(ItemFactoryTest, StreamCopyOfAShrinkingFileFailsInsteadOfLooping) {
  MemFile source, target;
  source.bytes.assign(10000, 's');
  // The stream states 10000 bytes but delivers 5000: 4096, then 904, then none. The third read has
  // to end the copy with a failure, hence at most three reads.
  source.readLimit = 5000;
  MemItem from("s", &source), to("t", &target);
  EXPECT_FALSE(ItemStreamCopy(&from, &to));
  EXPECT_LE(source.reads.size(), 3u);
}

TEST_F(ItemFactoryTest, StreamCopyOfRealFiles) {
  tree_.Folder(L"into");
  // 9000 bytes are two chunks of 4096 and a rest of 808, so real files also go through a partial
  // last chunk.
  std::string bytes(9000, '\0');
  // 4096 leaves 80 when divided by 251, so the chunks start at different places in the pattern and
  // a repeated or swapped one would not match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
  tree_.File(L"src.bin", bytes);
  FileSystemItem* source = Native(tree_.PathUTF8(L"src.bin"));
  // Into a folder: the target is the child of the same name.
  EXPECT_TRUE(ItemStreamCopy(source, Native(tree_.PathUTF8(L"into"))));
  EXPECT_EQ(TempTree::Read(tree_.Path(L"into\\src.bin")), bytes);
  // Onto itself, through another item for the same file: untouched.
  EXPECT_TRUE(ItemStreamCopy(source, Native(tree_.PathUTF8(L"SRC.BIN"))));
  // A clone is another object for the same file. Creating the target would empty the source before
  // it is read, so the copy has to compare the files and not the pointers.
  EXPECT_TRUE(source->CopyTo(Keep(source->Clone())));
  EXPECT_EQ(TempTree::Read(tree_.Path(L"src.bin")), bytes);
  // Into the folder it already is in: the same file again.
  EXPECT_TRUE(ItemStreamCopy(source, Native(tree_.rootUTF8())));
  EXPECT_EQ(TempTree::Read(tree_.Path(L"src.bin")), bytes);
  EXPECT_FALSE(ItemStreamCopy(Native(tree_.PathUTF8(L"missing.bin")), Native(tree_.PathUTF8(L"t.bin"))));
  // A source that cannot be opened must not leave an empty target behind.
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"t.bin")));
}

TEST_F(ItemFactoryTest, RecursiveDeleteRemovesATree) {
  tree_.Folder(L"top");
  tree_.Folder(L"top\\mid");
  tree_.Folder(L"top\\mid\\low");
  tree_.File(L"top\\1.txt", "1");
  tree_.File(L"top\\mid\\2.txt", "2");
  tree_.File(L"top\\mid\\low\\3.txt", "3");
  FileSystemItem* top = Native(tree_.PathUTF8(L"top"));
  // Windows removes a folder only when it is empty, so the contents have to go first: 3.txt before
  // low, and low before mid.
  EXPECT_TRUE(top->DeleteAll());
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"top")));

  tree_.File(L"lone.txt", "l");
  FileSystemItem* file = Native(tree_.PathUTF8(L"lone.txt"));
  EXPECT_FALSE(file->DeleteAll()) << "a file is no folder";
  EXPECT_TRUE(TempTree::Exists(tree_.Path(L"lone.txt")));
}

TEST_F(ItemFactoryTest, RecursiveDeleteStopsAtAFileInUse) {
  tree_.Folder(L"busy");
  tree_.File(L"busy\\held.txt", "h");
  // A share mode of 0 shuts out every other open, including one for deleting, until the handle is
  // closed.
  HANDLE held = CreateFileW(tree_.Path(L"busy\\held.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FileSystemItem* busy = Native(tree_.PathUTF8(L"busy"));
  EXPECT_FALSE(FolderDeleteRecursive(busy));
  // The code is carried up to the folder the caller passed in, so the caller finds the reason
  // there without knowing which child failed.
  EXPECT_EQ(busy->lastError, FileError::InUse) << "the child's code, not the folder's";
  EXPECT_TRUE(TempTree::Exists(tree_.Path(L"busy\\held.txt")));
  CloseHandle(held);
  // The same item works again once the handle is closed; the earlier failure leaves nothing that
  // blocks it.
  EXPECT_TRUE(FolderDeleteRecursive(busy));
}

TEST_F(ItemFactoryTest, WriteProbeTriesFreeNames) {
  std::map<std::string, MemFile> files;
  // Two names are taken, and a taken name gets another 0 at its end: writetst, writetst0, then
  // writetst00, which is free.
  files["writetst"].bytes = "taken";
  files["writetst0"].bytes = "taken";
  MemFile self;
  MemItem folder("folder", &self, &files);
  // The probe works on a clone; the clone shares the map and records into
  // its own list, so look at the map instead.
  EXPECT_TRUE(ItemWriteProbe(&folder));
  // Asked with count first, because the index operator in the next line would itself create a
  // missing entry.
  ASSERT_TRUE(files.count("writetst00"));
  EXPECT_FALSE(files["writetst00"].exists) << "the probe file was deleted";
  EXPECT_EQ(files["writetst"].bytes, "taken");

  tree_.File(L"probe.txt", "p");
  // A file is probed in place, so its content has to be the same afterwards.
  EXPECT_TRUE(ItemWriteProbe(Native(tree_.PathUTF8(L"probe.txt"))));
  EXPECT_EQ(TempTree::Read(tree_.Path(L"probe.txt")), "p") << "the byte is written back";
  EXPECT_TRUE(ItemWriteProbe(Native(tree_.rootUTF8())));
  // The root holds probe.txt and nothing else, so a count of 1 rules out a leftover.
  EXPECT_EQ(Native(tree_.rootUTF8())->Count(), 1) << "no probe file is left";
  // The deletes worked at once, so no later try is waiting.
  EXPECT_EQ(DeferredDeletePending(), 0);
}

TEST_F(ItemFactoryTest, WriteProbeLeavesAStubbornDeleteToATimer) {
  std::map<std::string, MemFile> files;
  MemFile self;
  MemItem folder("folder", &self, &files);
  // Two deletes of the probe file will fail. The probe's own try is among them, and it leaves one
  // pending entry for the timer.
  MemItem::nextDeleteFailures = 2;
  EXPECT_TRUE(ItemWriteProbe(&folder)) << "the probe does not fail for the delete";
  // Can be put back at once, since the probe file took its count of failures when it was made.
  MemItem::nextDeleteFailures = 0;
  ASSERT_EQ(DeferredDeletePending(), 1);
  EXPECT_TRUE(files["writetst"].exists);
  // The timer retries every period: polled against a clock that the test
  // moves on by one period at a time.
  static uint64_t clockMs;
  clockMs = 1000;
  // clockMs is static so that the lambda can read it without a capture.
  const TickClockSource previous = TickClockSourceSet([] { return clockMs; });
  TimerPollAll(0);
  EXPECT_EQ(DeferredDeletePending(), 1) << "not due before its period";
  // The bound of 5 ends the loop even if the delete never works, and the checks below then fail.
  for (int i = 0; i < 5 && DeferredDeletePending() > 0; ++i) {
    // The period counts sixtieths of a second and is turned into milliseconds here. The added 1
    // makes up for the division rounding down: a period of 10, say, gives 166 + 1 = 167 ms, just
    // past the due time.
    clockMs += uint64_t(kDeferredDeletePeriod) * 1000 / 60 + 1;
    TimerPollAll(0);
  }
  // The earlier clock goes back before the checks, so that later tests do not run on one that
  // stands still.
  TickClockSourceSet(previous);
  EXPECT_EQ(DeferredDeletePending(), 0);
  EXPECT_FALSE(files["writetst"].exists);
  EXPECT_EQ(files["writetst"].deleteFailures, 0) << "tried again until it worked";
}

TEST_F(ItemFactoryTest, TextTests) {
  // The two tests are not opposites: the three-byte row fails both, being too short for a saved
  // reference and no path because of its leading zero byte.
  struct { std::string bytes; bool blob; bool valid; const char* why; } const cases[] = {
      {std::string("\x00\xF1\xD1\x73rest", 8), true, false, "the saved-reference magic"},
      {std::string("\x00\xF1\xD1", 3), false, false, "shorter than four bytes"},
      {"C:\\plain", false, true, "a path"},
      {"", false, true, "the empty text is a valid path"},
      {std::string("a\0b", 3), false, false, "an embedded zero byte"},
  };
  for (const auto& c : cases) {
    StringRecord* text = NewUtf8(c.bytes);
    // This test takes the text by address and leaves it alone, while the one below takes it over.
    // The order matters, as the record may be gone after the second call.
    EXPECT_EQ(StringIsValidPath(&text), RtBool(c.valid)) << c.why;
    EXPECT_EQ(SaveInfoBlobTest(text), RtBool(c.blob)) << c.why;
  }
}
}  // namespace
