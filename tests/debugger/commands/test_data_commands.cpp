// The inspection commands against known memory: typed reads and writes,
// the text kinds of a slot, records, values, text layout, locals, threads,
// array shapes, and addresses that cannot be read or written.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/threads/thread.h"
#include "core/threads/thread_services.h"
#include "tests/debugger/commands/command_session.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"
#include "values/arrays/array.h"
#include "values/variants/variant.h"

namespace {

using Inspection = CommandSessionTest;

// A committed page made inaccessible, for reads and writes that must fail.
class NoAccessPage {
 public:
  // Both pages come from one allocation, so the blocked page follows the readable one directly and
  // an address just below the border straddles the two. The fill has to come before the
  // protection, because writing to the second page faults afterwards.
  NoAccessPage() {
    page_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    std::memset(page_, 0x5A, 8192);
    DWORD old;
    VirtualProtect(page_ + 4096, 4096, PAGE_NOACCESS, &old);
  }
  ~NoAccessPage() { VirtualFree(page_, 0, MEM_RELEASE); }
  uint8_t* readable() const { return page_; }
  // Subtracting a few bytes from this address gives a range that starts readable and ends in the
  // blocked page.
  uint8_t* blocked() const { return page_ + 4096; }

 private:
  uint8_t* page_;
};

// A text value as the agent writes it: the encoding, then two digits a byte.
std::string TextValue(uint32_t encoding, const std::string& bytes) {
  // The encoding is written as one number, but the text goes through byte by byte so that it stays
  // in memory order: TextValue(0x0600, "he") is 00000600:6865.
  std::string value = BytesToHex(&encoding, 4) + ":";
  for (unsigned char c : bytes) value += BytesToHex(&c, 1);
  return value;
}
// A text value as the peer writes it: one digit more, which the reading drops.
std::string PeerTextValue(uint32_t encoding, const std::string& bytes) {
  // For "abc" with encoding 0xFFFF this gives 0000FFFF:6162630, seven digits for three bytes.
  return TextValue(encoding, bytes) + "0";
}

// A string record, a text record and a slot for each, laid out by hand in
// one page of their own, as a stopped program may hold them: in a page that
// cannot be written, or with a count of 0.
class HostileRecords {
 public:
  // Everything is written while the page is still writable, and the requested protection is set
  // last. It must leave the page readable, since the snapshot is copied from it afterwards. The
  // string record lies at 0, its bytes at 64, the text record at 128, its units at 192 and the two
  // slots at 256 and 260, so the slots count on four-byte pointers.
  HostileRecords(int32_t count, DWORD protection) {
    page_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    std::memset(page_, 0, 4096);
    uint8_t* bytes = page_ + 64;
    bytes[0] = 5;
    std::memcpy(bytes + 1, "hello", 6);
    *string() = StringRecord{count, bytes, 0, 5, Encoding::ASCII};
    // Six units and a terminator, 14 bytes in all; the first two units form one cluster, so the
    // text has six code points but five clusters.
    static const char16_t kUnits[] = u"e\u0301tude";
    std::memcpy(page_ + 192, kUnits, sizeof kUnits);
    // No cluster count yet: counting must not store one in the program's record.
    *text() = TextRecord{count, reinterpret_cast<char16_t*>(page_ + 192), 6, 0, nullptr};
    *stringSlot() = string();
    *textSlot() = text();
    DWORD old;
    VirtualProtect(page_, 4096, protection, &old);
    std::memcpy(snapshot_, page_, 4096);
  }
  ~HostileRecords() { VirtualFree(page_, 0, MEM_RELEASE); }
  StringRecord* string() const { return reinterpret_cast<StringRecord*>(page_); }
  TextRecord* text() const { return reinterpret_cast<TextRecord*>(page_ + 128); }
  StringRecord** stringSlot() const { return reinterpret_cast<StringRecord**>(page_ + 256); }
  TextRecord** textSlot() const { return reinterpret_cast<TextRecord**>(page_ + 260); }
  // The whole page is compared, so a changed reference count, a stored cluster count or a
  // rewritten slot all show up here.
  bool untouched() const { return std::memcmp(snapshot_, page_, 4096) == 0; }

 private:
  uint8_t* page_;
  uint8_t snapshot_[4096];
};

// Reads and writes treat memory as little-endian. RD64 takes the first four bytes as the low half,
// 56781234, and the bytes F0 DE BC 9A as the high half, 9ABCDEF0.
TEST_F(Inspection, TypedReadsAndWritesUseTheirWidth) {
  alignas(8) uint8_t memory[8] = {0x34, 0x12, 0x78, 0x56, 0xF0, 0xDE, 0xBC, 0x9A};
  const std::string a = P(memory);
  EXPECT_EQ(One("RD8|" + a), "I8RD|" + a + "|34");
  EXPECT_EQ(One("RD16|" + a), "I16RD|" + a + "|1234") << "bytes 34 12 read as 0x1234";
  EXPECT_EQ(One("RD32|" + a), "I32RD|" + a + "|56781234");
  EXPECT_EQ(One("RD64|" + a), "I64RD|" + a + "|9ABCDEF056781234");

  struct Row {
    const char* why;
    const char* command;
    const char* value;
    std::vector<uint8_t> bytes;  // the first bytes of memory afterwards
  } rows[] = {
      {"one byte", "WR8", "AB", {0xAB, 0x00, 0x00, 0x00}},
      {"two bytes", "WR16", "ABCD", {0xCD, 0xAB, 0x00, 0x00}},
      {"four bytes", "WR32", "01020304", {0x04, 0x03, 0x02, 0x01}},
      {"a single's bits", "WRSGL", "3F800000", {0x00, 0x00, 0x80, 0x3F}},
      {"eight bytes", "WR64", "0102030405060708", {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"a double's bits", "WRDBL", "3FF0000000000000", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
  };
  // Memory is cleared before each row, so the zeros expected after the narrow writes prove their
  // width: WR16 with ABCD must leave CD AB 00 00. A write sends no reply, which leaves the memory
  // itself as the evidence.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::memset(memory, 0, sizeof memory);
    EXPECT_TRUE(Run(std::string(row.command) + "|" + a + "|" + row.value).empty());
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + row.bytes.size()), row.bytes);
  }
}

// A request that touches memory it may not use must end without a reply and without a fault that
// would take the test process down. The rows cover addresses wholly inside the blocked page,
// ranges that cross into it, and a very low address.
TEST_F(Inspection, AddressesThatCannotBeUsedGiveNoReplyAndChangeNothing) {
  NoAccessPage page;
  static const uint8_t code[4] = {1, 2, 3, 4};  // read-only data
  const std::string blocked = P(page.blocked());
  // The range starts two bytes before the border: RD64 finds two readable bytes and six blocked
  // ones, and a partly readable value must not be sent.
  const std::string straddling = P(page.blocked() - 2);
  for (const std::string& request :
       std::vector<std::string>{"RD32|" + blocked, "RD64|" + straddling, std::string("RD8|00000010"), "CTEXT|" + blocked,
        "STRPREFIX|" + blocked + "|00000000", "RAWBYTES|" + blocked + "|00000004",
        "MEMBLOCK|" + blocked + "|00000010", "MEMBLOCK|" + straddling + "|00000004",
        "OBJCLASS|" + blocked, "VALDESC|" + blocked, "SLOTTYPE|" + blocked,
        "RECNAME|" + blocked, "ARRSHAPE|" + blocked, "TEXTFULL|" + blocked,
        "TEXTLAYOUT|" + blocked, "SLOTCLASS|" + blocked, "OBJFIELD|" + straddling}) {
    SCOPED_TRACE(request);
    EXPECT_TRUE(Run(request).empty());
  }
  // A slot that points into the page: the pointer reads, the text does not.
  static const uint8_t* slot = nullptr;
  // The slot itself is an ordinary readable variable; the failure has to be noticed one step
  // later, when the text behind the pointer is read.
  slot = page.blocked();
  EXPECT_TRUE(Run("CTEXT|" + P(&slot)).empty());
  EXPECT_TRUE(Run("WCTEXT|" + P(&slot)).empty());
  // A C text running into the page has no end to find.
  std::memset(page.readable(), 'x', 4096);
  // Three readable characters come before the border and none of them is zero, so the search for
  // the terminator runs into the blocked page.
  slot = page.blocked() - 3;
  EXPECT_TRUE(Run("CTEXT|" + P(&slot)).empty());

  // The first write aims at the blocked page, the other two at constant data. None of them can
  // report an error, so the bytes are examined afterwards.
  Run("WR32|" + blocked + "|01020304");
  Run("WR32|" + P(code) + "|FFFFFFFF");
  Run("BYTESWRITE|" + P(code) + "|" + PeerTextValue(0xFFFF, "zz"));
  EXPECT_EQ(code[0], 1) << "read-only memory stays as it is";
  // The test cannot look into the page while it is blocked, so it is made readable first; 0x5A is
  // the fill from the constructor.
  DWORD old;
  VirtualProtect(page.blocked(), 4096, PAGE_READONLY, &old);
  EXPECT_EQ(page.blocked()[0], 0x5A);
}

// One static slot serves all rows: its address s is the same in each request, and a row changes
// the pointer stored there. The slot borrows what it points to, so the holders of the string and
// the text must outlive the loop.
TEST_F(Inspection, TextKindsOfASlot) {
  static const char cText[] = "abc";
  // The count covers three bytes; the z behind them would appear in the reply if one byte too many
  // were read.
  static const uint8_t counted[] = {3, 'a', 'b', 'c', 'z'};
  static const char16_t wide[] = u"hi";
  Str string(NewAscii("hello"));
  TextHolder text = MakeText(u"e\u0301tude");
  static const void* slot = nullptr;
  const std::string s = P(&slot);
  struct Row {
    const char* why;
    const char* command;
    const void* held;  // what the slot holds
    const char* extra;
    std::string reply;
  } rows[] = {
      {"a C text with its zero byte", "CTEXT", cText, "",
       "CTXTV|" + s + "|" + TextValue(0xFFFF, std::string("abc\0", 4))},
      {"a count byte and its bytes", "PSTRTEXT", counted, "",
       "PSTRV|" + s + "|" + TextValue(0xFFFF, "\x03" "abc")},
      {"wide units without the terminator", "WCTEXT", wide, "",
       "WTXTV|" + s + "|" + TextValue(0x0100, std::string("h\0i\0", 4))},
      {"a null slot gives the null text", "CTEXT", nullptr, "", "CTXTV|" + s + "|00000600:"},
      {"a null slot gives the null text (wide)", "WCTEXT", nullptr, "", "WTXTV|" + s + "|00000600:"},
      {"null text reads nothing", "NULLTEXT", cText, "", "NULLTX|" + s + "|00000600:"},
      {"string prefix 0: the whole string", "STRPREFIX", string.get(), "|00000000",
       "SPFX|" + s + "|00000000|" + TextValue(0x0600, "hello")},
      {"string prefix 2: two characters", "STRPREFIX", string.get(), "|00000002",
       "SPFX|" + s + "|00000002|" + TextValue(0x0600, "he")},
      {"string prefix of a null slot", "STRPREFIX", nullptr, "|00000002",
       "SPFX|" + s + "|00000002|00000600:"},
      {"text preview as UTF-8", "TEXTPREVIEW", text.get(), "",
       "TPRV|" + s + "|" + P(text.get()) + "|" + TextValue(0x08000100, "e\xCC\x81tude")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    slot = row.held;
    EXPECT_EQ(One(std::string(row.command) + "|" + s + row.extra), row.reply);
  }
  // Here the slot's own address is 0. This command still answers, with a null text pointer and the
  // null text, where many others stay silent at 0.
  EXPECT_EQ(One("TEXTPREVIEW|00000000"), "TPRV|00000000|00000000|00000600:");
}

// The agent may show a record but not retain it, cache in it or release it, because any such write
// would change the stopped program. A read-only page turns a stray write into a fault, and the
// snapshot catches one in a writable page.
TEST_F(Inspection, InspectionNeverWritesToTheRecordsItShows) {
  struct Row {
    const char* why;
    int32_t count;
    DWORD protection;
    bool readable;
  } rows[] = {
      {"records in a read-only page are read, not written", 1, PAGE_READONLY, true},
      {"a count of 0 is no record to show", 0, PAGE_READWRITE, false},
      {"a count of 0 in a read-only page", 0, PAGE_READONLY, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Each row gets a new page, so nothing done under an earlier row can affect this one.
    HostileRecords records(row.count, row.protection);
    const std::string s = P(records.stringSlot()), t = P(records.textSlot());
    const std::string text = P(records.text());
    const std::string utf8 = TextValue(0x08000100, "e\xCC\x81tude");
    struct Request {
      std::string request;
      std::string reply;  // when the records can be read
    } requests[] = {
        {"STRPREFIX|" + s + "|00000000", "SPFX|" + s + "|00000000|" + TextValue(0x0600, "hello")},
        {"STRPREFIX|" + s + "|00000002", "SPFX|" + s + "|00000002|" + TextValue(0x0600, "he")},
        {"TEXTPREVIEW|" + t, "TPRV|" + t + "|" + text + "|" + utf8},
        {"TEXTFULL|" + text, "TF|" + text + "|" + utf8},
        {"TEXTLAYOUT|" + text, "TL|" + text + "|00000000|00000002|00000002|00000001"},
    };
    // The page is compared after each request, so a write is pinned to the command that made it.
    // In the TEXTLAYOUT row the first cluster has two code points and the rest have one, which
    // gives the pairs (0, 2) and (2, 1).
    for (const Request& r : requests) {
      SCOPED_TRACE(r.request);
      EXPECT_EQ(One(r.request), row.readable ? r.reply : "") << "no reply: unreadable";
      EXPECT_TRUE(records.untouched()) << "the program's memory is as it was";
    }
    // Nor may a write command release a string it cannot write to.
    static StringRecord* slot = nullptr;
    // This slot is writable, so the command could replace the pointer. It must refuse because of
    // the string record behind it, whose count is 0 or cannot be changed.
    slot = records.string();
    Run("STRSLOTSET|" + P(&slot) + "|" + PeerTextValue(0x0600, "new"));
    EXPECT_EQ(slot, records.string()) << "the slot keeps its string";
    EXPECT_TRUE(records.untouched());
  }
}

// The limit counts clusters, not code units. Sixty clusters of two units make 120 units, and the
// reply must hold 100 of them as 150 UTF-8 bytes; a limit of fifty units would stop after 25
// clusters.
TEST_F(Inspection, TextPreviewStopsAtFiftyClusters) {
  std::u16string units;
  for (int i = 0; i < 60; ++i) units += u"a\u0301";
  TextHolder text = MakeText(units);
  static TextRecord* slot = nullptr;
  slot = text.get();
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "a\xCC\x81";
  EXPECT_EQ(One("TEXTPREVIEW|" + P(&slot)),
            "TPRV|" + P(&slot) + "|" + P(slot) + "|" + TextValue(0x08000100, expected));
}

TEST_F(Inspection, TextLayoutListsWhereTheClusterSizeChanges) {
  // Clusters of 1, 1, 2, 2 and 1 code points.
  TextHolder text = MakeText(u"ab" u"e\u0301" u"o\u0308" u"z");
  // The reply holds pairs of a position and the new cluster size, with size 1 taken as the start.
  // The a and b at 0 and 1 therefore give no pair, e with its accent gives (2, 2), o at 4 keeps
  // that size, and z gives (6, 1).
  EXPECT_EQ(One("TEXTLAYOUT|" + P(text.get())),
            "TL|" + P(text.get()) + "|00000002|00000002|00000006|00000001");
  TextHolder plain = MakeText(u"plain");
  EXPECT_EQ(One("TEXTLAYOUT|" + P(plain.get())), "TL|" + P(plain.get())) << "no pairs";
  EXPECT_EQ(One("TEXTFULL|" + P(plain.get())),
            "TF|" + P(plain.get()) + "|" + TextValue(0x08000100, "plain"));
  // Address 0 gets no reply at all, which differs from the plain text above, whose reply has an
  // address but no pairs.
  EXPECT_EQ(One("TEXTLAYOUT|00000000"), "");
}

// The commands work on raw words, so a hand-filled array can stand for a record: word 9 holds the
// name pointer that RECNAME follows, and word 10 the object that OBJFIELD reports.
TEST_F(Inspection, RecordsAndObjects) {
  RuntimeClassBuilder builder("InspectedThing");
  RuntimeObject* object = NewObject(builder);
  static uint32_t record[11] = {};
  static const char name[] = "Point";
  record[9] = uint32_t(reinterpret_cast<uintptr_t>(name));
  record[10] = uint32_t(reinterpret_cast<uintptr_t>(object));
  static RuntimeObject* slot = nullptr;
  slot = object;
  const std::string r = P(record);
  EXPECT_EQ(One("RECNAME|" + r), "RNAME|" + r + "|" + TextValue(0x0600, "Point"));
  EXPECT_EQ(One("OBJFIELD|" + r), "OFD|" + r + "|" + P(object));
  EXPECT_EQ(One("OBJCLASS|" + P(object)), "OCLSN|" + P(object) + "|InspectedThing");
  EXPECT_EQ(One("SLOTCLASS|" + P(&slot)), "SCLS|" + P(&slot) + "|" + P(object) + "|InspectedThing");
  // The count is in bytes: two bytes from word 0, which was never set, give the four digits 0000.
  EXPECT_EQ(One("RAWBYTES|" + r + "|00000002"), "RBYTE|" + r + "|00000002|0000FFFF:0000");
  record[9] = 0;
  EXPECT_EQ(One("RECNAME|" + r), "RNAME|" + r + "|00000600:") << "a null name: the null text";
  slot = nullptr;
  EXPECT_EQ(One("SLOTCLASS|" + P(&slot)), "SCLS|" + P(&slot) + "|00000000");
  // The same second field goes to all six commands. RAWBYTES needs it as its count, so it is
  // silent because of the address and not because a field is missing.
  for (const char* zero : {"RECNAME", "OBJFIELD", "OBJCLASS", "SLOTCLASS", "RAWBYTES", "VALDESC"})
    EXPECT_EQ(One(std::string(zero) + "|00000000|00000004"), "") << zero << " at 0";
  ObjectRelease(object);
}

// A description names a value that the debugger may ask about again, so the agent keeps it alive
// until the program resumes. The test gives up its own references in between to show that the
// agent's hold is a real one.
TEST_F(Inspection, ValueDescriptionsAndTypedDescriptionsKeepTheValueForTheStop) {
  RuntimeClassBuilder builder("Described");
  RuntimeObject* object = NewObject(builder);
  static uint32_t slot = 0;
  slot = VariantFromObject(object);
  EXPECT_EQ(One("VALDESC|" + P(&slot)),
            "VDESC|" + P(&slot) + "|" + P(slot) + "|0000000D|Described");
  EXPECT_EQ(One("SLOTTYPE|" + P(&slot)),
            "STYP|" + P(&slot) + "|" + P(slot) + "|00000009|Described");
  // The program drops its own references: the stop still holds one.
  VariantRelease(slot);
  ObjectRelease(object);
  // The count has to be read before the call below, which gives up the last reference. It is 1
  // although two commands have described the same value.
  EXPECT_EQ(object->count, 1);
  ReleaseRetained();  // the resume

  RuntimeArray* array = ArrayNew1(kArrayKindDouble, 2);
  slot = VariantFromObject(&array->header);
  EXPECT_EQ(One("VALDESC|" + P(&slot)), "VDESC|" + P(&slot) + "|" + P(slot) + "|00000019|Double()");
  VariantRelease(slot);
  ObjectRelease(&array->header);

  // An integer value owns nothing, so the slot is overwritten afterwards without a release, unlike
  // the object, array and structure values.
  slot = VariantFromInt32(5);
  EXPECT_EQ(One("VALDESC|" + P(&slot)), "VDESC|" + P(&slot) + "|00000015|00000003");
  slot = VariantFromStructure(4, "abcd", "Pt");
  const std::string structure = "VDESC|" + P(&slot) + "|" + P(slot) + "|00000018|Pt|";
  // Only the front of the reply is fixed here, up to the structure's name and the separator after
  // it.
  EXPECT_EQ(One("VALDESC|" + P(&slot)).substr(0, structure.size()), structure);
  VariantRelease(slot);
}

// Setting a slot replaces an owned string: the old one must be released and the new one stored
// with a single reference. BYTESWRITE owns nothing and simply copies bytes, so its checks are
// about the exact length.
TEST_F(Inspection, StringSlotSetAndBytesWrite) {
  static StringRecord* slot = nullptr;
  slot = NewAscii("old");
  EXPECT_TRUE(Run("STRSLOTSET|" + P(&slot) + "|" + PeerTextValue(0x0600, "new")).empty());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(BytesOf(slot), "new");
  EXPECT_EQ(slot->count, 1) << "the slot holds exactly one reference";
  EXPECT_TRUE(Run("STRSLOTSET|" + P(&slot) + "|00000600:").empty());
  EXPECT_EQ(slot, nullptr) << "the null text leaves the slot null (the old string released)";

  // The slot can be read and written, but its content is not the address of a string; releasing or
  // replacing it would damage an unrelated value.
  static uint32_t notAString = 0x10;
  Run("STRSLOTSET|" + P(&notAString) + "|" + PeerTextValue(0x0600, "x"));
  EXPECT_EQ(notAString, 0x10u) << "a slot that holds no string is left alone";

  // Five dashes and a terminator: the write begins at index 1 and covers three bytes, so the
  // dashes at 0 and 4 reveal a write that starts too early or runs too far.
  char buffer[6] = "-----";
  Run("BYTESWRITE|" + P(buffer + 1) + "|" + PeerTextValue(0xFFFF, "abc"));
  EXPECT_STREQ(buffer, "-abc-");
  // The peer's digits of four bytes carry one digit more: four bytes land.
  uint8_t target[6] = {'-', '-', '-', '-', '-', '-'};
  // Nine digits follow the colon. Eight make the four bytes DE AD BE EF, and the ninth must not
  // become a fifth byte at index 5.
  Run("BYTESWRITE|" + P(target + 1) + "|0000FFFF:DEADBEEF0");
  EXPECT_EQ(std::vector<uint8_t>(target, target + 6),
            (std::vector<uint8_t>{'-', 0xDE, 0xAD, 0xBE, 0xEF, '-'}))
      << "nothing past the four bytes";
}

TEST_F(Inspection, MemoryBlockReadsOnlyWhatCanBeRead) {
  NoAccessPage page;
  // The last two bytes before the border get known values, so a count of 2 ends exactly at the
  // border and a count of 3 goes one byte beyond it.
  std::memcpy(page.blocked() - 2, "\x01\x02", 2);
  const std::string a = P(page.blocked() - 2);
  EXPECT_EQ(One("MEMBLOCK|" + a + "|00000002"), "MBLKV|" + a + "|00000002|0000FFFF:0102");
  EXPECT_EQ(One("MEMBLOCK|" + a + "|00000003"), "") << "one byte too many";
  EXPECT_EQ(One("MEMBLOCK|" + a + "|00000000"), "") << "count 0";
  EXPECT_EQ(One("MEMBLOCK|" + a + "|FFFFFFFF"), "") << "a count past the limit reads nothing here";
  // The same address is read again after the refused requests, to show that they did not upset the
  // agent.
  EXPECT_EQ(One("RD8|" + a), "I8RD|" + a + "|01") << "the session goes on";
}

// The reply does not keep the order of the call's arguments: ArrayNew(2, kind, 3, 1) is answered
// with 3, 1 and 2 after the data pointer.
TEST_F(Inspection, ArrayShape) {
  RuntimeArray* array = ArrayNew(2, kArrayKindInt16, 3, 1);
  EXPECT_EQ(One("ARRSHAPE|" + P(array)),
            "ASHAPE|" + P(array) + "|" + P(array->data) + "|00000003|00000001|00000002");
  RuntimeClassBuilder builder("NoArray");
  RuntimeObject* object = NewObject(builder);
  // The object is live and readable, so the silence comes from a check of what it is rather than
  // from a failed read.
  EXPECT_EQ(One("ARRSHAPE|" + P(object)), "") << "an object that is no array";
  ObjectRelease(object);
  ObjectRelease(&array->header);
}

// ---- Locals and threads -------------------------------------------------------------

struct FakeLocal {
  uint32_t address;
  const char* name;
  int32_t type;
};
// Seventy entries are six more than the cap of 64, so the enumeration must be cut short by the
// visitor.
FakeLocal g_locals[70];

// The visitor receives the address of an entry and hands the same pointer to DecodeFake later. It
// ends the walk by returning true, which is how a cap can take effect, and that result is passed
// on to the caller.
bool EnumerateFake(const FrameRecord&, uintptr_t, FrameLocalVisit visit, void* context) {
  for (const FakeLocal& local : g_locals)
    if (visit(&local, context)) return true;
  return false;
}
// An entry with a null name is reported as no local, before any output is written. The length
// leaves out the terminator.
bool DecodeFake(const void* entry, const char** name, uint32_t* length, int32_t* type,
                uint32_t* word) {
  const auto* local = static_cast<const FakeLocal*>(entry);
  if (!local->name) return false;
  *name = local->name;
  *length = uint32_t(std::strlen(local->name));
  *type = local->type;
  *word = 0;
  return true;
}

// The cap applies to entries visited, not to locals sent. Entries 0 to 63 are visited, entry 1
// cannot be decoded, and so 63 locals and the closing LC message make 64 replies; the second reply
// is entry 2, at address 00001002.
TEST_F(Inspection, LocalsAreCappedAtSixtyFour) {
  for (int i = 0; i < 70; ++i) g_locals[i] = {uint32_t(0x1000 + i), "v", i};
  g_locals[1].name = nullptr;  // an entry that describes no local still counts
  const FrameLocalsEnumerator previous = FrameLocalsEnumeratorSet({&EnumerateFake, &DecodeFake});
  const std::vector<std::string> replies = Run("LC|00000000");
  // The earlier enumerator is put back before the first assertion, since a failing ASSERT leaves
  // the test at once and would leave the fake one installed for later tests.
  FrameLocalsEnumeratorSet(previous);
  ASSERT_EQ(replies.size(), 64u) << "63 decoded entries of the 64 visited, then the closing message";
  EXPECT_EQ(replies[0], "LCE|00001000|08000100:76|00000000");
  EXPECT_EQ(replies[1], "LCE|00001002|08000100:76|00000002");
  EXPECT_EQ(replies.back(), "LC|" + P(CurrentThreadGet()));

  static uint32_t fakeThread[16] = {};
  EXPECT_TRUE(Run("LC|" + P(fakeThread)).empty()) << "a record that is no live thread";
}

// There is one THE message for each thread in the list and then the closing THR with the current
// thread, hence the count plus one.
TEST_F(Inspection, ThreadsListEveryLiveThread) {
  const std::vector<std::string> replies = Run("THR");
  ASSERT_EQ(replies.size(), size_t(ThreadListCount()) + 1);
  EXPECT_EQ(replies[0], "THE|" + P(MainThreadGet()) + "|00000001|00000000")
      << "the main thread, number 1, without an object (no text field)";
  EXPECT_EQ(replies.back(), "THR|" + P(CurrentThreadGet()));
}

}  // namespace
