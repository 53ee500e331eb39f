// The exception table reader: value forms and pointer encodings, CIE
// augmentations and call-site tables, with every read kept inside its bounds.
#include <cstdlib>
#include <vector>

#include "core/base/memory.h"
#include "core/exceptions/exception_table.h"
#include "tests/support/harness.h"
#include "tests/core/exceptions/exception_builder.h"

namespace {

class ExceptionTableTest : public LeakCheckedTest {};

// Names the reader that the switch in the first test calls, so that one table can hold forms with
// different result types; each result is widened to int64_t before it is compared.
enum class Read { Uleb, Sleb, U16, U32, U64, Encoded, Pointer, CString, Skip };

// One read from a fresh cursor: the bytes, the reader to use, and the three things compared
// afterwards, namely the value, the bytes consumed and the checks raised.
struct DecodeCase {
  const char* why;
  std::vector<uint8_t> bytes;  // placed right before a page that faults when read
  Read read;
  // The other readers ignore this, and their rows hold 0.
  uint8_t encoding;        // for Encoded and Pointer; the count for Skip
  // For CString this is the text's length. For Skip it is 0, since a skip gives no value.
  int64_t expected;        // for Pointer with pcRelative: added to the field's address
  bool pcRelative;
  // A failed read still has a fixed end position: a u32 with 3 bytes left moves 3, to the end. An
  // omitted value (FF) moves 0.
  size_t advance;          // bytes the cursor moved
  size_t checks;
};

// Some rows trace by hand. E5 8E 26 gives 0x65 + (0x0E << 7) + (0x26 << 14) = 101 + 1792 + 622592
// = 624485. The SLEB128 byte 70 has its sign bit 0x40 set, so it is 0x70 - 0x80 = -16. Encodings
// 03 and 0B read the same bytes F0 FF FF FF, and only the signed one extends them to -16.
TEST_F(ExceptionTableTest, DecodesEachFormAndNeverReadsPastTheEnd) {
  const DecodeCase cases[] = {
      {"ULEB128 80 01 is 128", {0x80, 0x01}, Read::Uleb, 0, 128, false, 2, 0},
      {"SLEB128 7F is -1", {0x7F}, Read::Sleb, 0, -1, false, 1, 0},
      {"SLEB128 80 7F is -128", {0x80, 0x7F}, Read::Sleb, 0, -128, false, 2, 0},
      {"a ULEB128 of 7 bytes keeps its low 32 bits (no undefined shift)",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, Read::Uleb, 0, 0xFFFFFFFF, false, 7, 0},
      {"a negative SLEB128 of 6 bytes stays negative", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       Read::Sleb, 0, -1, false, 6, 0},
      {"a ULEB128 cut off by the end of the table", {0x80, 0x80}, Read::Uleb, 0, 0, false, 2, 1},
      {"u16 little-endian", {0x34, 0x12}, Read::U16, 0, 0x1234, false, 2, 0},
      {"u32 with 3 bytes left reads nothing past them", {1, 2, 3}, Read::U32, 0, 0, false, 3, 1},
      {"u64", {1, 0, 0, 0, 2, 0, 0, 0}, Read::U64, 0, 0x200000001, false, 8, 0},
      {"encoding 01: ULEB128", {0xE5, 0x8E, 0x26}, Read::Encoded, 0x01, 624485, false, 3, 0},
      {"encoding 02: unsigned 2 bytes", {0xF0, 0xFF}, Read::Encoded, 0x02, 0xFFF0, false, 2, 0},
      {"encoding 03: unsigned 4 bytes", {0xF0, 0xFF, 0xFF, 0xFF}, Read::Encoded, 0x03,
       0xFFFFFFF0, false, 4, 0},
      {"encoding 04: 8 bytes", {8, 7, 6, 5, 4, 3, 2, 1}, Read::Encoded, 0x04,
       0x0102030405060708, false, 8, 0},
      {"encoding 09: SLEB128", {0x70}, Read::Encoded, 0x09, -16, false, 1, 0},
      {"encoding 0A: F0 FF is -16", {0xF0, 0xFF}, Read::Encoded, 0x0A, -16, false, 2, 0},
      {"encoding 0B: signed 4 bytes", {0xF0, 0xFF, 0xFF, 0xFF}, Read::Encoded, 0x0B, -16, false,
       4, 0},
      {"encoding 0C: 8 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Read::Encoded,
       0x0C, -1, false, 8, 0},
      {"encoding FF: omitted, nothing read", {0x11}, Read::Encoded, 0xFF, 0, false, 0, 0},
      {"encoding 05: no such form; the width is unknown, so the cursor stops", {1, 2, 3, 4},
       Read::Encoded, 0x05, 0, false, 4, 1},
      {"pointer 1B: pc-relative -16 from the field", {0xF0, 0xFF, 0xFF, 0xFF}, Read::Pointer,
       0x1B, -16, true, 4, 0},
      {"pointer 0B: the value as read", {0x00, 0x10, 0x00, 0x00}, Read::Pointer, 0x0B, 0x1000,
       false, 4, 0},
      {"pointer 9B: indirect is refused; the field is passed", {0xF0, 0xFF, 0xFF, 0xFF, 0x55},
       Read::Pointer, 0x9B, 0, false, 4, 1},
      {"pointer 00: absptr is refused and stops the cursor", {1, 2, 3, 4, 5}, Read::Pointer, 0x00,
       0, false, 5, 1},
      {"pointer 50: aligned is refused and stops the cursor", {1, 2, 3, 4}, Read::Pointer, 0x50, 0,
       false, 4, 1},
      {"pointer 13: pc-relative unsigned is reported and still applied", {0x10, 0, 0, 0},
       Read::Pointer, 0x13, 0x10, true, 4, 1},
      {"pointer FF: omitted gives null", {0x11}, Read::Pointer, 0xFF, 0, false, 0, 0},
      {"pointer 1B cut off by the end", {0xF0, 0xFF}, Read::Pointer, 0x1B, 0, false, 2, 1},
      {"text ending in its NUL", {'z', 'P', 0, 9}, Read::CString, 0, 2, false, 3, 0},
      {"text without a NUL before the end is empty", {'z', 'P'}, Read::CString, 0, 0, false, 2, 1},
      {"skip within the table", {1, 2, 3}, Read::Skip, 2, 0, false, 2, 0},
      {"skip past the end stops at the end", {1, 2, 3}, Read::Skip, 4, 0, false, 3, 1},
  };
  ExecutablePages pages(1, /*guard=*/true);
  for (const DecodeCase& c : cases) {
    // The page is shared by all rows. Each row's bytes end at the page's end, so what a longer
    // earlier row left behind lies before the cursor's start, not after its end.
    uint8_t* at = pages.Tail(c.bytes.size());
    std::memcpy(at, c.bytes.data(), c.bytes.size());
    // Bounded by the page: the guard page behind the bytes faults on any
    // read past the cursor's end.
    EhCursor cursor{at, at, uint32_t(c.bytes.size()), 0};
    size_t before = CheckCount();
    // Stays 0 for Skip, which matches the 0 in those rows.
    int64_t got = 0;
    switch (c.read) {
      case Read::Uleb: got = EhReadUleb128(&cursor); break;
      case Read::Sleb: got = EhReadSleb128(&cursor); break;
      case Read::U16: got = EhReadU16(&cursor); break;
      case Read::U32: got = EhReadU32(&cursor); break;
      // The cast keeps all 64 bits, so eight FF bytes compare as -1 in the encoding 0C row below.
      case Read::U64: got = int64_t(EhReadU64(&cursor)); break;
      case Read::Encoded: got = int64_t(EhReadEncoded(&cursor, c.encoding)); break;
      case Read::Pointer: got = int64_t(EhReadEncodedPointer(&cursor, c.encoding)); break;
      // The reader must hand back a terminated string even when it fails, because strlen runs on
      // the result. For 'z' 'P' 0 the length is 2 while the cursor moves 3, past the NUL.
      case Read::CString: got = int64_t(std::strlen(EhReadCString(&cursor))); break;
      case Read::Skip: EhCursorSkip(&cursor, c.encoding); break;
    }
    // The pointer is the first thing in the bytes, so its field address is `at`. The sum is done
    // in uintptr_t, where adding -16 wraps round to at - 16.
    int64_t expected = c.pcRelative ? int64_t(uintptr_t(at) + uintptr_t(c.expected)) : c.expected;
    // Addresses are compared at pointer width. Where pointers have 32 bits, a sign-extended high
    // address would otherwise differ from the zero-extended expected one.
    if (c.read == Read::Pointer) got = int64_t(uintptr_t(got));
    if (c.read == Read::Pointer && c.pcRelative) expected = int64_t(uintptr_t(expected));
    EXPECT_EQ(got, expected) << c.why;
    EXPECT_EQ(size_t(cursor.position - at), c.advance) << c.why;
    // Compared per row so that a failure names its row; ExpectChecks then accounts for the same
    // checks.
    EXPECT_EQ(CheckCount() - before, c.checks) << c.why;
    ExpectChecks(c.checks);
  }
}

// One CIE, told apart by its augmentation string, with what its record must hold after the read.
struct CieCase {
  const char* why;
  const char* augmentation;
  // 0 where the 'L' is absent or not reached.
  uint8_t lsdaEncoding;  // expected in the record
  bool personality;      // expected to be read
  // Separate from what was read: "PL" without 'z' yields neither field yet still counts as a clean
  // read, while the unknown 'X' does not.
  bool clean;            // EhCieRead's result
  size_t checks;
};

TEST_F(ExceptionTableTest, CieAugmentationLettersAreReadInOrder) {
  const CieCase cases[] = {
      {"z, P, L and R: all three letters read", "zPLR", 0x1B, true, true, 0},
      {"z and L alone", "zL", 0x1B, false, true, 0},
      {"an unknown letter is reported and the letters after it are not read", "zXL", 0, false,
       false, 1},
      {"no z: the letters are not read", "PL", 0, false, true, 0},
      {"the empty augmentation", "", 0, false, true, 0},
  };
  ExecutablePages pages(1);
  for (const CieCase& c : cases) {
    ByteWriter w(pages.base());
    // Each CIE is written with LSDA encoding 0x1B, so an expected 0 means the letter was not read
    // rather than that a zero was stored. It overwrites the previous row's CIE at the page start,
    // well below the personality address at 0x800.
    uint8_t* cie = WriteCie(w, c.augmentation, 0x1B, uintptr_t(pages.base()) + 0x800);
    // Declared inside the loop so that no field carries over from the row before.
    CieRecord record;
    size_t before = CheckCount();
    EXPECT_EQ(EhCieRead(cie, &record), RtBoolOf(c.clean)) << c.why;
    EXPECT_EQ(CheckCount() - before, c.checks) << c.why;
    ExpectChecks(c.checks);
    EXPECT_EQ(record.cie, cie) << c.why;
    // This and the next two fields must hold for "zXL" too: they stand before the augmentation
    // data, so an unknown letter does not affect them.
    EXPECT_EQ(record.codeAlignment, 1u) << c.why;
    EXPECT_EQ(record.dataAlignment, -4) << c.why;
    EXPECT_EQ(record.returnRegister, 8) << c.why;
    EXPECT_EQ(record.lsdaEncoding, c.lsdaEncoding) << c.why;
    EXPECT_EQ(record.personality, c.personality ? uintptr_t(pages.base()) + 0x800 : 0) << c.why;
  }
}

TEST_F(ExceptionTableTest, CieWithTheToolchainsIndirectPersonalityStillGivesItsLsdaEncoding) {
  // The personality pointer in encoding 0x9B is refused, but its width is
  // known, so the 'L' after it is still read.
  ExecutablePages pages(1);
  ByteWriter w(pages.base());
  uint8_t* cie = w.BeginEntry();
  // An id of 0 is what marks an entry in .eh_frame as a CIE and not an FDE.
  w.U32(0);
  w.U8(1);
  w.Text("zPLR");
  w.Uleb(1);
  w.Sleb(-4);
  w.U8(8);
  // The length of the augmentation data: 1 byte of personality encoding, 4 of pointer, 1 for 'L'
  // and 1 for 'R' make 7. Change it along with the bytes below.
  w.Uleb(7);
  // 0x9B is 0x80 (indirect) + 0x10 (pc-relative) + 0x0B (signed 4 bytes). The low part gives the
  // width to step over.
  w.U8(0x9B);
  // Stored as 00 01 00 00. A reader that refused the pointer without passing it would take the
  // first 00 for the LSDA encoding.
  w.U32(0x100);
  w.U8(0x1B);
  w.U8(0x1B);
  w.EndEntry(cie);
  CieRecord record;
  // 0 reports that something was refused, yet the record is still filled in as far as it could be
  // read.
  EXPECT_EQ(EhCieRead(cie, &record), 0);
  ExpectChecks(1);
  EXPECT_EQ(record.personality, 0u);
  EXPECT_EQ(record.lsdaEncoding, 0x1B);
}

// The function is just an address here; no code is written there. Its offset of 0x100 from the
// page start makes results based on the page instead of the function come out wrong.
TEST_F(ExceptionTableTest, CallSiteTablesGiveAbsoluteStartsAndPads) {
  ExecutablePages pages(2);
  const uintptr_t function = uintptr_t(pages.base()) + 0x100;
  ByteWriter w(pages.base() + 0x1000);
  uint8_t* cie = WriteCie(w, "zPLR");
  // Each triple is start, length and landing pad, with start and pad relative to the function: the
  // third covers 0x20 up to 0x50 and lands at 0x50.
  uint8_t* lsda = WriteLsda(w, {{0x00, 0x10, 0x40}, {0x10, 0x08, 0x00}, {0x20, 0x30, 0x50}});
  uint8_t* fde = WriteFde(w, cie, function, 0x80, true, uintptr_t(lsda));

  // A value that no right answer matches, so the call must set the count itself.
  uint32_t count = 99;
  CallSiteRecord* records = EhCallSitesRead(fde, &count);
  // ASSERT, not EXPECT, because the loop below indexes three records and must not run on fewer.
  ASSERT_EQ(count, 3u);
  ASSERT_NE(records, nullptr);
  const CallSiteRecord expected[] = {
      {function + 0x00, 0x10, function + 0x40},
      {function + 0x10, 0x08, function},  // pad 0: the function start, "no pad"
      {function + 0x20, 0x30, function + 0x50},
  };
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].start, expected[i].start) << i;
    EXPECT_EQ(records[i].length, expected[i].length) << i;
    EXPECT_EQ(records[i].landingPad, expected[i].landingPad) << i;
  }
  // The caller owns the returned array and releases it with RtFree.
  RtFree(records);
}

// One way for a function to have no call sites: no LSDA can be found, its pointer is null, or its
// table is empty.
struct EmptyTableCase {
  const char* why;
  const char* augmentation;
  uint8_t lsdaEncoding;
  // False for the CIE without 'z', whose FDEs carry no augmentation length or data.
  bool augmentedFde;
  bool withLsda;       // false: the FDE's LSDA field is null (or absent)
  bool emptyTable;
  size_t checks;
};

TEST_F(ExceptionTableTest, FunctionsWithoutCallSitesGiveNoRecordsAndReadNothingAtNull) {
  const EmptyTableCase cases[] = {
      {"a CIE without L (LSDA encoding 0): no LSDA, nothing read", "zR", 0, true, false, false, 0},
      {"a CIE without z: no augmentation data at all", "", 0, false, false, false, 0},
      {"the LSDA encoding omitted (FF)", "zL", 0xFF, true, false, false, 0},
      {"an absolute LSDA pointer of 0", "zL", 0x03, true, false, false, 0},
      {"a call-site table of length 0", "zPLR", 0x1B, true, true, true, 0},
  };
  ExecutablePages pages(2);
  for (const EmptyTableCase& c : cases) {
    ByteWriter w(pages.base() + 0x1000);
    uint8_t* cie = WriteCie(w, c.augmentation, c.lsdaEncoding);
    uint8_t* lsda = c.withLsda ? WriteLsda(w, {}) : nullptr;
    // The FDE is written last because it needs the addresses of both the CIE and the LSDA. The
    // final argument is true just for encoding 0x03, which is not pc-relative, so a stored 0 is a
    // null address.
    uint8_t* fde = WriteFde(w, cie, uintptr_t(pages.base()), 0x40, c.augmentedFde,
                            uintptr_t(lsda), c.lsdaEncoding == 0x03);
    size_t before = CheckCount();
    // Starts nonzero so that a null result must also come with the count reset to 0.
    uint32_t count = 7;
    EXPECT_EQ(EhCallSitesRead(fde, &count), nullptr) << c.why;
    EXPECT_EQ(count, 0u) << c.why;
    EXPECT_EQ(CheckCount() - before, c.checks) << c.why;
  }
}

TEST_F(ExceptionTableTest, ReadsStayInsideTheirTableAndTheGivenMemory) {
  ExecutablePages pages(2);
  // Placed well after the CIE and FDE, giving the order CIE, FDE, fdeEnd, LSDA, lsdaEnd. The
  // ranges below rely on it to leave out one piece at a time.
  uint8_t* const lsdaAt = pages.base() + 0x1800;
  ByteWriter w(pages.base() + 0x1000);
  uint8_t* cie = WriteCie(w, "zPLR");
  // The FDE needs just the LSDA's address, so it can be written before the LSDA itself.
  uint8_t* fde = WriteFde(w, cie, uintptr_t(pages.base()), 0x40, true, uintptr_t(lsdaAt));
  const uintptr_t fdeEnd = w.address();
  ByteWriter l(lsdaAt);
  WriteLsda(l, {{0, 4, 8}, {4, 4, 12}});
  const uintptr_t lsdaEnd = l.address();
  uint32_t count = 0;

  // Everything inside: both records.
  CallSiteRecord* records =
      EhCallSitesReadIn(fde, &count, EhMemory{uintptr_t(cie), lsdaEnd});
  EXPECT_EQ(count, 2u);
  RtFree(records);

  // The call-site table runs past the memory's end: refused whole.
  records = EhCallSitesReadIn(fde, &count, EhMemory{uintptr_t(cie), lsdaEnd - 2});
  EXPECT_EQ(records, nullptr);
  // The count was 2 after the previous call, so the refusal has to clear it.
  EXPECT_EQ(count, 0u);
  // Settles the one check of this refusal; each later call that fails is matched by its own
  // ExpectChecks(1).
  ExpectChecks(1);

  // The LSDA lies outside the memory.
  records = EhCallSitesReadIn(fde, &count, EhMemory{uintptr_t(cie), fdeEnd});
  EXPECT_EQ(records, nullptr);
  ExpectChecks(1);

  // The CIE pointer leads outside the memory.
  records = EhCallSitesReadIn(fde, &count, EhMemory{uintptr_t(fde), lsdaEnd});
  EXPECT_EQ(records, nullptr);
  ExpectChecks(1);

  // A table whose length cuts its second record short: the whole records
  // before the cut, and a report for the cut.
  ByteWriter cut(lsdaAt);
  // FF and FF omit the landing pad base and the type table, 01 makes the call sites ULEB128, and 6
  // is the table's length in bytes. The first record takes four of them (start 0, length 4, pad 8,
  // action 0), which leaves 4 4, half of a second record. Unlike a table that overruns the memory,
  // this one keeps what was whole.
  cut.Bytes({0xFF, 0xFF, 0x01, 6, 0, 4, 8, 0, 4, 4});
  records = EhCallSitesRead(fde, &count);
  // Guards the access to records[0] below.
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(records[0].landingPad, uintptr_t(pages.base()) + 8);
  RtFree(records);
  ExpectChecks(1);
}

}  // namespace
