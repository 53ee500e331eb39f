// Text input streams split lines in 8-bit and UTF-16 text across buffer
// refills, read counts and the rest; text output streams write lines with
// the chosen line end in the text's encoding. Over memory and a real file.
#include "files/stream_objects/text_streams.h"

#include <string>
#include <vector>

#include "files/stream_objects/stream_object.h"
#include "files/streams/buffered_stream.h"
#include "files/streams/file_streams.h"
#include "files/streams/memory_stream.h"
#include "text/encodings/text_encoding_object.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"

namespace {

// Feeds prepared bytes to text input streams and compares the lines, positions and counted reads
// they give, then checks the bytes that text output streams write. Input and Converter collect the
// objects they make in the fixture, and TearDown releases them. The line table goes through both
// the string reader and the text reader, with and without read-ahead, using lengths chosen around
// the 1024-byte buffer and the 65536-byte block. The last test writes a real file and reads it
// back.
class TextStreamTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // The cached UTF-8 converter and the class references live for the run.
    ObjectRelease(TextInputStreamNew(new MemoryStream));
    // Must stay ahead of the base SetUp, or whatever these calls cache would count as a leak in
    // the test that first needed it.
    for (TextEncoding e : {Encoding::UTF8, Encoding::UTF16LE, Encoding::UTF16Swapped})
      ObjectRelease(TextEncodingObjectFromId(e));
    LeakCheckedTest::SetUp();
  }
  // Over memory, or as a file is read: through a read-ahead block.
  TextInputStream* Input(const std::string& bytes, bool readAhead = false) {
    auto* s = new MemoryStream;
    s->Write(bytes.data(), uint32_t(bytes.size()));
    // Writing leaves the position at the end, so without the rewind there would be nothing to
    // read.
    s->Seek(0);
    // The object owns the stream it is given, so its release also frees the memory stream and any
    // read-ahead block around it.
    RuntimeObject* object = TextInputStreamNew(readAhead ? BufferedStreamOver(s) : s);
    objects_.push_back(object);
    return reinterpret_cast<TextInputStream*>(object);
  }
  RuntimeObject* Converter(TextEncoding encoding) {
    RuntimeObject* object = TextEncodingObjectFromId(encoding);
    objects_.push_back(object);
    return object;
  }
  void TearDown() override {
    // Has to happen before the base TearDown, which would take these objects for leaks. A test
    // must therefore not release what Input or Converter gave it.
    for (RuntimeObject* o : objects_) ObjectRelease(o);
    objects_.clear();
    LeakCheckedTest::TearDown();
  }
  std::vector<RuntimeObject*> objects_;
};

// A line end closes a line and does not open another, so "\n\n" is two empty lines and not three.
// The encoding is used to read the bytes and is also what the string reader must put on its lines.
struct LineCase {
  const char* name;
  // A std::string built with an explicit length for the UTF-16 rows, because their bytes contain
  // NULs that would end a C string.
  std::string bytes;
  TextEncoding encoding;
  std::vector<std::u16string> lines;
};

// The CR lands at index 1023, the last byte of the first 1024, and its LF comes with the next
// fill. A reader that took the CR alone as the end would return an extra empty line.
std::string CrAt1023() {
  std::string bytes(1023, 'x');
  bytes += "\r\nnext";
  return bytes;
}

// `n` filler bytes, then `end` and a short line.
std::string EndAfter(size_t n, const char* end) { return std::string(n, 'x') + end + "next"; }

// The filler lengths place each line end exactly: 1022 + 2 bytes of CR LF fill the 1024-byte
// buffer, 1023 makes the first byte of the end its last byte, and 65535 splits the pair between
// two read-ahead blocks. In the last row the same 1023 parts the two bytes of one UTF-8 character.
const LineCase kLineCases[] = {
    {"CR LF and CR", "a\r\nb\rc", Encoding::UTF8, {u"a", u"b", u"c"}},
    {"LF LF", "\n\n", Encoding::UTF8, {u"", u""}},
    {"CR then LF across a refill", CrAt1023(), Encoding::UTF8, {std::u16string(1023, u'x'), u"next"}},
    {"UTF-16BE", std::string("\0a\0\r\0\n\0b", 8), Encoding::UTF16Swapped, {u"a", u"b"}},
    {"UTF-16LE", std::string("a\0\r\0\n\0b\0", 8), Encoding::UTF16LE, {u"a", u"b"}},
    // 0x0D0A as a UTF-16 unit is no line end, whichever bytes it has.
    {"UTF-16LE unit U+0A0D", std::string("\x0D\x0A\n\0", 4), Encoding::UTF16LE, {u"\u0A0D"}},
    {"no final line end", "one\ntwo", Encoding::UTF8, {u"one", u"two"}},
    {"empty", "", Encoding::UTF8, {}},
    {"LF as the buffer's last byte", EndAfter(1023, "\n"), Encoding::UTF8, {std::u16string(1023, u'x'), u"next"}},
    {"CR as the buffer's last byte, no LF", EndAfter(1023, "\r"), Encoding::UTF8,
     {std::u16string(1023, u'x'), u"next"}},
    {"CR LF ending the buffer", EndAfter(1022, "\r\n"), Encoding::UTF8, {std::u16string(1022, u'x'), u"next"}},
    {"CR LF across the read-ahead block's end", EndAfter(65535, "\r\n"), Encoding::UTF8,
     {std::u16string(65535, u'x'), u"next"}},
    {"a line longer than the read-ahead block", EndAfter(70000, "\n"), Encoding::UTF8,
     {std::u16string(70000, u'x'), u"next"}},
    {"UTF-8 across the 1024-byte boundary", std::string(1023, 'y') + "\xC3\xA9\n", Encoding::UTF8,
     {std::u16string(1023, u'y') + u"\u00E9"}},
};

TEST_F(TextStreamTest, LinesSplitAlikeForStringsAndTexts) {
  for (const LineCase& c : kLineCases) {
    for (bool asText : {false, true}) {
      for (bool readAhead : {false, true}) {
        TextInputStream* in = Input(c.bytes, readAhead);
        RuntimeObject* converter = Converter(c.encoding);
        std::vector<std::u16string> lines;
        // No row has more than three lines, so ten rounds are plenty. A reader that makes no
        // progress stops here and fails the end-of-stream check below instead of hanging the run.
        for (int guard = 0; guard < 10 && !TextInputStreamEOF(in); ++guard) {
          if (asText) {
            TextRecord* line = TextInputStreamReadLineText(in, converter);
            lines.push_back(UnitsOf(line));
            TextRelease(line);
          } else {
            StringRecord* line = TextInputStreamReadLine(in, converter);
            // An empty line may come back as a null string, which has no encoding to compare and
            // is turned into an empty text below.
            EXPECT_TRUE(!line || line->encoding == c.encoding) << c.name << ": the read's encoding";
            TextRecord* text = nullptr;
            // Decoding the 8-bit result here lets both readers be compared with one list of UTF-16
            // lines.
            TextFromBytes(&text, line ? StringBytes(line) : nullptr, int32_t(StringByteLength(line)), c.encoding);
            lines.push_back(UnitsOf(text));
            TextRelease(text);
            StringRelease(line);
          }
        }
        EXPECT_EQ(lines, c.lines) << c.name << (asText ? " (texts)" : " (strings)")
                                  << (readAhead ? " read ahead" : "");
        EXPECT_TRUE(TextInputStreamEOF(in)) << c.name;
      }
    }
  }
}

TEST_F(TextStreamTest, UTF16UnitsStayWholeWhenARefillSplitsOne) {
  // 1 byte of padding read as a count puts every later unit across the
  // 1024-byte boundary.
  const std::string body = U16(std::u16string(600, u'z') + u"\r\n" + u"end");
  TextInputStream* in = Input("#" + body);
  RuntimeObject* utf16 = Converter(Encoding::UTF16LE);
  Str pad(TextInputStreamRead(in, 1, nullptr));
  EXPECT_EQ(pad.bytes(), "#");
  TextRecord* first = TextInputStreamReadLineText(in, utf16);
  EXPECT_EQ(UnitsOf(first), std::u16string(600, u'z'));
  TextRelease(first);
  TextRecord* second = TextInputStreamReadLineText(in, utf16);
  EXPECT_EQ(UnitsOf(second), u"end");
  TextRelease(second);
}

TEST_F(TextStreamTest, PositionCountsOnlyWhatWasTaken) {
  TextInputStream* in = Input("a\r\nb and the rest");
  Str first(TextInputStreamReadLine(in, nullptr));
  EXPECT_EQ(first.bytes(), "a");
  // The reader has already buffered more than this, yet the position counts only "a" and the whole
  // CR LF pair.
  EXPECT_EQ(TextInputStreamPosition(in), 3);
  Str rest(TextInputStreamReadAll(in, nullptr));
  EXPECT_EQ(rest.bytes(), "b and the rest") << "buffered bytes are part of the rest";
  EXPECT_EQ(rest.enc(), Encoding::UTF8) << "the stream's encoding";
  EXPECT_TRUE(TextInputStreamEOF(in));
  // ReadAll has emptied the buffer and reached the end, and the seek has to undo both.
  TextInputStreamSeek(in, 3);
  Str again(TextInputStreamRead(in, 5, nullptr));
  EXPECT_EQ(again.bytes(), "b and");
}

TEST_F(TextStreamTest, CountedReads) {
  std::string big(3000, 'k');
  // A distinct last byte shows that the long read ended at the true end of the data, which its
  // length alone would not.
  big[2999] = 'E';
  TextInputStream* in = Input(big);
  Str head(TextInputStreamRead(in, 10, nullptr));
  EXPECT_EQ(head.bytes(), std::string(10, 'k'));
  // After the first 10 bytes 2990 remain, and a count beyond that is cut down rather than refused.
  Str more(TextInputStreamRead(in, 5000, nullptr));
  EXPECT_EQ(more.bytes().size(), 2990u) << "the buffer, then the stream directly, up to its end";
  EXPECT_EQ(more.bytes().back(), 'E');
  // A negative count does not mean "everything": it gives null, just as zero does.
  EXPECT_EQ(TextInputStreamRead(in, -5, nullptr), nullptr);
  EXPECT_EQ(TextInputStreamRead(in, 0, nullptr), nullptr);
  EXPECT_EQ(TextInputStreamReadText(in, -1, nullptr), nullptr);
  EXPECT_EQ(TextInputStreamRead(in, 4, nullptr), nullptr) << "nothing left";
}

TEST_F(TextStreamTest, ClosedAndNullStreams) {
  TextInputStream* in = Input("abc");
  TextInputStreamClose(in);
  EXPECT_EQ(TextInputStreamReadLine(in, nullptr), nullptr);
  // A closed binary stream answers true here, so the two kinds of stream differ in how a loop on
  // the end behaves after Close.
  EXPECT_FALSE(TextInputStreamEOF(in)) << "false without a stream";
  EXPECT_EQ(TextInputStreamLastError(in), 0);
  ExpectChecks(2);
  EXPECT_EQ(TextInputStreamReadLine(nullptr, nullptr), nullptr);
  EXPECT_EQ(TextInputStreamLastError(nullptr), 0);
}

TEST_F(TextStreamTest, WriteLineConvertsTheLineEnd) {
  // The line end follows the encoding of the text: an ASCII "|\n" becomes four bytes after UTF-16
  // text, and a UTF-16 "\n" becomes one byte after UTF-8 text. One marked Encoding::Unknown cannot
  // be converted and is written as its raw bytes.
  struct Row {
    const char* name;
    std::string text;
    TextEncoding textEncoding;
    std::string lineEnd;  // empty: the default
    TextEncoding lineEndEncoding;
    std::string expected;
  } rows[] = {
      {"ASCII default", "hi", Encoding::ASCII, "", 0, "hi\r\n"},
      {"UTF-8 default", "\xC3\xA9", Encoding::UTF8, "", 0, "\xC3\xA9\r\n"},
      {"UTF-16 default", U16(u"hi"), Encoding::UTF16, "", 0, U16(u"hi\r\n")},
      {"ASCII custom", "hi", Encoding::ASCII, "\n", Encoding::ASCII, "hi\n"},
      {"UTF-16 custom converted", U16(u"hi"), Encoding::UTF16, "|\n", Encoding::ASCII, U16(u"hi|\n")},
      {"UTF-16 with a 0xFFFF line end", U16(u"hi"), Encoding::UTF16, "\n", Encoding::Unknown,
       U16(u"hi") + "\n"},
      {"UTF-8 custom UTF-16 end", "hi", Encoding::UTF8, U16(u"\n"), Encoding::UTF16, "hi\n"},
  };
  for (const Row& r : rows) {
    auto* memory = new MemoryStream;
    RuntimeObject* object = TextOutputStreamNew(memory);
    TextOutputStream* out = reinterpret_cast<TextOutputStream*>(object);
    // The stream takes over this string and frees it along with itself, so the test does not
    // release it. Left alone, the field selects CR LF.
    if (!r.lineEnd.empty()) out->lineEnd = NewBytes(r.lineEnd, r.lineEndEncoding);
    Str text(NewBytes(r.text, r.textEncoding));
    TextOutputStreamWriteLine(out, text.h());
    // Read before the release, which frees the memory stream. Nothing is flushed first, so a line
    // must reach the stream beneath at once.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory->data()), size_t(memory->Length())),
              r.expected)
        << r.name;
    ObjectRelease(object);
  }
}

TEST_F(TextStreamTest, OutputToAFileReadsBackThroughAHandleStream) {
  TempTree tree;
  Str path(NewUtf8(tree.PathUTF8(L"lines.txt")));
  ByteStream* file = HandleStreamCreate(path.get(), nullptr);
  ASSERT_NE(file, nullptr);
  RuntimeObject* outObject = TextOutputStreamNew(file);
  auto* out = reinterpret_cast<TextOutputStream*>(outObject);
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    const std::string line = "line " + std::to_string(i);
    Str text(NewAscii(line.c_str()));
    TextOutputStreamWriteLine(out, text.h());
    expected += line + "\r\n";
  }
  Str tail(NewAscii("tail"));
  TextOutputStreamWrite(out, tail.h());
  TextOutputStreamFlush(out);
  // Asked after the flush, so that an error in writing out held-back bytes would show as well.
  EXPECT_EQ(TextOutputStreamLastError(out), 0);
  ObjectRelease(outObject);  // closes the file
  EXPECT_EQ(TempTree::Read(tree.Path(L"lines.txt")), expected + "tail");

  ByteStream* in = HandleStreamOpen(path.get(), StreamAccess::Read, nullptr);
  ASSERT_NE(in, nullptr);
  RuntimeObject* inObject = TextInputStreamNew(in);
  auto* input = reinterpret_cast<TextInputStream*>(inObject);
  EXPECT_NE(StreamObjectNativeHandle(inObject, NativeHandleKind::Win32Handle), 0);
  int count = 0;
  std::string last;
  while (!TextInputStreamEOF(input)) {
    Str line(TextInputStreamReadLine(input, nullptr));
    last = line.bytes();
    ++count;
  }
  // The 500 lines and the tail make 4894 bytes, which takes several buffer fills. A line end split
  // wrongly between two fills would add an empty line and raise the count above 501.
  EXPECT_EQ(count, 501);
  EXPECT_EQ(last, "tail");
  ObjectRelease(inObject);
}

}  // namespace
