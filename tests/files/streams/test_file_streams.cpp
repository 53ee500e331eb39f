// Handle and C run-time file streams over real files, the temporary files
// that delete themselves, native handles, and the factories.
#include "files/streams/file_streams.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"

namespace {
// Runs a table of short scripts against two kinds of file stream, one over a Windows handle and
// one over the C run-time, and compares the trace each script returns and the bytes it leaves on
// disk. The kind picks both the stream class and the expected column, because the two differ in
// places. Further tests cover what a trace cannot show: error codes, sharing conflicts, temporary
// files that vanish, native handles and the byte-order flags. The fixture owns the file tree and
// the path records, so a test can build a path inside a call without releasing it.
enum class Kind { Handle, Crt };
const char* KindName(Kind k) { return k == Kind::Handle ? "handle" : "crt"; }

class FileStreamTest : public LeakCheckedTest {
 protected:
  std::unique_ptr<ByteStream> Make(Kind kind) {
    if (kind == Kind::Handle) return std::make_unique<HandleFileStream>();
    return std::make_unique<CrtFileStream>();
  }
  // The file named `name` in the tree, as a UTF-8 record owned by the test.
  StringRecord* PathRecord(const wchar_t* name) {
    // A new record is made on every call, even for a name used before, and it stays alive until
    // TearDown. Callers must not release it.
    StringRecord* record = NewUtf8(tree_.PathUTF8(name));
    records_.push_back(record);
    return record;
  }
  void TearDown() override {
    // The records go before the base class's TearDown, so the fixture no longer holds them when
    // that runs.
    for (StringRecord* r : records_) StringRelease(r);
    records_.clear();
    LeakCheckedTest::TearDown();
  }
  TempTree tree_;
  std::vector<StringRecord*> records_;
};

// One row: what a stream of either kind does to a file holding "0123456789";
// `run` returns a short trace that is compared, with the file's bytes after.
struct StreamCase {
  const char* name;
  // The stream arrives without a file. The script opens it and may leave it open, since the table
  // loop destroys the stream before it looks at the file.
  std::function<std::string(ByteStream&, StringRecord* path)> run;
  std::string handleTrace, crtTrace;
  std::string handleFile, crtFile;
};

// The stored count, not a terminator, decides how much of the buffer enters the trace, so a short
// read shows as fewer characters. `n` must not exceed the 32 bytes of the buffer.
std::string ReadTrace(ByteStream& s, uint32_t n) {
  char buffer[32] = {};
  uint32_t got = 99;
  const bool ok = s.Read(buffer, n, &got);
  return std::string(ok ? "ok:" : "fail:") + std::string(buffer, got);
}

// Each step is its own statement: the pieces of a trace must run in order.
std::string Num(int64_t v) { return std::to_string(v); }

const StreamCase kCases[] = {
    {"open for reading, read four",
     [](ByteStream& s, StringRecord* p) {
       std::string t = Num(s.Open(p, 1));
       t += " " + ReadTrace(s, 4);
       t += " pos=" + Num(s.Position());
       t += " len=" + Num(s.Length());
       return t;
     },
     "1 ok:0123 pos=4 len=10", "1 ok:0123 pos=4 len=10", "0123456789", "0123456789"},
    {"a read of 0 bytes succeeds and moves nothing",
     [](ByteStream& s, StringRecord* p) {
       s.Open(p, 1);
       std::string t = ReadTrace(s, 0);
       t += " pos=" + Num(s.Position());
       return t;
     },
     "ok: pos=0", "ok: pos=0", "0123456789", "0123456789"},
    {"flags 2: the handle stream writes only; the C stream refuses without opening",
     [](ByteStream& s, StringRecord* p) {
       // The `&&` keeps the C stream, whose Open returns false here, from trying a write, which
       // gives "0 0" and an untouched file. The handle stream opens without emptying the file, so
       // AB replaces just the first two of the ten bytes.
       const bool opened = s.Open(p, 2);
       const bool wrote = opened && s.Write("AB", 2);
       return Num(opened) + " " + Num(wrote);
     },
     "1 1", "0 0", "AB23456789", "0123456789"},
    {"flags 3: seek and overwrite",
     [](ByteStream& s, StringRecord* p) {
       // Two bytes written from position 8 end at 10, the old length, so the file is changed in
       // place and does not grow.
       const bool ok = s.Open(p, 3) && s.Seek(8) && s.Write("XY", 2);
       return Num(ok) + " pos=" + Num(s.Position());
     },
     "1 pos=10", "1 pos=10", "01234567XY", "01234567XY"},
    {"create empties the file",
     [](ByteStream& s, StringRecord* p) {
       const bool made = s.Create(p);
       // The length is taken before the write, so the 0 shows that Create itself dropped the ten
       // old bytes.
       const int64_t empty = s.Length();
       s.Write("new", 3);
       return Num(made) + " " + Num(empty);
     },
     "1 0", "1 0", "new", "new"},
    {"cutting below the position leaves the position beyond the end",
     [](ByteStream& s, StringRecord* p) {
       s.Open(p, 3);
       s.Seek(8);
       // The position is 8 when the file is cut to 4 bytes. It must still read 8 afterwards, so
       // code that writes after a cut has to seek first.
       const bool cut = s.SetLength(4);
       std::string t = Num(cut);
       t += " pos=" + Num(s.Position());
       t += " len=" + Num(s.Length());
       return t;
     },
     "1 pos=8 len=4", "1 pos=8 len=4", "0123", "0123"},
    {"at the end exactly at the length, not before",
     [](ByteStream& s, StringRecord* p) {
       s.Open(p, 1);
       s.Seek(5);
       const bool before = s.AtEnd();
       s.Seek(10);
       return Num(before) + " " + Num(s.AtEnd());
     },
     "0 1", "0 1", "0123456789", "0123456789"},
    {"a stream that never opened a file is at its end",
     [](ByteStream& s, StringRecord*) { return Num(s.AtEnd()); },
     "1", "1", "0123456789", "0123456789"},
    {"a read-to-the-end loop stops, and a closed stream stays at its end",
     [](ByteStream& s, StringRecord* p) {
       s.Open(p, 1);
       int reads = 0;
       char buffer[4];
       // Ten bytes in blocks of four take three reads: 4, 4 and 2. The end is seen as soon as the
       // position equals the length, without a further empty read. The cap of 100 turns a loop
       // that would never stop into a wrong count.
       while (!s.AtEnd() && reads < 100) {
         s.Read(buffer, 4, nullptr);
         ++reads;
       }
       s.Close();
       const bool closedAtEnd = s.AtEnd();
       int readsAfterClose = 0;
       // A closed stream that did not report its end would run this loop up to the cap, so the
       // expected 0 protects callers that loop on AtEnd alone.
       while (!s.AtEnd() && readsAfterClose < 100) {
         s.Read(buffer, 4, nullptr);
         ++readsAfterClose;
       }
       return "reads=" + Num(reads) + " " + Num(closedAtEnd) + " then " + Num(readsAfterClose);
     },
     "reads=3 1 then 0", "reads=3 1 then 0", "0123456789", "0123456789"},
};

TEST_F(FileStreamTest, OperationsOnBothKinds) {
  for (const StreamCase& c : kCases) {
    for (Kind kind : {Kind::Handle, Kind::Crt}) {
      // The file is written afresh for each row and kind, because several scripts change it and
      // the next run expects the ten digits.
      tree_.File(L"data.bin", "0123456789");
      std::string trace;
      {
        // The inner block ends the stream's life before the file is read back, so the comparison
        // sees the file after it was closed.
        auto stream = Make(kind);
        trace = c.run(*stream, PathRecord(L"data.bin"));
      }
      EXPECT_EQ(trace, kind == Kind::Handle ? c.handleTrace : c.crtTrace) << c.name << " (" << KindName(kind) << ")";
      EXPECT_EQ(TempTree::Read(tree_.Path(L"data.bin")), kind == Kind::Handle ? c.handleFile : c.crtFile)
          << c.name << " (" << KindName(kind) << ")";
    }
  }
}

TEST_F(FileStreamTest, FailuresAreReturnedWithThePlatformError) {
  for (Kind kind : {Kind::Handle, Kind::Crt}) {
    // The tree is new for this test and nothing creates missing.bin, so both opens must fail.
    auto stream = Make(kind);
    EXPECT_FALSE(stream->Open(PathRecord(L"missing.bin"), 1)) << KindName(kind);
    // ERROR_FILE_NOT_FOUND and ENOENT are both 2.
    EXPECT_EQ(stream->lastError, 2) << KindName(kind);
  }
  // A closed handle stream: the position fails (-1), which counts as the end.
  HandleFileStream closed;
  EXPECT_EQ(closed.Position(), -1);
  EXPECT_NE(closed.lastError, 0);
  EXPECT_TRUE(closed.AtEnd());
  // The count starts at 7 so that a Read that returned early without storing it would be noticed.
  uint32_t got = 7;
  char byte;
  EXPECT_FALSE(closed.Read(&byte, 1, &got));
  EXPECT_EQ(got, 0u) << "the count is stored even when the read fails";
  CrtFileStream crtClosed;
  EXPECT_FALSE(crtClosed.Write("x", 1));
  EXPECT_FALSE(crtClosed.Close()) << "closing a C stream that holds nothing";
}

TEST_F(FileStreamTest, ExclusiveOpenRefusesSharing) {
  tree_.File(L"locked.bin", "l");
  int32_t error = 0;
  // Flag 4 added to the read flag opens the file without sharing, so even a plain read through a
  // second handle is refused while this stream lives.
  ByteStream* first = HandleStreamOpen(PathRecord(L"locked.bin"), 1 | 4, &error);
  ASSERT_NE(first, nullptr);
  // The error is cleared so that the code checked below can come only from the second open.
  error = 0;
  EXPECT_EQ(HandleStreamOpen(PathRecord(L"locked.bin"), 1, &error), nullptr);
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
  ByteStreamDestroy(first);
  // Now the order is reversed: a plain reader is there first, and the exclusive open is the one
  // refused, because it will not share with a handle that already exists.
  ByteStream* shared = HandleStreamOpen(PathRecord(L"locked.bin"), 1, &error);
  ASSERT_NE(shared, nullptr);
  HandleFileStream second;
  EXPECT_FALSE(second.Open(PathRecord(L"locked.bin"), 1 | 4));
  EXPECT_EQ(second.lastError, ERROR_SHARING_VIOLATION);
  ByteStreamDestroy(shared);
  // Here the folder is missing, not just the file, so Windows answers with a different code than
  // for missing.bin above.
  EXPECT_EQ(HandleStreamCreate(PathRecord(L"no\\such\\folder.bin"), &error), nullptr);
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND) << "the opener's code is not mapped";
}

// Asks the system for the path behind an open handle. On success the result is the length without
// the terminator; if the buffer is too small it is the size needed, which is at least 1024. Both
// that case and a failure give an empty string, so callers must check for it.
std::wstring FinalPath(HANDLE h) {
  wchar_t buffer[1024];
  const DWORD n = GetFinalPathNameByHandleW(h, buffer, 1024, 0);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

TEST_F(FileStreamTest, TemporaryFileGoesWithWhicheverComesFirst) {
  const struct {
    const char* why;
    // The pointer is passed by reference so that the deleting row can set it to null, which makes
    // the final `delete` of the loop harmless.
    std::function<void(HandleFileStream*&)> end;
  } ends[] = {
      {"Close", [](HandleFileStream*& s) { s->Close(); }},
      {"destroying the stream", [](HandleFileStream*& s) { delete s; s = nullptr; }},
      {"the exit clean-up", [](HandleFileStream*&) { ExitCleanupRun(); }},
  };
  for (const auto& e : ends) {
    auto* stream = new HandleFileStream();
    ASSERT_TRUE(stream->OpenTemporary(nullptr)) << e.why;
    EXPECT_TRUE(stream->temporary());
    EXPECT_TRUE(stream->Write("tmp", 3));
    // The path must be taken while the handle is open. After the ending step there is nothing left
    // to ask, and the path is needed to show that the file has gone.
    const std::wstring path = FinalPath(stream->handle());
    ASSERT_FALSE(path.empty()) << e.why;
    EXPECT_TRUE(TempTree::Exists(path)) << e.why;
    // Opening the temporary file put a node on the exit list. The list must be empty again after
    // the ending step, so no other temporary stream may be open during this test.
    EXPECT_NE(ExitCleanupHead(), nullptr);
    e.end(stream);
    EXPECT_FALSE(TempTree::Exists(path)) << e.why;
    EXPECT_EQ(ExitCleanupHead(), nullptr) << e.why << ": the node left the list";
    delete stream;  // after Close or the clean-up: closes nothing twice
  }
}

TEST_F(FileStreamTest, CrtTemporaryIsMadeInTheTemporaryFolderAndGoes) {
  ByteStream* stream = CrtStreamTemporary();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->Write("row", 3));
  // The write left the position at 3, so the read would find nothing without this seek. C also
  // requires a positioning call between writing and reading the same FILE.
  EXPECT_TRUE(stream->Seek(0));
  char buffer[3];
  uint32_t got = 0;
  EXPECT_TRUE(stream->Read(buffer, 3, &got));
  EXPECT_EQ(std::string(buffer, got), "row");
  const auto fd = int(stream->NativeHandle(NativeHandleKind::CrtDescriptor));
  const std::wstring path = FinalPath(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  ASSERT_FALSE(path.empty());
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  wchar_t longTemp[1024];
  // The temporary folder may be given in short 8.3 form, while the path taken from a handle uses
  // long names, so the folder is expanded before the two are compared. If that fails, the
  // unexpanded text is used.
  const DWORD m = GetLongPathNameW(temp, longTemp, 1024);
  const std::wstring folder = m ? std::wstring(longTemp, m) : std::wstring(temp, n);
  // The trailing backslash and the two characters of the drive are cut off, so "C:\Temp\" is
  // searched for as "\Temp". That makes the match independent of the prefix the system puts before
  // a final path.
  EXPECT_NE(path.find(folder.substr(0, folder.size() - 1).substr(2)), std::wstring::npos)
      << "made in the temporary folder, not the drive root";
  ByteStreamDestroy(stream);
  EXPECT_FALSE(TempTree::Exists(path));
}

TEST_F(FileStreamTest, NativeHandlesNeverGiveTheStreamsOwnHandleAway) {
  tree_.File(L"native.bin", "abcdef");
  ByteStream* stream = HandleStreamOpen(PathRecord(L"native.bin"), 3, nullptr);
  ASSERT_NE(stream, nullptr);
  // The cast relies on HandleStreamOpen having made a HandleFileStream; handle() is not reached
  // through the base type here.
  auto* handleStream = static_cast<HandleFileStream*>(stream);
  EXPECT_EQ(stream->NativeHandle(NativeHandleKind::Win32Handle), intptr_t(handleStream->handle()));
  const int fd = int(stream->NativeHandle(NativeHandleKind::CrtDescriptor));
  ASSERT_GE(fd, 0);
  _close(fd);  // the caller's descriptor: the stream keeps working
  char buffer[2];
  uint32_t got = 0;
  EXPECT_TRUE(stream->Read(buffer, 2, &got));
  EXPECT_EQ(std::string(buffer, got), "ab");
  // Each FILE is the caller's, over a handle of its own: closing one leaves
  // the other and the stream working, and the stream closes neither.
  FILE* first = reinterpret_cast<FILE*>(stream->NativeHandle(NativeHandleKind::CrtFile));
  FILE* second = reinterpret_cast<FILE*>(stream->NativeHandle(NativeHandleKind::CrtFile));
  // Failure is reported as -1 cast to a pointer, so a test against null would miss it.
  ASSERT_NE(first, reinterpret_cast<FILE*>(-1));
  ASSERT_NE(second, reinterpret_cast<FILE*>(-1));
  EXPECT_NE(first, second) << "a FILE per call";
  EXPECT_NE(_get_osfhandle(_fileno(first)), _get_osfhandle(_fileno(second)));
  EXPECT_EQ(fclose(first), 0);
  // The seek comes first because the descriptor, the FILEs and the stream are duplicates that
  // share one position, which the earlier two-byte read has moved. Offset 4 of "abcdef" is 'e'.
  EXPECT_EQ(fseek(second, 4, SEEK_SET), 0);
  EXPECT_EQ(fgetc(second), 'e') << "the other FILE still reads";
  // Duplicates share the file position: the stream seeks before it reads.
  EXPECT_TRUE(stream->Seek(1));
  EXPECT_TRUE(stream->Read(buffer, 1, &got)) << "the stream still reads";
  EXPECT_EQ(buffer[0], 'b');
  // 4 is not a known kind, and the answer is -1 again, not 0.
  EXPECT_EQ(stream->NativeHandle(4), -1);
  ByteStreamDestroy(stream);  // closes its own handle only
  // The stream's own seek and read have moved the shared position to 2, yet 'f' comes next,
  // because the FILE buffered the rest of the file when it read 'e'.
  EXPECT_EQ(fgetc(second), 'f') << "the caller's FILE outlives the stream";
  EXPECT_EQ(fclose(second), 0) << "and is closed once, by its owner";

  // Attaching: a handle is taken over; a FILE becomes a C stream.
  HANDLE h = CreateFileW(tree_.Path(L"native.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // The stream now owns `h` and closes it when destroyed, so the test must not close it too.
  ByteStream* fromHandle = HandleStreamFromHandle(intptr_t(h), NativeHandleKind::Win32Handle);
  ASSERT_NE(fromHandle, nullptr);
  EXPECT_EQ(fromHandle->Length(), 6);
  ByteStreamDestroy(fromHandle);
  FILE* f = _wfopen(tree_.Path(L"native.bin").c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  // The same factory gives a C stream when the kind is a FILE. It hands back the very pointer it
  // was given, where the handle stream above made a new FILE for each call.
  ByteStream* fromFile = HandleStreamFromHandle(intptr_t(f), NativeHandleKind::CrtFile);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_TRUE(fromFile->Read(buffer, 2, &got));
  EXPECT_EQ(std::string(buffer, got), "ab");
  EXPECT_EQ(fromFile->NativeHandle(NativeHandleKind::CrtFile), intptr_t(f));
  ByteStreamDestroy(fromFile);
  EXPECT_EQ(HandleStreamFromHandle(intptr_t(1), 4), nullptr);
  EXPECT_EQ(HandleStreamFromHandle(intptr_t(INVALID_HANDLE_VALUE), 1), nullptr);
}

TEST_F(FileStreamTest, ByteOrderFlags) {
  HandleFileStream stream;
  EXPECT_EQ(stream.swap, 0);
  EXPECT_EQ(stream.swapDoubles, 0);
  // The host is little-endian, so big-endian order means swapping and little-endian order means
  // leaving the bytes as they are.
  stream.SetBigEndian();
  EXPECT_EQ(stream.swap, 1);
  stream.SetLittleEndian();
  EXPECT_EQ(stream.swap, 0);
}
}  // namespace
